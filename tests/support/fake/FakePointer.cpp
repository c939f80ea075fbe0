/*
 * Answers from fields the test sets, and passes moves, button events and delivery waits to Record,
 * which adds the position and time.
 */
#include "support/fake/FakePointer.h"

bool FakePointer::Position(ScreenPoint& out) {
    out = position;
    return true;
}

bool FakePointer::WindowAt(ScreenPoint) {
    return windowUnderPointer;
}

bool FakePointer::MoveTo(ScreenPoint point) {
    if (failing)
        return false;
    // Clamped before Record runs, so the event holds the point reached, not the one asked for.
    position = ClampToScreen(point, screenSize.x, screenSize.y);
    Record(Kind::Move, PointerButton::Left);
    return true;
}

bool FakePointer::Press(PointerButton button) {
    if (failing)
        return false;
    Record(Kind::Press, button);
    return true;
}

bool FakePointer::Release(PointerButton button) {
    if (failing)
        return false;
    Record(Kind::Release, button);
    return true;
}

bool FakePointer::WaitUntilDelivered(PointerButton button) {
    Record(Kind::Delivered, button);
    return true;
}

void FakePointer::Record(Kind kind, PointerButton button) {
    events.push_back({kind, position, button, std::chrono::steady_clock::now()});
    // The reference points into events, so it is good only until the hook causes another event to
    // be recorded.
    if (onEvent)
        onEvent(events.back());
}
