#pragma once

#include <cstdint>
#include <string>

// One click step: a record of record_table and a row of the step list. All seven fields are text.
struct StepRecord {
    std::string Serialnumber;      // order number
    std::string Str_title;         // content, not used when clicking
    std::string Str_x_axis;        // x in root-window pixels
    std::string Str_y_axis;        // y in root-window pixels
    std::string Str_delay;         // seconds to wait before the click
    std::string Str_execution;     // "单击鼠标\0" or "双击鼠标\1"
    std::string Str_implement_way; // "右键\0" or "左键\1"
    friend bool operator==(const StepRecord&, const StepRecord&) = default;
};

// A row of the step list: the load number (column 0), the seven fields (columns 1 to 7), and the id
// under which the step is stored.
struct StepRow {
    std::string loadNumber;
    StepRecord record;
    std::int64_t id = 0;

    const std::string& Column(int column) const;
};
