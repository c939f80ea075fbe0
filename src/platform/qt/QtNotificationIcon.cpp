#include "platform/qt/QtNotificationIcon.h"

#include "rules/Texts.h"

#include <QAction>
#include <utility>

QtNotificationIcon::QtNotificationIcon(const QIcon& icon, QObject* parent) : m_icon(icon, parent) {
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
                         if (reason == QSystemTrayIcon::DoubleClick && onDoubleClick)
                             onDoubleClick();
                     });
}

bool QtNotificationIcon::Available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtNotificationIcon::Add(const QString& tip) {
    if (m_icon.isVisible())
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
