#include "storage/StepStore.h"

#include "storage/Connection.h"
#include "storage/DatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <array>

namespace {
// The columns in StepRecord's order.
constexpr const char* kColumns = "Serialnumber, Str_title, Str_x_axis, Str_y_axis, Str_delay, Str_execution, "
                                 "Str_implement_way";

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

QSqlQuery Prepared(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DatabaseErrorFrom(query.lastError());
    return query;
}
} // namespace

StepStore::StepStore(const Connection& connection) : m_db(connection.Database()) {}

std::optional<qint64> StepStore::DataVersion() {
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::vector<StoredStep> StepStore::ReadAll() {
    if (!m_db.isOpen())
        throw DatabaseError(DbCode::Closed, "the connection is not open");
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
    if (query.lastError().isValid())
        throw DatabaseErrorFrom(query.lastError());
    m_readVersion = version;
    m_wroteSinceRead = false;
    return steps;
}

bool StepStore::ChangedSinceRead() {
    if (m_wroteSinceRead || !m_readVersion)
        return true;
    const std::optional<qint64> version = DataVersion();
    return !version || *version != *m_readVersion;
}

std::int64_t StepStore::Add(const StepRecord& step) {
    QSqlQuery query =
        Prepared(m_db, QStringLiteral("INSERT INTO record_table (%1) VALUES (?, ?, ?, ?, ?, ?, ?)")
                           .arg(QLatin1String(kColumns)));
    StepRecord copy = step;
    for (const std::string* field : Fields(copy))
        query.addBindValue(Text(*field));
    m_wroteSinceRead = true;
    Exec(query);
    return query.lastInsertId().toLongLong();
}

template <class Write>
StepStore::Outcome StepStore::WriteIfUnchanged(std::int64_t id, const StepRecord& shown, Write write) {
    m_wroteSinceRead = true;
    QSqlQuery begin(m_db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw DatabaseErrorFrom(begin.lastError());
    try {
        QSqlQuery read = Prepared(
            m_db, QStringLiteral("SELECT %1 FROM record_table WHERE rowid = ?").arg(QLatin1String(kColumns)));
        read.addBindValue(static_cast<qint64>(id));
        Exec(read);
        bool same = read.next();
        StepRecord expected = shown;
        int column = 0;
        for (const std::string* field : Fields(expected))
            same = same && TextOf(read.value(column++)) == *field;
        read.finish();
        if (same)
            write();
        QSqlQuery end(m_db);
        if (!end.exec(same ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")))
            throw DatabaseErrorFrom(end.lastError());
        return same ? Outcome::Done : Outcome::Changed;
    } catch (...) {
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

StepStore::Outcome StepStore::Update(std::int64_t id, const StepRecord& shown, const StepRecord& values) {
    return WriteIfUnchanged(id, shown, [&] {
        // The order number of a step never changes.
        QSqlQuery query =
            Prepared(m_db, QStringLiteral("UPDATE record_table SET Str_title = ?, Str_x_axis = ?, "
                                          "Str_y_axis = ?, Str_delay = ?, Str_execution = ?, "
                                          "Str_implement_way = ? WHERE rowid = ?"));
        for (const std::string* field : {&values.Str_title, &values.Str_x_axis, &values.Str_y_axis,
                                         &values.Str_delay, &values.Str_execution, &values.Str_implement_way})
            query.addBindValue(Text(*field));
        query.addBindValue(static_cast<qint64>(id));
        Exec(query);
    });
}

StepStore::Outcome StepStore::Delete(std::int64_t id, const StepRecord& shown) {
    return WriteIfUnchanged(id, shown, [&] {
        QSqlQuery query = Prepared(m_db, QStringLiteral("DELETE FROM record_table WHERE rowid = ?"));
        query.addBindValue(static_cast<qint64>(id));
        Exec(query);
    });
}
