#pragma once

#include "platform/CaptureSurface.h"

#include <memory>

// Capture's overlay where the compositor offers the layer shell (sway, Hyprland, river, labwc,
// Wayfire...): a surface on the overlay layer of every output, above every window and panel, with a
// light veil that leaves what lies beneath in sight (a full-screen window there hides it). It has a
// connection of its own, read from Qt's event loop, and takes the keyboard while shown (Esc, F1).
//
// The pointer's position is the output's place in the layout (WaylandOutputs', from xdg_output) plus
// the position on its surface, which covers the output: the compositor's logical layout coordinates,
// those the Wayland pointer clicks at. Outputs that come while it is shown get a surface too.
class WaylandLayerOverlay final : public ICaptureSurface {
public:
    // Null when the compositor cannot be reached or lacks the layer shell, shared memory or a seat.
    static std::unique_ptr<WaylandLayerOverlay> Create();
    ~WaylandLayerOverlay() override;
    WaylandLayerOverlay(const WaylandLayerOverlay&) = delete;
    WaylandLayerOverlay& operator=(const WaylandLayerOverlay&) = delete;

    void Show(std::function<void(ScreenPoint)> onClick, std::function<void()> onCancel) override;
    void Hide() override;
    bool IsShown() const override;
    bool Position(ScreenPoint& out) const override;

    struct Connection; // the display, its globals and the surfaces

private:
    explicit WaylandLayerOverlay(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> m_connection;
};
