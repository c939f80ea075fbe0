/*
 * Starts a timer on the first toggle, and each tick tries to write the position into the fields. A
 * later toggle, or endAt, stops the timer and writes once more, while cancel puts the old texts
 * back. If that last write fails, m_capturing stays true without a timer, so the next press tries
 * again instead of starting anew.
 */
#include "controllers/PointerCapture.h"

#include "platform/CaptureSurface.h"

PointerCapture::PointerCapture(IPointer& pointer, ICaptureSurface* surface, IClock& clock,
                               ICaptureFields& fields, std::function<bool()> cycleRunning, QObject* parent)
    : QObject(parent), m_pointer(pointer), m_surface(surface), m_fields(fields),
      m_cycleRunning(std::move(cycleRunning)), m_timer(clock.CreateTimer(false)) {
    m_timer->onTimeout = [this] { Tick(); };
}

PointerCapture::~PointerCapture() = default;

bool PointerCapture::WritePosition(ScreenPoint at) {
    if (!m_pointer.WindowAt(at))
        return false;
    // The very positions a pass clicks at, whatever the toolkit's scaling.
    m_fields.PutCaptureFieldTexts(QString::number(at.x), QString::number(at.y));
    return true;
}

bool PointerCapture::WriteCurrentPosition() {
    ScreenPoint at;
    if (m_surface) {
        if (!m_surface->Position(at))
            return false;
    } else {
        m_pointer.Position(at);
    }
    return WritePosition(at);
}

void PointerCapture::toggle() {
    if (!m_capturing) {
        // Checked only for a start: a capture already on can be ended whatever the cycle does.
        if (m_surface && m_cycleRunning())
            return;
        m_capturing = true;
        if (m_surface) {
            // Read before the timer starts, since ticks overwrite these texts.
            m_fieldsBefore = m_fields.CaptureFieldTexts();
            m_surface->Show([this](ScreenPoint at) { endAt(at); }, [this] { cancel(); });
        }
        m_timer->Start(std::chrono::milliseconds(100));
        return;
    }
    m_timer->Stop();
    if (!WriteCurrentPosition())
        return;
    End();
}

void PointerCapture::endAt(ScreenPoint at) {
    if (!m_capturing)
        return;
    m_timer->Stop();
    // With no window there, the overlay stays up for another click, toggle or cancel.
    if (WritePosition(at))
        End();
}

void PointerCapture::cancel() {
    if (!m_capturing)
        return;
    m_timer->Stop();
    m_fields.PutCaptureFieldTexts(m_fieldsBefore.first, m_fieldsBefore.second);
    End();
}

void PointerCapture::End() {
    m_capturing = false;
    if (m_surface)
        m_surface->Hide();
}

void PointerCapture::endForRun() {
    // Without an overlay the capture goes on through the run.
    if (!m_capturing || !m_surface)
        return;
    m_timer->Stop();
    End();
}

void PointerCapture::Tick() {
    // A failed write is ignored: the fields keep their last texts and the timer runs on.
    WriteCurrentPosition();
}
