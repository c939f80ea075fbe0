#include "platform/posix/FileLockInstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {
QString g_self;

// Child: tries the guard, says "won" or "lost", then holds it until killed.
int RunChild(const std::string& name) {
    FileLockInstanceGuard guard;
    const bool won = guard.Acquire(name, "").state == GuardOutcome::State::Acquired;
    fputs(won ? "won\n" : "lost\n", stdout);
    fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()); }
    std::unique_ptr<QProcess> StartChild() {
        auto child = std::make_unique<QProcess>();
        child->start(g_self, {QStringLiteral("--child"), QStringLiteral("PointrelGuardTest")});
        return child;
    }
    static QString Answer(QProcess& child) {
        child.waitForReadyRead(10000);
        return QString::fromLatin1(child.readLine()).trimmed();
    }
    QTemporaryDir runtime;
};
} // namespace

TEST_F(GuardTest, SecondCopyLosesAndAKilledHolderLeavesNothingBehind) {
    auto first = StartChild();
    EXPECT_EQ(Answer(*first), "won");
    FileLockInstanceGuard second;
    EXPECT_EQ(second.Acquire("PointrelGuardTest", "").state, GuardOutcome::State::HeldElsewhere);
    first->kill();
    first->waitForFinished();
    EXPECT_EQ(second.Acquire("PointrelGuardTest", "").state, GuardOutcome::State::Acquired);
    EXPECT_EQ(FileLockInstanceGuard::LockPath("PointrelGuardTest"),
              runtime.filePath(QStringLiteral("PointrelGuardTest.lock")).toStdString());
}

TEST_F(GuardTest, OfManyStartedAtOnceExactlyOneWins) {
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 8; ++i)
        children.push_back(StartChild());
    int winners = 0;
    for (auto& child : children)
        winners += Answer(*child) == QLatin1String("won") ? 1 : 0;
    EXPECT_EQ(winners, 1);
    for (auto& child : children) {
        child->kill();
        child->waitForFinished();
    }
}

using State = GuardOutcome::State;

void PrintTo(State state, std::ostream* out) {
    *out << (state == State::Acquired        ? "Acquired"
             : state == State::HeldElsewhere ? "HeldElsewhere"
                                             : "Unusable");
}

// The lock's place: only where nobody but the user can write; nothing planted there opens the gate,
// and no state of the folders lets two copies run on one database.
class GuardPlace : public ::testing::Test {
public:
    void SetUp() override { Prepare(); }
    // A fresh root: a private runtime folder, an empty home and a database file.
    void Prepare() {
        root = std::make_unique<QTemporaryDir>();
        qputenv("XDG_RUNTIME_DIR", Runtime());
        qputenv("HOME", Home());
        ASSERT_TRUE(QDir().mkpath(root->filePath("runtime")));
        ASSERT_TRUE(QDir().mkpath(root->filePath("home")));
        ::chmod(Runtime(), 0700);
        QFile database(QString::fromUtf8(Database()));
        ASSERT_TRUE(database.open(QIODevice::WriteOnly));
        database.write("SQLite format 3");
    }
    QByteArray Runtime() const { return root->filePath("runtime").toUtf8(); }
    QByteArray Home() const { return root->filePath("home").toUtf8(); }
    std::string Database() const { return root->filePath("Empty_data.mdb").toStdString(); }
    std::string InRuntime() const { return (Runtime() + "/PointrelPlace.lock").toStdString(); }
    std::string InHome(const char* folder) const {
        return (Home() + "/" + folder + "/PointrelPlace.lock").toStdString();
    }
    // A folder, made with that mode (umask aside).
    static void MakeFolder(const QByteArray& path, mode_t mode) {
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0) << path.constData();
        ASSERT_EQ(::chmod(path.constData(), mode), 0);
    }
    std::unique_ptr<QTemporaryDir> root;
};

TEST_F(GuardPlace, WhateverTheFoldersOnlyOneCopyRuns) {
    struct Case {
        const char* situation;
        std::function<void(GuardPlace&)> arrange;
        std::function<std::string(const GuardPlace&)> lock; // where the lock must be
    };
    const auto runtimeUnset = [] { qunsetenv("XDG_RUNTIME_DIR"); };
    const Case cases[] = {
        {"the runtime folder is private", [](GuardPlace&) {}, [](auto& t) { return t.InRuntime(); }},
        {"the runtime folder is group-writable", [](GuardPlace& t) { ::chmod(t.Runtime(), 0770); },
         [](auto& t) { return t.InHome(".cache"); }},
        {"the runtime folder is a link to a private folder",
         [](GuardPlace& t) {
             MakeFolder(t.Runtime() + "-real", 0700);
             QDir(t.Runtime()).removeRecursively();
             ASSERT_EQ(::symlink(t.Runtime() + "-real", t.Runtime()), 0);
         },
         [](auto& t) { return t.InHome(".cache"); }},
        {"no runtime folder, ~/.cache is missing", [&](GuardPlace&) { runtimeUnset(); },
         [](auto& t) { return t.InHome(".cache"); }},
        {"no runtime folder, ~/.cache is group-writable",
         [&](GuardPlace& t) {
             runtimeUnset();
             MakeFolder(t.Home() + "/.cache", 0775);
         },
         [](auto& t) { return t.InHome(".pointrel"); }},
        {"no runtime folder, ~/.cache is a link",
         [&](GuardPlace& t) {
             runtimeUnset();
             MakeFolder(t.Home() + "/real-cache", 0700);
             ASSERT_EQ(::symlink(t.Home() + "/real-cache", t.Home() + "/.cache"), 0);
         },
         [](auto& t) { return t.InHome(".pointrel"); }},
        {"~/.cache is group-writable, ~/.pointrel is a link",
         [&](GuardPlace& t) {
             runtimeUnset();
             MakeFolder(t.Home() + "/.cache", 0775);
             MakeFolder(t.Home() + "/real", 0700);
             ASSERT_EQ(::symlink(t.Home() + "/real", t.Home() + "/.pointrel"), 0);
         },
         [](auto& t) { return t.Database(); }},
        {"~/.cache and ~/.pointrel are group-writable",
         [&](GuardPlace& t) {
             runtimeUnset();
             MakeFolder(t.Home() + "/.cache", 0775);
             MakeFolder(t.Home() + "/.pointrel", 0775);
         },
         [](auto& t) { return t.Database(); }},
        {"no runtime folder, the home folder is missing",
         [&](GuardPlace& t) {
             runtimeUnset();
             QDir(t.Home()).removeRecursively();
         },
         [](auto& t) { return t.Database(); }},
        {"no runtime folder, the home is a file",
         [&](GuardPlace& t) {
             runtimeUnset();
             QDir(t.Home()).removeRecursively();
             QFile file(QString::fromUtf8(t.Home()));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         [](auto& t) { return t.Database(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Prepare();
        c.arrange(*this);
        const std::string lock = c.lock(*this);
        auto first = std::make_unique<FileLockInstanceGuard>();
        const GuardOutcome won = first->Acquire("PointrelPlace", Database());
        EXPECT_EQ(won.state, State::Acquired);
        EXPECT_EQ(won.lockPath, lock);
        FileLockInstanceGuard second;
        const GuardOutcome lost = second.Acquire("PointrelPlace", Database());
        EXPECT_EQ(lost.state, State::HeldElsewhere);
        EXPECT_EQ(lost.lockPath, lock);
        if (lock != Database()) {
            // A folder made for the lock is the user's alone.
            struct stat info {};
            const std::string folder = lock.substr(0, lock.rfind('/'));
            ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
        }
        first.reset();
        EXPECT_EQ(second.Acquire("PointrelPlace", Database()).state, State::Acquired);
    }
}

TEST_F(GuardPlace, AnythingButTheUsersOwnFileAtTheLockKeepsTheGateShutAndIsNamed) {
    struct Case {
        const char* occupant;
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
        {"a link", [](const std::string& path) { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); }},
        {"a dangling link",
         [](const std::string& path) { ASSERT_EQ(::symlink((path + ".nowhere").c_str(), path.c_str()), 0); }},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a file of another user",
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0666);
             ASSERT_GE(fd, 0);
             ::close(fd);
             ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.occupant);
        // Only root may give a file to another user.
        if (std::string_view(c.occupant) == "a file of another user" && ::geteuid() != 0) {
            std::printf("skipped \"%s\": giving a file to another user needs root\n", c.occupant);
            continue;
        }
        const std::string path = FileLockInstanceGuard::LockPath("PointrelPlace");
        ASSERT_EQ(path, InRuntime());
        c.plant(path);
        FileLockInstanceGuard guard;
        const GuardOutcome outcome = guard.Acquire("PointrelPlace", Database());
        EXPECT_EQ(outcome.state, State::Unusable);
        EXPECT_EQ(outcome.lockPath, path);
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
    }
    // A lock file of the user's own, held by another copy, is no fault.
    FileLockInstanceGuard holder, later;
    ASSERT_EQ(holder.Acquire("PointrelPlace", Database()).state, State::Acquired);
    EXPECT_EQ(later.Acquire("PointrelPlace", Database()).state, State::HeldElsewhere);
}

namespace {
// Asks the holder from another thread while this one runs the holder's event loop.
HolderAnswer AskFromAnotherThread(IInstanceGuard& asker, const std::string& name,
                                  const std::string& request) {
    HolderAnswer answer;
    std::atomic<bool> done = false;
    std::thread thread([&] {
        answer = asker.AskHolder(name, request);
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread.join();
    return answer;
}
} // namespace

// The channel from a later copy or a command to the holder: every byte of the request arrives, the
// answer comes back whole, and a copy that is not running, or a request too large, is never taken for a
// success.
TEST_F(GuardTest, RequestsReachTheHolderWholeAndItsAnswerComesBack) {
    FileLockInstanceGuard holder, asker;
    ASSERT_EQ(holder.Acquire("PointrelChannel", "").state, GuardOutcome::State::Acquired);
    EXPECT_FALSE(asker.AskHolder("PointrelChannel", "run").reached) << "nothing listens yet";

    std::vector<std::string> received;
    holder.ListenForRequests([&](const std::string& request) {
        received.push_back(request);
        return HolderAnswer{true, request == "fail" ? 3 : 0, "答复\n第二行"};
    });
    std::string large(FileLockInstanceGuard::kRequestLimit - 10, 'x');
    large[100] = '\0';
    large[200] = '\n';
    const std::string requests[] = {"", "run", "import\n/tmp/一个 文件\n.csv", large, "fail"};
    for (const std::string& request : requests) {
        const HolderAnswer answer = AskFromAnotherThread(asker, "PointrelChannel", request);
        EXPECT_TRUE(answer.reached);
        EXPECT_EQ(answer.exitCode, request == "fail" ? 3 : 0);
        EXPECT_EQ(answer.message, "答复\n第二行");
    }
    ASSERT_EQ(received.size(), std::size(requests));
    for (std::size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i], requests[i]) << "request " << i;

    // Too large: dropped unread, and the asker learns that nothing was done.
    const HolderAnswer dropped = AskFromAnotherThread(
        asker, "PointrelChannel", std::string(FileLockInstanceGuard::kRequestLimit + 1, 'y'));
    EXPECT_NE(dropped.exitCode, 0);
    EXPECT_EQ(received.size(), std::size(requests));

    // A peer that connects and says nothing holds up nobody else.
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtime.filePath(QStringLiteral("PointrelChannel.socket")).toStdString();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(AskFromAnotherThread(asker, "PointrelChannel", "window").exitCode, 0);
    EXPECT_EQ(received.back(), "window");
    ::close(silent);

    // The socket is for this user only.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    if (argc == 3 && std::string(argv[1]) == "--child")
        return RunChild(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
