#include "platform/wayland/WaylandLayerOverlay.h"

#include "platform/wayland/LayerOverlayParts.h"
#include "platform/wayland/WaylandOutputs.h"

#include "layer-shell-v1-client.h"

#include <QImage>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>
#ifdef POINTREL_HAVE_XKBCOMMON
#include <xkbcommon/xkbcommon.h>
#endif

namespace {
// A buffer in memory shared with the compositor, painted once when made.
struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    int width = 0, height = 0; // pixels
    int scale = 1;
};

// The largest side of a buffer: far beyond any output, small enough that its size fits the pool's.
constexpr int kMaxBufferSide = 16384;

// wl_shm's ARGB8888 is premultiplied, one 32-bit value per pixel stored little-endian: on a
// little-endian machine the very layout of QImage's ARGB32_Premultiplied, so QPainter paints straight
// into the shared memory.
bool MakeBuffer(wl_shm* shm, int width, int height, int scale, void (*paint)(QImage&, int), ShmBuffer& out) {
    // Each failure returns before out is touched, so a caller can keep the buffer it has. At the
    // largest size the stride is 16384 * 4 = 65536 bytes and the whole 65536 * 16384 = 1073741824,
    // which still fits the int32_t the pool request takes.
    if (width <= 0 || height <= 0 || width > kMaxBufferSide || height > kMaxBufferSide)
        return false;
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("pointrel-capture-overlay", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    // Stays MAP_FAILED when ftruncate fails, so that one check below covers both calls.
    void* memory = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0)
        memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    {
        // The image borrows the memory without owning it, hence the inner block: it has to be gone
        // before munmap.
        QImage image(static_cast<uchar*>(memory), width, height, stride, QImage::Format_ARGB32_Premultiplied);
        paint(image, scale);
    }
    // The compositor maps the memory itself: this side's mapping and descriptor are done with (the
    // request carries a copy of the descriptor).
    munmap(memory, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    out.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive on the compositor's side, so the pool itself is not
    // needed any longer.
    wl_shm_pool_destroy(pool);
    close(fd);
    out.width = width;
    out.height = height;
    out.scale = scale;
    return true;
}

void FreeBuffer(ShmBuffer& buffer) {
    if (buffer.buffer)
        wl_buffer_destroy(buffer.buffer);
    // Back to null, so that freeing twice, or freeing a buffer never made, does nothing.
    buffer = {};
}
} // namespace

namespace {
// What the compositor's keymap makes of a key.
class KeyReader {
public:
    KeyReader() = default;
    KeyReader(const KeyReader&) = delete;
    KeyReader& operator=(const KeyReader&) = delete;
    ~KeyReader() {
        Forget();
#ifdef POINTREL_HAVE_XKBCOMMON
        if (m_context)
            xkb_context_unref(m_context);
#endif
    }

    void TakeKeymap(int fd, uint32_t size) {
#ifdef POINTREL_HAVE_XKBCOMMON
        Forget();
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text == MAP_FAILED)
            return;
        if (!m_context)
            m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (m_context)
            m_keymap = xkb_keymap_new_from_buffer(m_context, static_cast<const char*>(text),
                                                  strnlen(static_cast<const char*>(text), size),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        munmap(text, size);
        if (m_keymap)
            m_state = xkb_state_new(m_keymap);
#else
        (void)fd;
        (void)size;
#endif
    }
    void TakeModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
#ifdef POINTREL_HAVE_XKBCOMMON
        if (m_state)
            xkb_state_update_mask(m_state, depressed, latched, locked, 0, 0, group);
#else
        (void)depressed;
        (void)latched;
        (void)locked;
        (void)group;
#endif
    }
    // The keysym of a key by its kernel code; 0 without a keymap.
    uint32_t Keysym(uint32_t key) const {
#ifdef POINTREL_HAVE_XKBCOMMON
        return m_state ? xkb_state_key_get_one_sym(m_state, key + 8) : 0;
#else
        (void)key;
        return 0;
#endif
    }

private:
    void Forget() {
#ifdef POINTREL_HAVE_XKBCOMMON
        if (m_state)
            xkb_state_unref(m_state);
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
        m_state = nullptr;
        m_keymap = nullptr;
#endif
    }
#ifdef POINTREL_HAVE_XKBCOMMON
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
#endif
};
} // namespace

struct WaylandLayerOverlay::Connection {
    using Output = WaylandOutputs::Output;

    // The surface over one output while shown.
    struct Veil {
        Veil(Connection& of, const Output& over) : connection(&of), output(&over) {}
        ~Veil();
        Veil(const Veil&) = delete;
        Veil& operator=(const Veil&) = delete;

        Connection* connection;
        const Output* output;
        wl_surface* surface = nullptr;
        zwlr_layer_surface_v1* layer = nullptr;
        int width = 0, height = 0; // as configured, logical; 0 before the first configure
        ShmBuffer buffer;
    };

    explicit Connection(wl_display* connected);
    ~Connection();

    void Watch();
    void Dispatch();
    void Flush();
    void Fail();
    void CancelLater();
    void RunAfterEvents();

    void OutputChanged(WaylandOutputs::Change change, const Output& output);
    Veil* VeilOf(const Output& output);
    Veil* VeilOf(wl_surface* surface);

    void Cover(const Output& output);
    void Uncover(Veil& veil);
    void Paint(Veil& veil);
    bool CanScale() const;
    int ScaleFor(const Output& output) const;

    void PointerAt(wl_fixed_t x, wl_fixed_t y);
    void SetCursor(uint32_t serial);
    void Capabilities(uint32_t capabilities);

    wl_display* display;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    std::unique_ptr<WaylandOutputs> outputs = std::make_unique<WaylandOutputs>();
    std::vector<std::unique_ptr<Veil>> veils; // while shown, one for each output
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    // The compositor's keymap, which says what a key types (absent where xkbcommon is not built in).
    KeyReader keys;
    wl_surface* cursor = nullptr;
    ShmBuffer cursorBuffer;

    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable; // on while the socket cannot take all requests at once
    // Never reset: after a failure this connection stays unusable, and each later Show ends in a
    // cancel.
    bool failed = false;

    bool shown = false;
    std::function<void(ScreenPoint)> onClick;
    std::function<void()> onCancel;
    Veil* pointerOver = nullptr;
    ScreenPoint last;
    bool known = false;
    // What the person did, run once all events at hand are read: it may well hide the overlay.
    std::vector<std::function<void()>> afterEvents;
};

using Connection = WaylandLayerOverlay::Connection;

namespace {
Connection& Of(void* data) {
    return *static_cast<Connection*>(data);
}
Connection::Veil& VeilFrom(void* data) {
    return *static_cast<Connection::Veil*>(data);
}

// The listeners fill only the events of the versions bound; the others never come.

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                    uint32_t height) {
    Connection::Veil& veil = VeilFrom(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // Anchored at all four edges the compositor names the size; should it leave it to us, the output's.
    const WaylandOutputs::Area place = veil.output->Place();
    veil.width = width > 0 ? static_cast<int>(std::min<uint32_t>(width, kMaxBufferSide)) : place.width;
    veil.height = height > 0 ? static_cast<int>(std::min<uint32_t>(height, kMaxBufferSide)) : place.height;
    veil.connection->Paint(veil);
}
void LayerClosed(void* data, zwlr_layer_surface_v1*) {
    Connection::Veil& veil = VeilFrom(data);
    veil.connection->Uncover(veil);
}
const zwlr_layer_surface_v1_listener kLayerSurfaceListener = [] {
    zwlr_layer_surface_v1_listener listener{};
    listener.configure = LayerConfigure;
    listener.closed = LayerClosed;
    return listener;
}();

void PointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    Connection& connection = Of(data);
    connection.pointerOver = connection.VeilOf(surface);
    if (!connection.pointerOver)
        return;
    connection.PointerAt(x, y);
    connection.SetCursor(serial);
}
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    Of(data).pointerOver = nullptr;
}
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    Of(data).PointerAt(x, y);
}
void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    Connection& connection = Of(data);
    // On the release: the whole click stays on the overlay, and no window beneath gets a release
    // without its press.
    if (button != BTN_LEFT || state != WL_POINTER_BUTTON_STATE_RELEASED || !connection.pointerOver ||
        !connection.known)
        return;
    const ScreenPoint at = connection.last;
    connection.afterEvents.emplace_back([&connection, at] {
        if (connection.shown && connection.onClick)
            connection.onClick(at);
    });
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
const wl_pointer_listener kPointerListener = [] {
    wl_pointer_listener listener{};
    listener.enter = PointerEnter;
    listener.leave = PointerLeave;
    listener.motion = PointerMotion;
    listener.button = PointerButton;
    listener.axis = PointerAxis;
    return listener;
}();

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
        Of(data).keys.TakeKeymap(fd, size);
    close(fd);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    Connection& connection = Of(data);
    if (!connection.shown)
        return;
    switch (OverlayKeyAction(key, state, connection.keys.Keysym(key))) {
    case OverlayKey::Cancel:
        connection.afterEvents.emplace_back([&connection] {
            if (connection.shown && connection.onCancel)
                connection.onCancel();
        });
        break;
    case OverlayKey::Confirm:
        connection.afterEvents.emplace_back([&connection] {
            if (connection.shown && connection.known && connection.onClick)
                connection.onClick(connection.last);
        });
        break;
    case OverlayKey::None:
        break;
    }
}
void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
    Of(data).keys.TakeModifiers(depressed, latched, locked, group);
}
const wl_keyboard_listener kKeyboardListener = [] {
    wl_keyboard_listener listener{};
    listener.keymap = KeyboardKeymap;
    listener.enter = KeyboardEnter;
    listener.leave = KeyboardLeave;
    listener.key = KeyboardKey;
    listener.modifiers = KeyboardModifiers;
    return listener;
}();

void SeatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    Of(data).Capabilities(capabilities);
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = [] {
    wl_seat_listener listener{};
    listener.capabilities = SeatCapabilities;
    listener.name = SeatName;
    return listener;
}();

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t version) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    Connection& connection = Of(data);
    if (connection.outputs->OnGlobal(registry, name, interface, version))
        return;
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !connection.compositor) {
        // 3 for the buffer scale.
        connection.compositor =
            Bind<wl_compositor>(registry, name, wl_compositor_interface, std::min(version, 3u));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !connection.shm) {
        connection.shm = Bind<wl_shm>(registry, name, wl_shm_interface, 1);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !connection.seat) {
        // 3 for releasing a pointer or keyboard the seat no longer has.
        connection.seat = Bind<wl_seat>(registry, name, wl_seat_interface, std::min(version, 3u));
        wl_seat_add_listener(connection.seat, &kSeatListener, &connection);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !connection.layerShell) {
        connection.layerShell =
            Bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, std::min(version, 4u));
    }
}
void GlobalRemove(void* data, wl_registry*, uint32_t name) {
    Of(data).outputs->OnGlobalRemove(name);
}
const wl_registry_listener kRegistryListener = [] {
    wl_registry_listener listener{};
    listener.global = Global;
    listener.global_remove = GlobalRemove;
    return listener;
}();

// A release tells the compositor to drop its side as well, but exists only from version 3; below
// that, only the local proxy can be destroyed.
void ReleasePointer(wl_pointer* pointer) {
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer);
    else
        wl_pointer_destroy(pointer);
}
void ReleaseKeyboard(wl_keyboard* keyboard) {
    if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard);
    else
        wl_keyboard_destroy(keyboard);
}
} // namespace

Connection::Connection(wl_display* connected) : display(connected) {
    outputs->OnChange(
        [this](WaylandOutputs::Change change, const Output& output) { OutputChanged(change, output); });
}

Connection::Veil::~Veil() {
    if (layer)
        zwlr_layer_surface_v1_destroy(layer);
    if (surface)
        wl_surface_destroy(surface);
    FreeBuffer(buffer);
}

Connection::~Connection() {
    readable.reset();
    writable.reset();
    veils.clear();
    outputs.reset(); // the outputs' objects go before their connection
    if (cursor)
        wl_surface_destroy(cursor);
    FreeBuffer(cursorBuffer);
    if (pointer)
        ReleasePointer(pointer);
    if (keyboard)
        ReleaseKeyboard(keyboard);
    if (seat)
        wl_seat_destroy(seat);
    if (layerShell) {
        if (zwlr_layer_shell_v1_get_version(layerShell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(layerShell);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell));
    }
    if (shm)
        wl_shm_destroy(shm);
    if (compositor)
        wl_compositor_destroy(compositor);
    if (registry)
        wl_registry_destroy(registry);
    wl_display_flush(display);
    wl_display_disconnect(display);
}

// Read from Qt's event loop: the connection's events when the socket has some, and the rest of the
// requests when it could not take them all at once.
void Connection::Watch() {
    const int fd = wl_display_get_fd(display);
    readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(readable.get(), &QSocketNotifier::activated, readable.get(), [this] { Dispatch(); });
    writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // Off until Flush meets a full socket: a socket is nearly always writable, and the notifier
    // would keep waking the event loop for nothing.
    writable->setEnabled(false);
    QObject::connect(writable.get(), &QSocketNotifier::activated, writable.get(), [this] { Flush(); });
}

void Connection::Dispatch() {
    if (failed)
        return;
    // Events already queued are handled before reading more, as libwayland asks of a reader.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            return Fail();
    }
    // Reading only queues the events; the dispatch after it calls the listeners.
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
        return Fail();
    // Only now, outside libwayland's dispatching, may the callbacks tear down surfaces. Flush
    // comes last, so that what listeners and actions requested leaves in this pass and does not
    // wait for the next event.
    RunAfterEvents();
    Flush();
}

// Sends what is queued. When the socket is full the rest stays queued and the write notifier calls
// back here, until one call sends everything and turns it off again.
void Connection::Flush() {
    if (failed)
        return;
    if (wl_display_flush(display) >= 0) {
        writable->setEnabled(false);
        return;
    }
    if (errno == EAGAIN)
        writable->setEnabled(true);
    else
        Fail();
}

// The compositor went away or refused a request: nothing shows any more, so a capture in progress ends
// as with Esc rather than waiting for a click that cannot come.
void Connection::Fail() {
    // Set before anything else, so that Dispatch, Flush and Hide leave the broken connection alone
    // from here on.
    failed = true;
    readable->setEnabled(false);
    writable->setEnabled(false);
    // A click read just before the break is dropped, so that the capture ends in a cancel alone.
    // Hide clears shown before it flushes, so a break noticed there reports nothing.
    afterEvents.clear();
    if (shown)
        CancelLater();
}

// The read notifier is the timer's context: destroying the connection drops a call still waiting.
// shown is tested again when the timer fires, as Hide may have come in between.
void Connection::CancelLater() {
    // Never from within Show(): the caller is not done starting capture yet.
    QTimer::singleShot(0, readable.get(), [this] {
        if (shown && onCancel)
            onCancel();
    });
}

// An action may show or hide the overlay but must not destroy it, because Dispatch goes on to use
// this connection.
void Connection::RunAfterEvents() {
    std::vector<std::function<void()>> actions;
    // Emptied before the walk: an action can lead through Hide and Flush to Fail, which clears
    // afterEvents, and that must not touch the list being walked.
    actions.swap(afterEvents);
    for (auto& action : actions)
        action();
}

// An output that comes while shown is covered too, a changed scale painted anew, and the veil of one
// that goes goes with it.
void Connection::OutputChanged(WaylandOutputs::Change change, const Output& output) {
    switch (change) {
    case WaylandOutputs::Change::Added:
        if (shown)
            Cover(output);
        break;
    case WaylandOutputs::Change::Done:
        if (Veil* veil = VeilOf(output))
            Paint(*veil);
        break;
    case WaylandOutputs::Change::Removed:
        if (Veil* veil = VeilOf(output))
            Uncover(*veil);
        break;
    }
}

Connection::Veil* Connection::VeilOf(const Output& output) {
    const auto veil = std::ranges::find(veils, &output, &Veil::output);
    return veil == veils.end() ? nullptr : veil->get();
}

Connection::Veil* Connection::VeilOf(wl_surface* surface) {
    if (!surface)
        return nullptr;
    const auto veil = std::ranges::find(veils, surface, &Veil::surface);
    return veil == veils.end() ? nullptr : veil->get();
}

void Connection::Cover(const Output& output) {
    if (VeilOf(output))
        return;
    Veil& veil = *veils.emplace_back(std::make_unique<Veil>(*this, output));
    veil.surface = wl_compositor_create_surface(compositor);
    veil.layer = zwlr_layer_shell_v1_get_layer_surface(layerShell, veil.surface, output.wlOutput,
                                                       ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "pointrel-capture");
    zwlr_layer_surface_v1_add_listener(veil.layer, &kLayerSurfaceListener, &veil);
    // The whole output, whatever the compositor's size: anchored at every edge with no size of its own.
    zwlr_layer_surface_v1_set_size(veil.layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(
        veil.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                        ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Over the panels too, and nothing moves aside for it.
    zwlr_layer_surface_v1_set_exclusive_zone(veil.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(veil.layer,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // Committed bare, the surface asks for its first configure.
    wl_surface_commit(veil.surface);
}

void Connection::Uncover(Veil& veil) {
    if (pointerOver == &veil)
        pointerOver = nullptr;
    std::erase_if(veils, [&veil](const auto& each) { return each.get() == &veil; });
}

// A compositor bound below version 3 has no request for the buffer scale; ScaleFor then gives 1
// for every output, and the compositor enlarges the picture itself.
bool Connection::CanScale() const {
    return wl_compositor_get_version(compositor) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION;
}

int Connection::ScaleFor(const Output& output) const {
    return CanScale() ? output.scale : 1;
}

void Connection::Paint(Veil& veil) {
    if (!veil.layer || veil.width <= 0 || veil.height <= 0)
        return;
    // Buffers at the output's scale keep the hint sharp; the surface stays the output's logical size.
    const int scale = ScaleFor(*veil.output);
    const int width = veil.width * scale, height = veil.height * scale;
    if (veil.buffer.buffer && veil.buffer.width == width && veil.buffer.height == height &&
        veil.buffer.scale == scale) {
        wl_surface_commit(veil.surface);
        return;
    }
    ShmBuffer painted;
    if (!MakeBuffer(shm, width, height, scale, PaintOverlay, painted)) {
        wl_surface_commit(veil.surface);
        return;
    }
    wl_surface_attach(veil.surface, painted.buffer, 0, 0);
    if (CanScale())
        wl_surface_set_buffer_scale(veil.surface, scale);
    wl_surface_damage(veil.surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(veil.surface);
    FreeBuffer(veil.buffer);
    veil.buffer = painted;
}

void Connection::PointerAt(wl_fixed_t x, wl_fixed_t y) {
    if (!pointerOver)
        return;
    last = LayoutPosition(pointerOver->output->Place(), wl_fixed_to_double(x), wl_fixed_to_double(y));
    known = true;
}

// Over the overlay the pointer shows a crosshair: the surface sets its image, and without one it would
// keep whatever it showed before.
void Connection::SetCursor(uint32_t serial) {
    if (!pointer || !pointerOver)
        return;
    if (!cursor)
        cursor = wl_compositor_create_surface(compositor);
    wl_pointer_set_cursor(pointer, serial, cursor, kOverlayCursorSize / 2, kOverlayCursorSize / 2);
    const int scale = ScaleFor(*pointerOver->output);
    if (cursorBuffer.buffer && cursorBuffer.scale == scale)
        return;
    ShmBuffer painted;
    if (!MakeBuffer(shm, kOverlayCursorSize * scale, kOverlayCursorSize * scale, scale, PaintCrosshair,
                    painted))
        return;
    wl_surface_attach(cursor, painted.buffer, 0, 0);
    if (CanScale())
        wl_surface_set_buffer_scale(cursor, scale);
    wl_surface_damage(cursor, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(cursor);
    FreeBuffer(cursorBuffer);
    cursorBuffer = painted;
}

// The seat gains and loses its pointer and keyboard as devices come and go (a virtual pointer too).
void Connection::Capabilities(uint32_t capabilities) {
    // The event carries the whole set of capabilities, not a change, so it is compared with what
    // is held; a repeated event does nothing.
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (hasPointer && !pointer) {
        pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &kPointerListener, this);
    } else if (!hasPointer && pointer) {
        ReleasePointer(pointer);
        pointer = nullptr;
        // A released pointer sends no leave event, so its output is forgotten here. The last
        // position stays, and F1 can still confirm it.
        pointerOver = nullptr;
    }
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasKeyboard && !keyboard) {
        keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard, &kKeyboardListener, this);
    } else if (!hasKeyboard && keyboard) {
        ReleaseKeyboard(keyboard);
        keyboard = nullptr;
    }
}

// Null means that this overlay cannot be used here: no connection, a needed global missing or a
// failed round trip. A missing xdg_output manager is no reason to give up, as Place() can do
// without it.
std::unique_ptr<WaylandLayerOverlay> WaylandLayerOverlay::Create() {
    // See MakeBuffer: elsewhere the Qt overlay serves.
    if constexpr (std::endian::native != std::endian::little)
        return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    // From here on the connection owns the display, so each early return disconnects it through
    // the destructor.
    auto connection = std::make_unique<Connection>(display);
    connection->registry = wl_display_get_registry(display);
    wl_registry_add_listener(connection->registry, &kRegistryListener, connection.get());
    // The globals, then what the bound outputs and the seat tell of themselves.
    if (wl_display_roundtrip(display) < 0 || !connection->compositor || !connection->shm ||
        !connection->seat || !connection->layerShell)
        return nullptr;
    if (wl_display_roundtrip(display) < 0)
        return nullptr;
    // Before the overlay is handed out, as Flush, Fail and CancelLater use the notifiers without
    // testing them.
    connection->Watch();
    return std::unique_ptr<WaylandLayerOverlay>(new WaylandLayerOverlay(std::move(connection)));
}

WaylandLayerOverlay::WaylandLayerOverlay(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)) {}

// Defined here, where Connection is a complete type, as its unique_ptr needs. Destroying a shown
// overlay removes the surfaces and calls neither callback.
WaylandLayerOverlay::~WaylandLayerOverlay() = default;

void WaylandLayerOverlay::Show(std::function<void(ScreenPoint)> onClick, std::function<void()> onCancel) {
    Connection& connection = *m_connection;
    connection.onClick = std::move(onClick);
    connection.onCancel = std::move(onCancel);
    connection.known = false;
    if (connection.shown)
        return;
    connection.shown = true;
    if (connection.failed) {
        connection.CancelLater();
        return;
    }
    for (const WaylandOutputs::Output* output : connection.outputs->All())
        connection.Cover(*output);
    connection.Flush();
}

void WaylandLayerOverlay::Hide() {
    Connection& connection = *m_connection;
    if (!connection.shown)
        return;
    connection.shown = false;
    if (connection.failed)
        return;
    connection.veils.clear();
    connection.pointerOver = nullptr;
    connection.Flush();
}

bool WaylandLayerOverlay::IsShown() const {
    return m_connection->shown;
}

// False, with out untouched, until the pointer has been over a covered output since the latest
// Show. The answer outlives Hide.
bool WaylandLayerOverlay::Position(ScreenPoint& out) const {
    if (!m_connection->known)
        return false;
    out = m_connection->last;
    return true;
}
