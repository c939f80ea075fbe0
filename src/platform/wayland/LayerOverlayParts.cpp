#include "platform/wayland/LayerOverlayParts.h"

#include "rules/Texts.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <linux/input-event-codes.h>

ScreenPoint LayoutPosition(WaylandOutputs::Area output, double surfaceX, double surfaceY) {
    // Summed before rounding down: truncating toward zero would move a point left of the origin by one.
    return {static_cast<int>(std::floor(output.x + surfaceX)),
            static_cast<int>(std::floor(output.y + surfaceY))};
}

OverlayKey OverlayKeyAction(std::uint32_t key, std::uint32_t state, std::uint32_t keysym) {
    constexpr std::uint32_t kPressed = 1; // wl_keyboard's key state
    // XKB's keysyms (xkbcommon-keysyms.h).
    constexpr std::uint32_t kKeysymEscape = 0xff1b;
    constexpr std::uint32_t kKeysymF1 = 0xffbe;
    if (state != kPressed)
        return OverlayKey::None;
    // F1 ends capture here as it does everywhere else.
    if (keysym != 0)
        return keysym == kKeysymEscape ? OverlayKey::Cancel
               : keysym == kKeysymF1   ? OverlayKey::Confirm
                                       : OverlayKey::None;
    if (key == KEY_ESC)
        return OverlayKey::Cancel;
    if (key == KEY_F1)
        return OverlayKey::Confirm;
    return OverlayKey::None;
}

void PaintOverlay(QImage& buffer, int scale) {
    // Drawn in logical pixels, the buffer holding scale times as many.
    buffer.setDevicePixelRatio(scale);
    QPainter painter(&buffer);
    const QRect all(0, 0, buffer.width() / scale, buffer.height() / scale);
    // A light veil: the person sees that capture is on and still sees what lies beneath.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(all, QColor(0, 0, 0, 40));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect band(0, 0, all.width(), kOverlayBandHeight);
    painter.fillRect(band, QColor(0, 0, 0, 140));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(14);
    painter.setFont(font);
    painter.drawText(band, Qt::AlignCenter,
                     QString::fromUtf8(Texts::kCaptureOverlayHint.data(),
                                       static_cast<qsizetype>(Texts::kCaptureOverlayHint.size())));
}

void PaintCrosshair(QImage& buffer, int scale) {
    buffer.setDevicePixelRatio(scale);
    buffer.fill(Qt::transparent);
    QPainter painter(&buffer);
    const int middle = kOverlayCursorSize / 2;
    // White arms edged in black, so that it shows on light and dark alike; the centre stays open.
    for (const auto& [colour, width] : {std::pair{QColor(Qt::black), 3}, std::pair{QColor(Qt::white), 1}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(1, middle + 0.5), QPointF(middle - 2, middle + 0.5));
        painter.drawLine(QPointF(middle + 3, middle + 0.5), QPointF(kOverlayCursorSize - 1, middle + 0.5));
        painter.drawLine(QPointF(middle + 0.5, 1), QPointF(middle + 0.5, middle - 2));
        painter.drawLine(QPointF(middle + 0.5, middle + 3), QPointF(middle + 0.5, kOverlayCursorSize - 1));
    }
}
