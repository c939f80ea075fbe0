#pragma once

#include "platform/MessageBoxes.h"

#include <QString>
#include <functional>

// The message boxes a person sees: QMessageBox with plain text, titled with the application's name.
class QtMessageBoxes final : public IMessageBoxes {
public:
    explicit QtMessageBoxes(QString applicationName) : m_applicationName(std::move(applicationName)) {}
    void Warning(QWidget* owner, const QString& text) override;
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) override;

private:
    QString m_applicationName;
};

// A note that does not wait: shown at once with an OK button, then runs once the person has closed it.
void ShowNoticeThen(const QString& text, std::function<void()> then);
