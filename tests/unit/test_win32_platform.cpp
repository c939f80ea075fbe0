// The Windows backend's own parts, run under Windows or Wine: the guard and its channel, the Run key,
// the sort key's code page, paths with drive letters and the database address they make.
#include "app/CommandLine.h"
#include "platform/ExecutableFile.h"
#include "platform/win32/Win32Autostart.h"
#include "platform/win32/Win32InstanceGuard.h"
#include "rules/StepRules.h"
#include "storage/Connection.h"
#include "storage/DatabaseError.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace {
using State = GuardOutcome::State;

std::string Utf8(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

// Runs the event loop until done is true or the time is up.
void SpinUntil(const std::atomic<bool>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

class Win32Guard : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string file = Utf8(dir.filePath(QStringLiteral("数据 Empty_data.mdb")));
    void SetUp() override {
        QFile data(QString::fromStdString(file));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write("x");
    }
};
} // namespace

// The guard belongs to the file, however it is named: another name of the same file meets it, another
// file has its own, and a killed holder leaves nothing that blocks the next start.
TEST_F(Win32Guard, EveryNameOfTheFileMeetsOneGuardAndAKilledHolderLeavesNothing) {
    Win32InstanceGuard holder;
    ASSERT_EQ(holder.Acquire("Pointrel", file).state, State::Acquired);
    QString upper = QString::fromStdString(file);
    upper = upper.left(upper.lastIndexOf('\\')) + "\\数据 EMPTY_DATA.MDB";
    const std::string forward = QDir::fromNativeSeparators(QString::fromStdString(file)).toStdString();
    const std::string dotted = Utf8(dir.path() + "/./" + QStringLiteral("数据 Empty_data.mdb"));
    for (const std::string& name : {file, upper.toStdString(), forward, dotted}) {
        SCOPED_TRACE(name);
        Win32InstanceGuard second;
        EXPECT_EQ(second.Acquire("Pointrel", name).state, State::HeldElsewhere);
    }
    const std::string other = Utf8(dir.filePath("other.mdb"));
    QFile(QString::fromStdString(other)).open(QIODevice::WriteOnly);
    Win32InstanceGuard elsewhere;
    EXPECT_EQ(elsewhere.Acquire("Pointrel", other).state, State::Acquired);

    // Another process holds it, and is killed.
    const std::string third = Utf8(dir.filePath("third.mdb"));
    QFile(QString::fromStdString(third)).open(QIODevice::WriteOnly);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--hold", QString::fromStdString(third)});
    ASSERT_TRUE(child.waitForReadyRead(20000));
    EXPECT_EQ(child.readAllStandardOutput().trimmed(), "held");
    {
        Win32InstanceGuard meanwhile;
        EXPECT_EQ(meanwhile.Acquire("Pointrel", third).state, State::HeldElsewhere);
    }
    child.kill();
    ASSERT_TRUE(child.waitForFinished(20000));
    Win32InstanceGuard after;
    EXPECT_EQ(after.Acquire("Pointrel", third).state, State::Acquired);
}

// A request reaches the holder whole and its answer comes back, also one that takes longer than the
// keep-alive period; with no holder a command reaches nothing and says so at once.
TEST_F(Win32Guard, RequestsReachTheHolderAndSlowAnswersComeBackWhole) {
    Win32InstanceGuard holder;
    ASSERT_EQ(holder.Acquire("Pointrel", file).state, State::Acquired);
    std::vector<std::string> seen;
    holder.ListenForRequests([&](const std::string& request, HolderReply reply) {
        seen.push_back(request);
        if (request == "slow")
            QTimer::singleShot(2500, [reply] { reply({true, 3, "慢慢来"}); });
        else
            reply({true, 0, "已收到：" + request});
    });
    struct Case {
        std::string request;
        int exitCode;
        std::string message;
    };
    const std::string big(20000, 'z');
    const Case cases[] = {
        {"run", 0, "已收到：run"},
        {"export\nC:\\列表.csv", 0, "已收到：export\nC:\\列表.csv"},
        {big, 0, "已收到：" + big},
        {"slow", 3, "慢慢来"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 20));
        std::atomic<bool> done{false};
        HolderAnswer answer;
        std::thread asker([&] {
            Win32InstanceGuard command;
            answer = command.AskHolder("Pointrel", file, c.request);
            done = true;
        });
        SpinUntil(done, 15000);
        asker.join();
        EXPECT_TRUE(answer.reached);
        EXPECT_EQ(answer.exitCode, c.exitCode);
        EXPECT_EQ(answer.message, c.message);
    }
    EXPECT_EQ(seen.size(), std::size(cases));

    const std::string nobody = Utf8(dir.filePath("nobody.mdb"));
    QFile(QString::fromStdString(nobody)).open(QIODevice::WriteOnly);
    Win32InstanceGuard command;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(command.AskHolder("Pointrel", nobody, "run").reached);
    EXPECT_LT(clock.elapsed(), 1000);
}

// The Run value holds the path in quotes, so a folder with blanks starts this program and no other;
// it is found again for the same executable only, and removed.
TEST(Win32Run, TheValueIsTheQuotedPathAndGoesAway) {
    Win32Autostart autostart;
    const std::string name = "PointrelTest" + std::to_string(GetCurrentProcessId());
    const std::string exe = "C:/Program Files/中文 目录/Pointrel.exe";
    ASSERT_TRUE(autostart.Enable(name, exe));
    EXPECT_TRUE(autostart.IsEnabledFor(name, exe));
    EXPECT_TRUE(autostart.IsEnabledFor(name, "c:\\program files\\中文 目录\\pointrel.exe"));
    EXPECT_FALSE(autostart.IsEnabledFor(name, "C:/Program Files/Pointrel.exe"));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                            KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    wchar_t value[512] = {};
    DWORD size = sizeof(value);
    const std::wstring wideName(name.begin(), name.end());
    EXPECT_EQ(
        RegQueryValueExW(key, wideName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(QString::fromWCharArray(value),
              QStringLiteral("\"C:\\Program Files\\中文 目录\\Pointrel.exe\""));
    EXPECT_TRUE(autostart.Disable(name));
    EXPECT_FALSE(autostart.IsEnabledFor(name, exe));
    EXPECT_TRUE(autostart.Disable(name)) << "removing what is gone is no failure";
}

// Chinese sorts by the GB code page (by pinyin for the common characters), ASCII as it is.
TEST(Win32SortKey, ChineseSortsInCodePageOrder) {
    const std::vector<std::string> ordered = {"abc", "啊", "吧", "才", "的", "中"};
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        SCOPED_TRACE(ordered[i] + " < " + ordered[i + 1]);
        EXPECT_LT(CompareBytes(CodePageSortKey(ordered[i]), CodePageSortKey(ordered[i + 1])), 0);
    }
    EXPECT_EQ(CodePageSortKey("plain"), "plain");
    EXPECT_EQ(CodePageSortKey("中"), "\xD6\xD0");
}

// Paths with drive letters: a relative name is made absolute on the current drive, the program's
// folder is found with either separator, and a database in a Chinese folder with blanks opens.
TEST(Win32Paths, DriveLettersReachTheFileAndTheDatabase) {
    const std::string absolute = AbsoluteFile("list.csv");
    ASSERT_GE(absolute.size(), 3u);
    EXPECT_EQ(absolute[1], ':');
    EXPECT_EQ(absolute.substr(absolute.size() - 9), "\\list.csv");
    EXPECT_EQ(AbsoluteFile("D:\\a\\b.csv"), "D:\\a\\b.csv");
    EXPECT_EQ(FolderOf("C:\\Programs\\Pointrel\\Pointrel.exe"), "C:\\Programs\\Pointrel");
    EXPECT_EQ(FolderOf("C:/Pointrel.exe"), "C:/");
    EXPECT_EQ(FolderOf(ExecutableFile()) + "/" +
                  QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString(),
              ExecutableFile());

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("中文 文件夹#%"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Empty_data.mdb");
    TestDatabase::ExecOn(path, TestDatabase::Schema());
    Connection connection;
    EXPECT_NO_THROW(connection.Open(Utf8(path), Connection::Access::ReadWrite));
    EXPECT_EQ(connection.State(), 1);
    Connection missing;
    EXPECT_THROW(missing.Open(Utf8(folder + "/none.mdb"), Connection::Access::ReadWrite), DatabaseError);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The child of the killed-holder case: holds the guard until it is killed.
    if (argc == 3 && std::string(argv[1]) == "--hold") {
        Win32InstanceGuard guard;
        const bool held =
            guard.Acquire("Pointrel", QString::fromLocal8Bit(argv[2]).toStdString()).state == State::Acquired;
        std::fputs(held ? "held\n" : "not held\n", stdout);
        std::fflush(stdout);
        Sleep(INFINITE);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
