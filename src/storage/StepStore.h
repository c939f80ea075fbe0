#pragma once

#include "rules/PackedStepRows.h"
#include "rules/StepRecord.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class Connection;

// A step as stored: its record and the rowid that finds it again, wherever the list shows it.
struct StoredStep {
    std::int64_t id = 0;
    StepRecord record;
};

// The steps of record_table, typed: the columns are mapped to StepRecord's fields here and nowhere
// else. Every failure throws DatabaseError; each write is committed when it returns.
class StepStore final {
public:
    explicit StepStore(const Connection& connection);

    // All steps in stored order (rowid order); NULL reads as an empty text.
    std::vector<StoredStep> ReadAll();
    // All steps in stored order as list rows, each with its load number, read in parts of `partRows`
    // rows, each part its own read: a writer (a setting stored meanwhile) waits for one part at most,
    // never for the whole list. A write between two parts starts the read again, so rows of two states
    // of the file never mix; after a few such starts the rest is read in one transaction.
    // `betweenParts` runs before each part but the first; when it returns false the read stops and
    // gives nothing.
    static constexpr std::size_t kPartRows = 10000;
    PackedStepRows ReadRows(std::size_t partRows = kPartRows, const std::function<bool()>& betweenParts = {});
    // How many steps the table holds.
    std::size_t Count();
    // The file's change count on this connection now, and a read that another connection made of the
    // file as it stood then: the next ChangedSinceRead compares with it.
    std::optional<qint64> DataVersionNow() { return DataVersion(); }
    void AdoptRead(std::optional<qint64> version);
    // Whether the table may hold something else than the last ReadAll gave: this store or another
    // program wrote to the file since. Costs one pragma, not a read.
    bool ChangedSinceRead();

    // Stores a new step after all others; its id.
    std::int64_t Add(const StepRecord& step);

    enum class Outcome { Done, Changed };
    // Writes every field but the order number into the step with that id, only while it still holds
    // what `shown` says (the list may be older than the file). Changed, and nothing written, when
    // another program changed or removed it.
    Outcome Update(std::int64_t id, const StepRecord& shown, const StepRecord& values);
    // Deletes the step with that id under the same condition.
    Outcome Delete(std::int64_t id, const StepRecord& shown);
    // The two steps change places: each place (id) keeps its order number and takes the other step's
    // other fields, both or neither, under the same condition for both. A pass clicks in stored
    // order, so a step moved up in the order numbers is clicked earlier too.
    Outcome SwapPlaces(const StoredStep& a, const StoredStep& b);
    // Stores a copy of a step after all others while the step still holds what the list showed and
    // no step holds the copy's order number; Changed, and nothing written, otherwise.
    Outcome AddCopy(const StoredStep& source, const StepRecord& copy);

    // Adds the steps after all others in their order, all or none, in one write transaction.
    // `accept` sees the order numbers stored at that moment; when it says no, nothing is written.
    bool AddAll(const std::vector<StepRecord>& steps,
                const std::function<bool(const std::unordered_set<std::string>& storedOrders)>& accept);

    // The same for steps made one by one: `produce` sees the order numbers stored at that moment and
    // stores each step through `add`; when it returns false, nothing is written.
    using AddOne = std::function<void(const StepRecord& step)>;
    bool AddAll(const std::function<bool(const std::unordered_set<std::string>& storedOrders,
                                         const AddOne& add)>& produce);
    // Stores the step after all others unless a stored step holds its order number, as `taken` decides
    // on the numbers stored at that moment (another program may have added one); Changed, and nothing
    // written, when it is taken.
    Outcome AddUnlessTaken(const StepRecord& step,
                           const std::function<bool(const std::vector<std::string>& storedOrders)>& taken);

private:
    std::vector<std::string> StoredOrders();
    std::optional<qint64> DataVersion();
    // Whether the step with that id holds `shown` now.
    bool StillHolds(std::int64_t id, const StepRecord& shown);
    QSqlQuery PreparedInsert();
    // Writes every field but the order number into the step with that id.
    void WriteFields(std::int64_t id, const StepRecord& values);
    // Runs `write` in one write transaction when `check` says yes; commits, or rolls back (also on a
    // throw).
    template <class Check, class Write> bool InTransaction(Check check, Write write);
    // Runs check-then-write in one write transaction; false when the step no longer holds `shown`.
    template <class Write> Outcome WriteIfUnchanged(std::int64_t id, const StepRecord& shown, Write write);

    QSqlDatabase m_db;
    std::optional<qint64> m_readVersion; // the file's data version at the last ReadAll
    bool m_wroteSinceRead = true;
};
