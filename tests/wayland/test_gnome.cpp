// The program on GNOME's compositor (bare headless mutter with two outputs of different sizes, PipeWire
// and the desktop portal, started by run-on-wayland.sh --compositor mutter): it clicks through the
// remote-desktop portal once the person has allowed it in the portal's dialog, which the test answers
// through the accessibility bus as a person would. Every click lands on its window and screen, none
// after a stop; a dialog answered without the pointer switch, a cancelled one, and a sharing ended
// by the person each stop the cycle and say why; the next start asks again.
#include "WaylandSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>

using namespace wl;

void PrintTo(const QPoint& point, std::ostream* out) {
    *out << "(" << point.x() << ", " << point.y() << ")";
}

namespace {
// The dialog's names in Simplified Chinese, as xdg-desktop-portal-gnome's translation has them
// (msgunfmt /usr/share/locale/zh_CN/LC_MESSAGES/xdg-desktop-portal-gnome.mo).
const QString kSwitch = QStringLiteral("允许远程交互");
const QString kShare = QStringLiteral("分享");
const QString kCancel = QStringLiteral("取消");
const QString kTitle = QStringLiteral("远程桌面");
const QString kScreens = QStringLiteral("整个屏幕");

const QString kExplained =
    QStringLiteral("接下来桌面会弹出“远程桌面”对话框：在“选择与发出请求的应用程序共享的监视器”"
                   "下选中全部 2 个显示器，请打开其中的“允许远程交互”开关，再点击“分享”");
const QString kNoPointer = QStringLiteral("注意：桌面没有允许本程序控制鼠标，未执行点击。");
const QString kCancelled = QStringLiteral("注意：“远程桌面”对话框已取消");
const QString kClosed = QStringLiteral("注意：桌面已结束本程序的远程控制（共享已停止），执行已停止。");

// Alternating windows on the two screens, every kind of click, positions spread over each window
// (the second screen is the smaller one: its far corner is in reach of both).
const Step kSteps[] = {{0, 1, false, {40, 30}},    {1, 3, false, {300, 60}},  {0, 1, true, {1200, 700}},
                       {1, 3, true, {1000, 750}},  {0, 3, false, {620, 410}}, {1, 1, true, {0, 0}},
                       {0, 1, false, {1279, 799}}, {1, 1, false, {1023, 767}}};

// A person's answer through the accessibility bus: the switch set, then the button pressed.
bool Answer(const QStringList& arguments, int timeoutS = 20) {
    QProcess answer;
    answer.setProcessChannelMode(QProcess::ForwardedChannels);
    answer.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{Staged(QStringLiteral("a11y_answer.py")), QString::number(timeoutS)} +
                     arguments);
    answer.waitForFinished((timeoutS + 20) * 1000);
    return answer.exitStatus() == QProcess::NormalExit && answer.exitCode() == 0;
}
bool AllowInDialog(bool pointerSwitch) {
    return Answer({QStringLiteral("--select-all"), kScreens, QStringLiteral("--check"), kSwitch,
                   pointerSwitch ? QStringLiteral("on") : QStringLiteral("off"), QStringLiteral("--press"),
                   kShare});
}
bool CloseMessage() {
    return Answer({QStringLiteral("--press"), QStringLiteral("确定|OK")});
}

bool Says(qint64 pid, const QString& text, int timeoutMs = 15000) {
    return WaitFor([&] { return AccessibleTree(pid).filter(text).size() > 0; }, timeoutMs);
}

bool SwitchedOn(qint64 pid) {
    return AccessibleTree(pid).filter(QRegularExpression(QStringLiteral("^push button\\|停止F2\\|"))).size() >
           0;
}

// The sharing ends from outside the program, as the × of GNOME's sharing indicator ends it. Bare mutter
// has no indicator, and its own remote-desktop service lets only the portal stop the portal's session:
// the screen-cast service goes away instead, which ends the session the same way (mutter closes it,
// the portal says Closed).
bool EndSharing() {
    const qint64 pipewire = qEnvironmentVariable("POINTREL_PIPEWIRE_PID").toLongLong();
    return pipewire > 0 && ::kill(static_cast<pid_t>(pipewire), SIGTERM) == 0;
}

// The hand of a person: a pointer device of the test's own through mutter's private remote-desktop
// service (mutter_hand.py), never the program's way.
class Hand {
public:
    Hand() {
        m_process.start(QStringLiteral("/usr/bin/python3"), {Staged(QStringLiteral("mutter_hand.py"))});
        m_ready = Answered();
    }
    ~Hand() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool Ready() const { return m_ready; }
    bool Do(const QString& command) {
        m_process.write((command + QLatin1Char('\n')).toUtf8());
        return Answered();
    }

private:
    bool Answered() {
        return WaitFor(
            [&] {
                m_process.waitForReadyRead(50);
                return m_process.canReadLine() && !m_process.readLine().isEmpty();
            },
            10000);
    }
    QProcess m_process;
    bool m_ready = false;
};

bool WaitForFields(qint64 pid, QPoint at, int timeoutMs = 10000) {
    return WaitFor(
        [&] {
            const QStringList tree = AccessibleTree(pid);
            return !tree.filter(QRegularExpression(QStringLiteral("^text\\|x轴\\|%1\\|").arg(at.x())))
                        .isEmpty() &&
                   !tree.filter(QRegularExpression(QStringLiteral("^text\\|y轴\\|%1\\|").arg(at.y())))
                        .isEmpty();
        },
        timeoutMs);
}

std::size_t Expected(const Step (&steps)[8], int target, int passes) {
    std::size_t n = 0;
    for (const Step& step : steps)
        n += step.target == target ? (step.twice ? 2u : 1u) * static_cast<std::size_t>(passes) : 0u;
    return n;
}

// Each window got exactly its own clicks in step order from the first pass on, each press followed by
// its release at the step's place on the window (a stop may have cut the last pass).
void ExpectPassesInOrder(Target& target, int t) {
    const auto& got = target.Events();
    std::string all;
    for (const ButtonEvent& e : got)
        all += (e.press ? " p" : " r") + std::to_string(e.button) + "@" + std::to_string(e.x) + "," +
               std::to_string(e.y);
    SCOPED_TRACE("target " + std::to_string(t) + " got" + all);
    std::vector<ButtonEvent> wanted;
    while (wanted.size() < got.size())
        for (const Step& step : kSteps) {
            if (step.target != t)
                continue;
            for (int c = 0; c < (step.twice ? 2 : 1); ++c) {
                wanted.push_back({true, step.button, step.offset.x(), step.offset.y()});
                wanted.push_back({false, step.button, step.offset.x(), step.offset.y()});
            }
        }
    ASSERT_EQ(got.size() % 2, 0u) << "a press without its release";
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].press, wanted[i].press) << "event " << i;
        ASSERT_EQ(got[i].button, wanted[i].button) << "event " << i;
        ASSERT_EQ(QPoint(got[i].x, got[i].y), QPoint(wanted[i].x, wanted[i].y)) << "event " << i;
    }
}
} // namespace

// Capture on a desktop without the layer shell: the fields follow the pointer across the full-screen
// overlay, and a click on it ends capture there.
TEST(GnomeCapture, TheFieldsFollowThePointerAndAClickEndsCapture) {
    Program program;
    program.Sql(Settings(10));
    program.Start();
    ASSERT_TRUE(Says(program.Pid(), QStringLiteral("执行F2")));
    Hand hand;
    ASSERT_TRUE(hand.Ready());
    ASSERT_EQ(program.Command({QStringLiteral("--capture")}).exitCode, 0);
    QThread::msleep(800);
    ASSERT_TRUE(hand.Do(QStringLiteral("move 321 222")));
    EXPECT_TRUE(WaitForFields(program.Pid(), {321, 222})) << "the fields do not follow the pointer";
    ASSERT_TRUE(hand.Do(QStringLiteral("move 250 150")) && hand.Do(QStringLiteral("press 1")) &&
                hand.Do(QStringLiteral("release 1")));
    EXPECT_TRUE(WaitForFields(program.Pid(), {250, 150}));
    ASSERT_TRUE(hand.Do(QStringLiteral("move 1000 700")));
    QThread::msleep(600);
    EXPECT_TRUE(WaitForFields(program.Pid(), {250, 150}, 1000)) << "capture went on after the click";
    ASSERT_EQ(program.Command({QStringLiteral("--quit")}).exitCode, 0);
}

// First: the other test ends the screen-cast service.
TEST(GnomePortal, ADialogAnsweredWithThePointerSwitchOffSaysWhichSwitchToTurnOn) {
    Target target(QStringLiteral("target-a"), 0);
    ASSERT_TRUE(target.Ready());
    Program program;
    program.Sql(Row(1, target.Where()->topLeft() + QPoint(100, 100), 1, false) + Settings(1));
    program.Start();
    ASSERT_TRUE(Says(program.Pid(), QStringLiteral("执行F2")));
    ASSERT_EQ(program.Command({QStringLiteral("--window")}).exitCode, 0);
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    ASSERT_TRUE(Says(program.Pid(), kExplained));
    ASSERT_TRUE(CloseMessage());
    ASSERT_TRUE(AllowInDialog(false));
    ASSERT_TRUE(Says(program.Pid(), kNoPointer)) << AccessibleTree(program.Pid()).join('\n').toStdString();
    EXPECT_TRUE(Says(program.Pid(), QStringLiteral("打开“允许远程交互”开关，再点击“分享”"), 1000));
    ASSERT_TRUE(CloseMessage());
    EXPECT_FALSE(SwitchedOn(program.Pid()));
    QThread::msleep(1500);
    EXPECT_EQ(target.Presses(), 0u);
    ASSERT_EQ(program.Command({QStringLiteral("--quit")}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return !program.Running(); }, 5000));
}

TEST(GnomePortal, ClicksLandAlternatelyOnBothScreensAfterConsentAndStopOrEndedSharingHoldsThem) {
    Target targets[2] = {Target(QStringLiteral("target-a"), 0), Target(QStringLiteral("target-b"), 1)};
    ASSERT_TRUE(targets[0].Ready() && targets[1].Ready());
    const QRect where[2] = {*targets[0].Where(), *targets[1].Where()};
    ASSERT_FALSE(where[0].intersects(where[1]));
    ASSERT_NE(where[0].size(), where[1].size()) << "two outputs of different sizes";
    Program program;
    QString sql;
    int n = 0;
    for (const Step& step : kSteps)
        sql += Row(++n, where[step.target].topLeft() + step.offset, step.button, step.twice);
    program.Sql(sql + Settings(1));
    program.Start();
    ASSERT_TRUE(Says(program.Pid(), QStringLiteral("执行F2")));
    // The window out of the way of the targets' clicks (no notification area here: it hides for real).
    ASSERT_EQ(program.Command({QStringLiteral("--window")}).exitCode, 0);
    EXPECT_EQ(AccessibleTree(program.Pid()).filter(kTitle).size(), 0) << "explained before a start";

    // The start explains the dialog to come, names its switch and button as it does, then it shows.
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    ASSERT_TRUE(Says(program.Pid(), kExplained)) << AccessibleTree(program.Pid()).join('\n').toStdString();
    ASSERT_TRUE(CloseMessage());
    ASSERT_TRUE(AllowInDialog(true));

    constexpr int kPasses = 3;
    const auto landed = [&](int passes) {
        return WaitFor(
            [&] {
                return targets[0].Presses() >= Expected(kSteps, 0, passes) &&
                       targets[1].Presses() >= Expected(kSteps, 1, passes);
            },
            (passes + 6) * 1000);
    };
    const auto seen = [&] {
        std::string text = "clicks lost: " + std::to_string(targets[0].Presses()) + " and " +
                           std::to_string(targets[1].Presses()) + "; screens at " +
                           std::to_string(where[0].x()) + "," + std::to_string(where[0].y()) + " and " +
                           std::to_string(where[1].x()) + "," + std::to_string(where[1].y()) +
                           "; first on the first:";
        for (std::size_t i = 0; i < targets[0].Events().size() && i < 12; ++i) {
            text += ' ';
            text += std::to_string(targets[0].Events()[i].x) + "," + std::to_string(targets[0].Events()[i].y);
        }
        return text;
    };
    ASSERT_TRUE(landed(kPasses)) << seen();
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    const std::size_t atStop[2] = {targets[0].Events().size(), targets[1].Events().size()};
    QThread::msleep(2500); // two periods
    EXPECT_EQ(targets[0].Events().size(), atStop[0]) << "clicks after the stop";
    EXPECT_EQ(targets[1].Events().size(), atStop[1]) << "clicks after the stop";
    ExpectPassesInOrder(targets[0], 0);
    ExpectPassesInOrder(targets[1], 1);

    // The session is kept for the run: the next start asks nothing and clicks.
    const std::size_t before = targets[0].Presses();
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return targets[0].Presses() > before; }, 8000))
        << "no click without a new dialog";

    // The person ends the sharing mid-run: the cycle stops and says why.
    ASSERT_TRUE(EndSharing());
    ASSERT_TRUE(Says(program.Pid(), kClosed)) << AccessibleTree(program.Pid()).join('\n').toStdString();
    const std::size_t atEnd[2] = {targets[0].Events().size(), targets[1].Events().size()};
    QThread::msleep(2500);
    EXPECT_EQ(targets[0].Events().size(), atEnd[0]) << "clicks after the sharing ended";
    EXPECT_EQ(targets[1].Events().size(), atEnd[1]) << "clicks after the sharing ended";
    ASSERT_TRUE(CloseMessage());
    EXPECT_FALSE(SwitchedOn(program.Pid()));

    // The next start asks again, without the explanation: the person cancels, and is told so.
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    ASSERT_TRUE(Answer({QStringLiteral("--press"), kCancel}));
    ASSERT_TRUE(Says(program.Pid(), kCancelled)) << AccessibleTree(program.Pid()).join('\n').toStdString();
    EXPECT_EQ(AccessibleTree(program.Pid()).filter(kExplained).size(), 0);
    ASSERT_TRUE(CloseMessage());
    EXPECT_FALSE(SwitchedOn(program.Pid()));
    EXPECT_EQ(targets[0].Events().size(), atEnd[0]);
    EXPECT_EQ(targets[1].Events().size(), atEnd[1]);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariable("POINTREL_COMPOSITOR") != QLatin1String("mutter")) {
        std::fprintf(stderr, "run this through tests/wayland/run-on-wayland.sh --compositor mutter\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
