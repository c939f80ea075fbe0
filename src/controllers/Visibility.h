#pragma once

#include "controllers/Clock.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class ExecutionCycle;
class INotificationIcon;

// What the visibility controller does to the main window.
class IWindowSurface {
public:
    virtual ~IWindowSurface() = default;
    virtual bool IsVisible() const = 0;
    virtual bool IsMinimised() const = 0;
    // Shows it normal, in front and focused; off the taskbar unless told.
    virtual void ShowNormal() = 0;
    virtual void Hide() = 0;
    virtual void Minimise() = 0;
    virtual void SetOnTaskbar(bool onTaskbar) = 0;
};

// The window's visibility: shown, or hidden into the notification area (minimised onto the taskbar
// where the desktop has none, so that it can always be found again); the stored state, written only
// when it changes; the notification icon and its tip; the F3 key, which acts on what a person sees.
class Visibility final : public QObject {
    Q_OBJECT
public:
    // store writes according_to and tells whether it worked.
    Visibility(INotificationIcon& icon, IWindowSurface& window, IClock& clock,
               std::function<void(const std::string&)> store, QObject* parent = nullptr);
    ~Visibility() override;

    // The state as the settings load read it (what according_to holds).
    void SetStored(const std::string& accordingTo);
    const std::string& AccordingTo() const { return m_accordingTo; }
    // The name the icon's tip shows (cut to what the tip holds).
    void SetTipName(const std::string& name);
    // The icon shows whether the cycle runs, and its tip the passes and the seconds to the next one,
    // brought up to date at the cycle's start, stop and seconds ticks: no timer of its own.
    void FollowCycle(const ExecutionCycle& cycle);
    // The tip and look for a running cycle with the passes and seconds given, or an idle one.
    void ShowCycleState(bool running, int passes, int secondsToNext);
    bool HiddenAsMinimised() const { return m_minimisedAsHidden; }
    // Where the desktop offers no minimising (Wayland compositors such as sway), hiding without a
    // notification area hides the window all the same: the command line and a second start bring it
    // back. A start into the hidden state shows it there, with a notification area too, so that no
    // start ends with nothing to see.
    void SetMinimiseUnavailable(bool unavailable) { m_noMinimise = unavailable; }

public slots:
    void show();
    void hide();
    // F3: a shown window hides, a hidden or minimised one comes back.
    void toggle();
    // At the first paint: into the state the program had when it last ended (unless F3 came before
    // and decided already).
    void applyStored();
    // The window was minimised by the person (hides it), or brought back from the taskbar.
    void windowMinimised();
    void windowRestored();
    void addIcon();
    void removeIcon();

private:
    // Shown ("1") or hidden ("0"): kept, and stored when the settings row holds something else.
    void Record(const std::string& value);
    // The name alone, or with the cycle's state while it runs; cut to what the tip holds.
    std::string TipText() const;
    // Whether the stored state makes a start hide the window.
    bool StartsHidden() const;
    void WatchNotificationArea();

    INotificationIcon& m_icon;
    IWindowSurface& m_window;
    std::function<void(const std::string&)> m_store;
    std::unique_ptr<ITimer> m_trayWatch;
    std::string m_name;
    std::string m_tip;
    bool m_showsRunning = false;
    int m_passes = 0;
    int m_secondsToNext = 0;
    std::string m_accordingTo;        // shown ("1") or hidden ("0"), as last loaded or changed
    std::string m_stored;             // what the settings row holds
    bool m_minimisedAsHidden = false; // hidden by minimising, for want of a notification area
    bool m_noMinimise = false;        // the desktop cannot minimise
    bool m_hiddenWithoutTray = false; // hidden with neither a notification area nor minimising
    bool m_startApplied = false;      // the first paint's state taken, or F3 pressed before it
};
