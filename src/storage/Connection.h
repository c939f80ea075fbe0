#pragma once

#include <QSqlDatabase>
#include <QString>
#include <string>

// The connection to the database file. Opening proves that the file is a readable SQLite
// database; it never creates a file.
class Connection final {
public:
    enum class Access { ReadWrite, ReadOnly };

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Throws DatabaseError when the file is missing, empty, not a database, or locked.
    void Open(const QString& path, Access access = Access::ReadWrite);
    // The same for a path as raw bytes: a folder name that is not UTF-8 cannot be held by a QString.
    void Open(const std::string& path, Access access = Access::ReadWrite);
    // Non-zero while open.
    int State() const;
    void Close();

    QSqlDatabase Database() const;
    // The file last opened, absolute, as raw bytes.
    const std::string& Path() const { return m_path; }
    Access OpenedFor() const { return m_access; }

private:
    QString m_name;
    std::string m_path;
    Access m_access = Access::ReadWrite;
};
