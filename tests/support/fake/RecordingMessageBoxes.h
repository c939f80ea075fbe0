#pragma once

#include "platform/MessageBoxes.h"

#include <QString>
#include <QStringList>
#include <deque>

// Message boxes for tests: each text is recorded ("caption: text" for a question), questions are
// answered from answers in turn, No once they run out.
class RecordingMessageBoxes final : public IMessageBoxes {
public:
    void Warning(QWidget*, const QString& text) override { texts << text; }
    bool AskYesNo(QWidget*, const QString& text, const QString& caption) override {
        texts << caption + ": " + text;
        const bool answer = answers.empty() ? false : answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    QStringList texts;
    std::deque<bool> answers;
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
