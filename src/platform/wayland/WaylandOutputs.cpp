/*
 * Tracks the outputs a registry announces and answers where they lie in the logical layout.
 * OnGlobal binds the outputs and the xdg_output manager in whichever order they come; the
 * listeners then fill each Output record while the owner dispatches the connection's events, so an
 * answer is only as fresh as the last dispatch. Layout and OnAnOutput both read a place through
 * PlaceOf, which chooses between the two sources. The proxies belong to this object, so it must be
 * destroyed before the connection is closed.
 */
#include "platform/wayland/WaylandOutputs.h"

#include "xdg-output-v1-client.h"

#include <algorithm>
#include <cstring>
#include <wayland-client.h>

// The listeners keep this record's address as their user data, so it must not move while its
// proxies live. That is why m_outputs holds pointers: the vector may grow, the records stay put.
struct WaylandOutputs::Output {
    uint32_t name = 0; // the registry's
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    // From wl_output, used until xdg_output says better: the mode in pixels, the scale.
    Area fromMode;
    int scale = 1;
    // From xdg_output: the logical place in the layout.
    Area logical;
    bool hasLogical = false;
};

namespace {
using Output = WaylandOutputs::Output;

// wl_output: the position in the layout and the current mode, in pixels.
void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {
    auto* output = static_cast<Output*>(data);
    output->fromMode.x = x;
    output->fromMode.y = y;
}
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* output = static_cast<Output*>(data);
    // Modes that are merely supported are passed over, or the last one listed would set the size.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        output->fromMode.width = width;
        output->fromMode.height = height;
    }
}
void OutputDone(void*, wl_output*) {}
void OutputScale(void* data, wl_output*, int32_t factor) {
    // PlaceOf divides by the scale, so it is kept at 1 or more.
    static_cast<Output*>(data)->scale = std::max(factor, 1);
}
void OutputText(void*, wl_output*, const char*) {}
// Bound at version 2: the name and description events never come, but the listener has their places.
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputText, OutputText};

void LogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* output = static_cast<Output*>(data);
    output->logical.x = x;
    output->logical.y = y;
    // Position and size come as separate events and either sets the flag; PlaceOf also asks for a
    // positive size, so a position alone is not yet used.
    output->hasLogical = true;
}
void LogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* output = static_cast<Output*>(data);
    output->logical.width = width;
    output->logical.height = height;
    output->hasLogical = true;
}
void XdgDone(void*, zxdg_output_v1*) {}
void XdgName(void*, zxdg_output_v1*, const char*) {}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {LogicalPosition, LogicalSize, XdgDone, XdgName,
                                                    XdgDescription};

// Without a usable logical size, the mode is divided by the scale: 3840x2160 at scale 2 gives
// 1920x1080, the position left as sent. Before a mode arrives the size is 0x0, which Layout skips
// and which contains no point.
WaylandOutputs::Area PlaceOf(const Output& output) {
    if (output.hasLogical && output.logical.width > 0 && output.logical.height > 0)
        return output.logical;
    WaylandOutputs::Area area = output.fromMode;
    area.width /= output.scale;
    area.height /= output.scale;
    return area;
}
} // namespace

WaylandOutputs::WaylandOutputs() = default;

WaylandOutputs::~WaylandOutputs() {
    for (auto& output : m_outputs) {
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (m_xdgOutputManager)
        zxdg_output_manager_v1_destroy(m_xdgOutputManager);
}

// Called when an output comes and again for all of them when the manager comes, so either order
// works; an output already watched is left alone.
void WaylandOutputs::WatchLogicalPlace(Output& output) {
    if (!m_xdgOutputManager || output.xdgOutput)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

bool WaylandOutputs::OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        m_xdgOutputManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
        for (auto& output : m_outputs)
            WatchLogicalPlace(*output);
        return true;
    }
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        output->name = name;
        output->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        WatchLogicalPlace(*output);
        m_outputs.push_back(std::move(output));
        return true;
    }
    return false;
}

// Names that belong to no output are ignored, so the caller may pass on removals of other globals.
void WaylandOutputs::OnGlobalRemove(uint32_t name) {
    auto gone = std::find_if(m_outputs.begin(), m_outputs.end(),
                             [name](const auto& output) { return output->name == name; });
    if (gone == m_outputs.end())
        return;
    if ((*gone)->xdgOutput)
        zxdg_output_v1_destroy((*gone)->xdgOutput);
    wl_output_destroy((*gone)->output);
    m_outputs.erase(gone);
}

// Outputs of 1920x1080 at (0, 0) and 1280x1024 at (-1280, 0) give {-1280, 0, 3200, 1080}. The
// first usable output sets all four edges; starting from zero would stretch the box to the origin
// when no output lies there.
WaylandOutputs::Area WaylandOutputs::Layout() const {
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const auto& output : m_outputs) {
        const Area area = PlaceOf(*output);
        if (area.width <= 0 || area.height <= 0)
            continue;
        left = any ? std::min(left, area.x) : area.x;
        top = any ? std::min(top, area.y) : area.y;
        right = any ? std::max(right, area.x + area.width) : area.x + area.width;
        bottom = any ? std::max(bottom, area.y + area.height) : area.y + area.height;
        any = true;
    }
    return any ? Area{left, top, right - left, bottom - top} : Area{};
}

// Stricter than testing the Layout box, which can hold gaps: in the example there, (-100, 1050) is
// inside the box but below the smaller output.
bool WaylandOutputs::OnAnOutput(ScreenPoint point) const {
    return std::ranges::any_of(m_outputs,
                               [point](const auto& output) { return PlaceOf(*output).Contains(point); });
}
