#pragma once

#include "controllers/Clock.h"
#include "controllers/StepRows.h"
#include "rules/ExecutionRules.h"

#include <QObject>
#include <memory>

class IPointer;
class IPointerAccess;

// The execution cycle: while it runs, one pass over the list every period, and a seconds count shown
// between passes. A pass is a small state machine on a single-shot timer: each row waits out its
// delay, counted from the pass start plus the delays before it, then the pointer moves and clicks.
// Everything that arrives between two clicks is handled then; a stop or an exit cuts the pass there,
// never inside a click or between the two clicks of a double click.
class ExecutionCycle final : public QObject {
    Q_OBJECT
public:
    ExecutionCycle(IPointer& pointer, IClock& clock, const IStepRows& rows, QObject* parent = nullptr);
    ~ExecutionCycle() override;

    // What the start-and-stop button shows: on ("停止F2") or off ("执行F2"). Normally whether the
    // cycle runs; a start that was refused leaves it as it was set. Only the toggle reads it: what
    // may change (the editor, the list, capture) asks Running().
    bool SwitchedOn() const { return m_switchedOn; }
    void SetSwitchedOn(bool on);
    // The timers run: passes come every period.
    bool Running() const;
    bool PassActive() const { return m_pass.active; }
    int Seconds() const { return m_seconds; }
    std::chrono::milliseconds PeriodInterval() const;
    bool SecondsTicking() const;
    std::chrono::milliseconds SecondsInterval() const;
    // Passes begun since the start.
    int PassesSinceStart() const { return m_passes; }
    // Whole seconds, rounded up, until the next pass is due; 0 when one waits for the pass in
    // progress, or when the cycle does not run.
    int SecondsToNextPass() const;

    // One step's click, now, as a pass makes it (the test of a step): the move and the click. False
    // when the pointer could not make it (the display gone, the virtual pointer withdrawn).
    bool ClickStep(const StepRow& row, const BatchOptions& batch);
    // The same once the pointer is granted (at once where it needs no asking).
    void TestStep(const StepRow& row, const BatchOptions& batch);

    // Where the desktop hands the pointer out only on request: a start asks for it first and the
    // timers start once it is granted; a refusal, or the pointer taken away, is said by pointerRefused.
    void SetPointerAccess(IPointerAccess* access);
    // Switched on, waiting for the desktop to grant the pointer.
    bool WaitingForPointer() const { return m_waitingForPointer; }

public slots:
    // Starts the timers: the first pass comes one period from now. The batch options hold for the run.
    void start(int periodSeconds, const BatchOptions& batch);
    // Cuts the pass, stops the timers.
    void stop();
    // Cuts the pass in progress between two clicks; the timers go on.
    void cut();
    // The exit: the pass cut and the timers stopped, nothing else changed.
    void halt();
    // The seconds count back to 0, shown at the next tick.
    void resetSeconds() { m_seconds = 0; }

signals:
    void started();
    void stopped();
    void switchedOnChanged(bool on);
    void secondsChanged(int seconds);
    // A pass ended, or was cut.
    void passFinished();
    // The row whose click comes next (the list's row); -1 when the pass ends.
    void rowAboutToBeClicked(int row);
    // A click of a pass could not be made: the pass and the timers have stopped (as halt() does).
    void clickFailed();
    // The click of TestStep could not be made.
    void testClickFailed();
    // The pointer was refused or taken away: what to tell the person. The cycle is still switched on
    // when this comes; the receiver stops it.
    void pointerRefused(const QString& reason);

private:
    void StartTimers(int periodSeconds);
    void OnPeriodTick();
    void OnSecondsTick();
    void StartPass();
    void ContinuePass();
    void EndPass();
    bool Click(const ClickPlan& plan, int x, int y);

    IPointer& m_pointer;
    IPointerAccess* m_access = nullptr;
    bool m_waitingForPointer = false;
    IClock& m_clock;
    const IStepRows& m_rows;
    std::unique_ptr<ITimer> m_periodTimer;
    std::unique_ptr<ITimer> m_secondsTimer;
    std::unique_ptr<ITimer> m_passWait;
    bool m_switchedOn = false;
    int m_seconds = 0;
    BatchOptions m_batch;
    struct PassState {
        bool active = false;
        std::size_t row = 0;
        bool waited = false;
        IClock::TimePoint deadline;
    } m_pass;
    // A period tick that fell due during a pass: the next pass starts when this one ends.
    bool m_tickPending = false;
    int m_passes = 0;
    IClock::TimePoint m_nextTick; // when the period timer is due next
};
