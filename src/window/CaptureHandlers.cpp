// Pointer capture: edits 1004 and 1005 follow the pointer ten times a second while it is on.
#include "platform/PlatformServices.h"
#include "window/PointrelDlg.h"

#include <QLineEdit>

namespace {
// Writes the pointer's position into the x and y fields; false when no window lies under it.
bool CapturePosition(CPointrelDlg& dlg, IPointer& pointer) {
    ScreenPoint at;
    pointer.Position(at);
    if (!pointer.WindowAt(at))
        return false;
    // Root-window pixels, the very positions a pass clicks at, whatever the toolkit's scaling.
    dlg.ControlAs<QLineEdit>(Idc::X)->setText(QString::number(at.x));
    dlg.ControlAs<QLineEdit>(Idc::Y)->setText(QString::number(at.y));
    return true;
}
} // namespace

void CPointrelDlg::ToggleCapture() {
    if (!m_capturing) {
        m_capturing = true;
        m_captureTimer->Start(std::chrono::milliseconds(100));
        return;
    }
    m_captureTimer->Stop();
    // The press that ends capture writes the position once more; with no window under the pointer
    // capture stays on (its timer stopped) until a later press finds one.
    if (!CapturePosition(*this, *m_platform.pointer))
        return;
    m_capturing = false;
}

void CPointrelDlg::CaptureTick() {
    CapturePosition(*this, *m_platform.pointer);
}
