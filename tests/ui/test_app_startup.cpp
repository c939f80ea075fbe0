#include "app/PointrelApp.h"
#include "platform/PlatformServices.h"
#include "platform/fake/FakeInstanceGuard.h"
#include "support/WindowFixture.h"

#include <QMessageBox>

namespace {
// Start-up with recorded messages and process end. The test executable's folder has no database.
class AppStartup : public WindowFixture {};
} // namespace

TEST_F(AppStartup, ASecondCopyShowsItsMessageAndEndsBeforeTouchingAnything) {
    auto services = CreateFakePlatformServices();
    static_cast<FakeInstanceGuard&>(*services->instanceGuard).heldElsewhere = true;
    CPointrelApp app;
    EXPECT_EQ(app.InitInstance(std::move(services)), nullptr);
    EXPECT_EQ(boxes.texts, QStringList{"注意：程序已在运行中,请勿重复打开！"});
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_EQ(ApplicationName(), CPointrelApp::ApplicationName());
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

TEST(RealMessageBox, WarningIconOkButtonAndTheApplicationNameAsTitle) {
    SetMessageBoxes(nullptr);
    SetApplicationName("Pointrel");
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                buttons = box->buttons();
                box->button(QMessageBox::Ok)->click();
            }
    });
    ShowMessage(nullptr, "列表内数据为空");
    EXPECT_EQ(title, "Pointrel");
    EXPECT_EQ(text, "列表内数据为空");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons.size(), 1);
}

POINTREL_UI_TEST_MAIN
