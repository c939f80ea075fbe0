#pragma once

#include "platform/Pointer.h"

#include <chrono>
#include <functional>
#include <vector>

// A pointer for tests: records every move, button event and wait for delivery with the time it was
// made. Moves are held to a screen of screenSize, as a real one is.
class FakePointer final : public IPointer {
public:
    enum class Kind { Move, Press, Release, Delivered };
    struct Event {
        Kind kind = Kind::Move;
        ScreenPoint point;
        PointerButton button = PointerButton::Left;
        std::chrono::steady_clock::time_point time;
    };

    bool Position(ScreenPoint& out) override;
    bool WindowAt(ScreenPoint point) override;
    bool MoveTo(ScreenPoint point) override;
    bool Press(PointerButton button) override;
    bool Release(PointerButton button) override;
    bool WaitUntilDelivered(PointerButton button) override;

    std::vector<Event> events;
    ScreenPoint position;
    bool windowUnderPointer = true;
    ScreenPoint screenSize{1920, 1080};
    // Moves and button events fail (and are not recorded), as when the display has gone.
    bool failing = false;
    // Called after each recorded event, so that a test can act in the middle of a pass.
    std::function<void(const Event&)> onEvent;

private:
    void Record(Kind kind, PointerButton button);
};
