#pragma once

#include "platform/Pointer.h"

#include <chrono>

// The Windows pointer through SendInput, at absolute positions over the whole virtual desktop. Every
// button event carries the position of the move before it, so a press lands where the step says even
// when something else moved the pointer in between.
class Win32Pointer final : public IPointer {
public:
    bool Position(ScreenPoint& out) override;
    bool WindowAt(ScreenPoint point) override;
    bool MoveTo(ScreenPoint point) override;
    bool Press(PointerButton button) override;
    bool Release(PointerButton button) override;
    bool WaitUntilDelivered(PointerButton button) override;

    // The longest a click waits for its delivery.
    static constexpr std::chrono::milliseconds kDeliveryBound{100};

private:
    bool SendButton(PointerButton button, bool down);
    ScreenPoint m_last;
};
