/*
 * Keeps the handlers given to Show so that a test can call them directly; they are empty until
 * then, so Show must come before ClickAt or PressEsc.
 */
#pragma once

#include "platform/CaptureSurface.h"

// A capture overlay for tests: the test moves the pointer over it, clicks it or presses Esc.
class FakeCaptureSurface final : public ICaptureSurface {
public:
    void Show(std::function<void(ScreenPoint)> click, std::function<void()> cancel) override {
        onClick = std::move(click);
        onCancel = std::move(cancel);
        shown = true;
        // Each showing starts without a position: Position returns false and leaves its argument
        // alone until MoveTo.
        known = false;
        ++shows;
    }
    void Hide() override { shown = false; }
    bool IsShown() const override { return shown; }
    bool Position(ScreenPoint& out) const override {
        if (known)
            out = at;
        return known;
    }

    void MoveTo(ScreenPoint point) {
        at = point;
        known = true;
    }
    void ClickAt(ScreenPoint point) {
        // Moved first, so a handler that asks for Position gets the clicked point.
        MoveTo(point);
        onClick(point);
    }
    void PressEsc() { onCancel(); }

    std::function<void(ScreenPoint)> onClick;
    std::function<void()> onCancel;
    ScreenPoint at;
    bool known = false, shown = false;
    int shows = 0;
};
