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

// What a key event does while the overlay has the keyboard: Esc cancels, F1 confirms; only presses
// count. keysym is what the compositor's keymap makes of the key (XKB's value; 0 without a keymap),
// so that a remapped key or a virtual keyboard (whose keymap numbers its keys as it likes) counts as
// what it types. Without one, keys are read by the kernel's input codes (wl_keyboard's; the keymap's
// codes are 8 higher).
OverlayKey OverlayKeyAction(std::uint32_t key, std::uint32_t state, std::uint32_t keysym = 0);

// The overlay's look, painted on a buffer of the output's logical size times scale: a light veil over
// everything and a darker band with the hint at the top.
inline constexpr int kOverlayBandHeight = 48; // logical pixels
void PaintOverlay(QImage& buffer, int scale);

// The pointer's image over the overlay: a crosshair kOverlayCursorSize logical pixels square, its hot
// spot at the centre.
inline constexpr int kOverlayCursorSize = 25;
void PaintCrosshair(QImage& buffer, int scale);
