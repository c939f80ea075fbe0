// Drives the compositor's pointer for checks under a Wayland compositor, through the program's own
// WaylandPointer (a virtual pointer):
//
//   pointer_tool STEP...
//     move X Y     moves to X, Y of the layout (the compositor's logical coordinates)
//     click X Y    moves there, then presses and releases the left button
//     right X Y    the same with the right button
//     wait MS      waits MS milliseconds
//     layout       prints the layout's bounding box: X Y WIDTH HEIGHT
//
// The device is made first and kept half a second before the first step: windows bind the seat's
// pointer a moment after a device appears, and events sent before that are lost. Each step ends in a
// round trip, so the compositor has handled it when the next begins or the tool exits. Exit status:
// 0 done, 1 no compositor, no virtual pointer or a step failed, 2 a wrong command line.
#include "platform/wayland/WaylandPointer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {
bool ReadInt(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -1000000 || value > 1000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: pointer_tool STEP...  (move X Y | click X Y | right X Y | wait MS | layout)\n");
    return 2;
}

struct Step {
    std::string verb;
    int a = 0, b = 0;
};
} // namespace

int main(int argc, char** argv) {
    std::vector<Step> steps;
    for (int i = 1; i < argc;) {
        Step step{argv[i++]};
        const int operands = step.verb == "layout" ? 0 : step.verb == "wait" ? 1 : 2;
        if (step.verb != "move" && step.verb != "click" && step.verb != "right" && step.verb != "wait" &&
            step.verb != "layout")
            return Usage();
        if (i + operands > argc || (operands >= 1 && !ReadInt(argv[i], step.a)) ||
            (operands == 2 && !ReadInt(argv[i + 1], step.b)))
            return Usage();
        i += operands;
        steps.push_back(step);
    }
    if (steps.empty())
        return Usage();

    WaylandPointer::Failure failure = WaylandPointer::Failure::NoCompositor;
    const auto pointer = WaylandPointer::Create(&failure);
    if (!pointer) {
        std::fprintf(stderr, "pointer_tool: %s\n",
                     failure == WaylandPointer::Failure::NoCompositor
                         ? "no Wayland compositor"
                         : "the compositor offers no virtual pointer");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    for (const Step& step : steps) {
        bool done = true;
        if (step.verb == "wait") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(step.a, 0)));
        } else if (step.verb == "layout") {
            const WaylandPointer::Area layout = pointer->Layout();
            std::printf("%d %d %d %d\n", layout.x, layout.y, layout.width, layout.height);
            std::fflush(stdout);
        } else {
            const PointerButton button = step.verb == "right" ? PointerButton::Right : PointerButton::Left;
            done = pointer->MoveTo({step.a, step.b});
            if (done && step.verb != "move")
                done = pointer->Press(button) && pointer->Release(button);
            // The round trip: the compositor has handled the step before the next one.
            done = done && pointer->WaitUntilDelivered(button);
        }
        if (!done) {
            std::fprintf(stderr, "pointer_tool: %s %d %d failed\n", step.verb.c_str(), step.a, step.b);
            return 1;
        }
    }
    return 0;
}
