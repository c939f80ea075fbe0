/*
 * Supplies the window layouts as constant tables in dialog units and converts those units to
 * pixels. A caller takes a table as a span, derives DialogUnits from the window's font, then asks
 * for the rectangle of each entry. Both axes go through the same rounding, so sizes and positions
 * agree. The step list's column widths are already pixels and take no part in this.
 */
#include "window/ControlTable.h"

#include <QFontInfo>
#include <algorithm>
#include <array>

namespace {
using K = ControlKind;
constexpr unsigned kButton = Style::DefaultLook | Style::Flat;

// The entries with Idc::Static share the id -1, so an id does not identify them; their object
// names do.
constexpr std::array kMainControls = {
    ControlSpec{Idc::Load, K::PushButton, "读取", 7, 159, 50, 14, Style::DefaultLook, "ctl_1009"},
    ControlSpec{Idc::Cancel, K::PushButton, "退出程序F4", 312, 95, 50, 14, kButton | Style::Cancel, "ctl_2"},
    ControlSpec{Idc::StepList, K::ListView, "", 7, 7, 300, 102, 0, "ctl_1001"},
    ControlSpec{Idc::Order, K::Edit, "", 7, 122, 30, 14, 0, "ctl_1002"},
    ControlSpec{Idc::Content, K::Edit, "", 40, 122, 80, 14, 0, "ctl_1003"},
    ControlSpec{Idc::X, K::Edit, "", 123, 122, 40, 14, Style::ReadOnly, "ctl_1004"},
    ControlSpec{Idc::Y, K::Edit, "", 166, 122, 40, 14, Style::ReadOnly, "ctl_1005"},
    ControlSpec{Idc::Delay, K::Edit, "", 208, 122, 20, 14, 0, "ctl_1006"},
    ControlSpec{Idc::OrderLabel, K::StaticText, "顺序", 13, 111, 17, 8, 0, "ctl_1026"},
    ControlSpec{Idc::ContentLabel, K::StaticText, "内容", 72, 111, 17, 8, 0, "ctl_1027"},
    ControlSpec{Idc::Period, K::Edit, "", 230, 137, 30, 14, 0, "ctl_1007"},
    ControlSpec{Idc::XLabel, K::StaticText, "x轴", 138, 111, 13, 8, 0, "ctl_1028"},
    ControlSpec{Idc::YLabel, K::StaticText, "y轴", 177, 111, 13, 8, 0, "ctl_1029"},
    ControlSpec{Idc::DelayLabel, K::StaticText, "延时", 212, 111, 17, 8, 0, "ctl_1030"},
    ControlSpec{Idc::Static, K::StaticText, "每", 220, 139, 9, 8, 0, "ctl_period_before"},
    ControlSpec{Idc::Static, K::StaticText, "秒", 261, 139, 9, 8, 0, "ctl_period_after"},
    ControlSpec{Idc::Add, K::PushButton, "添加", 312, 42, 50, 14, kButton, "ctl_1010"},
    ControlSpec{Idc::Update, K::PushButton, "更新", 312, 60, 50, 14, kButton, "ctl_1011"},
    ControlSpec{Idc::Capture, K::PushButton, "鼠标捕获F1", 312, 7, 50, 14, kButton, "ctl_1012"},
    ControlSpec{Idc::Initialize, K::PushButton, "初始化", 312, 24, 50, 14, kButton, "ctl_1013"},
    ControlSpec{Idc::LoadSettings, K::PushButton, "读取参数", 60, 159, 50, 14, 0, "ctl_1014"},
    ControlSpec{Idc::Execute, K::PushButton, "执行F2", 312, 77, 50, 14, kButton, "ctl_1015"},
    ControlSpec{Idc::BatchClickKind, K::CheckBox, "单击鼠标[批量]", 95, 139, 68, 10, 0, "ctl_1016"},
    ControlSpec{Idc::BatchMode, K::CheckBox, "批量执行参数", 33, 139, 61, 10, 0, "ctl_1017"},
    ControlSpec{Idc::ClickKind, K::ComboBox, "", 231, 122, 50, 35, 0, "ctl_1018"},
    ControlSpec{Idc::ClickKindLabel, K::StaticText, "执行状态", 238, 111, 36, 8, 0, "ctl_1031"},
    ControlSpec{Idc::Seconds, K::StaticText, "Static", 8, 139, 25, 8, Style::VCenter, "ctl_1020"},
    ControlSpec{Idc::ShowIcon, K::PushButton, "显示ico", 113, 159, 33, 14, 0, "ctl_1021"},
    ControlSpec{Idc::RemoveIcon, K::PushButton, "删除ico", 149, 159, 33, 14, 0, "ctl_1022"},
    ControlSpec{Idc::CompactSwitch, K::StaticText, "↑隐藏控件↑", 314, 139, 48, 8,
                Style::Notify | Style::VCenter, "ctl_1024"},
    ControlSpec{Idc::KeyHelp, K::StaticText,
                "按键说明：F1键触发鼠标捕获功能、F2键触发或停止执行鼠标模拟点击功能、F3键触发程序最小化功"
                "           能、F4键关闭程序。",
                7, 156, 355, 15, Style::Wrap, "ctl_1032"},
    ControlSpec{Idc::Autostart, K::CheckBox, "程序自启", 271, 139, 43, 10, 0, "ctl_1033"},
    ControlSpec{Idc::Note, K::StaticText, "单击列表行编辑步骤", 320, 112, 41, 23, Style::Wrap, "ctl_1034"},
    ControlSpec{Idc::Sort, K::PushButton, "排序", 312, 156, 50, 17, 0, "ctl_1035"},
    ControlSpec{Idc::ButtonLabel, K::StaticText, "执行方式", 283, 111, 33, 8, 0, "ctl_1037"},
    ControlSpec{Idc::Button, K::ComboBox, "", 283, 122, 35, 51, 0, "ctl_1038"},
    ControlSpec{Idc::BatchButton, K::CheckBox, "左键[批量]", 165, 139, 52, 10, 0, "ctl_1039"},
};

// CAboutDlg chooses the widget by kind, not by id, and finds the name label by its object name
// ctl_1036, whose caption here it overwrites.
constexpr std::array kAboutControls = {
    ControlSpec{Idc::Static, K::Icon, "", 11, 10, 20, 20, 0, "about_icon"},
    ControlSpec{Idc::AboutName, K::StaticText, "Pointrel 1.0 版", 40, 10, 119, 8, 0, "ctl_1036"},
    ControlSpec{Idc::Static, K::StaticText, "自动点击工具", 40, 25, 119, 8, 0, "about_line2"},
    ControlSpec{1, K::PushButton, "确定", 178, 7, 50, 14, Style::DefaultLook, "ctl_1"},
};

// The first widths add up to 420 pixels and the final ones to 623.
constexpr std::array kColumns = {
    ColumnSpec{"序号", 42, 42},     ColumnSpec{"顺序", 42, 42},     ColumnSpec{"内容", 56, 140},
    ColumnSpec{"x轴", 56, 70},      ColumnSpec{"y轴", 56, 70},      ColumnSpec{"延时多少秒执行", 56, 105},
    ColumnSpec{"执行状态", 56, 84}, ColumnSpec{"执行方式", 56, 70},
};

int Scale(int du, int base, int divisor) {
    // Rounded as the dialog manager rounds: half away from zero.
    const long long scaled = static_cast<long long>(du) * base;
    // Division truncates toward zero, so half the divisor is added with the sign of the product.
    // For 7 units with base 6 and divisor 4, 42 becomes 44 and gives 11; for -7 the result is -11.
    return static_cast<int>((scaled + (scaled >= 0 ? divisor / 2 : -divisor / 2)) / divisor);
}
} // namespace

// The span views a constant with static storage, so it stays valid for the whole run and the
// caller owns nothing.
std::span<const ControlSpec> MainWindowControls() {
    return kMainControls;
}
std::span<const ControlSpec> AboutBoxControls() {
    return kAboutControls;
}
std::span<const ColumnSpec> StepListColumns() {
    return kColumns;
}

DialogUnits DialogUnits::ForFont(const QFont& font) {
    const int em = QFontInfo(font).pixelSize();
    // QFontInfo reports the font in use after matching, which may differ from the one requested.
    // An em of 12 pixels gives bases 6 and 12; an odd em of 13 gives 6 and 13. The lower bound of
    // 1 keeps a tiny or zero em from collapsing the layout to nothing.
    return DialogUnits{std::max(1, em / 2), std::max(1, em)};
}

int DialogUnits::X(int du) const {
    return Scale(du, baseX, 4);
}
int DialogUnits::Y(int du) const {
    return Scale(du, baseY, 8);
}

QRect DialogUnits::Rect(const ControlSpec& spec) const {
    const int left = X(spec.x);
    const int top = Y(spec.y);
    // Width and height are differences of scaled edges, not scaled lengths, so controls that share
    // an edge in units also share it in pixels. With base 6, x 13 and width 17 give left 20 and
    // right 45, hence a width of 25, where scaling 17 alone would give 26.
    return QRect(left, top, X(spec.x + spec.w) - left, Y(spec.y + spec.h) - top);
}
