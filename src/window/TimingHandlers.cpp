// Idc::Delay and Idc::Period as the timing rules see them; the rules themselves are Timing.
#include "window/PointrelDlg.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace {
// Any value other than Delay maps to the period field.
int FieldId(TimingField field) {
    return field == TimingField::Delay ? Idc::Delay : Idc::Period;
}
} // namespace

std::string CPointrelDlg::TimingText(TimingField field) const {
    return FieldText(FieldId(field)).toStdString();
}

void CPointrelDlg::PutTimingText(TimingField field, const std::string& text) {
    // Holds back the control's own signals until the function returns, so slots connected to them
    // do not run for text the program puts in.
    const QSignalBlocker blocker(Control(FieldId(field)));
    SetFieldText(FieldId(field), QString::fromStdString(text));
}

void CPointrelDlg::FocusTimingField(TimingField field) {
    Control(FieldId(field))->setFocus();
}

// The flag is not read: either value leads to the same recolouring.
void CPointrelDlg::ShowTimingValid(bool) {
    ApplyTimingColours();
}

void CPointrelDlg::SayTiming(const QString& text) {
    ShowMessage(this, text);
}
