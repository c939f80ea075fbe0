/*
 * Keeps a live list of outputs from registry globals and turns their events into rectangles in one
 * shared coordinate space. OnGlobal binds each output and hands its Output to libwayland as
 * listener data, so events write straight into that object as the connection is dispatched.
 * wl_output's done event is passed through the owner to the one registered callback, while Layout
 * and OnAnOutput work out their answers from the current values at each call. The connection has
 * to outlive this object, whose destructor still destroys proxies on it.
 */
#include "platform/wayland/WaylandOutputs.h"

#include "xdg-output-v1-client.h"

#include <algorithm>
#include <cstring>
#include <wayland-client.h>

using Output = WaylandOutputs::Output;

WaylandOutputs::Area Output::Place() const {
    // The size is tested too, because hasLogical is set by whichever event comes first, and a
    // position alone would give an empty area.
    if (hasLogical && logical.width > 0 && logical.height > 0)
        return logical;
    // A 3840x2160 mode at scale 2 gives 1920x1080; x and y are taken undivided. Scale() keeps the
    // divisor at 1 or more.
    return {fromMode.x, fromMode.y, fromMode.width / scale, fromMode.height / scale};
}

// The listeners fill only the events of the versions bound; the others never come.
struct WaylandOutputs::Events {
    static Output& Of(void* data) { return *static_cast<Output*>(data); }

    // wl_output: the position in the layout and the current mode, in pixels.
    static void Geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                         const char*, int32_t) {
        Of(data).fromMode.x = x;
        Of(data).fromMode.y = y;
    }
    static void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        // A compositor may list modes that are not in use; without this test the last one listed
        // would win.
        if (flags & WL_OUTPUT_MODE_CURRENT) {
            Of(data).fromMode.width = width;
            Of(data).fromMode.height = height;
        }
    }
    static void Done(void* data, wl_output*) {
        const Output& output = Of(data);
        output.owner->Tell(Change::Done, output);
    }
    static void Scale(void* data, wl_output*, int32_t factor) { Of(data).scale = std::max(factor, 1); }

    static void LogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
        Of(data).logical.x = x;
        Of(data).logical.y = y;
        Of(data).hasLogical = true;
    }
    static void LogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
        Of(data).logical.width = width;
        Of(data).logical.height = height;
        Of(data).hasLogical = true;
    }
    static void XdgDone(void*, zxdg_output_v1*) {}
    // Does nothing, but has to be there: libwayland aborts when an event arrives whose handler is
    // null.
    static void XdgText(void*, zxdg_output_v1*, const char*) {}

    // Static because libwayland keeps the pointer to the listener, not a copy. Binding wl_output
    // at version 4 would need handlers for name and description here as well.
    static inline const wl_output_listener kOutput = [] {
        wl_output_listener listener{};
        listener.geometry = Geometry;
        listener.mode = Mode;
        listener.done = Done;
        listener.scale = Scale;
        return listener;
    }();
    static inline const zxdg_output_v1_listener kXdgOutput = [] {
        zxdg_output_v1_listener listener{};
        listener.logical_position = LogicalPosition;
        listener.logical_size = LogicalSize;
        listener.done = XdgDone;
        listener.name = XdgText;
        listener.description = XdgText;
        return listener;
    }();
};

namespace {
void Destroy(const Output& output) {
    if (output.xdgOutput)
        zxdg_output_v1_destroy(output.xdgOutput);
    wl_output_destroy(output.wlOutput);
}
} // namespace

WaylandOutputs::WaylandOutputs() = default;

WaylandOutputs::~WaylandOutputs() {
    for (const auto& output : m_outputs)
        Destroy(*output);
    if (m_xdgOutputManager)
        zxdg_output_manager_v1_destroy(m_xdgOutputManager);
}

void WaylandOutputs::OnChange(std::function<void(Change, const Output&)> onChange) {
    m_onChange = std::move(onChange);
}

void WaylandOutputs::Tell(Change change, const Output& output) const {
    if (m_onChange)
        m_onChange(change, output);
}

// Does nothing without a manager or when the output is already watched, so OnGlobal can call it
// whichever of the two globals is announced first.
void WaylandOutputs::WatchLogicalPlace(Output& output) {
    if (!m_xdgOutputManager || output.xdgOutput)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputManager, output.wlOutput);
    zxdg_output_v1_add_listener(output.xdgOutput, &Events::kXdgOutput, &output);
}

bool WaylandOutputs::OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        if (m_xdgOutputManager)
            return true;
        m_xdgOutputManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
        // Catches up on outputs announced before the manager.
        for (const auto& output : m_outputs)
            WatchLogicalPlace(*output);
        return true;
    }
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        output->owner = this;
        output->name = name;
        // 2 for the scale and done.
        output->wlOutput = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        // The address stays valid when m_outputs grows, since the vector moves the unique_ptr and
        // not the Output.
        wl_output_add_listener(output->wlOutput, &Events::kOutput, output.get());
        WatchLogicalPlace(*output);
        // Stored before Tell, so a callback that calls All() finds the new output in it.
        m_outputs.push_back(std::move(output));
        Tell(Change::Added, *m_outputs.back());
        return true;
    }
    return false;
}

void WaylandOutputs::OnGlobalRemove(uint32_t name) {
    auto gone = std::find_if(m_outputs.begin(), m_outputs.end(),
                             [name](const auto& output) { return output->name == name; });
    if (gone == m_outputs.end())
        return;
    // Taken out first: whoever is told sees the others only.
    const std::unique_ptr<Output> output = std::move(*gone);
    m_outputs.erase(gone);
    Tell(Change::Removed, *output);
    // Only after Tell, as the callback may still use wlOutput. The Output itself is freed on
    // return, so pointers to it from All() must be dropped by then.
    Destroy(*output);
}

std::vector<const Output*> WaylandOutputs::All() const {
    std::vector<const Output*> all;
    all.reserve(m_outputs.size());
    for (const auto& output : m_outputs)
        all.push_back(output.get());
    return all;
}

WaylandOutputs::Area WaylandOutputs::Layout() const {
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const auto& output : m_outputs) {
        const Area area = output->Place();
        // An output whose size is not known yet would otherwise stretch the box to its position.
        if (area.width <= 0 || area.height <= 0)
            continue;
        // The first area sets the edges, as starting from 0 would pull the origin into a layout
        // that lies away from it. With 1920x1080 at 0,0 and 1280x1024 at -1280,0 the result is x
        // -1280, y 0, 3200x1080.
        left = any ? std::min(left, area.x) : area.x;
        top = any ? std::min(top, area.y) : area.y;
        right = any ? std::max(right, area.x + area.width) : area.x + area.width;
        bottom = any ? std::max(bottom, area.y + area.height) : area.y + area.height;
        any = true;
    }
    return any ? Area{left, top, right - left, bottom - top} : Area{};
}

bool WaylandOutputs::OnAnOutput(ScreenPoint point) const {
    // Asks each output because the bounding box can have gaps: in the layout above, -100,1050 is
    // inside the box but below the 1024-high output.
    return std::ranges::any_of(m_outputs,
                               [point](const auto& output) { return output->Place().Contains(point); });
}
