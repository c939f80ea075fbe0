// The start and stop of the execution cycle without a window, on the fake clock: the real cycle, timing
// rules, capture and preferences, and one log of what the view, the cycle, the list and the settings
// row are told, in the order they are told it.
#include "controllers/ExecutionCycle.h"
#include "controllers/PointerCapture.h"
#include "controllers/Preferences.h"
#include "controllers/RunSwitch.h"
#include "controllers/Timing.h"
#include "platform/CaptureSurface.h"
#include "platform/PointerAccess.h"
#include "support/FakeClock.h"
#include "support/fake/AskingPointerAccess.h"
#include "support/fake/FakePointer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// The leading "say " is what View::SayRun puts before a text, so this constant is compared with a
// whole log entry and not with the bare message.
const std::string kClickFailed =
    "say 点击失败：桌面不再接受模拟的鼠标操作（显示服务器已关闭，或虚拟指针已被收回），已停止执行。";

// The list the cycle, the timing rules and the switch all read. Tests change the vector directly,
// also while the cycle runs, and RowAt hands out a copy, so a later change shows only to a caller
// that asks again.
struct Rows final : IStepRows {
    std::vector<StepRow> rows;
    std::size_t RowCount() const override { return rows.size(); }
    StepRow RowAt(std::size_t row) const override { return rows[row]; }
    // Rows differ in x and delay only, so a click can be traced to its row by its x. Both stored
    // choices end in \0, a single right click; a left or double click must therefore come from the
    // batch options.
    void Add(const std::string& x, const std::string& delay) {
        rows.push_back(StepRow{"", StepRecord{"", "", x, "5", delay, "单击鼠标\\0", "右键\\0"}, 0});
    }
};

// Answers with a fixed period text and turns each call into one log entry. The log belongs to the
// test and is shared with the other fakes, which is what makes the order between them comparable.
struct View final : IRunSwitchView {
    explicit View(Log& log) : log(log) {}
    std::string PeriodFieldText() const override { return period; }
    void FocusPeriodField() override { log.push_back("focus period"); }
    void ResetEditorForRun() override { log.push_back("reset editor"); }
    // With the controls off, batchChoices makes no difference to the entry; it is told apart only
    // when they go on again.
    void EnableCycleControls(bool enabled, bool batchChoices) override {
        log.push_back(!enabled       ? "controls off"
                      : batchChoices ? "controls on, batch choices on"
                                     : "controls on, batch choices off");
    }
    void ShowRunCaption(bool on) override { log.push_back(on ? "caption on" : "caption off"); }
    void SayRun(const QString& text) override { log.push_back("say " + text.toStdString()); }
    Log& log;
    // In seconds. The rows' delays of 0 and 2 stay below it, so a start passes the timing rule
    // unless a test changes one or the other.
    std::string period = "5";
};

// Only the valid mark reaches the log; the field texts read as empty and writes to them are
// dropped.
struct TimingFields final : ITimingFields {
    explicit TimingFields(Log& log) : log(log) {}
    std::string TimingText(TimingField) const override { return {}; }
    void PutTimingText(TimingField, const std::string&) override {}
    void FocusTimingField(TimingField) override {}
    void ShowTimingValid(bool valid) override { log.push_back(valid ? "timing valid" : "timing invalid"); }
    void SayTiming(const QString&) override {}
    Log& log;
};

// The capture needs fields to work with, but no test here looks at them.
struct CaptureFields final : ICaptureFields {
    std::pair<QString, QString> CaptureFieldTexts() const override { return {}; }
    void PutCaptureFieldTexts(const QString&, const QString&) override {}
};

// The capture overlay of a Wayland desktop, which would take the pass's clicks.
struct Overlay final : ICaptureSurface {
    explicit Overlay(Log& log) : log(log) {}
    void Show(std::function<void(ScreenPoint)>, std::function<void()>) override { shown = true; }
    // Logs only when it really was shown. A start without a capture in progress therefore leaves
    // no "overlay hidden" entry, and the expected logs of the other tests rely on that.
    void Hide() override {
        if (shown)
            log.push_back("overlay hidden");
        shown = false;
    }
    bool IsShown() const override { return shown; }
    // Reports that no position is known and leaves the argument untouched.
    bool Position(ScreenPoint&) const override { return false; }
    Log& log;
    bool shown = false;
};

// Takes the preference calls without logging them, so loading batch options adds nothing to the
// log.
struct NoPreferencesView final : IPreferencesView {
    void TickBatchBox(BatchBox, bool) override {}
    void EnableBatchChoices(bool) override {}
    void ShowBatchCaptions(bool, bool) override {}
    void ShowCompact(bool) override {}
};

using AskingAccess = AskingPointerAccess;

// Wires the real objects to the fakes. Members are built in the order they are declared and
// destroyed in reverse, so the log, the clock and the pointer must stay above whatever holds a
// reference to them, and the switch must stay last.
class RunSwitchTest : public ::testing::Test {
protected:
    RunSwitchTest() {
        rows.Add("10", "0");
        rows.Add("20", "2");
        // A connection to a lambda without a context object is called directly at the emit, so
        // these entries land between the view's entries exactly where the cycle emitted them.
        QObject::connect(&cycle, &ExecutionCycle::started, [this] { log.push_back("started"); });
        QObject::connect(&cycle, &ExecutionCycle::stopped, [this] { log.push_back("stopped"); });
        QObject::connect(&cycle, &ExecutionCycle::passFinished, [this] { log.push_back("pass ended"); });
    }
    // Counts presses only, leaving out the other kinds of pointer events: a single click adds one,
    // a double click two.
    std::size_t Presses() const {
        return static_cast<std::size_t>(
            std::count_if(pointer.events.begin(), pointer.events.end(),
                          [](const auto& e) { return e.kind == FakePointer::Kind::Press; }));
    }
    // Started, with the log of the start left out.
    void Started() {
        // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper only,
        // not the test that called it. The log is cleared last, so what follows is the test's own
        // action.
        run.toggle();
        ASSERT_TRUE(cycle.Running());
        log.clear();
    }

    Log log;
    FakeClock clock;
    FakePointer pointer;
    Rows rows;
    ExecutionCycle cycle{pointer, clock, rows};
    TimingFields timingFields{log};
    Timing timing{timingFields, rows, [](const std::string&) {}};
    CaptureFields captureFields;
    Overlay overlay{log};
    // The capture asks the cycle through this lambda each time instead of keeping a copy of its
    // state; the cycle must be declared before it.
    PointerCapture capture{pointer, &overlay, clock, captureFields, [this] { return cycle.Running(); }};
    NoPreferencesView preferencesView;
    Preferences preferences{preferencesView, [](Setting, const std::string&) {}};
    View view{log};
    // Empty while clicks are possible, otherwise the reason to show. The refusal test fills it
    // after the switch was built and still expects its text, so the switch has to look at this
    // variable and not at a value taken at construction.
    std::optional<QString> clickUnavailable;
    // The two callbacks stand for reading the list anew and for storing the switch's state, "1"
    // for on and "0" for off.
    RunSwitch run{cycle,
                  timing,
                  capture,
                  preferences,
                  rows,
                  view,
                  clickUnavailable,
                  [this] { log.push_back("list read"); },
                  [this](const std::string& value) { log.push_back("store " + value); }};
};
} // namespace

TEST_F(RunSwitchTest, AStartEndsCaptureStartsTheCycleLocksTheControlsAndStoresOne) {
    preferences.LoadBatchOptions({true, true, false}); // batch mode: left double clicks
    // Marked invalid beforehand so that the start has a mark to clear, which shows up as "timing
    // valid".
    timing.SetValid(false);
    capture.toggle();
    ASSERT_TRUE(overlay.shown);
    // Drops what the preparation logged; the comparison below covers the toggle alone.
    log.clear();
    run.toggle();
    // The overlay has to be gone before the cycle starts, as it would take the clicks. The
    // controls are locked and the "1" stored only after the cycle has reported its start.
    EXPECT_EQ(log, (Log{"list read", "timing valid", "reset editor", "overlay hidden", "caption on",
                        "started", "controls off", "store 1"}));
    EXPECT_FALSE(capture.Capturing());
    EXPECT_TRUE(cycle.Running());
    // The view's period text "5" turned into milliseconds.
    EXPECT_EQ(cycle.PeriodInterval(), 5000ms);
    // The first pass a period later, with the batch options of the start.
    clock.Advance(4999ms);
    // 4999 ms is one short of the period, and the next single millisecond reaches it, so a pass
    // that begins early or late by one step fails here.
    EXPECT_EQ(Presses(), 0u);
    clock.Advance(1ms);
    // Two presses are one double click on the first row, whose delay is 0. The second row has a
    // delay of 2 and would come at 7 s. Being an ASSERT, this also guards the index used below.
    ASSERT_EQ(Presses(), 2u);
    EXPECT_EQ(pointer.events[1].button, PointerButton::Left);
    EXPECT_EQ(pointer.events[1].point.x, 10);
}

TEST_F(RunSwitchTest, AStopCutsThePassFirstFreesTheControlsAndStoresZero) {
    // The stop must bring the batch choices back only in batch mode, so both modes are run; the
    // second round also shows that the switch can start again after a stop.
    for (const bool batchMode : {true, false}) {
        SCOPED_TRACE(batchMode);
        preferences.LoadBatchOptions({batchMode, false, false});
        Started();
        // The pass begins at 5 s with the first row; the second row's delay of 2 s puts it at 7 s,
        // so at 6 s the pass is cut in the middle.
        clock.Advance(6s); // the first row clicked, the second one waits until 7 s
        ASSERT_TRUE(cycle.PassActive());
        ASSERT_NE(cycle.Seconds(), 0);
        const std::size_t before = Presses();
        run.toggle();
        // "pass ended" comes first because a pass was active. The stops in the other tests happen
        // between passes and have no such entry.
        EXPECT_EQ(log, (Log{"pass ended", "reset editor", "caption off", "stopped",
                            batchMode ? "controls on, batch choices on" : "controls on, batch choices off",
                            "store 0"}));
        EXPECT_FALSE(cycle.Running());
        EXPECT_EQ(cycle.Seconds(), 0);
        // Long enough for the waiting row at 7 s and for several further periods, so a timer left
        // behind would show as an extra press.
        clock.Advance(20s);
        EXPECT_EQ(Presses(), before);
        log.clear();
    }
}

TEST_F(RunSwitchTest, WhereNothingCanClickAStartIsRefusedAndAStopStillGoesOn) {
    // Started while clicking was still possible; the reason appears only afterwards, when the
    // switch is already on.
    Started();
    clickUnavailable = QStringLiteral("这里不能点击");
    run.toggle();
    EXPECT_EQ(log,
              (Log{"reset editor", "caption off", "stopped", "controls on, batch choices off", "store 0"}));
    EXPECT_FALSE(cycle.Running());
    log.clear();
    run.toggle();
    // The list is read before the refusal. No caption, control or stored value changes, since
    // nothing was on.
    EXPECT_EQ(log, (Log{"list read", "say 这里不能点击"}));
    EXPECT_FALSE(cycle.Running());
    EXPECT_FALSE(cycle.SwitchedOn());
}

TEST_F(RunSwitchTest, AnEmptyListOnlyShowsTheCaptionOff) {
    struct Case {
        bool switchedOn;
        // Off, the toggle is an attempted start and reads the list first. On, it is a stop and
        // does not, but the caption is set twice. Neither stores anything.
        Log expected;
    } const cases[] = {
        {false, {"list read", "caption off"}},
        // The caption as a load that restores a stop set it; switched off, and shown once more.
        {true, {"caption off", "caption off"}},
    };
    rows.rows.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switchedOn);
        // Sets the switch without starting the cycle, so SwitchedOn and Running can differ: the
        // second case is on but not running.
        cycle.SetSwitchedOn(c.switchedOn);
        log.clear();
        run.toggle();
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(cycle.SwitchedOn());
        EXPECT_FALSE(cycle.Running());
    }
}

TEST_F(RunSwitchTest, APeriodADelayReachesIsRefusedBeforeAStartAndBeforeAStop) {
    // The message names the row by its place in the list, counted from 1. Row 2 has a delay of 10
    // against a period of 10: equal is already refused.
    const std::string refused = "say 注意:执行秒数应大于第2行延时秒数,否则程序无法执行！";
    struct Case {
        bool running;
        std::string period;
        Log expected;
    } const cases[] = {
        {false, "10", {"list read", "timing invalid", refused, "focus period"}},
        {false,
         "abc",
         {"list read", "timing invalid", "say 注意:执行秒数应大于第1行延时秒数,否则程序无法执行！",
          "focus period"}},
        {true, "10", {"timing invalid", refused, "focus period"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period + (c.running ? " running" : ""));
        timing.SetValid(true);
        rows.rows.clear();
        rows.Add("10", "3");
        rows.Add("20", "2");
        // The start needs a list that passes: delays 3 and 2 against the period "5". Only then is
        // row 2 raised to 10, which the running case meets at its stop.
        if (c.running)
            Started();
        rows.rows[1].record.Str_delay = "10";
        view.period = c.period;
        log.clear();
        run.toggle();
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(timing.Valid());
        EXPECT_EQ(cycle.Running(), c.running); // nothing started, nothing stopped
        EXPECT_EQ(cycle.SwitchedOn(), c.running);
        // Ends the cycle directly. Toggling would be refused again, as the delay of 10 still
        // reaches the period.
        cycle.stop();
        // The next case may have to start first, and that needs a period above the delays 3 and 2.
        view.period = "5";
    }
}

TEST_F(RunSwitchTest, TheSettingsLoadResumesAStoredRunAndTakesTheStopPathOnceOtherwise) {
    // The caption is shown on first and then goes off with the usual stop path, which runs
    // although the cycle never started and also reports "stopped" and stores "0".
    run.resume(false);
    EXPECT_EQ(log, (Log{"caption on", "reset editor", "caption off", "stopped",
                        "controls on, batch choices off", "store 0"}));
    EXPECT_FALSE(cycle.Running());
    log.clear();
    run.resume(true);
    // The same order as a start by toggle, only without the timing mark and the overlay, which
    // have nothing to undo here.
    EXPECT_EQ(log, (Log{"list read", "reset editor", "caption on", "started", "controls off", "store 1"}));
    EXPECT_TRUE(cycle.Running());
    cycle.stop();
    // Switched on with no cycle running, the state keepStopped has to clear.
    cycle.SetSwitchedOn(true);
    log.clear();
    // Where nothing can click: switched off and shown so, nothing started or stored.
    run.keepStopped();
    EXPECT_EQ(log, (Log{"caption off", "caption off"}));
    EXPECT_FALSE(cycle.SwitchedOn());
}

TEST_F(RunSwitchTest, AFailedClickTakesTheStopPathWhileOnAndIsSaidEitherWay) {
    // The failure message is delivered later than the halt. The second round puts a stop by the
    // user between the two.
    for (const bool stoppedBefore : {false, true}) {
        SCOPED_TRACE(stoppedBefore);
        // The round before left the pointer failing, and the cycle should start with one that
        // works.
        pointer.failing = false;
        Started();
        pointer.failing = true;
        clock.Advance(5s); // the first click fails: the cycle halts and tells once the pass has let go
        // The cycle has already halted here, while its message still waits in the event queue.
        ASSERT_FALSE(cycle.Running());
        if (stoppedBefore)
            run.toggle(); // F2 came first
        log.clear();
        // Delivers the queued message. If the switch is still on, it takes the whole stop path
        // before the text is said; if the user stopped first, only the caption and the text are
        // left, and "store 0" is not repeated.
        QCoreApplication::processEvents();
        if (stoppedBefore)
            EXPECT_EQ(log, (Log{"caption off", kClickFailed}));
        else
            EXPECT_EQ(log, (Log{"reset editor", "caption off", "stopped", "controls on, batch choices off",
                                "store 0", "caption off", kClickFailed}));
        EXPECT_FALSE(cycle.SwitchedOn());
    }
}

TEST_F(RunSwitchTest, ARefusedPointerStopsARunningCycleAndIsSaid) {
    AskingAccess access;
    cycle.SetPointerAccess(&access);
    // One expected log for two ways of losing the pointer: refused while the start waits for an
    // answer, and taken away from a running cycle.
    const Log stopAndSay{"reset editor", "caption off",   "stopped", "controls on, batch choices off",
                         "store 0",      "say 桌面拒绝了"};
    // Refused at the start.
    run.toggle();
    // The start is pending, neither running nor refused, until the access answers.
    ASSERT_TRUE(cycle.WaitingForPointer());
    log.clear();
    access.Answer(QStringLiteral("桌面拒绝了"));
    EXPECT_EQ(log, stopAndSay);
    EXPECT_FALSE(cycle.SwitchedOn());
    // Granted, then taken away while the cycle runs.
    access.granted = true;
    // With access granted beforehand the start does not have to wait, so the helper's check for a
    // running cycle holds.
    Started();
    access.onLost(QStringLiteral("桌面拒绝了"));
    EXPECT_EQ(log, stopAndSay);
    EXPECT_FALSE(cycle.Running());
    // Refused for a step's test while the cycle is off: only said.
    access.granted = false;
    log.clear();
    // A step's test asks for the pointer too, but with the switch off there is nothing to stop, so
    // the refusal leaves just its text and no "store 0".
    cycle.TestStep(rows.rows[0], {});
    access.Answer(QStringLiteral("桌面拒绝了"));
    EXPECT_EQ(log, (Log{"say 桌面拒绝了"}));
}

int main(int argc, char** argv) {
    // Queued calls are delivered through the application object, and the failed click test depends
    // on processEvents, so it has to exist before the tests run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
