// Where an output lies in the compositor's logical layout, from what it told of itself: every
// compositor the end-to-end tests run offers xdg_output, so the place from the mode and scale alone is
// seen here only.
#include "platform/wayland/WaylandOutputs.h"

#include <gtest/gtest.h>

using Area = WaylandOutputs::Area;

// Found by gtest next to the type: width x height + x + y, as in output settings.
static void PrintTo(const Area& area, std::ostream* out) {
    *out << area.width << "x" << area.height << "+" << area.x << "+" << area.y;
}

namespace {

WaylandOutputs::Output Told(Area mode, int scale, bool hasLogical = false, Area logical = {}) {
    WaylandOutputs::Output output;
    output.fromMode = mode;
    output.scale = scale;
    output.hasLogical = hasLogical;
    output.logical = logical;
    return output;
}
} // namespace

TEST(OutputPlace, IsTheLogicalPlaceOnceItHasASizeElseTheModeShrunkByTheScale) {
    struct Case {
        const char* what;
        WaylandOutputs::Output output;
        Area expected;
    };
    for (const Case& c : {
             Case{"the mode at scale 1", Told({0, 0, 1280, 800}, 1), {0, 0, 1280, 800}},
             Case{"the mode at scale 2: logical pixels",
                  Told({1280, 0, 3840, 2160}, 2),
                  {1280, 0, 1920, 1080}},
             Case{"the logical place over the mode",
                  Told({0, 0, 2560, 1600}, 2, true, {1280, 0, 1280, 800}),
                  {1280, 0, 1280, 800}},
             // Fractional scaling: wl_output rounds the scale up, only xdg_output has the true size.
             Case{"a fractional scale",
                  Told({0, 0, 2880, 1800}, 2, true, {0, 0, 1920, 1200}),
                  {0, 0, 1920, 1200}},
             Case{"left of and above the origin",
                  Told({0, 0, 1920, 1080}, 1, true, {-1920, -200, 1920, 1080}),
                  {-1920, -200, 1920, 1080}},
             Case{"a logical position without its size yet",
                  Told({0, 0, 2560, 1600}, 2, true, {1280, 0, 0, 0}),
                  {0, 0, 1280, 800}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.output.Place(), c.expected);
    }
}
