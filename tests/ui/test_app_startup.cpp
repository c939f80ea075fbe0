#include "app/PointrelApp.h"
#include "platform/PlatformServices.h"
#include "platform/qt/QtMessageBoxes.h"
#include "support/WindowFixture.h"
#include "support/fake/FakeCaptureSurface.h"
#include "support/fake/FakeInstanceGuard.h"

#include <QDir>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace {
// Start-up with recorded messages and process end. The test executable's folder has no database.
class AppStartup : public WindowFixture {};
} // namespace

TEST_F(AppStartup, ASecondCopyShowsItsMessageAndEndsBeforeTouchingAnything) {
    auto services = FakeServices();
    auto& guard = static_cast<FakeInstanceGuard&>(*services->instanceGuard);
    guard.state = GuardOutcome::State::HeldElsewhere;
    CPointrelApp app;
    EXPECT_EQ(app.InitInstance(std::move(services)), nullptr);
    EXPECT_EQ(boxes.texts, QStringList{"注意：程序已在运行中,请勿重复打开！"});
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    // The running copy was asked to show its window (an empty request, as older copies send).
    ASSERT_EQ(guard.asked.size(), 1u);
    EXPECT_EQ(guard.asked[0].request, "");
    EXPECT_EQ(guard.asked[0].name, CPointrelApp::ApplicationName().toStdString());
    EXPECT_EQ(guard.asked[0].dataFile, CPointrelApp::DatabaseFile());
    // The guard is the database's beside the executable, whatever the environment.
    EXPECT_EQ(guard.lastFallback, CPointrelApp::DatabaseFile());
    EXPECT_EQ(QString::fromStdString(guard.lastFallback),
              QDir(QCoreApplication::applicationDirPath()).filePath("Empty_data.mdb"));
}

// A command at work on the file (an export) holds the lock for a moment without a window: a start
// then waits for it instead of saying that the program runs.
TEST_F(AppStartup, AStartWaitsForACommandThatHoldsTheFileForAMoment) {
    db.AddStep({"01", "a", "10", "20", "0", "单击鼠标\\0", "左键\\1"});
    Settings("5", "0");
    auto services = FakeServices();
    auto& guard = static_cast<FakeInstanceGuard&>(*services->instanceGuard);
    guard.nextStates = {GuardOutcome::State::HeldElsewhere, GuardOutcome::State::HeldElsewhere,
                        GuardOutcome::State::Acquired};
    guard.holderAnswer = {true, 1,
                          "数据文件正被另一个程序副本使用，但它没有接受命令，命令未执行。请稍后重试。"};
    CPointrelApp app(db.Path().toStdString());
    CPointrelDlg* window = app.InitInstance(std::move(services));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" | ").toStdString();
    EXPECT_TRUE(exitCodes.empty());
    app.ExitInstance();
}

TEST_F(AppStartup, AnUnusableLockIsNamedAndEndsTheStart) {
    auto services = FakeServices();
    auto& guard = static_cast<FakeInstanceGuard&>(*services->instanceGuard);
    guard.state = GuardOutcome::State::Unusable;
    guard.lockPath = "/run/user/1000/Pointrel 程序.lock";
    CPointrelApp app;
    EXPECT_EQ(app.InitInstance(std::move(services)), nullptr);
    EXPECT_EQ(boxes.texts,
              QStringList{"注意：单实例锁文件不可用，请检查或删除后重试：/run/user/1000/Pointrel 程序.lock"});
    EXPECT_TRUE(guard.asked.empty()); // nothing runs that could be asked
    ASSERT_EQ(exitCodes.size(), 1u);
    EXPECT_NE(exitCodes[0], 0);
}

TEST_F(AppStartup, NoDatabaseBesideTheExecutableEndsWithTheConnectionMessage) {
    auto services = FakeServices();
    auto* guard = static_cast<FakeInstanceGuard*>(services->instanceGuard.get());
    CPointrelApp app;
    ASSERT_FALSE(QFile::exists(CPointrelApp::DatabasePath()));
    // A command sent while the box stands learns that this copy holds the file and why it does nothing.
    HolderAnswer duringBox;
    boxes.whileOpen = [&] {
        if (guard->onRequest)
            duringBox = guard->onRequest("run");
    };
    EXPECT_EQ(app.InitInstance(std::move(services)), nullptr);
    boxes.whileOpen = nullptr;
    EXPECT_TRUE(duringBox.reached) << "the channel listens before the start-up's boxes";
    EXPECT_EQ(duringBox.exitCode, 1);
    EXPECT_EQ(duringBox.message, "数据库连接失败，确认数据库Empty_data.mdb是否在当前路径下!");
    EXPECT_EQ(guard->lastName, CPointrelApp::ApplicationName().toStdString());
    EXPECT_EQ(boxes.texts, QStringList{"数据库连接失败，确认数据库Empty_data.mdb是否在当前路径下!"});
    EXPECT_FALSE(QFile::exists(CPointrelApp::DatabasePath()));
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
}

// A session where nothing can click: the start says so once, the window opens for editing, and every
// attempt to run the steps (F2, the button) is refused with the same text; nothing runs, nothing is
// stored as running, nothing clicks. Also when the last run was stored as going on: that stays stored.
TEST_F(AppStartup, WhereNothingCanClickTheStartSaysSoOnceAndEveryRunIsRefused) {
    const QString reason = QStringLiteral("注意：X 服务器缺少 XTest 扩展，本程序无法模拟鼠标点击。\n"
                                          "请安装或启用 XTest 扩展后重新启动本程序。窗口仍可用于编辑步骤。");
    db.AddStep({"01", "a", "10", "20", "0", "单击鼠标\\0", "左键\\1"});
    for (const char* stored : {"0", "1"}) {
        SCOPED_TRACE(std::string("perform_parameter stored ") + stored);
        boxes.texts.clear();
        exitCodes.clear();
        db.Exec("DELETE FROM configuration_table");
        Settings("1", stored);
        auto services = FakeServices();
        // The pointer stays a recording one, so that any click let through would show.
        services->clickUnavailable = reason;
        auto& pointer = static_cast<FakePointer&>(*services->pointer);
        auto& hotKeys = static_cast<FakeHotKeys&>(*services->hotKeys);
        CPointrelApp app(db.Path().toStdString());
        CPointrelDlg* window = app.InitInstance(std::move(services));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(boxes.texts.join(" | ").toStdString(), reason.toStdString());
        EXPECT_EQ(window->ControlAs<QPushButton>(Idc::Execute)->text().toStdString(), "执行F2");
        // A stored run is kept: the next start where clicking works resumes it.
        EXPECT_EQ(Setting("perform_parameter").toStdString(), stored);

        hotKeys.Press(2);
        QTest::mouseClick(window->Control(Idc::Execute), Qt::LeftButton);
        EXPECT_EQ(boxes.texts.join(" | ").toStdString(),
                  QStringList({reason, reason, reason}).join(" | ").toStdString());
        EXPECT_EQ(window->ControlAs<QPushButton>(Idc::Execute)->text().toStdString(), "执行F2");
        EXPECT_FALSE(window->Cycle().Running());
        QTest::qWait(1200); // a period of one second: a pass that had started would click now
        EXPECT_TRUE(pointer.events.empty());
        EXPECT_EQ(Setting("perform_parameter").toStdString(), stored);
        // The editor stays open for work.
        EXPECT_TRUE(window->Control(Idc::Add)->isEnabled());
        EXPECT_TRUE(window->Control(Idc::Order)->isEnabled());

        // The way out closes the database before the process ends.
        window->Quit();
        EXPECT_EQ(exitCodes, std::vector<int>{0});
        for (const QString& name : QSqlDatabase::connectionNames())
            EXPECT_FALSE(QSqlDatabase::database(name, false).isOpen()) << qPrintable(name);
        app.ExitInstance();
    }
}

// The requests of later copies and of the command line act on the running window as F1 to F4 do; the
// answer goes out before the program ends.
TEST_F(AppStartup, RequestsFromTheCommandLineActAsTheHotKeys) {
    db.AddStep({"01", "a", "10", "20", "0", "单击鼠标\\0", "左键\\1"});
    Settings("5", "0");
    auto services = FakeServices();
    auto& guard = static_cast<FakeInstanceGuard&>(*services->instanceGuard);
    CPointrelApp app(db.Path().toStdString());
    CPointrelDlg* window = app.InitInstance(std::move(services));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(guard.onRequest);
    const auto ask = [&](const std::string& request) { return guard.onRequest(request); };

    // Each answer says what happened.
    const struct {
        const char* request;
        const char* message;
        std::function<bool()> state;
    } steps[] = {
        {"run", "已开始执行。", [&] { return window->Cycle().SwitchedOn(); }},
        {"run", "已停止执行。", [&] { return !window->Cycle().SwitchedOn(); }},
        {"capture", "坐标捕获已开始。", [&] { return window->Now().capturing; }},
        {"capture", "坐标捕获已结束。", [&] { return !window->Now().capturing; }}, // where the pointer stands
        {"window", "窗口已隐藏。", [&] { return !(window->isVisible() && !window->isMinimized()); }},
        {"", "", [&] { return window->isVisible() && !window->isMinimized(); }}, // a second start
    };
    for (const auto& step : steps) {
        const HolderAnswer answer = ask(step.request);
        EXPECT_EQ(answer.exitCode, 0) << step.request;
        EXPECT_EQ(answer.message, step.message) << step.request;
        EXPECT_TRUE(step.state()) << step.request;
    }
    EXPECT_TRUE(boxes.texts.isEmpty());

    // A request this copy does not know, or a command given wrongly, changes nothing and says why.
    for (const std::string request : {"jump", "run\nextra", "export", "export\n"}) {
        const HolderAnswer answer = ask(request);
        EXPECT_TRUE(answer.reached);
        EXPECT_NE(answer.exitCode, 0) << request;
        EXPECT_FALSE(answer.message.empty()) << request;
    }
    EXPECT_TRUE(exitCodes.empty());

    // Export and import through the window: its list follows an import, and a bad file stores
    // nothing and says why.
    QTemporaryDir files;
    const std::string list = files.filePath("list.csv").toStdString();
    const HolderAnswer exported = ask("export\n" + list);
    EXPECT_EQ(exported.exitCode, 0);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(list)));
    // The running copy may be another copy of the program: the answer names the list's file.
    EXPECT_NE(exported.message.find("数据文件：" + db.Path().toStdString()), std::string::npos)
        << exported.message;
    const HolderAnswer twice = ask("import\n" + list);
    EXPECT_NE(twice.exitCode, 0) << "order 01 is in the list already";
    EXPECT_NE(twice.message.find("01"), std::string::npos) << twice.message;
    EXPECT_EQ(window->StepModel()->rowCount(), 1);
    {
        QFile other(files.filePath("other.csv"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("顺序,内容,x轴,y轴,延时,执行状态,执行方式\n7,b,30,40,1,双击鼠标,右键\n");
    }
    EXPECT_EQ(ask("import\n" + files.filePath("other.csv").toStdString()).exitCode, 0);
    EXPECT_EQ(window->StepModel()->rowCount(), 2) << "the list follows the import";

    const HolderAnswer quit = ask("quit");
    EXPECT_EQ(quit.exitCode, 0);
    EXPECT_EQ(quit.message, "程序正在退出。");
    EXPECT_TRUE(exitCodes.empty()) << "ended before its answer went out";
    QTest::qWait(50);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    app.ExitInstance();
}

// A command is answered before any box opens: a refused start gives the refusal's text and exit code
// 1 at once, and its box opens after the answer. A request that arrives while a box stands never opens
// a second box inside it.
TEST_F(AppStartup, ACommandIsAnsweredWithTheRefusalBeforeItsBoxAndNoBoxOpensInsideAnother) {
    const std::string refusal = "注意:执行秒数应大于第1行延时秒数,否则程序无法执行！";
    db.AddStep({"01", "a", "10", "20", "9", "单击鼠标\\0", "左键\\1"});
    Settings("5", "0");
    auto services = FakeServices();
    auto& guard = static_cast<FakeInstanceGuard&>(*services->instanceGuard);
    auto& hotKeys = static_cast<FakeHotKeys&>(*services->hotKeys);
    CPointrelApp app(db.Path().toStdString());
    CPointrelDlg* window = app.InitInstance(std::move(services));
    ASSERT_NE(window, nullptr);
    QTest::qWait(50);
    boxes.texts.clear(); // the load's own check of the period

    HolderAnswer answer = guard.onRequest("run");
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.message, refusal);
    EXPECT_TRUE(boxes.texts.isEmpty()) << "no box before the answer";
    EXPECT_FALSE(window->Cycle().Running());
    QTest::qWait(50);
    EXPECT_EQ(boxes.texts.join(" | ").toStdString(), refusal) << "the box follows the answer";

    // F2 in the window opens the box; a command arrives while it stands.
    boxes.texts.clear();
    int depth = 0, deepest = 0;
    boxes.whileOpen = [&] {
        deepest = std::max(deepest, ++depth);
        if (depth == 1) {
            answer = guard.onRequest("run");
            QTest::qWait(50);
        }
        --depth;
    };
    hotKeys.Press(2);
    QTest::qWait(300);
    boxes.whileOpen = nullptr;
    EXPECT_EQ(deepest, 1) << "a box opened inside another";
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.message, refusal);
    EXPECT_EQ(boxes.texts.join(" | ").toStdString(), refusal) << "the same message is not shown twice";

    // Nothing to run: said, not a success.
    db.Exec("DELETE FROM record_table");
    window->ControlAs<QPushButton>(Idc::Initialize)->click();
    boxes.texts.clear();
    answer = guard.onRequest("run");
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.message, "列表中没有步骤，未开始执行。");
    app.ExitInstance();
}

// Where capture goes through an overlay, a capture command during a run is refused with the reason,
// never a silent success.
TEST_F(AppStartup, ACaptureCommandDuringARunOnAnOverlayDesktopSaysWhyNothingHappened) {
    db.AddStep({"01", "a", "10", "20", "0", "单击鼠标\\0", "左键\\1"});
    Settings("5", "0");
    auto services = FakeServices();
    services->captureSurface = std::make_unique<FakeCaptureSurface>();
    auto& guard = static_cast<FakeInstanceGuard&>(*services->instanceGuard);
    CPointrelApp app(db.Path().toStdString());
    CPointrelDlg* window = app.InitInstance(std::move(services));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(guard.onRequest("run").exitCode, 0);
    const HolderAnswer answer = guard.onRequest("capture");
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.message, "正在执行，坐标捕获未开始：请先停止执行（F2）。");
    EXPECT_FALSE(window->Now().capturing);
    EXPECT_EQ(guard.onRequest("run").exitCode, 0);
    EXPECT_EQ(guard.onRequest("capture").exitCode, 0);
    EXPECT_TRUE(window->Now().capturing);
    app.ExitInstance();
}

// With no copy running, an export or import works on the database file itself, holding the guard so
// that no copy starts meanwhile; a copy that holds it is asked instead.
TEST_F(AppStartup, ExportAndImportWithoutARunningCopyWorkOnTheFile) {
    db.AddStep({"01", "a", "10", "20", "0", "单击鼠标\\0", "左键\\1"});
    Settings("5", "0");
    QTemporaryDir files;
    const std::string list = files.filePath("list.csv").toStdString();
    FakeInstanceGuard guard;
    HolderAnswer answer =
        CPointrelApp::TransferWithoutWindow({CommandKind::Export, list, {}}, guard, db.Path().toStdString());
    EXPECT_EQ(answer.exitCode, 0) << answer.message;
    EXPECT_EQ(guard.lastFallback, db.Path().toStdString());
    db.Exec("DELETE FROM record_table");
    answer =
        CPointrelApp::TransferWithoutWindow({CommandKind::Import, list, {}}, guard, db.Path().toStdString());
    EXPECT_EQ(answer.exitCode, 0) << answer.message;
    EXPECT_EQ(db.Column("SELECT Serialnumber||Str_title||Str_x_axis FROM record_table"),
              QStringList{"01a10"});
    EXPECT_TRUE(guard.asked.empty());

    guard.state = GuardOutcome::State::HeldElsewhere;
    guard.holderAnswer = {true, 0, "已导出"};
    answer =
        CPointrelApp::TransferWithoutWindow({CommandKind::Export, list, {}}, guard, db.Path().toStdString());
    ASSERT_EQ(guard.asked.size(), 1u);
    EXPECT_EQ(guard.asked[0].request, "export\n" + list);
    EXPECT_EQ(answer.message, "已导出");

    // The holder could not be asked (it ended on the way, or it does not answer): said, never a silent
    // success.
    guard.holderAnswer = {false, 0, {}};
    answer =
        CPointrelApp::TransferWithoutWindow({CommandKind::Import, list, {}}, guard, db.Path().toStdString());
    EXPECT_TRUE(answer.reached);
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_FALSE(answer.message.empty());

    guard.state = GuardOutcome::State::Acquired;
    answer = CPointrelApp::TransferWithoutWindow({CommandKind::Import, list, {}}, guard,
                                                 files.filePath("none/Empty_data.mdb").toStdString());
    EXPECT_NE(answer.exitCode, 0);
}

// The real boxes as a person sees them, read while they are open.
struct OpenBox {
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
};
// Once the box is open: reads it into seen and presses the answer.
void ReadAndAnswer(OpenBox& seen, QMessageBox::StandardButton answer) {
    QTimer::singleShot(0, [&seen, answer] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                seen = {box->windowTitle(), box->text(), box->textFormat(), box->icon(), {}, {}};
                for (QAbstractButton* b : box->buttons())
                    seen.buttons << b->text();
                seen.buttons.sort();
                if (box->defaultButton())
                    seen.defaultButton = box->defaultButton()->text();
                box->button(answer)->click();
            }
    });
}

TEST(RealMessageBox, PlainTextChineseButtonsAndTheApplicationNameAsTitle) {
    ASSERT_TRUE(LoadToolkitTranslation()) << "qt6-translations-l10n is installed by the setup scripts";
    QtMessageBoxes boxes(QStringLiteral("Pointrel"));
    // A database error's text can come from the file: markup in it is shown, never acted on.
    const QString hostile = "<img src=\"/nonexistent/local.png\"><b>列表内数据为空</b>";
    OpenBox seen;
    ReadAndAnswer(seen, QMessageBox::Ok);
    boxes.Warning(nullptr, hostile);
    EXPECT_EQ(seen.title, "Pointrel");
    EXPECT_EQ(seen.text, hostile);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QStringList{"确定"});

    bool answer = true;
    ReadAndAnswer(seen, QMessageBox::No);
    answer = boxes.AskYesNo(nullptr, "是否确认删除？", "温馨提示!");
    EXPECT_FALSE(answer);
    EXPECT_EQ(seen.title, "温馨提示!");
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.buttons, (QStringList{"否(&N)", "是(&Y)"}));
    EXPECT_EQ(seen.defaultButton, "是(&Y)");
}

POINTREL_UI_TEST_MAIN

// Where the desktop asks the person before the program may click, a started run waits for the answer:
// the command says so, not that the run stopped; a second one while it waits switches it off.
TEST_F(AppStartup, ARunWaitingForTheDesktopsConsentIsAnsweredAsSuch) {
    struct AskingAccess final : IPointerAccess {
        std::function<void(const QString&)> pending;
        bool Granted() const override { return false; }
        void Request(std::function<void(const QString&)> done) override { pending = std::move(done); }
        void OnLost(std::function<void(const QString&)>) override {}
        void KeepGrantIn(std::function<QString()>, std::function<void(const QString&)>) override {}
    } access;
    db.AddStep({"01", "a", "10", "20", "0", "单击鼠标\\0", "左键\\1"});
    Settings("5", "0");
    auto services = FakeServices();
    services->pointerAccess = &access;
    auto& guard = static_cast<FakeInstanceGuard&>(*services->instanceGuard);
    CPointrelApp app(db.Path().toStdString());
    CPointrelDlg* window = app.InitInstance(std::move(services));
    ASSERT_NE(window, nullptr);

    HolderAnswer answer = guard.onRequest("run");
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_EQ(answer.message, "已开始执行：正在等待桌面允许控制鼠标，获准后开始计时。");
    EXPECT_TRUE(window->Cycle().WaitingForPointer());
    answer = guard.onRequest("run");
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_EQ(answer.message, "已停止执行。");
    EXPECT_FALSE(window->Cycle().WaitingForPointer());
    app.ExitInstance();
}
