#include "storage/StepStore.h"

#include "rules/StepRules.h"
#include "storage/Connection.h"
#include "storage/DatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <array>
#include <limits>

namespace {
// The columns in StepRecord's order.
constexpr const char* kColumns = "Serialnumber, Str_title, Str_x_axis, Str_y_axis, Str_delay, Str_execution, "
                                 "Str_implement_way";

// Pointers to the fields in the order of kColumns. Reading, inserting and comparing all rely on
// the two orders being the same, so a change to one needs the same change in the other.
std::array<std::string*, 7> Fields(StepRecord& step) {
    return {&step.Serialnumber, &step.Str_title,     &step.Str_x_axis,       &step.Str_y_axis,
            &step.Str_delay,    &step.Str_execution, &step.Str_implement_way};
}

// A stored value as text: numbers as Qt writes them, a blob's bytes as they are, NULL as "".
std::string TextOf(const QVariant& value) {
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    return value.toString().toStdString();
}

QString Text(const std::string& value) {
    return QString::fromStdString(value);
}

void Exec(QSqlQuery& query) {
    if (!query.exec())
        throw DatabaseErrorFrom(query.lastError());
}

// Runs a prepared insert of the seven fields for one step.
void Insert(QSqlQuery& insert, const StepRecord& step) {
    // Fields needs a step it may modify, so the constant one is copied.
    StepRecord copy = step;
    int place = 0;
    // Binding by position replaces the values of the previous run, which lets AddAll use one
    // prepared insert for many steps.
    for (const std::string* field : Fields(copy))
        insert.bindValue(place++, Text(*field));
    Exec(insert);
}

// Preparing fails, for instance, when the table or a column is missing; the error is thrown here,
// before any value is bound.
QSqlQuery Prepared(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DatabaseErrorFrom(query.lastError());
    return query;
}
} // namespace

StepStore::StepStore(const Connection& connection) : m_db(connection.Database()) {}

// SQLite's data_version changes when another connection commits to the file, but not for commits
// of this connection. Own writes are therefore tracked in m_wroteSinceRead. A failed query gives
// nothing, which ChangedSinceRead treats as changed.
std::optional<qint64> StepStore::DataVersion() {
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::vector<StoredStep> StepStore::ReadAll() {
    if (!m_db.isOpen())
        throw DatabaseError(DbCode::Closed, "the connection is not open");
    // Taken before the rows are read: a commit that lands in between makes the later comparison
    // differ and costs one extra read. Taken afterwards, it would hide that change.
    const std::optional<qint64> version = DataVersion();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT rowid, %1 FROM record_table ORDER BY rowid").arg(QLatin1String(kColumns))))
        throw DatabaseErrorFrom(query.lastError());
    std::vector<StoredStep> steps;
    while (query.next()) {
        StoredStep step;
        step.id = query.value(0).toLongLong();
        int column = 1;
        for (std::string* field : Fields(step.record))
            *field = TextOf(query.value(column++));
        steps.push_back(std::move(step));
    }
    // The loop also ends on an error, and a partial list must not pass for the whole table.
    if (query.lastError().isValid())
        throw DatabaseErrorFrom(query.lastError());
    // Set only after a complete read, so a failed one leaves the earlier state in force.
    m_readVersion = version;
    m_wroteSinceRead = false;
    return steps;
}

PackedStepRows StepStore::ReadRows(std::size_t partRows, const std::function<bool()>& betweenParts) {
    if (!m_db.isOpen())
        throw DatabaseError(DbCode::Closed, "the connection is not open");
    const QString sql =
        QStringLiteral("SELECT rowid, %1 FROM record_table WHERE rowid > ? ORDER BY rowid LIMIT ?")
            .arg(QLatin1String(kColumns));
    constexpr int kStartsInParts = 3;
    for (int start = 0;; ++start) {
        const bool inOneGo = start >= kStartsInParts;
        if (inOneGo) {
            QSqlQuery begin(m_db);
            if (!begin.exec(QStringLiteral("BEGIN")))
                throw DatabaseErrorFrom(begin.lastError());
        }
        const auto endRead = [this, inOneGo] {
            if (inOneGo)
                QSqlQuery(m_db).exec(QStringLiteral("COMMIT"));
        };
        const std::optional<qint64> version = DataVersion();
        PackedStepRows rows;
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        bool restart = false;
        std::string fields[7];
        try {
            for (bool first = true;; first = false) {
                if (!first && !inOneGo) {
                    if (betweenParts && !betweenParts())
                        return {};
                    if (DataVersion() != version) {
                        restart = true;
                        break;
                    }
                }
                QSqlQuery query(m_db);
                query.setForwardOnly(true);
                if (!query.prepare(sql))
                    throw DatabaseErrorFrom(query.lastError());
                query.addBindValue(static_cast<qint64>(after));
                query.addBindValue(inOneGo ? qint64{-1} : static_cast<qint64>(partRows));
                Exec(query);
                std::size_t read = 0;
                while (query.next()) {
                    ++read;
                    after = query.value(0).toLongLong();
                    for (int column = 0; column < 7; ++column)
                        fields[column] = TextOf(query.value(column + 1));
                    const std::string number = LoadNumberText(rows.Size());
                    rows.Append(after, {number, fields[0], fields[1], fields[2], fields[3], fields[4],
                                        fields[5], fields[6]});
                }
                if (query.lastError().isValid())
                    throw DatabaseErrorFrom(query.lastError());
                if (inOneGo || read < partRows)
                    break;
            }
        } catch (...) {
            endRead();
            throw;
        }
        endRead();
        if (restart)
            continue;
        m_readVersion = version;
        m_wroteSinceRead = false;
        return rows;
    }
}

std::size_t StepStore::Count() {
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM record_table")) || !query.next())
        throw DatabaseErrorFrom(query.lastError());
    return static_cast<std::size_t>(query.value(0).toLongLong());
}

void StepStore::AdoptRead(std::optional<qint64> version) {
    m_readVersion = version;
    m_wroteSinceRead = !version;
}

// Errs towards true: with no read so far, an own write since, or no version to be had, the caller
// is told to read again.
bool StepStore::ChangedSinceRead() {
    if (m_wroteSinceRead || !m_readVersion)
        return true;
    const std::optional<qint64> version = DataVersion();
    return !version || *version != *m_readVersion;
}

QSqlQuery StepStore::PreparedInsert() {
    return Prepared(m_db, QStringLiteral("INSERT INTO record_table (%1) VALUES (?, ?, ?, ?, ?, ?, ?)")
                              .arg(QLatin1String(kColumns)));
}

// Returns the rowid of the new row, which is the id later calls expect. The flag is set before the
// insert, so even a failed one leads to a new read.
std::int64_t StepStore::Add(const StepRecord& step) {
    QSqlQuery query = PreparedInsert();
    m_wroteSinceRead = true;
    Insert(query, step);
    return query.lastInsertId().toLongLong();
}

// Compares the stored row with what the caller was shown, field by field as text. NULL and an
// empty text count as equal, because TextOf gives "" for both, just as ReadAll did.
bool StepStore::StillHolds(std::int64_t id, const StepRecord& shown) {
    QSqlQuery read = Prepared(
        m_db, QStringLiteral("SELECT %1 FROM record_table WHERE rowid = ?").arg(QLatin1String(kColumns)));
    read.addBindValue(static_cast<qint64>(id));
    Exec(read);
    // False when the row has been deleted; the && below then keeps value() from being called
    // without a row.
    bool same = read.next();
    StepRecord expected = shown;
    int column = 0;
    for (const std::string* field : Fields(expected))
        same = same && TextOf(read.value(column++)) == *field;
    return same;
}

// Runs check and, if it returns true, write, then commits; a false check rolls back and returns
// false. Both callbacks must use this connection and must not begin a transaction, since SQLite
// does not nest them.
template <class Check, class Write> bool StepStore::InTransaction(Check check, Write write) {
    m_wroteSinceRead = true;
    QSqlQuery begin(m_db);
    // IMMEDIATE takes the write lock before the check reads. A plain BEGIN would take it only at
    // the first write, leaving room for another connection to change the row after it was checked.
    // It stands outside the try because a failed BEGIN leaves nothing to roll back.
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw DatabaseErrorFrom(begin.lastError());
    try {
        const bool go = check();
        if (go)
            write();
        QSqlQuery end(m_db);
        if (!end.exec(go ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")))
            throw DatabaseErrorFrom(end.lastError());
        return go;
    } catch (...) {
        // Also reached when COMMIT fails, which can leave the transaction open. The result of the
        // rollback is ignored so that the first error is the one the caller sees.
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

template <class Write>
StepStore::Outcome StepStore::WriteIfUnchanged(std::int64_t id, const StepRecord& shown, Write write) {
    return InTransaction([&] { return StillHolds(id, shown); }, write) ? Outcome::Done : Outcome::Changed;
}

void StepStore::WriteFields(std::int64_t id, const StepRecord& values) {
    // The order number of a step never changes.
    QSqlQuery query = Prepared(m_db, QStringLiteral("UPDATE record_table SET Str_title = ?, Str_x_axis = ?, "
                                                    "Str_y_axis = ?, Str_delay = ?, Str_execution = ?, "
                                                    "Str_implement_way = ? WHERE rowid = ?"));
    for (const std::string* field : {&values.Str_title, &values.Str_x_axis, &values.Str_y_axis,
                                     &values.Str_delay, &values.Str_execution, &values.Str_implement_way})
        query.addBindValue(Text(*field));
    query.addBindValue(static_cast<qint64>(id));
    Exec(query);
}

StepStore::Outcome StepStore::Update(std::int64_t id, const StepRecord& shown, const StepRecord& values) {
    return WriteIfUnchanged(id, shown, [&] { WriteFields(id, values); });
}

// A step already deleted elsewhere gives Outcome::Changed, not an error, because the check finds
// no row.
StepStore::Outcome StepStore::Delete(std::int64_t id, const StepRecord& shown) {
    return WriteIfUnchanged(id, shown, [&] {
        QSqlQuery query = Prepared(m_db, QStringLiteral("DELETE FROM record_table WHERE rowid = ?"));
        query.addBindValue(static_cast<qint64>(id));
        Exec(query);
    });
}

StepStore::Outcome StepStore::SwapPlaces(const StoredStep& a, const StoredStep& b) {
    const auto check = [&] { return StillHolds(a.id, a.record) && StillHolds(b.id, b.record); };
    const auto write = [&] {
        WriteFields(a.id, b.record);
        WriteFields(b.id, a.record);
    };
    return InTransaction(check, write) ? Outcome::Done : Outcome::Changed;
}

// Inserts the copy if the source is still as shown and no row has the copy's Serialnumber.
// Outcome::Changed covers both refusals, so the caller cannot tell them apart.
StepStore::Outcome StepStore::AddCopy(const StoredStep& source, const StepRecord& copy) {
    const auto check = [&] {
        if (!StillHolds(source.id, source.record))
            return false;
        QSqlQuery taken = Prepared(m_db, QStringLiteral("SELECT 1 FROM record_table WHERE Serialnumber = ?"));
        taken.addBindValue(Text(copy.Serialnumber));
        Exec(taken);
        return !taken.next();
    };
    const auto write = [&] {
        QSqlQuery insert = PreparedInsert();
        Insert(insert, copy);
    };
    return InTransaction(check, write) ? Outcome::Done : Outcome::Changed;
}

// One entry for each row in no fixed order, with duplicates kept and NULL as "".
std::vector<std::string> StepStore::StoredOrders() {
    QSqlQuery read(m_db);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT Serialnumber FROM record_table")))
        throw DatabaseErrorFrom(read.lastError());
    std::vector<std::string> orders;
    while (read.next())
        orders.push_back(TextOf(read.value(0)));
    if (read.lastError().isValid())
        throw DatabaseErrorFrom(read.lastError());
    return orders;
}

// Adds a ready list: accept sees the stored order numbers first and can refuse before anything is
// inserted.
bool StepStore::AddAll(
    const std::vector<StepRecord>& steps,
    const std::function<bool(const std::unordered_set<std::string>& storedOrders)>& accept) {
    return AddAll([&](const std::unordered_set<std::string>& orders, const AddOne& add) {
        if (!accept(orders))
            return false;
        for (const StepRecord& step : steps)
            add(step);
        return true;
    });
}

// Lets produce insert steps one at a time through add, so they need not all be in memory. All of
// them are stored or none: returning false or throwing also undoes the steps already added.
bool StepStore::AddAll(const std::function<bool(const std::unordered_set<std::string>& storedOrders,
                                                const AddOne& add)>& produce) {
    m_wroteSinceRead = true;
    QSqlQuery begin(m_db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw DatabaseErrorFrom(begin.lastError());
    try {
        std::unordered_set<std::string> orders;
        // Read inside the transaction, so the numbers stay true until it ends. The set is not
        // extended by add; produce has to watch for duplicates among its own steps.
        for (std::string& order : StoredOrders())
            orders.insert(std::move(order));
        // Prepared once and used for each add. It lives in this call, so produce must not keep add
        // for later.
        QSqlQuery insert = PreparedInsert();
        const bool go = produce(orders, [&](const StepRecord& step) { Insert(insert, step); });
        QSqlQuery end(m_db);
        if (!end.exec(go ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")))
            throw DatabaseErrorFrom(end.lastError());
        return go;
    } catch (...) {
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

// Adds the step unless taken, given the stored order numbers, returns true; the caller thus
// decides what counts as a clash. The numbers are read under the write lock, so none can be added
// before the insert.
StepStore::Outcome
StepStore::AddUnlessTaken(const StepRecord& step,
                          const std::function<bool(const std::vector<std::string>& storedOrders)>& taken) {
    const auto check = [&] { return !taken(StoredOrders()); };
    const auto write = [&] {
        QSqlQuery insert = PreparedInsert();
        Insert(insert, step);
    };
    return InTransaction(check, write) ? Outcome::Done : Outcome::Changed;
}
