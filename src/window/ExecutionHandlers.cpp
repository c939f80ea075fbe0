// The window's side of the execution cycle: start and stop with their checks and the controls they
// switch, and the batch check boxes. The cycle itself (timers, passes) is ExecutionCycle.
#include "controllers/ExecutionCycle.h"
#include "platform/PlatformServices.h"
#include "rules/ConfigurationRecord.h"
#include "rules/ExecutionRules.h"
#include "rules/Texts.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"
#include "window/StepListModel.h"

#include <QCheckBox>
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
        m_cycle->start(period, CurrentBatchOptions());
        for (const int id : kCycleControls)
            Control(id)->setEnabled(false);
        value = "1";
    } else {
        m_cycle->stop();
        const bool batchMode = ControlAs<QCheckBox>(Idc::BatchMode)->isChecked();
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

BatchOptions CPointrelDlg::CurrentBatchOptions() const {
    return {ControlAs<QCheckBox>(Idc::BatchMode)->isChecked(),
            ControlAs<QCheckBox>(Idc::BatchClickKind)->isChecked(),
            ControlAs<QCheckBox>(Idc::BatchButton)->isChecked()};
}

void CPointrelDlg::ShowExecutionState() {
    ControlAs<QPushButton>(Idc::Execute)->setText(m_cycle->SwitchedOn() ? kRunningCaption : kIdleCaption);
}

bool CPointrelDlg::PassRunning() const {
    return m_cycle->PassActive();
}

void CPointrelDlg::OnBatchCheckBoxClicked(int checkBoxId, Setting field) {
    auto* box = ControlAs<QCheckBox>(checkBoxId);
    const std::string text = FlagText(box->isChecked());
    SaveSetting(field, text);
    if (checkBoxId == Idc::BatchMode) {
        const bool on = text == "1";
        Control(Idc::BatchClickKind)->setEnabled(on);
        Control(Idc::BatchButton)->setEnabled(on);
    }
    ShowBatchCaptions();
    PutEditorValues();
    InitializeEditor();
}

void CPointrelDlg::ShowBatchCaptions() {
    auto* clickKind = ControlAs<QCheckBox>(Idc::BatchClickKind);
    clickKind->setText(QText(clickKind->isChecked() ? Texts::kBatchDouble : Texts::kBatchSingle));
    auto* button = ControlAs<QCheckBox>(Idc::BatchButton);
    button->setText(QText(button->isChecked() ? Texts::kBatchRight : Texts::kBatchLeft));
}

void CPointrelDlg::OnBatchClickKindClicked() {
    OnBatchCheckBoxClicked(Idc::BatchClickKind, Setting::BatchDoubleClick);
}
void CPointrelDlg::OnBatchModeClicked() {
    OnBatchCheckBoxClicked(Idc::BatchMode, Setting::BatchMode);
}
void CPointrelDlg::OnBatchButtonClicked() {
    OnBatchCheckBoxClicked(Idc::BatchButton, Setting::BatchRightButton);
}
