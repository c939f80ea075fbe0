#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The settings row of configuration_table. Every field is text; a field read as NULL is absent.
struct ConfigurationRecord {
    std::optional<std::string> configure_values;  // period in seconds
    std::optional<std::string> select_values;     // batch click kind: "1" double click
    std::optional<std::string> batch_execution;   // batch mode on
    std::optional<std::string> program_name;      // display name
    std::optional<std::string> show_hidden;       // compact view on
    std::optional<std::string> perform_parameter; // execution cycle running
    std::optional<std::string> according_to;      // window shown ("1") or hidden ("0")
    std::optional<std::string> program_since;     // start with the system
    std::optional<std::string> Implement_way;     // batch button: "1" right
};

// The order in which the settings load reads the fields.
inline constexpr std::array<const char*, 9> kConfigurationReadOrder = {
    "configure_values",  "select_values", "batch_execution", "program_name", "show_hidden",
    "perform_parameter", "according_to",  "program_since",   "Implement_way"};

// The eight fields set to "0" when the row is created, in the order they are set.
inline constexpr std::array<const char*, 8> kConfigurationCreateOrder = {
    "configure_values",  "select_values", "batch_execution", "program_name",
    "perform_parameter", "according_to",  "program_since",   "Implement_way"};

// The field of the record that a column name stands for, or nullptr.
std::optional<std::string>* ConfigurationField(ConfigurationRecord& record, std::string_view name);

// A flag is on only when its text is exactly "1".
bool IsFlagOn(const std::optional<std::string>& flag);

// A check state as it is written: "1" checked, "0" unchecked.
inline std::string FlagText(bool checked) {
    return checked ? "1" : "0";
}
