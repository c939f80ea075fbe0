#pragma once

#include "platform/Pointer.h"
#include "platform/PointerAccess.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// One screen the portal shares: its PipeWire node, and its place and size in the desktop's layout.
// placed: the portal said where it lies (KDE Plasma 5.27's does not).
struct PortalStream {
    quint32 node = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool placed = false;
};

// Whether the shared streams cover the screens (the desktop's, in layout coordinates), each at a known
// place. A single stream without a place covers them all when it is as large as the layout, or when
// there is one screen: KDE Plasma 5.27 then shares the whole desktop as one stream, and takes every
// position from the layout's top left whatever stream a motion names. It is given that place.
enum class StreamCover { Whole, TooFewScreens, Unplaced };
StreamCover CoverScreens(std::vector<PortalStream>& streams, const std::vector<QRect>& screens);

// Where a point of the layout goes: the stream whose rectangle holds it (the nearest one when none
// does) and the point on that stream, held to its pixels. False without streams.
bool PlaceOnStream(const std::vector<PortalStream>& streams, ScreenPoint point, PortalStream& stream,
                   ScreenPoint& local);

// The pointer through the desktop's remote-desktop portal (xdg-desktop-portal, GNOME's above all):
// a session with the pointer and every monitor, asked for at the first click of a run and kept until
// the program ends or the person ends the sharing. Positions are the layout's, sent as absolute
// motion on the monitor's stream. The portal answers a request before the desktop has acted on it,
// so each click is followed by a short pause before the pointer moves on.
class PortalPointer final : public QObject, public IPointer, public IPointerAccess {
    Q_OBJECT
public:
    // What the pointer needs from the program around it: where the restore token is kept (portals of
    // version 2 and later keep the consent across starts), and how a first dialog is explained before
    // it shows (then runs once the person has read it).
    struct Hooks {
        std::function<QString()> loadToken;
        std::function<void(const QString&)> saveToken;
        std::function<void(const QString& text, std::function<void()> then)> explain;
    };
    // Whose portal backend serves: GNOME's asks for the screens in a dialog, and every one is asked
    // for; KDE Plasma's (5.27) moves the pointer from the last shared screen's corner whatever stream
    // is named, so it is asked for one stream of the whole desktop, and its texts name no dialog.
    enum class Desktop { Gnome, Kde };
    // Null when the session bus has no portal offering the remote desktop (checked with a bounded
    // wait; no session is opened here).
    static std::unique_ptr<PortalPointer> Create(Desktop desktop, Hooks hooks);
    ~PortalPointer() override;

    bool Position(ScreenPoint& out) override;
    bool WindowAt(ScreenPoint point) override;
    bool MoveTo(ScreenPoint point) override;
    bool Press(PointerButton button) override;
    bool Release(PointerButton button) override;
    bool WaitUntilDelivered(PointerButton button) override;

    bool Granted() const override { return m_granted; }
    void Request(std::function<void(const QString& refusal)> done) override;
    void OnLost(std::function<void(const QString& reason)> lost) override { m_lost = std::move(lost); }
    void KeepGrantIn(std::function<QString()> load, std::function<void(const QString&)> save) override {
        m_hooks.loadToken = std::move(load);
        m_hooks.saveToken = std::move(save);
    }

private slots:
    void OnResponse(uint code, const QVariantMap& results);
    void OnClosed(const QVariantMap& details);

private:
    enum class Step { Idle, CreateSession, SelectDevices, SelectSources, Start };
    PortalPointer(Desktop desktop, Hooks hooks, uint version);
    // A refusal's text: GNOME's names its dialog's parts, KDE Plasma's has no dialog to name.
    QString Refusal(std::string_view gnome, std::string_view kde) const;
    void Begin();
    bool Call(const QString& interface, const QString& method, const QVariantList& arguments, Step step);
    void Finish(const QString& refusal);
    void CloseSession();
    bool Notify(const QString& method, const QVariantList& arguments);

    Desktop m_desktop;
    Hooks m_hooks;
    uint m_version = 1;
    Step m_step = Step::Idle;
    QString m_requestPath;
    QString m_session;
    bool m_granted = false;
    bool m_explained = false;
    bool m_firstMove = false;
    int m_tokens = 0;
    std::vector<PortalStream> m_streams;
    std::vector<std::function<void(const QString&)>> m_waiting;
    std::function<void(const QString&)> m_lost;
};
