#include "platform/posix/FileLockInstanceGuard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
QString g_self;

// Child: tries the guard, says "won" or "lost", then holds it until killed.
int RunChild(const std::string& name) {
    FileLockInstanceGuard guard;
    const bool won = guard.Acquire(name);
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
    EXPECT_FALSE(second.Acquire("PointrelGuardTest"));
    first->kill();
    first->waitForFinished();
    EXPECT_TRUE(second.Acquire("PointrelGuardTest"));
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

// The lock's place: only where nobody but the user can write, and nothing planted there opens the gate.
class GuardPlace : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir runtime;
    QTemporaryDir home;
};

TEST_F(GuardPlace, ALinkPlantedAtTheLockKeepsTheGateShut) {
    const std::string path = FileLockInstanceGuard::LockPath("PointrelPlace");
    ASSERT_EQ(path, runtime.filePath(QStringLiteral("PointrelPlace.lock")).toStdString());
    ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
    FileLockInstanceGuard guard;
    EXPECT_FALSE(guard.Acquire("PointrelPlace"));
}

TEST_F(GuardPlace, ALockFileOfAnotherUserKeepsTheGateShut) {
    const std::string path = FileLockInstanceGuard::LockPath("PointrelPlace");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << "the tests run as root";
    FileLockInstanceGuard guard;
    EXPECT_FALSE(guard.Acquire("PointrelPlace"));
}

TEST_F(GuardPlace, AFolderOthersCanWriteIsNeverUsed) {
    struct Case {
        const char* runtime; // "" unset, "shared" a folder writable by all, "private" the user's own
        bool runtimeChosen;
    };
    for (const Case c : {Case{"private", true}, Case{"shared", false}, Case{"", false}}) {
        if (std::string(c.runtime).empty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        QFile::setPermissions(runtime.path(), std::string(c.runtime) == "shared"
                                                  ? QFileDevice::Permissions(0x7777)
                                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString folder = QString::fromStdString(FileLockInstanceGuard::PrivateFolder());
        EXPECT_EQ(folder, c.runtimeChosen ? runtime.path() : home.filePath(QStringLiteral(".cache")))
            << c.runtime;
        FileLockInstanceGuard guard;
        EXPECT_TRUE(guard.Acquire("PointrelPlace")) << c.runtime;
    }
    EXPECT_EQ(QFileInfo(home.filePath(QStringLiteral(".cache"))).permissions() & 0x0066, 0); // group, others
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    if (argc == 3 && std::string(argv[1]) == "--child")
        return RunChild(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
