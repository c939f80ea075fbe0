/*
 * Gets the person's consent to move the pointer through the desktop portal, then sends moves and
 * button events over the session bus. Request() queues its callback and starts a chain in which
 * OnResponse() takes each answer and makes the next call: CreateSession, SelectDevices,
 * SelectSources, Start. m_step names the answer awaited, and Finish() sets it back to Idle and
 * answers all who wait. The streams from Start must cover the screens before m_granted is set, and
 * without m_granted no event is sent. CloseSession() and OnClosed() both withdraw the grant.
 */
#include "platform/portal/PortalPointer.h"

#include "platform/portal/PortalDialogNames.h"
#include "rules/Texts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <climits>
#include <linux/input-event-codes.h>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// A bit in a mask of devices: an answer of 3 contains it, since 3 & 2 is 2, while an answer of 1
// does not.
constexpr uint kPointerDevice = 2;
constexpr uint kMonitorSource = 1;
constexpr uint kPersistUntilRevoked = 2;
// A call to the portal answers in milliseconds; one that does not is not waited for longer.
constexpr int kCallTimeoutMs = 2000;
// The portal answers a pointer call before the desktop has acted on it (measured: a median of 1.5 to
// 3 ms later, 62 ms at the 95th percentile on a loaded machine). A move to another window that
// overtook a click would carry the click along: the pointer rests this long after each click.
constexpr unsigned long kClickPaceMs = 25;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Named(std::string_view text) {
    const PortalDialogNames names = GnomePortalDialogNames();
    // The three names are filled in by one arg() call, so a percent sign inside a translated name
    // is not taken for another placeholder.
    return Text(text).arg(names.title, names.remoteSwitch, names.shareButton);
}

int ScreenCount() {
    return static_cast<int>(QGuiApplication::screens().size());
}

std::vector<QRect> ScreenRects() {
    std::vector<QRect> rects;
    for (const QScreen* screen : QGuiApplication::screens())
        rects.push_back(screen->geometry());
    return rects;
}

QString Explanation() {
    const PortalDialogNames names = GnomePortalDialogNames();
    // The sentence about choosing screens appears only when there is more than one; otherwise its
    // place in the explanation stays empty.
    const QString screens =
        ScreenCount() > 1 ? Text(Texts::kPortalScreens).arg(names.screenList).arg(ScreenCount()) : QString();
    return Text(Texts::kPortalExplain).arg(names.title, screens, names.remoteSwitch, names.shareButton);
}

QDBusConnection Bus() {
    return QDBusConnection::sessionBus();
}

// Reads an array of structures, each a node number and a property map. The begin and end calls
// must follow that nesting exactly. A value that is no D-Bus argument gives an empty list, which
// the Start step refuses.
std::vector<PortalStream> ReadStreams(const QVariant& value) {
    std::vector<PortalStream> streams;
    if (!value.canConvert<QDBusArgument>())
        return streams;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        PortalStream stream;
        QVariantMap properties;
        argument.beginStructure();
        argument >> stream.node >> properties;
        argument.endStructure();
        // Reads a property made of two integers. When it is absent, both targets keep the values
        // they had.
        const auto pair = [&](const char* key, int& first, int& second) {
            const QVariant field = properties.value(QLatin1String(key));
            if (!field.canConvert<QDBusArgument>())
                return;
            const auto inner = field.value<QDBusArgument>();
            inner.beginStructure();
            inner >> first >> second;
            inner.endStructure();
        };
        // Recorded separately because 0, 0 is a real position and cannot double as a sign that
        // none was given.
        stream.placed = properties.contains(QStringLiteral("position"));
        pair("position", stream.x, stream.y);
        pair("size", stream.width, stream.height);
        streams.push_back(stream);
    }
    argument.endArray();
    return streams;
}

// Zero inside the stream, otherwise the squared distance to its nearest pixel. The right and
// bottom edges lie outside: with x 0 and width 1920, point 1919 gives 0 and 1920 gives 1. The
// squares are long long because 50000 squared no longer fits a 32-bit int.
long long DistanceSquared(const PortalStream& stream, ScreenPoint point) {
    const long long dx = point.x < stream.x                   ? stream.x - point.x
                         : point.x >= stream.x + stream.width ? point.x - (stream.x + stream.width - 1)
                                                              : 0;
    const long long dy = point.y < stream.y                    ? stream.y - point.y
                         : point.y >= stream.y + stream.height ? point.y - (stream.y + stream.height - 1)
                                                               : 0;
    return dx * dx + dy * dy;
}
} // namespace

bool PlaceOnStream(const std::vector<PortalStream>& streams, ScreenPoint point, PortalStream& stream,
                   ScreenPoint& local) {
    if (streams.empty())
        return false;
    // A point in a gap between screens goes to the nearest stream, and of equally near ones the
    // first in the list wins.
    const auto nearest = std::min_element(streams.begin(), streams.end(), [&](const auto& a, const auto& b) {
        return DistanceSquared(a, point) < DistanceSquared(b, point);
    });
    stream = *nearest;
    // The stream's own coordinates start at its top left. For a stream at 1920, 0 of 1920 by 1080,
    // the point 2000, 500 becomes 80, 500, and 4000, 500 becomes 2080, 500, held to 1919, 500.
    local = ClampToScreen({point.x - stream.x, point.y - stream.y}, stream.width, stream.height);
    return true;
}

StreamCover CoverScreens(std::vector<PortalStream>& streams, const std::vector<QRect>& screens) {
    // When all streams have positions, only their number is compared with the number of screens.
    // An empty list passes this test as well; OnResponse() turns it away beforehand.
    if (std::all_of(streams.begin(), streams.end(), [](const PortalStream& s) { return s.placed; }))
        return streams.size() < screens.size() ? StreamCover::TooFewScreens : StreamCover::Whole;
    // A stream without a position can only be used when it is the sole one, since nothing tells
    // where several would lie.
    if (streams.size() != 1 || screens.empty())
        return StreamCover::Unplaced;
    // A null rectangle united with another gives the other, so this is a neutral start. Screens of
    // 1920 by 1080 at 0, 0 and 1280 by 1024 at 1920, 0 give 3200 by 1080.
    QRect layout;
    for (const QRect& screen : screens)
        layout |= screen;
    // One screen: its stream (measured in its pixels, whatever its scale). Several: the whole desktop,
    // in the layout's units; a stream of one screen among several would be placed by guesswork.
    PortalStream& stream = streams.front();
    // In that example a stream of 3200 by 1080 is accepted as the whole desktop, and one of 1920
    // by 1080 is refused.
    if (screens.size() > 1 && QSize(stream.width, stream.height) != layout.size())
        return StreamCover::Unplaced;
    // The size is replaced too, because points arrive in layout units. A stream of 3840 by 2160 on
    // a screen of 1920 by 1080 units would otherwise let positions run to twice the screen.
    stream.x = layout.x();
    stream.y = layout.y();
    stream.width = layout.width();
    stream.height = layout.height();
    stream.placed = true;
    return StreamCover::Whole;
}

std::unique_ptr<PortalPointer> PortalPointer::Create(Desktop desktop, Hooks hooks) {
    if (!Bus().isConnected())
        return nullptr;
    // The interface is there only when a portal backend of this desktop offers it; asking starts the
    // portal if it is not running yet.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kRemoteDesktop << QStringLiteral("version");
    // Blocks the caller for up to 5 seconds. An error, a timeout or an empty reply all mean no
    // PortalPointer, and the caller gets null.
    const QDBusMessage reply = Bus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nullptr;
    // Properties.Get wraps its value in a D-Bus variant, which has to be opened before the number
    // can be read. Anything that is not a number becomes 0 and is refused below.
    const uint version = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
    if (version == 0)
        return nullptr;
    return std::unique_ptr<PortalPointer>(new PortalPointer(desktop, std::move(hooks), version));
}

PortalPointer::PortalPointer(Desktop desktop, Hooks hooks, uint version)
    : m_desktop(desktop), m_hooks(std::move(hooks)), m_version(version) {}

QString PortalPointer::Refusal(std::string_view gnome, std::string_view kde) const {
    return m_desktop == Desktop::Gnome ? Named(gnome) : Text(kde);
}

PortalPointer::~PortalPointer() {
    // Ends the sharing on the desktop's side as well. Callbacks still waiting are dropped without
    // being run.
    CloseSession();
}

void PortalPointer::Request(std::function<void(const QString& refusal)> done) {
    if (m_granted) {
        // Here the callback runs before Request() returns; on the other paths it waits for
        // Finish().
        done({});
        return;
    }
    m_waiting.push_back(std::move(done));
    if (m_step != Step::Idle)
        return; // answered with the open request
    // Set before the explanation is shown, so a second request made while the person reads only
    // joins the queue.
    m_step = Step::CreateSession;
    // With a stored token the desktop may restore the earlier consent without a dialog, so nothing
    // is explained first. Tokens are used from interface version 2 on.
    const bool haveToken = m_version >= 2 && m_hooks.loadToken && !m_hooks.loadToken().isEmpty();
    if (m_explained || haveToken || !m_hooks.explain) {
        Begin();
        return;
    }
    m_explained = true;
    // The explanation may be closed after this object is gone; the guarded pointer then is null
    // and nothing starts.
    QPointer<PortalPointer> self(this);
    m_hooks.explain(Explanation(), [self] {
        if (self)
            self->Begin();
    });
}

void PortalPointer::Begin() {
    Call(kRemoteDesktop, QStringLiteral("CreateSession"), {}, Step::CreateSession);
}

// Sends one step of the chain. The message holds the session path (except for CreateSession, which
// has none yet), then the step's own arguments, then the options. The portal matches arguments by
// position and type, so this order is fixed.
bool PortalPointer::Call(const QString& interface, const QString& method, const QVariantList& arguments,
                         Step step) {
    m_step = step;
    // A fresh number for each token keeps the answer paths apart. CreateSession takes two, the
    // first for the request and the second for the session.
    const QString token = QStringLiteral("pointrel%1").arg(++m_tokens);
    QString sender = Bus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // Listened for before the call: the answer may come at once.
    m_requestPath = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    Bus().connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                  SLOT(OnResponse(uint, QVariantMap)));

    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    QVariantList all;
    if (step != Step::CreateSession)
        all << QVariant::fromValue(QDBusObjectPath(m_session));
    all << arguments;
    switch (step) {
    case Step::CreateSession:
        options.insert(QStringLiteral("session_handle_token"), QStringLiteral("pointrel%1").arg(++m_tokens));
        break;
    case Step::SelectDevices:
        options.insert(QStringLiteral("types"), kPointerDevice);
        // Older portals know neither option. An empty token is left out, and the person is then
        // asked anew.
        if (m_version >= 2) {
            options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
            if (m_hooks.loadToken)
                if (const QString stored = m_hooks.loadToken(); !stored.isEmpty())
                    options.insert(QStringLiteral("restore_token"), stored);
        }
        break;
    case Step::SelectSources:
        options.insert(QStringLiteral("types"), kMonitorSource);
        // When this is false one stream is asked for. With several screens, CoverScreens() then
        // accepts it only if it has no position and is as large as the whole layout.
        options.insert(QStringLiteral("multiple"), m_desktop == Desktop::Gnome);
        break;
    case Step::Start:
    case Step::Idle:
        break;
    }
    all << options;
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(all);
    // The 30 seconds apply to the reply that names the request, not to the person's decision,
    // which comes as the Response signal and has no limit here.
    auto* watcher = new QDBusPendingCallWatcher(Bus().asyncCall(message, 30000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, step](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // The Response can arrive before this reply and start the next step. m_requestPath then
        // belongs to that step and must not be touched from here.
        if (m_step != step)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) {
            // A failed call brings no Response, so the subscription is removed and the waiting
            // callbacks are answered from here.
            Bus().disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                             SLOT(OnResponse(uint, QVariantMap)));
            CloseSession();
            Finish(Text(Texts::kPortalFailed).arg(reply.error().message()));
            return;
        }
        // An older portal may not take the path's last part from the token.
        const QString handle = reply.value().path();
        if (handle != m_requestPath) {
            Bus().disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                             SLOT(OnResponse(uint, QVariantMap)));
            m_requestPath = handle;
            Bus().connect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                          SLOT(OnResponse(uint, QVariantMap)));
        }
    });
    return true;
}

void PortalPointer::OnResponse(uint code, const QVariantMap& results) {
    // Done first, because the next Call() overwrites m_requestPath and the old subscription could
    // no longer be named.
    Bus().disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                     SLOT(OnResponse(uint, QVariantMap)));
    // Code 1 means the person cancelled and gets its own text; other codes are reported by number.
    // The session is closed before Finish(), so a callback that asks again starts from a clean
    // state.
    if (code != 0) {
        CloseSession();
        if (code == 1)
            Finish(Refusal(Texts::kPortalCancelled, Texts::kPortalCancelledKde));
        else
            Finish(Text(Texts::kPortalFailed).arg(QStringLiteral("the request ended (%1)").arg(code)));
        return;
    }
    switch (m_step) {
    case Step::CreateSession:
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (m_session.isEmpty()) {
            Finish(Text(Texts::kPortalFailed).arg(QStringLiteral("no session")));
            return;
        }
        // Watched from the moment the session exists, so an end during the later steps also
        // reaches OnClosed() and the waiting callbacks get an answer.
        Bus().connect(kService, m_session, kSession, QStringLiteral("Closed"), this,
                      SLOT(OnClosed(QVariantMap)));
        Call(kRemoteDesktop, QStringLiteral("SelectDevices"), {}, Step::SelectDevices);
        return;
    case Step::SelectDevices:
        // The screens are chosen through the ScreenCast interface but on the same session. Start
        // then returns the streams that absolute moves need as their reference.
        Call(kScreenCast, QStringLiteral("SelectSources"), {}, Step::SelectSources);
        return;
    case Step::SelectSources:
        Call(kRemoteDesktop, QStringLiteral("Start"), {QString()}, Step::Start);
        return;
    case Step::Start: {
        const uint devices = results.value(QStringLiteral("devices")).toUInt();
        m_streams = ReadStreams(results.value(QStringLiteral("streams")));
        // A restore token serves once, so the one returned by each Start replaces the one that was
        // sent.
        const QString token = results.value(QStringLiteral("restore_token")).toString();
        if (!token.isEmpty() && m_hooks.saveToken)
            m_hooks.saveToken(token);
        // The person can agree to the dialog and still leave the pointer out, so consent alone is
        // not enough.
        if (!(devices & kPointerDevice)) {
            CloseSession();
            Finish(Refusal(Texts::kPortalNoPointer, Texts::kPortalNoPointerKde));
            return;
        }
        if (m_streams.empty()) {
            CloseSession();
            Finish(Text(Texts::kPortalFailed).arg(QStringLiteral("no screen was shared")));
            return;
        }
        // A step on a screen left out, or on a screen placed by guesswork, would be clicked on another
        // one: every screen is needed, each at its place.
        switch (CoverScreens(m_streams, ScreenRects())) {
        case StreamCover::Whole:
            break;
        case StreamCover::TooFewScreens: {
            CloseSession();
            const int shared = static_cast<int>(m_streams.size());
            if (m_desktop == Desktop::Kde) {
                Finish(Text(Texts::kPortalTooFewScreensKde).arg(shared).arg(ScreenCount()));
                return;
            }
            const PortalDialogNames names = GnomePortalDialogNames();
            Finish(Text(Texts::kPortalTooFewScreens)
                       .arg(shared)
                       .arg(ScreenCount())
                       .arg(names.screenList, names.remoteSwitch, names.shareButton));
            return;
        }
        case StreamCover::Unplaced:
            CloseSession();
            Finish(Text(Texts::kPortalUnplaced));
            return;
        }
        // Set before Finish(), because a callback may move the pointer at once and Notify()
        // refuses without the grant.
        m_granted = true;
        m_firstMove = true;
        Finish({});
        return;
    }
    // No step is open, so a late answer changes nothing.
    case Step::Idle:
        return;
    }
}

// The session was ended from outside, so only local state is cleared and no Close is sent.
void PortalPointer::OnClosed(const QVariantMap&) {
    Bus().disconnect(kService, m_session, kSession, QStringLiteral("Closed"), this,
                     SLOT(OnClosed(QVariantMap)));
    m_session.clear();
    // Kept because m_granted is reset before the callback runs, so that whoever is told already
    // sees the pointer as not granted.
    const bool wasGranted = m_granted;
    const QString closed = Text(m_desktop == Desktop::Gnome ? Texts::kPortalClosed : Texts::kPortalClosedKde);
    m_granted = false;
    m_streams.clear();
    // One side is told, not both: an open request gets the text as its refusal, and only a
    // finished grant is reported through m_lost.
    if (m_step != Step::Idle) {
        Bus().disconnect(kService, m_requestPath, kRequest, QStringLiteral("Response"), this,
                         SLOT(OnResponse(uint, QVariantMap)));
        Finish(closed);
    } else if (wasGranted && m_lost) {
        m_lost(closed);
    }
}

void PortalPointer::Finish(const QString& refusal) {
    // The state is idle and the queue emptied before any callback runs. A callback that calls
    // Request() thus opens a new request and joins the new queue, not the list being walked here.
    m_step = Step::Idle;
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& done : waiting)
        done(refusal);
}

void PortalPointer::CloseSession() {
    // The grant falls even when there is no session to close, so calling this twice does no harm.
    m_granted = false;
    m_streams.clear();
    if (m_session.isEmpty())
        return;
    // Unsubscribed before Close is sent, so that ending the session ourselves is not reported as a
    // loss.
    Bus().disconnect(kService, m_session, kSession, QStringLiteral("Closed"), this,
                     SLOT(OnClosed(QVariantMap)));
    Bus().asyncCall(QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")));
    m_session.clear();
}

// Waits for the portal's reply, up to kCallTimeoutMs. True means the portal accepted the event,
// not that the desktop has acted on it.
bool PortalPointer::Notify(const QString& method, const QVariantList& arguments) {
    if (!m_granted)
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, method);
    // The session and an empty option map come first in these Notify calls, followed by the
    // event's own values.
    message.setArguments(QVariantList{QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()} +
                         arguments);
    return Bus().call(message, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool PortalPointer::Position(ScreenPoint&) {
    return false; // no Wayland client may read it
}

bool PortalPointer::WindowAt(ScreenPoint point) {
    // Any point of a screen: the desktop's background is a window too. Asked while capturing, before
    // any session: the screens are the toolkit's, in the same layout coordinates.
    const auto screens = QGuiApplication::screens();
    // The right and bottom edges do not belong to a screen: one 1920 wide at 0 contains x 1919 but
    // not 1920. A point in a gap between screens gives false.
    return std::any_of(screens.begin(), screens.end(), [point](const QScreen* screen) {
        return screen->geometry().contains(point.x, point.y);
    });
}

bool PortalPointer::MoveTo(ScreenPoint point) {
    PortalStream stream;
    ScreenPoint local;
    if (!m_granted || !PlaceOnStream(m_streams, point, stream, local))
        return false;
    // The position is relative to the stream named by its node. The casts matter, since D-Bus
    // takes the coordinates as doubles and does not convert integers.
    if (!Notify(QStringLiteral("NotifyPointerMotionAbsolute"),
                {stream.node, static_cast<double>(local.x), static_cast<double>(local.y)}))
        return false;
    // The first successful move after a grant is followed by a pause of 4 times 25, or 100 ms,
    // which blocks the calling thread. A failed move leaves the flag set for the next one.
    if (m_firstMove) {
        m_firstMove = false;
        QThread::msleep(kClickPaceMs * 4);
    }
    return true;
}

bool PortalPointer::Press(PointerButton button) {
    // The button goes as its Linux input code, a signed integer, and the state as an unsigned one:
    // 1 for down, 0 for up. The suffix keeps the type the portal expects.
    return Notify(QStringLiteral("NotifyPointerButton"),
                  {button == PointerButton::Left ? BTN_LEFT : BTN_RIGHT, 1u});
}

bool PortalPointer::Release(PointerButton button) {
    return Notify(QStringLiteral("NotifyPointerButton"),
                  {button == PointerButton::Left ? BTN_LEFT : BTN_RIGHT, 0u});
}

// The wait is a fixed pause on the calling thread, the same for both buttons. Without a grant it
// returns false at once.
bool PortalPointer::WaitUntilDelivered(PointerButton) {
    if (!m_granted)
        return false;
    QThread::msleep(kClickPaceMs);
    return true;
}
