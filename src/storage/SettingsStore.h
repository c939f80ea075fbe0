#pragma once

#include "rules/ConfigurationRecord.h"
#include "storage/Recordset.h"

#include <memory>
#include <optional>
#include <string>

class Connection;

// One field of the settings row, by what it holds.
enum class Setting {
    Period,           // configure_values: the period in seconds
    BatchDoubleClick, // select_values
    BatchMode,        // batch_execution
    ProgramName,      // program_name: the display name
    CompactView,      // show_hidden
    Running,          // perform_parameter: the cycle ran when the program ended
    Visible,          // according_to: the window was shown
    Autostart,        // program_since
    BatchRightButton, // Implement_way
};

// The settings row of configuration_table, typed: the column names are used here and nowhere else.
// The row is read once at the load and every change is written through at once. Failures throw
// DatabaseError with SQLite's text.
class SettingsStore final {
public:
    SettingsStore();
    ~SettingsStore();
    // Opens the table; throws when it cannot be read (the store then refuses every later call).
    void Open(const Connection& connection);

    // The row, made first when the table is empty (every field "0" but the view switch). The fields
    // are read in the table's order and a NULL one stays absent; when a field cannot be read, the
    // ones before it are in `read` and the error is thrown.
    void Load(ConfigurationRecord& read);
    void Write(Setting field, const std::string& value);

    // The period the settings row holds, read without a load (which would make the row); nothing
    // when there is no row or the field is NULL.
    static std::optional<std::string> StoredPeriod(const Connection& connection);

private:
    std::unique_ptr<Recordset> m_row;
};
