// The Windows backend's own parts, run under Windows or Wine: the guard and its channel, the Run key,
// the sort key's code page, paths with drive letters and the database address they make.
#include "app/CommandLine.h"
#include "platform/ExecutableFile.h"
#include "platform/win32/Win32Autostart.h"
#include "platform/win32/Win32InstanceGuard.h"
#include "rules/StepRules.h"
#include "rules/Texts.h"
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
// After windows.h.
#include <aclapi.h>
#include <sddl.h>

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

namespace {
std::wstring PipeOf(const std::string& file) {
    const std::string name = "\\\\.\\pipe\\" + Win32InstanceGuard::GuardName("Pointrel", file);
    return {name.begin(), name.end()};
}

// A client end of the holder's pipe that says nothing.
HANDLE Silent(const std::wstring& pipe) {
    for (int i = 0; i < 100; ++i) {
        const HANDLE h =
            CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        if (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(pipe.c_str(), 50))
            Sleep(50);
    }
    return INVALID_HANDLE_VALUE;
}

// How long the holder keeps a client end open, at most limitMs (then limitMs).
qint64 OpenFor(HANDLE h, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    DWORD available = 0;
    while (clock.elapsed() < limitMs && PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr))
        QThread::msleep(20);
    return clock.elapsed();
}

HolderAnswer Ask(const std::string& file, const std::string& request) {
    std::atomic<bool> done{false};
    HolderAnswer answer;
    std::thread asker([&] {
        Win32InstanceGuard command;
        answer = command.AskHolder("Pointrel", file, request);
        done = true;
    });
    SpinUntil(done, 20000);
    asker.join();
    return answer;
}
} // namespace

// A peer that connects and says nothing is dropped within the request bound, while other commands
// are answered meanwhile; more peers at once than the cap are told at once that the holder is busy,
// and a freed place takes the next command again.
TEST_F(Win32Guard, SilentPeersAreDroppedAndTooManyAreToldBusy) {
    Win32InstanceGuard holder;
    ASSERT_EQ(holder.Acquire("Pointrel", file).state, State::Acquired);
    holder.ListenForRequests([](const std::string& request, HolderReply reply) {
        reply({true, 0, request});
    });
    const std::wstring pipe = PipeOf(file);

    const HANDLE silent = Silent(pipe);
    ASSERT_NE(silent, INVALID_HANDLE_VALUE);
    const HolderAnswer meanwhile = Ask(file, "run");
    EXPECT_TRUE(meanwhile.reached);
    EXPECT_EQ(meanwhile.exitCode, 0);
    EXPECT_EQ(meanwhile.message, "run");
    EXPECT_LT(OpenFor(silent, 10000), Win32InstanceGuard::kRequestTimeoutMs + 1500)
        << "a silent peer holds the holder";
    CloseHandle(silent);

    std::vector<HANDLE> crowd;
    for (std::size_t i = 0; i < Win32InstanceGuard::kMaxPeers; ++i) {
        crowd.push_back(Silent(pipe));
        ASSERT_NE(crowd.back(), INVALID_HANDLE_VALUE);
    }
    const HolderAnswer busy = Ask(file, "run");
    EXPECT_TRUE(busy.reached);
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_EQ(busy.message, Texts::kCommandHolderBusy);
    CloseHandle(crowd.back());
    crowd.pop_back();
    QThread::msleep(300);
    const HolderAnswer again = Ask(file, "again");
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.message, "again");
    for (const HANDLE h : crowd)
        CloseHandle(h);
}

// The holder's own pipe is served by this account and by no other.
TEST_F(Win32Guard, TheHoldersPipeIsServedByItsAccountOnly) {
    Win32InstanceGuard holder;
    ASSERT_EQ(holder.Acquire("Pointrel", file).state, State::Acquired);
    holder.ListenForRequests([](const std::string&, HolderReply reply) { reply({true, 0, ""}); });
    const HANDLE client = Silent(PipeOf(file));
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    const std::string account = Win32InstanceGuard::CurrentAccount();
    EXPECT_EQ(account.rfind("S-1-5-", 0), 0u) << account;
    EXPECT_TRUE(Win32InstanceGuard::ServedBy(client, account));
    for (const char* other : {"S-1-5-21-1-2-3-1001", "S-1-5-18", "S-1-1-0", "not a SID", ""}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(Win32InstanceGuard::ServedBy(client, other));
    }
    CloseHandle(client);
}

// A pipe of the holder's name that another account made first (its owner is not this account) gets
// no request: the command says it could not reach the holder, as for a planted socket on Linux.
TEST_F(Win32Guard, APipeOfAnotherAccountGetsNoRequest) {
    Win32InstanceGuard holder;
    ASSERT_EQ(holder.Acquire("Pointrel", file).state, State::Acquired);
    const std::wstring sddl = L"O:S-1-5-21-1-2-3-1001D:P(A;;GA;;;WD)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    const HANDLE planted = CreateNamedPipeW(
        PipeOf(file).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, &attributes);
    LocalFree(descriptor);
    ASSERT_NE(planted, INVALID_HANDLE_VALUE);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR own = nullptr;
    ASSERT_EQ(GetSecurityInfo(planted, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &own),
              ERROR_SUCCESS);
    LPWSTR ownerText = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(owner, &ownerText));
    const std::wstring plantedOwner = ownerText;
    LocalFree(ownerText);
    LocalFree(own);
    if (plantedOwner != L"S-1-5-21-1-2-3-1001") {
        CloseHandle(planted);
        GTEST_SKIP() << "this system does not give a pipe another owner";
    }
    std::atomic<bool> got{false};
    std::atomic<bool> over{false};
    std::thread server([&] {
        OVERLAPPED o{};
        o.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const auto wait = [&](BOOL started) {
            if (!started && GetLastError() != ERROR_IO_PENDING)
                return GetLastError() == ERROR_PIPE_CONNECTED;
            while (!over && WaitForSingleObject(o.hEvent, 20) == WAIT_TIMEOUT) {
            }
            DWORD n = 0;
            if (over)
                CancelIoEx(planted, &o);
            return GetOverlappedResult(planted, &o, &n, TRUE) && !over;
        };
        char byte = 0;
        if (wait(ConnectNamedPipe(planted, &o)) && wait(ReadFile(planted, &byte, 1, nullptr, &o))) {
            got = true;
            const std::string answer("A\x03\0\0\0"
                                     "0\nx",
                                     8);
            wait(WriteFile(planted, answer.data(), static_cast<DWORD>(answer.size()), nullptr, &o));
        }
        CloseHandle(o.hEvent);
    });
    const HolderAnswer answer = Ask(file, "stop");
    over = true;
    server.join();
    CloseHandle(planted);
    EXPECT_FALSE(got) << "the request went to another account's pipe";
    EXPECT_TRUE(answer.reached);
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.message, Texts::kCommandHolderUnreachable);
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
