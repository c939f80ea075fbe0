#include "app/PointrelApp.h"
#include "platform/PlatformServices.h"
#include "platform/fake/FakeInstanceGuard.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QMessageBox>

namespace {
// Start-up with recorded messages and process end. The test executable's folder has no database.
class AppStartup : public WindowFixture {};
} // namespace

TEST_F(AppStartup, ASecondCopyShowsItsMessageAndEndsBeforeTouchingAnything) {
    auto services = CreateFakePlatformServices();
    auto& guard = static_cast<FakeInstanceGuard&>(*services->instanceGuard);
    guard.state = GuardOutcome::State::HeldElsewhere;
    CPointrelApp app;
    EXPECT_EQ(app.InitInstance(std::move(services)), nullptr);
    EXPECT_EQ(boxes.texts, QStringList{"注意：程序已在运行中,请勿重复打开！"});
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_EQ(guard.activations, 1);
    EXPECT_EQ(ApplicationName(), CPointrelApp::ApplicationName());
    // Without a private folder the guard locks the database beside the executable.
    EXPECT_EQ(guard.lastFallback, CPointrelApp::DatabaseFile());
    EXPECT_EQ(QString::fromStdString(guard.lastFallback),
              QDir(QCoreApplication::applicationDirPath()).filePath("Empty_data.mdb"));
}

TEST_F(AppStartup, AnUnusableLockIsNamedAndEndsTheStart) {
    auto services = CreateFakePlatformServices();
    auto& guard = static_cast<FakeInstanceGuard&>(*services->instanceGuard);
    guard.state = GuardOutcome::State::Unusable;
    guard.lockPath = "/run/user/1000/Pointrel 程序.lock";
    CPointrelApp app;
    EXPECT_EQ(app.InitInstance(std::move(services)), nullptr);
    EXPECT_EQ(boxes.texts,
              QStringList{"注意：单实例锁文件不可用，请检查或删除后重试：/run/user/1000/Pointrel 程序.lock"});
    EXPECT_EQ(guard.activations, 0); // nothing runs that could be asked
    ASSERT_EQ(exitCodes.size(), 1u);
    EXPECT_NE(exitCodes[0], 0);
}

TEST_F(AppStartup, NoDatabaseBesideTheExecutableEndsWithTheConnectionMessage) {
    auto services = CreateFakePlatformServices();
    auto* guard = static_cast<FakeInstanceGuard*>(services->instanceGuard.get());
    CPointrelApp app;
    ASSERT_FALSE(QFile::exists(CPointrelApp::DatabasePath()));
    EXPECT_EQ(app.InitInstance(std::move(services)), nullptr);
    EXPECT_EQ(guard->lastName, CPointrelApp::ApplicationName().toStdString());
    EXPECT_EQ(boxes.texts, QStringList{"数据库连接失败，确认数据库Empty_data.mdb是否在当前路径下!"});
    EXPECT_FALSE(QFile::exists(CPointrelApp::DatabasePath()));
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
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
    SetMessageBoxes(nullptr);
    SetApplicationName("Pointrel");
    // A database error's text can come from the file: markup in it is shown, never acted on.
    const QString hostile = "<img src=\"/nonexistent/local.png\"><b>列表内数据为空</b>";
    OpenBox seen;
    ReadAndAnswer(seen, QMessageBox::Ok);
    ShowMessage(nullptr, hostile);
    EXPECT_EQ(seen.title, "Pointrel");
    EXPECT_EQ(seen.text, hostile);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QStringList{"确定"});

    bool answer = true;
    ReadAndAnswer(seen, QMessageBox::No);
    answer = MessageBoxes().AskYesNo(nullptr, "是否确认删除？", "温馨提示!");
    EXPECT_FALSE(answer);
    EXPECT_EQ(seen.title, "温馨提示!");
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.buttons, (QStringList{"否(&N)", "是(&Y)"}));
    EXPECT_EQ(seen.defaultButton, "是(&Y)");
}

POINTREL_UI_TEST_MAIN
