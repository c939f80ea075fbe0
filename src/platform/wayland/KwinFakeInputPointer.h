#pragma once

#include "platform/Pointer.h"
#include "platform/wayland/WaylandOutputs.h"

#include <memory>

struct wl_display;

// The pointer of KDE Plasma's compositor (kwin), driven through its fake input device on a connection of
// its own, made once and kept for the run. kwin offers fake input only to an executable that a desktop
// entry names with X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input, and reads that when a connection
// is made: a new connection sees an entry written since.
//
// Positions are kwin's logical layout coordinates, the same as the capture overlay reads.
class KwinFakeInputPointer final : public IPointer {
public:
    enum class Failure {
        NoCompositor, // no Wayland compositor could be reached
        NotKwin,      // the compositor is not kwin
        NotOffered,   // kwin, but fake input with absolute motion is not offered to this executable
    };
    // Null when the pointer cannot be made; failure then says why.
    static std::unique_ptr<KwinFakeInputPointer> Create(Failure* failure = nullptr);
    ~KwinFakeInputPointer() override;
    KwinFakeInputPointer(const KwinFakeInputPointer&) = delete;
    KwinFakeInputPointer& operator=(const KwinFakeInputPointer&) = delete;

    bool Position(ScreenPoint& out) override;
    bool WindowAt(ScreenPoint point) override;
    bool MoveTo(ScreenPoint point) override;
    bool Press(PointerButton button) override;
    bool Release(PointerButton button) override;
    bool WaitUntilDelivered(PointerButton button) override;

    // How long a click may take to reach its window before the pointer moves on regardless.
    static constexpr int kDeliveryWaitMs = 100;

    struct Globals;

private:
    explicit KwinFakeInputPointer(wl_display* display);
    Failure Connect();
    bool Button(PointerButton button, bool pressed);
    bool Flush();

    wl_display* m_display;
    std::unique_ptr<Globals> m_globals;
    bool m_failed = false; // the connection broke: every event fails from then on
};
