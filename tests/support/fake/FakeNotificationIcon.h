/*
 * Keeps the state of a notification icon in public fields, which a test reads or changes directly.
 */
#pragma once

#include "platform/NotificationIcon.h"

#include <QString>

// A notification icon for tests: a notification area exists while available is true.
class FakeNotificationIcon final : public INotificationIcon {
public:
    bool Available() const override { return available; }
    void Add(const QString& text) override {
        // A second Add while the icon is present changes neither tip nor adds; Remove followed by
        // Add counts again, giving adds 2.
        if (present)
            return;
        present = true;
        tip = text;
        ++adds;
    }
    void Remove() override { present = false; }
    bool Present() const override { return present; }
    void SetTip(const QString& text) override { tip = text; }
    void ShowRunning(bool on) override { running = on; }

    bool available = true;
    bool present = false;
    QString tip;
    bool running = false;
    int adds = 0;
};
