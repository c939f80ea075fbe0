#pragma once

#include "rules/ExecutionRules.h"
#include "storage/SettingsStore.h"

#include <functional>
#include <string>

// The three batch check boxes.
enum class BatchBox { Mode, DoubleClick, RightButton };

// The batch check boxes and the compact view as the preferences show them.
class IPreferencesView {
public:
    virtual ~IPreferencesView() = default;
    // Sets a box without running its handler.
    virtual void TickBatchBox(BatchBox box, bool ticked) = 0;
    // The double-click and right-button boxes can be changed only in batch mode.
    virtual void EnableBatchChoices(bool enabled) = 0;
    // The captions of the double-click and right-button boxes say what they choose.
    virtual void ShowBatchCaptions(bool doubleClick, bool rightButton) = 0;
    // The editing controls hidden and the list grown, or the full view.
    virtual void ShowCompact(bool compact) = 0;
};

// The settings a person sets by a click and that no subsystem owns: the batch options a pass clicks
// by, and the compact view. Each click is stored at once; the settings load shows them as stored.
class Preferences final {
public:
    // store writes a field of the settings row.
    Preferences(IPreferencesView& view, std::function<void(Setting, const std::string&)> store);

    // The person ticked or unticked a batch box: stored, the choices enabled with batch mode, the
    // captions shown.
    void BatchBoxClicked(BatchBox box, bool ticked);
    // The settings load: the boxes set as stored, without a write.
    void LoadBatchOptions(const BatchOptions& options);
    // What the three boxes hold, for a start of the cycle and a step's test.
    const BatchOptions& Batch() const { return m_batch; }

    // A click on the compact-view switch: the other view, stored.
    void ToggleCompactView();
    // The settings load: set to the opposite, then the toggle a click runs switches it (and stores it).
    void LoadCompactView(bool compact);
    bool Compact() const { return m_compact; }

private:
    IPreferencesView& m_view;
    std::function<void(Setting, const std::string&)> m_store;
    BatchOptions m_batch;
    bool m_compact = false;
};
