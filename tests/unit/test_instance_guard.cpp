#include "platform/posix/FileLockInstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {
QString g_self;
using State = GuardOutcome::State;

// Child: tries the guard of the data file, says "won" or "lost", then holds it until killed.
int RunChild(const std::string& dataFile) {
    FileLockInstanceGuard guard;
    const bool won = guard.Acquire("PointrelGuardTest", dataFile).state == State::Acquired;
    fputs(won ? "won\n" : "lost\n", stdout);
    fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// A private runtime folder, a home and a data file, each test anew.
class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(root.filePath("runtime")));
        ASSERT_TRUE(QDir().mkpath(root.filePath("home")));
        ::chmod(Runtime().constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", Runtime());
        qputenv("HOME", root.filePath("home").toUtf8());
        QFile data(QString::fromStdString(DataFile()));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write("SQLite format 3");
    }
    QByteArray Runtime() const { return root.filePath("runtime").toUtf8(); }
    std::string DataFile() const { return root.filePath("program/Empty_data.mdb").toStdString(); }
    std::unique_ptr<QProcess> StartChild() {
        auto child = std::make_unique<QProcess>();
        child->start(g_self, {QStringLiteral("--child"), QString::fromStdString(DataFile())});
        return child;
    }
    static QString Answer(QProcess& child) {
        child.waitForReadyRead(10000);
        return QString::fromLatin1(child.readLine()).trimmed();
    }
    QTemporaryDir root;
    bool made = QDir().mkpath(root.filePath("program"));
};

// Asks the holder from another thread while this one runs the holder's event loop; gives up on a
// command that has not returned in 20 s (it is left running: the test has failed).
HolderAnswer AskFromAnotherThread(IInstanceGuard& asker, const std::string& dataFile,
                                  const std::string& request, qint64* tookMs = nullptr) {
    auto answer = std::make_shared<HolderAnswer>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([&asker, dataFile, request, answer, done] {
        *answer = asker.AskHolder("PointrelGuardTest", dataFile, request);
        *done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!*done && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (tookMs)
        *tookMs = timer.elapsed();
    if (!*done) {
        thread.detach();
        ADD_FAILURE() << "the command did not return";
        return {true, -1, "hung"};
    }
    thread.join();
    return *answer;
}

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int ConnectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const sockaddr_un address = AddressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

const std::function<void(const std::string&, HolderReply)> kAnswerOk = [](const std::string&,
                                                                          HolderReply reply) {
    reply({true, 0, "好"});
};
} // namespace

TEST_F(GuardTest, SecondCopyLosesAndAKilledHolderLeavesNothingBehind) {
    auto first = StartChild();
    EXPECT_EQ(Answer(*first), "won");
    FileLockInstanceGuard second;
    const GuardOutcome lost = second.Acquire("PointrelGuardTest", DataFile());
    EXPECT_EQ(lost.state, State::HeldElsewhere);
    EXPECT_EQ(lost.lockPath, DataFile()) << "the lock is the data file's";
    first->kill();
    first->waitForFinished();
    EXPECT_EQ(second.Acquire("PointrelGuardTest", DataFile()).state, State::Acquired);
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

// The environment decides nothing: without a runtime folder, with another home, with no private
// folder at all, a second copy on the same data file is refused, and a copy on another file is not.
TEST_F(GuardTest, TheDataFileCarriesTheGuardWhateverTheEnvironment) {
    FileLockInstanceGuard holder;
    ASSERT_EQ(holder.Acquire("PointrelGuardTest", DataFile()).state, State::Acquired);
    struct Case {
        const char* environment;
        std::function<void()> set;
    };
    const QByteArray otherHome = root.filePath("other-home").toUtf8();
    QDir().mkpath(QString::fromUtf8(otherHome));
    const Case cases[] = {
        {"the same", [] {}},
        {"no XDG_RUNTIME_DIR (cron, ssh, su)", [] { qunsetenv("XDG_RUNTIME_DIR"); }},
        {"another home", [&] { qputenv("HOME", otherHome); }},
        {"no private folder at all",
         [&] {
             qputenv("XDG_RUNTIME_DIR", "/tmp");
             qputenv("HOME", "/nonexistent/home");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        c.set();
        FileLockInstanceGuard second;
        EXPECT_EQ(second.Acquire("PointrelGuardTest", DataFile()).state, State::HeldElsewhere);
    }
    const std::string another = root.filePath("program/other.mdb").toStdString();
    QFile(QString::fromStdString(another)).open(QIODevice::WriteOnly);
    FileLockInstanceGuard onAnother;
    EXPECT_EQ(onAnother.Acquire("PointrelGuardTest", another).state, State::Acquired);
}

// A command run without the holder's runtime folder still reaches it, through the address beside the
// data file; the socket stays in the private folder, for this user only.
TEST_F(GuardTest, ACommandFromAnotherEnvironmentFindsTheChannel) {
    auto holder = std::make_unique<FileLockInstanceGuard>();
    ASSERT_EQ(holder->Acquire("PointrelGuardTest", DataFile()).state, State::Acquired);
    std::vector<std::string> received;
    holder->ListenForRequests([&](const std::string& request, HolderReply reply) {
        received.push_back(request);
        reply({true, 0, "收到"});
    });
    const std::string socket =
        Runtime().toStdString() + "/" + FileLockInstanceGuard::SocketName("PointrelGuardTest", DataFile());
    struct stat info {};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    qunsetenv("XDG_RUNTIME_DIR");
    const QByteArray otherHome = root.filePath("other-home").toUtf8();
    QDir().mkpath(QString::fromUtf8(otherHome));
    qputenv("HOME", otherHome);
    FileLockInstanceGuard asker;
    const HolderAnswer answer = AskFromAnotherThread(asker, DataFile(), "run");
    EXPECT_TRUE(answer.reached);
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_EQ(answer.message, "收到");
    EXPECT_EQ(received, std::vector<std::string>{"run"});

    // An address planted beside the file that leads out of the user's private folders is not followed.
    const std::string planted = root.filePath("planted.socket").toStdString();
    const int trap = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const sockaddr_un trapAddress = AddressOf(planted);
    ASSERT_EQ(::bind(trap, reinterpret_cast<const sockaddr*>(&trapAddress), sizeof(trapAddress)), 0);
    ASSERT_EQ(::listen(trap, 4), 0);
    {
        QFile address(QString::fromStdString(FileLockInstanceGuard::AddressFile(DataFile())));
        ASSERT_TRUE(address.open(QIODevice::WriteOnly | QIODevice::Truncate));
        address.write(QByteArray::fromStdString(planted + "\n"));
    }
    const HolderAnswer refused = AskFromAnotherThread(asker, DataFile(), "run");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(received.size(), 1u);
    const int stolen = ::accept4(trap, nullptr, nullptr, SOCK_NONBLOCK);
    EXPECT_LT(stolen, 0) << "the command connected to the planted socket";
    ::close(trap);

    // No copy holds the file: nothing is reached.
    holder.reset();
    EXPECT_FALSE(asker.AskHolder("PointrelGuardTest", DataFile(), "run").reached);
}

TEST_F(GuardTest, AHolderThatEndsLeavesNeitherItsSocketNorItsAddressBehind) {
    auto holder = std::make_unique<FileLockInstanceGuard>();
    ASSERT_EQ(holder->Acquire("PointrelGuardTest", DataFile()).state, State::Acquired);
    holder->ListenForRequests([](const std::string&, HolderReply reply) { reply({true, 0, ""}); });
    const std::string socket =
        Runtime().toStdString() + "/" + FileLockInstanceGuard::SocketName("PointrelGuardTest", DataFile());
    const QString address = QString::fromStdString(FileLockInstanceGuard::AddressFile(DataFile()));
    ASSERT_TRUE(QFile::exists(QString::fromStdString(socket)));
    ASSERT_TRUE(QFile::exists(address));
    holder.reset();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(socket)));
    EXPECT_FALSE(QFile::exists(address));
}

// The channel from a later copy or a command to the holder: every byte of the request arrives, the
// answer comes back whole (also one given later, with signs of life meanwhile), and a request too
// large is never taken for a success.
TEST_F(GuardTest, RequestsReachTheHolderWholeAndItsAnswerComesBack) {
    FileLockInstanceGuard holder, asker;
    ASSERT_EQ(holder.Acquire("PointrelGuardTest", DataFile()).state, State::Acquired);
    qint64 took = 0;
    const HolderAnswer unheard = AskFromAnotherThread(asker, DataFile(), "run", &took);
    EXPECT_TRUE(unheard.reached) << "a copy holds the file";
    EXPECT_EQ(unheard.exitCode, 1) << "but nothing listens yet";
    EXPECT_EQ(unheard.message, "数据文件正被另一个程序副本使用，但它没有接受命令，命令未执行。请稍后重试。");
    EXPECT_LT(took, 10000);

    std::vector<std::string> received;
    holder.ListenForRequests([&](const std::string& request, HolderReply reply) {
        received.push_back(request);
        if (request == "later") {
            // Answered after longer than the command waits in silence.
            QTimer::singleShot(FileLockInstanceGuard::kSilenceTimeoutMs + 1500, [reply] {
                reply({true, 0, "答复\n第二行"});
            });
            return;
        }
        reply({true, request == "fail" ? 3 : 0, "答复\n第二行"});
    });
    std::string large(FileLockInstanceGuard::kRequestLimit - 10, 'x');
    large[100] = '\0';
    large[200] = '\n';
    const std::string requests[] = {"", "run", "import\n/tmp/一个 文件\n.csv", large, "fail", "later"};
    for (const std::string& request : requests) {
        const HolderAnswer answer = AskFromAnotherThread(asker, DataFile(), request);
        EXPECT_TRUE(answer.reached);
        EXPECT_EQ(answer.exitCode, request == "fail" ? 3 : 0);
        EXPECT_EQ(answer.message, "答复\n第二行");
    }
    ASSERT_EQ(received.size(), std::size(requests));
    for (std::size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i], requests[i]) << "request " << i;

    // Too large: dropped unread, and the asker learns that nothing was done.
    const HolderAnswer dropped =
        AskFromAnotherThread(asker, DataFile(), std::string(FileLockInstanceGuard::kRequestLimit + 1, 'y'));
    EXPECT_NE(dropped.exitCode, 0);
    EXPECT_EQ(received.size(), std::size(requests));
}

// A holder that has stopped (SIGSTOP, or hung): the command ends within its bounds with exit code 1 and
// says so, whether the connection is still taken into the backlog or the backlog is full.
TEST_F(GuardTest, AStoppedHolderNeverHangsACommand) {
    QProcess holder;
    holder.start(g_self, {QStringLiteral("--holder"), QString::fromStdString(DataFile())});
    ASSERT_EQ(Answer(holder), "listening");
    FileLockInstanceGuard asker;
    HolderAnswer answer = asker.AskHolder("PointrelGuardTest", DataFile(), "run");
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_EQ(answer.message, "好");
    ::kill(static_cast<pid_t>(holder.processId()), SIGSTOP);

    const std::string socket =
        Runtime().toStdString() + "/" + FileLockInstanceGuard::SocketName("PointrelGuardTest", DataFile());
    const auto askTimed = [&](qint64& took) {
        auto result = std::make_shared<HolderAnswer>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([&asker, this, result, done] {
            *result = asker.AskHolder("PointrelGuardTest", DataFile(), "run");
            *done = true;
        });
        QElapsedTimer timer;
        timer.start();
        while (!*done && timer.elapsed() < 30000)
            QThread::msleep(20);
        took = timer.elapsed();
        if (!*done) {
            thread.detach();
            return HolderAnswer{true, -1, "hung"};
        }
        thread.join();
        return *result;
    };
    // Taken into the backlog, never read: the command waits for a sign of life only so long.
    qint64 took = 0;
    answer = askTimed(took);
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.message, "正在运行的程序没有答复，命令可能未执行。");
    EXPECT_LT(took, 15000);

    // The backlog full: connect() does not wait.
    std::vector<int> queued;
    for (int i = 0; i < 200; ++i)
        if (const int fd = ConnectTo(socket); fd >= 0)
            queued.push_back(fd);
    EXPECT_LT(queued.size(), 200u) << "the backlog is bounded";
    answer = askTimed(took);
    EXPECT_TRUE(answer.reached);
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.message, "数据文件正被另一个程序副本使用，但它没有接受命令，命令未执行。请稍后重试。");
    EXPECT_LT(took, 10000);
    for (const int fd : queued)
        ::close(fd);
    ::kill(static_cast<pid_t>(holder.processId()), SIGCONT);
    holder.kill();
    holder.waitForFinished();
}

// A flood of connections: peers beyond the cap are told at once that the copy is busy; dropped peers
// leave no stale notifier behind; a full descriptor table does not spin the loop.
TEST_F(GuardTest, AFloodIsCappedAndNeitherWarnsNorSpins) {
    static int invalidSocketWarnings = 0;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains(QLatin1String("Invalid socket")))
            ++invalidSocketWarnings;
    });
    FileLockInstanceGuard holder;
    ASSERT_EQ(holder.Acquire("PointrelGuardTest", DataFile()).state, State::Acquired);
    holder.ListenForRequests(kAnswerOk);
    const std::string socket =
        Runtime().toStdString() + "/" + FileLockInstanceGuard::SocketName("PointrelGuardTest", DataFile());

    // Silent peers, more than the cap, taken in turns of the loop.
    std::vector<int> silent;
    for (std::size_t i = 0; i < FileLockInstanceGuard::kMaxPeers * 3; ++i) {
        if (const int fd = ConnectTo(socket); fd >= 0)
            silent.push_back(fd);
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::size_t busy = 0;
    for (const int fd : silent) {
        char buffer[256] = {};
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer) - 1, MSG_DONTWAIT);
        if (got > 0 && std::string(buffer).rfind("1\n", 0) == 0)
            ++busy;
    }
    EXPECT_EQ(busy, silent.size() - FileLockInstanceGuard::kMaxPeers);

    // Peers that send too much are dropped, and so are the silent ones at their time limit.
    for (int i = 0; i < 8; ++i) {
        const int fd = ConnectTo(socket);
        const std::string flood(FileLockInstanceGuard::kRequestLimit + 4096, 'z');
        ::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ::close(fd);
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < FileLockInstanceGuard::kRequestTimeoutMs + 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (const int fd : silent)
        ::close(fd);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(invalidSocketWarnings, 0);

    // Out of descriptors: the queued peer waits, and the process does not turn the loop in vain.
    const int waiting = ConnectTo(socket);
    ASSERT_GE(waiting, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // (Not under the sanitizers: their runtime needs descriptors of its own for its checks.)
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    std::vector<int> filler;
    rlimit low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        filler.push_back(fd);
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    QEventLoop second; // waits for events: only the guard can turn it
    QTimer::singleShot(1000, &second, &QEventLoop::quit);
    second.exec();
    ::getrusage(RUSAGE_SELF, &after);
    for (const int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                       (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                       (after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6 +
                       (after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(cpu, 0.25) << "seconds of processor time in one second with a full descriptor table";
#endif
    // With descriptors back, the waiting peer is served.
    ::send(waiting, "run", 3, MSG_NOSIGNAL);
    ::shutdown(waiting, SHUT_WR);
    std::string reply;
    waited.restart();
    while (waited.elapsed() < 5000 && reply.find("好") == std::string::npos) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        char buffer[64];
        const ssize_t got = ::recv(waiting, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got > 0)
            reply.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(reply, "0\n好");
    ::close(waiting);
    qInstallMessageHandler(nullptr);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    if (argc == 3 && std::string(argv[1]) == "--child")
        return RunChild(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--holder") {
        // A running copy: holds the data file and answers every request.
        FileLockInstanceGuard guard;
        if (guard.Acquire("PointrelGuardTest", argv[2]).state != State::Acquired)
            return 1;
        guard.ListenForRequests(kAnswerOk);
        fputs("listening\n", stdout);
        fflush(stdout);
        return QCoreApplication::exec();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
