#pragma once

#include "platform/CaptureSurface.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QScreen;
class CaptureOverlayWindow;

// A frameless, nearly transparent full-screen window on every screen, which reads the pointer's
// position as it crosses them: the screen's place in the desktop plus the position on the window.
// Screens that come while it is shown get one too.
class QtCaptureOverlay final : public QObject, public ICaptureSurface {
    Q_OBJECT
public:
    QtCaptureOverlay();
    ~QtCaptureOverlay() override;

    void Show(std::function<void(ScreenPoint)> onClick, std::function<void()> onCancel) override;
    void Hide() override;
    bool IsShown() const override { return m_shown; }
    bool Position(ScreenPoint& out) const override;

    // From the windows.
    void PointerAt(ScreenPoint point);
    void Clicked(ScreenPoint point);
    void Confirmed(); // F1: at the last position
    void Cancelled();

private:
    void Cover(QScreen* screen);

    std::vector<QPointer<CaptureOverlayWindow>> m_windows;
    std::function<void(ScreenPoint)> m_onClick;
    std::function<void()> m_onCancel;
    ScreenPoint m_last;
    bool m_known = false;
    bool m_shown = false;
};
