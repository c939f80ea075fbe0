/*
 * Writes step rows as a CSV file and reads such a file back into checked steps. On import
 * VisitStepsCsv first checks the bytes as a whole, then the header, then takes one record at a
 * time through CsvReader, RestoredContent and CheckStep before handing the step to the callback;
 * the first problem ends the reading with its line and reason. ReadStepsCsv collects those steps
 * and keeps none after a problem. On export the stored click-kind and button texts become plain
 * words and the content is guarded against being read as a formula; import reverses both.
 */
#include "rules/StepCsv.h"

#include "rules/ExecutionRules.h"
#include "rules/StepRules.h"
#include "rules/Texts.h"
#include "rules/TimingRules.h"
#include "rules/Utf8.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// CheckStep and AppendCsvLine index the fields 0 to 6 by hand, so a change to the header's columns
// has to be carried into both.
constexpr std::size_t kFields = std::size(Texts::kListFileHeader);

// The header words by column.
constexpr std::string_view kOrder = Texts::kListFileHeader[0];
constexpr std::string_view kContent = Texts::kListFileHeader[1];
constexpr std::string_view kX = Texts::kListFileHeader[2];
constexpr std::string_view kY = Texts::kListFileHeader[3];
constexpr std::string_view kDelay = Texts::kListFileHeader[4];

void AppendField(std::string& out, std::string_view field) {
    // Quotes are put on just where the reader needs them: the text a,"b is written as "a,""b",
    // while plain text goes out unchanged.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// The length of a UTF-8 text in UTF-16 units, as an edit field counts it.
std::size_t Utf16Length(std::string_view utf8) {
    // Continuation bytes add nothing. A lead byte from 0xF0 up begins a four-byte character, which
    // is a surrogate pair in UTF-16: "é" counts 1 and an emoji such as U+1F600 counts 2. The count
    // relies on valid UTF-8, which VisitStepsCsv has checked by then.
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// One record of the file, its fields unquoted, and the line it starts on.
struct Record {
    std::size_t line = 0;
    std::vector<std::string> fields;
};

// Reads the records one by one: RFC 4180 fields, a quoted one holding commas, quotes ("") and line
// ends; CRLF, LF or a lone CR end a record; empty lines are skipped.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : m_text(text) {}

    // False at the end of the text or on a problem (then Problem() holds it).
    bool Next(Record& record) {
        // Empty lines between records.
        while (m_at < m_text.size() && (m_text[m_at] == '\r' || m_text[m_at] == '\n'))
            EndLine();
        if (m_at >= m_text.size())
            return false;
        // Kept before the fields are read, because a quoted field may carry m_line several lines
        // further.
        record.line = m_line;
        record.fields.clear();
        for (;;) {
            std::string field;
            if (!ReadField(field, record.line))
                return false;
            record.fields.push_back(std::move(field));
            if (m_at >= m_text.size())
                return true;
            // After a comma another field is read even when the text ends there, so "a,b," yields
            // three fields, the last one empty.
            if (m_text[m_at] == ',') {
                ++m_at;
                continue;
            }
            EndLine();
            return true;
        }
    }
    const std::optional<CsvProblem>& Problem() const { return m_problem; }

private:
    // Steps over one line end (CRLF counts once).
    void EndLine() {
        if (m_text[m_at] == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n')
            ++m_at;
        ++m_at;
        ++m_line;
    }

    // Leaves m_at on the comma or line end after the field, or at the end of the text; Next
    // decides what that character means. On false, m_problem is set.
    bool ReadField(std::string& field, std::size_t recordLine) {
        if (m_at < m_text.size() && m_text[m_at] == '"') {
            ++m_at;
            for (;;) {
                if (m_at >= m_text.size()) {
                    // Reported at the record's first line: by now m_line has run to the end of the
                    // text, far from the quote that was left open.
                    m_problem = CsvProblem{recordLine, std::string(Texts::kCsvOpenQuote)};
                    return false;
                }
                const char c = m_text[m_at];
                if (c == '"') {
                    if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '"') {
                        field += '"';
                        m_at += 2;
                        continue;
                    }
                    ++m_at;
                    break;
                }
                // The CR of a CRLF isn't counted here, as the LF that follows it is. Both
                // characters still go into the field unchanged.
                if (c == '\n' || (c == '\r' && !(m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n')))
                    ++m_line;
                field += c;
                ++m_at;
            }
            if (m_at < m_text.size() && m_text[m_at] != ',' && m_text[m_at] != '\r' && m_text[m_at] != '\n') {
                m_problem = CsvProblem{m_line, std::string(Texts::kCsvAfterQuote)};
                return false;
            }
            return true;
        }
        // When no separator follows, find_first_of gives npos, the largest value, and min turns it
        // into the end of the text.
        const std::size_t end = std::min(m_text.find_first_of(",\r\n", m_at), m_text.size());
        const std::string_view raw = m_text.substr(m_at, end - m_at);
        if (raw.find('"') != std::string_view::npos) {
            m_problem = CsvProblem{m_line, std::string(Texts::kCsvBareQuote)};
            return false;
        }
        field.assign(raw);
        m_at = end;
        return true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
    std::optional<CsvProblem> m_problem;
};

// The line of a byte offset.
std::size_t LineAt(std::string_view text, std::size_t offset) {
    // Counts line ends as CsvReader does, so that problems found before parsing carry the same
    // line numbers as those found during it.
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n')))
            ++line;
    return line;
}

// The stored text of a combo word, or nothing when the word names no item.
template <std::size_t N>
std::optional<std::string> ComboTextOf(std::string_view word, const std::string_view (&items)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (word == items[i])
            return ComboText(items[i], static_cast<int>(i));
    return std::nullopt;
}

// The reason a number field is refused, or an empty text.
std::string NumberFieldProblem(std::string_view name, const std::string& value, bool position) {
    if (value.empty())
        return Texts::CsvFieldEmpty(name);
    // A value passes when NumericFieldText returns it unchanged; one it would alter is refused
    // instead of being silently corrected. The empty value is caught earlier to get a message of
    // its own.
    if (NumericFieldText(value, position) != value)
        return position ? Texts::CsvPositionCharacters(name) : Texts::CsvDigitsOnly(name);
    if (Utf16Length(value) > static_cast<std::size_t>(kNumberFieldLength))
        return Texts::CsvTooLong(name, kNumberFieldLength);
    return {};
}

// Checks one record's fields and makes the step the editor would store; the reason when refused.
std::string CheckStep(std::vector<std::string>& fields, std::string_view periodText, StepRecord& step) {
    // Must come first: the checks below index up to fields[6].
    if (fields.size() != kFields)
        return Texts::CsvFieldCount(fields.size());
    if (std::string problem = NumberFieldProblem(kOrder, fields[0], false); !problem.empty())
        return problem;
    if (fields[1].empty())
        return Texts::CsvFieldEmpty(kContent);
    if (Utf16Length(fields[1]) > static_cast<std::size_t>(kNoteFieldLength))
        return Texts::CsvTooLong(kContent, kNoteFieldLength);
    if (std::string problem = NumberFieldProblem(kX, fields[2], true); !problem.empty())
        return problem;
    if (std::string problem = NumberFieldProblem(kY, fields[3], true); !problem.empty())
        return problem;
    if (std::string problem = NumberFieldProblem(kDelay, fields[4], false); !problem.empty())
        return problem;
    // Compared after the delay has passed its own field check, so a malformed delay is reported as
    // such and not as too long for the period.
    if (DelayRefused(fields[4], periodText))
        return Texts::CsvDelayOverPeriod(ReadNumber(periodText));
    std::optional<std::string> clickKind = ComboTextOf(fields[5], Texts::kClickKinds);
    if (!clickKind)
        return std::string(Texts::kCsvClickKind);
    std::optional<std::string> button = ComboTextOf(fields[6], Texts::kButtons);
    if (!button)
        return std::string(Texts::kCsvButton);
    // Filled in once every check has passed, since the moves empty the caller's fields. A refused
    // record leaves step untouched.
    step =
        StepRecord{PaddedOrder(fields[0]), std::move(fields[1]),  std::move(fields[2]), std::move(fields[3]),
                   std::move(fields[4]),   std::move(*clickKind), std::move(*button)};
    return {};
}
} // namespace

std::string_view ClickKindWord(std::string_view storedText) {
    // Anything but a suffix of exactly "1" falls to the first word, so a damaged stored text still
    // exports as a word the import accepts.
    return Texts::kClickKinds[SuffixAfterLastBackslash(storedText) == "1" ? 1 : 0];
}

std::string_view ButtonWord(std::string_view storedText) {
    return Texts::kButtons[SuffixAfterLastBackslash(storedText) == "1" ? 1 : 0];
}

namespace {
// Spreadsheets take a cell that begins with one of these for a formula.
bool StartsFormula(std::string_view text) {
    // Quotes already put in front count too, so that taking one away on import gives back exactly
    // the text that was exported.
    const std::size_t first = text.find_first_not_of('\'');
    // A text that is empty or made up of quotes alone has no first character to judge and is no
    // formula.
    return first != std::string_view::npos &&
           std::string_view("=+-@\t\r").find(text[first]) != std::string_view::npos;
}
} // namespace

std::string NeutralisedContent(std::string_view content) {
    // Built by appending: GCC 12's -Wrestrict misreads the inlined copy of "'" + std::string.
    std::string out;
    out.reserve(content.size() + 1);
    // =1 becomes '=1, and a text that already was '=1 becomes ''=1, while 'abc stays as it is
    // because no formula sign follows its quote.
    if (StartsFormula(content))
        out += '\'';
    out += content;
    return out;
}

std::string RestoredContent(std::string_view cell) {
    // Takes away one quote at most, and just where NeutralisedContent would have added it: ''=1
    // gives '=1 back, and 'abc keeps its quote.
    return cell.starts_with('\'') && StartsFormula(cell.substr(1)) ? std::string(cell.substr(1))
                                                                   : std::string(cell);
}

namespace {
std::string CsvHeader() {
    // Spreadsheets take the byte order mark as the sign that the file is UTF-8.
    std::string out(kBom);
    for (std::size_t i = 0; i < kFields; ++i) {
        if (i > 0)
            out += ',';
        out += Texts::kListFileHeader[i];
    }
    out += "\r\n";
    return out;
}

// One step's line, its fields in the record's order.
void AppendCsvLine(std::string& out, const std::array<std::string_view, kFields>& fields) {
    // Held in a local for the whole loop, because the list below keeps a view of it.
    const std::string content = NeutralisedContent(fields[1]);
    for (const std::string_view field : {fields[0], std::string_view(content), fields[2], fields[3],
                                         fields[4], ClickKindWord(fields[5]), ButtonWord(fields[6])}) {
        AppendField(out, field);
        out += ',';
    }
    // The loop leaves a comma after the last field; it is overwritten to become the first half of
    // the CRLF.
    out.back() = '\r';
    out += '\n';
}
} // namespace

std::string StepsToCsv(const PackedStepRows& rows) {
    std::string out = CsvHeader();
    // Columns 1 to 7 go out. Column 0, the load number, is not part of the file.
    for (std::size_t row = 0; row < rows.Size(); ++row)
        AppendCsvLine(out,
                      {rows.Column(row, 1), rows.Column(row, 2), rows.Column(row, 3), rows.Column(row, 4),
                       rows.Column(row, 5), rows.Column(row, 6), rows.Column(row, 7)});
    return out;
}

CsvReadResult ReadStepsCsv(std::string_view bytes, std::string_view periodText) {
    CsvReadResult result;
    result.problem =
        VisitStepsCsv(bytes, periodText, [&](CsvStep&& step) { result.steps.push_back(std::move(step)); });
    if (result.problem)
        result.steps.clear();
    return result;
}

std::optional<CsvProblem> VisitStepsCsv(std::string_view bytes, std::string_view periodText,
                                        const std::function<void(CsvStep&& step)>& each) {
    const auto refuse = [&](std::size_t line, std::string reason) {
        return std::optional<CsvProblem>(CsvProblem{line, std::move(reason)});
    };
    // Left in place, the mark would become part of the first header word and the comparison below
    // would fail.
    if (bytes.starts_with(kBom))
        bytes.remove_prefix(kBom.size());
    // A binary file: whichever comes first, a byte that is not UTF-8 or a NUL.
    std::size_t bad = bytes.size();
    const bool utf8 = IsUtf8(bytes, &bad);
    // A NUL is valid UTF-8, so it needs a search of its own.
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos && nul < bad)
        return refuse(LineAt(bytes, nul), std::string(Texts::kCsvNulCharacter));
    if (!utf8)
        return refuse(LineAt(bytes, bad), std::string(Texts::kCsvNotUtf8));

    CsvReader reader(bytes);
    Record record;
    if (!reader.Next(record)) {
        if (reader.Problem())
            return refuse(reader.Problem()->line, reader.Problem()->reason);
        return refuse(1, std::string(Texts::kCsvEmptyFile));
    }
    const bool header =
        record.fields.size() == kFields &&
        std::equal(record.fields.begin(), record.fields.end(), std::begin(Texts::kListFileHeader));
    if (!header)
        return refuse(record.line, std::string(Texts::kCsvHeaderExpected));

    std::unordered_map<std::string, std::size_t> firstLineOfOrder;
    while (reader.Next(record)) {
        CsvStep step{record.line, {}};
        // Done before CheckStep so that the length limit applies to the text without its added
        // quote. The field count isn't checked yet, hence the guard.
        if (record.fields.size() > 1)
            record.fields[1] = RestoredContent(record.fields[1]);
        if (std::string reason = CheckStep(record.fields, periodText, step.record); !reason.empty())
            return refuse(record.line, std::move(reason));
        // The key is the order after PaddedOrder, the form that is stored. emplace keeps the
        // existing entry on a repeat, so the message can name the line where the order first
        // stood.
        const auto [it, fresh] = firstLineOfOrder.emplace(step.record.Serialnumber, record.line);
        if (!fresh)
            return refuse(record.line, Texts::CsvOrderRepeated(step.record.Serialnumber, it->second));
        // The callback gets steps before later records have been read, so a caller must be ready
        // to drop what it received when a problem is returned.
        each(std::move(step));
    }
    // Next returns false both at the end and on a problem; without this test a file broken halfway
    // would pass as a shorter one.
    if (reader.Problem())
        return refuse(reader.Problem()->line, reader.Problem()->reason);
    return std::nullopt;
}

std::optional<CsvProblem> FindOrderInList(const std::vector<CsvStep>& steps,
                                          const std::unordered_set<std::string>& presentOrders) {
    // Orders are compared as exact text, so presentOrders must hold them in their stored, padded
    // form. The first match in file order is the one reported.
    for (const CsvStep& step : steps)
        if (presentOrders.contains(step.record.Serialnumber))
            return CsvProblem{step.line, Texts::CsvOrderInList(step.record.Serialnumber)};
    return std::nullopt;
}
