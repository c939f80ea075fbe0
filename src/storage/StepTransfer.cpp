#include "storage/StepTransfer.h"

#include "rules/StepCsv.h"
#include "rules/Texts.h"
#include "storage/Connection.h"
#include "storage/DatabaseError.h"
#include "storage/SettingsStore.h"
#include "storage/StepStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A list file is a few megabytes at most; a bigger one is not one, and reading it would only take time.
constexpr std::size_t kMaxFileBytes = 64u << 20;

StepTransferResult Refused(const std::string& reason) {
    return {false, std::string(Texts::kImportRefused) + reason, 0};
}

StepTransferResult ExportFailed(const std::string& file, int error) {
    return {false, Texts::ExportFailed(file, std::strerror(error)), 0};
}

// Reads every step in stored order.
bool ReadSteps(const Connection& connection, std::vector<StepRecord>& records, std::string& failure) {
    try {
        std::vector<StoredStep> stored = StepStore(connection).ReadAll();
        records.reserve(stored.size());
        for (StoredStep& step : stored)
            records.push_back(std::move(step.record));
        return true;
    } catch (const DatabaseError& error) {
        failure = error.ErrorText();
        return false;
    }
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
} // namespace

StepTransferResult ExportStepsTo(const Connection& connection, int fd, const std::string& name) {
    std::vector<StepRecord> records;
    std::string failure;
    if (!ReadSteps(connection, records, failure))
        return {false, failure, 0};
    if (!WriteAll(fd, StepsToCsv(records)))
        return ExportFailed(name, errno);
    return {true, Texts::Exported(records.size(), name), records.size()};
}

StepTransferResult ExportSteps(const Connection& connection, const std::string& file) {
    // What stands at the name, looked at without opening it for writing: a pipe or a device would
    // block the writer or be replaced by a plain file.
    std::string target = file;
    mode_t mode = 0;
    if (const int probe = ::open(file.c_str(), O_PATH | O_CLOEXEC); probe >= 0) {
        struct stat info {};
        const int statError = ::fstat(probe, &info) == 0 ? 0 : errno;
        ::close(probe);
        if (statError != 0)
            return ExportFailed(file, statError);
        if (!S_ISREG(info.st_mode))
            return {false, Texts::ExportFailed(file, Texts::kNotAPlainFile), 0};
        mode = info.st_mode & 07777;
        // Through a link: the file it names is replaced, and the link stays.
        if (char* real = ::realpath(file.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    } else if (errno != ENOENT) {
        return ExportFailed(file, errno);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::vector<StepRecord> records;
    std::string failure;
    if (!ReadSteps(connection, records, failure))
        return {false, failure, 0};
    const std::string bytes = StepsToCsv(records);

    // Written beside the target and put in its place only once it is whole on the disk: a full disk or
    // a crash leaves the old file as it was.
    const std::size_t slash = target.rfind('/');
    std::string temporary = FolderOf(target) + "/." +
                            (slash == std::string::npos ? target : target.substr(slash + 1)) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return ExportFailed(file, errno);
    int error = 0;
    if (!WriteAll(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return ExportFailed(file, error);
    }
    // The new name itself on the disk too.
    if (const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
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
    // Opened without waiting (a pipe without a writer would wait for ever), then only what was opened
    // is looked at and read: nothing can be swapped in between.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Refused(std::string(Texts::kFileUnreadable) + file);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return Refused(std::string(Texts::kFileUnreadable) + file);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Refused(std::string(Texts::kFileNotRegular) + file);
    }
    if (static_cast<std::size_t>(info.st_size) > kMaxFileBytes) {
        ::close(fd);
        return Refused(std::string(Texts::kFileTooLarge));
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // It grew since: up to the limit.
            if (bytes.size() >= kMaxFileBytes + 1)
                break;
            bytes.resize(std::min(std::max<std::size_t>(bytes.size() * 2, 4096), kMaxFileBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return Refused(std::string(Texts::kFileUnreadable) + file);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    if (bytes.size() > kMaxFileBytes)
        return Refused(std::string(Texts::kFileTooLarge));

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
