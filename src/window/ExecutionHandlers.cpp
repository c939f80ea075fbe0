// The window's side of the execution cycle: start and stop with their checks and the controls they
// switch. The cycle itself (timers, passes) is ExecutionCycle.
#include "controllers/ExecutionCycle.h"
#include "platform/PlatformServices.h"
#include "rules/ExecutionRules.h"
#include "rules/Texts.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"
#include "window/StepListModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kIdleCaption = QText(Texts::kExecuteIdle);
const QString kRunningCaption = QText(Texts::kExecuteRunning);

// Controls switched when the cycle starts and stops, in this order.
constexpr int kCycleControls[] = {
    Idc::Capture, Idc::Initialize, Idc::Add,       Idc::Order,         Idc::Content,        Idc::X,
    Idc::Y,       Idc::Delay,      Idc::Period,    Idc::Update,        Idc::StepList,       Idc::ClickKind,
    Idc::Button,  Idc::BatchMode,  Idc::Autostart, Idc::CompactSwitch, Idc::BatchClickKind, Idc::BatchButton};
} // namespace

void CPointrelDlg::ToggleExecution() {
    const bool on = m_cycle->SwitchedOn();
    // A start checks the whole list (a stored run resumed at start-up comes here while a long list is
    // still being read); a stop needs none.
    if (!on)
        FinishBackgroundRead();
    // Where nothing can click, a start is refused with the reason; a stop always goes on.
    if (m_platform.clickUnavailable && !on) {
        ShowMessage(this, *m_platform.clickUnavailable);
        return;
    }
    const int period = ReadNumber(FieldText(Idc::Period).toStdString());
    m_timing->SetValid(true);
    m_cycle->resetSeconds();
    if (m_stepModel->rowCount() == 0) {
        m_cycle->SetSwitchedOn(false);
        ShowExecutionState();
        return;
    }
    if (const int refused = m_timing->PeriodRefusedAt(period)) {
        m_timing->SetValid(false);
        ShowMessage(this, QString::fromStdString(PeriodMessage(refused)));
        Control(Idc::Period)->setFocus();
        return;
    }
    // A stop takes effect at once: the pass in progress ends here, between two clicks, before
    // anything below could open a box and let it go on.
    if (on)
        m_cycle->cut();
    InitializeEditor();
    const char* value = nullptr;
    if (!on) {
        m_capture->endForRun();
        // The batch check boxes cannot change while the cycle runs.
        m_cycle->start(period, m_preferences->Batch());
        for (const int id : kCycleControls)
            Control(id)->setEnabled(false);
        value = "1";
    } else {
        m_cycle->stop();
        const bool batchMode = m_preferences->Batch().batchMode;
        for (const int id : kCycleControls) {
            if (id == Idc::Update)
                Control(id)->setEnabled(false);
            else if (id == Idc::BatchClickKind || id == Idc::BatchButton)
                Control(id)->setEnabled(batchMode);
            else
                Control(id)->setEnabled(true);
        }
        value = "0";
    }
    SaveSetting(Setting::Running, value);
}

void CPointrelDlg::ClickFailed() {
    // The cycle has stopped its timers; the stop path brings the controls and the stored state along.
    if (m_cycle->SwitchedOn())
        ToggleExecution();
    m_cycle->SetSwitchedOn(false);
    ShowExecutionState();
    ShowMessage(this, QText(Texts::kClickFailedStopped));
}

void CPointrelDlg::PointerRefused(const QString& reason) {
    if (m_cycle->SwitchedOn())
        ToggleExecution();
    ShowMessage(this, reason);
}

void CPointrelDlg::ShowExecutionState() {
    ControlAs<QPushButton>(Idc::Execute)->setText(m_cycle->SwitchedOn() ? kRunningCaption : kIdleCaption);
}

bool CPointrelDlg::PassRunning() const {
    return m_cycle->PassActive();
}
