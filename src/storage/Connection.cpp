#include "storage/Connection.h"

#include "storage/DatabaseError.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
std::atomic<int> g_connectionCounter{0};

// A file URI that SQLite turns back into exactly these bytes: every byte but the unreserved ones
// and "/" percent-encoded, so that no byte is left to be read as text.
QString FileUri(const std::string& absolutePath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
#ifdef _WIN32
    // C:/folder/file as file:///C:/folder/file, the drive's colon as it is.
    uri += '/';
#endif
    for (const char c : absolutePath) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/'
#ifdef _WIN32
            || c == ':'
#endif
        ) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(kHex[byte >> 4]);
            uri.push_back(kHex[byte & 0x0F]);
        }
    }
    return QString::fromLatin1(uri.data(), static_cast<qsizetype>(uri.size()));
}

#ifdef _WIN32
// Drive letters and both separators: the toolkit's absolute form, with "/" throughout (UTF-8).
std::string Absolute(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

// A plain file's size, or nothing where no plain file is.
std::optional<qint64> PlainFileSize(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return info.size();
}
#else
std::string Absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    // glibc allocates a buffer of the folder's length.
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder ? std::string(folder.get()) + "/" + path : path;
}

std::optional<qint64> PlainFileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<qint64>(info.st_size);
}
#endif
} // namespace

Connection::Connection() : m_name(QStringLiteral("pointrel-%1").arg(++g_connectionCounter)) {}

Connection::~Connection() {
    Close();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::Open(const QString& path, Access access) {
    Open(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString(), access);
}

void Connection::Open(const std::string& path, Access access) {
    Close();
    const std::string absolutePath = Absolute(path);
    m_path = absolutePath;
    m_access = access;
    const std::optional<qint64> size = PlainFileSize(absolutePath);
    if (!size)
        throw DatabaseError(DbCode::EngineBase + 14, "unable to open database file");
    // SQLite takes an empty file for an empty database; this program needs its tables.
    if (*size == 0)
        throw DatabaseError(DbCode::EngineBase + 26, "file is not a database");

    QSqlDatabase db = QSqlDatabase::contains(m_name)
                          ? QSqlDatabase::database(m_name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!db.isValid())
        throw DatabaseError(DbCode::Pointer, "the SQLite driver of Qt SQL is not installed");
    // A URI with mode=rw opens an existing file only; a write-protected file opens read-only.
    QString uri = FileUri(absolutePath);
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
