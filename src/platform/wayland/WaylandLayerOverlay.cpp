/*
 * Covers each output with a layer-shell surface on a Wayland connection of its own and reports a
 * click, F1 or Esc through callbacks. Create binds the globals in two blocking round trips and
 * then hands the socket to Qt's event loop. Show makes the surfaces, and each is painted once the
 * compositor has configured it. Input listeners only record the position and queue actions;
 * Dispatch runs those after the events at hand, then flushes. All state sits in one Connection,
 * whose address and those of its outputs are the listeners' data, so neither may move while their
 * proxies live.
 */
#include "platform/wayland/WaylandLayerOverlay.h"

#include "platform/wayland/LayerOverlayParts.h"

#include "layer-shell-v1-client.h"
#include "xdg-output-v1-client.h"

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

// Owns the display and every proxy made on it. Requests are only queued by most methods here; they
// leave with the next Flush.
struct WaylandLayerOverlay::Connection {
    // One wl_output, what is known of its place, and its surface while shown.
    struct Output {
        // The way back for listeners that are given only the output.
        Connection* connection = nullptr;
        uint32_t name = 0; // the registry's
        wl_output* output = nullptr;
        zxdg_output_v1* xdgOutput = nullptr;
        // From wl_output, used until xdg_output says better: the mode in pixels, the scale.
        OutputPlace fromMode;
        int scale = 1;
        OutputPlace logical;
        // Set by a position or a size alone, which is why Place() also asks for a size above zero.
        bool hasLogical = false;

        wl_surface* surface = nullptr;
        zwlr_layer_surface_v1* layer = nullptr;
        int width = 0, height = 0; // as configured, logical; 0 before the first configure
        ShmBuffer buffer;

        // Where the output lies in the logical layout. Without a full answer from xdg_output the
        // mode is divided by the scale: 3840x2160 at scale 2 counts as 1920x1080. Before any mode
        // is known the size is 0x0, which Paint takes as nothing to paint yet.
        OutputPlace Place() const {
            if (hasLogical && logical.width > 0 && logical.height > 0)
                return logical;
            return {fromMode.x, fromMode.y, fromMode.width / scale, fromMode.height / scale};
        }
    };

    explicit Connection(wl_display* connected) : display(connected) {}
    ~Connection();

    void Watch();
    void Dispatch();
    void Flush();
    void Fail();
    void CancelLater();
    void RunAfterEvents();

    void AddOutput(uint32_t name, uint32_t version);
    void WatchLogicalPlace(Output& output);
    void RemoveOutput(uint32_t name);
    Output* OutputOf(wl_surface* surface);

    void Cover(Output& output);
    void Uncover(Output& output);
    void Paint(Output& output);
    bool CanScale() const;
    int ScaleFor(const Output& output) const;

    void PointerAt(wl_fixed_t x, wl_fixed_t y);
    void SetCursor(uint32_t serial);
    void Capabilities(uint32_t capabilities);

    // Taken over from the constructor's caller; the destructor disconnects it.
    wl_display* display;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zxdg_output_manager_v1* xdgOutputManager = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* cursor = nullptr;
    ShmBuffer cursorBuffer;

    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable; // on while the socket cannot take all requests at once
    // Never reset: after a failure this connection stays unusable, and each later Show ends in a
    // cancel.
    bool failed = false;

    // What the caller asked for, not whether surfaces exist: it stays true after a failure until
    // Hide.
    bool shown = false;
    std::function<void(ScreenPoint)> onClick;
    std::function<void()> onCancel;
    // Points into outputs, so Uncover clears it before an output can go.
    Output* pointerOver = nullptr;
    ScreenPoint last;
    // Whether last holds a position seen since the latest Show. Hide leaves both alone, so the
    // position can still be asked for afterwards.
    bool known = false;
    // What the person did, run once all events at hand are read: it may well hide the overlay.
    std::vector<std::function<void()>> afterEvents;
};

using Connection = WaylandLayerOverlay::Connection;

namespace {
Connection& Of(void* data) {
    return *static_cast<Connection*>(data);
}
Connection::Output& OutputFrom(void* data) {
    return *static_cast<Connection::Output*>(data);
}

// The listeners fill only the events of the versions bound; the others never come.

void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {
    OutputFrom(data).fromMode.x = x;
    OutputFrom(data).fromMode.y = y;
}
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    // An output may announce several modes; only the current one tells its size.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        OutputFrom(data).fromMode.width = width;
        OutputFrom(data).fromMode.height = height;
    }
}
void OutputDone(void* data, wl_output*) {
    // A changed scale while shown: paint anew at the new one.
    Connection::Output& output = OutputFrom(data);
    // Before the first configure Paint returns at once, so an early event does no harm.
    if (output.connection->shown)
        output.connection->Paint(output);
}
void OutputScale(void* data, wl_output*, int32_t factor) {
    // At least 1, as Place() divides by it.
    OutputFrom(data).scale = std::max(factor, 1);
}
const wl_output_listener kOutputListener = [] {
    wl_output_listener listener{};
    listener.geometry = OutputGeometry;
    listener.mode = OutputMode;
    listener.done = OutputDone;
    listener.scale = OutputScale;
    return listener;
}();

void LogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    OutputFrom(data).logical.x = x;
    OutputFrom(data).logical.y = y;
    OutputFrom(data).hasLogical = true;
}
void LogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    OutputFrom(data).logical.width = width;
    OutputFrom(data).logical.height = height;
    OutputFrom(data).hasLogical = true;
}
// libwayland aborts when an event meets a null listener entry, so events without a use still need
// an empty handler, here and in the listeners below.
void XdgDone(void*, zxdg_output_v1*) {}
void XdgText(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = [] {
    zxdg_output_v1_listener listener{};
    listener.logical_position = LogicalPosition;
    listener.logical_size = LogicalSize;
    listener.done = XdgDone;
    listener.name = XdgText;
    listener.description = XdgText;
    return listener;
}();

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                    uint32_t height) {
    Connection::Output& output = OutputFrom(data);
    // The acknowledgement has to precede the commit that answers it, and Paint makes that commit.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // Anchored at all four edges the compositor names the size; should it leave it to us, the output's.
    const OutputPlace place = output.Place();
    // Limited while still unsigned, as a value above INT_MAX would turn negative in the cast. A
    // configure of 0x0 on an output placed as 1920x1080 gives 1920x1080.
    output.width = width > 0 ? static_cast<int>(std::min<uint32_t>(width, kMaxBufferSide)) : place.width;
    output.height = height > 0 ? static_cast<int>(std::min<uint32_t>(height, kMaxBufferSide)) : place.height;
    output.connection->Paint(output);
}
void LayerClosed(void* data, zwlr_layer_surface_v1*) {
    Connection::Output& output = OutputFrom(data);
    // Only this output loses its surface; shown and the other outputs stay as they are.
    output.connection->Uncover(output);
}
const zwlr_layer_surface_v1_listener kLayerSurfaceListener = {LayerConfigure, LayerClosed};

void PointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    Connection& connection = Of(data);
    // Set first, as PointerAt and SetCursor do nothing without it. A surface already destroyed on
    // this side arrives as null, and OutputOf then finds no output.
    connection.pointerOver = connection.OutputOf(surface);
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
    // Copied now, so that motion later in the same batch of events cannot shift the click.
    const ScreenPoint at = connection.last;
    // shown is tested when the action runs, not when it is queued: an earlier action of the same
    // batch may have hidden the overlay, and then this one must do nothing.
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

void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
    // Keys are read by their kernel codes; the keymap is not needed, but its descriptor is ours to close.
    close(fd);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    Connection& connection = Of(data);
    if (!connection.shown)
        return;
    switch (OverlayKeyAction(key, state)) {
    case OverlayKey::Cancel:
        connection.afterEvents.emplace_back([&connection] {
            if (connection.shown && connection.onCancel)
                connection.onCancel();
        });
        break;
    case OverlayKey::Confirm:
        // Unlike a click, this reads the position when it runs, so it takes the latest one of the
        // batch. Until the pointer has been seen over an output since Show there is no position,
        // and the key does nothing.
        connection.afterEvents.emplace_back([&connection] {
            if (connection.shown && connection.known && connection.onClick)
                connection.onClick(connection.last);
        });
        break;
    case OverlayKey::None:
        break;
    }
}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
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

// Keeps the first global of each kind, but every output. The version bound is the lower of the one
// offered and the one this code handles: a compositor offering 5 is bound at 3, one offering 2 at
// 2. Going above the offer is a protocol error, and going above the cap would bring events that
// the listeners have no handler for.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    Connection& connection = Of(data);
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
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
               !connection.xdgOutputManager) {
        connection.xdgOutputManager = Bind<zxdg_output_manager_v1>(
            registry, name, zxdg_output_manager_v1_interface, std::min(version, 2u));
        // Globals come in any order: outputs announced before the manager catch up here, later
        // ones are served by AddOutput.
        for (auto& output : connection.outputs)
            connection.WatchLogicalPlace(*output);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        connection.AddOutput(name, version);
    }
}
// Called for globals of every kind; RemoveOutput ignores a name that is not an output's.
void GlobalRemove(void* data, wl_registry*, uint32_t name) {
    Of(data).RemoveOutput(name);
}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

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

// Also cleans up when Create gives up halfway, so most members are tested for null. The notifiers
// go first because they watch the descriptor that disconnecting closes. After them the surfaces go
// before the globals they came from, and every proxy before the display.
Connection::~Connection() {
    readable.reset();
    writable.reset();
    for (auto& output : outputs) {
        Uncover(*output);
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (cursor)
        wl_surface_destroy(cursor);
    FreeBuffer(cursorBuffer);
    if (pointer)
        ReleasePointer(pointer);
    if (keyboard)
        ReleaseKeyboard(keyboard);
    if (seat)
        wl_seat_destroy(seat);
    if (xdgOutputManager)
        zxdg_output_manager_v1_destroy(xdgOutputManager);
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
    // Sends the destroy requests queued above while there is still a connection.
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

void Connection::AddOutput(uint32_t name, uint32_t version) {
    auto output = std::make_unique<Output>();
    output->connection = this;
    output->name = name;
    // 2 for the scale.
    output->output = Bind<wl_output>(registry, name, wl_output_interface, std::min(version, 2u));
    // The listener keeps this address. The output lives on the heap, so it stays put when the
    // unique_ptr moves into the vector and when the vector grows.
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    WatchLogicalPlace(*output);
    // An output plugged in during a capture is covered as well. shown implies that Create found
    // the compositor and the layer shell, which Cover uses without a test.
    if (shown)
        Cover(*output);
    outputs.push_back(std::move(output));
}

void Connection::WatchLogicalPlace(Output& output) {
    // AddOutput and the manager's arrival both call this, in either order; the second test keeps
    // an output from getting two xdg_outputs.
    if (!xdgOutputManager || output.xdgOutput)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void Connection::RemoveOutput(uint32_t name) {
    auto gone = std::find_if(outputs.begin(), outputs.end(),
                             [name](const auto& output) { return output->name == name; });
    if (gone == outputs.end())
        return;
    Output& output = **gone;
    // Before the erase, as it clears pointerOver if that points here. The proxies whose listeners
    // hold this output's address are destroyed before the erase too.
    Uncover(output);
    if (output.xdgOutput)
        zxdg_output_v1_destroy(output.xdgOutput);
    if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output.output);
    else
        wl_output_destroy(output.output);
    outputs.erase(gone);
}

Connection::Output* Connection::OutputOf(wl_surface* surface) {
    // An uncovered output has a null surface, so without this test a null argument would match it.
    if (!surface)
        return nullptr;
    for (auto& output : outputs)
        if (output->surface == surface)
            return output.get();
    return nullptr;
}

void Connection::Cover(Output& output) {
    // Already covered: a second surface would leak the first.
    if (output.layer)
        return;
    output.surface = wl_compositor_create_surface(compositor);
    output.layer = zwlr_layer_shell_v1_get_layer_surface(
        layerShell, output.surface, output.output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "pointrel-capture");
    zwlr_layer_surface_v1_add_listener(output.layer, &kLayerSurfaceListener, &output);
    // The whole output, whatever the compositor's size: anchored at every edge with no size of its own.
    zwlr_layer_surface_v1_set_size(output.layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(
        output.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Over the panels too, and nothing moves aside for it.
    zwlr_layer_surface_v1_set_exclusive_zone(output.layer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(output.layer,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // Committed bare, the surface asks for its first configure.
    wl_surface_commit(output.surface);
}

// Undoes Cover and may be called on an output that is not covered. The layer surface is a role of
// the wl_surface, so it is destroyed first.
void Connection::Uncover(Output& output) {
    if (pointerOver == &output)
        pointerOver = nullptr;
    if (output.layer)
        zwlr_layer_surface_v1_destroy(output.layer);
    if (output.surface)
        wl_surface_destroy(output.surface);
    FreeBuffer(output.buffer);
    output.layer = nullptr;
    output.surface = nullptr;
    // Zero again, so that after the next Cover nothing is painted until a new configure names the
    // size.
    output.width = output.height = 0;
}

// A compositor bound below version 3 has no request for the buffer scale; ScaleFor then gives 1
// for every output, and the compositor enlarges the picture itself.
bool Connection::CanScale() const {
    return wl_compositor_get_version(compositor) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION;
}

int Connection::ScaleFor(const Output& output) const {
    return CanScale() ? output.scale : 1;
}

void Connection::Paint(Output& output) {
    // Attaching a buffer before the first configure is a protocol error, and a size of 0 means
    // that none has come.
    if (!output.layer || output.width <= 0 || output.height <= 0)
        return;
    // Buffers at the output's scale keep the hint sharp; the surface stays the output's logical size.
    const int scale = ScaleFor(output);
    // An output of 1920x1080 logical pixels at scale 2 gets a buffer of 3840x2160.
    const int width = output.width * scale, height = output.height * scale;
    // The picture depends on size and scale alone, so an equal buffer is kept. The commit is still
    // needed for an acknowledged configure to take effect.
    if (output.buffer.buffer && output.buffer.width == width && output.buffer.height == height &&
        output.buffer.scale == scale) {
        wl_surface_commit(output.surface);
        return;
    }
    ShmBuffer painted;
    if (!MakeBuffer(shm, width, height, scale, PaintOverlay, painted)) {
        // Without a new buffer the surface keeps what it had, yet the configure still has to be
        // answered.
        wl_surface_commit(output.surface);
        return;
    }
    wl_surface_attach(output.surface, painted.buffer, 0, 0);
    if (CanScale())
        wl_surface_set_buffer_scale(output.surface, scale);
    // In surface coordinates and cut to the surface, so this covers all of it at any size.
    wl_surface_damage(output.surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(output.surface);
    // Only after the commit has put the new buffer in its place. ShmBuffer has no destructor, so
    // the plain copy below hands the ownership over.
    FreeBuffer(output.buffer);
    output.buffer = painted;
}

void Connection::PointerAt(wl_fixed_t x, wl_fixed_t y) {
    if (!pointerOver)
        return;
    // On an output placed at x 1920, a surface x of 10.75 gives 1930.75 and so the pixel 1930.
    last = LayoutPosition(pointerOver->Place(), wl_fixed_to_double(x), wl_fixed_to_double(y));
    known = true;
}

// Over the overlay the pointer shows a crosshair: the surface sets its image, and without one it would
// keep whatever it showed before.
void Connection::SetCursor(uint32_t serial) {
    if (!pointer || !pointerOver)
        return;
    if (!cursor)
        cursor = wl_compositor_create_surface(compositor);
    // Asked for on each enter, since the request is only honoured with the serial of the latest
    // one. The hot spot is in logical pixels, 25 / 2 = 12 from either edge, at any scale.
    wl_pointer_set_cursor(pointer, serial, cursor, kOverlayCursorSize / 2, kOverlayCursorSize / 2);
    const int scale = ScaleFor(*pointerOver);
    // The cursor surface keeps its content between enters, so it is painted anew only when the
    // pointer comes to an output of another scale. At scale 2 the buffer is 50x50 pixels.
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

// While shown, a second call only swaps the callbacks and forgets the position, leaving the
// surfaces as they are. Position() then fails until the pointer enters or moves again.
void WaylandLayerOverlay::Show(std::function<void(ScreenPoint)> onClick, std::function<void()> onCancel) {
    Connection& connection = *m_connection;
    connection.onClick = std::move(onClick);
    connection.onCancel = std::move(onCancel);
    connection.known = false;
    if (connection.shown)
        return;
    // Set before the test for a failure, because CancelLater reports nothing unless shown is true.
    connection.shown = true;
    if (connection.failed) {
        connection.CancelLater();
        return;
    }
    for (auto& output : connection.outputs)
        connection.Cover(*output);
    // No event need be on its way to trigger a flush, so the new surfaces are sent at once.
    connection.Flush();
}

// Calls neither callback. Actions still queued find shown false and do nothing, so this may be
// called from within onClick or onCancel.
void WaylandLayerOverlay::Hide() {
    Connection& connection = *m_connection;
    if (!connection.shown)
        return;
    connection.shown = false;
    // Nothing can be sent any more; the surfaces are left to the destructor.
    if (connection.failed)
        return;
    for (auto& output : connection.outputs)
        connection.Uncover(*output);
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
