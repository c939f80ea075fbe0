#pragma once

#include <functional>

class QString;

// The program's icon in the desktop's notification area, with its menu "显示", "隐藏", "退出".
class INotificationIcon {
public:
    // Menu commands, by the ids of the menu resource.
    static constexpr int kShow = 32771;
    static constexpr int kHide = 32772;
    static constexpr int kExit = 32773;

    virtual ~INotificationIcon() = default;
    // Whether the desktop has a notification area now; one can appear or go away at any time.
    virtual bool Available() const = 0;
    // Puts the icon there with its tip; while it is there already, nothing changes (the tip neither).
    virtual void Add(const QString& tip) = 0;
    virtual void Remove() = 0;
    virtual bool Present() const = 0;
    // The tip and the look follow the execution cycle: these change them also while the icon is
    // there. The running look is the icon with a badge of its own.
    virtual void SetTip(const QString& tip) = 0;
    virtual void ShowRunning(bool running) = 0;

    std::function<void()> onDoubleClick;
    std::function<void(int command)> onCommand;
};
