// The application's commands, and the global keys F1 to F4 that give them.
#include "controllers/ExecutionCycle.h"
#include "controllers/ListTransfer.h"
#include "platform/PlatformServices.h"
#include "rules/Texts.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"
#include "window/StepListModel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QShortcut>
#include <cstdio>

void CPointrelDlg::RegisterHotKeys() {
    // The same four keys act while this window has the focus: where global keys cannot be had (every
    // Wayland desktop) the captions still tell the truth there. Where they are grabbed from the display
    // server, the grab hands them to this program also while its window has the focus, and a second
    // handler here would act on every repeat of a held key.
    for (int functionKey = 1; functionKey <= 4 && !m_platform.hotKeys->GrabbedFromDisplay(); ++functionKey) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1 + functionKey - 1), this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this, functionKey] { OnFunctionKey(functionKey); });
    }
    const std::vector<std::string> taken =
        m_platform.hotKeys->Register([this](int functionKey) { OnFunctionKey(functionKey); });
    if (taken.empty())
        return;
    // Said where a person looks for the keys, without a box at every start.
    QString keys;
    for (const std::string& key : taken) {
        keys += (keys.isEmpty() ? "" : "、") + QString::fromStdString(key);
        std::fprintf(stderr, "%s: %s is held by another program and does nothing here\n",
                     QCoreApplication::applicationName().toLocal8Bit().constData(), key.c_str());
    }
    Control(Idc::KeyHelp)->setToolTip(QText(Texts::kKeysTaken) + keys);
}

void CPointrelDlg::OnFunctionKey(int functionKey) {
    switch (functionKey) {
    case 1:
        Capture();
        break;
    case 2:
        Run();
        break;
    case 3:
        ToggleWindow();
        break;
    case 4:
        Quit();
        break;
    default:
        break;
    }
}

void CPointrelDlg::BringToFrontIfShown() {
    if (isVisible() && !isMinimized()) {
        raise();
        activateWindow();
    }
}

void CPointrelDlg::Capture() {
    // An import owns the list until its end: capture and the cycle do nothing meanwhile. A long list
    // being read beside the window is waited for, so that a key pressed meanwhile is not lost.
    if (m_transfer->Importing())
        return;
    FinishBackgroundRead();
    m_capture->toggle();
    BringToFrontIfShown();
}

void CPointrelDlg::Run() {
    if (m_transfer->Importing())
        return;
    FinishBackgroundRead();
    m_run->toggle();
    BringToFrontIfShown();
}

void CPointrelDlg::ToggleWindow() {
    // F3 acts on what the person sees: a shown window hides, a hidden or minimised one comes back,
    // however it got there (the icon's menu, minimising, a second start).
    m_visibility->toggle();
    BringToFrontIfShown();
}

void CPointrelDlg::ShowWindow() {
    m_visibility->show();
}

void CPointrelDlg::HideWindow() {
    m_visibility->hide();
}

void CPointrelDlg::Quit() {
    OnCancel();
}

IApplicationCommands::State CPointrelDlg::Now() const {
    State state;
    state.importing = m_transfer->Importing();
    state.loading = ListLoading();
    state.capturing = m_capture->Capturing();
    state.running = m_cycle->Running();
    state.awaitingPointer = m_cycle->WaitingForPointer();
    state.windowShown = isVisible() && !isMinimized();
    state.steps = m_stepModel->rowCount();
    return state;
}
