#pragma once

#include "platform/wayland/XwaylandView.h"

#include <memory>

typedef struct _XDisplay Display;

// Xwayland asked over an X11 connection of its own.
class XwaylandX11View final : public IXwaylandView {
public:
    // Null when there is no X display to open.
    static std::unique_ptr<XwaylandX11View> Create();
    ~XwaylandX11View() override;
    XwaylandX11View(const XwaylandX11View&) = delete;
    XwaylandX11View& operator=(const XwaylandX11View&) = delete;

    unsigned long WindowAt(ScreenPoint point) override;
    bool Read(PointerState& out) override;

private:
    explicit XwaylandX11View(Display* display) : m_display(display) {}
    Display* m_display;
};
