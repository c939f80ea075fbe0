/*
 * Keeps a single restore token in portal_grant_table, which Write creates on demand and empties
 * before each insert. Read takes the one row back and gives an empty string when there is nothing
 * to read.
 */
#include "storage/GrantStore.h"

#include "storage/Connection.h"
#include "storage/DatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

std::string GrantStore::Read(const Connection& connection) {
    QSqlQuery query(connection.Database());
    // A missing table makes exec fail, which counts as having no token, just like an empty table.
    if (!query.exec(QStringLiteral("SELECT restore_token FROM portal_grant_table LIMIT 1")) || !query.next())
        return {};
    return query.value(0).toString().toStdString();
}

void GrantStore::Write(const Connection& connection, const std::string& token) {
    QSqlDatabase database = connection.Database();
    QSqlQuery query(database);
    // One row: the token of the last session.
    for (const QString& statement :
         {QStringLiteral("CREATE TABLE IF NOT EXISTS portal_grant_table (restore_token TEXT)"),
          QStringLiteral("DELETE FROM portal_grant_table")})
        if (!query.exec(statement))
            throw DatabaseErrorFrom(query.lastError());
    // Prepared only after the loop, because SQLite cannot compile an INSERT into a table that does
    // not exist yet.
    query.prepare(QStringLiteral("INSERT INTO portal_grant_table (restore_token) VALUES (?)"));
    query.addBindValue(QString::fromStdString(token));
    if (!query.exec())
        throw DatabaseErrorFrom(query.lastError());
}
