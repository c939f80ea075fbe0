// The built program and its command channel as scripts and other environments meet them: the running
// copy is found whatever the environment, a command is answered at once and truthfully, and no file
// the command names can make the window wait.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

// X11 after Qt: its macros clash with Qt's names.
#include "E2eSupport.h"

using namespace e2e;

namespace {
const char* kSettings =
    "INSERT INTO configuration_table VALUES ('%1','0','0','Pointrel','0','0','1','0','0')";
const char* kOneStep = "INSERT INTO record_table VALUES ('01','a','40','50','%1','单击鼠标\\0','左键\\1')";

class Channel : public ::testing::Test {
protected:
    void Launch(int period = 10, int delay = 0) {
        sandbox.Sql(QString::fromLatin1(kSettings).arg(period));
        sandbox.Sql(QString::fromUtf8(kOneStep).arg(delay));
        program = sandbox.Launch();
        main = WaitForWindow(x, program->processId());
        ASSERT_TRUE(main);
    }
    void TearDown() override {
        if (program) {
            program->kill();
            program->waitForFinished();
        }
    }
    // The environment of cron, ssh or su: no runtime folder, and a home of its own.
    QStringList Elsewhere() const {
        return {QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("HOME=") + home.path()};
    }
    // How long a command took, and its exit code.
    int Timed(const QStringList& arguments, qint64& ms, QString* err = nullptr, const QStringList& env = {},
              QByteArray* out = nullptr) const {
        QElapsedTimer timer;
        timer.start();
        const int code = sandbox.Command(arguments, err, env, out);
        ms = timer.elapsed();
        return code;
    }
    XConnection x;
    Sandbox sandbox;
    QTemporaryDir home;
    std::unique_ptr<QProcess> program;
    std::optional<MainWindow> main;
};
} // namespace

// Started from cron, ssh or su (no XDG_RUNTIME_DIR, another home): a second copy on the same data file
// is refused, and the commands reach the copy that runs.
TEST_F(Channel, AnyEnvironmentFindsTheRunningCopy) {
    Launch();
    auto second = sandbox.Launch({}, Elsewhere());
    const auto box = WaitForWindow(x, second->processId());
    ASSERT_TRUE(box);
    EXPECT_NE(box->geometry.size(), QSize(555, 270)) << "a second main window on the same file";
    EXPECT_TRUE(WaitForAccessible(second->processId(), "label", "注意：程序已在运行中,请勿重复打开！"));
    x.PressKey(XK_Return, box->window);
    EXPECT_TRUE(second->waitForFinished(5000));

    QString err;
    QByteArray out;
    EXPECT_EQ(sandbox.Command({QStringLiteral("--run")}, &err, Elsewhere(), &out), 0) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("已开始执行。\n"));
    EXPECT_TRUE(WaitFor(
        [&] { return sandbox.Value("SELECT perform_parameter FROM configuration_table") == "1"; }, 3000));
    EXPECT_EQ(sandbox.Command({QStringLiteral("--run")}, &err, Elsewhere(), &out), 0);
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("已停止执行。\n"));

    // An import from there goes through the running copy, whose list shows it.
    QTemporaryDir files;
    const QString list = files.filePath(QStringLiteral("list.csv"));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("顺序,内容,x轴,y轴,延时,执行状态,执行方式\r\n02,从别处,60,70,0,单击鼠标,左键\r\n");
    file.close();
    ASSERT_EQ(sandbox.Command({QStringLiteral("--import"), list}, &err, Elsewhere()), 0) << err.toStdString();
    EXPECT_TRUE(WaitForAccessible(program->processId(), "table cell", "从别处"));
}

// A refused start is answered at once with the refusal and exit code 1, not after its box; a command
// that arrives while a box stands opens no second box inside it.
TEST_F(Channel, ARefusedRunIsAnsweredAtOnceAndNoBoxOpensInsideAnother) {
    Launch(5, 9); // the period does not exceed the delay: every start is refused
    QString err;
    qint64 ms = 0;
    const QString refusal = QStringLiteral("注意:执行秒数应大于第1行延时秒数,否则程序无法执行！");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Timed({QStringLiteral("--run")}, ms, &err), 1);
        EXPECT_EQ(err, refusal + "\n");
        EXPECT_LT(ms, 5000);
        // The main window and one box at most: never a box inside a box.
        QThread::msleep(300);
        EXPECT_LE(x.WindowsOf(program->processId()).size(), 2u);
    }
    EXPECT_TRUE(WaitForAccessible(program->processId(), "label", refusal)) << "the window says it too";
    EXPECT_EQ(sandbox.Value("SELECT perform_parameter FROM configuration_table"), "0");
}

// Files that would make a writer or a reader wait: the running copy refuses them at once and keeps
// answering; the list goes to the command's own output with "-".
TEST_F(Channel, PipesNeverFreezeTheWindowAndTheListGoesToTheCommandsOwnOutput) {
    Launch();
    QTemporaryDir files;
    const QString fifo = files.filePath(QStringLiteral("fifo.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString err;
    qint64 ms = 0;
    for (const char* verb : {"--export", "--import"}) {
        SCOPED_TRACE(verb);
        EXPECT_EQ(Timed({QString::fromLatin1(verb), fifo}, ms, &err), 1);
        EXPECT_TRUE(err.contains(QStringLiteral("不是普通文件"))) << err.toStdString();
        EXPECT_LT(ms, 5000);
        EXPECT_EQ(Timed({QStringLiteral("--window")}, ms), 0) << "the window answers";
        EXPECT_LT(ms, 5000);
        EXPECT_EQ(sandbox.Command({QStringLiteral("--window")}), 0);
    }
    QByteArray out;
    EXPECT_EQ(sandbox.Command({QStringLiteral("--export"), QStringLiteral("-")}, &err, {}, &out), 0)
        << err.toStdString();
    EXPECT_EQ(out,
              QByteArray("\xEF\xBB\xBF") +
                  QStringLiteral("顺序,内容,x轴,y轴,延时,执行状态,执行方式\r\n01,a,40,50,0,单击鼠标,左键\r\n")
                      .toUtf8());
    EXPECT_TRUE(err.contains(QStringLiteral("已导出 1 个步骤"))) << err.toStdString();
    // /dev/stdout is the command's own output too, never the running copy's.
    const QByteArray list = out;
    EXPECT_EQ(sandbox.Command({QStringLiteral("--export"), QStringLiteral("/dev/stdout")}, &err, {}, &out),
              0);
    EXPECT_EQ(out, list);
}

POINTREL_E2E_TEST_MAIN
