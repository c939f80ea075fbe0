// The execution cycle's handlers of the main window: start and stop, the timers, the pass and the
// batch check boxes.
#include "rules/ExecutionRules.h"
#include "platform/PlatformServices.h"
#include "rules/ConfigurationRecord.h"
#include "window/Globals.h"
#include "window/MessageBox.h"
#include "window/PointrelDlg.h"
#include "window/StepListModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kIdleCaption = QStringLiteral("执行F2");
const QString kRunningCaption = QStringLiteral("停止F2");

// Controls switched when the cycle starts and stops, in this order.
constexpr int kCycleControls[] = {
    Idc::Capture, Idc::Initialize, Idc::Add,       Idc::Order,         Idc::Content,        Idc::X,
    Idc::Y,       Idc::Delay,      Idc::Period,    Idc::Update,        Idc::StepList,       Idc::ClickKind,
    Idc::Button,  Idc::BatchMode,  Idc::Autostart, Idc::CompactSwitch, Idc::BatchClickKind, Idc::BatchButton};

// How long a run of steps without delay may hold the thread before the window gets a turn.
constexpr auto kSliceBudget = std::chrono::milliseconds(20);
} // namespace

void CPointrelDlg::ToggleExecution() {
    auto* button = ControlAs<QPushButton>(Idc::Execute);
    const QString caption = button->text();
    // Where nothing can click, a start is refused with the reason; a stop always goes on.
    if (m_platform.clickUnavailable && caption == kIdleCaption) {
        ShowMessage(this, *m_platform.clickUnavailable);
        return;
    }
    const int period = ReadNumber(FieldText(Idc::Period).toStdString());
    SetTimingValid(true);
    g_secondsCounter = 0;
    if (m_stepModel->rowCount() == 0) {
        button->setText(kIdleCaption);
        return;
    }
    if (const int refused = PeriodRefusedAt(period)) {
        SetTimingValid(false);
        ShowMessage(this, QString::fromStdString(PeriodMessage(refused)));
        Control(Idc::Period)->setFocus();
        return;
    }
    // A stop takes effect at once: the pass in progress ends here, between two clicks, before
    // anything below could open a box and let it go on.
    if (caption != kIdleCaption)
        CutPass();
    InitializeEditor();
    const char* value = nullptr;
    if (caption == kIdleCaption) {
        SetTimer(3, 1000);
        SetTimer(2, std::max(kMinimumTimerMilliseconds, SecondsToMilliseconds(period)));
        button->setText(kRunningCaption);
        for (const int id : kCycleControls)
            Control(id)->setEnabled(false);
        value = "1";
    } else {
        KillTimer(2);
        KillTimer(3);
        button->setText(kIdleCaption);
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
    SaveSetting("perform_parameter", value);
}

int CPointrelDlg::PeriodRefusedAt(int period) const {
    std::vector<int> delays;
    delays.reserve(static_cast<std::size_t>(m_stepModel->rowCount()));
    for (int row = 0; row < m_stepModel->rowCount(); ++row)
        delays.push_back(ReadNumber(m_stepModel->Row(row).Column(5)));
    return FirstRowRefusingPeriod(period, delays);
}

void CPointrelDlg::OnTimer(int timerId) {
    switch (timerId) {
    case 1:
        CaptureTick();
        break;
    case 2:
        // A tick that falls due during a pass waits for its end; further ones merge into it.
        if (m_pass.active)
            m_passTickPending = true;
        else
            StartPass();
        break;
    case 3:
        ++g_secondsCounter;
        ControlAs<QLabel>(Idc::Seconds)->setText(QString::number(g_secondsCounter));
        break;
    default:
        break;
    }
}

void CPointrelDlg::StartPass() {
    m_passTickPending = false;
    m_pass = PassState{true, 0, false, std::chrono::steady_clock::now(),
                       BatchOptions{ControlAs<QCheckBox>(Idc::BatchMode)->isChecked(),
                                    ControlAs<QCheckBox>(Idc::BatchClickKind)->isChecked(),
                                    ControlAs<QCheckBox>(Idc::BatchButton)->isChecked()}};
    ContinuePass();
}

// One pass over the rows in list order. A row's wait is timed from the start of the pass (the pass
// start plus the delays before it), so waits never add up rounding or handling time. Between two
// clicks the window handles whatever arrived: a stop or an exit cuts the pass there.
void CPointrelDlg::ContinuePass() {
    using Clock = std::chrono::steady_clock;
    const auto sliceStart = Clock::now();
    while (m_pass.active && m_pass.row < m_stepModel->rowCount()) {
        const StepRow& row = m_stepModel->Row(m_pass.row);
        if (!m_pass.waited) {
            const int delay = ReadNumber(row.Column(5));
            if (delay > 0) {
                m_pass.deadline += std::chrono::milliseconds(SecondsToMilliseconds(delay));
                const auto remaining = m_pass.deadline - Clock::now();
                if (remaining > std::chrono::nanoseconds::zero()) {
                    m_pass.waited = true;
                    m_passWait.start(std::chrono::ceil<std::chrono::milliseconds>(remaining));
                    return;
                }
            }
        }
        m_pass.waited = false;
        const ClickPlan plan = ChooseClick(m_pass.batch, row.Column(6), row.Column(7));
        ClickStep(plan, ReadNumber(row.Column(3)), ReadNumber(row.Column(4)));
        ++m_pass.row;
        // A long run of steps without delay gives the window a moment between slices.
        if (Clock::now() - sliceStart > kSliceBudget && m_pass.row < m_stepModel->rowCount()) {
            m_passWait.start(0);
            return;
        }
    }
    if (!m_pass.active)
        return;
    m_pass.active = false;
    g_secondsCounter = 0;
    emit PassFinished();
    if (m_passTickPending && TimerRunning(2))
        StartPass();
}

void CPointrelDlg::CutPass() {
    m_passWait.stop();
    m_passTickPending = false;
    if (!m_pass.active)
        return;
    m_pass.active = false;
    g_secondsCounter = 0;
    emit PassFinished();
}

void CPointrelDlg::ClickStep(const ClickPlan& plan, int x, int y) {
    IPointer& pointer = *m_platform.pointer;
    const PointerButton button =
        plan.button == MouseButton::Left ? PointerButton::Left : PointerButton::Right;
    pointer.MoveTo({x, y});
    for (int click = 0; click < (plan.doubleClick ? 2 : 1); ++click) {
        pointer.Press(button);
        pointer.Release(button);
    }
    // The two clicks of a double click go together; the next move waits until they have landed.
    pointer.WaitUntilDelivered(button);
}

void CPointrelDlg::OnBatchCheckBoxClicked(int checkBoxId, const char* field) {
    auto* box = ControlAs<QCheckBox>(checkBoxId);
    const std::string text = FlagText(box->isChecked());
    SaveSetting(field, text);
    const bool on = text == "1";
    if (checkBoxId == Idc::BatchClickKind) {
        box->setText(on ? QStringLiteral("双击鼠标[批量]") : QStringLiteral("单击鼠标[批量]"));
    } else if (checkBoxId == Idc::BatchButton) {
        box->setText(on ? QStringLiteral("右键[批量]") : QStringLiteral("左键[批量]"));
    } else {
        Control(Idc::BatchClickKind)->setEnabled(on);
        Control(Idc::BatchButton)->setEnabled(on);
    }
    UpdateData(false);
    InitializeEditor();
}

void CPointrelDlg::OnBatchClickKindClicked() {
    OnBatchCheckBoxClicked(Idc::BatchClickKind, "select_values");
}
void CPointrelDlg::OnBatchModeClicked() {
    OnBatchCheckBoxClicked(Idc::BatchMode, "batch_execution");
}
void CPointrelDlg::OnBatchButtonClicked() {
    OnBatchCheckBoxClicked(Idc::BatchButton, "Implement_way");
}
