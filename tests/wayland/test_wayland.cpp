// The program on a Wayland desktop (headless sway, started by run-on-wayland.sh): its clicks through the
// compositor's virtual pointer reach native Wayland windows and X11 windows under Xwayland, none lost;
// a stop holds between two clicks; capture reads the pointer through the overlay; the command line
// drives the running copy.
#include "WaylandSupport.h"
#include "platform/wayland/WaylandPointer.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <numeric>
#include <set>

using namespace wl;

namespace {

// Alternating windows, every kind of click, positions spread over each window.
const Step kSteps[] = {{0, 1, false, {40, 30}},  {1, 3, false, {300, 60}}, {0, 1, true, {200, 120}},
                       {1, 3, true, {60, 200}},  {0, 3, false, {120, 90}}, {1, 1, true, {250, 40}},
                       {0, 3, true, {20, 220}},  {1, 1, false, {10, 10}},  {0, 1, false, {330, 150}},
                       {1, 3, false, {150, 150}}};

bool Sway(const QString& command) {
    QProcess msg;
    msg.start(QStringLiteral("swaymsg"), {command});
    msg.waitForFinished(10000);
    return msg.exitCode() == 0;
}

// The program's window out of the way of the targets: the bottom right corner.
bool MoveProgramAside(Program& program) {
    if (!WaitFor([&] { return program.Window().has_value(); }, 15000))
        return false;
    Sway(QStringLiteral("[pid=%1] move absolute position 715 500").arg(program.Pid()));
    return WaitFor(
        [&] { return program.Window() && program.Window()->content.topLeft() == QPoint(715, 500); }, 5000);
}

bool WaitForFields(qint64 pid, QPoint at, int timeoutMs = 10000) {
    return WaitFor(
        [&] {
            const QStringList tree = AccessibleTree(pid);
            return tree.filter(QRegularExpression(QStringLiteral("^text\\|x轴\\|%1\\|").arg(at.x()))).size() >
                       0 &&
                   tree.filter(QRegularExpression(QStringLiteral("^text\\|y轴\\|%1\\|").arg(at.y()))).size() >
                       0;
        },
        timeoutMs);
}
} // namespace

TEST(WaylandClicks, EveryZeroDelayClickLandsOnTheRightNativeWindowAndStopEndsThem) {
    Target targets[2] = {Target(QStringLiteral("target-a")), Target(QStringLiteral("target-b"))};
    ASSERT_TRUE(targets[0].Ready() && targets[1].Ready());
    const QRect where[2] = {*targets[0].Where(), *targets[1].Where()};
    ASSERT_FALSE(where[0].intersects(where[1]));
    Program program;
    QString sql;
    int n = 0;
    for (const Step& step : kSteps)
        sql += Row(++n, where[step.target].topLeft() + step.offset, step.button, step.twice);
    program.Sql(sql + Settings(2));
    program.Start();
    ASSERT_TRUE(MoveProgramAside(program));
    for (const Step& step : kSteps)
        ASSERT_FALSE(program.Window()->content.contains(where[step.target].topLeft() + step.offset));

    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    constexpr int kPasses = 3;
    std::size_t expected[2] = {0, 0};
    for (const Step& step : kSteps)
        expected[step.target] += (step.twice ? 2u : 1u) * kPasses;
    ASSERT_TRUE(
        WaitFor([&] { return targets[0].Presses() >= expected[0] && targets[1].Presses() >= expected[1]; },
                (kPasses + 3) * 2000))
        << "clicks lost: " << targets[0].Presses() << " and " << targets[1].Presses() << " of " << expected[0]
        << " and " << expected[1];
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    const std::size_t atStop[2] = {targets[0].Events().size(), targets[1].Events().size()};
    QThread::msleep(4500); // two periods
    EXPECT_EQ(targets[0].Events().size(), atStop[0]) << "clicks after the stop";
    EXPECT_EQ(targets[1].Events().size(), atStop[1]) << "clicks after the stop";

    // Each window got exactly its own clicks, in step order, each press followed by its release at the
    // step's position on the window. (A stop can only have come between whole passes here.)
    for (int t = 0; t < 2; ++t) {
        std::vector<ButtonEvent> wanted;
        const std::size_t passes = targets[t].Presses() * kPasses / expected[t];
        for (std::size_t pass = 0; pass < passes; ++pass)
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

TEST(WaylandClicks, AStopBetweenTwoClicksHoldsTheSecond) {
    Target targets[2] = {Target(QStringLiteral("target-a")), Target(QStringLiteral("target-b"))};
    ASSERT_TRUE(targets[0].Ready() && targets[1].Ready());
    Program program;
    program.Sql(Row(1, targets[0].Where()->topLeft() + QPoint(50, 50), 1, false) +
                Row(2, targets[1].Where()->topLeft() + QPoint(50, 50), 1, false, 3) + Settings(4));
    program.Start();
    ASSERT_TRUE(MoveProgramAside(program));
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    // The first pass comes a period after the start; its second click three seconds after its first.
    ASSERT_TRUE(WaitFor([&] { return targets[0].Presses() == 1; }, 8000));
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    QThread::msleep(4500);
    EXPECT_EQ(targets[1].Presses(), 0u) << "the second click came after the stop";
}

// Xwayland learns where the pointer is from the motion after it entered: a click that came with the
// pointer from another window was lost until the move said it twice. The program has the display sway
// gives its programs: without it, it cannot see when Xwayland took a click, and on a busy machine the
// move to the native window overtook the double click before it (lost in 4 of 24 runs).
TEST(WaylandClicks, AnX11WindowUnderXwaylandGetsEveryClickAlsoComingFromANativeWindow) {
    const QString display = qEnvironmentVariable("POINTREL_X_DISPLAY");
    ASSERT_FALSE(display.isEmpty()) << "the session has no Xwayland";
    Target native(QStringLiteral("target-a"));
    Target x11(QRect(40, 60, 300, 160), display);
    ASSERT_TRUE(native.Ready() && x11.Ready());
    const QRect where = *x11.Where();
    const QRect nativeWhere = *native.Where();
    // The X11 window floats over the tiled native one; the native click is beside it.
    ASSERT_FALSE(where.contains(nativeWhere.topLeft() + QPoint(20, 20)));
    Program program;
    program.Sql(Row(1, where.topLeft() + QPoint(30, 40), 1, false) +
                Row(2, where.topLeft() + QPoint(200, 100), 3, true) +
                Row(3, nativeWhere.topLeft() + QPoint(20, 20), 1, false) +
                Row(4, where.topLeft() + QPoint(100, 20), 1, false) + Settings(2));
    program.Start({QStringLiteral("DISPLAY=") + display}); // as sway gives it to the programs it runs
    ASSERT_TRUE(MoveProgramAside(program));
    ASSERT_FALSE(program.Window()->content.intersects(where));
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    // Two passes: 4 presses on the X11 window and 1 on the native one each.
    ASSERT_TRUE(WaitFor([&] { return x11.Presses() >= 8 && native.Presses() >= 2; }, 10000))
        << x11.Presses() << " of 8 presses on the X11 window, " << native.Presses()
        << " of 2 on the native one";
    program.Command({QStringLiteral("--run")});
    // X11 targets print root positions: Xwayland's root is the compositor's layout.
    const QPoint pass[] = {where.topLeft() + QPoint(30, 40), where.topLeft() + QPoint(200, 100),
                           where.topLeft() + QPoint(200, 100), where.topLeft() + QPoint(100, 20)};
    const int buttons[] = {1, 3, 3, 1};
    std::vector<ButtonEvent> presses;
    for (const ButtonEvent& e : x11.Events())
        if (e.press)
            presses.push_back(e);
    // Every button event each window got, for the reader of a failure.
    QString seen;
    for (Target* target : {&x11, &native})
        for (const ButtonEvent& e : target->Events())
            seen += QStringLiteral("\n%1 %2 %3 at %4,%5 t=%6")
                        .arg(target == &x11 ? QStringLiteral("x11") : QStringLiteral("native"),
                             e.press ? QStringLiteral("press") : QStringLiteral("release"))
                        .arg(e.button)
                        .arg(e.x)
                        .arg(e.y)
                        .arg(e.time);
    SCOPED_TRACE(qPrintable(seen));
    for (std::size_t i = 0; i < 8 && i < presses.size(); ++i) {
        EXPECT_EQ(presses[i].button, buttons[i % 4]) << "press " << i;
        EXPECT_EQ(QPoint(presses[i].x, presses[i].y), pass[i % 4]) << "press " << i;
    }
}

// A real toolkit under Xwayland (GTK 3) and a native window, 1,000 zero-delay clicks alternating between
// them: Xwayland takes a press from its queue only after it has read what came before and after it, and
// a leave read before the press went out sends the press to its root window, where it is lost.
TEST(WaylandClicks, AThousandClicksAlternatingWithAGtkWindowUnderXwaylandAllLand) {
    const QString display = qEnvironmentVariable("POINTREL_X_DISPLAY");
    ASSERT_FALSE(display.isEmpty()) << "the session has no Xwayland";
    Target native(QStringLiteral("target-a"));
    Target gtk(QStringLiteral("gtk-target"), QSize(300, 160), display);
    ASSERT_TRUE(native.Ready() && gtk.Ready());
    const QRect where = *gtk.Where();
    const QRect nativeWhere = *native.Where();
    const QPoint nativeAt = nativeWhere.topLeft() + QPoint(20, 20);
    ASSERT_FALSE(where.contains(nativeAt));
    constexpr int kClicks = 1000;
    const auto gtkAt = [&](int k) { return where.topLeft() + QPoint(20 + k % 260, 30 + k % 100); };
    QString rows;
    for (int i = 0; i < kClicks; ++i)
        rows += Row(i + 1, i % 2 ? nativeAt : gtkAt(i / 2), 1, false);
    Program program;
    program.Sql(rows + Settings(10));
    program.Start({QStringLiteral("DISPLAY=") + display}); // as sway gives it to the programs it runs
    ASSERT_TRUE(MoveProgramAside(program));
    ASSERT_FALSE(program.Window()->content.intersects(where));
    ASSERT_EQ(program.Command({QStringLiteral("--run")}).exitCode, 0);
    // The first pass comes a period after the start; a pass that outlasts the period is followed by the
    // next at once, so a click lost in the first shows as the second pass's first click among the first
    // pass's own.
    const bool all = WaitFor([&] { return gtk.Presses() + native.Presses() >= kClicks; }, 60000);
    program.Command({QStringLiteral("--run")});
    ASSERT_TRUE(all) << gtk.Presses() << " presses on the GTK window, " << native.Presses()
                     << " on the native one";
    std::vector<QPoint> gtkPresses, nativePresses;
    for (const ButtonEvent& e : gtk.Events())
        if (e.press)
            gtkPresses.emplace_back(e.x, e.y);
    for (const ButtonEvent& e : native.Events())
        if (e.press)
            nativePresses.emplace_back(e.x, e.y);
    ASSERT_GE(gtkPresses.size() + nativePresses.size(), std::size_t{kClicks});
    // The first pass's GTK places in the list's order (its numbers read as text; each place once in a
    // pass): those not met were lost.
    std::vector<int> order(kClicks);
    std::iota(order.begin(), order.end(), 1);
    std::sort(order.begin(), order.end(),
              [](int a, int b) { return Row(a, {}, 1, false) < Row(b, {}, 1, false); });
    int lost = 0;
    std::size_t next = 0;
    for (const int n : order) {
        if ((n - 1) % 2)
            continue;
        if (next < gtkPresses.size() && gtkPresses[next] == gtkAt((n - 1) / 2))
            ++next;
        else
            ++lost;
    }
    std::printf("%d of %d GTK presses lost (%zu GTK, %zu native presses seen)\n", lost, kClicks / 2,
                gtkPresses.size(), nativePresses.size());
    EXPECT_EQ(lost, 0);
    EXPECT_GE(nativePresses.size(), std::size_t{kClicks / 2});
    for (std::size_t k = 0; k < nativePresses.size(); ++k)
        EXPECT_EQ(nativePresses[k], QPoint(20, 20)) << "native press " << k;
}

// Keys as a person types them, through a virtual keyboard that exists a moment before the first key.
bool Type(const QStringList& keys) {
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("300")};
    for (const QString& key : keys)
        arguments << QStringLiteral("-k") << key << QStringLiteral("-s") << QStringLiteral("150");
    QProcess wtype;
    wtype.start(QStringLiteral("wtype"), arguments);
    return wtype.waitForFinished(10000) && wtype.exitCode() == 0;
}

TEST(WaylandCapture, TheFieldsFollowThePointerOverTheOverlayAndAClickOrTheCommandEndsCapture) {
    Program program;
    program.Sql(Settings(10));
    program.Start();
    ASSERT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 15000));
    // A pointer device of the test's own, as a person's mouse; kept a moment before it moves.
    auto mouse = WaylandPointer::Create();
    ASSERT_TRUE(mouse);
    QThread::msleep(500);

    // A click on the overlay ends capture at its position.
    ASSERT_EQ(program.Command({QStringLiteral("--capture")}).exitCode, 0);
    QThread::msleep(500);
    ASSERT_TRUE(mouse->MoveTo({321, 222}) && mouse->WaitUntilDelivered(PointerButton::Left));
    EXPECT_TRUE(WaitForFields(program.Pid(), {321, 222})) << "the fields do not follow the pointer";
    ASSERT_TRUE(mouse->MoveTo({250, 150}) && mouse->Press(PointerButton::Left) &&
                mouse->Release(PointerButton::Left) && mouse->WaitUntilDelivered(PointerButton::Left));
    EXPECT_TRUE(WaitForFields(program.Pid(), {250, 150}));
    mouse->MoveTo({1000, 700});
    mouse->WaitUntilDelivered(PointerButton::Left);
    QThread::msleep(600);
    EXPECT_TRUE(WaitForFields(program.Pid(), {250, 150}, 1000)) << "capture went on after the click";

    // The command ends capture where the pointer stands, as F1 does.
    ASSERT_EQ(program.Command({QStringLiteral("--capture")}).exitCode, 0);
    QThread::msleep(500);
    mouse->MoveTo({1100, 80});
    mouse->WaitUntilDelivered(PointerButton::Left);
    EXPECT_TRUE(WaitForFields(program.Pid(), {1100, 80}));
    ASSERT_EQ(program.Command({QStringLiteral("--capture")}).exitCode, 0);
    mouse->MoveTo({600, 400});
    mouse->WaitUntilDelivered(PointerButton::Left);
    QThread::msleep(600);
    EXPECT_TRUE(WaitForFields(program.Pid(), {1100, 80}, 1000)) << "capture went on after the command";

    // Keys on the overlay count by what they type: wtype's virtual keyboard numbers its keys itself
    // (its first key has the code of Esc), so F1 typed there must still confirm, and Esc cancel.
    ASSERT_EQ(program.Command({QStringLiteral("--capture")}).exitCode, 0);
    QThread::msleep(500);
    mouse->MoveTo({650, 420});
    mouse->WaitUntilDelivered(PointerButton::Left);
    ASSERT_TRUE(WaitForFields(program.Pid(), {650, 420}));
    ASSERT_TRUE(Type({QStringLiteral("F1")}));
    mouse->MoveTo({700, 500});
    mouse->WaitUntilDelivered(PointerButton::Left);
    QThread::msleep(600);
    EXPECT_TRUE(WaitForFields(program.Pid(), {650, 420}, 1000)) << "F1 on the overlay did not confirm";
    ASSERT_EQ(program.Command({QStringLiteral("--capture")}).exitCode, 0);
    QThread::msleep(500);
    mouse->MoveTo({300, 300});
    mouse->WaitUntilDelivered(PointerButton::Left);
    ASSERT_TRUE(WaitForFields(program.Pid(), {300, 300}));
    ASSERT_TRUE(Type({QStringLiteral("Escape")}));
    EXPECT_TRUE(WaitForFields(program.Pid(), {650, 420})) << "Esc on the overlay did not put the fields back";
}

TEST(WaylandCommands, NeitherAStartNorHidingWithoutANotificationAreaPrintsAToolkitWarning) {
    Program program;
    program.Sql(Settings(10));
    program.Start({}, true);
    ASSERT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 15000));
    // Hiding puts the icon in place for a notification area that may come later.
    ASSERT_EQ(program.Command({QStringLiteral("--window")}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return !program.Window().has_value(); }, 5000));
    ASSERT_EQ(program.Command({QStringLiteral("--window")}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 5000));
    program.Process().waitForReadyRead(500);
    const QString errors = program.Errors();
    EXPECT_FALSE(errors.contains(QStringLiteral("QObject::connect"))) << errors.toStdString();
}

// A session bus of the test's own with a StatusNotifierItem host on it, as swaybar is one.
class ItemHost {
public:
    ItemHost() {
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        m_bus.waitForReadyRead(5000);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_host.setProcessEnvironment(env);
        m_host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_host.start(QStringLiteral("/usr/bin/python3"), {Staged(QStringLiteral("sni_host.py"))});
        Expect("ready", 5000);
    }
    ~ItemHost() {
        m_host.kill();
        m_host.waitForFinished();
        m_bus.kill();
        m_bus.waitForFinished();
    }
    QString Environment() const { return QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_address; }
    // Waits for a line that begins with `what`.
    bool Expect(const char* what, int ms) {
        return WaitFor(
            [&] {
                while (m_host.canReadLine())
                    if (m_host.readLine().startsWith(what))
                        return true;
                m_host.waitForReadyRead(50);
                return false;
            },
            ms);
    }
    bool Call(const QString& line) {
        m_host.write(line.toUtf8() + '\n');
        return Expect("called", 5000);
    }
    // The labels of the menu the item exports, as a host that draws it reads them.
    QString Layout() {
        m_host.write("layout\n");
        QString labels;
        WaitFor(
            [&] {
                while (m_host.canReadLine()) {
                    const QString read = QString::fromUtf8(m_host.readLine()).trimmed();
                    if (read.startsWith(QLatin1String("layout"))) {
                        labels = read.mid(7);
                        return true;
                    }
                }
                m_host.waitForReadyRead(50);
                return false;
            },
            5000);
        return labels;
    }

private:
    QProcess m_bus;
    QProcess m_host;
    QString m_address;
};

// The program started on the host's bus, its window hidden by --window once its item is there.
void StartHiddenWithItem(ItemHost& host, Program& program) {
    program.Sql(Settings(10));
    program.Start({host.Environment()});
    ASSERT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 15000));
    ASSERT_EQ(program.Command({QStringLiteral("--window")}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return !program.Window().has_value(); }, 5000));
    ASSERT_TRUE(host.Expect("registered", 5000)) << "no item registered with the host";
}

TEST(WaylandTray, ALeftClickOnTheItemHostsIconShowsTheHiddenWindow) {
    ItemHost host;
    Program program;
    ASSERT_NO_FATAL_FAILURE(StartHiddenWithItem(host, program));
    ASSERT_TRUE(host.Call(QStringLiteral("activate")));
    EXPECT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 5000))
        << "Activate did not bring the window back";
}

// swaybar asks the item to open its menu (ContextMenu) and draws none itself; on Wayland a menu needs a
// window of the program on the screen.
TEST(WaylandTray, ARightClickOnAHostThatOnlyAsksForTheMenuOpensItOverTheWindow) {
    ItemHost host;
    Program program;
    ASSERT_NO_FATAL_FAILURE(StartHiddenWithItem(host, program));
    ASSERT_TRUE(host.Call(QStringLiteral("menu")));
    ASSERT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 5000))
        << "the window did not come up for the menu";
    // The menu has the keyboard: its last item, 退出, is one key up from none.
    QThread::msleep(500);
    ASSERT_TRUE(Type({QStringLiteral("Up"), QStringLiteral("Return")}));
    EXPECT_TRUE(WaitFor([&] { return !program.Running(); }, 5000)) << "no menu took the keys";
}

// A right click on swaybar's icon while a box stands: a menu over the blocked window took the box's
// first click and marked the window urgent; the box keeps the keyboard instead.
TEST(WaylandTray, ARightClickWhileABoxStandsLeavesTheKeyboardWithTheBox) {
    ItemHost host;
    Program program;
    // A delay the period does not allow: the start refuses the list with a box.
    program.Sql(Row(1, {100, 100}, 1, false, 5) + Settings(2));
    program.Start({host.Environment()});
    ASSERT_TRUE(WaitFor([&] { return ViewsOf(program.Pid()).size() == 2; }, 15000)) << "no box";
    ASSERT_TRUE(host.Expect("registered", 5000)) << "no item registered with the host";
    ASSERT_TRUE(host.Call(QStringLiteral("menu")));
    QThread::msleep(800);
    EXPECT_EQ(ViewsOf(program.Pid()).size(), 2u) << "a menu opened over the box";
    // Each box takes Return and closes (the refused list gives two, one after the other).
    for (int box = 0; box < 3 && ViewsOf(program.Pid()).size() > 1; ++box) {
        ASSERT_TRUE(Type({QStringLiteral("Return")}));
        QThread::msleep(700);
    }
    EXPECT_EQ(ViewsOf(program.Pid()).size(), 1u) << "the boxes did not take Return";
    EXPECT_TRUE(program.Running());
}

// KDE's host and GNOME's extension read the menu the item exports and draw it themselves.
TEST(WaylandTray, TheExportedMenuCarriesTheTrayTextsAndItsClicksAct) {
    ItemHost host;
    Program program;
    program.Sql(Settings(10));
    program.Start({host.Environment()});
    ASSERT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 15000));
    ASSERT_TRUE(host.Expect("registered", 5000)) << "no item registered with the host";
    EXPECT_EQ(host.Layout(), QStringLiteral("显示|隐藏|退出"));
    ASSERT_TRUE(host.Call(QStringLiteral("click 隐藏")));
    EXPECT_TRUE(WaitFor([&] { return !program.Window().has_value(); }, 5000)) << "隐藏 left the window";
    ASSERT_TRUE(host.Call(QStringLiteral("click 显示")));
    EXPECT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 5000)) << "显示 did not show it";
    ASSERT_TRUE(host.Call(QStringLiteral("click 退出")));
    EXPECT_TRUE(WaitFor([&] { return !program.Running(); }, 5000)) << "退出 did not end the program";
}

// Boxes are transient for the window, but sway does not keep them above it: a click on the window
// raised it over the box, and the window, blocked by the box, took no key.
TEST(WaylandBoxes, AClickOnTheWindowBringsTheOpenBoxBackAboveItWithTheKeyboard) {
    Program program;
    // A delay the period does not allow: the start refuses the list with a box (the period's rule and
    // then the resume's check: two boxes, one after the other).
    program.Sql(Row(1, {100, 100}, 1, false, 5) + Settings(2));
    program.Start();
    auto mouse = WaylandPointer::Create();
    ASSERT_TRUE(mouse);
    // The window and the box; the window is the larger.
    std::vector<View> views;
    ASSERT_TRUE(WaitFor(
        [&] {
            views = ViewsOf(program.Pid());
            return views.size() == 2 && views[0].visible && views[1].visible;
        },
        15000))
        << "no box for the refused list";
    if (views[0].content.width() < views[1].content.width())
        std::swap(views[0], views[1]);
    const QRect window = views[0].content, box = views[1].content;
    const QPoint onWindow = window.topLeft() + QPoint(6, 6);
    ASSERT_FALSE(box.contains(onWindow));
    const auto boxFocused = [&] {
        for (const View& view : ViewsOf(program.Pid()))
            if (view.focused)
                return view.content.size() == box.size();
        return false;
    };
    ASSERT_TRUE(WaitFor(boxFocused, 5000)) << "the box did not have the keyboard at first";
    // A refused start from the command line while the box stands: answered, and no box more.
    QProcess run;
    run.start(program.Executable(), {QStringLiteral("--run")});
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_NE(run.exitCode(), 0);

    ASSERT_TRUE(mouse->MoveTo({onWindow.x(), onWindow.y()}) && mouse->Press(PointerButton::Left) &&
                mouse->Release(PointerButton::Left) && mouse->WaitUntilDelivered(PointerButton::Left));
    QThread::msleep(800);
    EXPECT_TRUE(WaitFor(boxFocused, 3000)) << "the window kept the keyboard over its box";
    // The box takes the key and closes; so does the one after it, which comes above the window too.
    for (int box = 0; box < 3 && ViewsOf(program.Pid()).size() > 1; ++box) {
        EXPECT_TRUE(WaitFor(boxFocused, 3000)) << "box " << box << " does not have the keyboard";
        ASSERT_TRUE(Type({QStringLiteral("Return")}));
        QThread::msleep(700);
    }
    EXPECT_EQ(ViewsOf(program.Pid()).size(), 1u) << "the boxes did not take Return";
}

TEST(WaylandCommands, WindowHidesAndShowsQuitEndsAndWithoutACopyTheySaySo) {
    Program program;
    program.Sql(Settings(10));
    // Nothing runs yet: each command says so and fails.
    for (const char* command : {"--capture", "--run", "--window", "--quit"}) {
        const auto outcome = program.Command({QString::fromLatin1(command)});
        EXPECT_NE(outcome.exitCode, 0) << command;
        EXPECT_TRUE(outcome.err.contains(QStringLiteral("没有在运行"))) << outcome.err.toStdString();
    }
    program.Start();
    ASSERT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 15000));
    // No notification area and no minimising here: the window hides for real, and comes back.
    ASSERT_EQ(program.Command({QStringLiteral("--window")}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return !program.Window().has_value(); }, 5000)) << "the window did not hide";
    ASSERT_EQ(program.Command({QStringLiteral("--window")}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 5000))
        << "the window did not come back";
    // A second start brings a hidden window back too.
    ASSERT_EQ(program.Command({QStringLiteral("--window")}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return !program.Window().has_value(); }, 5000));
    {
        QProcess second;
        second.start(program.Executable(), {});
        second.waitForStarted();
        EXPECT_TRUE(WaitFor([&] { return program.Window().has_value(); }, 10000))
            << "a second start did not bring the window back";
        second.kill();
        second.waitForFinished();
    }
    ASSERT_EQ(program.Command({QStringLiteral("--quit")}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return !program.Running(); }, 5000)) << "--quit did not end the program";
    EXPECT_EQ(program.Process().exitCode(), 0);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("POINTREL_STAGE")) {
        std::fprintf(stderr, "run this through tests/wayland/run-on-wayland.sh\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
