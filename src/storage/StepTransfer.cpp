#include "storage/StepTransfer.h"

#include "rules/StepCsv.h"
#include "rules/Texts.h"
#include "storage/Connection.h"
#include "storage/DatabaseError.h"
#include "storage/ListFile.h"
#include "storage/SettingsStore.h"
#include "storage/StepStore.h"

namespace {
// A list file is a few megabytes at most; a bigger one is not one, and reading it would only take time.
constexpr std::size_t kMaxFileBytes = 64u << 20;

StepTransferResult Refused(const std::string& reason) {
    return {false, std::string(Texts::kImportRefused) + reason, 0};
}

// Reads every step in stored order, in parts, so that a writer waits for one part at most; the rows
// are the file as it stood at one moment (a change between parts starts the read again).
bool ReadSteps(const Connection& connection, PackedStepRows& rows, std::string& failure) {
    try {
        rows = StepStore(connection).ReadRows();
        return true;
    } catch (const DatabaseError& error) {
        failure = error.ErrorText();
        return false;
    }
}

} // namespace

StepTransferResult ExportStepsTo(const Connection& connection, int fd, const std::string& name) {
    PackedStepRows rows;
    std::string failure;
    if (!ReadSteps(connection, rows, failure))
        return {false, failure, 0};
    if (std::string reason; !WriteAllTo(fd, StepsToCsv(rows), reason))
        return {false, Texts::ExportFailed(name, reason), 0};
    return {true, Texts::Exported(rows.Size(), name), rows.Size()};
}

StepTransferResult ExportSteps(const Connection& connection, const std::string& file) {
    PackedStepRows rows;
    std::string failure;
    const ListFileWrite written = ReplaceListFile(file, [&](std::string& bytes) {
        if (!ReadSteps(connection, rows, failure))
            return false;
        bytes = StepsToCsv(rows);
        return true;
    });
    switch (written.outcome) {
    case ListFileWrite::Outcome::Written:
        return {true, Texts::Exported(rows.Size(), file), rows.Size()};
    case ListFileWrite::Outcome::NotPlainFile:
        return {false, Texts::ExportFailed(file, Texts::kNotAPlainFile), 0};
    case ListFileWrite::Outcome::Abandoned:
        return {false, failure, 0};
    case ListFileWrite::Outcome::Failed:
        break;
    }
    return {false, Texts::ExportFailed(file, written.reason), 0};
}

StepTransferResult ImportSteps(const Connection& connection, const std::string& file) {
    std::string period;
    try {
        period = SettingsStore::StoredPeriod(connection).value_or("");
    } catch (const DatabaseError& error) {
        return Refused(error.ErrorText());
    }
    return ImportSteps(connection, file, period);
}

StepTransferResult ImportSteps(const Connection& connection, const std::string& file,
                               const std::string& periodText) {
    std::string bytes;
    switch (ReadListFile(file, kMaxFileBytes, bytes)) {
    case ListFileRead::Ok:
        break;
    case ListFileRead::Unreadable:
        return Refused(std::string(Texts::kFileUnreadable) + file);
    case ListFileRead::NotRegular:
        return Refused(std::string(Texts::kFileNotRegular) + file);
    case ListFileRead::TooLarge:
        return Refused(std::string(Texts::kFileTooLarge));
    }

    // Checked whole first, keeping nothing but the order numbers; then read again into the list inside
    // one write transaction, step by step, so that a large file takes little more memory than itself.
    std::size_t count = 0;
    if (const std::optional<CsvProblem> problem =
            VisitStepsCsv(bytes, periodText, [&](CsvStep&&) { ++count; }))
        return {false, Texts::ImportRefusedAt(problem->line, problem->reason), 0};
    std::optional<CsvProblem> inList;
    try {
        StepStore store(connection);
        const bool stored =
            store.AddAll([&](const std::unordered_set<std::string>& orders, const StepStore::AddOne& add) {
                bool clash = false;
                VisitStepsCsv(bytes, periodText, [&](CsvStep&& step) {
                    if (clash)
                        return;
                    if (orders.contains(step.record.Serialnumber)) {
                        clash = true;
                        inList = CsvProblem{step.line, Texts::CsvOrderInList(step.record.Serialnumber)};
                        return;
                    }
                    add(step.record);
                });
                return !clash;
            });
        if (!stored)
            return {false, Texts::ImportRefusedAt(inList->line, inList->reason), 0};
    } catch (const DatabaseError& error) {
        return Refused(error.ErrorText());
    }
    return {true, Texts::Imported(count), count};
}
