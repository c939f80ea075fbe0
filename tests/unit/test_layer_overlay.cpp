// The parts of the layer-shell capture overlay that need no compositor: where a position on an output's
// surface lies in the layout, which keys end capture, and what the surfaces show at each output scale.
#include "platform/wayland/LayerOverlayParts.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

namespace {
// A pixel as the compositor reads it: premultiplied ARGB in one 32-bit value.
std::uint32_t PixelAt(const QImage& image, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x];
}
int AlphaAt(const QImage& image, int x, int y) {
    return static_cast<int>(PixelAt(image, x, y) >> 24);
}

constexpr std::uint32_t kVeil = 0x28000000; // black at alpha 40, premultiplied
} // namespace

TEST(LayoutPosition, IsTheOutputsPlacePlusThePixelUnderThePointer) {
    struct Case {
        const char* what;
        WaylandOutputs::Area output;
        double x, y;
        ScreenPoint expected;
    };
    for (const Case& c : {
             Case{"the first output", {0, 0, 1280, 800}, 10.0, 20.0, {10, 20}},
             Case{"between pixels", {0, 0, 1280, 800}, 10.75, 20.5, {10, 20}},
             Case{"an output right of it", {1280, 0, 1920, 1080}, 0.5, 1079.99609375, {1280, 1079}},
             Case{"an output left of and above the origin",
                  {-1920, -200, 1920, 1080},
                  5.25,
                  3.5,
                  {-1915, -197}},
             Case{"its last pixel before the origin", {-1920, -200, 1920, 1080}, 1919.5, 199.5, {-1, -1}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LayoutPosition(c.output, c.x, c.y), c.expected);
    }
}

TEST(OverlayKeyAction, EscCancelsAndF1ConfirmsOnPressByTheirKernelCodes) {
    constexpr std::uint32_t kReleased = 0, kPressed = 1;
    struct Case {
        const char* what;
        std::uint32_t key, state;
        OverlayKey expected;
    };
    for (const Case& c : {
             Case{"Esc pressed", KEY_ESC, kPressed, OverlayKey::Cancel},
             Case{"Esc released", KEY_ESC, kReleased, OverlayKey::None},
             Case{"F1 pressed", KEY_F1, kPressed, OverlayKey::Confirm},
             Case{"F1 released", KEY_F1, kReleased, OverlayKey::None},
             // The keymap's codes are 8 higher: read as kernel codes they are other keys.
             Case{"Esc's keymap code (the 7 key)", KEY_ESC + 8, kPressed, OverlayKey::None},
             Case{"F1's keymap code (F9)", KEY_F1 + 8, kPressed, OverlayKey::None},
             Case{"Enter", KEY_ENTER, kPressed, OverlayKey::None},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OverlayKeyAction(c.key, c.state), c.expected);
    }
}

// With the compositor's keymap, a key counts as what it types, whatever its code.
TEST(OverlayKeyAction, WithAKeymapTheKeysymDecides) {
    constexpr std::uint32_t kReleased = 0, kPressed = 1;
    constexpr std::uint32_t kEscape = 0xff1b, kF1 = 0xffbe, kLetterA = 0x61;
    struct Case {
        const char* what;
        std::uint32_t key, state, keysym;
        OverlayKey expected;
    };
    for (const Case& c : {
             Case{"a virtual keyboard's first key typing F1", KEY_ESC, kPressed, kF1, OverlayKey::Confirm},
             Case{"Caps Lock made Esc", KEY_CAPSLOCK, kPressed, kEscape, OverlayKey::Cancel},
             Case{"the Esc key typing a letter", KEY_ESC, kPressed, kLetterA, OverlayKey::None},
             Case{"F1 released", KEY_F1, kReleased, kF1, OverlayKey::None},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OverlayKeyAction(c.key, c.state, c.keysym), c.expected);
    }
}

// The buffer holds the output's logical size times its scale: veil and band cover it at every scale.
TEST(PaintOverlay, VeilsTheWholeBufferWithTheHintBandAtTheTopAtEachScale) {
    constexpr int kWidth = 640, kHeight = 200;
    for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        QImage buffer(kWidth * scale, kHeight * scale, QImage::Format_ARGB32_Premultiplied);
        buffer.fill(Qt::transparent);
        PaintOverlay(buffer, scale);
        const int bandBottom = kOverlayBandHeight * scale; // the first row below the band
        EXPECT_EQ(PixelAt(buffer, buffer.width() - 1, buffer.height() - 1), kVeil);
        EXPECT_EQ(PixelAt(buffer, 0, bandBottom), kVeil);
        EXPECT_GT(AlphaAt(buffer, 0, bandBottom - 1), 100);
        EXPECT_GT(AlphaAt(buffer, buffer.width() - 1, 0), 100);
        // The hint: light pixels within the band and nowhere below it.
        int lightInBand = 0, lightBelow = 0;
        for (int y = 0; y < buffer.height(); ++y)
            for (int x = 0; x < buffer.width(); ++x)
                if (qRed(PixelAt(buffer, x, y)) > 128)
                    ++(y < bandBottom ? lightInBand : lightBelow);
        EXPECT_GT(lightInBand, 50 * scale * scale);
        EXPECT_EQ(lightBelow, 0);
    }
}

// The cursor's hot spot is kOverlayCursorSize / 2 (logical) each way: the arms must meet there.
TEST(PaintCrosshair, ArmsMeetAtTheHotSpotAtEachScale) {
    constexpr int kHot = kOverlayCursorSize / 2;
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        QImage buffer(kOverlayCursorSize * scale, kOverlayCursorSize * scale,
                      QImage::Format_ARGB32_Premultiplied);
        PaintCrosshair(buffer, scale);
        // Logical pixels, read at the first buffer pixel of each.
        const auto at = [&](int x, int y) { return PixelAt(buffer, x * scale, y * scale); };
        for (const int along : {2, kHot - 3, kHot + 4, kOverlayCursorSize - 2}) {
            SCOPED_TRACE(along);
            EXPECT_EQ(at(kHot, along), 0xffffffffu);                            // the vertical arm, white
            EXPECT_EQ(at(along, kHot), 0xffffffffu);                            // the horizontal arm
            EXPECT_EQ(AlphaAt(buffer, (kHot - 1) * scale, along * scale), 255); // edged in black
            EXPECT_EQ(qRed(at(kHot - 1, along)), 0);
        }
        EXPECT_EQ(AlphaAt(buffer, kHot * scale, kHot * scale), 0); // the centre stays open
        EXPECT_EQ(AlphaAt(buffer, 0, 0), 0);
        EXPECT_EQ(AlphaAt(buffer, buffer.width() - 1, buffer.height() - 1), 0);
    }
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
