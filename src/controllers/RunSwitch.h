#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class ExecutionCycle;
class IStepRows;
class PointerCapture;
class Preferences;
class Timing;

// The window as the start and stop of the cycle see it.
class IRunSwitchView {
public:
    virtual ~IRunSwitchView() = default;
    // What the period field stands for (a text longer than the field, whole).
    virtual std::string PeriodFieldText() const = 0;
    virtual void FocusPeriodField() = 0;
    // The step editor reset: the list read again, the fields emptied, the combos reset.
    virtual void ResetEditorForRun() = 0;
    // The controls a running cycle locks, in their fixed order: all disabled, or all enabled but the
    // update button (the reset left no step selected) and the double-click and right-button boxes,
    // which take batchChoices.
    virtual void EnableCycleControls(bool enabled, bool batchChoices) = 0;
    // The start-and-stop button's caption: "停止F2" when on, "执行F2" when off.
    virtual void ShowRunCaption(bool on) = 0;
    virtual void SayRun(const QString& text) = 0;
};

// The start and stop of the execution cycle: the button, F2 and the run command toggle it, the settings
// load resumes it, a failed click or the pointer refused stops it. A start reads the period, checks it
// against every step's delay and starts the cycle with the batch options; a stop cuts the pass at once
// and stops the timers. Both reset the editor, lock or free the cycle's controls and store the running
// state. What the button shows is the cycle's SwitchedOn(), which only this switch sets.
class RunSwitch final : public QObject {
    Q_OBJECT
public:
    // rows: the list the cycle clicks. clickUnavailable: why nothing can click here, if so (read at
    // each start). finishListRead: waits for a long list read beside the window. storeRunning writes
    // the running state to the settings row.
    RunSwitch(ExecutionCycle& cycle, Timing& timing, PointerCapture& capture, const Preferences& preferences,
              const IStepRows& rows, IRunSwitchView& view, const std::optional<QString>& clickUnavailable,
              std::function<void()> finishListRead, std::function<void(const std::string&)> storeRunning,
              QObject* parent = nullptr);

public slots:
    // Off: a start. On: a stop.
    void toggle();
    // The settings load: the switch set to the opposite of the stored state, then toggled, so that a
    // stored run starts again and a stored stop takes the stop path once (and stores "0").
    void resume(bool running);
    // The settings load where nothing can click: shown as off and left so, nothing stored.
    void keepStopped();
    // A click of a pass could not be made: the stop path, off, and why.
    void clickFailed();
    // The desktop refused the pointer or took it away: a running cycle stops as a toggle stops it.
    void pointerRefused(const QString& reason);

private:
    ExecutionCycle& m_cycle;
    Timing& m_timing;
    PointerCapture& m_capture;
    const Preferences& m_preferences;
    const IStepRows& m_rows;
    IRunSwitchView& m_view;
    const std::optional<QString>& m_clickUnavailable;
    std::function<void()> m_finishListRead;
    std::function<void(const std::string&)> m_storeRunning;
};
