#pragma once

#include "platform/MessageBoxes.h"

#include <QString>
#include <functional>

// The message boxes a person sees: QMessageBox with plain text, titled with the application's name.
// On Wayland a box that another window of the program took the focus from is shown anew on top.
class QtMessageBoxes final : public IMessageBoxes {
public:
    explicit QtMessageBoxes(QString applicationName);
    void Warning(QWidget* owner, const QString& text) override;
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) override;

private:
    QString m_applicationName;
};

// A note that does not wait: shown at once with an OK button, then runs once the person has closed it.
void ShowNoticeThen(const QString& text, std::function<void()> then);
