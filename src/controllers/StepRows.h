#pragma once

#include "rules/StepRecord.h"

#include <cstddef>

// The rows of the step list in the order the list shows them: the working copy a pass reads.
class IStepRows {
public:
    virtual ~IStepRows() = default;
    virtual std::size_t RowCount() const = 0;
    // The row as a step row of its own (the list holds its rows packed).
    virtual StepRow RowAt(std::size_t row) const = 0;
};
