#include "platform/wayland/WaylandPointer.h"

#include "virtual-pointer-v1-client.h"
#include "xdg-output-v1-client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-client.h>

struct WaylandPointer::Output {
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

struct WaylandPointer::Globals {
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    uint32_t seatName = 0;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    uint32_t managerName = 0;
    // The compositor took back the seat or the virtual pointers: the device clicks nothing any more.
    bool withdrawn = false;
    zxdg_output_manager_v1* xdgOutputManager = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
};

namespace {
uint32_t NowMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

uint32_t ButtonCode(PointerButton button) {
    return button == PointerButton::Left ? BTN_LEFT : BTN_RIGHT;
}

// wl_output: the position in the layout and the current mode, in pixels.
void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {
    auto* output = static_cast<WaylandPointer::Output*>(data);
    output->fromMode.x = x;
    output->fromMode.y = y;
}
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* output = static_cast<WaylandPointer::Output*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        output->fromMode.width = width;
        output->fromMode.height = height;
    }
}
void OutputDone(void*, wl_output*) {}
void OutputScale(void* data, wl_output*, int32_t factor) {
    static_cast<WaylandPointer::Output*>(data)->scale = std::max(factor, 1);
}
void OutputText(void*, wl_output*, const char*) {}
// Bound at version 2: the name and description events never come, but the listener has their places.
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputText, OutputText};

void LogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* output = static_cast<WaylandPointer::Output*>(data);
    output->logical.x = x;
    output->logical.y = y;
    output->hasLogical = true;
}
void LogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* output = static_cast<WaylandPointer::Output*>(data);
    output->logical.width = width;
    output->logical.height = height;
    output->hasLogical = true;
}
void XdgDone(void*, zxdg_output_v1*) {}
void XdgName(void*, zxdg_output_v1*, const char*) {}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {LogicalPosition, LogicalSize, XdgDone, XdgName,
                                                    XdgDescription};

void WatchLogicalPlace(WaylandPointer::Globals& globals, WaylandPointer::Output& output) {
    if (!globals.xdgOutputManager || output.xdgOutput)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(globals.xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& globals = *static_cast<WaylandPointer::Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat) {
        globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        globals.seatName = name;
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 &&
               !globals.manager) {
        globals.managerName = name;
        globals.manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        globals.xdgOutputManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
        for (auto& output : globals.outputs)
            WatchLogicalPlace(globals, *output);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<WaylandPointer::Output>();
        output->name = name;
        output->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        WatchLogicalPlace(globals, *output);
        globals.outputs.push_back(std::move(output));
    }
}

void GlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto& globals = *static_cast<WaylandPointer::Globals*>(data);
    if ((globals.seat && name == globals.seatName) || (globals.manager && name == globals.managerName)) {
        globals.withdrawn = true;
        return;
    }
    auto gone = std::find_if(globals.outputs.begin(), globals.outputs.end(),
                             [name](const auto& output) { return output->name == name; });
    if (gone == globals.outputs.end())
        return;
    if ((*gone)->xdgOutput)
        zxdg_output_v1_destroy((*gone)->xdgOutput);
    wl_output_destroy((*gone)->output);
    globals.outputs.erase(gone);
}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void SyncDone(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener kSyncListener = {SyncDone};

WaylandPointer::Area PlaceOf(const WaylandPointer::Output& output) {
    if (output.hasLogical && output.logical.width > 0 && output.logical.height > 0)
        return output.logical;
    WaylandPointer::Area area = output.fromMode;
    area.width /= output.scale;
    area.height /= output.scale;
    return area;
}
} // namespace

std::unique_ptr<WaylandPointer> WaylandPointer::Create(Failure* failure) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        if (failure)
            *failure = Failure::NoCompositor;
        return nullptr;
    }
    std::unique_ptr<WaylandPointer> pointer(new WaylandPointer(display));
    if (!pointer->Connect()) {
        if (failure)
            *failure = Failure::NoVirtualPointer;
        return nullptr;
    }
    return pointer;
}

WaylandPointer::WaylandPointer(wl_display* display)
    : m_display(display), m_globals(std::make_unique<Globals>()) {}

bool WaylandPointer::Connect() {
    m_globals->registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_globals->registry, &kRegistryListener, m_globals.get());
    // The globals, then what the bound outputs tell of themselves.
    if (wl_display_roundtrip(m_display) < 0 || !m_globals->manager)
        return false;
    if (wl_display_roundtrip(m_display) < 0)
        return false;
    m_device = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_globals->manager, m_globals->seat);
    return wl_display_roundtrip(m_display) >= 0;
}

WaylandPointer::~WaylandPointer() {
    if (m_device)
        zwlr_virtual_pointer_v1_destroy(m_device);
    for (auto& output : m_globals->outputs) {
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (m_globals->xdgOutputManager)
        zxdg_output_manager_v1_destroy(m_globals->xdgOutputManager);
    if (m_globals->manager)
        zwlr_virtual_pointer_manager_v1_destroy(m_globals->manager);
    if (m_globals->seat)
        wl_seat_destroy(m_globals->seat);
    if (m_globals->registry)
        wl_registry_destroy(m_globals->registry);
    wl_display_disconnect(m_display);
}

WaylandPointer::Area WaylandPointer::Layout() const {
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const auto& output : m_globals->outputs) {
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

bool WaylandPointer::Flush() {
    if (m_failed || m_globals->withdrawn)
        return false;
    // A compositor that does not read leaves the socket full: waited for within the bound, then the
    // event counts as not sent (queueing more would break the connection for good).
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryBound;
    while (wl_display_flush(m_display) < 0) {
        if (errno != EAGAIN)
            return Broken();
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd writable{wl_display_get_fd(m_display), POLLOUT, 0};
        if (left <= std::chrono::milliseconds::zero() ||
            ::poll(&writable, 1, static_cast<int>(left.count())) <= 0)
            return false;
    }
    return true;
}

bool WaylandPointer::Position(ScreenPoint&) {
    return false;
}

void WaylandPointer::ReadPendingEvents() {
    // What the compositor has sent (outputs that came, went or moved), without waiting for more.
    ReadEvents(std::chrono::milliseconds(0));
}

bool WaylandPointer::ReadEvents(std::chrono::milliseconds wait) {
    if (m_failed)
        return false;
    while (wl_display_prepare_read(m_display) != 0)
        if (wl_display_dispatch_pending(m_display) < 0)
            return Broken();
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(m_display);
        return Broken();
    }
    pollfd ready{wl_display_get_fd(m_display), POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
    if (polled > 0 && (ready.revents & (POLLERR | POLLHUP)) && !(ready.revents & POLLIN)) {
        wl_display_cancel_read(m_display);
        return Broken();
    }
    if (polled > 0) {
        if (wl_display_read_events(m_display) < 0)
            return Broken();
    } else {
        wl_display_cancel_read(m_display);
    }
    if (wl_display_dispatch_pending(m_display) < 0)
        return Broken();
    return true;
}

bool WaylandPointer::Broken() {
    m_failed = true;
    return false;
}

bool WaylandPointer::WindowAt(ScreenPoint point) {
    // Any point of an output: the desktop's background is a surface too.
    ReadPendingEvents();
    return std::ranges::any_of(m_globals->outputs, [point](const auto& output) {
        const Area area = PlaceOf(*output);
        return point.x >= area.x && point.y >= area.y && point.x < area.x + area.width &&
               point.y < area.y + area.height;
    });
}

bool WaylandPointer::MoveTo(ScreenPoint point) {
    if (m_failed || !m_device)
        return false;
    ReadPendingEvents();
    if (m_failed || m_globals->withdrawn)
        return false;
    const Area layout = Layout();
    if (layout.width <= 0 || layout.height <= 0)
        return false;
    const ScreenPoint at =
        ClampToScreen({point.x - layout.x, point.y - layout.y}, layout.width, layout.height);
    // Xwayland places its pointer by the motion that follows the entry into one of its windows, not by
    // the entry itself: with a single move, a click that came from another window lands where the
    // pointer was before. So the pointer arrives from one pixel beside the point, then moves onto it.
    const ScreenPoint beside{at.x > 0 ? at.x - 1 : at.x + 1, at.y};
    for (const ScreenPoint step : {beside, at}) {
        zwlr_virtual_pointer_v1_motion_absolute(
            m_device, NowMs(), static_cast<uint32_t>(step.x), static_cast<uint32_t>(step.y),
            static_cast<uint32_t>(layout.width), static_cast<uint32_t>(layout.height));
        zwlr_virtual_pointer_v1_frame(m_device);
    }
    return Flush();
}

bool WaylandPointer::Press(PointerButton button) {
    if (m_failed || !m_device)
        return false;
    zwlr_virtual_pointer_v1_button(m_device, NowMs(), ButtonCode(button), WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(m_device);
    return Flush();
}

bool WaylandPointer::Release(PointerButton button) {
    if (m_failed || !m_device)
        return false;
    zwlr_virtual_pointer_v1_button(m_device, NowMs(), ButtonCode(button), WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(m_device);
    return Flush();
}

// The compositor handles a client's requests in order and answers a round trip only after all that came
// before it: once it answers, the click has been given to the window under the pointer, and a move sent
// now comes after it. The wait is bounded: a compositor that does not answer in time (stopped, or busy
// beyond reason) costs a click its certainty, never the window its life. A broken connection fails here.
bool WaylandPointer::WaitUntilDelivered(PointerButton) {
    if (m_failed)
        return false;
    bool answered = false;
    wl_callback* sync = wl_display_sync(m_display);
    wl_callback_add_listener(sync, &kSyncListener, &answered);
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryBound;
    while (!answered && !m_failed) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            break;
        ReadEvents(left);
    }
    // Destroyed also when no answer came: a late one then finds no listener to call.
    wl_callback_destroy(sync);
    return answered;
}
