#include "controllers/RunSwitch.h"

#include "controllers/ExecutionCycle.h"
#include "controllers/PointerCapture.h"
#include "controllers/Preferences.h"
#include "controllers/StepRows.h"
#include "controllers/Timing.h"
#include "rules/ExecutionRules.h"
#include "rules/Texts.h"

RunSwitch::RunSwitch(ExecutionCycle& cycle, Timing& timing, PointerCapture& capture,
                     const Preferences& preferences, const IStepRows& rows, IRunSwitchView& view,
                     const std::optional<QString>& clickUnavailable, std::function<void()> finishListRead,
                     std::function<void(const std::string&)> storeRunning, QObject* parent)
    : QObject(parent), m_cycle(cycle), m_timing(timing), m_capture(capture), m_preferences(preferences),
      m_rows(rows), m_view(view), m_clickUnavailable(clickUnavailable),
      m_finishListRead(std::move(finishListRead)), m_storeRunning(std::move(storeRunning)) {
    connect(&m_cycle, &ExecutionCycle::switchedOnChanged, this,
            [this](bool on) { m_view.ShowRunCaption(on); });
    // Out of the pass's own handling: the stop and the box come once the pass has let go.
    connect(&m_cycle, &ExecutionCycle::clickFailed, this, &RunSwitch::clickFailed, Qt::QueuedConnection);
    connect(&m_cycle, &ExecutionCycle::pointerRefused, this, &RunSwitch::pointerRefused);
}

void RunSwitch::toggle() {
    const bool on = m_cycle.SwitchedOn();
    // A start checks the whole list (a stored run resumed at start-up comes here while a long list is
    // still being read); a stop needs none.
    if (!on)
        m_finishListRead();
    // Where nothing can click, a start is refused with the reason; a stop always goes on.
    if (m_clickUnavailable && !on) {
        m_view.SayRun(*m_clickUnavailable);
        return;
    }
    const int period = ReadNumber(m_view.PeriodFieldText());
    m_timing.SetValid(true);
    m_cycle.resetSeconds();
    if (m_rows.RowCount() == 0) {
        m_cycle.SetSwitchedOn(false);
        m_view.ShowRunCaption(m_cycle.SwitchedOn());
        return;
    }
    if (const int refused = m_timing.PeriodRefusedAt(period)) {
        m_timing.SetValid(false);
        m_view.SayRun(QString::fromStdString(PeriodMessage(refused)));
        m_view.FocusPeriodField();
        return;
    }
    // A stop takes effect at once: the pass in progress ends here, between two clicks, before
    // anything below could open a box and let it go on.
    if (on)
        m_cycle.cut();
    m_view.ResetEditorForRun();
    if (!on) {
        m_capture.endForRun();
        // The batch check boxes cannot change while the cycle runs.
        m_cycle.start(period, m_preferences.Batch());
        m_view.EnableCycleControls(false, false);
        m_storeRunning("1");
    } else {
        m_cycle.stop();
        m_view.EnableCycleControls(true, m_preferences.Batch().batchMode);
        m_storeRunning("0");
    }
}

void RunSwitch::resume(bool running) {
    m_cycle.SetSwitchedOn(!running);
    toggle();
}

void RunSwitch::keepStopped() {
    m_cycle.SetSwitchedOn(false);
    m_view.ShowRunCaption(m_cycle.SwitchedOn());
}

void RunSwitch::clickFailed() {
    // The cycle has stopped its timers; the stop path brings the controls and the stored state along.
    if (m_cycle.SwitchedOn())
        toggle();
    m_cycle.SetSwitchedOn(false);
    m_view.ShowRunCaption(m_cycle.SwitchedOn());
    const std::string_view text = Texts::kClickFailedStopped;
    m_view.SayRun(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void RunSwitch::pointerRefused(const QString& reason) {
    if (m_cycle.SwitchedOn())
        toggle();
    m_view.SayRun(reason);
}
