// Idc::X and Idc::Y as pointer capture sees them; capture itself is PointerCapture.
#include "window/PointrelDlg.h"

#include <QLineEdit>

std::pair<QString, QString> CPointrelDlg::CaptureFieldTexts() const {
    return {ControlAs<QLineEdit>(Idc::X)->text(), ControlAs<QLineEdit>(Idc::Y)->text()};
}

void CPointrelDlg::PutCaptureFieldTexts(const QString& x, const QString& y) {
    ControlAs<QLineEdit>(Idc::X)->setText(x);
    ControlAs<QLineEdit>(Idc::Y)->setText(y);
}
