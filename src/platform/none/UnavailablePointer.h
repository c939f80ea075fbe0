#pragma once

#include "platform/Pointer.h"

#include <QString>

// Why no backend can click in the session the program runs in.
enum class NoClickCause {
    NoVirtualPointer, // a Wayland compositor without the virtual pointer (GNOME, KDE Plasma)
    NoCompositor,     // the Wayland compositor cannot be reached for the pointer
    NoWaylandBackend, // a Wayland session, but this build has no Wayland backend
    OtherQtPlatform,  // offscreen, a frame buffer, a VNC server: no desktop pointer at all
    NoXTest,          // the X server lacks the XTest extension
    NoXServer,        // the X server cannot be reached for the pointer
    NoX11Backend,     // an X11 session, but this build has no X11 backend
    KwinNotAllowed,   // KDE Plasma, whose fake input no desktop entry allows this executable
};

// What the person is told, once at start and at every attempt to run the steps. detail names the Qt
// platform for OtherQtPlatform, the desktop entry for KwinNotAllowed.
QString NoClickReason(NoClickCause cause, const QString& detail = {});

// The pointer of a session where nothing can click: it reads no position, finds no window and makes no
// event, and it keeps the reason for whoever asks.
class UnavailablePointer final : public IPointer {
public:
    explicit UnavailablePointer(QString reason) : m_reason(std::move(reason)) {}
    const QString& Reason() const { return m_reason; }

    bool Position(ScreenPoint&) override { return false; }
    bool WindowAt(ScreenPoint) override { return false; }
    bool MoveTo(ScreenPoint) override { return false; }
    bool Press(PointerButton) override { return false; }
    bool Release(PointerButton) override { return false; }
    bool WaitUntilDelivered(PointerButton) override { return false; }

private:
    QString m_reason;
};
