// The services picked at start for the session the program runs in: where no backend can click, a
// pointer that clicks nothing and the reason to tell, never a fake.
#include "platform/PlatformServices.h"
#include "platform/none/UnavailablePointer.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {
const QString kWayland =
    QStringLiteral("注意：当前桌面会话（Wayland）不支持模拟鼠标点击，本程序无法执行点击。\n请注销后选择 X11 "
                   "会话（例如“GNOME "
                   "on Xorg”）登录，或等待本程序的 Wayland 支持。窗口仍可用于编辑步骤。");
const QString kNoXTest =
    QStringLiteral("注意：X 服务器缺少 XTest 扩展，本程序无法模拟鼠标点击。\n请安装或启用 "
                   "XTest 扩展后重新启动本程序。窗口仍可用于编辑步骤。");
const QString kOffscreen =
    QStringLiteral("注意：当前图形平台（offscreen）不支持模拟鼠标点击，本程序无法执行点击。\n"
                   "请在 X11 桌面会话中启动本程序。窗口仍可用于编辑步骤。");
const QString kNoX11Backend =
    QStringLiteral("注意：本程序构建时未包含 X11 支持，无法模拟鼠标点击。\n请安装 X11 与 "
                   "XTest 的开发文件后重新构建本程序。窗口仍可用于编辑步骤。");
} // namespace

TEST(NoClickReason, EachSessionWithoutABackendGetsItsOwnReason) {
    struct Case {
        const char* qtPlatform;
        QString reason;
    };
    for (const Case& c : {Case{"wayland", kWayland}, Case{"wayland-egl", kWayland},
                          Case{"offscreen", kOffscreen}, Case{"xcb", kNoX11Backend}}) {
        SCOPED_TRACE(c.qtPlatform);
        EXPECT_EQ(NoBackendReason(QString::fromLatin1(c.qtPlatform)), c.reason);
    }
    EXPECT_EQ(NoClickReason(NoClickCause::NoXTest), kNoXTest);
}

TEST(CreatePlatformServices, WithoutADesktopNothingClicksAndTheReasonIsThere) {
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    const auto services = CreatePlatformServices(QStringLiteral("Pointrel"));
    ASSERT_TRUE(services->clickUnavailable);
    EXPECT_EQ(*services->clickUnavailable, kOffscreen);
    const auto* pointer = dynamic_cast<const UnavailablePointer*>(services->pointer.get());
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->Reason(), kOffscreen);
    ScreenPoint at;
    EXPECT_FALSE(services->pointer->Position(at));
    EXPECT_FALSE(services->pointer->WindowAt({5, 5}));
    EXPECT_FALSE(services->pointer->MoveTo({5, 5}));
    EXPECT_FALSE(services->pointer->Press(PointerButton::Left));
    EXPECT_FALSE(services->pointer->Release(PointerButton::Left));
    EXPECT_FALSE(services->pointer->WaitUntilDelivered(PointerButton::Left));
    // No key is reported as held by another program: the session simply has no global keys.
    ASSERT_TRUE(services->hotKeys);
    EXPECT_TRUE(services->hotKeys->Register([](int) {}).empty());
    ASSERT_TRUE(services->desktopWindow);
    EXPECT_FALSE(services->desktopWindow->KeepOffTaskbar(1));
    EXPECT_TRUE(services->instanceGuard && services->autostart && services->messageBoxes);
    EXPECT_TRUE(services->createNotificationIcon && services->terminateProcess);
    EXPECT_FALSE(services->executablePath.empty());
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
