#include "controllers/Visibility.h"

#include "controllers/ExecutionCycle.h"
#include "platform/NotificationIcon.h"
#include "rules/StepRules.h"
#include "rules/Texts.h"

#include <QString>
#include <utility>

namespace {
// The tip holds 63 bytes of the code page of simplified Chinese.
constexpr std::size_t kTipBytes = 63;
// How often the notification area is looked for: one can come or go at any time.
constexpr auto kTrayWatch = std::chrono::milliseconds(2000);
} // namespace

Visibility::Visibility(INotificationIcon& icon, IWindowSurface& window, IClock& clock,
                       std::function<void(const std::string&)> store, QObject* parent)
    : QObject(parent), m_icon(icon), m_window(window), m_store(std::move(store)),
      m_trayWatch(clock.CreateTimer(false)) {
    m_trayWatch->onTimeout = [this] { WatchNotificationArea(); };
    m_trayWatch->Start(kTrayWatch);
}

Visibility::~Visibility() = default;

void Visibility::SetStored(const std::string& accordingTo) {
    m_accordingTo = m_stored = accordingTo;
}

void Visibility::SetTipName(const std::string& name) {
    m_name = name;
    m_tip = TipText();
}

void Visibility::FollowCycle(const ExecutionCycle& cycle) {
    const auto update = [this, &cycle] {
        ShowCycleState(cycle.Running(), cycle.PassesSinceStart(), cycle.SecondsToNextPass());
    };
    connect(&cycle, &ExecutionCycle::started, this, update);
    connect(&cycle, &ExecutionCycle::stopped, this, update);
    connect(&cycle, &ExecutionCycle::secondsChanged, this, update);
}

void Visibility::ShowCycleState(bool running, int passes, int secondsToNext) {
    m_passes = passes;
    m_secondsToNext = secondsToNext;
    const bool changed = running != m_showsRunning;
    m_showsRunning = running;
    m_tip = TipText();
    m_icon.SetTip(QString::fromStdString(m_tip));
    if (changed)
        m_icon.ShowRunning(running);
}

std::string Visibility::TipText() const {
    return CodePagePrefix(m_showsRunning ? Texts::RunningTip(m_name, m_passes, m_secondsToNext) : m_name,
                          kTipBytes);
}

void Visibility::addIcon() {
    m_icon.Add(QString::fromStdString(m_tip));
}

void Visibility::removeIcon() {
    m_icon.Remove();
}

void Visibility::show() {
    // Cleared first: the state change of showing must not be taken for a restore from the taskbar.
    const bool wasOnTaskbar = std::exchange(m_minimisedAsHidden, false);
    m_hiddenWithoutTray = false;
    m_window.ShowNormal();
    if (wasOnTaskbar)
        m_window.SetOnTaskbar(false);
    Record("1");
}

void Visibility::hide() {
    if (m_icon.Available()) {
        m_window.Hide();
        addIcon();
    } else if (m_noMinimise) {
        m_hiddenWithoutTray = true;
        m_window.Hide();
        addIcon(); // in place for when a notification area appears
    } else {
        // No notification area: a hidden window could not be found again. It is minimised instead,
        // with a taskbar entry while it is, so that the mouse alone brings it back.
        m_minimisedAsHidden = true;
        m_window.SetOnTaskbar(true);
        if (!m_window.IsMinimised())
            m_window.Minimise();
        addIcon(); // in place for when a notification area appears
    }
    Record("0");
}

void Visibility::toggle() {
    // Before the first paint the window is on the screen only for the moment until the stored state
    // takes over: F3 then acts on the state the start leads to, and that start is done.
    const bool shown = m_startApplied ? m_window.IsVisible() && !m_window.IsMinimised() : !StartsHidden();
    m_startApplied = true;
    if (shown)
        hide();
    else
        show();
}

bool Visibility::StartsHidden() const {
    // Where nothing can minimise (sway) a start never begins hidden, notification area or not: its
    // host may not bring the window back, and the person would see nothing at all.
    return m_accordingTo == "0" && !m_noMinimise;
}

void Visibility::applyStored() {
    if (std::exchange(m_startApplied, true))
        return; // F3 came first and decided
    if (StartsHidden()) {
        hide();
    } else if (m_window.IsVisible() && !m_window.IsMinimised()) {
        // Shown already: nothing to raise or focus a second time, only the state to store.
        Record("1");
    } else {
        show();
    }
}

void Visibility::windowMinimised() {
    if (!m_minimisedAsHidden)
        hide();
}

void Visibility::windowRestored() {
    if (m_minimisedAsHidden)
        show();
}

void Visibility::Record(const std::string& value) {
    m_accordingTo = value;
    // The same value stored again at every paint would be a database write per paint for nothing.
    if (value == m_stored)
        return;
    m_stored = value; // also after a failed write: its message is shown once
    m_store(value);
}

void Visibility::WatchNotificationArea() {
    if (!m_icon.Available()) {
        // The notification area went away while the window was hidden there: minimised instead, or
        // shown where nothing can minimise.
        if (!m_window.IsVisible() && !m_minimisedAsHidden && !m_hiddenWithoutTray)
            m_noMinimise ? show() : hide();
    } else if (!m_icon.Present()) {
        addIcon();
    }
}
