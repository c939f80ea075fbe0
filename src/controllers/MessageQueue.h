#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class IMessageBoxes;
class QWidget;

// What the message queue needs from the main window.
class IMessageWindow {
public:
    virtual ~IMessageWindow() = default;
    // Another modal dialog stands: a file dialog, the about box, a question.
    virtual bool ModalDialogOpen() const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsMinimised() const = 0;
    // Gives the window the focus.
    virtual void Activate() = 0;
    // Runs what on the event loop once the delay has passed (0: after the events waiting now).
    virtual void RunLater(std::chrono::milliseconds delay, std::function<void()> what) = 0;
};

// The order of the warning boxes: one at a time, each above the window.
// - While a command of the channel waits for its answer, every message also goes into that answer,
//   and its box waits until the answer has gone.
// - A box of the window made before the window was first shown has no window to be above: the
//   window, mapped after it, would cover it (on sway it does) and block every click with nothing to
//   see. Such boxes wait until the window is shown, and then come in their order.
// - Never a box inside a box, nor while another modal dialog stands: such a box waits its turn, once
//   (a text already waiting, or the open box's text, is not queued again), and is looked at again at
//   once and then every kRetry until nothing stands in its way.
// - A tool window is not given the focus back when a box closes: the queue gives it back when the
//   window is visible and not minimised, so that what the person types next goes to it and not to
//   whatever window a window manager focuses instead.
class MessageQueue {
public:
    static constexpr std::chrono::milliseconds kRetry{100};

    // window is the owner of the boxes the queue opens itself (those that waited).
    MessageQueue(IMessageBoxes& boxes, IMessageWindow& view, QWidget* window);

    // The warning box with the text, now or once nothing stands in its way.
    void Show(QWidget* owner, const QString& text);
    // While given a list, every message goes into it, and its box waits; nullptr ends that.
    void CollectInto(QStringList* into) { m_collected = into; }
    // The window is being shown for the first time: the boxes from before come after this event.
    void WindowShown();

private:
    // A box now would open inside another, before an answer or over another dialog.
    bool MustWait() const;
    // Opens the first waiting box, or looks again later while something stands in its way.
    void ShowWaiting();
    void ShowDeferred();

    IMessageBoxes& m_boxes;
    IMessageWindow& m_view;
    QWidget* m_window;
    QStringList* m_collected = nullptr; // the answer being put together, if any
    QStringList m_waiting;              // boxes that wait for the open one, a dialog or an answer
    int m_open = 0;                     // boxes open now (at most one)
    QString m_openText;                 // the text of the box open last
    bool m_shownOnce = false;           // the window has been shown
    QStringList m_deferred;             // the window's boxes from before it was shown
};
