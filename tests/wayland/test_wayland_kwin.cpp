// The program on KDE Plasma's compositor (headless kwin with two outputs side by side, started by
// run-on-wayland.sh --compositor kwin): a copy run from a folder of its own writes the desktop entry
// that lets kwin offer it fake input, says so once, and clicks native windows on both outputs through
// it, none lost, none after a stop; without the entry it clicks them through the desktop portal, and
// where no portal serves either it says what to do. F1 to F4 reach it through the desktop portal's
// global shortcuts. CTest runs it once more with the outputs at scale 2.
#include "WaylandSupport.h"
#include "fake-input-client.h"
#include "platform/wayland/KwinFakeInputPointer.h"
#include "platform/xdg/KdeFakeInputEntry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

using namespace wl;

namespace {
// Where run-on-wayland.sh's window rules put the targets: one on each output.
const QPoint kTargetA(100, 100);
const QPoint kTargetB(1500, 150);

const QString kEntryWritten = QStringLiteral("本程序已为当前位置的自己写入桌面项");
const QString kNotAllowed =
    QStringLiteral("注意：KDE Plasma 只允许桌面项中写有 X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input");

// Alternating windows, every kind of click, positions spread over each window.
const Step kSteps[] = {{0, 1, false, {40, 30}},  {1, 3, false, {300, 60}}, {0, 1, true, {200, 120}},
                       {1, 3, true, {60, 200}},  {0, 3, false, {120, 90}}, {1, 1, true, {250, 40}},
                       {0, 3, true, {20, 220}},  {1, 1, false, {10, 10}},  {0, 1, false, {330, 150}},
                       {1, 3, false, {150, 150}}};

int Mentions(qint64 pid, const QString& text) {
    return static_cast<int>(AccessibleTree(pid).filter(text).size());
}

// Each window got exactly its own clicks of the whole passes, in step order, each press followed by its
// release at the step's position on the window.
void ExpectEveryClickInPlace(Target (&targets)[2], int passes) {
    for (int t = 0; t < 2; ++t) {
        std::vector<ButtonEvent> wanted;
        for (int pass = 0; pass < passes; ++pass)
            for (const Step& step : kSteps) {
                if (step.target != t)
                    continue;
                for (int c = 0; c < (step.twice ? 2 : 1); ++c) {
                    wanted.push_back({true, step.button, step.offset.x(), step.offset.y()});
                    wanted.push_back({false, step.button, step.offset.x(), step.offset.y()});
                }
            }
        const auto& got = targets[t].Events();
        ASSERT_EQ(got.size(), wanted.size()) << "target " << t;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].press, wanted[i].press) << "target " << t << " event " << i;
            EXPECT_EQ(got[i].button, wanted[i].button) << "target " << t << " event " << i;
            EXPECT_EQ(QPoint(got[i].x, got[i].y), QPoint(wanted[i].x, wanted[i].y))
                << "target " << t << " event " << i;
        }
    }
}

// The person's keyboard: kwin's fake input for this test, which writes its own desktop entry first as the
// program does.
class Keyboard {
public:
    Keyboard() {
        QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        KdeFakeInputEntry::Ensure("pointrel-test", self.toStdString());
        WaitFor([&] { return Connect(); }, 5000);
    }
    ~Keyboard() {
        if (m_input)
            org_kde_kwin_fake_input_destroy(m_input);
        if (m_display)
            wl_display_disconnect(m_display);
    }
    bool Ready() const { return m_input != nullptr; }
    // Presses and releases the key; true once kwin has handled both.
    bool Tap(uint32_t key) {
        for (const uint32_t state : {1u, 0u}) {
            org_kde_kwin_fake_input_keyboard_key(m_input, key, state);
            if (wl_display_roundtrip(m_display) < 0)
                return false;
        }
        return true;
    }

private:
    bool Connect() {
        if (m_display)
            wl_display_disconnect(m_display);
        m_display = wl_display_connect(nullptr);
        if (!m_display)
            return false;
        static const wl_registry_listener listener = {
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
                if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
                    *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
                        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry* registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(registry, &listener, &m_input);
        wl_display_roundtrip(m_display);
        wl_registry_destroy(registry);
        if (!m_input) {
            wl_display_disconnect(m_display);
            m_display = nullptr;
            return false;
        }
        org_kde_kwin_fake_input_authenticate(m_input, "pointrel-test", "the tests' keyboard");
        return wl_display_roundtrip(m_display) >= 0;
    }
    wl_display* m_display = nullptr;
    org_kde_kwin_fake_input* m_input = nullptr;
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

// Whether the main window is on the screen, as a screen reader sees it.
bool WindowShowing(qint64 pid) {
    return !AccessibleTree(pid)
                .filter(QRegularExpression(QStringLiteral("^(frame|filler)\\|Pointrel\\|.*showing")))
                .isEmpty();
}

std::size_t ExpectedPresses(int target, int passes) {
    std::size_t n = 0;
    for (const Step& step : kSteps)
        n += step.target == target ? (step.twice ? 2u : 1u) * static_cast<std::size_t>(passes) : 0u;
    return n;
}

// Runs the program's cycle for whole passes, stops it, and checks that each window got every click of
// those passes at its place and none after the stop.
void ExpectPassesClickedAndStopped(Program& program, Target (&targets)[2], int passes) {
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            return targets[0].Presses() >= ExpectedPresses(0, passes) &&
                   targets[1].Presses() >= ExpectedPresses(1, passes);
        },
        (passes + 3) * 2000))
        << "clicks lost: " << targets[0].Presses() << " and " << targets[1].Presses() << " of "
        << ExpectedPresses(0, passes) << " and " << ExpectedPresses(1, passes) << "\n"
        << AccessibleTree(program.Pid()).join('\n').toStdString();
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    const std::size_t atStop[2] = {targets[0].Events().size(), targets[1].Events().size()};
    QThread::msleep(4500); // two periods
    EXPECT_EQ(targets[0].Events().size(), atStop[0]) << "clicks after the stop";
    EXPECT_EQ(targets[1].Events().size(), atStop[1]) << "clicks after the stop";
    // A stop can only have come between whole passes here.
    ExpectEveryClickInPlace(targets, static_cast<int>(targets[0].Presses() / ExpectedPresses(0, 1)));
}

// Starts the program with its data folder under a file, where no desktop entry can be made: kwin offers
// it no fake input.
void StartWithoutEntry(Program& program, const QStringList& environment = {}) {
    QFile blocker(QDir(program.Folder()).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    program.Start(QStringList{QStringLiteral("XDG_DATA_HOME=%1/data").arg(blocker.fileName())} + environment);
}
} // namespace

TEST(KwinFakeInput, ACopyWritesItsEntrySaysSoOnceAndClicksWindowsOnBothOutputs) {
    Target targets[2] = {Target(QStringLiteral("target-a"), kTargetA),
                         Target(QStringLiteral("target-b"), kTargetB)};
    ASSERT_TRUE(targets[0].Ready() && targets[1].Ready());
    Program program;
    QString sql;
    int n = 0;
    for (const Step& step : kSteps)
        sql += Row(++n, targets[step.target].Where()->topLeft() + step.offset, step.button, step.twice);
    program.Sql(sql + Settings(2));
    const QString entry =
        QString::fromStdString(KdeFakeInputEntry::PathFor(program.Executable().toStdString()));
    ASSERT_FALSE(QFile::exists(entry));

    // kwin rereads the applications folders at most every 1.5 s, at a program's connection. With the
    // targets' connections long past, the program's own first connection makes kwin read them, just
    // before the program writes its entry: the entry shows only to a try 1.5 s later.
    QThread::msleep(1600);
    program.Start();
    ASSERT_TRUE(WaitFor([&] { return Mentions(program.Pid(), kEntryWritten) > 0; }, 20000))
        << AccessibleTree(program.Pid()).join('\n').toStdString();
    EXPECT_GT(Mentions(program.Pid(), entry), 0) << "the notice does not name the entry";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"%1\"\n").arg(program.Executable())))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")));

    ExpectPassesClickedAndStopped(program, targets, 3);

    // The next start of the same copy finds its entry: it clicks and says nothing of it.
    ASSERT_EQ(program.Command({QStringLiteral("--quit")}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return !program.Running(); }, 5000));
    program.Start();
    ASSERT_TRUE(WaitFor(
        [&] { return AccessibleTree(program.Pid()).filter(QStringLiteral("添加")).size() > 0; }, 20000));
    QThread::msleep(1000);
    EXPECT_EQ(Mentions(program.Pid(), kEntryWritten), 0) << "the notice came again";
    const std::size_t before = targets[0].Presses();
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return targets[0].Presses() >= before + ExpectedPresses(0, 1); }, 8000))
        << "the second start does not click";
    program.Command({QStringLiteral("--run")});
}

// Without fake input the copy clicks through the desktop portal's remote desktop (Plasma 5.27 asks a
// program of the system nothing), on both outputs at the steps' places: the portal takes every motion
// from one corner whatever screen it names, so a wrong corner would put one output's clicks on the other.
TEST(KwinPortal, WithoutItsEntryTheCopyClicksWindowsOnBothOutputsThroughThePortal) {
    Target targets[2] = {Target(QStringLiteral("target-a"), kTargetA),
                         Target(QStringLiteral("target-b"), kTargetB)};
    ASSERT_TRUE(targets[0].Ready() && targets[1].Ready());
    Program program;
    QString sql;
    int n = 0;
    for (const Step& step : kSteps)
        sql += Row(++n, targets[step.target].Where()->topLeft() + step.offset, step.button, step.twice);
    program.Sql(sql + Settings(2));
    StartWithoutEntry(program);
    ASSERT_TRUE(WaitFor([&] { return WindowShowing(program.Pid()); }, 20000))
        << AccessibleTree(program.Pid()).join('\n').toStdString();
    EXPECT_EQ(Mentions(program.Pid(), kNotAllowed), 0) << "the portal was not taken";
    ExpectPassesClickedAndStopped(program, targets, 2);
    EXPECT_EQ(Mentions(program.Pid(), QStringLiteral("注意")), 0) << "a refusal showed";
}

// Where no portal serves either (a session that names no desktop the program knows a portal for), the
// start says what to do, and the window stays for editing.
TEST(KwinPortal, WithoutEntryOrPortalTheStartSaysWhatToDoAndKeepsTheWindow) {
    Program program;
    program.Sql(Row(1, QPoint(200, 200), 1, false) + Settings(2));
    StartWithoutEntry(program, {QStringLiteral("XDG_CURRENT_DESKTOP=Other")});
    ASSERT_TRUE(WaitFor([&] { return Mentions(program.Pid(), kNotAllowed) > 0; }, 20000))
        << AccessibleTree(program.Pid()).join('\n').toStdString();
    EXPECT_GT(Mentions(program.Pid(), QStringLiteral("请安装本程序后从应用菜单启动它")), 0);
    EXPECT_GT(Mentions(program.Pid(), QStringLiteral("xdg-desktop-portal-kde")), 0);
    EXPECT_GT(AccessibleTree(program.Pid())
                  .filter(QRegularExpression(QStringLiteral("^push button\\|添加\\|")))
                  .size(),
              0);
    EXPECT_EQ(program.Command({QStringLiteral("--quit")}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return !program.Running(); }, 5000));
}

// F1 to F4 through the desktop portal's global shortcuts, pressed on kwin's keyboard while another
// window has the focus: F2 starts and stops the cycle, F1 starts and ends capture over the overlay, F3
// hides and shows the window, F4 ends the program.
TEST(KwinGlobalKeys, F1ToF4ActThroughTheDesktopPortal) {
    Target target(QStringLiteral("target-a"), kTargetA);
    ASSERT_TRUE(target.Ready());
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.Ready()) << "kwin offers the test no fake input";
    Program program;
    program.Sql(Row(1, kTargetA + QPoint(50, 60), 1, false) + Settings(1));
    program.Start();
    ASSERT_TRUE(WaitFor([&] { return WindowShowing(program.Pid()); }, 20000))
        << AccessibleTree(program.Pid()).join('\n').toStdString();
    // The program asks the portal for the keys as it starts; the answer takes a moment.
    QThread::msleep(1500);

    ASSERT_TRUE(keyboard.Tap(KEY_F2));
    EXPECT_TRUE(WaitFor([&] { return target.Presses() >= 2; }, 6000)) << "F2 started nothing";
    ASSERT_TRUE(keyboard.Tap(KEY_F2));
    QThread::msleep(300);
    const std::size_t atStop = target.Presses();
    QThread::msleep(2500);
    EXPECT_EQ(target.Presses(), atStop) << "F2 did not stop the cycle";

    // Capture: the fields follow the pointer over the overlay until F1 again.
    auto mouse = KwinFakeInputPointer::Create();
    ASSERT_TRUE(mouse);
    ASSERT_TRUE(keyboard.Tap(KEY_F1));
    QThread::msleep(500);
    // A busy kwin (two outputs drawn at scale 2 in software) may take longer than the bounded wait.
    ASSERT_TRUE(mouse->MoveTo({1700, 640}));
    mouse->WaitUntilDelivered(PointerButton::Left);
    EXPECT_TRUE(WaitForFields(program.Pid(), {1700, 640})) << "F1 started no capture";
    ASSERT_TRUE(keyboard.Tap(KEY_F1));
    QThread::msleep(500);
    mouse->MoveTo({300, 700});
    mouse->WaitUntilDelivered(PointerButton::Left);
    QThread::msleep(600);
    EXPECT_TRUE(WaitForFields(program.Pid(), {1700, 640}, 1000)) << "F1 did not end capture";

    ASSERT_TRUE(keyboard.Tap(KEY_F3));
    EXPECT_TRUE(WaitFor([&] { return !WindowShowing(program.Pid()); }, 5000)) << "F3 did not hide the window";
    ASSERT_TRUE(keyboard.Tap(KEY_F3));
    EXPECT_TRUE(WaitFor([&] { return WindowShowing(program.Pid()); }, 5000)) << "F3 did not show the window";

    ASSERT_TRUE(keyboard.Tap(KEY_F4));
    EXPECT_TRUE(WaitFor([&] { return !program.Running(); }, 5000)) << "F4 did not end the program";
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariable("POINTREL_COMPOSITOR") != QLatin1String("kwin")) {
        std::fprintf(stderr, "run this through tests/wayland/run-on-wayland.sh --compositor kwin\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
