// Build helper: creates the database a new user starts with from the schema file and, when given, a
// file of first rows; only when the target is absent.
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

// Gathers the SQL text, runs it statement by statement into a side file, and renames that to the
// target only when every statement succeeded, so a failed run leaves no half-filled database under
// the target name.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        QTextStream(stderr) << "usage: make_empty_db SCHEMA.sql TARGET.mdb [FIRST-ROWS.sql]\n";
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (QFile::exists(target))
        return 0;
    QString text;
    // Argument 2 is the target; the schema goes first because the rows need its tables.
    for (int i : {1, 3}) {
        if (i >= argc)
            continue;
        const QString path = QString::fromLocal8Bit(argv[i]);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read " << path << "\n";
            return 1;
        }
        text += QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
    }
    const QString tmp = target + ".part";
    // A leftover from an interrupted run could already hold the tables.
    QFile::remove(tmp);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
        db.setDatabaseName(tmp);
        ok = db.open();
        QSqlQuery q(db);
        QStringList lines;
        // Comment lines go before the split, so a semicolon inside one cannot cut a statement.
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
    // The query and the handle must be destroyed first, hence the block above.
    QSqlDatabase::removeDatabase("make");
    if (!ok || !QFile::rename(tmp, target)) {
        QFile::remove(tmp);
        return 1;
    }
    return 0;
}
