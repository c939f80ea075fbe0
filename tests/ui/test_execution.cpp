#include "support/WindowFixture.h"

#include "controllers/ExecutionCycle.h"

#include <QSignalSpy>
#include <functional>

namespace {
using Kind = FakePointer::Kind;
using B = PointerButton;

struct Ev {
    Kind kind;
    int x, y;
    B button;
    friend bool operator==(const Ev&, const Ev&) = default;
};

std::vector<Ev> Events(const FakePointer& pointer) {
    std::vector<Ev> out;
    for (const auto& e : pointer.events)
        out.push_back({e.kind, e.point.x, e.point.y, e.kind == Kind::Move ? B::Left : e.button});
    return out;
}

// The presses only: what a window receives as clicks.
std::vector<Ev> Presses(const FakePointer& pointer) {
    std::vector<Ev> out;
    for (const Ev& e : Events(pointer))
        if (e.kind == Kind::Press)
            out.push_back(e);
    return out;
}

std::vector<Ev> Expected(int x, int y, B button, bool twice) {
    std::vector<Ev> out{{Kind::Move, x, y, B::Left}};
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        out.push_back({Kind::Press, x, y, button});
        out.push_back({Kind::Release, x, y, button});
    }
    // Both clicks of a double click are out before the wait for their delivery.
    out.push_back({Kind::Delivered, x, y, button});
    return out;
}

std::vector<Ev> Join(std::initializer_list<std::vector<Ev>> parts) {
    std::vector<Ev> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

const int kCycleControls[] = {
    Idc::Capture, Idc::Initialize, Idc::Add,       Idc::Order,         Idc::Content,        Idc::X,
    Idc::Y,       Idc::Delay,      Idc::Period,    Idc::Update,        Idc::StepList,       Idc::ClickKind,
    Idc::Button,  Idc::BatchMode,  Idc::Autostart, Idc::CompactSwitch, Idc::BatchClickKind, Idc::BatchButton};
} // namespace

class Execution : public WindowFixture {
protected:
    void AddSteps() {
        db.AddStep({"01", "a", "10", "20", "0", "双击鼠标\\1", "左键\\1"});
        db.AddStep({"02", "b", "abc", "-7", "", "单击鼠标\\0", "右键\\0"});
        db.AddStep({"03", "c", "2.9", "99999", "x", "1", "左键\\01"});
    }
};

TEST_F(Execution, StartAndStopSwitchTheControlsTimersAndStoredState) {
    AddSteps();
    Settings("5", "0", "1");
    Start();
    EXPECT_EQ(Text(Idc::Execute), "执行F2"); // the start-up restore ran the stop path once
    EXPECT_EQ(Setting("perform_parameter"), "0");
    ClickRow(0);
    Click(Idc::Execute);
    EXPECT_EQ(Text(Idc::Execute), "停止F2");
    EXPECT_TRUE(dlg->Cycle().Running());
    EXPECT_TRUE(dlg->Cycle().SecondsTicking());
    EXPECT_EQ(dlg->Cycle().PeriodInterval().count(), 5000);
    EXPECT_EQ(dlg->Cycle().SecondsInterval().count(), 1000);
    for (const int id : kCycleControls)
        EXPECT_FALSE(dlg->Control(id)->isEnabled()) << id;
    EXPECT_TRUE(dlg->Control(Idc::Execute)->isEnabled());
    EXPECT_TRUE(dlg->Control(Idc::Cancel)->isEnabled());
    EXPECT_EQ(Text(Idc::Content), ""); // the editor was reset
    EXPECT_EQ(Text(Idc::Seconds), "线程");
    EXPECT_EQ(Setting("perform_parameter"), "1");
    // The compact-view switch is drawn disabled while the cycle runs, and a click on it does nothing:
    // the compact view would hide the stop and exit buttons.
    Click(Idc::CompactSwitch);
    EXPECT_EQ(Text(Idc::CompactSwitch), "↑隐藏控件↑");
    EXPECT_EQ(Setting("show_hidden"), "0");
    EXPECT_TRUE(dlg->Control(Idc::Execute)->isVisible());

    clock.Advance(std::chrono::seconds(2)); // two seconds ticks, no pass yet
    EXPECT_EQ(Text(Idc::Seconds), "2");

    Click(Idc::Execute);
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_FALSE(dlg->Cycle().Running());
    EXPECT_FALSE(dlg->Cycle().SecondsTicking());
    for (const int id : kCycleControls)
        EXPECT_EQ(dlg->Control(id)->isEnabled(), id != Idc::Update) << id; // batch mode is on: 1016, 1039 too
    EXPECT_EQ(Text(Idc::Seconds), "线程");
    EXPECT_EQ(Setting("perform_parameter"), "0");
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(Execution, WithoutBatchModeTheBatchBoxesStayDisabledAfterAStop) {
    AddSteps();
    Settings("5");
    Start();
    Click(Idc::Execute);
    Click(Idc::Execute);
    EXPECT_FALSE(dlg->Control(Idc::BatchClickKind)->isEnabled());
    EXPECT_FALSE(dlg->Control(Idc::BatchButton)->isEnabled());
}

TEST_F(Execution, AnEmptyListOnlyResetsTheCaption) {
    Settings("5", "1");
    Start();
    db.Exec("UPDATE configuration_table SET perform_parameter='x'");
    Ctl<QPushButton>(Idc::Execute)->setText("停止F2");
    Click(Idc::Execute);
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_FALSE(dlg->Cycle().Running());
    EXPECT_EQ(Setting("perform_parameter"), "x"); // nothing written
}

TEST_F(Execution, APeriodNotAboveADelayIsRefusedNamingTheRow) {
    db.AddStep({"01", "a", "1", "1", "3", "", ""});
    db.AddStep({"02", "b", "1", "1", "10", "", ""});
    Settings("10");
    Start();
    boxes.texts.clear();
    Click(Idc::Execute);
    EXPECT_EQ(boxes.texts, QStringList{"注意:执行秒数应大于第2行延时秒数,否则程序无法执行！"});
    EXPECT_FALSE(dlg->TimingValid());
    EXPECT_EQ(Text(Idc::Execute), "停止F2"); // the start-up restore was refused too and left it so
    EXPECT_FALSE(dlg->Cycle().Running());
    EXPECT_TRUE(dlg->Control(Idc::Period)->isEnabled());
}

TEST_F(Execution, PeriodsAndDelaysBeyondThirtyTwoBitMillisecondsAreCapped) {
    db.AddStep({"01", "a", "1", "1", "0", "", ""});
    Settings("123456789012345678901234567890");
    Start();
    Click(Idc::Execute);
    ASSERT_TRUE(dlg->Cycle().Running());
    EXPECT_EQ(dlg->Cycle().PeriodInterval().count(), kMaxTimerSeconds * 1000);
}

TEST_F(Execution, APassClicksEveryRowAsItsColumnsSay) {
    AddSteps();
    Settings("5");
    Start();
    int secondsAtEnd = -1;
    QObject::connect(&dlg->Cycle(), &ExecutionCycle::passFinished,
                     [&] { secondsAtEnd = dlg->Cycle().Seconds(); });
    Click(Idc::Execute);
    clock.Advance(std::chrono::seconds(5)); // one period: one pass
    EXPECT_FALSE(dlg->PassRunning());
    // Positions off the screen go to its nearest edge (the fake screen is 1920 x 1080).
    EXPECT_EQ(Events(Pointer()), Join({Expected(10, 20, B::Left, true), Expected(0, 0, B::Right, false),
                                       Expected(2, 1079, B::Right, true)}));
    EXPECT_EQ(secondsAtEnd, 0); // the count starts again after each pass
}

TEST_F(Execution, BatchModeDecidesEveryClick) {
    struct Case {
        const char* doubleClick;
        const char* right;
        B button;
        bool twice;
    };
    for (const Case& c : {Case{"1", "1", B::Right, true}, Case{"1", "0", B::Left, true},
                          Case{"0", "1", B::Right, false}, Case{"0", "0", B::Left, false}}) {
        TearDown();
        SetUp();
        db.Exec("DELETE FROM record_table; DELETE FROM configuration_table");
        AddSteps();
        Settings("5", "0", "1", c.doubleClick, c.right);
        connection.Close();
        Pointer().events.clear();
        Start();
        Click(Idc::Execute);
        clock.Advance(std::chrono::seconds(5));
        EXPECT_EQ(Events(Pointer()),
                  Join({Expected(10, 20, c.button, c.twice), Expected(0, 0, c.button, c.twice),
                        Expected(2, 1079, c.button, c.twice)}))
            << c.doubleClick << c.right;
    }
}

// Three rows, the second 1 s into the pass; the cycle running with period 5.
class PassInterrupted : public Execution {
protected:
    void SetUp() override {
        Execution::SetUp();
        db.AddStep({"01", "a", "1", "1", "0", "", "左键\\1"});
        db.AddStep({"02", "b", "2", "2", "1", "双击鼠标\\1", "左键\\1"});
        db.AddStep({"03", "c", "3", "3", "0", "", "左键\\1"});
        Settings("5");
        Start();
        Click(Idc::Execute);
        ASSERT_EQ(Text(Idc::Execute), "停止F2");
    }
    // Runs the action 300 ms after the first click, while the pass waits out row 2's delay, then
    // lets the time pass the end the pass would have had.
    void DuringThePass(const std::function<void()>& action) {
        clock.Advance(std::chrono::seconds(5));
        ASSERT_TRUE(dlg->PassRunning());
        ASSERT_EQ(Presses(Pointer()).size(), 1u);
        clock.Advance(std::chrono::milliseconds(300));
        action();
        clock.Advance(std::chrono::milliseconds(1300));
    }
};

TEST_F(PassInterrupted, AStopCutsThePassAtOnceAndNoClickFollows) {
    DuringThePass([&] { Click(Idc::Execute); });
    EXPECT_FALSE(dlg->PassRunning());
    EXPECT_EQ(Presses(Pointer()), (std::vector<Ev>{{Kind::Press, 1, 1, B::Left}}));
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_EQ(Text(Idc::Seconds), "线程");
    EXPECT_FALSE(dlg->Cycle().Running());
    EXPECT_FALSE(dlg->Cycle().SecondsTicking());
    EXPECT_EQ(Setting("perform_parameter"), "0");
    // No later period brings a click either.
    clock.Advance(std::chrono::seconds(20));
    EXPECT_EQ(Presses(Pointer()).size(), 1u);
}

TEST_F(PassInterrupted, AnExitEndsTheProgramBetweenTwoClicks) {
    DuringThePass([&] { Click(Idc::Cancel); });
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_FALSE(dlg->PassRunning());
    EXPECT_EQ(Presses(Pointer()).size(), 1u);
    EXPECT_EQ(Setting("perform_parameter"), "1"); // nothing is written at exit: the cycle resumes
}

TEST_F(PassInterrupted, AModalBoxOpenDuringThePassDoesNotStallIt) {
    bool aboutWasOpen = false;
    std::size_t pressesWhileOpen = 0;
    DuringThePass([&] {
        QTimer::singleShot(0, dlg.get(), [&] {
            clock.Advance(std::chrono::milliseconds(1300)); // the rest of the pass, the box still open
            pressesWhileOpen = Presses(Pointer()).size();
            if (auto* about = QApplication::activeModalWidget()) {
                aboutWasOpen = true;
                about->close();
            }
        });
        dlg->AboutAction()->trigger(); // modal until the timer above closes it, after the pass has ended
    });
    EXPECT_TRUE(aboutWasOpen);
    EXPECT_FALSE(dlg->PassRunning());
    EXPECT_EQ(pressesWhileOpen, 4u); // rows 1, 2 (twice) and 3 while the box was open
}

TEST_F(Execution, TicksDuringAPassCountSecondsAndStartOneMorePassRightAfterIt) {
    // Period 3 s, a pass of 8 s (delays 0, 2, 2, 2, 2): the ticks at 6 s and 9 s fall into the first
    // pass and merge into one more pass, which starts the moment the first one ends.
    for (const char* order : {"01", "02", "03", "04", "05"})
        db.AddStep({order, "a", "1", "1", QString(order) == "01" ? "0" : "2", "", "左键\\1"});
    Settings("3");
    Start();
    const IClock::TimePoint start = clock.Now();
    std::vector<long long> pressSeconds;
    Pointer().onEvent = [&](const FakePointer::Event& e) {
        if (e.kind == Kind::Press)
            pressSeconds.push_back(
                std::chrono::duration_cast<std::chrono::seconds>(clock.Now() - start).count());
    };
    QSignalSpy finished(&dlg->Cycle(), &ExecutionCycle::passFinished);
    Click(Idc::Execute);
    clock.Advance(std::chrono::milliseconds(6500));
    EXPECT_TRUE(dlg->PassRunning());
    EXPECT_EQ(Text(Idc::Seconds), "6"); // seconds ticks are shown as they come, also during a pass
    clock.Advance(std::chrono::milliseconds(12500));
    EXPECT_EQ(finished.size(), 2);
    EXPECT_EQ(pressSeconds, (std::vector<long long>{3, 5, 7, 9, 11, 11, 13, 15, 17, 19, 19}));
}

TEST_F(Execution, AFailedWriteLeavesTheStartInForce) {
    db.AddStep({"01", "a", "1", "1", "0", "", ""});
    Settings("5");
    Start(Connection::Access::ReadOnly);
    boxes.texts.clear();
    Click(Idc::Execute);
    EXPECT_EQ(boxes.texts, QStringList{"attempt to write a readonly database"});
    EXPECT_EQ(Text(Idc::Execute), "停止F2");
    EXPECT_TRUE(dlg->Cycle().Running());
    Click(Idc::Execute);
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_FALSE(dlg->Cycle().Running());
}

POINTREL_UI_TEST_MAIN

// A click that cannot be made (the display gone, the virtual pointer withdrawn) stops the cycle as a
// stop does and says why, instead of "clicking" into nothing at every period.
TEST_F(Execution, AFailingClickStopsTheCycleAndSaysWhy) {
    AddSteps();
    Settings("5");
    Start();
    Click(Idc::Execute);
    ASSERT_TRUE(dlg->Cycle().Running());
    boxes.texts.clear();
    Pointer().failing = true;
    clock.Advance(std::chrono::seconds(5));
    QCoreApplication::processEvents(); // the stop comes once the pass has let go
    EXPECT_EQ(
        boxes.texts,
        QStringList{
            "点击失败：桌面不再接受模拟的鼠标操作（显示服务器已关闭，或虚拟指针已被收回），已停止执行。"});
    EXPECT_FALSE(dlg->Cycle().Running());
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_TRUE(dlg->Control(Idc::StepList)->isEnabled());
    EXPECT_EQ(Setting("perform_parameter"), "0");
    clock.Advance(std::chrono::seconds(20));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts.size(), 1); // said once
}
