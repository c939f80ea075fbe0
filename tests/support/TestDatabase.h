#pragma once

// A temporary folder holding an Empty_data.mdb made from the shipped schema, plus helpers to fill
// and read it with plain SQL.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <stdexcept>

#ifndef POINTREL_SCHEMA
#error "POINTREL_SCHEMA must name res/schema.sql"
#endif

class TestDatabase {
public:
    explicit TestDatabase(bool withSchema = true) {
        if (withSchema)
            Exec(Schema());
    }

    QString Folder() const { return m_dir.path(); }
    QString Path() const { return m_dir.filePath(QStringLiteral("Empty_data.mdb")); }

    static QString Schema() {
        QFile file(QStringLiteral(POINTREL_SCHEMA));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("schema not found");
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                lines << line;
        return lines.join('\n');
    }

    // Runs one or more statements separated by ";" (values given as bound parameters to the first).
    void Exec(const QString& statements, const QVariantList& values = {}) const {
        ExecOn(Path(), statements, values);
    }
    // The first column of every row of a query, as text ("<NULL>" for NULL).
    QStringList Column(const QString& sql) const { return ColumnOn(Path(), sql); }

    // The same on the database file at a path (created if absent).
    static void ExecOn(const QString& path, const QString& statements, const QVariantList& values = {}) {
        WithDb(path, [&](QSqlDatabase& db) {
            bool first = true;
            QString pending; // a trigger's body holds ";" of its own, up to its END
            for (const QString& raw : statements.split(';')) {
                pending += pending.isEmpty() ? raw : ";" + raw;
                const QString sql = pending.trimmed();
                if (sql.startsWith(QStringLiteral("CREATE TRIGGER"), Qt::CaseInsensitive) &&
                    !sql.endsWith(QStringLiteral("END"), Qt::CaseInsensitive))
                    continue;
                pending.clear();
                if (sql.isEmpty())
                    continue;
                QSqlQuery q(db);
                q.prepare(sql);
                if (first)
                    for (const QVariant& v : values)
                        q.addBindValue(v);
                first = false;
                if (!q.exec())
                    throw std::runtime_error(
                        ("SQL failed: " + sql + ": " + q.lastError().text()).toStdString());
            }
        });
    }

    static QStringList ColumnOn(const QString& path, const QString& sql) {
        QStringList out;
        WithDb(path, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                throw std::runtime_error(("SQL failed: " + sql + ": " + q.lastError().text()).toStdString());
            while (q.next())
                out << (q.value(0).isNull() ? QStringLiteral("<NULL>") : q.value(0).toString());
        });
        return out;
    }

    void AddStep(const QStringList& fields) const {
        QVariantList values;
        for (const QString& f : fields)
            values << f;
        Exec(QStringLiteral("INSERT INTO record_table VALUES (?,?,?,?,?,?,?)"), values);
    }

private:
    template <class F> static void WithDb(const QString& path, F&& f) {
        const QString name = QStringLiteral("test-helper");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (!db.open())
                throw std::runtime_error("cannot open test database");
            f(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QTemporaryDir m_dir;
};
