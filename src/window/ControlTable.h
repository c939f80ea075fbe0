#pragma once

#include "rules/StepRules.h"

#include <QFont>
#include <QRect>
#include <span>

// Control ids of the main window.
namespace Idc {
inline constexpr int Cancel = 2;
inline constexpr int StepList = 1001;
inline constexpr int Order = 1002;
inline constexpr int Content = 1003;
inline constexpr int X = 1004;
inline constexpr int Y = 1005;
inline constexpr int Delay = 1006;
inline constexpr int Period = 1007;
inline constexpr int Load = 1009;
inline constexpr int Add = 1010;
inline constexpr int Update = 1011;
inline constexpr int Capture = 1012;
inline constexpr int Initialize = 1013;
inline constexpr int LoadSettings = 1014;
inline constexpr int Execute = 1015;
inline constexpr int BatchClickKind = 1016;
inline constexpr int BatchMode = 1017;
inline constexpr int ClickKind = 1018;
inline constexpr int Seconds = 1020;
inline constexpr int ShowIcon = 1021;
inline constexpr int RemoveIcon = 1022;
inline constexpr int CompactSwitch = 1024;
inline constexpr int OrderLabel = 1026;
inline constexpr int ContentLabel = 1027;
inline constexpr int XLabel = 1028;
inline constexpr int YLabel = 1029;
inline constexpr int DelayLabel = 1030;
inline constexpr int ClickKindLabel = 1031;
inline constexpr int KeyHelp = 1032;
inline constexpr int Autostart = 1033;
inline constexpr int Note = 1034;
inline constexpr int Sort = 1035;
inline constexpr int AboutName = 1036;
inline constexpr int ButtonLabel = 1037;
inline constexpr int Button = 1038;
inline constexpr int BatchButton = 1039;
inline constexpr int Static = -1; // the unnumbered labels
// The step editor's fields, in the order of its values.
inline constexpr int EditorFields[5] = {Order, Content, X, Y, Delay};
} // namespace Idc

// kNumberFieldLength and kNoteFieldLength (rules/StepRules.h): a paste of megabytes is cut there as
// it arrives, so a field never lays out more; a longer stored note is kept whole aside.

enum class ControlKind { PushButton, ListView, Edit, StaticText, CheckBox, ComboBox, Icon };

namespace Style {
inline constexpr unsigned DefaultLook = 1u << 0; // drawn as a default button
inline constexpr unsigned Flat = 1u << 1;
inline constexpr unsigned ReadOnly = 1u << 2;
inline constexpr unsigned Wrap = 1u << 3;    // static text that wraps
inline constexpr unsigned VCenter = 1u << 4; // static text centred vertically
inline constexpr unsigned Notify = 1u << 5;  // static text that reports clicks
inline constexpr unsigned Cancel = 1u << 6;  // the window's cancel command
} // namespace Style

// One control as the window template places it: position and size in dialog units.
struct ControlSpec {
    int id;
    ControlKind kind;
    const char* caption; // UTF-8
    int x, y, w, h;
    unsigned styles;
    const char* objectName;
};

// The main window: 370 x 180 dialog units, its controls in tab order.
inline constexpr int kMainWindowWidthDu = 370;
inline constexpr int kMainWindowHeightDu = 180;
std::span<const ControlSpec> MainWindowControls();

// The about box: 235 x 55 dialog units.
inline constexpr int kAboutWidthDu = 235;
inline constexpr int kAboutHeightDu = 55;
std::span<const ControlSpec> AboutBoxControls();

// The step list's columns: title, first width and final width in pixels.
struct ColumnSpec {
    const char* title;
    int insertWidth;
    int finalWidth;
};
std::span<const ColumnSpec> StepListColumns();

// Dialog units to pixels through the base units of the window font: a horizontal unit is a quarter
// of the base width, a vertical unit an eighth of the base height.
struct DialogUnits {
    // The base units of a 9-point Song face: its Latin glyphs are half its em, its cell one em high.
    static DialogUnits ForFont(const QFont& font);
    int baseX = 6;
    int baseY = 12;
    int X(int du) const;
    int Y(int du) const;
    QRect Rect(const ControlSpec& spec) const;
};
