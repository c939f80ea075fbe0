#include "platform/none/UnavailablePointer.h"

QString NoClickReason(NoClickCause cause, const QString& qtPlatform) {
    switch (cause) {
    case NoClickCause::WaylandSession:
        return QStringLiteral("注意：当前桌面会话（Wayland）不支持模拟鼠标点击，本程序无法执行点击。\n"
                              "请注销后选择 X11 会话（例如“GNOME on Xorg”）登录，或等待本程序的 Wayland "
                              "支持。窗口仍可用于编辑步骤。");
    case NoClickCause::OtherQtPlatform:
        return QStringLiteral("注意：当前图形平台（%1）不支持模拟鼠标点击，本程序无法执行点击。\n"
                              "请在 X11 桌面会话中启动本程序。窗口仍可用于编辑步骤。")
            .arg(qtPlatform);
    case NoClickCause::NoXTest:
        return QStringLiteral("注意：X 服务器缺少 XTest 扩展，本程序无法模拟鼠标点击。\n"
                              "请安装或启用 XTest 扩展后重新启动本程序。窗口仍可用于编辑步骤。");
    case NoClickCause::NoXServer:
        return QStringLiteral("注意：无法连接 X 服务器，本程序无法模拟鼠标点击。\n"
                              "请检查 DISPLAY 环境变量后重新启动本程序。窗口仍可用于编辑步骤。");
    case NoClickCause::NoX11Backend:
        return QStringLiteral("注意：本程序构建时未包含 X11 支持，无法模拟鼠标点击。\n"
                              "请安装 X11 与 XTest 的开发文件后重新构建本程序。窗口仍可用于编辑步骤。");
    }
    return {};
}
