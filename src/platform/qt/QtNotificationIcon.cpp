#include "platform/qt/QtNotificationIcon.h"

#include "rules/Texts.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#ifndef _WIN32
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {
// The icon with a green badge and a white "play" sign in its lower right corner, drawn for each size a
// notification area asks for, so that the badge stays sharp and large enough to be seen at 16 pixels.
QIcon RunningIcon(const QIcon& idle) {
    QIcon running;
    for (const int size : {16, 22, 24, 32, 48, 64, 128}) {
        QPixmap pixmap = idle.pixmap(QSize(size, size));
        if (pixmap.isNull())
            pixmap = QPixmap(size, size), pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = size * 0.6;
        const QRectF badge(size - side, size - side, side, side);
        painter.setPen(QPen(Qt::white, std::max(1.0, size / 16.0)));
        painter.setBrush(QColor(0x1E, 0x9E, 0x3A));
        painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
        const QPointF c = badge.center();
        const qreal r = side * 0.24;
        const QPointF play[] = {
            {c.x() - r * 0.7, c.y() - r}, {c.x() - r * 0.7, c.y() + r}, {c.x() + r, c.y()}};
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(play, 3);
        painter.end();
        running.addPixmap(pixmap);
    }
    return running;
}

bool OnStatusNotifierHost() {
#ifdef _WIN32
    return false; // the taskbar's notification area
#else
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
#endif
}
} // namespace

QtNotificationIcon::QtNotificationIcon(const QIcon& icon, QObject* parent)
    : m_icon(icon, parent), m_idle(icon) {
    const std::pair<const char*, int> items[] = {
        {Texts::kTrayShow.data(), kShow}, {Texts::kTrayHide.data(), kHide}, {Texts::kTrayExit.data(), kExit}};
    for (const auto& [text, command] : items) {
        QAction* action = m_menu.addAction(QString::fromUtf8(text));
        QObject::connect(action, &QAction::triggered, action, [this, command = command] {
            if (onCommand)
                onCommand(command);
        });
    }
    m_icon.setContextMenu(&m_menu);
    QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // A StatusNotifierItem host (swaybar, KDE, GNOME's extension) sends one
                         // Activate for a left click and none for a double click: Qt reports it as a
                         // Trigger, which shows the window there.
                         const bool itemHost = OnStatusNotifierHost();
                         if ((reason == QSystemTrayIcon::DoubleClick ||
                              (reason == QSystemTrayIcon::Trigger && itemHost)) &&
                             onDoubleClick)
                             onDoubleClick();
                         // A host that draws no menu of its own (swaybar) asks the item to open it.
                         if (reason == QSystemTrayIcon::Context && itemHost)
                             OpenMenuOverWindow();
                     });
    m_menuWait.setInterval(20);
    QObject::connect(&m_menuWait, &QTimer::timeout, &m_menuWait, [this] { PopUpWhenShown(); });
}

// On Wayland a menu is a popup of a window of the program that is on the screen: the window comes up
// first, and the menu opens over it once the compositor shows it.
void QtNotificationIcon::OpenMenuOverWindow() {
    if (onCommand)
        onCommand(kShow);
    // While a box stands, the window takes no input, nor would a menu over it: the menu stays shut and
    // the box keeps the keyboard.
    if (QApplication::activeModalWidget())
        return;
    m_menuWaits = 0;
    m_menuWait.start();
    PopUpWhenShown();
}

void QtNotificationIcon::PopUpWhenShown() {
    auto* window = qobject_cast<QWidget*>(m_icon.parent());
    const bool shown = window && window->windowHandle() && window->windowHandle()->isExposed();
    // About two seconds for the window to come up; then the menu opens all the same.
    if (!shown && window && ++m_menuWaits < 100)
        return;
    m_menuWait.stop();
    if (!window) {
        m_menu.popup(QCursor::pos());
        return;
    }
    m_menu.winId();
    if (QWindow* menu = m_menu.windowHandle())
        menu->setTransientParent(window->windowHandle());
    m_menu.popup(window->mapToGlobal(QPoint(window->width() / 3, window->height() / 4)));
}

bool QtNotificationIcon::Available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtNotificationIcon::Add(const QString& tip) {
    if (m_icon.isVisible())
        return;
    // Without a notification area, Qt falls back to X11's tray embedding, which on any other platform
    // only prints a warning. The watch for a notification area adds the icon once one is there.
    if (QGuiApplication::platformName() != QLatin1String("xcb") && !Available())
        return;
    m_icon.setToolTip(tip);
    m_icon.show();
}

void QtNotificationIcon::Remove() {
    m_icon.hide();
}

bool QtNotificationIcon::Present() const {
    return m_icon.isVisible();
}

void QtNotificationIcon::SetTip(const QString& tip) {
    if (m_icon.toolTip() != tip)
        m_icon.setToolTip(tip);
}

void QtNotificationIcon::ShowRunning(bool running) {
    if (running && m_running.isNull())
        m_running = RunningIcon(m_idle);
    m_icon.setIcon(running ? m_running : m_idle);
}
