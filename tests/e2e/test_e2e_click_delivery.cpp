// Every click lands on the window under its position: steps without delay alternate between two
// ordinary top-level windows, with single and double clicks of both buttons. Run without a window
// manager and under stock openbox, which holds each press on a managed window until it has
// focused that window.
#include <QCoreApplication>
#include <gtest/gtest.h>

// X11 after Qt: its macros clash with Qt's names.
#include "E2eSupport.h"

using namespace e2e;

namespace {
struct Step {
    int target; // 0 or 1
    unsigned button;
    bool twice;
    int dx, dy; // from the target's centre
};

// Alternating windows, every kind of click, positions spread over each window.
const Step kSteps[] = {{0, 1, false, -60, -30}, {1, 3, false, 50, 20},  {0, 1, true, 40, 30},
                       {1, 3, true, -50, -20},  {0, 3, false, 0, 0},    {1, 1, true, 20, -40},
                       {0, 3, true, -20, 40},   {1, 1, false, -70, 35}, {0, 1, false, 70, -35},
                       {1, 3, false, 0, 10}};
constexpr int kPasses = 3;

QString Row(int n, QPoint at, const Step& step) {
    return QStringLiteral("INSERT INTO record_table VALUES ('%1','t','%2','%3','0','%4','%5');")
        .arg(n, 2, 10, QChar('0'))
        .arg(at.x())
        .arg(at.y())
        .arg(step.twice ? QStringLiteral("双击鼠标\\1") : QStringLiteral("单击鼠标\\0"))
        .arg(step.button == 1 ? QStringLiteral("左键\\1") : QStringLiteral("右键\\0"));
}
} // namespace

TEST(ClickDelivery, EveryZeroDelayClickLandsOnTheRightManagedWindow) {
    XConnection x;
    // Away from the program's window, which the desktop centres.
    ClickTarget targets[2] = {ClickTarget(QRect(40, 60, 300, 160), true),
                              ClickTarget(QRect(900, 60, 300, 160), true)};
    ASSERT_TRUE(targets[0].Ready() && targets[1].Ready());
    Sandbox sandbox;
    QString sql;
    int n = 0;
    for (const Step& step : kSteps)
        sql += Row(++n, targets[step.target].Where().center() + QPoint(step.dx, step.dy), step);
    // The cycle resumes at start, so no click of the test's own comes in between.
    sandbox.Sql(sql + "INSERT INTO configuration_table VALUES ('2','0','0','Pointrel','0','1','1','0','0')");
    auto program = sandbox.Launch();
    ASSERT_TRUE(WaitForWindow(x, program->processId()));

    std::size_t expected[2] = {0, 0};
    for (const Step& step : kSteps)
        expected[step.target] += (step.twice ? 2u : 1u) * kPasses;
    ASSERT_TRUE(WaitFor(
        [&] {
            return targets[0].Presses().size() >= expected[0] && targets[1].Presses().size() >= expected[1];
        },
        (kPasses + 3) * 2000))
        << "clicks lost: " << targets[0].Presses().size() << " and " << targets[1].Presses().size() << " of "
        << expected[0] << " and " << expected[1] << (x.HasWindowManager() ? " under a window manager" : "");
    program->kill();
    program->waitForFinished();

    // Each window got exactly its own clicks, in step order, each press followed by its release at
    // the step's position.
    for (int t = 0; t < 2; ++t) {
        std::vector<ButtonEvent> wanted;
        for (int pass = 0; pass < kPasses; ++pass)
            for (const Step& step : kSteps) {
                if (step.target != t)
                    continue;
                const QPoint at = targets[t].Where().center() + QPoint(step.dx, step.dy);
                for (int c = 0; c < (step.twice ? 2 : 1); ++c) {
                    wanted.push_back({true, step.button, at.x(), at.y(), 0});
                    wanted.push_back({false, step.button, at.x(), at.y(), 0});
                }
            }
        const auto& got = targets[t].Events();
        ASSERT_GE(got.size(), wanted.size()) << "window " << t;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            EXPECT_EQ(got[i].press, wanted[i].press) << "window " << t << " event " << i;
            EXPECT_EQ(got[i].button, wanted[i].button) << "window " << t << " event " << i;
            EXPECT_EQ(QPoint(got[i].x, got[i].y), QPoint(wanted[i].x, wanted[i].y))
                << "window " << t << " event " << i;
        }
    }
}

POINTREL_E2E_TEST_MAIN
