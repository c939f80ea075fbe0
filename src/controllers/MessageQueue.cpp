/*
 * Passes each warning through Show, which opens the box now, defers it until WindowShown, or puts
 * it in the waiting list. ShowWaiting empties that list one text at a time by calling Show again.
 * Both delayed paths come back through RunLater, so they rely on the event loop running.
 */
#include "controllers/MessageQueue.h"

#include "platform/MessageBoxes.h"

#include <utility>

MessageQueue::MessageQueue(IMessageBoxes& boxes, IMessageWindow& view, QWidget* window)
    : m_boxes(boxes), m_view(view), m_window(window) {}

bool MessageQueue::MustWait() const {
    return m_collected || m_open > 0 || m_view.ModalDialogOpen();
}

void MessageQueue::Show(QWidget* owner, const QString& text) {
    if (m_collected)
        m_collected->append(text);
    if (owner == m_window && !m_shownOnce) {
        m_deferred << text;
        return;
    }
    if (MustWait()) {
        // A repeated text is dropped here, yet a collected answer already has it.
        if (!m_waiting.contains(text) && !(m_open > 0 && text == m_openText))
            m_waiting.append(text);
        m_view.RunLater(std::chrono::milliseconds(0), [this] { ShowWaiting(); });
        return;
    }
    ++m_open;
    m_openText = text;
    m_boxes.Warning(owner, text);
    --m_open;
    if (m_view.IsVisible() && !m_view.IsMinimised())
        m_view.Activate();
    if (!m_waiting.isEmpty())
        m_view.RunLater(std::chrono::milliseconds(0), [this] { ShowWaiting(); });
}

void MessageQueue::ShowWaiting() {
    if (m_waiting.isEmpty())
        return;
    if (MustWait()) {
        m_view.RunLater(kRetry, [this] { ShowWaiting(); });
        return;
    }
    // MustWait was false just above, so no answer is being collected and the text cannot enter one
    // twice.
    Show(m_window, m_waiting.takeFirst());
}

void MessageQueue::WindowShown() {
    if (m_shownOnce)
        return;
    // Set before ShowDeferred runs, or Show would defer the same texts again.
    m_shownOnce = true;
    // The show event comes before the window is on the screen: the boxes wait one turn more.
    m_view.RunLater(std::chrono::milliseconds(0), [this] { ShowDeferred(); });
}

void MessageQueue::ShowDeferred() {
    const QStringList texts = std::exchange(m_deferred, {});
    for (const QString& text : texts)
        Show(m_window, text);
}
