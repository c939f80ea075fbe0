#include "controllers/StoredSettings.h"

#include "rules/ConfigurationRecord.h"
#include "storage/DatabaseError.h"

StoredSettings::StoredSettings(ISettingsView& view, bool canClick, QObject* parent)
    : QObject(parent), m_view(view), m_canClick(canClick), m_store(std::make_unique<SettingsStore>()) {}

StoredSettings::~StoredSettings() = default;

void StoredSettings::Open(const Connection& connection) {
    try {
        m_store->Open(connection);
    } catch (const DatabaseError& error) {
        m_view.SaySettings(QString::fromStdString(error.ErrorText()));
    }
}

bool StoredSettings::Write(Setting field, const std::string& value) {
    try {
        m_store->Write(field, value);
        return true;
    } catch (const DatabaseError& error) {
        m_view.SaySettings(QString::fromStdString(error.ErrorText()));
        return false;
    }
}

void StoredSettings::load() {
    m_view.FillSettingChoices();
    ConfigurationRecord working;
    const auto takeNames = [&] {
        // The name and the visibility are kept as they were read, even when a later field fails; a
        // field read as NULL leaves what was there.
        if (working.program_name)
            m_programName = *working.program_name;
        if (working.according_to)
            m_view.TakeStoredVisibility(*working.according_to);
    };
    try {
        m_store->Load(working);
    } catch (const DatabaseError& error) {
        takeNames();
        m_view.SaySettings(QString::fromStdString(error.ErrorText()));
        return;
    }
    takeNames();
    m_view.ShowStoredPeriod(working.configure_values.value_or(""));
    m_view.ShowBatchOptions(IsFlagOn(working.batch_execution), IsFlagOn(working.select_values),
                            IsFlagOn(working.Implement_way));
    m_view.ShowCompactView(IsFlagOn(working.show_hidden));
    if (IsFlagOn(working.perform_parameter) && !m_canClick)
        m_view.KeepRunStopped();
    else
        m_view.SwitchRun(IsFlagOn(working.perform_parameter));
    m_view.ShowAutostart(IsFlagOn(working.program_since));
}
