// The window's side of the execution cycle: the controls a start and a stop switch, and the
// start-and-stop button's caption. Whether and how the cycle starts or stops is RunSwitch; the cycle
// itself (timers, passes) ExecutionCycle.
#include "controllers/ExecutionCycle.h"
#include "rules/Texts.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"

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

std::string CPointrelDlg::PeriodFieldText() const {
    return FieldText(Idc::Period).toStdString();
}

void CPointrelDlg::FocusPeriodField() {
    Control(Idc::Period)->setFocus();
}

void CPointrelDlg::ResetEditorForRun() {
    InitializeEditor();
}

void CPointrelDlg::EnableCycleControls(bool enabled, bool batchChoices) {
    for (const int id : kCycleControls) {
        if (id == Idc::Update)
            Control(id)->setEnabled(false);
        else if (id == Idc::BatchClickKind || id == Idc::BatchButton)
            Control(id)->setEnabled(enabled && batchChoices);
        else
            Control(id)->setEnabled(enabled);
    }
}

void CPointrelDlg::ShowRunCaption(bool on) {
    ControlAs<QPushButton>(Idc::Execute)->setText(on ? kRunningCaption : kIdleCaption);
}

void CPointrelDlg::SayRun(const QString& text) {
    ShowMessage(this, text);
}

bool CPointrelDlg::PassRunning() const {
    return m_cycle->PassActive();
}
