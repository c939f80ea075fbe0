#pragma once

#include "platform/Pointer.h"

#include <chrono>
#include <memory>

typedef struct _XDisplay Display;

// The pointer of an X server, moved and clicked through the XTest extension on a connection of its
// own, so that synthesised events leave at once whatever the toolkit's connection is doing.
class X11Pointer final : public IPointer {
public:
    enum class Failure { NoDisplay, NoXTest };
    // Null when the display cannot be opened or has no XTest extension; failure then says which.
    static std::unique_ptr<X11Pointer> Create(Failure* failure = nullptr);
    ~X11Pointer() override;
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;

    bool Position(ScreenPoint& out) override;
    bool WindowAt(ScreenPoint point) override;
    bool MoveTo(ScreenPoint point) override;
    bool Press(PointerButton button) override;
    bool Release(PointerButton button) override;
    bool WaitUntilDelivered(PointerButton button) override;

    // The longest a click waits for its delivery.
    static constexpr std::chrono::milliseconds kDeliveryBound{100};

private:
    explicit X11Pointer(Display* display);
    void RefreshScreenSize();

    Display* m_display;
    int m_width = 0;
    int m_height = 0;
    std::chrono::steady_clock::time_point m_sizeRead;
    // The buttons found down after the last wait: held by someone else, not by our clicks.
    unsigned m_heldButtons = 0;
};
