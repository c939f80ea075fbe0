// The compact view as Preferences switches it at a click on Idc::CompactSwitch, and the text colours
// of the window.
#include "rules/Texts.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"

#include <QLabel>
#include <QTreeView>

namespace {

// The controls the compact view hides, in the order they are hidden and shown.
constexpr int kEditingControls[] = {
    Idc::Capture,     Idc::Initialize,   Idc::Add,     Idc::Update, Idc::Execute,    Idc::Cancel,
    Idc::OrderLabel,  Idc::ContentLabel, Idc::XLabel,  Idc::YLabel, Idc::DelayLabel, Idc::ClickKindLabel,
    Idc::ButtonLabel, Idc::Order,        Idc::Content, Idc::X,      Idc::Y,          Idc::Delay,
    Idc::Note,        Idc::ClickKind,    Idc::Button};

// The list's bounds in pixels of the client area: left, top, right, bottom.
const QRect kCompactListBounds(QPoint(7, 7), QPoint(550 - 1, 200 - 1));
const QRect kFullListBounds(QPoint(7, 7), QPoint(460 - 1, 160 - 1));

void SetTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    // Enabled only: a disabled control keeps the style's disabled colours.
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    widget->setPalette(palette);
}
} // namespace

void CPointrelDlg::ShowCompact(bool compact) {
    ControlAs<QLabel>(Idc::CompactSwitch)->setText(QText(compact ? Texts::kCompactOn : Texts::kCompactOff));
    for (const int id : kEditingControls)
        Control(id)->setVisible(!compact);
    m_stepList->setGeometry(compact ? kCompactListBounds : kFullListBounds);
}

void CPointrelDlg::ApplyControlColours() {
    SetTextColour(Control(Idc::CompactSwitch), QPalette::WindowText, QColor(255, 0, 0));
    SetTextColour(Control(Idc::KeyHelp), QPalette::WindowText, QColor(0, 0, 255));
    SetTextColour(Control(Idc::Note), QPalette::WindowText, QColor(34, 139, 34));
    ApplyTimingColours();
}

void CPointrelDlg::ApplyTimingColours() {
    const QColor timing = m_timing->Valid() ? QColor(0, 0, 0) : QColor(255, 0, 0);
    SetTextColour(Control(Idc::Period), QPalette::Text, timing);
    SetTextColour(Control(Idc::Delay), QPalette::Text, timing);
}
