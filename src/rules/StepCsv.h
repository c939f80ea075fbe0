#pragma once

#include "rules/PackedStepRows.h"
#include "rules/StepRecord.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// A step list as a file that a spreadsheet opens: CSV (RFC 4180) in UTF-8 with a byte order mark and
// a header line, one step per line with its order, content, x, y, delay, click kind and button, the
// last two as the combos' words ("单击鼠标", "左键") instead of the stored "\0" and "\1" suffixes.

// A step read from a file, with the line it starts on (the header is line 1).
struct CsvStep {
    std::size_t line = 0;
    StepRecord record;
};

// Why a file is refused: the line and the reason, as the import's message names them.
struct CsvProblem {
    std::size_t line = 0;
    std::string reason;
    friend bool operator==(const CsvProblem&, const CsvProblem&) = default;
};

// The click-kind and button words for stored texts, by what a pass does with them.
std::string_view ClickKindWord(std::string_view storedText);
std::string_view ButtonWord(std::string_view storedText);

// The file's bytes for the rows in their order: byte order mark, header, CRLF line ends.
std::string StepsToCsv(const PackedStepRows& rows);

struct CsvReadResult {
    std::vector<CsvStep> steps;
    std::optional<CsvProblem> problem; // the first one; steps is empty then
};

// Reads a whole file and checks every line as the editor checks a step it adds: every field filled,
// the order, x, y and delay as their input rules keep them and no longer than their fields, the delay
// smaller than the period (the delay rule), known click-kind and button words, no order twice. The
// records come out as the editor stores them: the order padded, the combos' stored texts. Accepts a
// byte order mark, CRLF or LF line ends and a last line without its end; skips empty lines.
CsvReadResult ReadStepsCsv(std::string_view bytes, std::string_view periodText);

// The same, handing each checked step to `each` as it is read instead of keeping them all; the first
// problem, or none (steps before a problem have been handed on).
std::optional<CsvProblem> VisitStepsCsv(std::string_view bytes, std::string_view periodText,
                                        const std::function<void(CsvStep&& step)>& each);

// A "内容" cell that a spreadsheet would take for a formula (it begins with =, +, -, @, a tab or a
// carriage return, after any quotes) is written with a leading ' ; the import takes exactly that one
// away again, so that a list comes back byte for byte.
std::string NeutralisedContent(std::string_view content);
std::string RestoredContent(std::string_view cell);

// The first step whose order one of the present steps holds already.
std::optional<CsvProblem> FindOrderInList(const std::vector<CsvStep>& steps,
                                          const std::unordered_set<std::string>& presentOrders);
