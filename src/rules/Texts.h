#pragma once

#include <string>
#include <string_view>

// Every text the program shows that is not a fixed caption of the window template (those are in
// the control table): the captions a control changes to with its state, the messages, the menus and
// the tips. UTF-8; kept here so that each can be checked at a glance.
namespace Texts {

// Captions that follow a state.
inline constexpr std::string_view kExecuteIdle = "执行F2";
inline constexpr std::string_view kExecuteRunning = "停止F2";
inline constexpr std::string_view kCompactOff = "↑隐藏控件↑"; // the full view: a click hides
inline constexpr std::string_view kCompactOn = "↑显示控件↑";  // the compact view: a click shows
inline constexpr std::string_view kBatchSingle = "单击鼠标[批量]";
inline constexpr std::string_view kBatchDouble = "双击鼠标[批量]";
inline constexpr std::string_view kBatchLeft = "左键[批量]";
inline constexpr std::string_view kBatchRight = "右键[批量]";
inline constexpr std::string_view kSecondsIdle = "线程";

// The choices of the two combo boxes, in their order.
inline constexpr std::string_view kClickKinds[] = {"单击鼠标", "双击鼠标"};
inline constexpr std::string_view kButtons[] = {"右键", "左键"};

// The about item of the window's menu, the about box's title before the name, the list's name.
inline constexpr std::string_view kAboutItem = "关于 软件(&A)...";
inline constexpr std::string_view kAboutTitle = "关于 ";
inline constexpr std::string_view kStepListName = "步骤列表";
// The notification icon's menu.
inline constexpr std::string_view kTrayShow = "显示";
inline constexpr std::string_view kTrayHide = "隐藏";
inline constexpr std::string_view kTrayExit = "退出";
// The key help's tip when other programs hold some of F1 to F4; the keys follow.
inline constexpr std::string_view kKeysTaken = "这些热键已被其他程序占用，在本程序中无效：";

// Autostart: the program's path holds what the common launchers cannot start.
inline constexpr std::string_view kAutostartUnfitPath =
    "注意：程序所在路径含有启动器无法处理的字符（% 或 \\ 等），不能随系统启动。请把程序放到其他文件夹。";

// Where nothing can click: said once at start, and again by every refused start of the cycle.
inline constexpr std::string_view kNoClickWayland =
    "注意：当前 Wayland 桌面不提供虚拟指针接口（zwlr_virtual_pointer_v1），也不提供桌面门户的远程桌面接口"
    "（xdg-desktop-portal 的 RemoteDesktop），本程序无法在此执行点击。\n"
    "在 GNOME 上请安装 xdg-desktop-portal 与 xdg-desktop-portal-gnome 后重新登录；"
    "或者请注销后选择 X11 会话（例如“GNOME on Xorg”或“Plasma (X11)”）登录，或使用 sway、Hyprland、labwc "
    "等 wlroots 桌面。窗口仍可用于编辑步骤。";
// The remote-desktop portal (GNOME): %1 is the dialog's title, %3 its switch, %4 its button, each as the
// dialog names them in the person's language; %2 is kPortalScreens where the desktop has several
// screens, else empty.
inline constexpr std::string_view kPortalExplain =
    "提示：在此桌面上点击需要您的许可。接下来桌面会弹出“%1”对话框：%2请打开其中的“%3”开关，再点击“%4”。\n"
    "本程序每次启动后只询问一次；在桌面的共享指示中结束共享会停止执行。";
// %1 is the caption over the dialog's list of screens, %2 how many the desktop has.
inline constexpr std::string_view kPortalScreens = "在“%1”下选中全部 %2 个显示器，";
// %1 screens were shared of %2; then the list's name, the switch and the button.
inline constexpr std::string_view kPortalTooFewScreens =
    "注意：对话框中只选中了 %1 个显示器，桌面共有 %2 个，其余显示器上的步骤无法点击，未执行点击。\n"
    "请再按 F2（或“测试此步骤”），在“%3”下选中全部显示器，打开“%4”开关，再点击“%5”。";
inline constexpr std::string_view kPortalNoPointer =
    "注意：桌面没有允许本程序控制鼠标，未执行点击。\n"
    "请再按 F2（或“测试此步骤”），在“%1”对话框中打开“%2”开关，再点击“%3”。";
inline constexpr std::string_view kPortalCancelled =
    "注意：“%1”对话框已取消，本程序未获准控制鼠标，未执行点击。\n"
    "需要时请再按 F2（或“测试此步骤”），在对话框中打开“%2”开关，再点击“%3”。";
inline constexpr std::string_view kPortalClosed =
    "注意：桌面已结束本程序的远程控制（共享已停止），执行已停止。\n再按 F2 可重新开始，桌面会再次询问。";
// The same on KDE Plasma, whose portal shows no dialog to a program of the system (only a
// notification; a sandboxed one is asked): nothing to name there.
inline constexpr std::string_view kPortalTooFewScreensKde =
    "注意：桌面只共享了 %1 个显示器，共有 %2 个，其余显示器上的步骤无法点击，未执行点击。\n"
    "请再按 F2（或“测试此步骤”），桌面询问时请共享全部显示器。";
inline constexpr std::string_view kPortalNoPointerKde =
    "注意：桌面没有允许本程序控制鼠标，未执行点击。\n"
    "请再按 F2（或“测试此步骤”），桌面询问时请允许控制输入设备。";
inline constexpr std::string_view kPortalCancelledKde =
    "注意：桌面拒绝了本程序的远程控制请求，本程序未获准控制鼠标，未执行点击。\n"
    "需要时请再按 F2（或“测试此步骤”），桌面询问时请允许。";
inline constexpr std::string_view kPortalClosedKde =
    "注意：桌面已结束本程序的远程控制（共享已停止），执行已停止。\n再按 F2 可重新开始。";
// The portal shared the desktop without saying where its screens lie: a click could land on another
// screen than the step's.
inline constexpr std::string_view kPortalUnplaced =
    "注意：桌面门户没有说明所共享的显示器各在何处，本程序无法确定点击会落在哪个显示器上，为免点错位置，"
    "未执行点击。\n"
    "在 KDE Plasma 上请安装本程序后从应用菜单启动它（桌面项允许本程序直接模拟点击）；或改用 X11 会话。";
// %1 is the portal's own error text.
inline constexpr std::string_view kPortalFailed =
    "注意：无法通过桌面门户（xdg-desktop-portal）控制鼠标，未执行点击：%1";
inline constexpr std::string_view kNoClickNoWaylandBackend =
    "注意：本程序构建时未包含 Wayland 支持，无法在 Wayland 会话中模拟鼠标点击。\n"
    "请安装 libwayland-dev 与 wayland-protocols 后重新构建本程序，或改用 X11 会话。窗口仍可用于编辑步骤。";
inline constexpr std::string_view kNoClickNoCompositor =
    "注意：无法连接 Wayland 混成器，本程序无法模拟鼠标点击。\n"
    "请检查 WAYLAND_DISPLAY 环境变量后重新启动本程序。窗口仍可用于编辑步骤。";
// %1 is the toolkit's platform name.
inline constexpr std::string_view kNoClickOtherPlatform =
    "注意：当前图形平台（%1）不支持模拟鼠标点击，本程序无法执行点击。\n"
    "请在 X11 桌面会话中启动本程序。窗口仍可用于编辑步骤。";
inline constexpr std::string_view kNoClickNoXTest =
    "注意：X 服务器缺少 XTest 扩展，本程序无法模拟鼠标点击。\n"
    "请安装或启用 XTest 扩展后重新启动本程序。窗口仍可用于编辑步骤。";
inline constexpr std::string_view kNoClickNoXServer =
    "注意：无法连接 X 服务器，本程序无法模拟鼠标点击。\n"
    "请检查 DISPLAY 环境变量后重新启动本程序。窗口仍可用于编辑步骤。";
// A click the pointer could not make: the display server went away, or the desktop took back the
// virtual pointer.
inline constexpr std::string_view kClickFailed =
    "点击失败：桌面不再接受模拟的鼠标操作（显示服务器已关闭，或虚拟指针已被收回）。";
inline constexpr std::string_view kClickFailedStopped =
    "点击失败：桌面不再接受模拟的鼠标操作（显示服务器已关闭，或虚拟指针已被收回），已停止执行。";
inline constexpr std::string_view kNoClickNoX11Backend =
    "注意：本程序构建时未包含 X11 支持，无法模拟鼠标点击。\n"
    "请安装 X11 与 XTest 的开发文件后重新构建本程序。窗口仍可用于编辑步骤。";
// KDE Plasma offers its fake input only to programs a desktop entry names, and no desktop portal serves
// instead. %1 is the entry this copy wrote for itself, or would have.
inline constexpr std::string_view kNoClickKwin =
    "注意：KDE Plasma 只允许桌面项中写有 X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input 的程序模拟鼠标"
    "点击，本程序未获允许，无法在此执行点击。\n"
    "请安装本程序后从应用菜单启动它；或确认桌面项 %1 可以写入且其 Exec 指向本程序，然后重新启动本程序。"
    "桌面门户的远程桌面接口（xdg-desktop-portal-kde）也可代为点击：请安装后重新登录。窗口仍可用于编辑步骤。";
// Said once, when this copy wrote that entry for itself. %1 is the entry's path.
inline constexpr std::string_view kKwinEntryWritten =
    "提示：KDE Plasma "
    "只允许桌面项中声明过的程序模拟鼠标点击。本程序已为当前位置的自己写入桌面项（不显示在菜单中）：\n"
    "%1\n移动或删除本程序后可删除此文件。";

// Messages.
inline constexpr std::string_view kAlreadyRunning = "注意：程序已在运行中,请勿重复打开！";
inline constexpr std::string_view kLockUnusable = "注意：单实例锁文件不可用，请检查或删除后重试：";
inline constexpr std::string_view kNoDatabase = "数据库连接失败，确认数据库Empty_data.mdb是否在当前路径下!";
inline constexpr std::string_view kFieldsEmpty = "注意：相关信息不能为空!";
inline constexpr std::string_view kOrderExists = "注意：已存在此项编号，请重新输入新值！谢谢！";
inline constexpr std::string_view kAdded = "添加成功!";
inline constexpr std::string_view kConfirmDelete = "是否确认删除？";
inline constexpr std::string_view kConfirmCaption = "温馨提示!";
inline constexpr std::string_view kFileChanged =
    "注意：数据文件已被其他程序修改，未作任何更改。列表已重新载入，请重新选择！";
inline constexpr std::string_view kDelayRefused = "注意:延时秒数应小于执行秒数,否则程序无法执行!";
// The period refusal names the row between these two parts.
inline constexpr std::string_view kPeriodRefusedBefore = "注意:执行秒数应大于第";
inline constexpr std::string_view kPeriodRefusedAfter = "行延时秒数,否则程序无法执行！";
inline constexpr std::string_view kAutostartCannotWrite = "系统参数错误,不能随系统启动";
inline constexpr std::string_view kAutostartNotStarted =
    "注意：当前桌面（如 "
    "sway）不会运行自启动项。已写入自启动项，但还需在桌面的配置中加入启动本程序的命令，例如 sway 配置中的 "
    "exec 一行。";
inline constexpr std::string_view kAutostartCannotRemove = "注意：无法删除自启动项，请手动删除：";

// The capture overlay of desktops where the pointer's position cannot be read.
inline constexpr std::string_view kCaptureOverlayTitle = "坐标捕获";
inline constexpr std::string_view kCaptureOverlayHint =
    "坐标捕获中：把鼠标移到目标位置后单击左键或按 F1 确定，按 Esc 取消";

inline constexpr std::string_view kCaptureWhileRunning = "正在执行，坐标捕获未开始：请先停止执行（F2）。";

// The command line. %1 is the program's name as it was started.
inline constexpr std::string_view kCommandHelp =
    "用法：%1 [命令]\n"
    "不带命令时启动程序；已在运行时显示其窗口。\n"
    "命令（发给正在运行的程序，与热键作用相同）：\n"
    "  --capture       开始或结束坐标捕获（F1）\n"
    "  --run           开始或停止执行（F2）\n"
    "  --window        显示或隐藏主窗口（F3）\n"
    "  --quit          退出程序（F4）\n"
    "  --export 文件   把步骤列表导出为 CSV 文件（文件为 - 时写到标准输出）\n"
    "  --import 文件   从 CSV 文件导入步骤（全部导入或全不导入）\n"
    "  --help          显示本说明\n"
    "导出和导入在程序未运行时直接作用于数据文件。\n";
inline constexpr std::string_view kCommandNoHolder = "%1 没有在运行，命令未执行。";
inline constexpr std::string_view kCommandNeedsFile = "命令 %1 需要一个文件名。";
inline constexpr std::string_view kCommandUnknown = "未知的命令或参数：%1";
inline constexpr std::string_view kCommandTooMany = "一次只能给出一个命令。";
inline constexpr std::string_view kTransferDataFile = "数据文件：";
inline constexpr std::string_view kCommandNoAnswer = "正在运行的程序没有答复，命令可能未执行。";
inline constexpr std::string_view kCommandUnknownRequest = "正在运行的程序不认识这个命令，请升级后重试。";
inline constexpr std::string_view kCommandHolderUnreachable =
    "数据文件正被另一个程序副本使用，但它没有接受命令，命令未执行。请稍后重试。";
inline constexpr std::string_view kCommandHolderBusy =
    "正在运行的程序同时收到的命令太多，本命令未执行。请稍后重试。";
inline constexpr std::string_view kCommandWhileBusy =
    "正在运行的程序正在导入列表，命令未执行。请等导入结束后重试。";
inline constexpr std::string_view kCommandWhileLoading =
    "正在运行的程序正在读入列表，命令未执行。请等列表显示后重试。";
// What the running copy did with a command.
inline constexpr std::string_view kRunStarted = "已开始执行。";
inline constexpr std::string_view kRunStopped = "已停止执行。";
// Switched on, the desktop still asking the person whether the program may drive the pointer.
inline constexpr std::string_view kRunAwaitingPointer =
    "已开始执行：正在等待桌面允许控制鼠标，获准后开始计时。";
inline constexpr std::string_view kRunNoSteps = "列表中没有步骤，未开始执行。";
inline constexpr std::string_view kCaptureStarted = "坐标捕获已开始。";
inline constexpr std::string_view kCaptureEnded = "坐标捕获已结束。";
inline constexpr std::string_view kWindowShown = "窗口已显示。";
inline constexpr std::string_view kWindowHidden = "窗口已隐藏。";
inline constexpr std::string_view kQuitting = "程序正在退出。";

// The text with every "%1" replaced by value.
inline std::string FillIn(std::string_view text, const std::string& value) {
    std::string out;
    for (auto at = text.find("%1"); at != std::string_view::npos; at = text.find("%1")) {
        out += text.substr(0, at);
        out += value;
        text.remove_prefix(at + 2);
    }
    out += text;
    return out;
}

// The text of the period refusal that names the row.
inline std::string PeriodRefused(int row) {
    return std::string(kPeriodRefusedBefore) + std::to_string(row) + std::string(kPeriodRefusedAfter);
}

// The step list's context menu.
inline constexpr std::string_view kMenuMoveUp = "上移";
inline constexpr std::string_view kMenuMoveDown = "下移";
inline constexpr std::string_view kMenuTestStep = "测试此步骤";
inline constexpr std::string_view kMenuCopyStep = "复制为新步骤";
inline constexpr std::string_view kMenuDelete = "删除";
inline constexpr std::string_view kMenuExport = "导出列表…";
inline constexpr std::string_view kMenuImport = "导入列表…";
// The file dialogs of the export and the import.
inline constexpr std::string_view kExportTitle = "导出列表";
inline constexpr std::string_view kImportTitle = "导入列表";
inline constexpr std::string_view kListFileFilter = "CSV 文件 (*.csv);;所有文件 (*)";

// What a screen reader hears of the row whose click comes next in a running pass.
inline constexpr std::string_view kNextClickRow = "下一个点击的步骤";

// The notification icon's tip while the cycle runs: the name, the passes since the start and the
// seconds until the next pass.
inline std::string RunningTip(std::string_view name, int passes, int secondsToNext) {
    return std::string(name) + " · 运行中 · 第" + std::to_string(passes) + "轮 · 下一轮 " +
           std::to_string(secondsToNext) + " 秒后";
}

// A step list file: the header's words in the column order.
inline constexpr std::string_view kListFileHeader[] = {"顺序", "内容",     "x轴",     "y轴",
                                                       "延时", "执行状态", "执行方式"};
// The messages of the export and the import; a refused import names the line and the reason.
inline std::string Exported(std::size_t count, std::string_view file) {
    return "已导出 " + std::to_string(count) + " 个步骤到文件：" + std::string(file);
}
inline constexpr std::string_view kExportFailed = "导出失败，无法写入文件：";
// The system's reason follows the file.
inline std::string ExportFailed(std::string_view file, std::string_view reason) {
    return std::string(kExportFailed) + std::string(file) + "（" + std::string(reason) + "）";
}
inline std::string Imported(std::size_t count) {
    return "已导入 " + std::to_string(count) + " 个步骤。";
}
inline constexpr std::string_view kImportRefused = "导入失败，未导入任何步骤。\n";
inline std::string ImportRefusedAt(std::size_t line, std::string_view reason) {
    return std::string(kImportRefused) + "第" + std::to_string(line) + "行：" + std::string(reason);
}
inline constexpr std::string_view kImportWhileRunning = "正在执行，请先停止执行（F2）再导入";
inline constexpr std::string_view kFileUnreadable = "无法读取文件：";
inline constexpr std::string_view kFileNotRegular = "不是普通文件：";
inline constexpr std::string_view kNotAPlainFile = "不是普通文件，未写入；写到标准输出请用 -";
inline constexpr std::string_view kFileTooLarge = "文件太大（超过 64 MB）";
// The reasons of a refused line. A field is named by its header word.
inline constexpr std::string_view kCsvEmptyFile = "文件是空的，缺少表头";
inline constexpr std::string_view kCsvNotUtf8 = "不是 UTF-8 文本";
inline constexpr std::string_view kCsvNulCharacter = "含有空字符，不是文本文件";
inline constexpr std::string_view kCsvHeaderExpected = "表头应为：顺序,内容,x轴,y轴,延时,执行状态,执行方式";
inline std::string CsvFieldCount(std::size_t count) {
    return "应有 7 个字段，实有 " + std::to_string(count) + " 个";
}
inline constexpr std::string_view kCsvOpenQuote = "引号没有闭合";
inline constexpr std::string_view kCsvAfterQuote = "右引号后只能是逗号或行尾";
inline constexpr std::string_view kCsvBareQuote = "没有加引号的字段中不能有引号";
inline std::string CsvFieldEmpty(std::string_view field) {
    return "“" + std::string(field) + "”为空";
}
inline std::string CsvDigitsOnly(std::string_view field) {
    return "“" + std::string(field) + "”只能含数字和“.”";
}
inline std::string CsvPositionCharacters(std::string_view field) {
    return "“" + std::string(field) + "”只能含数字、“.”和开头的“-”";
}
inline std::string CsvTooLong(std::string_view field, int characters) {
    return "“" + std::string(field) + "”超过 " + std::to_string(characters) + " 个字符";
}
inline std::string CsvDelayOverPeriod(int period) {
    return "延时秒数应小于执行秒数（" + std::to_string(period) + "）";
}
inline constexpr std::string_view kCsvClickKind = "“执行状态”应为“单击鼠标”或“双击鼠标”";
inline constexpr std::string_view kCsvButton = "“执行方式”应为“右键”或“左键”";
inline std::string CsvOrderRepeated(std::string_view order, std::size_t firstLine) {
    return "顺序 " + std::string(order) + " 与第" + std::to_string(firstLine) + "行重复";
}
inline std::string CsvOrderInList(std::string_view order) {
    return "顺序 " + std::string(order) + " 在列表中已存在";
}

} // namespace Texts
