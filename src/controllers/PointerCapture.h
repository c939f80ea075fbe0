#pragma once

#include "controllers/Clock.h"
#include "platform/Pointer.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class ICaptureSurface;

// The x and y fields as capture sees them.
class ICaptureFields {
public:
    virtual ~ICaptureFields() = default;
    virtual std::pair<QString, QString> CaptureFieldTexts() const = 0;
    // Puts texts into both fields, which run their own rules.
    virtual void PutCaptureFieldTexts(const QString& x, const QString& y) = 0;
};

// Pointer capture: while it is on, the x and y fields follow the pointer ten times a second, and the
// press that ends it writes the position once more. Where the pointer's position cannot be read
// (Wayland), an overlay over every screen follows it instead: a click on it, or the capture key, ends
// capture there; Esc ends it with the fields as they were. Only positions with a window under them
// are taken.
class PointerCapture final : public QObject {
    Q_OBJECT
public:
    // surface: the overlay, or nullptr where the pointer's position can be read. cycleRunning: the
    // overlay would take the pass's clicks, so there capture waits for the cycle's end.
    PointerCapture(IPointer& pointer, ICaptureSurface* surface, IClock& clock, ICaptureFields& fields,
                   std::function<bool()> cycleRunning, QObject* parent = nullptr);
    ~PointerCapture() override;

    bool Capturing() const { return m_capturing; }
    bool TimerActive() const { return m_timer->IsActive(); }
    std::chrono::milliseconds Interval() const { return m_timer->Interval(); }

public slots:
    // The capture key: on, or off at the pointer's position (with no window under it capture stays
    // on, its timer stopped, until a later press finds one).
    void toggle();
    // From the overlay: a click there ends capture at that position; Esc ends it with the fields as
    // they were before.
    void endAt(ScreenPoint at);
    void cancel();
    // A cycle that starts ends a capture through the overlay, which would take its clicks.
    void endForRun();
    // The exit: the timer stopped, nothing else changed.
    void halt() { m_timer->Stop(); }

private:
    void Tick();
    // Writes the position into the fields; false when no window lies under it (or, over the overlay,
    // when the pointer has not crossed it yet).
    bool WritePosition(ScreenPoint at);
    bool WriteCurrentPosition();
    void End();

    IPointer& m_pointer;
    ICaptureSurface* m_surface;
    ICaptureFields& m_fields;
    std::function<bool()> m_cycleRunning;
    std::unique_ptr<ITimer> m_timer;
    bool m_capturing = false;
    std::pair<QString, QString> m_fieldsBefore; // x and y, for Esc on the overlay
};
