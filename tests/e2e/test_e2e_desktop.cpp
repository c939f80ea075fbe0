// The built program on a real X server with a tray host: the global hot keys pressed while another
// window has the focus, whatever the lock keys; the notification icon and its menu; the window's
// visibility across starts; a second start; start with the system.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

// X11 after Qt: its macros clash with Qt's names.
#include "E2eSupport.h"

using namespace e2e;

namespace {
const QRect kTarget(0, 0, 320, 220);

QString SettingsRow(const char* according = "1", const char* period = "3") {
    return QStringLiteral(
               "INSERT INTO configuration_table VALUES ('%1','0','0','Pointrel','0','0','%2','0','0')")
        .arg(QString::fromLatin1(period), QString::fromLatin1(according));
}

bool Becomes(const Sandbox& sandbox, const char* field, const char* value, int timeoutMs = 3000) {
    return WaitFor(
        [&] {
            return sandbox.Value(QStringLiteral("SELECT %1 FROM configuration_table")
                                     .arg(QString::fromLatin1(field))) == QString::fromLatin1(value);
        },
        timeoutMs);
}

bool Shown(const XConnection& x, qint64 pid) {
    for (const Window w : x.WindowsOf(pid))
        if (x.Geometry(w).width() > 400)
            return true;
    return false;
}

// The program's icon in the tray host: a small window of the process, deeper in the tree.
std::optional<QRect> TrayIcon(const XConnection& x, qint64 pid) {
    for (const Window w : x.WindowsOf(pid, 6)) {
        const QRect r = x.Geometry(w);
        if (r.width() <= 64 && r.height() <= 64)
            return r;
    }
    return std::nullopt;
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(target.Ready()); }
    void TearDown() override {
        x.SetLock(XK_Num_Lock, false);
        x.SetLock(XK_Caps_Lock, false);
        if (program) {
            program->kill();
            program->waitForFinished();
        }
    }
    void Launch(const QString& steps, const QString& settings = SettingsRow()) {
        sandbox.Sql(steps + settings);
        program = sandbox.Launch();
        window = WaitForWindow(x, program->processId());
        ASSERT_TRUE(window);
        QThread::msleep(300); // the first paint and the visibility it restores
    }
    // Moves the focus to the click target, away from the program.
    void FocusElsewhere() {
        XSetInputFocus(x.get(),
                       x.WindowsOf(target.Pid()).empty() ? PointerRoot : x.WindowsOf(target.Pid()).front(),
                       RevertToPointerRoot, CurrentTime);
        XSync(x.get(), False);
    }
    XConnection x;
    ClickTarget target{kTarget};
    Sandbox sandbox;
    std::unique_ptr<QProcess> program;
    std::optional<MainWindow> window;
};

const char* kOneStep = "INSERT INTO record_table VALUES ('01','a','40','50','0','单击鼠标\\0','左键\\1');";
} // namespace

TEST_F(Desktop, F2StartsAndStopsFromAnotherWindowWithNumLockAndCapsLockOn) {
    Launch(kOneStep);
    x.SetLock(XK_Num_Lock, true);
    x.SetLock(XK_Caps_Lock, true);
    FocusElsewhere();
    x.PressKey(XK_F2);
    ASSERT_TRUE(Becomes(sandbox, "perform_parameter", "1"));
    ASSERT_TRUE(WaitFor([&] { return target.Presses().size() >= 1; }, 5000));
    x.PressKey(XK_F2);
    ASSERT_TRUE(Becomes(sandbox, "perform_parameter", "0"));
    const std::size_t clicks = target.Presses().size();
    QThread::msleep(3500);
    EXPECT_EQ(target.Presses().size(), clicks);
}

TEST_F(Desktop, AHeldF2ActsOnce) {
    sandbox.Sql("CREATE TABLE writes (n INTEGER); INSERT INTO writes VALUES (0);"
                "CREATE TRIGGER count_writes AFTER UPDATE OF perform_parameter ON configuration_table "
                "BEGIN UPDATE writes SET n = n + 1; END");
    Launch(kOneStep);
    const QString before = sandbox.Value("SELECT n FROM writes"); // the start-up restore wrote once
    FocusElsewhere();
    const KeyCode f2 = XKeysymToKeycode(x.get(), XK_F2);
    XTestFakeKeyEvent(x.get(), f2, True, CurrentTime);
    XSync(x.get(), False);
    QThread::msleep(1500); // the server repeats the held key
    XTestFakeKeyEvent(x.get(), f2, False, CurrentTime);
    XSync(x.get(), False);
    QThread::msleep(500);
    EXPECT_EQ(sandbox.Value("SELECT n FROM writes").toInt(), before.toInt() + 1);
    EXPECT_EQ(sandbox.Value("SELECT perform_parameter FROM configuration_table"), "1");
}

TEST_F(Desktop, F1CapturesF3HidesAndShowsF4EndsAndLeavesNoKeyGrabbed) {
    Launch(kOneStep);
    FocusElsewhere();
    x.PressKey(XK_F1);
    XTestFakeMotionEvent(x.get(), DefaultScreen(x.get()), 123, 77, CurrentTime);
    XSync(x.get(), False);
    QThread::msleep(400);
    x.PressKey(XK_F1); // ends capture where the pointer stands
    EXPECT_TRUE(WaitForAccessible(program->processId(), "text", "x轴|123"));
    EXPECT_TRUE(WaitForAccessible(program->processId(), "text", "y轴|77"));

    x.PressKey(XK_F3);
    ASSERT_TRUE(WaitFor([&] { return !Shown(x, program->processId()); }, 3000));
    EXPECT_TRUE(Becomes(sandbox, "according_to", "0"));
    x.PressKey(XK_F3);
    ASSERT_TRUE(WaitFor([&] { return Shown(x, program->processId()); }, 3000));
    EXPECT_TRUE(Becomes(sandbox, "according_to", "1"));

    x.PressKey(XK_F4);
    ASSERT_TRUE(program->waitForFinished(3000));
    EXPECT_EQ(program->exitCode(), 0);
    // F4 is free again: another client can take it.
    static bool refused = false;
    refused = false;
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
        refused = refused || e->error_code == BadAccess;
        return 0;
    });
    const KeyCode f4 = XKeysymToKeycode(x.get(), XK_F4);
    XGrabKey(x.get(), f4, 0, DefaultRootWindow(x.get()), False, GrabModeAsync, GrabModeAsync);
    XSync(x.get(), False);
    XUngrabKey(x.get(), f4, 0, DefaultRootWindow(x.get()));
    XSync(x.get(), False);
    XSetErrorHandler(previous);
    EXPECT_FALSE(refused);
}

// The command line does what F1 to F4 do, for scripts and for desktops without global keys.
TEST_F(Desktop, TheCommandsCaptureRunHideShowAndEnd) {
    QString err;
    EXPECT_EQ(sandbox.Command({QStringLiteral("--run")}, &err), 1) << "nothing runs yet";
    EXPECT_TRUE(err.contains(QStringLiteral("没有在运行"))) << err.toStdString();
    Launch(kOneStep);

    EXPECT_EQ(sandbox.Command({QStringLiteral("--capture")}), 0);
    XTestFakeMotionEvent(x.get(), DefaultScreen(x.get()), 321, 88, CurrentTime);
    XSync(x.get(), False);
    QThread::msleep(400);
    EXPECT_EQ(sandbox.Command({QStringLiteral("--capture")}), 0);
    EXPECT_TRUE(WaitForAccessible(program->processId(), "text", "x轴|321"));
    EXPECT_TRUE(WaitForAccessible(program->processId(), "text", "y轴|88"));

    EXPECT_EQ(sandbox.Command({QStringLiteral("--run")}), 0);
    ASSERT_TRUE(Becomes(sandbox, "perform_parameter", "1"));
    ASSERT_TRUE(WaitFor([&] { return target.Presses().size() >= 1; }, 5000));
    EXPECT_EQ(sandbox.Command({QStringLiteral("--run")}), 0);
    ASSERT_TRUE(Becomes(sandbox, "perform_parameter", "0"));
    const std::size_t clicks = target.Presses().size();
    QThread::msleep(3500);
    EXPECT_EQ(target.Presses().size(), clicks) << "clicks after the stop";

    EXPECT_EQ(sandbox.Command({QStringLiteral("--window")}), 0);
    ASSERT_TRUE(WaitFor([&] { return !Shown(x, program->processId()); }, 3000));
    EXPECT_EQ(sandbox.Command({QStringLiteral("--window")}), 0);
    ASSERT_TRUE(WaitFor([&] { return Shown(x, program->processId()); }, 3000));

    EXPECT_EQ(sandbox.Command({QStringLiteral("--quit")}), 0);
    ASSERT_TRUE(program->waitForFinished(3000));
    EXPECT_EQ(program->exitCode(), 0);
}

// A list moves between machines as a file: exported from the running copy, imported into it (its list
// shows the new step), and with no copy running straight from and into the database file.
TEST_F(Desktop, ExportAndImportFromTheCommandLine) {
    Launch(kOneStep);
    QTemporaryDir files;
    const QString list = files.filePath(QStringLiteral("列表.csv"));
    QString err;
    ASSERT_EQ(sandbox.Command({QStringLiteral("--export"), list}, &err), 0) << err.toStdString();
    QFile exported(list);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(exported.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("01,a,40,50,0,单击鼠标,左键"))) << text.toStdString();

    // The same list again: order 01 is there already, nothing is stored, the reason names the line.
    EXPECT_EQ(sandbox.Command({QStringLiteral("--import"), list}, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("第2行"))) << err.toStdString();
    const QString other = files.filePath(QStringLiteral("other.csv"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("顺序,内容,x轴,y轴,延时,执行状态,执行方式\r\n02,\"导入, 的\",60,70,0,双击鼠标,右键\r\n");
    file.close();
    ASSERT_EQ(sandbox.Command({QStringLiteral("--import"), other}, &err), 0) << err.toStdString();
    EXPECT_TRUE(WaitForAccessible(program->processId(), "table cell", "导入, 的"))
        << "the list follows the import";

    // Nothing running: on the file itself.
    EXPECT_EQ(sandbox.Command({QStringLiteral("--quit")}), 0);
    ASSERT_TRUE(program->waitForFinished(5000));
    sandbox.Sql(QStringLiteral("DELETE FROM record_table"));
    ASSERT_EQ(sandbox.Command({QStringLiteral("--import"), list}, &err), 0) << err.toStdString();
    EXPECT_EQ(sandbox.Value(QStringLiteral("SELECT Str_execution FROM record_table WHERE Serialnumber='01'")),
              QStringLiteral("单击鼠标\\0"));
}

TEST_F(Desktop, TheIconsMenuHidesAndItsDoubleClickShows) {
    Launch(kOneStep);
    std::optional<QRect> icon;
    ASSERT_TRUE(WaitFor([&] { return (icon = TrayIcon(x, program->processId())).has_value(); }, 5000))
        << "the icon is in the tray host";
    x.ClickAt(icon->center(), 3); // the menu opens at the pointer
    QThread::msleep(400);
    x.PressKey(XK_Down); // 显示
    x.PressKey(XK_Down); // 隐藏
    x.PressKey(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return !Shown(x, program->processId()); }, 3000));
    EXPECT_TRUE(Becomes(sandbox, "according_to", "0"));
    x.ClickAt(icon->center());
    x.ClickAt(icon->center());
    ASSERT_TRUE(WaitFor([&] { return Shown(x, program->processId()); }, 3000));
    EXPECT_TRUE(Becomes(sandbox, "according_to", "1"));

    // Hidden through the menu, the window comes back at the first press of F3.
    x.ClickAt(icon->center(), 3);
    QThread::msleep(400);
    x.PressKey(XK_Down);
    x.PressKey(XK_Down);
    x.PressKey(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return !Shown(x, program->processId()); }, 3000));
    FocusElsewhere();
    x.PressKey(XK_F3);
    EXPECT_TRUE(WaitFor([&] { return Shown(x, program->processId()); }, 3000)) << "one press shows it";
    EXPECT_TRUE(Becomes(sandbox, "according_to", "1"));
}

TEST_F(Desktop, AWindowHiddenAtExitStartsHiddenAndASecondStartBringsItBack) {
    sandbox.Sql(QString::fromLatin1(kOneStep) + SettingsRow("0"));
    program = sandbox.Launch();
    ASSERT_TRUE(WaitFor([&] { return TrayIcon(x, program->processId()).has_value(); }, 5000));
    QThread::msleep(500);
    EXPECT_FALSE(Shown(x, program->processId())) << "hidden again at its first paint";

    auto second = sandbox.Launch();
    const auto box = WaitForWindow(x, second->processId());
    ASSERT_TRUE(box);
    EXPECT_TRUE(WaitForAccessible(second->processId(), "label", "注意：程序已在运行中,请勿重复打开！"));
    x.PressKey(XK_Return, box->window);
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return Shown(x, program->processId()); }, 3000))
        << "the first copy shows itself";
    EXPECT_TRUE(Becomes(sandbox, "according_to", "1"));
}

TEST_F(Desktop, WithoutATrayHostTheWindowStaysReachable) {
    // Only the tray host of this test's display: a person's own desktop keeps its tray.
    QProcess::execute(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("for p in $(pgrep -x trayer); do "
                                              "tr '\\0' '\\n' < /proc/$p/environ | "
                                              "grep -qx \"DISPLAY=$DISPLAY\" && kill $p; done")});
    QThread::msleep(300);
    sandbox.Sql(QString::fromLatin1(kOneStep) + SettingsRow("0"));
    program = sandbox.Launch();
    QThread::msleep(1500);
    // Minimised, never withdrawn: under a window manager it is iconified onto the taskbar, without
    // one it stays on the screen.
    const Atom wmState = XInternAtom(x.get(), "WM_STATE", False);
    bool reachable = !x.WindowsOf(program->processId()).empty();
    if (!reachable && x.HasWindowManager()) {
        // Iconified windows are unmapped: look for the client by its WM_STATE.
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(x.get(), DefaultRootWindow(x.get()), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && !reachable; ++i) {
            Window r2 = 0, p2 = 0, *inner = nullptr;
            unsigned n2 = 0;
            XQueryTree(x.get(), children[i], &r2, &p2, &inner, &n2);
            for (unsigned j = 0; j < n2; ++j) {
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(x.get(), inner[j], wmState, 0, 2, False, wmState, &type, &format,
                                       &items, &after, &data) == Success &&
                    data) {
                    const long state = *reinterpret_cast<long*>(data);
                    XFree(data);
                    if (state == IconicState && x.Title(inner[j]) == "Pointrel")
                        reachable = true;
                }
            }
            if (inner)
                XFree(inner);
        }
        if (children)
            XFree(children);
    }
    // The tray host comes back for the tests after this one.
    // (Its output goes nowhere: a process that kept the test's pipes would keep the test from ending.)
    QProcess trayer;
    trayer.setProgram(QStringLiteral("trayer"));
    trayer.setArguments(
        {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120", "--height", "24"});
    trayer.setStandardOutputFile(QProcess::nullDevice());
    trayer.setStandardErrorFile(QProcess::nullDevice());
    trayer.startDetached();
    EXPECT_TRUE(reachable);
}

TEST_F(Desktop, TheAutostartEntryFromAHostileFolderRunsExactlyTheExecutable) {
    // A "%" or a backslash in the folder is refused before any entry is written (the launchers refuse
    // them): the window and unit tests see to that.
    Sandbox hostile(true, QStringLiteral("my \"pro$grams\" `x` 'it' 新"));
    hostile.Sql(QString::fromLatin1(kOneStep) + SettingsRow());
    program = hostile.Launch();
    window = WaitForWindow(x, program->processId());
    ASSERT_TRUE(window);
    QThread::msleep(300);
    x.ClickAt(window->Center(Idc::Autostart));
    const QString entry = QDir(hostile.ConfigFolder()).filePath(QStringLiteral("autostart/Tessaryn.desktop"));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(entry); }, 3000));
    EXPECT_TRUE(Becomes(hostile, "program_since", "1"));
    // A launcher that follows the Desktop Entry Specification starts it: the copy it starts is this
    // executable (and, finding the first copy running, says so).
    QProcess launcher;
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.setStandardErrorFile(QProcess::nullDevice());
    launcher.start(QStringLiteral("gio"), {QStringLiteral("launch"), entry});
    launcher.waitForFinished(5000);
    bool found = false;
    WaitFor(
        [&] {
            for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                if (pid.toLongLong() == 0 || pid.toLongLong() == program->processId())
                    continue;
                if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() ==
                    hostile.Executable()) {
                    found = true;
                    ::kill(pid.toInt(), SIGKILL);
                }
            }
            return found;
        },
        5000);
    EXPECT_TRUE(found);
    x.ClickAt(window->Center(Idc::Autostart));
    EXPECT_TRUE(WaitFor([&] { return !QFile::exists(entry); }, 3000));
}

POINTREL_E2E_TEST_MAIN
