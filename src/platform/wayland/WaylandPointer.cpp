#include "platform/wayland/WaylandPointer.h"

#include "platform/wayland/WaylandConnection.h"
#include "virtual-pointer-v1-client.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <thread>
#include <wayland-client.h>

struct WaylandPointer::Globals {
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    uint32_t seatName = 0;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    uint32_t managerName = 0;
    // The compositor took back the seat or the virtual pointers: the device clicks nothing any more.
    bool withdrawn = false;
    WaylandOutputs outputs;
};

namespace {
uint32_t NowMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// How long an Xwayland window that a native window covered counts as covered.
constexpr auto kCoveredLife = std::chrono::seconds(2);

uint32_t ButtonCode(PointerButton button) {
    return button == PointerButton::Left ? BTN_LEFT : BTN_RIGHT;
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& globals = *static_cast<WaylandPointer::Globals*>(data);
    if (globals.outputs.OnGlobal(registry, name, interface, version))
        return;
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat) {
        globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        globals.seatName = name;
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 &&
               !globals.manager) {
        globals.managerName = name;
        globals.manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void GlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto& globals = *static_cast<WaylandPointer::Globals*>(data);
    if ((globals.seat && name == globals.seatName) || (globals.manager && name == globals.managerName)) {
        globals.withdrawn = true;
        return;
    }
    globals.outputs.OnGlobalRemove(name);
}
const wl_registry_listener kRegistryListener = [] {
    wl_registry_listener listener{};
    listener.global = Global;
    listener.global_remove = GlobalRemove;
    return listener;
}();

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
    if (m_globals->manager)
        zwlr_virtual_pointer_manager_v1_destroy(m_globals->manager);
    if (m_globals->seat)
        wl_seat_destroy(m_globals->seat);
    if (m_globals->registry)
        wl_registry_destroy(m_globals->registry);
    m_globals.reset(); // the outputs' objects go before their connection
    wl_display_disconnect(m_display);
}

WaylandPointer::Area WaylandPointer::Layout() const {
    return m_globals->outputs.Layout();
}

bool WaylandPointer::Usable() const {
    return !m_failed && !m_globals->withdrawn && m_device;
}

bool WaylandPointer::ReadPendingEvents() {
    if (!m_failed && !WaylandConnection::ReadPendingEvents(m_display))
        m_failed = true;
    return Usable();
}

bool WaylandPointer::Flush() {
    if (!Usable())
        return false;
    // A compositor that does not read leaves the socket full: waited for within the bound, then the
    // event counts as not sent (queueing more would break the connection for good).
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryBound;
    while (wl_display_flush(m_display) < 0) {
        if (errno != EAGAIN) {
            m_failed = true;
            return false;
        }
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

bool WaylandPointer::WindowAt(ScreenPoint point) {
    // Any point of an output: the desktop's background is a surface too.
    ReadPendingEvents();
    return m_globals->outputs.OnAnOutput(point);
}

bool WaylandPointer::MoveTo(ScreenPoint point) {
    if (!ReadPendingEvents())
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
    const ScreenPoint onLayout{at.x + layout.x, at.y + layout.y};
    m_xwaylandHas = false;
    m_xwaylandPoint.reset();
    m_xwaylandWindow = m_xwayland ? m_xwayland->WindowAt(onLayout) : 0;
    const bool covered = m_xwaylandWindow != 0 && m_xwaylandWindow == m_coveredWindow &&
                         std::chrono::steady_clock::now() - m_coveredSince < kCoveredLife;
    if (m_xwaylandWindow != 0 && !covered)
        m_xwaylandPoint = onLayout;
    return Flush();
}

namespace {
bool ArrivedAt(const IXwaylandView::PointerState& state, ScreenPoint point, PointerButton, bool) {
    // A window the compositor placed at half a pixel sees the pointer a pixel off in Xwayland's
    // coordinates: waiting for the exact point would wait out the bound at every click there.
    return state.inWindow && std::abs(state.at.x - point.x) <= 1 && std::abs(state.at.y - point.y) <= 1;
}
bool ButtonIs(const IXwaylandView::PointerState& state, ScreenPoint, PointerButton button, bool down) {
    return (button == PointerButton::Left ? state.left : state.right) == down;
}
} // namespace

bool WaylandPointer::WaitForXwayland(bool (*done)(const IXwaylandView::PointerState&, ScreenPoint,
                                                  PointerButton, bool),
                                     PointerButton button, bool down) {
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryBound;
    for (;;) {
        IXwaylandView::PointerState state;
        if (!m_xwayland->Read(state)) {
            m_xwayland.reset(); // Xwayland went: the clicks go on without it
            return false;
        }
        if (done(state, *m_xwaylandPoint, button, down))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Leaves the processor to Xwayland and the compositor.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Xwayland queues the buttons it reads and hands them out later, to the window the pointer is in by
// then; a leave, though, takes effect the moment it is read. A move away sent right after a click can
// reach it before it handed out the press, which then goes to its root window and is lost. So on one
// of its windows each button change waits until Xwayland reports it, and the press until Xwayland
// has the pointer at the point. Where a native window covers Xwayland's, Xwayland never gets the
// pointer: a click there waits out the bound, and for a while after it clicks on that window do not wait
// for the pointer's arrival (at worst lost as before, where the window is covered only in part).
bool WaylandPointer::Press(PointerButton button) {
    if (!Usable())
        return false;
    std::this_thread::sleep_for(m_pace.Take(std::chrono::steady_clock::now()));
    if (m_xwaylandPoint && m_xwayland && !m_xwaylandHas) {
        m_xwaylandHas = WaitForXwayland(ArrivedAt, button, true);
        if (!m_xwaylandHas) {
            m_xwaylandPoint.reset();
            m_coveredWindow = m_xwaylandWindow;
            m_coveredSince = std::chrono::steady_clock::now();
        }
    }
    zwlr_virtual_pointer_v1_button(m_device, NowMs(), ButtonCode(button), WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(m_device);
    if (!Flush())
        return false;
    if (m_xwaylandHas && m_xwayland)
        WaitForXwayland(ButtonIs, button, true);
    return true;
}

bool WaylandPointer::Release(PointerButton button) {
    if (!Usable())
        return false;
    zwlr_virtual_pointer_v1_button(m_device, NowMs(), ButtonCode(button), WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(m_device);
    if (!Flush())
        return false;
    if (m_xwaylandHas && m_xwayland)
        WaitForXwayland(ButtonIs, button, false);
    return true;
}

// The compositor handles a client's requests in order and answers a round trip only after all that came
// before it: once it answers, the click has been given to the window under the pointer, and a move sent
// now comes after it. The wait is bounded: a compositor that does not answer in time (stopped, or busy
// beyond reason) costs a click its certainty, never the window its life. A broken connection fails here.
bool WaylandPointer::WaitUntilDelivered(PointerButton) {
    if (!Usable())
        return false;
    if (WaylandConnection::RoundTrip(m_display, static_cast<int>(kDeliveryBound.count())))
        return true;
    if (wl_display_get_error(m_display) != 0)
        m_failed = true;
    return false;
}
