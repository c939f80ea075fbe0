/*
 * Shows a tray icon with a menu and passes its events on through onCommand and onDoubleClick,
 * which the owner sets after creation. CreateNotificationIcon builds this Qt icon unless a factory
 * has been set; then it returns what that factory makes.
 */
#include "window/NotificationIcon.h"

#include "rules/Texts.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {
class CSystemTrayIcon final : public INotificationIcon {
public:
    CSystemTrayIcon(const QIcon& icon, QObject* parent) : m_icon(icon, parent) {
        const std::pair<const char*, int> items[] = {{Texts::kTrayShow.data(), kShow},
                                                     {Texts::kTrayHide.data(), kHide},
                                                     {Texts::kTrayExit.data(), kExit}};
        for (const auto& [text, command] : items) {
            QAction* action = m_menu.addAction(QString::fromUtf8(text));
            // The command is copied because the loop's binding is gone when the action fires. The
            // callback is looked up at that moment, and without one the choice is dropped.
            QObject::connect(action, &QAction::triggered, action, [this, command = command] {
                if (onCommand)
                    onCommand(command);
            });
        }
        // The menu opens at the pointer on a right-button press; a double click shows the window.
        m_icon.setContextMenu(&m_menu);
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::DoubleClick && onDoubleClick)
                                 onDoubleClick();
                         });
    }
    bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void Add(const QString& tip) override {
        // A second Add changes nothing, so a new tip shows only after Remove.
        if (m_icon.isVisible())
            return;
        m_icon.setToolTip(tip);
        m_icon.show();
    }
    void Remove() override { m_icon.hide(); }
    bool Present() const override { return m_icon.isVisible(); }

private:
    // Declared before the icon so that it is destroyed after it: setContextMenu does not take
    // ownership of the menu.
    QMenu m_menu;
    QSystemTrayIcon m_icon;
};

// Built at first use, so it does not depend on the order of static initialisation.
NotificationIconFactory& Factory() {
    static NotificationIconFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<INotificationIcon> CreateNotificationIcon(const QIcon& icon, QObject* parent) {
    if (Factory())
        return Factory()();
    return std::make_unique<CSystemTrayIcon>(icon, parent);
}

void SetNotificationIconFactory(NotificationIconFactory factory) {
    Factory() = std::move(factory);
}
