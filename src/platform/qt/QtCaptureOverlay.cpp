/*
 * Covers the screens with translucent windows and turns their mouse and key events into callbacks
 * in desktop coordinates. Each window adds its screen's origin to the local position and hands the
 * point to the shared QtCaptureOverlay, which keeps the last one for Position and for F1. Show
 * stores the callbacks and opens the windows; Hide closes them. A Show while already shown
 * replaces the callbacks and leaves the windows as they are.
 */
#include "platform/qt/QtCaptureOverlay.h"

#include "rules/Texts.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

// One screen's part of the overlay.
class CaptureOverlayWindow final : public QWidget {
public:
    CaptureOverlayWindow(QtCaptureOverlay& overlay, QScreen* screen) : m_overlay(overlay), m_screen(screen) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_TranslucentBackground);
        // A closed window is deleted later, from the event loop, so a callback may call Hide while
        // this window is still handling its event.
        setAttribute(Qt::WA_DeleteOnClose);
        // Without tracking, move events come only while a button is held, and plain hovering would
        // not update the position.
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
        setFocusPolicy(Qt::StrongFocus);
        setWindowTitle(QString::fromUtf8(Texts::kCaptureOverlayTitle.data(),
                                         static_cast<qsizetype>(Texts::kCaptureOverlayTitle.size())));
        setScreen(screen);
        setGeometry(screen->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // A light veil: the person sees that capture is on and still sees what lies beneath.
        painter.fillRect(rect(), QColor(0, 0, 0, 40));
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPointSize(14);
        painter.setFont(font);
        const QString hint = QString::fromUtf8(Texts::kCaptureOverlayHint.data(),
                                               static_cast<qsizetype>(Texts::kCaptureOverlayHint.size()));
        const QRect band(0, 0, width(), 48);
        painter.fillRect(band, QColor(0, 0, 0, 140));
        painter.drawText(band, Qt::AlignCenter, hint);
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_overlay.PointerAt(At(event)); }
    void enterEvent(QEnterEvent* event) override { m_overlay.PointerAt(At(event)); }
    // On the release: the whole click stays on the overlay, and no window beneath gets a release
    // without its press.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_overlay.Clicked(At(event));
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The overlay has the keyboard: F1 ends capture here as it does everywhere else.
        if (event->key() == Qt::Key_Escape)
            m_overlay.Cancelled();
        else if (event->key() == Qt::Key_F1)
            m_overlay.Confirmed();
    }

private:
    // The screen's place in the desktop (the compositor's layout) plus the place on this window, which
    // covers the whole screen.
    ScreenPoint At(const QSinglePointEvent* event) const {
        // With an origin of (1920, 0), a local (100, 50) becomes (2020, 50). Once the screen is
        // gone the pointer is null and the origin counts as (0, 0).
        const QPoint origin = m_screen ? m_screen->geometry().topLeft() : QPoint();
        const QPoint local = event->position().toPoint();
        return {origin.x() + local.x(), origin.y() + local.y()};
    }

    QtCaptureOverlay& m_overlay;
    QPointer<QScreen> m_screen;
};

QtCaptureOverlay::QtCaptureOverlay() = default;

QtCaptureOverlay::~QtCaptureOverlay() {
    // Deletes at once instead of closing, since the deferred deletion needs a running event loop.
    // A window already gone reads as null, which delete accepts.
    for (auto& window : m_windows)
        delete window.data();
}

void QtCaptureOverlay::Show(std::function<void(ScreenPoint)> onClick, std::function<void()> onCancel) {
    m_onClick = std::move(onClick);
    m_onCancel = std::move(onCancel);
    // Forgets the previous capture's point: until the pointer enters or moves over a window,
    // Position returns false and F1 does nothing.
    m_known = false;
    if (m_shown)
        return;
    m_shown = true;
    for (QScreen* screen : QGuiApplication::screens())
        Cover(screen);
    // The early return above keeps a repeated Show from connecting twice, which would put two
    // windows on a new screen.
    connect(qApp, &QGuiApplication::screenAdded, this, &QtCaptureOverlay::Cover);
}

void QtCaptureOverlay::Cover(QScreen* screen) {
    auto* window = new CaptureOverlayWindow(*this, screen);
    m_windows.emplace_back(window);
    window->showFullScreen();
    window->activateWindow();
}

void QtCaptureOverlay::Hide() {
    if (!m_shown)
        return;
    m_shown = false;
    disconnect(qApp, &QGuiApplication::screenAdded, this, &QtCaptureOverlay::Cover);
    for (auto& window : m_windows)
        if (window)
            window->close();
    // Drops only the weak pointers; the closed windows delete themselves.
    m_windows.clear();
}

bool QtCaptureOverlay::Position(ScreenPoint& out) const {
    if (!m_known)
        return false;
    out = m_last;
    return true;
}

void QtCaptureOverlay::PointerAt(ScreenPoint point) {
    m_last = point;
    m_known = true;
}

void QtCaptureOverlay::Clicked(ScreenPoint point) {
    PointerAt(point);
    if (m_onClick)
        m_onClick(point);
}

void QtCaptureOverlay::Confirmed() {
    ScreenPoint at;
    if (Position(at) && m_onClick)
        m_onClick(at);
}

void QtCaptureOverlay::Cancelled() {
    if (m_onCancel)
        m_onCancel();
}
