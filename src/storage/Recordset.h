#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Connection;

// An updatable view over all rows of one table, in one stable stored order (rowid order): a new
// record comes last. Every operation that fails throws DatabaseError. Values are read and written
// as text; a read gives std::nullopt for NULL. Each Update is committed when it returns.
class Recordset final {
public:
    Recordset() = default;

    // The query is of the form "SELECT * FROM table".
    void Open(const QString& query, const Connection& connection);
    bool IsOpen() const { return m_open; }
    void Close();

    bool AtBOF() const;
    bool AtEOF() const;
    // MoveFirst reads the table again (unless it was read by the call before), so changes made
    // elsewhere become visible.
    void MoveFirst();
    void MoveNext();
    void Move(long long rows);

    std::optional<std::string> GetCollect(const QString& field) const;
    void PutCollect(const QString& field, const std::string& value);
    void AddNew();
    void Update();
    void Delete();

    // Number of rows in the view (for measurements and tests).
    std::size_t RowCount() const { return m_rows.size(); }

private:
    struct Row {
        std::int64_t rowid = 0;
        std::vector<std::optional<std::string>> values;
    };

    void RequireOpen() const;
    void Reload();
    int FieldIndex(const QString& field) const;
    bool HasCurrentRow() const;

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_fields;
    std::vector<Row> m_rows;
    long long m_pos = -1;
    bool m_open = false;
    bool m_currentDeleted = false;
    bool m_adding = false;
    bool m_fresh = false; // read from the table and not moved or changed since
    std::vector<std::pair<int, std::string>> m_pending;
};
