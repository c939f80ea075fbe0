#pragma once

#include "platform/Pointer.h"

#include <chrono>
#include <functional>
#include <vector>

// A pointer for tests: records every move and button event with the time it was made.
class FakePointer final : public IPointer {
public:
    enum class Kind { Move, Press, Release };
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
    void Flush() override { ++flushes; }

    std::vector<Event> events;
    ScreenPoint position;
    bool windowUnderPointer = true;
    int flushes = 0;
    // Called after each recorded event, so that a test can act in the middle of a pass.
    std::function<void(const Event&)> onEvent;

private:
    void Record(Kind kind, PointerButton button);
};
