#pragma once

#include "platform/HotKeys.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

class QDBusObjectPath;
class QDBusMessage;

// F1 to F4 through the desktop portal's GlobalShortcuts interface (KDE Plasma, among others), over the
// session bus. The session has a fixed token: KDE keeps the keys a person assigned under the program's
// id and that token, and a new token each start would silently get none. The keys go with both
// CreateSession and BindShortcuts, since Plasma 5.27 takes them from the first and newer portals from
// the second.
//
// Nothing of this is known to work until the desktop says a key was pressed: the portal's replies
// describe the triggers they would like, not those that hold. A key counts as bound from its first
// Activated signal on (and says so on the terminal). Register() answers at once and reports no key as
// taken: none is known to be.
class PortalHotKeys final : public QObject, public IHotKeys {
    Q_OBJECT
public:
    explicit PortalHotKeys(QObject* parent = nullptr);
    ~PortalHotKeys() override;

    std::vector<std::string> Register(std::function<void(int functionKey)> onHotKey) override;
    void Unregister() override;

    // The session's token, the same at every start.
    static constexpr const char* kSessionToken = "pointrel_hotkeys";

private slots:
    void OnCreated(uint response, const QVariantMap& results);
    void OnBound(uint response, const QVariantMap& results);
    void OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);
    void OnDeactivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                       const QVariantMap& options);

private:
    // Calls a portal method that answers through a Request object; the Response goes to slot.
    bool Ask(const QString& method, const QList<QVariant>& arguments, const QString& handleToken,
             const char* slot);
    static QString RequestPath(const QString& handleToken);

    std::function<void(int)> m_onHotKey;
    QString m_session;     // the session's object path once created
    std::set<int> m_bound; // the keys (1 to 4) the desktop has shown to work
    // The keys down now, with the time of their last Activated: a held key acts once.
    struct Down {
        int key = 0;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Down> m_down;
    int m_requests = 0;
};
