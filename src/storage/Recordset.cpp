/*
 * Holds a whole table in memory as text and moves a cursor over that copy. Open and MoveFirst fill
 * the copy through Reload; PutCollect only collects values in m_pending, and Update turns them
 * into one INSERT or UPDATE. Update and Delete run their SQL first and change the copy after it
 * succeeds, finding the stored row by its rowid. The cursor m_pos runs from -1 (before the first
 * row) to the row count (after the last), and m_currentDeleted marks that the row it stood on is
 * gone.
 */
#include "storage/Recordset.h"

#include "storage/Connection.h"
#include "storage/DatabaseError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Makes a name usable as an SQL identifier by doubling the quotes inside it: a"b becomes "a""b".
// Names cannot be bound as parameters, so they are put into the statement text this way.
QString Quoted(const QString& identifier) {
    QString text = identifier;
    text.replace('"', QStringLiteral("\"\""));
    return '"' + text + '"';
}

std::optional<std::string> TextOf(const QVariant& value) {
    if (value.isNull())
        return std::nullopt;
    // A blob's bytes are copied as they are; going through QString would decode them as UTF-8 and
    // alter bytes that are not valid text.
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    return value.toString().toStdString();
}
} // namespace

// Closes the old view first, so a failed Open leaves the record set closed and not on its former
// table.
void Recordset::Open(const QString& query, const Connection& connection) {
    Close();
    // Accepts one bare table name and nothing after it but a semicolon: "select * from steps;"
    // captures "steps", while a WHERE clause or a column list is refused. Only the name is used
    // further; Reload builds its own statement.
    static const QRegularExpression form(
        QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(query);
    if (!match.hasMatch())
        throw DatabaseError(DbCode::Fail, "unsupported query: " + query.toStdString());
    m_db = connection.Database();
    if (!m_db.isValid() || !m_db.isOpen())
        throw DatabaseError(DbCode::Closed, "the connection is not open");
    m_table = match.captured(1);
    // Reload throws when the table cannot be read, so m_open is set only after it.
    Reload();
    m_open = true;
}

// Drops rows, fields and unsaved values. m_currentDeleted and m_fresh are left alone because
// Reload sets both at the next Open.
void Recordset::Close() {
    m_open = false;
    m_rows.clear();
    m_fields.clear();
    m_pending.clear();
    m_adding = false;
    m_pos = -1;
}

void Recordset::RequireOpen() const {
    if (!m_open)
        throw DatabaseError(DbCode::Closed, "operation is not allowed on a closed record set");
}

// Reads the table into local containers and replaces the members only at the end, so a failed read
// keeps the former rows and position. A successful one puts the cursor on the first row and
// discards a begun AddNew and pending values.
void Recordset::Reload() {
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // The rowid is selected by name as column 0, so that Update and Delete can address the row.
    // The table's own columns therefore start at 1 here, and at 0 in m_fields and Row::values.
    if (!q.exec(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(Quoted(m_table))))
        throw DatabaseErrorFrom(q.lastError());
    const QSqlRecord record = q.record();
    QStringList fields;
    for (int i = 1; i < record.count(); ++i)
        fields << record.fieldName(i);
    std::vector<Row> rows;
    const int columns = static_cast<int>(fields.size());
    while (q.next()) {
        Row row;
        row.rowid = q.value(0).toLongLong();
        row.values.reserve(columns);
        for (int i = 1; i <= columns; ++i)
            row.values.push_back(TextOf(q.value(i)));
        rows.push_back(std::move(row));
    }
    // next() returns false at the end of the rows and on an error alike; without this test a
    // broken read would pass for a shorter table.
    if (q.lastError().isValid())
        throw DatabaseErrorFrom(q.lastError());
    m_fields = fields;
    m_rows = std::move(rows);
    m_pos = m_rows.empty() ? -1 : 0;
    m_currentDeleted = false;
    m_adding = false;
    m_pending.clear();
    m_fresh = true;
}

// An empty table is at BOF and at EOF at the same time, whatever m_pos is.
bool Recordset::AtBOF() const {
    RequireOpen();
    return m_rows.empty() || m_pos < 0;
}

bool Recordset::AtEOF() const {
    RequireOpen();
    return m_rows.empty() || m_pos >= static_cast<long long>(m_rows.size());
}

// After a delete m_pos already points at the following row, so the flag has to be tested as well
// as the range.
bool Recordset::HasCurrentRow() const {
    return !m_currentDeleted && m_pos >= 0 && m_pos < static_cast<long long>(m_rows.size());
}

void Recordset::MoveFirst() {
    RequireOpen();
    // Right after Open the rows were just read, so they are not read a second time.
    if (m_fresh)
        m_pos = m_rows.empty() ? -1 : 0;
    else
        Reload();
    // Reload sets m_fresh, so it is cleared after the branch; the next MoveFirst then reads the
    // table again.
    m_fresh = false;
    if (m_rows.empty())
        throw DatabaseError(DbCode::NoCurrentRow, "either BOF or EOF is true: the table has no record");
}

// Stepping off the last row is allowed and leads to EOF: with 3 rows, position 2 becomes 3, and a
// further call throws.
void Recordset::MoveNext() {
    RequireOpen();
    m_fresh = false;
    if (AtEOF())
        throw DatabaseError(DbCode::NoCurrentRow, "either BOF or EOF is true: no next record");
    // After a delete the next record already stands at the deleted one's place.
    if (!m_currentDeleted)
        ++m_pos;
    m_currentDeleted = false;
}

// Moves relative to the current position and stops at BOF or EOF: with 5 rows at position 3,
// Move(10) ends at 5 and Move(-10) at -1. Move(0) at either end throws, so it can serve as a test
// for a current row.
void Recordset::Move(long long rows) {
    RequireOpen();
    m_fresh = false;
    if (m_rows.empty() || ((AtBOF() || AtEOF()) && rows == 0))
        throw DatabaseError(DbCode::NoCurrentRow, "either BOF or EOF is true: no current record");
    const long long size = static_cast<long long>(m_rows.size());
    long long target = m_pos + rows;
    if (target < -1)
        target = -1;
    if (target > size)
        target = size;
    m_pos = target;
    // After a delete, Move(0) thus makes the record that took the deleted one's place current.
    m_currentDeleted = false;
}

// Gives the position in m_fields, which is also the position in Row::values. Case is ignored, as
// SQLite does for column names.
int Recordset::FieldIndex(const QString& field) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    throw DatabaseError(DbCode::NoSuchField, "no such column: " + field.toStdString());
}

// Reads the in-memory copy, so a value given to PutCollect is not seen here before Update. The
// name is looked up before the row is checked, so an unknown field is reported even when there is
// no current row.
std::optional<std::string> Recordset::GetCollect(const QString& field) const {
    RequireOpen();
    const int index = FieldIndex(field);
    if (!HasCurrentRow())
        throw DatabaseError(DbCode::NoCurrentRow,
                            "either BOF or EOF is true, or the current record was deleted");
    return m_rows[static_cast<std::size_t>(m_pos)].values[static_cast<std::size_t>(index)];
}

void Recordset::PutCollect(const QString& field, const std::string& value) {
    RequireOpen();
    m_fresh = false;
    const int index = FieldIndex(field);
    // A record begun with AddNew has no row yet, so values can be collected for it even in an
    // empty table.
    if (!m_adding && !HasCurrentRow())
        throw DatabaseError(DbCode::NoCurrentRow,
                            "either BOF or EOF is true, or the current record was deleted");
    for (auto& [pendingIndex, pendingValue] : m_pending)
        if (pendingIndex == index) {
            // The later value replaces the earlier one, so a column is named once in the statement
            // Update builds.
            pendingValue = value;
            return;
        }
    m_pending.emplace_back(index, value);
}

// Throws away values pending for the current row. The cursor stays where it is until Update has
// stored the new record.
void Recordset::AddNew() {
    RequireOpen();
    m_fresh = false;
    m_adding = true;
    m_pending.clear();
}

void Recordset::Update() {
    RequireOpen();
    m_fresh = false;
    // An edit without values has nothing to write, but AddNew without values still inserts a row.
    if (!m_adding && m_pending.empty())
        return;
    // Pending values and the adding state are taken out before anything can fail, so after a
    // failed Update the caller has to set the values again.
    auto pending = std::move(m_pending);
    m_pending.clear();
    const bool adding = m_adding;
    m_adding = false;

    QSqlQuery q(m_db);
    bool prepared = false;
    if (adding) {
        QStringList names, marks;
        for (const auto& [index, value] : pending) {
            names << Quoted(m_fields[index]);
            marks << QStringLiteral("?");
        }
        // SQL does not allow an empty column list, hence the DEFAULT VALUES form when no field was
        // set. With two fields the statement reads INSERT INTO "t" ("a","b") VALUES (?,?).
        prepared =
            q.prepare(names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(m_table))
                                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                            .arg(Quoted(m_table), names.join(','), marks.join(',')));
    } else {
        // Checked again although PutCollect did so, because a move or a delete may have come in
        // between.
        if (!HasCurrentRow())
            throw DatabaseError(DbCode::NoCurrentRow,
                                "either BOF or EOF is true, or the current record was deleted");
        QStringList sets;
        for (const auto& [index, value] : pending)
            sets << Quoted(m_fields[index]) + QStringLiteral("=?");
        prepared =
            q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(Quoted(m_table), sets.join(',')));
    }
    // A statement that does not prepare (a table or trigger changed under us) reports SQLite's text.
    if (!prepared)
        throw DatabaseErrorFrom(q.lastError());
    // Values are bound in the order of m_pending, the same order in which the column names were
    // written.
    for (const auto& [index, value] : pending)
        q.addBindValue(QString::fromStdString(value));
    // The last placeholder of the UPDATE is the rowid in its WHERE clause, so it is bound after
    // the values.
    if (!adding)
        q.addBindValue(static_cast<qlonglong>(m_rows[static_cast<std::size_t>(m_pos)].rowid));
    if (!q.exec())
        throw DatabaseErrorFrom(q.lastError());

    // Appends the stored record to the copy and makes it current. Fields that were not set are
    // NULL in the copy until the next Reload, even if the table gave them a default.
    if (adding) {
        Row row;
        row.rowid = q.lastInsertId().toLongLong();
        row.values.resize(static_cast<std::size_t>(m_fields.size()));
        for (auto& [index, value] : pending)
            row.values[static_cast<std::size_t>(index)] = std::move(value);
        m_rows.push_back(std::move(row));
        m_pos = static_cast<long long>(m_rows.size()) - 1;
        m_currentDeleted = false;
    } else {
        auto& values = m_rows[static_cast<std::size_t>(m_pos)].values;
        for (auto& [index, value] : pending)
            values[static_cast<std::size_t>(index)] = std::move(value);
    }
}

void Recordset::Delete() {
    RequireOpen();
    m_fresh = false;
    if (!HasCurrentRow())
        throw DatabaseError(DbCode::NoCurrentRow,
                            "either BOF or EOF is true, or the current record was deleted");
    QSqlQuery q(m_db);
    if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(Quoted(m_table))))
        throw DatabaseErrorFrom(q.lastError());
    q.addBindValue(static_cast<qlonglong>(m_rows[static_cast<std::size_t>(m_pos)].rowid));
    if (!q.exec())
        throw DatabaseErrorFrom(q.lastError());
    // Erased only once the DELETE has succeeded. m_pos then denotes the following row, or the row
    // count if the last one was deleted.
    m_rows.erase(m_rows.begin() + m_pos);
    // The deleted record stays current until the next move.
    m_currentDeleted = true;
}
