#include "platform/posix/FileLockInstanceGuard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    if (argc == 3 && std::string(argv[1]) == "--child")
        return RunChild(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
