#pragma once

#include "platform/Pointer.h"

#include <memory>

typedef struct _XDisplay Display;

// The pointer of an X server, moved and clicked through the XTest extension on a connection of its
// own, so that synthesised events leave at once whatever the toolkit's connection is doing.
class X11Pointer final : public IPointer {
public:
    // Null when the display cannot be opened or has no XTest extension.
    static std::unique_ptr<X11Pointer> Create();
    ~X11Pointer() override;
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;

    bool Position(ScreenPoint& out) override;
    bool WindowAt(ScreenPoint point) override;
    bool MoveTo(ScreenPoint point) override;
    bool Press(PointerButton button) override;
    bool Release(PointerButton button) override;
    void Flush() override;

private:
    explicit X11Pointer(Display* display);
    Display* m_display;
};
