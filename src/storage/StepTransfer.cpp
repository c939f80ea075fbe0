#include "storage/StepTransfer.h"

#include "rules/StepCsv.h"
#include "rules/Texts.h"
#include "storage/DatabaseError.h"
#include "storage/SettingsStore.h"
#include "storage/StepStore.h"

#include <fstream>
#include <sys/stat.h>

namespace {
// A list file is a few megabytes at most; a bigger one is not one, and reading it would only take time.
constexpr std::size_t kMaxFileBytes = 64u << 20;

StepTransferResult Refused(const std::string& reason) {
    return {false, std::string(Texts::kImportRefused) + reason, 0};
}
} // namespace

StepTransferResult ExportSteps(const Connection& connection, const std::string& file) {
    std::vector<StepRecord> records;
    try {
        std::vector<StoredStep> stored = StepStore(connection).ReadAll();
        records.reserve(stored.size());
        for (StoredStep& step : stored)
            records.push_back(std::move(step.record));
    } catch (const DatabaseError& error) {
        return {false, error.ErrorText(), 0};
    }
    const std::string bytes = StepsToCsv(records);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        return {false, std::string(Texts::kExportFailed) + file, 0};
    return {true, Texts::Exported(records.size(), file), records.size()};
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
    // Only a plain file: reading a pipe or a device could wait for ever or never end.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return Refused(std::string(Texts::kFileUnreadable) + file);
    if (!S_ISREG(info.st_mode))
        return Refused(std::string(Texts::kFileNotRegular) + file);
    if (static_cast<std::size_t>(info.st_size) > kMaxFileBytes)
        return Refused(std::string(Texts::kFileTooLarge));
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return Refused(std::string(Texts::kFileUnreadable) + file);
        bytes.resize(static_cast<std::size_t>(info.st_size));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (in.bad() || static_cast<std::size_t>(in.gcount()) != bytes.size())
            return Refused(std::string(Texts::kFileUnreadable) + file);
    }

    CsvReadResult read = ReadStepsCsv(bytes, periodText);
    if (read.problem)
        return {false, Texts::ImportRefusedAt(read.problem->line, read.problem->reason), 0};
    std::vector<StepRecord> records;
    records.reserve(read.steps.size());
    for (CsvStep& step : read.steps)
        records.push_back(step.record);

    std::optional<CsvProblem> inList;
    try {
        StepStore store(connection);
        const bool stored = store.AddAll(records, [&](const std::unordered_set<std::string>& orders) {
            inList = FindOrderInList(read.steps, orders);
            return !inList;
        });
        if (!stored)
            return {false, Texts::ImportRefusedAt(inList->line, inList->reason), 0};
    } catch (const DatabaseError& error) {
        return Refused(error.ErrorText());
    }
    return {true, Texts::Imported(records.size()), records.size()};
}
