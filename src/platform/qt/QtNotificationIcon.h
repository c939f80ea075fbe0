#pragma once

#include "platform/NotificationIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

// The icon through QSystemTrayIcon: its menu opens at the pointer on a right-button press, and a
// double click shows the window (on a StatusNotifierItem host, a left click too). A host that draws
// the menu itself reads it from the item's export; one that asks the item to open it (swaybar) gets
// the window shown and the menu over it.
class QtNotificationIcon final : public INotificationIcon {
public:
    QtNotificationIcon(const QIcon& icon, QObject* parent);
    bool Available() const override;
    void Add(const QString& tip) override;
    void Remove() override;
    bool Present() const override;
    void SetTip(const QString& tip) override;
    void ShowRunning(bool running) override;

private:
    void OpenMenuOverWindow();
    void PopUpWhenShown();

    QMenu m_menu;
    QSystemTrayIcon m_icon;
    QIcon m_idle;
    QIcon m_running;   // made at the first run
    QTimer m_menuWait; // the menu waits for the window to be on the screen
    int m_menuWaits = 0;
};
