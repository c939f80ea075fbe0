/*
 * Clicks through the step list once per period, on the event loop and without a thread of its own.
 * A period tick opens a pass, and ContinuePass then clicks row after row until it has to wait; it
 * arms m_passWait, returns, and is called again by that timer. m_pass carries the row, its
 * deadline and whether its delay is over from one call to the next. Whatever cuts a pass stops
 * m_passWait first, so that no old wait runs on into a later pass.
 */
#include "controllers/ExecutionCycle.h"

#include "platform/Pointer.h"
#include "platform/PointerAccess.h"

#include <algorithm>

namespace {
// How long a run of steps without delay may hold the thread before the window gets a turn.
constexpr auto kSliceBudget = std::chrono::milliseconds(20);
} // namespace

ExecutionCycle::ExecutionCycle(IPointer& pointer, IClock& clock, const IStepRows& rows, QObject* parent)
    : QObject(parent), m_pointer(pointer), m_clock(clock), m_rows(rows),
      m_periodTimer(clock.CreateTimer(false)), m_secondsTimer(clock.CreateTimer(false)),
      m_passWait(clock.CreateTimer(true)) {
    m_periodTimer->onTimeout = [this] { OnPeriodTick(); };
    m_secondsTimer->onTimeout = [this] { OnSecondsTick(); };
    m_passWait->onTimeout = [this] { ContinuePass(); };
}

ExecutionCycle::~ExecutionCycle() = default;

void ExecutionCycle::SetSwitchedOn(bool on) {
    if (m_switchedOn == on)
        return;
    m_switchedOn = on;
    emit switchedOnChanged(on);
}

bool ExecutionCycle::Running() const {
    return m_periodTimer->IsActive();
}

bool ExecutionCycle::SecondsTicking() const {
    return m_secondsTimer->IsActive();
}

std::chrono::milliseconds ExecutionCycle::SecondsInterval() const {
    return m_secondsTimer->Interval();
}

std::chrono::milliseconds ExecutionCycle::PeriodInterval() const {
    return m_periodTimer->Interval();
}

int ExecutionCycle::SecondsToNextPass() const {
    if (!Running() || m_tickPending)
        return 0;
    // With 4.2 seconds left this gives 5; a tick already overdue gives 0 rather than a negative
    // count.
    const auto remaining = std::chrono::ceil<std::chrono::seconds>(m_nextTick - m_clock.Now());
    return static_cast<int>(std::max<std::chrono::seconds::rep>(remaining.count(), 0));
}

void ExecutionCycle::SetPointerAccess(IPointerAccess* access) {
    m_access = access;
    if (m_access)
        m_access->OnLost([this](const QString& reason) {
            if (m_switchedOn)
                emit pointerRefused(reason);
        });
}

void ExecutionCycle::start(int periodSeconds, const BatchOptions& batch) {
    m_batch = batch;
    m_seconds = 0;
    m_passes = 0;
    SetSwitchedOn(true);
    if (m_access && !m_access->Granted()) {
        // The first pass comes a period after the desktop granted the pointer, not before.
        m_waitingForPointer = true;
        // Sent before the request, so that a refusal follows started() even when the answer comes
        // at once.
        emit started();
        m_access->Request([this, periodSeconds](const QString& refusal) {
            if (!m_waitingForPointer)
                return; // stopped meanwhile
            m_waitingForPointer = false;
            if (refusal.isEmpty())
                StartTimers(periodSeconds);
            else
                emit pointerRefused(refusal);
        });
        return;
    }
    StartTimers(periodSeconds);
    emit started();
}

void ExecutionCycle::StartTimers(int periodSeconds) {
    m_secondsTimer->Start(std::chrono::seconds(1));
    m_periodTimer->Start(
        std::chrono::milliseconds(std::max(kMinimumTimerMilliseconds, SecondsToMilliseconds(periodSeconds))));
    // The interval is read back from the timer, so the countdown also holds when a short period
    // was raised to the minimum.
    m_nextTick = m_clock.Now() + m_periodTimer->Interval();
}

void ExecutionCycle::stop() {
    // An answer to the pointer request that arrives after this finds the flag down and starts no
    // timers.
    m_waitingForPointer = false;
    cut();
    m_periodTimer->Stop();
    m_secondsTimer->Stop();
    SetSwitchedOn(false);
    emit stopped();
}

void ExecutionCycle::cut() {
    m_passWait->Stop();
    // Left set, the merged tick would keep SecondsToNextPass() at 0 although no pass follows at
    // once.
    m_tickPending = false;
    if (m_pass.active)
        EndPass();
}

void ExecutionCycle::halt() {
    m_waitingForPointer = false;
    cut();
    m_periodTimer->Stop();
    m_secondsTimer->Stop();
}

void ExecutionCycle::OnPeriodTick() {
    m_nextTick = m_clock.Now() + m_periodTimer->Interval();
    // A tick that falls due during a pass waits for its end; further ones merge into it.
    if (m_pass.active)
        m_tickPending = true;
    else
        StartPass();
}

void ExecutionCycle::OnSecondsTick() {
    ++m_seconds;
    emit secondsChanged(m_seconds);
}

void ExecutionCycle::StartPass() {
    m_tickPending = false;
    ++m_passes;
    m_pass = PassState{true, 0, false, m_clock.Now()};
    ContinuePass();
}

void ExecutionCycle::ContinuePass() {
    const IClock::TimePoint sliceStart = m_clock.Now();
    while (m_pass.active && m_pass.row < m_rows.RowCount()) {
        const StepRow& row = m_rows.RowAt(m_pass.row);
        // Set only when the timer brings this row back after its delay. The row has been announced
        // and its delay added by then; doing either again would make it wait twice.
        if (!m_pass.waited) {
            emit rowAboutToBeClicked(static_cast<int>(m_pass.row));
            const int delay = ReadNumber(row.record.Str_delay);
            if (delay > 0) {
                // Deadlines add up from the pass start, so the time clicks take does not pile up.
                // With delays of 2 and 3 seconds the rows are due at 2 and 5; if the first click
                // ends at 2.5, the second row waits 2.5 seconds. A row already overdue is clicked
                // without waiting.
                m_pass.deadline += std::chrono::milliseconds(SecondsToMilliseconds(delay));
                const auto remaining = m_pass.deadline - m_clock.Now();
                if (remaining > std::chrono::nanoseconds::zero()) {
                    m_pass.waited = true;
                    // Rounded up so that the wait does not end before the deadline: 1.2 ms left
                    // become 2 ms.
                    m_passWait->Start(std::chrono::ceil<std::chrono::milliseconds>(remaining));
                    return;
                }
            }
        }
        m_pass.waited = false;
        if (!ClickStep(row, m_batch)) {
            // Clicking into nothing would only look like work: the cycle ends here and says so.
            halt();
            // halt() has ended the pass, so passFinished() comes before this signal; m_switchedOn
            // is left as it was.
            emit clickFailed();
            return;
        }
        ++m_pass.row;
        // The budget is checked between rows, after a whole click. A zero wait lets the event loop
        // handle what has queued up, a stop included; after the last row there is no such turn and
        // the pass ends directly.
        if (m_clock.Now() - sliceStart > kSliceBudget && m_pass.row < m_rows.RowCount()) {
            m_passWait->Start(std::chrono::milliseconds(0));
            return;
        }
    }
    // A cut during the loop has already run EndPass(); a second run would send passFinished()
    // twice.
    if (!m_pass.active)
        return;
    EndPass();
    if (m_tickPending && Running())
        StartPass();
}

void ExecutionCycle::EndPass() {
    // Cleared before the signals, so that a slot calling stop() or cut() does not end the same
    // pass again.
    m_pass.active = false;
    m_seconds = 0;
    emit rowAboutToBeClicked(-1);
    emit passFinished();
}

bool ExecutionCycle::ClickStep(const StepRow& row, const BatchOptions& batch) {
    const StepRecord& step = row.record;
    return Click(ChooseClick(batch, step.Str_execution, step.Str_implement_way), ReadNumber(step.Str_x_axis),
                 ReadNumber(step.Str_y_axis));
}

void ExecutionCycle::TestStep(const StepRow& row, const BatchOptions& batch) {
    if (!m_access || m_access->Granted()) {
        if (!ClickStep(row, batch))
            emit testClickFailed();
        return;
    }
    // The row and the options are captured by value, as the answer may come after the caller's
    // have gone. A cycle started in the meantime takes precedence: the test click is then dropped
    // without a signal.
    m_access->Request([this, row, batch](const QString& refusal) {
        if (!refusal.isEmpty())
            emit pointerRefused(refusal);
        else if (!Running() && !m_waitingForPointer && !ClickStep(row, batch))
            emit testClickFailed();
    });
}

bool ExecutionCycle::Click(const ClickPlan& plan, int x, int y) {
    const PointerButton button =
        plan.button == MouseButton::Left ? PointerButton::Left : PointerButton::Right;
    if (!m_pointer.MoveTo({x, y}))
        return false;
    for (int click = 0; click < (plan.doubleClick ? 2 : 1); ++click)
        if (!m_pointer.Press(button) || !m_pointer.Release(button))
            return false;
    // The two clicks of a double click go together; the next move waits until they have landed. A
    // wait that runs out is no failure: a button held down by hand, a desktop slow to answer.
    m_pointer.WaitUntilDelivered(button);
    return true;
}
