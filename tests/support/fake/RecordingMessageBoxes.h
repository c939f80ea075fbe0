#pragma once

#include "platform/MessageBoxes.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

// Message boxes for tests: each text is recorded ("caption: text" for a question), questions are
// answered from answers in turn, No once they run out.
class RecordingMessageBoxes final : public IMessageBoxes {
public:
    void Warning(QWidget*, const QString& text) override {
        texts << text;
        if (whileOpen)
            whileOpen();
    }
    bool AskYesNo(QWidget*, const QString& text, const QString& caption) override {
        texts << caption + ": " + text;
        if (whileOpen)
            whileOpen();
        const bool answer = answers.empty() ? false : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    QStringList texts;
    std::deque<bool> answers;
    // What happens while a box is open (a global key, a command), as a person or a script does it.
    std::function<void()> whileOpen;
};

// Passes every box on to boxes that someone else keeps (a fixture's recorder outlives the services).
class ForwardingMessageBoxes final : public IMessageBoxes {
public:
    explicit ForwardingMessageBoxes(IMessageBoxes& to) : m_to(to) {}
    void Warning(QWidget* owner, const QString& text) override { m_to.Warning(owner, text); }
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) override {
        return m_to.AskYesNo(owner, text, caption);
    }

private:
    IMessageBoxes& m_to;
};
