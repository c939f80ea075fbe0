// The built program in a real X server clicks a real window: started with button 1015, once per
// period, stopped again, and resumed at the next start.
#include <QCoreApplication>
#include <gtest/gtest.h>

// X11 after Qt: its macros clash with Qt's names.
#include "E2eSupport.h"

using namespace e2e;

namespace {
// The target sits in the screen's top left corner, away from the centred main window.
const QRect kTarget(0, 0, 320, 220);

struct Expected {
    unsigned button;
    int x, y;
};

// Steps over the target: a left click, a right double click after 1 s, a left double click in batch-free
// per-step mode; period 3 s.
void PrepareSteps(const Sandbox& sandbox, const QString& perform) {
    sandbox.Sql("INSERT INTO record_table VALUES ('01','a','40','50','0','单击鼠标\\0','左键\\1');"
                "INSERT INTO record_table VALUES ('02','b','200','60','1','双击鼠标\\1','右键\\0');"
                "INSERT INTO record_table VALUES ('03','c','100','180','0','双击鼠标\\1','左键\\1');"
                "INSERT INTO configuration_table VALUES ('3','0','0','Pointrel','0','" +
                perform + "','1','0','0')");
}

const std::vector<Expected> kOnePass = {
    {1, 40, 50}, {3, 200, 60}, {3, 200, 60}, {1, 100, 180}, {1, 100, 180}};

void ExpectPasses(const std::vector<ButtonEvent>& presses, int passes) {
    ASSERT_EQ(presses.size(), kOnePass.size() * static_cast<std::size_t>(passes));
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const Expected& e = kOnePass[i % kOnePass.size()];
        EXPECT_EQ(presses[i].button, e.button) << i;
        EXPECT_EQ(presses[i].x, e.x) << i;
        EXPECT_EQ(presses[i].y, e.y) << i;
    }
    // One pass per period: 3 s from pass to pass, the second step 1 s into its pass.
    for (int p = 0; p < passes; ++p) {
        const auto& first = presses[static_cast<std::size_t>(p) * kOnePass.size()];
        const auto& second = presses[static_cast<std::size_t>(p) * kOnePass.size() + 1];
        EXPECT_NEAR(double(second.time - first.time), 1000.0, 60.0);
        if (p > 0) {
            const auto& previous = presses[static_cast<std::size_t>(p - 1) * kOnePass.size()];
            EXPECT_NEAR(double(first.time - previous.time), 3000.0, 60.0);
        }
    }
}
bool PerformParameterBecomes(const Sandbox& sandbox, const char* value) {
    return WaitFor(
        [&] { return sandbox.Value("SELECT perform_parameter FROM configuration_table") == value; }, 3000);
}

// The program with the prepared steps, started and its window found.
struct Running {
    std::unique_ptr<QProcess> process;
    std::optional<MainWindow> window;
};
Running Launch(const XConnection& x, const Sandbox& sandbox) {
    Running running{sandbox.Launch(), std::nullopt};
    running.window = WaitForWindow(x, running.process->processId());
    return running;
}

// The click target on the screen and a sandbox with the prepared steps, idle.
class Execution : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(target.Ready());
        PrepareSteps(sandbox, "0");
    }
    XConnection x;
    ClickTarget target{kTarget};
    Sandbox sandbox;
};
} // namespace

TEST_F(Execution, ButtonStartsRealClicksOncePerPeriodAndStopsThem) {
    auto [program, main] = Launch(x, sandbox);
    ASSERT_TRUE(main);
    EXPECT_EQ(sandbox.Value("SELECT perform_parameter FROM configuration_table"), "0");

    x.ClickAt(main->Center(Idc::Execute));
    ASSERT_TRUE(PerformParameterBecomes(sandbox, "1"));
    EXPECT_TRUE(target.Presses().empty()) << "the first pass comes one period after the start";
    ASSERT_TRUE(WaitFor([&] { return target.Presses().size() >= 2 * kOnePass.size(); }, 10000));
    ExpectPasses(target.Presses(), 2);
    // Every press has its release.
    EXPECT_EQ(target.Events().size(), 2 * target.Presses().size());

    // Right after the second pass the cycle idles: a click stops it and no click follows.
    x.ClickAt(main->Center(Idc::Execute));
    ASSERT_TRUE(PerformParameterBecomes(sandbox, "0"));
    QThread::msleep(4000);
    EXPECT_EQ(target.Presses().size(), 2 * kOnePass.size());
    program->kill();
    program->waitForFinished();
}

TEST_F(Execution, AProgramEndedWhileRunningResumesAtTheNextStart) {
    {
        auto [program, main] = Launch(x, sandbox);
        ASSERT_TRUE(main);
        x.ClickAt(main->Center(Idc::Execute));
        ASSERT_TRUE(PerformParameterBecomes(sandbox, "1"));
        x.ClickAt(main->Center(Idc::Cancel)); // "退出程序F4" while running
        ASSERT_TRUE(program->waitForFinished(5000));
        EXPECT_EQ(program->exitCode(), 0);
    }
    EXPECT_TRUE(target.Presses().empty());
    EXPECT_EQ(sandbox.Value("SELECT perform_parameter FROM configuration_table"), "1");

    auto again = sandbox.Launch();
    ASSERT_TRUE(WaitForWindow(x, again->processId()));
    ASSERT_TRUE(WaitFor([&] { return target.Presses().size() >= kOnePass.size(); }, 8000));
    ExpectPasses(target.Presses(), 1);
    again->kill();
    again->waitForFinished();
}

// Two clicks 2 s apart in each pass; the user acts between them.
class StopDuringAPass : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(target.Ready());
        sandbox.Sql("INSERT INTO record_table VALUES ('01','a','40','50','0','单击鼠标\\0','左键\\1');"
                    "INSERT INTO record_table VALUES ('02','b','80','90','2','单击鼠标\\0','左键\\1');"
                    "INSERT INTO configuration_table VALUES ('3','0','0','Pointrel','0','0','1','0','0')");
        running = Launch(x, sandbox);
        ASSERT_TRUE(running.window);
        x.ClickAt(running.window->Center(Idc::Execute));
        ASSERT_TRUE(PerformParameterBecomes(sandbox, "1"));
        // The first pass's first click, then the pass waits 2 s for the second.
        ASSERT_TRUE(WaitFor([&] { return target.Presses().size() == 1; }, 6000));
    }
    void TearDown() override {
        running.process->kill();
        running.process->waitForFinished();
    }
    XConnection x;
    ClickTarget target{kTarget};
    Sandbox sandbox;
    Running running;
};

TEST_F(StopDuringAPass, TheStopButtonEndsThePassAtOnce) {
    x.ClickAt(running.window->Center(Idc::Execute));
    ASSERT_TRUE(PerformParameterBecomes(sandbox, "0"));
    QThread::msleep(4500); // past the pass's second click and the next period
    EXPECT_EQ(target.Presses().size(), 1u);
    const qint64 pid = running.process->processId();
    EXPECT_TRUE(WaitForAccessible(pid, "push button", "执行F2"));
    EXPECT_TRUE(WaitForAccessible(pid, "label", "线程"));
}

TEST_F(StopDuringAPass, TheExitButtonEndsTheProgramAtOnce) {
    x.ClickAt(running.window->Center(Idc::Cancel));
    ASSERT_TRUE(running.process->waitForFinished(1500)) << "the exit waits for nothing";
    EXPECT_EQ(running.process->exitCode(), 0);
    QThread::msleep(2500);
    EXPECT_EQ(target.Presses().size(), 1u);
    EXPECT_EQ(sandbox.Value("SELECT perform_parameter FROM configuration_table"), "1");
}

POINTREL_E2E_TEST_MAIN
