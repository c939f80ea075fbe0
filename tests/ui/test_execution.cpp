#include "support/WindowFixture.h"

#include <QSignalSpy>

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

std::vector<Ev> Expected(int x, int y, B button, bool twice) {
    std::vector<Ev> out{{Kind::Move, x, y, B::Left}};
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        out.push_back({Kind::Press, x, y, button});
        out.push_back({Kind::Release, x, y, button});
    }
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
    EXPECT_TRUE(dlg->TimerRunning(2));
    EXPECT_TRUE(dlg->TimerRunning(3));
    EXPECT_EQ(dlg->TimerInterval(2), 5000);
    EXPECT_EQ(dlg->TimerInterval(3), 1000);
    for (const int id : kCycleControls)
        EXPECT_FALSE(dlg->Control(id)->isEnabled()) << id;
    EXPECT_TRUE(dlg->Control(Idc::Execute)->isEnabled());
    EXPECT_TRUE(dlg->Control(Idc::Cancel)->isEnabled());
    EXPECT_EQ(Text(Idc::Content), ""); // the editor was reset
    EXPECT_EQ(Text(Idc::Seconds), "线程");
    EXPECT_EQ(Setting("perform_parameter"), "1");

    dlg->OnTimer(3);
    dlg->OnTimer(3);
    EXPECT_EQ(Text(Idc::Seconds), "2");

    Click(Idc::Execute);
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_FALSE(dlg->TimerRunning(2));
    EXPECT_FALSE(dlg->TimerRunning(3));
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
    EXPECT_FALSE(dlg->TimerRunning(2));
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
    EXPECT_FALSE(g_timingValid);
    EXPECT_EQ(Text(Idc::Execute), "停止F2"); // the start-up restore was refused too and left it so
    EXPECT_FALSE(dlg->TimerRunning(2));
    EXPECT_TRUE(dlg->Control(Idc::Period)->isEnabled());
}

TEST_F(Execution, PeriodsAndDelaysBeyondThirtyTwoBitMillisecondsAreCapped) {
    db.AddStep({"01", "a", "1", "1", "0", "", ""});
    Settings("123456789012345678901234567890");
    Start();
    Click(Idc::Execute);
    ASSERT_TRUE(dlg->TimerRunning(2));
    EXPECT_EQ(dlg->TimerInterval(2), kMaxTimerSeconds * 1000);
}

TEST_F(Execution, APassClicksEveryRowAsItsColumnsSay) {
    AddSteps();
    Settings("5");
    Start();
    dlg->OnTimer(2);
    EXPECT_FALSE(dlg->PassRunning());
    EXPECT_EQ(Events(Pointer()), Join({Expected(10, 20, B::Left, true), Expected(0, -7, B::Right, false),
                                       Expected(2, 99999, B::Right, true)}));
    EXPECT_EQ(Pointer().flushes, 3); // each step's events leave at once
    EXPECT_EQ(g_secondsCounter, 0);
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
        dlg->OnTimer(2);
        EXPECT_EQ(Events(Pointer()),
                  Join({Expected(10, 20, c.button, c.twice), Expected(0, -7, c.button, c.twice),
                        Expected(2, 99999, c.button, c.twice)}))
            << c.doubleClick << c.right;
    }
}

TEST_F(Execution, AStopDuringAPassTakesEffectAfterTheWholePass) {
    db.AddStep({"01", "a", "1", "1", "0", "", "左键\\1"});
    db.AddStep({"02", "b", "2", "2", "1", "", "左键\\1"});
    db.AddStep({"03", "c", "3", "3", "0", "", "左键\\1"});
    Settings("5");
    Start();
    Click(Idc::Execute);
    ASSERT_EQ(Text(Idc::Execute), "停止F2");
    QSignalSpy finished(dlg.get(), &CPointrelDlg::PassFinished);
    QString captionRightAfterTheClick;
    bool clicked = false;
    Pointer().onEvent = [&](const FakePointer::Event& e) {
        if (!clicked && e.kind == Kind::Release) {
            clicked = true;
            // The user stops while the pass waits out row 2's delay.
            QTimer::singleShot(300, dlg.get(), [&] {
                Click(Idc::Execute);
                captionRightAfterTheClick = Text(Idc::Execute);
            });
        }
    };
    const auto start = std::chrono::steady_clock::now();
    dlg->OnTimer(2);
    ASSERT_TRUE(dlg->PassRunning());
    ASSERT_TRUE(finished.wait(5000));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(captionRightAfterTheClick, "停止F2");
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_EQ(Events(Pointer()).size(), 9u); // all three rows clicked
    EXPECT_GE(took, std::chrono::milliseconds(990));
    EXPECT_FALSE(dlg->TimerRunning(2));
    // The wait is timed from the start of the pass.
    const auto& ev = Pointer().events;
    const auto gap = ev[3].time - ev[0].time;
    EXPECT_GE(gap, std::chrono::milliseconds(990));
    EXPECT_LT(gap, std::chrono::milliseconds(1500));
}

TEST_F(Execution, TicksDuringAPassAreMergedAndEverythingRunsAfterItInOrder) {
    db.AddStep({"01", "a", "1", "1", "1", "", "左键\\1"});
    Settings("2");
    Start();
    QSignalSpy finished(dlg.get(), &CPointrelDlg::PassFinished);
    std::vector<std::string> order;
    QTimer::singleShot(200, dlg.get(), [&] {
        for (int i = 0; i < 3; ++i)
            dlg->DispatchTick(3); // three seconds ticks fall due while the pass waits
        dlg->Dispatch([&] { order.push_back("click after ticks"); });
        dlg->DispatchTick(3);
    });
    dlg->OnTimer(2);
    ASSERT_TRUE(finished.wait(5000));
    // The pass reset the counter; then the one merged tick and the click ran, in arrival order.
    EXPECT_EQ(Text(Idc::Seconds), "1");
    EXPECT_EQ(g_secondsCounter, 1);
    EXPECT_EQ(order, std::vector<std::string>{"click after ticks"});
}

TEST_F(Execution, AFailedWriteLeavesTheStartInForce) {
    db.AddStep({"01", "a", "1", "1", "0", "", ""});
    Settings("5");
    Start(Connection::Access::ReadOnly);
    boxes.texts.clear();
    Click(Idc::Execute);
    EXPECT_EQ(boxes.texts, QStringList{"attempt to write a readonly database"});
    EXPECT_EQ(Text(Idc::Execute), "停止F2");
    EXPECT_TRUE(dlg->TimerRunning(2));
    Click(Idc::Execute);
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_FALSE(dlg->TimerRunning(2));
}

POINTREL_UI_TEST_MAIN
