// The notification-area icon and the window's visibility: shown, or hidden into the notification
// area; stored in according_to and restored at the first paint after a start.
#include "platform/NotificationIcon.h"
#include "platform/PlatformServices.h"
#include "rules/StepRules.h"
#include "window/PointrelDlg.h"

#include <QEvent>
#include <QWindowStateChangeEvent>
#include <utility>

namespace {
// The tip holds 63 bytes of the code page of simplified Chinese.
constexpr std::size_t kTipBytes = 63;
// How often the window looks whether the notification area came or went.
constexpr int kTrayWatchMilliseconds = 2000;
} // namespace

std::uintptr_t CPointrelDlg::NativeId() {
    return static_cast<std::uintptr_t>(winId());
}

void CPointrelDlg::AddTrayIcon() {
    m_trayIcon->Add(QString::fromStdString(CodePagePrefix(m_programName, kTipBytes)));
}

void CPointrelDlg::RemoveTrayIcon() {
    m_trayIcon->Remove();
}

void CPointrelDlg::ShowMainWindow() {
    if (!isVisible())
        m_platform.desktopWindow->KeepOffTaskbar(NativeId());
    // Cleared first: the state change of showNormal() must not take it for a restore from the taskbar.
    const bool wasOnTaskbar = std::exchange(m_minimisedAsHidden, false);
    showNormal();
    raise();
    activateWindow();
    if (wasOnTaskbar)
        m_platform.desktopWindow->SetOnTaskbar(NativeId(), false);
    m_accordingTo = "1";
    StoreVisibility("1");
}

void CPointrelDlg::HideMainWindow() {
    if (m_trayIcon->Available()) {
        hide();
        AddTrayIcon();
    } else {
        // No notification area: a hidden window could not be found again. It is minimised instead,
        // with a taskbar entry while it is, so that the mouse alone brings it back.
        m_minimisedAsHidden = true;
        m_platform.desktopWindow->SetOnTaskbar(NativeId(), true);
        if (!isMinimized())
            showMinimized();
        AddTrayIcon(); // in place for when a notification area appears
    }
    m_accordingTo = "0";
    StoreVisibility("0");
}

void CPointrelDlg::StoreVisibility(const std::string& value) {
    // The same value stored again at every paint would be a database write per paint for nothing.
    if (value == m_storedVisibility)
        return;
    m_storedVisibility = value; // also after a failed write: its message is shown once
    TrySaveSetting(Setting::Visible, value);
}

void CPointrelDlg::ApplyStoredVisibility() {
    if (m_accordingTo == "0") {
        HideMainWindow();
    } else if (isVisible() && !isMinimized()) {
        // Shown already: nothing to raise or focus a second time, only the state to store.
        m_accordingTo = "1";
        StoreVisibility("1");
    } else {
        ShowMainWindow();
    }
}

void CPointrelDlg::WatchNotificationArea() {
    m_trayWatch = m_clock.CreateTimer(false);
    m_trayWatch->onTimeout = [this] {
        if (!m_trayIcon->Available()) {
            // The notification area went away while the window was hidden there: minimise instead.
            if (!isVisible() && !m_minimisedAsHidden)
                HideMainWindow();
        } else if (!m_trayIcon->Present()) {
            AddTrayIcon();
        }
    };
    m_trayWatch->Start(std::chrono::milliseconds(kTrayWatchMilliseconds));
}

bool CPointrelDlg::event(QEvent* event) {
    // The first paint brings the window into the state it had when the program last ended; after
    // the paint, so that the window is on the screen when it hides itself.
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, &CPointrelDlg::ApplyStoredVisibility);
    }
    return QWidget::event(event);
}

void CPointrelDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimised = change->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimised && !m_minimisedAsHidden) {
        // Minimising hides the window into the notification area (out of this event's handling).
        QTimer::singleShot(0, this, &CPointrelDlg::HideMainWindow);
    } else if (!isMinimized() && wasMinimised && m_minimisedAsHidden) {
        // Brought back from the taskbar.
        ShowMainWindow();
    }
}
