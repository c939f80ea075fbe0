/*
 * Gives access to the settings fields by column name and reads their text flags. Names are
 * compared exactly, including the capital in "Implement_way".
 */
#include "rules/ConfigurationRecord.h"

// The pointer leads into the caller's record, so it can set or clear the field and lasts only as
// long as that record.
std::optional<std::string>* ConfigurationField(ConfigurationRecord& record, std::string_view name) {
    if (name == "configure_values")
        return &record.configure_values;
    if (name == "select_values")
        return &record.select_values;
    if (name == "batch_execution")
        return &record.batch_execution;
    if (name == "program_name")
        return &record.program_name;
    if (name == "show_hidden")
        return &record.show_hidden;
    if (name == "perform_parameter")
        return &record.perform_parameter;
    if (name == "according_to")
        return &record.according_to;
    if (name == "program_since")
        return &record.program_since;
    if (name == "Implement_way")
        return &record.Implement_way;
    return nullptr;
}

bool IsFlagOn(const std::optional<std::string>& flag) {
    return flag && *flag == "1";
}
