// Build helper: creates the empty database from the schema file, only when the target is absent.
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: make_empty_db SCHEMA.sql TARGET.mdb\n";
        return 2;
    }
    const QString schemaPath = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (QFile::exists(target))
        return 0;
    QFile schema(schemaPath);
    if (!schema.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "cannot read " << schemaPath << "\n";
        return 1;
    }
    const QString text = QString::fromUtf8(schema.readAll());
    const QString tmp = target + ".part";
    QFile::remove(tmp);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
        db.setDatabaseName(tmp);
        ok = db.open();
        QSqlQuery q(db);
        QStringList lines;
        for (const QString& line : text.split('\n'))
            if (!line.trimmed().startsWith(QStringLiteral("--")))
                lines << line;
        for (QString statement : lines.join('\n').split(';')) {
            statement = statement.trimmed();
            if (ok && !statement.isEmpty() && !q.exec(statement)) {
                QTextStream(stderr) << q.lastError().text() << "\n";
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("make");
    if (!ok || !QFile::rename(tmp, target)) {
        QFile::remove(tmp);
        return 1;
    }
    return 0;
}
