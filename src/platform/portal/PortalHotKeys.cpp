/*
 * Asks the desktop portal for F1 to F4 and turns its signals into calls of one handler with the
 * number 1 to 4. Register() sends CreateSession, its answer in OnCreated() subscribes to the key
 * signals and sends BindShortcuts, and from then on OnActivated() and OnDeactivated() do the work.
 * The session path from OnCreated() decides which signals belong here, and m_down keeps a held key
 * from acting again. Unregister() drops the handler, the subscriptions and the session.
 */
#include "platform/portal/PortalHotKeys.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <algorithm>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One shortcut as the portal takes it: an id and its properties, D-Bus (sa{sv}).
struct Shortcut {
    QString id;
    QVariantMap properties;
};
using Shortcuts = QList<Shortcut>;

// Id first, then properties, inside one structure: the D-Bus signature is derived from this order,
// and the reading operator below must keep to it.
QDBusArgument& operator<<(QDBusArgument& out, const Shortcut& shortcut) {
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, Shortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

// The descriptions a desktop shows in its list of shortcuts.
Shortcuts TheKeys() {
    // The position decides the key: the first text goes with F1, the fourth with F4. The loop's
    // limit must match the length of this list.
    const char* descriptions[] = {"开始或结束坐标捕获", "开始或停止执行", "显示或隐藏主窗口", "退出程序"};
    Shortcuts keys;
    for (int key = 1; key <= 4; ++key)
        keys.push_back({QStringLiteral("F%1").arg(key),
                        {{QStringLiteral("description"), QString::fromUtf8(descriptions[key - 1])},
                         {QStringLiteral("preferred_trigger"), QStringLiteral("F%1").arg(key)}}});
    return keys;
}

// The way back from the ids that TheKeys() hands out: "F3" gives 3. The whole id must match, so
// "F10" gives 0, which stands for no key.
int KeyOf(const QString& id) {
    for (int key = 1; key <= 4; ++key)
        if (id == QStringLiteral("F%1").arg(key))
            return key;
    return 0;
}

// A key still reported down this long after its last press has lost its release: the next press acts.
constexpr std::chrono::milliseconds kLostRelease{1000};
} // namespace

PortalHotKeys::PortalHotKeys(QObject* parent) : QObject(parent) {
    // QtDBus can only send a custom type once it is registered, and the list needs this as well as
    // its element. It must happen before Register() puts TheKeys() into a message.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<Shortcuts>();
}

PortalHotKeys::~PortalHotKeys() {
    Unregister();
}

QString PortalHotKeys::RequestPath(const QString& handleToken) {
    // The portal names the request after the caller's unique name, ":1.42" as "1_42".
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace('.', '_');
    // For ":1.42" and the token pointrel_create_1 this ends in /request/1_42/pointrel_create_1.
    // Ask() builds it once to listen and once to stop listening, and both must give the same path.
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, handleToken);
}

// The result says only whether the session bus is connected. A failed call shows up later in the
// watcher, and a refusal by the portal arrives in the slot.
bool PortalHotKeys::Ask(const QString& method, const QList<QVariant>& arguments, const QString& handleToken,
                        const char* slot) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The answer may come before the call returns: listen first, on the path the portal will use.
    bus.connect(kService, RequestPath(handleToken), kRequestInterface, QStringLiteral("Response"), this,
                slot);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    // The watcher is a child of this object and goes with it, so its handler cannot run on a
    // destroyed PortalHotKeys.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, handleToken, slot, method] {
        watcher->deleteLater();
        if (!watcher->isError())
            return;
        // No portal, or one without global shortcuts: the keys do nothing, as without this backend.
        QDBusConnection::sessionBus().disconnect(kService, RequestPath(handleToken), kRequestInterface,
                                                 QStringLiteral("Response"), this, slot);
        qInfo("global keys: the desktop portal's %s failed: %s", qPrintable(method),
              qPrintable(watcher->error().message()));
    });
    return bus.isConnected();
}

std::vector<std::string> PortalHotKeys::Register(std::function<void(int)> onHotKey) {
    m_onHotKey = std::move(onHotKey);
    // The counter gives each request of this object its own token and so its own answer path.
    const QString token = QStringLiteral("pointrel_create_%1").arg(++m_requests);
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QString::fromLatin1(kSessionToken)},
                        {QStringLiteral("shortcuts"), QVariant::fromValue(TheKeys())}};
    Ask(QStringLiteral("CreateSession"), {options}, token, SLOT(OnCreated(uint, QVariantMap)));
    return {};
}

void PortalHotKeys::OnCreated(uint response, const QVariantMap& results) {
    // Without a session there is nothing to subscribe to or bind, so the handler is not called.
    if (response != 0) {
        qInfo("global keys: the desktop portal refused a session (%u)", response);
        return;
    }
    // The handle may come as a plain string or as an object path. toString() gives an empty text
    // for the second, which is then read by its own type.
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (m_session.isEmpty())
        m_session = results.value(QStringLiteral("session_handle")).value<QDBusObjectPath>().path();
    if (m_session.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Subscribed before the keys are bound, so that a press straight after the binding is not
    // missed.
    bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("Deactivated"), this,
                SLOT(OnDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    const QString token = QStringLiteral("pointrel_bind_%1").arg(++m_requests);
    Ask(QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(TheKeys()), QString(),
         QVariantMap{{QStringLiteral("handle_token"), token}}},
        token, SLOT(OnBound(uint, QVariantMap)));
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): a slot, named by SLOT() as the answer
void PortalHotKeys::OnBound(uint response, const QVariantMap&) {
    // What the reply lists is what the program asked for, not proof: the keys count once pressed.
    if (response != 0)
        qInfo("global keys: the desktop portal did not bind the keys (%u)", response);
}

void PortalHotKeys::OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                const QVariantMap&) {
    const int key = KeyOf(id);
    // The signals come from the portal's shared object path, so the session has to be compared.
    // The handler is empty once Unregister() has run.
    if (session.path() != m_session || key == 0 || !m_onHotKey)
        return;
    // insert() reports true only for a key not yet in the set, so each key is announced once.
    if (m_bound.insert(key).second)
        qInfo("global keys: F%d works through the desktop portal", key);
    const auto now = std::chrono::steady_clock::now();
    auto down = std::find_if(m_down.begin(), m_down.end(), [key](const Down& d) { return d.key == key; });
    if (down != m_down.end()) {
        // Activated at 0, 500 and 900 ms without a release acts once: both repeats come less than
        // 1000 ms after the one before. The next at 2000 ms is 1100 ms after the last and acts
        // again.
        const bool held = now - down->at < kLostRelease;
        // Renewed for repeats too, so the limit counts from the latest signal and a long hold
        // stays a single press.
        down->at = now;
        if (held)
            return;
    } else {
        m_down.push_back({key, now});
    }
    m_onHotKey(key);
}

void PortalHotKeys::OnDeactivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                  const QVariantMap&) {
    if (session.path() != m_session)
        return;
    const int key = KeyOf(id);
    // An unknown id gives key 0, which is never stored in m_down, so nothing is removed.
    std::erase_if(m_down, [key](const Down& d) { return d.key == key; });
}

void PortalHotKeys::Unregister() {
    // Dropped before anything else, so a key signal that is still delivered finds no handler.
    m_onHotKey = nullptr;
    if (m_session.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.disconnect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                   SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bus.disconnect(kService, kPath, kInterface, QStringLiteral("Deactivated"), this,
                   SLOT(OnDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // Closing the session gives the keys back.
    bus.call(QDBusMessage::createMethodCall(kService, m_session,
                                            QStringLiteral("org.freedesktop.portal.Session"),
                                            QStringLiteral("Close")),
             QDBus::NoBlock);
    // An empty path makes a second call stop early, as when the destructor follows an explicit
    // Unregister().
    m_session.clear();
    m_down.clear();
}
