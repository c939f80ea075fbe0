// The window's side of its visibility: the handlers keep their names and hand over to the
// visibility controller; the window's own events (the first paint, minimising) report to it.
#include "controllers/Visibility.h"
#include "platform/NotificationIcon.h"
#include "platform/PlatformServices.h"
#include "window/PointrelDlg.h"

#include <QEvent>
#include <QWindowStateChangeEvent>

std::uintptr_t CPointrelDlg::NativeId() {
    return static_cast<std::uintptr_t>(winId());
}

const std::string& CPointrelDlg::AccordingTo() const {
    return m_visibility->AccordingTo();
}

void CPointrelDlg::AddTrayIcon() {
    m_visibility->addIcon();
}

void CPointrelDlg::RemoveTrayIcon() {
    m_visibility->removeIcon();
}

void CPointrelDlg::ShowNormal() {
    if (!isVisible())
        m_platform.desktopWindow->KeepOffTaskbar(NativeId());
    showNormal();
    raise();
    activateWindow();
}

void CPointrelDlg::SetOnTaskbar(bool onTaskbar) {
    m_platform.desktopWindow->SetOnTaskbar(NativeId(), onTaskbar);
}

bool CPointrelDlg::event(QEvent* event) {
    // The first paint brings the window into the state it had when the program last ended; after
    // the paint, so that the window is on the screen when it hides itself.
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        QTimer::singleShot(0, m_visibility, &Visibility::applyStored);
    }
    // The boxes made before the first show wait for it.
    if (event->type() == QEvent::Show)
        m_messages.WindowShown();
    return QWidget::event(event);
}

void CPointrelDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimised = change->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimised && !m_visibility->HiddenAsMinimised()) {
        // Minimising hides the window into the notification area (out of this event's handling).
        QTimer::singleShot(0, m_visibility, &Visibility::windowMinimised);
    } else if (!isMinimized() && wasMinimised && m_visibility->HiddenAsMinimised()) {
        // Brought back from the taskbar.
        m_visibility->windowRestored();
    }
}
