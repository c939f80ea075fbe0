#pragma once

#include "platform/Pointer.h"
#include "platform/wayland/ClickPace.h"
#include "platform/wayland/WaylandOutputs.h"
#include "platform/wayland/XwaylandView.h"

#include <chrono>
#include <memory>
#include <optional>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

// The pointer of a wlroots compositor (sway, Hyprland, river, labwc, Wayfire...), driven through a
// virtual pointer device on a connection of its own. The device is made once and kept: windows bind
// the seat's pointer a moment after a device appears, and clicks sent before that are lost.
//
// Positions are the compositor's logical layout coordinates, those its outputs are placed at and those
// the capture overlay reads. No Wayland client may read the pointer's position: Position() fails.
class WaylandPointer final : public IPointer {
public:
    enum class Failure { NoCompositor, NoVirtualPointer };
    // Null when the compositor cannot be reached or offers no virtual pointer; failure then says which.
    static std::unique_ptr<WaylandPointer> Create(Failure* failure = nullptr);
    ~WaylandPointer() override;
    WaylandPointer(const WaylandPointer&) = delete;
    WaylandPointer& operator=(const WaylandPointer&) = delete;

    bool Position(ScreenPoint& out) override;
    bool WindowAt(ScreenPoint point) override;
    bool MoveTo(ScreenPoint point) override;
    bool Press(PointerButton button) override;
    bool Release(PointerButton button) override;
    bool WaitUntilDelivered(PointerButton button) override;

    // Xwayland, where the session has one: a click on one of its windows waits until it has taken the
    // pointer there and each button change.
    void WatchXwayland(std::unique_ptr<IXwaylandView> view) { m_xwayland = std::move(view); }

    using Area = WaylandOutputs::Area;
    // The layout's bounding box: what absolute motion spans.
    Area Layout() const;

    // The longest a click waits for the compositor's answer, as on X11: a compositor that is stopped
    // or too busy to answer must not hold the window for as long as it sleeps.
    static constexpr std::chrono::milliseconds kDeliveryBound{100};
    // At most this many presses a second on average, and bursts of at most kBurst at full speed: sway
    // drops a window that falls behind reading the clicks it gets. Long passes of zero-delay steps did
    // that; with both cores busy, bursts of 1,000 did it within seconds, bursts of 50 never did.
    static constexpr int kPressesPerSecond = 1000;
    static constexpr int kBurst = 50;

    struct Globals;

private:
    explicit WaylandPointer(wl_display* display);
    bool Connect();
    // Reads what the compositor sent; false once the connection broke or the device was withdrawn.
    bool ReadPendingEvents();
    bool Usable() const;
    bool Flush();
    // Waits, within the bound, until Xwayland reports what done() asks for.
    bool WaitForXwayland(bool (*done)(const IXwaylandView::PointerState&, ScreenPoint, PointerButton, bool),
                         PointerButton button, bool down);

    wl_display* m_display;
    std::unique_ptr<Globals> m_globals;
    zwlr_virtual_pointer_v1* m_device = nullptr;
    bool m_failed = false; // the connection broke: every event fails from then on
    std::unique_ptr<IXwaylandView> m_xwayland;
    // The point moved to, when Xwayland has a window there; m_xwaylandHas once it took the pointer.
    std::optional<ScreenPoint> m_xwaylandPoint;
    bool m_xwaylandHas = false;
    unsigned long m_xwaylandWindow = 0;
    // The last Xwayland window that never got the pointer (a native window covers it), and when.
    unsigned long m_coveredWindow = 0;
    std::chrono::steady_clock::time_point m_coveredSince;
    ClickPace m_pace{kPressesPerSecond, kBurst};
};
