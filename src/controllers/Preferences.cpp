/*
 * Keeps the batch options and the compact flag in memory, in the view and in the settings row. A
 * click changes memory first, then stores the one setting as text. Loading batch options only
 * fills memory and view, whereas loading the compact view goes through the toggle and so writes.
 */
#include "controllers/Preferences.h"

#include "rules/ConfigurationRecord.h"

Preferences::Preferences(IPreferencesView& view, std::function<void(Setting, const std::string&)> store)
    : m_view(view), m_store(std::move(store)) {}

void Preferences::BatchBoxClicked(BatchBox box, bool ticked) {
    // The box keeps its new state even when the write fails (which is said).
    switch (box) {
    case BatchBox::Mode:
        m_batch.batchMode = ticked;
        m_store(Setting::BatchMode, FlagText(ticked));
        m_view.EnableBatchChoices(ticked);
        break;
    case BatchBox::DoubleClick:
        m_batch.doubleClick = ticked;
        m_store(Setting::BatchDoubleClick, FlagText(ticked));
        break;
    case BatchBox::RightButton:
        m_batch.rightButton = ticked;
        m_store(Setting::BatchRightButton, FlagText(ticked));
        break;
    }
    // Runs for every box, after m_batch has changed, so both captions show the new state.
    m_view.ShowBatchCaptions(m_batch.doubleClick, m_batch.rightButton);
}

void Preferences::LoadBatchOptions(const BatchOptions& options) {
    m_batch = options;
    m_view.TickBatchBox(BatchBox::Mode, options.batchMode);
    m_view.EnableBatchChoices(options.batchMode);
    m_view.TickBatchBox(BatchBox::DoubleClick, options.doubleClick);
    m_view.TickBatchBox(BatchBox::RightButton, options.rightButton);
    m_view.ShowBatchCaptions(options.doubleClick, options.rightButton);
}

void Preferences::ToggleCompactView() {
    m_compact = !m_compact;
    m_view.ShowCompact(m_compact);
    m_store(Setting::CompactView, FlagText(m_compact));
}

void Preferences::LoadCompactView(bool compact) {
    // For a stored true, m_compact becomes false here and the toggle turns it true, so ShowCompact
    // runs even when the flag already matched.
    m_compact = !compact;
    ToggleCompactView();
}
