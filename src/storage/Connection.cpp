#include "storage/Connection.h"

#include "storage/DatabaseError.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <atomic>

namespace {
std::atomic<int> g_connectionCounter{0};
} // namespace

Connection::Connection() : m_name(QStringLiteral("pointrel-%1").arg(++g_connectionCounter)) {}

Connection::~Connection() {
    Close();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::Open(const QString& path, Access access) {
    Close();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw DatabaseError(DbCode::EngineBase + 14, "unable to open database file");
    // SQLite takes an empty file for an empty database; this program needs its tables.
    if (info.size() == 0)
        throw DatabaseError(DbCode::EngineBase + 26, "file is not a database");

    QSqlDatabase db = QSqlDatabase::contains(m_name)
                          ? QSqlDatabase::database(m_name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!db.isValid())
        throw DatabaseError(DbCode::Pointer, "the SQLite driver of Qt SQL is not installed");
    // A URI with mode=rw opens an existing file only; a write-protected file opens read-only.
    QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    uri += access == Access::ReadOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw");
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open())
        throw DatabaseErrorFrom(db.lastError());
    // Reading the schema makes SQLite check the header and take a shared lock.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next()) {
        const QSqlError error = probe.lastError();
        probe.finish();
        db.close();
        throw DatabaseErrorFrom(error);
    }
}

int Connection::State() const {
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen() ? 1 : 0;
}

void Connection::Close() {
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

QSqlDatabase Connection::Database() const {
    return QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false) : QSqlDatabase();
}
