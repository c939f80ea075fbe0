// The built program in a real X server: the single-instance guard, the database beside the
// executable, and the window as a user sees it.
#include "storage/Connection.h"
#include "storage/DatabaseError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

// X11 after Qt: its macros clash with Qt's names.
#include "E2eSupport.h"

using namespace e2e;

namespace {
const char* kSettings =
    "INSERT INTO configuration_table VALUES ('10','0','0','Pointrel','0','0','1','0','0')";

int ExitCodeAfterOk(const XConnection& x, QProcess& process, Window box) {
    x.PressKey(XK_Return, box);
    if (!process.waitForFinished(5000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}
} // namespace

TEST(Startup, ASecondCopyIsRefusedWhileTheFirstKeepsRunning) {
    XConnection x;
    Sandbox sandbox;
    sandbox.Sql(kSettings);
    auto first = sandbox.Launch();
    const auto main = WaitForWindow(x, first->processId());
    ASSERT_TRUE(main);
    EXPECT_EQ(x.Title(main->window), "Pointrel");
    EXPECT_EQ(main->geometry.size(), QSize(555, 270));

    auto second = sandbox.Launch();
    const auto box = WaitForWindow(x, second->processId());
    ASSERT_TRUE(box) << "the second copy shows its message";
    EXPECT_TRUE(WaitForAccessible(second->processId(), "label", "注意：程序已在运行中,请勿重复打开！"));
    EXPECT_TRUE(WaitForAccessible(second->processId(), "push button", "确定"));
    EXPECT_EQ(x.Title(box->window), "Pointrel");
    EXPECT_LT(box->geometry.width(), 555);
    EXPECT_EQ(ExitCodeAfterOk(x, *second, box->window), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(WaitForWindow(x, first->processId()));

    // A first copy that was killed leaves nothing behind: the next start comes up normally.
    first->kill();
    first->waitForFinished();
    auto third = sandbox.Launch();
    EXPECT_TRUE(WaitForWindow(x, third->processId()));
    EXPECT_EQ(third->state(), QProcess::Running);
    // Button 2 ends the program with exit code 0.
    const auto thirdWindow = WaitForWindow(x, third->processId());
    ASSERT_TRUE(thirdWindow);
    x.ClickAt(thirdWindow->Center(Idc::Cancel));
    ASSERT_TRUE(third->waitForFinished(5000));
    EXPECT_EQ(third->exitCode(), 0);
}

TEST(Startup, TheFirstStartFromTheShippedFileShowsTheWindowTitledPointrelWithAPeriodOfTen) {
    XConnection x;
    Sandbox sandbox(false);
    ASSERT_TRUE(QFile::copy(QStringLiteral(POINTREL_FRESH_DB), sandbox.Database()));
    auto process = sandbox.Launch();
    const auto main = WaitForWindow(x, process->processId());
    ASSERT_TRUE(main) << "a window shows";
    EXPECT_EQ(x.Title(main->window), "Pointrel");
    // Past the first paint, where a stored hidden state would hide it again, it stays.
    QThread::msleep(1000);
    const auto windows = x.WindowsOf(process->processId());
    EXPECT_NE(std::find(windows.begin(), windows.end(), main->window), windows.end());
    EXPECT_TRUE(WaitForAccessible(process->processId(), "text", "每秒"));
    const QStringList tree = AccessibleTree(process->processId());
    EXPECT_FALSE(tree.filter(QRegularExpression("^text\\|每秒\\|10\\|")).isEmpty())
        << tree.join('\n').toStdString();
    EXPECT_FALSE(tree.filter(QRegularExpression("^push button\\|执行F2\\|")).isEmpty());
    EXPECT_FALSE(tree.filter(QRegularExpression("^label\\|↑隐藏控件↑\\|")).isEmpty()) << "the full view";
    EXPECT_EQ(sandbox.Value("SELECT count(*) FROM record_table"), "0");
    process->kill();
    process->waitForFinished();
}

// Whatever the user's folders: the lock is on the database itself.
TEST(Startup, OfSeveralCopiesStartedAtOnceExactlyOneKeepsRunningWhateverTheFolders) {
    struct Case {
        const char* situation;
        bool groupWritableCache; // HOME is a fresh folder whose ~/.cache others of the group can write
        bool homeMissing;        // HOME names no folder
    };
    for (const Case c : {Case{"a private runtime folder", false, false},
                         Case{"no runtime folder, ~/.cache group-writable", true, false},
                         Case{"no runtime folder, no home", false, true}}) {
        SCOPED_TRACE(c.situation);
        XConnection x;
        Sandbox sandbox;
        sandbox.Sql(kSettings);
        QTemporaryDir home;
        QStringList env;
        if (c.groupWritableCache || c.homeMissing)
            env << QStringLiteral("XDG_RUNTIME_DIR");
        if (c.groupWritableCache) {
            ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral(".cache")));
            ASSERT_EQ(::chmod(QFile::encodeName(home.filePath(QStringLiteral(".cache"))).constData(), 0775),
                      0);
            env << QStringLiteral("HOME=") + home.path();
        }
        if (c.homeMissing)
            env << QStringLiteral("HOME=") + home.filePath(QStringLiteral("nobody"));
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < 3; ++i)
            copies.push_back(sandbox.Launch({}, env));
        int mainWindows = 0;
        for (auto& copy : copies) {
            const auto window = WaitForWindow(x, copy->processId());
            ASSERT_TRUE(window);
            if (window->geometry.size() == QSize(555, 270)) {
                ++mainWindows;
                continue;
            }
            EXPECT_TRUE(WaitForAccessible(copy->processId(), "label", "注意：程序已在运行中,请勿重复打开！"));
            EXPECT_EQ(ExitCodeAfterOk(x, *copy, window->window), 0);
        }
        EXPECT_EQ(mainWindows, 1);
        int running = 0;
        for (auto& copy : copies)
            running += copy->state() == QProcess::Running ? 1 : 0;
        EXPECT_EQ(running, 1);
        // The lock is the data file's: nothing is left in the home.
        EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral(".pointrel/Pointrel.lock"))));
        for (auto& copy : copies) {
            copy->kill();
            copy->waitForFinished();
        }
    }
}

TEST(Startup, TheDatabaseIsFoundBesideTheExecutableFromAnyWorkingFolder) {
    XConnection x;
    Sandbox sandbox;
    sandbox.Sql(kSettings);
    sandbox.Sql("INSERT INTO record_table VALUES ('01','a','1','2','0','单击鼠标\\0','左键\\1')");
    auto process = sandbox.Launch(QStringLiteral("/"));
    const auto main = WaitForWindow(x, process->processId());
    ASSERT_TRUE(main);
    EXPECT_EQ(x.Title(main->window), "Pointrel");
    EXPECT_EQ(main->geometry.size(), QSize(555, 270));
    // The window shows the stored step, and the editor reset's text in the seconds field.
    ASSERT_TRUE(WaitForAccessible(process->processId(), "table cell", "01"));
    const QStringList tree = AccessibleTree(process->processId());
    for (const QString cell : {"a", "1", "2", "单击鼠标\\0", "左键\\1"})
        EXPECT_FALSE(
            tree.filter(QRegularExpression("^table cell\\|" + QRegularExpression::escape(cell) + "\\|"))
                .isEmpty())
            << qPrintable(cell);
    EXPECT_FALSE(tree.filter(QRegularExpression("^label\\|线程\\|")).isEmpty());
    EXPECT_TRUE(
        tree.filter(QRegularExpression("^push button\\|读取\\|.*showing")).isEmpty()); // hidden button
    process->kill();
    process->waitForFinished();
}

// Qt reads file names as UTF-8: a folder named in another encoding must still lead to the database.
TEST(Startup, AFolderNamedInBytesThatAreNotUtf8StartsNormally) {
    for (const char* name : {"\xb3\xcc\xd0\xf2" /* 程序 in GBK */, "caf\xe9" /* Latin-1 */}) {
        SCOPED_TRACE(name);
        XConnection x;
        Sandbox sandbox; // its runtime and configuration folders, its database made from the schema
        sandbox.Sql(kSettings);
        sandbox.Sql("INSERT INTO record_table VALUES ('01','a','1','2','0','单击鼠标\\0','左键\\1')");
        const QTemporaryDir root;
        const std::filesystem::path folder = std::filesystem::path(root.path().toStdString()) / name;
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        // Qt cannot remove a name it cannot decode: the folder goes by its bytes, also after a failure.
        const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> removal(
            &folder, [](const std::filesystem::path* path) { std::filesystem::remove_all(*path); });
        std::filesystem::copy_file(sandbox.Executable().toStdString(), folder / "Pointrel");
        std::filesystem::copy_file(sandbox.Database().toStdString(), folder / "Empty_data.mdb");
        // QProcess takes the program's name as text, so it starts the copy through a link; the program
        // reads the real folder's bytes.
        const QString link = root.filePath(QStringLiteral("link"));
        std::filesystem::create_directory_symlink(folder, link.toStdString());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox.Runtime());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), sandbox.ConfigFolder());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QStringLiteral("/"));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(link + QStringLiteral("/Pointrel"), {});
        ASSERT_TRUE(process.waitForStarted());
        const auto main = WaitForWindow(x, process.processId());
        ASSERT_TRUE(main);
        EXPECT_EQ(main->geometry.size(), QSize(555, 270)) << "the main window, not a message";
        EXPECT_EQ(x.Title(main->window), "Pointrel"); // read from the file
        EXPECT_EQ(process.state(), QProcess::Running);
        // It works on that very file: the start of a cycle is written there.
        x.ClickAt(main->Center(Idc::Execute));
        EXPECT_TRUE(WaitFor(
            [&] {
                try {
                    Connection connection;
                    connection.Open((folder / "Empty_data.mdb").string(), Connection::Access::ReadOnly);
                    QSqlQuery query(connection.Database());
                    return query.exec(QStringLiteral("SELECT perform_parameter FROM configuration_table")) &&
                           query.next() && query.value(0).toString() == QLatin1String("1");
                } catch (const DatabaseError&) {
                    return false;
                }
            },
            3000));
        process.kill();
        process.waitForFinished();
    }
}

TEST(Startup, AMissingDatabaseIsReportedAndNoFileIsCreated) {
    XConnection x;
    Sandbox sandbox(false);
    auto process = sandbox.Launch(QStringLiteral("/"));
    const auto box = WaitForWindow(x, process->processId());
    ASSERT_TRUE(box);
    EXPECT_EQ(x.Title(box->window), "Pointrel");
    EXPECT_LT(box->geometry.width(), 555);
    EXPECT_TRUE(WaitForAccessible(process->processId(), "label",
                                  "数据库连接失败，确认数据库Empty_data.mdb是否在当前路径下!"));
    EXPECT_EQ(ExitCodeAfterOk(x, *process, box->window), 0);
    EXPECT_FALSE(QFile::exists(sandbox.Database()));
    EXPECT_EQ(QDir(sandbox.Folder()).entryList(QDir::Files), QStringList{"Pointrel"});
}

TEST(Startup, AnEmptyDatabaseFileIsReportedAndLeftAsItIs) {
    XConnection x;
    Sandbox sandbox(false);
    {
        QFile file(sandbox.Database());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto process = sandbox.Launch();
    const auto box = WaitForWindow(x, process->processId());
    ASSERT_TRUE(box);
    EXPECT_TRUE(WaitForAccessible(process->processId(), "label",
                                  "数据库连接失败，确认数据库Empty_data.mdb是否在当前路径下!"));
    EXPECT_EQ(ExitCodeAfterOk(x, *process, box->window), 0);
    EXPECT_EQ(QFileInfo(sandbox.Database()).size(), 0);
}

TEST(Startup, TheExitClosesTheDatabaseSoNothingStaysInAWriteAheadLog) {
    XConnection x;
    Sandbox sandbox;
    sandbox.Sql(QString::fromLatin1(kSettings) + ";PRAGMA journal_mode=WAL");
    sandbox.Sql("INSERT INTO record_table VALUES ('01','a','1','2','0','单击鼠标\\0','左键\\1')");
    auto process = sandbox.Launch();
    const auto main = WaitForWindow(x, process->processId());
    ASSERT_TRUE(main);
    x.ClickAt(main->Center(Idc::Execute)); // writes perform_parameter
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(sandbox.Database() + "-wal"); }, 3000));
    ASSERT_TRUE(WaitFor(
        [&] { return sandbox.Value("SELECT perform_parameter FROM configuration_table") == "1"; }, 3000));
    x.ClickAt(main->Center(Idc::Cancel));
    ASSERT_TRUE(process->waitForFinished(5000));
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(sandbox.Database() + "-wal")) << "the last connection's close removes it";
    EXPECT_EQ(sandbox.Value("SELECT perform_parameter FROM configuration_table"), "1");

    // The end of the session (SIGTERM) takes the same way out.
    process = sandbox.Launch();
    ASSERT_TRUE(WaitForWindow(x, process->processId()));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(sandbox.Database() + "-wal"); }, 3000));
    process->terminate();
    ASSERT_TRUE(process->waitForFinished(5000));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(sandbox.Database() + "-wal"));
}

// An X server without the XTest extension: the program cannot click there. It says so once, in a box
// in front of its window, and the window stays for editing; nothing is stored as running.
TEST(Startup, AnXServerWithoutXTestIsNamedOnceAndTheWindowStays) {
    const QString reason = QStringLiteral("注意：X 服务器缺少 XTest 扩展，本程序无法模拟鼠标点击。\n"
                                          "请安装或启用 XTest 扩展后重新启动本程序。窗口仍可用于编辑步骤。");
    // A private server of its own, which writes its display number once it takes connections.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {"-displayfd", "1", "-extension", "XTEST", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb.waitForStarted());
    const std::unique_ptr<QProcess, void (*)(QProcess*)> stop(&xvfb, [](QProcess* p) {
        p->terminate();
        p->waitForFinished(5000);
    });
    ASSERT_TRUE(WaitFor([&] { return xvfb.waitForReadyRead(100) || xvfb.canReadLine(); }, 10000));
    const QString display = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();
    XConnection x(display.toLocal8Bit().constData());
    ASSERT_NE(x.get(), nullptr) << qPrintable(display);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_FALSE(XTestQueryExtension(x.get(), &event, &error, &major, &minor)) << "the server has no XTest";

    Sandbox sandbox;
    sandbox.Sql(kSettings);
    sandbox.Sql("INSERT INTO record_table VALUES ('01','a','1','2','0','单击鼠标\\0','左键\\1')");
    auto process = sandbox.Launch({}, {"DISPLAY=" + display});
    // The window and, in front of it, the box.
    ASSERT_TRUE(WaitFor([&] { return x.WindowsOf(process->processId()).size() >= 2; }, 10000));
    const auto windows = x.WindowsOf(process->processId());
    QList<QSize> sizes;
    for (const Window w : windows) {
        sizes << x.Geometry(w).size();
        EXPECT_EQ(x.Title(w), "Pointrel");
    }
    EXPECT_TRUE(sizes.contains(QSize(555, 270))) << "the main window is there";
    EXPECT_TRUE(WaitFor(
        [&] { return AccessibleTree(process->processId()).join('\n').contains("label|" + reason + "|"); },
        10000))
        << AccessibleTree(process->processId()).join('\n').toStdString();
    EXPECT_TRUE(WaitForAccessible(process->processId(), "push button", "确定"));
    // Said once: no second box follows.
    QThread::msleep(500);
    EXPECT_EQ(x.WindowsOf(process->processId()).size(), windows.size());
    EXPECT_EQ(process->state(), QProcess::Running);
    EXPECT_EQ(sandbox.Value("SELECT perform_parameter FROM configuration_table"), "0");
    process->kill();
    process->waitForFinished();
}

POINTREL_E2E_TEST_MAIN
