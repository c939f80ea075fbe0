#pragma once

#include "platform/Pointer.h"
#include "platform/wayland/WaylandOutputs.h"

#include <cstdint>

class QImage;

// What the layer-shell capture overlay works out without a compositor: where the pointer stands in the
// layout, what a key does, and what the surfaces show.

// The layout position of a point given in the coordinates of a surface that covers the output: those
// are logical too, whatever the output's scale. The pixel that holds the point, also left or above the
// layout's origin.
ScreenPoint LayoutPosition(WaylandOutputs::Area output, double surfaceX, double surfaceY);

enum class OverlayKey { None, Cancel, Confirm };

// What a key event does while the overlay has the keyboard. Keys come as the kernel's input codes
// (wl_keyboard's), not the keymap's codes, which are 8 higher. Only presses count.
OverlayKey OverlayKeyAction(std::uint32_t key, std::uint32_t state);

// The overlay's look, painted on a buffer of the output's logical size times scale: a light veil over
// everything and a darker band with the hint at the top.
inline constexpr int kOverlayBandHeight = 48; // logical pixels
void PaintOverlay(QImage& buffer, int scale);

// The pointer's image over the overlay: a crosshair kOverlayCursorSize logical pixels square, its hot
// spot at the centre.
inline constexpr int kOverlayCursorSize = 25;
void PaintCrosshair(QImage& buffer, int scale);
