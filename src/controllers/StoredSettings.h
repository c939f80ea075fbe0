#pragma once

#include "storage/SettingsStore.h"

#include <QObject>
#include <QString>
#include <memory>
#include <string>

class Connection;

// The window as the settings load sets it up, in the load's order.
class ISettingsView {
public:
    virtual ~ISettingsView() = default;
    // The two combos get their items and their first choices.
    virtual void FillSettingChoices() = 0;
    // The window's visibility as stored (according_to).
    virtual void TakeStoredVisibility(const std::string& accordingTo) = 0;
    // Into the period field, whose rule runs on it.
    virtual void ShowStoredPeriod(const std::string& period) = 0;
    // The three batch check boxes, set without their handlers, and their captions.
    virtual void ShowBatchOptions(bool batchMode, bool doubleClick, bool rightButton) = 0;
    // The view set to the opposite, then the toggle a click runs switches it (and stores it).
    virtual void ShowCompactView(bool compact) = 0;
    // The cycle set to the opposite, then the toggle a click runs makes the full switch: a start, or
    // the stop path that brings the controls into the idle state (and stores it).
    virtual void SwitchRun(bool on) = 0;
    // The cycle shown as off and left so, without the stop path (and without a write).
    virtual void KeepRunStopped() = 0;
    // The autostart box, set without its handler; the entry brought into line with it.
    virtual void ShowAutostart(bool on) = 0;
    // A failed read or write, said.
    virtual void SaySettings(const QString& text) = 0;
};

// The settings row: read once at the load, which sets up the window in a fixed order, and every
// change written through at once. The display name is kept as the load read it.
class StoredSettings final : public QObject {
    Q_OBJECT
public:
    // canClick: whether clicks can be made here; where not, a stored run is not resumed (the start
    // said why already) but kept as stored, so that the next start where clicking works resumes it.
    StoredSettings(ISettingsView& view, bool canClick, QObject* parent = nullptr);
    ~StoredSettings() override;

    // Opens the table; a failure is said, and every later read and write fails in its turn.
    void Open(const Connection& connection);
    // The display name: window caption, about box, the icon's tip.
    const std::string& ProgramName() const { return m_programName; }
    // Writes one field; false (after its message) when the write failed.
    bool Write(Setting field, const std::string& value);

public slots:
    void load();

private:
    ISettingsView& m_view;
    bool m_canClick;
    std::unique_ptr<SettingsStore> m_store;
    std::string m_programName;
};
