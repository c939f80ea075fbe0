// The services picked at start for the session the program runs in: where no backend can click, a
// pointer that clicks nothing and the reason to tell, never a fake.
#include "platform/PlatformServices.h"
#include "platform/none/UnavailablePointer.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {
// The compositor offers neither the virtual pointer nor the portal: the reason and the ways out.
const QString kNoVirtualPointer = QStringLiteral(
    "注意：当前 Wayland 桌面不提供虚拟指针接口（zwlr_virtual_pointer_v1），也不提供桌面门户的远程桌面接口"
    "（xdg-desktop-portal 的 RemoteDesktop），本程序无法在此执行点击。\n在 GNOME 上请安装 xdg-desktop-portal "
    "与 "
    "xdg-desktop-portal-gnome 后重新登录；或者请注销后选择 X11 会话（例如“GNOME on Xorg”或“Plasma "
    "(X11)”）登录，或使用 sway、Hyprland、labwc 等 wlroots 桌面。窗口仍可用于编辑步骤。");
// Stands for both "wayland" and "wayland-egl" below. The tests compare these messages whole, so a
// change of wording in the program has to be repeated here.
const QString kNoWaylandBackend = QStringLiteral(
    "注意：本程序构建时未包含 Wayland 支持，无法在 Wayland 会话中模拟鼠标点击。\n请安装 "
    "libwayland-dev 与 wayland-protocols 后重新构建本程序，或改用 X11 会话。窗口仍可用于编辑步骤。");
const QString kNoXTest =
    QStringLiteral("注意：X 服务器缺少 XTest 扩展，本程序无法模拟鼠标点击。\n请安装或启用 "
                   "XTest 扩展后重新启动本程序。窗口仍可用于编辑步骤。");
// Used by two tests: as the answer for the platform name "offscreen", and as what
// CreatePlatformServices reports under the platform that main sets.
const QString kOffscreen =
    QStringLiteral("注意：当前图形平台（offscreen）不支持模拟鼠标点击，本程序无法执行点击。\n"
                   "请在 X11 桌面会话中启动本程序。窗口仍可用于编辑步骤。");
const QString kNoX11Backend =
    QStringLiteral("注意：本程序构建时未包含 X11 支持，无法模拟鼠标点击。\n请安装 X11 与 "
                   "XTest 的开发文件后重新构建本程序。窗口仍可用于编辑步骤。");
} // namespace

// NoBackendReason starts from Qt's platform name, NoClickReason from a cause found while a backend
// is tried. Both paths end in one text for the person, so both are checked here.
TEST(NoClickReason, EachSessionWithoutABackendGetsItsOwnReason) {
    struct Case {
        const char* qtPlatform;
        QString reason;
    };
    for (const Case& c : {Case{"wayland", kNoWaylandBackend}, Case{"wayland-egl", kNoWaylandBackend},
                          Case{"offscreen", kOffscreen}, Case{"xcb", kNoX11Backend}}) {
        SCOPED_TRACE(c.qtPlatform);
        EXPECT_EQ(NoBackendReason(QString::fromLatin1(c.qtPlatform)), c.reason);
    }
    EXPECT_EQ(NoClickReason(NoClickCause::NoXTest), kNoXTest);
    EXPECT_EQ(NoClickReason(NoClickCause::NoVirtualPointer), kNoVirtualPointer);
    // This message is checked for the variable's name alone; the rest of its wording may change
    // without breaking the test.
    EXPECT_TRUE(NoClickReason(NoClickCause::NoCompositor).contains("WAYLAND_DISPLAY"));
}

// On a Wayland session the window runs natively unless the person chose a platform.
TEST(PreferSessionPlatform, WaylandUnlessChosenOtherwise) {
    // main sets QT_QPA_PLATFORM before the tests run, so this value exists and can be put back
    // without a check. WAYLAND_DISPLAY may be absent, which qgetenv reports as a null array.
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset: "" for the platform still gives "wayland;xcb", and "" for
    // the display means no Wayland session. A platform given as an argument, in either spelling,
    // leaves the variable unset so that it can't compete with the argument.
    const struct {
        const char* wayland;  // WAYLAND_DISPLAY, nullptr for unset
        const char* platform; // QT_QPA_PLATFORM before, nullptr for unset
        std::vector<std::string> arguments;
        const char* after;
    } cases[] = {
        {"wayland-1", nullptr, {}, "wayland;xcb"},
        {"wayland-1", "", {}, "wayland;xcb"},
        {"wayland-1", "xcb", {}, "xcb"},
        {"wayland-1", nullptr, {"-platform", "xcb"}, nullptr},
        {"wayland-1", nullptr, {"-platform=xcb"}, nullptr},
        {nullptr, nullptr, {}, nullptr},
        {"", nullptr, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wayland ? c.wayland : "<unset>") + " / " +
                     (c.platform ? c.platform : "<unset>"));
        // Both variables belong to the whole process, so each row sets or clears both; otherwise a
        // row would start from what the row before it left.
        c.wayland ? qputenv("WAYLAND_DISPLAY", c.wayland) : qunsetenv("WAYLAND_DISPLAY");
        c.platform ? qputenv("QT_QPA_PLATFORM", c.platform) : qunsetenv("QT_QPA_PLATFORM");
        PreferSessionPlatform(c.arguments);
        // qgetenv returns an empty array for an unset variable as well as for an empty one, so
        // "must stay unset" needs its own test of presence.
        if (c.after)
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.after));
        else
            EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
    }
    qputenv("QT_QPA_PLATFORM", savedPlatform);
    // isNull tells a variable that was absent from one that was empty: the first is removed again,
    // the second gets its empty value back.
    savedWayland.isNull() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", savedWayland);
}

TEST(CreatePlatformServices, WithoutADesktopNothingClicksAndTheReasonIsThere) {
    // Everything expected below depends on this platform, so the test stops here if another one is
    // in use.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    const auto services = CreatePlatformServices(QStringLiteral("Pointrel"));
    // An ASSERT, because the next line dereferences the value.
    ASSERT_TRUE(services->clickUnavailable);
    EXPECT_EQ(*services->clickUnavailable, kOffscreen);
    // The cast gives null for any other pointer class, which proves that no real backend was
    // picked; the ASSERT after it guards the call of Reason.
    const auto* pointer = dynamic_cast<const UnavailablePointer*>(services->pointer.get());
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->Reason(), kOffscreen);
    ScreenPoint at;
    // Every request is refused with false, the wait for delivery included, so a caller can't take
    // a click for done. The two calls that look something up fail in the same way.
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
    // Services that have nothing to do with clicking must exist here too, since the window stays
    // usable for editing steps.
    EXPECT_TRUE(services->instanceGuard && services->autostart && services->messageBoxes);
    EXPECT_TRUE(services->createNotificationIcon && services->terminateProcess);
    EXPECT_FALSE(services->executablePath.empty());
}

int main(int argc, char** argv) {
    // Must come before the QGuiApplication, which picks its platform while it is constructed. Set
    // later, it would have no effect and the tests would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
