#include "platform/wayland/KwinFakeInputPointer.h"

#include "fake-input-client.h"
#include "platform/wayland/WaylandConnection.h"

#include <cerrno>
#include <cstring>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

struct KwinFakeInputPointer::Globals {
    wl_registry* registry = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;
    uint32_t fakeInputVersion = 0;
    bool kwin = false; // a global only kwin offers was seen
    WaylandOutputs outputs;
};

namespace {
// Absolute motion came with version 3.
constexpr uint32_t kAbsoluteMotionVersion = 3;

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& globals = *static_cast<KwinFakeInputPointer::Globals*>(data);
    if (globals.outputs.OnGlobal(registry, name, interface, version))
        return;
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        globals.fakeInputVersion = version;
        if (version >= kAbsoluteMotionVersion)
            globals.fakeInput = static_cast<org_kde_kwin_fake_input*>(
                wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kAbsoluteMotionVersion));
    } else if (std::strcmp(interface, "org_kde_plasma_shell") == 0 ||
               std::strcmp(interface, "kde_output_device_v2") == 0) {
        globals.kwin = true;
    }
}

void GlobalRemove(void* data, wl_registry*, uint32_t name) {
    static_cast<KwinFakeInputPointer::Globals*>(data)->outputs.OnGlobalRemove(name);
}
const wl_registry_listener kRegistryListener = [] {
    wl_registry_listener listener{};
    listener.global = Global;
    listener.global_remove = GlobalRemove;
    return listener;
}();

uint32_t ButtonCode(PointerButton button) {
    return button == PointerButton::Left ? BTN_LEFT : BTN_RIGHT;
}
} // namespace

std::unique_ptr<KwinFakeInputPointer> KwinFakeInputPointer::Create(Failure* failure) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        if (failure)
            *failure = Failure::NoCompositor;
        return nullptr;
    }
    std::unique_ptr<KwinFakeInputPointer> pointer(new KwinFakeInputPointer(display));
    const Failure outcome = pointer->Connect();
    if (pointer->m_globals->fakeInput)
        return pointer;
    if (failure)
        *failure = outcome;
    return nullptr;
}

KwinFakeInputPointer::KwinFakeInputPointer(wl_display* display)
    : m_display(display), m_globals(std::make_unique<Globals>()) {}

KwinFakeInputPointer::Failure KwinFakeInputPointer::Connect() {
    m_globals->registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_globals->registry, &kRegistryListener, m_globals.get());
    // The globals, then what the bound outputs tell of themselves.
    if (wl_display_roundtrip(m_display) < 0)
        return Failure::NoCompositor;
    if (!m_globals->fakeInput)
        return m_globals->kwin || m_globals->fakeInputVersion > 0 ? Failure::NotOffered : Failure::NotKwin;
    // kwin takes the events of an authenticated device only; it grants every request it offers the
    // interface to. The text is what a desktop asking the person would show.
    org_kde_kwin_fake_input_authenticate(m_globals->fakeInput, "Pointrel", "按设定的步骤自动点击鼠标");
    if (wl_display_roundtrip(m_display) < 0) {
        org_kde_kwin_fake_input_destroy(m_globals->fakeInput);
        m_globals->fakeInput = nullptr;
        return Failure::NoCompositor;
    }
    return Failure::NotOffered; // not read: the device is there
}

KwinFakeInputPointer::~KwinFakeInputPointer() {
    if (m_globals->fakeInput)
        org_kde_kwin_fake_input_destroy(m_globals->fakeInput);
    if (m_globals->registry)
        wl_registry_destroy(m_globals->registry);
    m_globals.reset(); // the outputs' objects go before their connection
    wl_display_disconnect(m_display);
}

bool KwinFakeInputPointer::Flush() {
    if (m_failed)
        return false;
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        m_failed = true;
        return false;
    }
    return true;
}

bool KwinFakeInputPointer::Position(ScreenPoint&) {
    return false;
}

bool KwinFakeInputPointer::WindowAt(ScreenPoint point) {
    // Any point of an output: the desktop's background is a surface too.
    if (!m_failed && !WaylandConnection::ReadPendingEvents(m_display))
        m_failed = true;
    return m_globals->outputs.OnAnOutput(point);
}

bool KwinFakeInputPointer::MoveTo(ScreenPoint point) {
    if (m_failed)
        return false;
    if (!WaylandConnection::ReadPendingEvents(m_display)) {
        m_failed = true;
        return false;
    }
    const WaylandOutputs::Area layout = m_globals->outputs.Layout();
    if (layout.width <= 0 || layout.height <= 0)
        return false;
    const ScreenPoint inLayout =
        ClampToScreen({point.x - layout.x, point.y - layout.y}, layout.width, layout.height);
    const ScreenPoint at{inLayout.x + layout.x, inLayout.y + layout.y};
    // Xwayland places its pointer by the motion that follows the entry into one of its windows, not by
    // the entry itself: the pointer arrives from one pixel beside the point, then moves onto it.
    const ScreenPoint beside{inLayout.x > 0 ? at.x - 1 : at.x + 1, at.y};
    for (const ScreenPoint step : {beside, at})
        org_kde_kwin_fake_input_pointer_motion_absolute(m_globals->fakeInput, wl_fixed_from_int(step.x),
                                                        wl_fixed_from_int(step.y));
    return Flush();
}

bool KwinFakeInputPointer::Button(PointerButton button, bool pressed) {
    if (m_failed)
        return false;
    org_kde_kwin_fake_input_button(m_globals->fakeInput, ButtonCode(button),
                                   pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
    return Flush();
}

bool KwinFakeInputPointer::Press(PointerButton button) {
    return Button(button, true);
}

bool KwinFakeInputPointer::Release(PointerButton button) {
    return Button(button, false);
}

// kwin handles a client's requests in order and hands each fake event to the window under the pointer
// as it handles it: once a round trip after the click is answered, the click has gone to its window.
bool KwinFakeInputPointer::WaitUntilDelivered(PointerButton) {
    if (m_failed)
        return false;
    if (WaylandConnection::RoundTrip(m_display, kDeliveryWaitMs))
        return true;
    m_failed = wl_display_get_error(m_display) != 0;
    return false;
}
