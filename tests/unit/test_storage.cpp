/*
 * Checks the storage classes against real database files: the text an error carries, which files a
 * connection accepts, and how a record set moves, reads and writes. The program also serves as its
 * own second process. Started with a "--child-" argument, main hands over to RunChild, which
 * writes or locks the given file, prints a line and then sleeps until it is killed. The tests that
 * need such a process start it through g_self, so main sets that path before running them. Record
 * set tests write through one connection and mostly look at the result through db.
 */
#include "storage/Connection.h"
#include "storage/DatabaseError.h"
#include "storage/Recordset.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {
// Path of this executable, for the tests that start it again as a child. It is empty until main
// fills it.
QString g_self;

// A file that cannot be opened gives an empty array, so a missing file compares equal before and
// after. An empty file has a hash of full length, so one created by mistake would be noticed.
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Other kinds of exception pass through and fail the test. The fixed text marks an action that
// threw nothing.
std::string ErrorTextOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DatabaseError& error) {
        return error.ErrorText();
    }
    return "<no error>";
}

// Child modes, run by re-executing this test program.
int RunChild(const QString& mode, const QString& path) {
    Connection connection;
    connection.Open(path);
    // The record set is gone at the end of this block, but the connection stays open, so the kill
    // hits a process that still has the file in use.
    if (mode == QLatin1String("--child-write")) {
        Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM record_table"), connection);
        rs.AddNew();
        rs.PutCollect(QStringLiteral("Serialnumber"), "42");
        rs.Update();
    } else {
        // The transaction is never committed, so the lock lasts as long as the process does.
        QSqlQuery q(connection.Database());
        q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        q.exec(QStringLiteral("UPDATE configuration_table SET program_name='x'"));
    }
    // Tells the parent that the write or the lock is in place. The flush is needed because output
    // to a pipe is buffered, and the parent would wait in vain for the line.
    fputs("ready\n", stdout);
    fflush(stdout);
    // Never returns, so no destructor closes the connection. The parent has to end the process.
    for (;;)
        QThread::sleep(1);
}
} // namespace

TEST(ErrorText, EngineMessageWithoutItsLineBreakElseGenericText) {
    struct Case {
        std::uint32_t code;
        const char* message;
        const char* text;
    };
    // One line break at the end is dropped, one inside the message stays. Without a message, codes
    // from 0x80040200 to 0x8004FFFF show their distance from 0x80040200: 0x80040E10 gives 0xC10,
    // which is 3088. Codes outside that range appear whole in hexadecimal.
    const Case cases[] = {
        {0x80004005, "no such table: x\r\n", "no such table: x"},
        {0x80004005, "no such table: x\n", "no such table: x"},
        {0x80004005, "two\nlines", "two\nlines"},
        {0x80040200, "", "IDispatch error #0"},
        {0x80040E10, "", "IDispatch error #3088"},
        {0x8004FFFF, "", "IDispatch error #65023"},
        {0x80004003, "", "Unknown error 0x80004003"},
        {0x80050000, "", "Unknown error 0x80050000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatabaseError(c.code, c.message).ErrorText(), c.text);
}

TEST(ConnectionOpen, RefusesAnythingButAReadableDatabaseAndChangesNothing) {
    struct Case {
        const char* name;
        std::optional<QByteArray> content; // nullopt: no file at all
    };
    QByteArray random(8192, '\0');
    for (char& c : random)
        c = static_cast<char>(QRandomGenerator::global()->generate());
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end: 4 bytes and 15 letters make 19.
    QByteArray otherFormat = QByteArray("\x00\x01\x00\x00Standard Jet DB", 19) + QByteArray(2048, '\0');
    const Case cases[] = {{"missing", std::nullopt},
                          {"empty", QByteArray()},
                          {"random bytes", random},
                          {"other format", otherFormat},
                          {"text", QByteArray("just some text\n")}};
    for (const Case& c : cases) {
        TestDatabase db(false);
        // Asks whether there is content at all, not whether it is empty: the "empty" case does
        // create a file, of zero bytes.
        if (c.content) {
            // The file object ends with this block, which closes the file, so its bytes are
            // written before the digest is taken.
            QFile file(db.Path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.content);
        }
        const QByteArray before = Digest(db.Path());
        Connection connection;
        EXPECT_THROW(connection.Open(db.Path()), DatabaseError) << c.name;
        EXPECT_EQ(connection.State(), 0) << c.name;
        // Opening must not create a database where none was, as SQLite does by default.
        EXPECT_EQ(QFile::exists(db.Path()), c.content.has_value()) << c.name;
        EXPECT_EQ(Digest(db.Path()), before) << c.name;
        // The folder is listed as well, so a side file left by the failed attempt would show.
        EXPECT_EQ(QDir(db.Folder()).entryList(QDir::Files),
                  c.content ? QStringList{"Empty_data.mdb"} : QStringList{})
            << c.name;
    }
}

TEST(ConnectionOpen, FailsWhileAnotherProcessHoldsAnExclusiveLock) {
    TestDatabase db;
    QProcess holder;
    holder.start(g_self, {QStringLiteral("--child-lock"), db.Path()});
    // The child prints its line only after its locking statements. Without this wait the open
    // below could come before the lock.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    const QByteArray before = Digest(db.Path());
    Connection connection;
    // The open itself has to fail, not just the first query made later.
    EXPECT_THROW(connection.Open(db.Path()), DatabaseError);
    EXPECT_EQ(Digest(db.Path()), before);
    holder.kill();
    // The system releases the lock when the process ends, and kill() does not wait for that.
    holder.waitForFinished();
    // The same object is used again: a failed open leaves it able to open later.
    EXPECT_NO_THROW(connection.Open(db.Path()));
    EXPECT_NE(connection.State(), 0);
}

// Windows names files in UTF-16: there is no name that is not text.
#ifndef _WIN32
TEST(ConnectionOpen, OpensTheFileAFolderNamesWhateverBytesTheNameHolds) {
    struct Case {
        const char* what;
        const char* folder;
    };
    const Case cases[] = {
        {"GBK", "\xb3\xcc\xd0\xf2"}, // 程序 as GBK: no UTF-8
        {"Latin-1", "caf\xe9"},      {"UTF-8", "程序"}, {"URI characters", "a%20b?c=d#e&f+g;h"},
        {"blanks", " two  blanks "},
    };
    // One database is enough, since each case works on a copy of it.
    const TestDatabase source;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the guard that removes the inner folder, so that guard runs first and
        // root finds nothing it cannot delete.
        const QTemporaryDir root;
        // The name is appended as raw bytes. Taken through a QString, bytes that are not UTF-8
        // would be lost.
        const std::filesystem::path folder = std::filesystem::path(root.path().toStdString()) / c.folder;
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        // Qt cannot remove a name it cannot decode: the folder goes by its bytes, also after a failure.
        const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> removal(
            &folder, [](const std::filesystem::path* path) { std::filesystem::remove_all(*path); });
        const std::filesystem::path file = folder / "Empty_data.mdb";
        std::filesystem::copy_file(source.Path().toStdString(), file);
        {
            // The block closes this connection, so the row is later read from the file by another
            // one.
            Connection connection;
            ASSERT_NO_THROW(connection.Open(file.string()));
            QSqlQuery insert(connection.Database());
            ASSERT_TRUE(insert.exec(
                QStringLiteral("INSERT INTO configuration_table (program_name) VALUES ('here')")));
        }
        // The row is in that very file, and nothing was made beside it.
        Connection again;
        ASSERT_NO_THROW(again.Open(file.string(), Connection::Access::ReadOnly));
        QSqlQuery read(again.Database());
        ASSERT_TRUE(read.exec(QStringLiteral("SELECT program_name FROM configuration_table")) && read.next());
        EXPECT_EQ(read.value(0).toString(), "here");
        // If the name were taken as a URI, "%20" would be decoded and "?" would cut it short, and
        // a file could appear elsewhere. The listing of root must hold nothing but the one folder.
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(root.path().toStdString()))
            beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{c.folder});
        // An empty file there is still refused.
        again.Close();
        // Cut to zero bytes after the connection is closed. SQLite alone would take an empty file
        // for a new database, so the refusal has to come from Open.
        std::filesystem::resize_file(file, 0);
        EXPECT_THROW(again.Open(file.string()), DatabaseError);
    }
}
#endif

class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override { connection.Open(db.Path()); }
    // Each call gives a record set of its own, so a test can compare two views of the same table.
    Recordset OpenSteps() {
        Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM record_table"), connection);
        return rs;
    }
    // Fills only two columns. The new record is the current one afterwards.
    static void Add(Recordset& rs, const std::string& order, const std::string& title) {
        rs.AddNew();
        rs.PutCollect(QStringLiteral("Serialnumber"), order);
        rs.PutCollect(QStringLiteral("Str_title"), title);
        rs.Update();
    }
    TestDatabase db;
    Connection connection;
};

TEST_F(RecordsetTest, EmptyTableIsAtBofAndEof) {
    Recordset rs = OpenSteps();
    EXPECT_TRUE(rs.AtBOF());
    EXPECT_TRUE(rs.AtEOF());
    // With no record to go to, moving is an error and not a silent no-op.
    EXPECT_THROW(rs.MoveFirst(), DatabaseError);
    EXPECT_THROW(rs.GetCollect(QStringLiteral("Str_title")), DatabaseError);
}

TEST_F(RecordsetTest, NewRecordsComeLastAndMoveReachesLoadPosition) {
    Recordset rs = OpenSteps();
    // Stored out of numeric order, so a view that sorted by order number would be noticed.
    for (const char* order : {"03", "01", "02"})
        Add(rs, order, std::string("t") + order);
    EXPECT_EQ(rs.GetCollect(QStringLiteral("Serialnumber")), "02"); // the new record is current
    Recordset again = OpenSteps();                                  // another view sees the same stored order
    std::vector<std::string> seen;
    EXPECT_FALSE(again.AtBOF());
    again.MoveFirst();
    while (!again.AtEOF()) {
        seen.push_back(again.GetCollect(QStringLiteral("Serialnumber")).value());
        again.MoveNext();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"03", "01", "02"}));
    // Running past the end sets only the end mark. Both marks together are the sign of an empty
    // table.
    EXPECT_FALSE(again.AtBOF());
    // Move counts from the current record, so MoveFirst has to come before it: 0 stays on the
    // first, 2 reaches the third.
    for (long long n = 0; n < 3; ++n) {
        again.MoveFirst();
        again.Move(n);
        EXPECT_EQ(again.GetCollect(QStringLiteral("Serialnumber")), seen[static_cast<std::size_t>(n)]);
    }
    again.MoveFirst();
    // Three steps from the first of three records end just behind the last, which is allowed.
    again.Move(3);
    EXPECT_TRUE(again.AtEOF());
}

TEST_F(RecordsetTest, ValuesAreTextAndNullIsAbsent) {
    db.Exec(QStringLiteral("INSERT INTO record_table (Serialnumber, Str_x_axis, Str_y_axis, Str_delay) "
                           "VALUES (7, 2.5, X'6869', NULL)"));
    Recordset rs = OpenSteps();
    EXPECT_EQ(rs.GetCollect(QStringLiteral("Serialnumber")), "7");
    EXPECT_EQ(rs.GetCollect(QStringLiteral("Str_x_axis")), "2.5");
    EXPECT_EQ(rs.GetCollect(QStringLiteral("Str_y_axis")), "hi");
    // A NULL is no value at all here, not an empty text, so callers have to handle both.
    EXPECT_EQ(rs.GetCollect(QStringLiteral("Str_delay")), std::nullopt);
    // An unknown column would throw, so the missing value shows that the lower-case name was found
    // and its field is NULL.
    EXPECT_EQ(rs.GetCollect(QStringLiteral("str_title")), std::nullopt); // names ignore case
}

TEST_F(RecordsetTest, UpdateAndDeleteWorkOnTheCurrentRecord) {
    Recordset rs = OpenSteps();
    for (const char* order : {"01", "02", "03"})
        Add(rs, order, "x");
    rs.MoveFirst();
    rs.Move(1);
    // The quote and the SQL behind it have to arrive as plain text, which they do only if the
    // value does not become part of the statement.
    rs.PutCollect(QStringLiteral("Str_title"), "a'); DROP TABLE record_table;--");
    rs.Update();
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Str_title FROM record_table ORDER BY rowid")),
              (QStringList{"x", "a'); DROP TABLE record_table;--", "x"}));
    rs.MoveFirst();
    rs.Move(1);
    rs.Delete();
    // An Update after a Delete has nothing to write and is accepted without an error.
    rs.Update();
    // The position stays on the deleted record: reading it fails, and MoveNext goes to "03", not
    // past it.
    EXPECT_THROW(rs.GetCollect(QStringLiteral("Serialnumber")), DatabaseError); // deleted record
    rs.MoveNext();
    EXPECT_EQ(rs.GetCollect(QStringLiteral("Serialnumber")), "03");
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Serialnumber FROM record_table ORDER BY rowid")),
              (QStringList{"01", "03"}));
}

TEST_F(RecordsetTest, FailuresCarryTheEngineText) {
    Recordset rs = OpenSteps();
    Add(rs, "01", "x");
    // The name is checked when the value is put, before any Update.
    EXPECT_EQ(ErrorTextOf([&] { rs.PutCollect(QStringLiteral("nope"), "1"); }), "no such column: nope");
    EXPECT_EQ(ErrorTextOf([&] { (void)rs.GetCollect(QStringLiteral("nope")); }), "no such column: nope");
    Recordset missing;
    EXPECT_EQ(ErrorTextOf([&] { missing.Open(QStringLiteral("SELECT * FROM no_table"), connection); }),
              "no such table: no_table");
    // A failed Open leaves the record set closed, and even asking for its position throws.
    EXPECT_THROW(missing.AtBOF(), DatabaseError); // a record set that never opened stays closed
    try {
        missing.MoveFirst();
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.Code(), DbCode::Closed);
    }
}

TEST_F(RecordsetTest, AStatementThatCannotBePreparedReportsTheEngineText) {
    db.AddStep({"01", "t", "1", "2", "0", "单击鼠标\\0", "左键\\1"});
    Recordset rs = OpenSteps();
    rs.MoveFirst();
    // Another program changes the table under the open record set.
    db.Exec(QStringLiteral("ALTER TABLE record_table RENAME COLUMN Str_title TO renamed"));
    // This still succeeds, because the record set goes by the columns it found when it was opened.
    // The rename comes to light when Update prepares its statement.
    rs.PutCollect(QStringLiteral("Str_title"), "x");
    EXPECT_EQ(ErrorTextOf([&] { rs.Update(); }), "no such column: Str_title");
    db.Exec(QStringLiteral("ALTER TABLE record_table RENAME TO gone"));
    EXPECT_EQ(ErrorTextOf([&] { rs.Delete(); }), "no such table: record_table");
}

TEST_F(RecordsetTest, ReadOnlyDatabaseReadsButEveryWriteFails) {
    db.AddStep({"01", "t", "1", "2", "0", "单击鼠标\\0", "左键\\1"});
    Connection readOnly;
    readOnly.Open(db.Path(), Connection::Access::ReadOnly);
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM record_table"), readOnly);
    // Right after opening, the first record is already current, without a MoveFirst.
    EXPECT_EQ(rs.GetCollect(QStringLiteral("Str_execution")), "单击鼠标\\0");
    // Putting a value only changes the record in memory, so it works even here. The engine objects
    // when Update writes.
    rs.PutCollect(QStringLiteral("Str_title"), "changed");
    EXPECT_EQ(ErrorTextOf([&] { rs.Update(); }), "attempt to write a readonly database");
    rs.AddNew();
    EXPECT_THROW(rs.Update(), DatabaseError);
    EXPECT_THROW(rs.Delete(), DatabaseError);
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Str_title FROM record_table")), QStringList{"t"});
}

TEST_F(RecordsetTest, AnUpdateSurvivesTheProcessBeingKilledRightAfter) {
    QProcess writer;
    writer.start(g_self, {QStringLiteral("--child-write"), db.Path()});
    // The child reports after Update has returned, so from this moment on the row must survive
    // without any further step by the writer.
    ASSERT_TRUE(writer.waitForReadyRead(10000));
    writer.kill(); // SIGKILL: no clean-up of any kind
    writer.waitForFinished();
    EXPECT_EQ(db.Column(QStringLiteral("SELECT Serialnumber FROM record_table")), QStringList{"42"});
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Needs the application object above and must come before the tests run, as they start
    // children from this path.
    g_self = QCoreApplication::applicationFilePath();
    // Three arguments are the program, the mode and the database path. A child has to branch off
    // here, or it would run the whole test suite again.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]).startsWith(QStringLiteral("--child-")))
        return RunChild(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
