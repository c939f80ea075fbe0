// Pointer capture: edits 1004 and 1005 follow the pointer ten times a second while it is on. Where the
// pointer's position cannot be read (Wayland), an overlay over every screen follows it instead: a
// click on it, or the capture key, ends capture there; Esc ends it leaving the fields as they were.
#include "controllers/ExecutionCycle.h"
#include "platform/PlatformServices.h"
#include "window/PointrelDlg.h"

#include <QLineEdit>

namespace {
// Writes the pointer's position into the x and y fields; false when no window lies under it (or, over
// the overlay, when the pointer has not crossed it yet).
bool WritePosition(CPointrelDlg& dlg, IPointer& pointer, ScreenPoint at) {
    if (!pointer.WindowAt(at))
        return false;
    // The very positions a pass clicks at, whatever the toolkit's scaling.
    dlg.ControlAs<QLineEdit>(Idc::X)->setText(QString::number(at.x));
    dlg.ControlAs<QLineEdit>(Idc::Y)->setText(QString::number(at.y));
    return true;
}

bool CapturePosition(CPointrelDlg& dlg, PlatformServices& platform) {
    ScreenPoint at;
    if (platform.captureSurface) {
        if (!platform.captureSurface->Position(at))
            return false;
    } else {
        platform.pointer->Position(at);
    }
    return WritePosition(dlg, *platform.pointer, at);
}
} // namespace

void CPointrelDlg::ToggleCapture() {
    if (!m_capturing) {
        // The overlay would take the pass's clicks: on such desktops capture waits for the cycle's end.
        if (m_platform.captureSurface && m_cycle->Running())
            return;
        m_capturing = true;
        if (ICaptureSurface* surface = m_platform.captureSurface.get()) {
            m_fieldsBeforeCapture = {ControlAs<QLineEdit>(Idc::X)->text(),
                                     ControlAs<QLineEdit>(Idc::Y)->text()};
            surface->Show([this](ScreenPoint at) { EndCaptureAt(at); }, [this] { CancelCapture(); });
        }
        m_captureTimer->Start(std::chrono::milliseconds(100));
        return;
    }
    m_captureTimer->Stop();
    // The press that ends capture writes the position once more; with no window under the pointer
    // capture stays on (its timer stopped) until a later press finds one.
    if (!CapturePosition(*this, m_platform))
        return;
    EndCapture();
}

void CPointrelDlg::EndCaptureAt(ScreenPoint at) {
    if (!m_capturing)
        return;
    m_captureTimer->Stop();
    if (WritePosition(*this, *m_platform.pointer, at))
        EndCapture();
}

void CPointrelDlg::CancelCapture() {
    if (!m_capturing)
        return;
    m_captureTimer->Stop();
    ControlAs<QLineEdit>(Idc::X)->setText(m_fieldsBeforeCapture.first);
    ControlAs<QLineEdit>(Idc::Y)->setText(m_fieldsBeforeCapture.second);
    EndCapture();
}

void CPointrelDlg::EndCapture() {
    m_capturing = false;
    if (m_platform.captureSurface)
        m_platform.captureSurface->Hide();
}

void CPointrelDlg::EndOverlayCaptureForRun() {
    if (!m_capturing || !m_platform.captureSurface)
        return;
    m_captureTimer->Stop();
    EndCapture();
}

void CPointrelDlg::CaptureTick() {
    CapturePosition(*this, m_platform);
}
