// The typed step store: steps found by their id, and never written over when another program changed
// them since the list was read.
#include "storage/Connection.h"
#include "storage/DatabaseError.h"
#include "storage/StepStore.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <unordered_set>

namespace {
// Only order and title vary between steps built here. The other five fields hold the same values
// that SetUp stores.
StepRecord Step(const std::string& order, const std::string& title) {
    return {order, title, "1", "2", "0", "单击鼠标\\0", "左键\\1"};
}

// Gives each test a fresh database with three steps, rowids 1 to 3. The tests use db as the other
// program that looks into the file or changes it, while the store works through connection.
class StepStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The text is cut at the bar: "01|A" gives the order "01" and the title "A". Stored in
        // this sequence, the steps get the rowids 1, 2 and 3 that the tests address.
        for (const char* step : {"01|A", "02|B", "03|C"})
            db.AddStep({QString(step).section('|', 0, 0), QString(step).section('|', 1), "1", "2", "0",
                        "单击鼠标\\0", "左键\\1"});
        connection.Open(db.Path());
    }
    // Order and title of every stored step, in stored order.
    QStringList Stored() const {
        // In SQL, joining with a NULL gives NULL, so a row without an order or a title has no
        // "order title" text here. Changes to the other columns do not show in this list.
        return db.Column("SELECT Serialnumber || ' ' || Str_title FROM record_table ORDER BY rowid");
    }
    // Members are destroyed in reverse order, so connection goes before the database it has open.
    TestDatabase db;
    Connection connection;
};
} // namespace

TEST_F(StepStoreTest, ReadsEveryStepWithItsIdAndTextsAsStored) {
    // One value of each kind SQLite can hold: NULL, a real, a blob, an integer. The blob X'6869'
    // is the two bytes of "hi". The row is the fourth, hence index 3 below.
    db.Exec("INSERT INTO record_table VALUES (NULL, 2.5, X'6869', -3, NULL, NULL, NULL)");
    StepStore store(connection);
    const std::vector<StoredStep> steps = store.ReadAll();
    ASSERT_EQ(steps.size(), 4u);
    // The id is the rowid, which counts from 1, while the list counts from 0.
    EXPECT_EQ(steps[1].id, 2);
    EXPECT_EQ(steps[1].record.Str_title, "B");
    // A NULL is read as empty text, so the record alone does not tell it from a stored empty
    // string.
    EXPECT_EQ(steps[3].record.Serialnumber, "");
    EXPECT_EQ(steps[3].record.Str_title, "2.5");
    EXPECT_EQ(steps[3].record.Str_x_axis, "hi");
    EXPECT_EQ(steps[3].record.Str_y_axis, "-3");
}

// An update and a delete are given the id and the whole record as it was shown. They are expected
// to write only if the row with that id still holds those values, so neither a reused id nor an
// edited step is hit.
TEST_F(StepStoreTest, AnEditReachesTheStepItWasMeantForOrNothing) {
    // What another program does to the file after the list was read, and what an update and a delete
    // of the step shown as "02 B" then leave in the file.
    struct Case {
        // More than a label for the trace: the expected outcome below is chosen by comparing this
        // text, so a case renamed here must be renamed there too.
        const char* meanwhile;
        std::function<void(const TestDatabase&)> change;
        QStringList afterUpdate;
        QStringList afterDelete;
    };
    // In the last case Str_delay changes, a column that Stored() does not list. The proof that
    // nothing was written is then the title without its "!" and the row still present.
    const Case cases[] = {
        {"nothing", [](const TestDatabase&) {}, {"01 A", "02 B!", "03 C"}, {"01 A", "03 C"}},
        {"the first step deleted",
         [](const TestDatabase& d) { d.Exec("DELETE FROM record_table WHERE rowid = 1"); },
         {"02 B!", "03 C"},
         {"03 C"}},
        {"the file replaced: X in front, the others behind",
         [](const TestDatabase& d) {
             // Emptying the table first lets the rowids start again: X gets 1, A 2, B 3 and C 4.
             // The shown id 2 now belongs to A, so a write by id alone would hit the wrong step,
             // and B under its new id 3 must not be touched either.
             d.Exec("DELETE FROM record_table");
             for (const char* step : {"01|X", "02|A", "03|B", "04|C"})
                 d.AddStep({QString(step).section('|', 0, 0), QString(step).section('|', 1), "1", "2", "0",
                            "单击鼠标\\0", "左键\\1"});
         },
         {"01 X", "02 A", "03 B", "04 C"},
         {"01 X", "02 A", "03 B", "04 C"}},
        {"the step itself deleted",
         [](const TestDatabase& d) { d.Exec("DELETE FROM record_table WHERE rowid = 2"); },
         {"01 A", "03 C"},
         {"01 A", "03 C"}},
        {"the step itself edited",
         [](const TestDatabase& d) { d.Exec("UPDATE record_table SET Str_delay = '5' WHERE rowid = 2"); },
         {"01 A", "02 B", "03 C"},
         {"01 A", "02 B", "03 C"}},
    };
    for (const Case& c : cases) {
        // Update and delete are tried on separate fillings of the table, since the first write
        // would spoil the starting state for the second.
        for (const bool update : {true, false}) {
            SCOPED_TRACE(std::string(c.meanwhile) + (update ? ", update" : ", delete"));
            db.Exec("DELETE FROM record_table");
            for (const char* step : {"01|A", "02|B", "03|C"})
                db.AddStep({QString(step).section('|', 0, 0), QString(step).section('|', 1), "1", "2", "0",
                            "单击鼠标\\0", "左键\\1"});
            StepStore store(connection); // rowids start again at 1 in an emptied table
            // Index 1 is the step "02 B" with id 2. It is read before the other program's change,
            // so it may be out of date when it is handed back.
            const StoredStep shown = store.ReadAll()[1];
            c.change(db);
            // The edit is made on a copy, because shown.record has to stay as it was read: it is
            // what the store compares the file with.
            StepRecord edited = shown.record;
            edited.Str_title += "!";
            const StepStore::Outcome outcome =
                update ? store.Update(shown.id, shown.record, edited) : store.Delete(shown.id, shown.record);
            const QStringList expected = update ? c.afterUpdate : c.afterDelete;
            EXPECT_EQ(Stored(), expected);
            // Just these two cases leave row 2 as it was shown. The labels are turned into
            // std::string because == on two char pointers would compare addresses, not text.
            const bool written =
                std::string(c.meanwhile) == "nothing" || std::string(c.meanwhile) == "the first step deleted";
            EXPECT_EQ(outcome, written ? StepStore::Outcome::Done : StepStore::Outcome::Changed);
        }
    }
}

TEST_F(StepStoreTest, TheOrderNumberNeverChangesAndAddsComeLast) {
    StepStore store(connection);
    const StoredStep first = store.ReadAll()[0];
    // The order "99" differs from the stored "01" on purpose. The update succeeds and takes the
    // title, yet the row keeps its "01".
    StepRecord edited = Step("99", "new");
    EXPECT_EQ(store.Update(first.id, first.record, edited), StepStore::Outcome::Done);
    // Add returns the id of the new row: after rowids 1 to 3 that is 4.
    EXPECT_EQ(store.Add(Step("04", "D")), 4);
    EXPECT_EQ(Stored(), (QStringList{"01 new", "02 B", "03 C", "04 D"}));
}

TEST_F(StepStoreTest, KnowsWhetherTheFileChangedSinceItsRead) {
    StepStore store(connection);
    store.ReadAll();
    EXPECT_FALSE(store.ChangedSinceRead());
    // Asked twice, because the question itself must not move the mark that the last read set.
    EXPECT_FALSE(store.ChangedSinceRead());
    db.Exec("UPDATE record_table SET Str_title = 'elsewhere' WHERE rowid = 3"); // another connection
    EXPECT_TRUE(store.ChangedSinceRead());
    // A new read sets a new mark, so the change made elsewhere no longer counts.
    store.ReadAll();
    EXPECT_FALSE(store.ChangedSinceRead());
    // The store's own writes count as changes as well. A caller that wants a quiet answer has to
    // read again after writing.
    store.Add(Step("04", "D")); // its own write
    EXPECT_TRUE(store.ChangedSinceRead());
}

TEST_F(StepStoreTest, FailuresCarryTheEngineTextAndLeaveNothingHalfDone) {
    Connection readOnly;
    readOnly.Open(db.Path(), Connection::Access::ReadOnly);
    StepStore store(readOnly);
    // Reading works on the read-only connection, and the step is still as shown. The errors below
    // therefore come from the write and not from a mismatch, which would give an outcome instead
    // of an exception.
    const StoredStep shown = store.ReadAll()[0];
    // Turns a thrown DatabaseError into its text. The fixed text for "nothing thrown" makes a call
    // that wrongly succeeds fail the comparison with a readable message.
    const auto textOf = [](const std::function<void()>& action) -> std::string {
        try {
            action();
        } catch (const DatabaseError& error) {
            return error.ErrorText();
        }
        return "<no error>";
    };
    EXPECT_EQ(textOf([&] { store.Add(Step("09", "x")); }), "attempt to write a readonly database");
    EXPECT_EQ(textOf([&] { store.Update(shown.id, shown.record, Step("01", "x")); }),
              "attempt to write a readonly database");
    EXPECT_EQ(textOf([&] { store.Delete(shown.id, shown.record); }), "attempt to write a readonly database");
    EXPECT_EQ(Stored(), (QStringList{"01 A", "02 B", "03 C"}));
    // Uses the fixture's writable connection from here on, so a missing table is the only reason
    // left for the failure.
    db.Exec("DROP TABLE record_table");
    EXPECT_EQ(textOf([&] { StepStore(connection).ReadAll(); }), "no such table: record_table");
}

// A swap depends on both steps being as shown. A copy depends on its source and on its new order
// still being free. That is why a deleted second step stops only the swap, and a taken "07" only
// the copy.
TEST_F(StepStoreTest, ASwapOfOrdersAndACopyWriteOnlyWhileTheStepsHoldWhatTheListShowed) {
    // What another program does between the read and the write; which writes still go through.
    struct Case {
        const char* meanwhile;
        const char* sql;
        bool swapWrites, copyWrites;
    };
    const Case cases[] = {
        {"nothing", "", true, true},
        {"another step edited", "UPDATE record_table SET Str_title = 'z' WHERE rowid = 3", true, true},
        {"the first step edited", "UPDATE record_table SET Str_x_axis = '9' WHERE rowid = 1", false, false},
        {"the second step deleted", "DELETE FROM record_table WHERE rowid = 2", false, true},
        {"the copy's order taken", "INSERT INTO record_table (Serialnumber) VALUES ('07')", true, false},
    };
    for (const Case& c : cases) {
        for (const bool swap : {true, false}) {
            SCOPED_TRACE(std::string(c.meanwhile) + (swap ? ", swap" : ", copy"));
            db.Exec("DELETE FROM record_table");
            for (const char* step : {"01|A", "02|B", "03|C"})
                db.AddStep({QString(step).section('|', 0, 0), QString(step).section('|', 1), "1", "2", "0",
                            "单击鼠标\\0", "左键\\1"});
            StepStore store(connection);
            const std::vector<StoredStep> shown = store.ReadAll();
            // Looks at the first character: an empty text means that nothing happens in between.
            if (*c.sql)
                db.Exec(c.sql);
            // Taken after the other program's change, so what is expected on top of it is the
            // store's own write alone.
            const QStringList before = Stored();
            StepRecord copy = shown[0].record;
            copy.Serialnumber = "07";
            const StepStore::Outcome outcome =
                swap ? store.SwapPlaces(shown[0], shown[1]) : store.AddCopy(shown[0], copy);
            const bool writes = swap ? c.swapWrites : c.copyWrites;
            EXPECT_EQ(outcome, writes ? StepStore::Outcome::Done : StepStore::Outcome::Changed);
            QStringList expected = before;
            if (writes && swap) { // the places keep their orders and exchange the rest
                // From "01 A", "02 B" the exchange makes "02 B", "01 A", and putting the orders
                // back gives "01 B", "02 A". The replacement relies on orders of exactly two
                // characters.
                std::swap(expected[0], expected[1]);
                expected[0].replace(0, 2, "01");
                expected[1].replace(0, 2, "02");
            } else if (writes) {
                expected << "07 A";
            }
            EXPECT_EQ(Stored(), expected);
            if (writes && !swap) { // the copy holds every field of its source
                // x, y and delay are "1", "2" and "0", which join to the "120" at the front. The
                // title is already covered by "07 A" above.
                EXPECT_EQ(db.Column("SELECT Str_x_axis || Str_y_axis || Str_delay || Str_execution || "
                                    "Str_implement_way FROM record_table WHERE Serialnumber = '07'"),
                          QStringList{"120单击鼠标\\0左键\\1"});
            }
        }
    }
}

// The callback decides about the whole batch from the orders the file holds. False means that
// nothing is stored and AddAll returns false, without an exception.
TEST_F(StepStoreTest, AddAllStoresEveryStepOrNone) {
    StepStore store(connection);
    std::unordered_set<std::string> seen;
    const std::vector<StepRecord> steps = {Step("11", "x"), Step("12", "y"), Step("13", "z")};
    // Refused by what the file holds at the moment of the write.
    EXPECT_FALSE(store.AddAll(steps, [&](const std::unordered_set<std::string>& orders) {
        seen = orders;
        return false;
    }));
    EXPECT_EQ(seen, (std::unordered_set<std::string>{"01", "02", "03"}));
    EXPECT_EQ(Stored(), (QStringList{"01 A", "02 B", "03 C"}));
    // A failure at the third step takes the first two back.
    db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON record_table WHEN NEW.Serialnumber = '13' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // RAISE(ABORT) undoes only the statement that failed and leaves a transaction open with its
    // earlier rows. Steps 11 and 12 disappear only if the store itself rolls back.
    try {
        store.AddAll(steps, [](const auto&) { return true; });
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.ErrorText(), "refused");
    }
    EXPECT_EQ(Stored(), (QStringList{"01 A", "02 B", "03 C"}));
    db.Exec("DROP TRIGGER refuse");
    EXPECT_TRUE(store.AddAll(steps, [](const auto&) { return true; }));
    // These six rows have rowids 1 to 6, as the inserts taken back left no gap. The next step
    // therefore gets 7.
    EXPECT_EQ(Stored(), (QStringList{"01 A", "02 B", "03 C", "11 x", "12 y", "13 z"}));
    // The store is usable after all of it: no transaction left open.
    EXPECT_EQ(store.Add(Step("14", "w")), 7);
}

// The test defined after main runs too: tests register themselves during static initialisation,
// before main is entered.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(StepStoreTest, AReadInPartsLetsAWriterThroughAndNeverMixesTwoStatesOfTheFile) {
    // Makes seven rows, which in parts of two are read as 2, 2, 2 and 1, with three waits in
    // between.
    for (int i = 4; i <= 7; ++i)
        db.AddStep({QStringLiteral("0%1").arg(i), QStringLiteral("S%1").arg(i), "1", "2", "0", "单击鼠标\\0",
                    "左键\\1"});
    // The case that writes a setting is an UPDATE, which would change nothing without a row to
    // hit.
    db.Exec("INSERT INTO configuration_table (program_name) VALUES ('before')");
    // What another program does before each part but the first (parts of 2 rows: 4 parts), what the
    // read then gives, and how often it gave way.
    struct Case {
        const char* meanwhile;
        // part counts the waits of the whole read and does not go back to 1 when the read starts
        // again. A test such as part == 1 therefore fires once.
        std::function<void(const TestDatabase&, int part)> change;
        QStringList rows;
        int waits;
    };
    // Each line is the id, the place in the list, the stored order and the title. Place and order
    // are equal until a step is removed.
    const QStringList all = {"1 01 01 A",  "2 02 02 B",  "3 03 03 C", "4 04 04 S4",
                             "5 05 05 S5", "6 06 06 S6", "7 07 07 S7"};
    QStringList firstRenamed = all;
    firstRenamed[0] = "1 01 01 renamed";
    const Case cases[] = {
        {"nothing", [](const TestDatabase&, int) {}, all, 3},
        // The writer comes in between two parts, on a connection of its own that would wait for
        // the whole read were it one: the read starts again and shows the file after the write.
        {"a setting written",
         [](const TestDatabase& d, int part) {
             // The steps are untouched, but any write to the file makes the read start again: one
             // wait before the change, then three for the full read.
             if (part == 1)
                 d.Exec("UPDATE configuration_table SET program_name = 'during'");
         },
         all, 1 + 3},
        {"a step already read renamed",
         [](const TestDatabase& d, int part) {
             // At the second wait rows 1 to 4 have been read. Going on from there would mix the
             // old title of row 1 with later rows from the new state.
             if (part == 2)
                 d.Exec("UPDATE record_table SET Str_title = 'renamed' WHERE rowid = 1");
         },
         firstRenamed, 2 + 3},
        {"a step removed and one added at the end",
         [](const TestDatabase& d, int part) {
             // Without row 2, the step with id 3 moves up to place 02 but keeps its order 03. The
             // added row gets rowid 8, one above the highest.
             if (part == 3)
                 d.Exec("DELETE FROM record_table WHERE rowid = 2;"
                        "INSERT INTO record_table VALUES ('08','S8','1','2','0','单击鼠标\\0','左键\\1')");
         },
         {"1 01 01 A", "3 02 03 C", "4 03 04 S4", "5 04 05 S5", "6 05 06 S6", "7 06 07 S7", "8 07 08 S8"},
         3 + 3},
        // A file that changes before every part: after a few starts the rest is read in one go.
        {"a write before every part",
         [](const TestDatabase& d, int) { d.Exec("UPDATE record_table SET Str_x_axis = Str_x_axis + 1"); },
         all, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        int waits = 0;
        int part = 0;
        StepStore store(connection);
        // The callback runs between two parts, and its true tells the read to go on.
        const PackedStepRows rows = store.ReadRows(2, [&] {
            ++waits;
            c.change(db, ++part);
            return true;
        });
        QStringList read;
        for (std::size_t row = 0; row < rows.Size(); ++row)
            read << QStringLiteral("%1 %2 %3 %4")
                        .arg(rows.Id(row))
                        .arg(QString::fromUtf8(rows.Column(row, 0).data(),
                                               qsizetype(rows.Column(row, 0).size())))
                        .arg(QString::fromUtf8(rows.Column(row, 1).data(),
                                               qsizetype(rows.Column(row, 1).size())))
                        .arg(QString::fromUtf8(rows.Column(row, 2).data(),
                                               qsizetype(rows.Column(row, 2).size())));
        EXPECT_EQ(read, c.rows);
        EXPECT_EQ(waits, c.waits);
        // The mark must belong to the state the rows came from. One left over from a start that
        // was given up would report a change here.
        EXPECT_FALSE(store.ChangedSinceRead());
        // Back to the state each case starts from.
        db.Exec("DELETE FROM record_table WHERE rowid = 8");
        db.Exec("UPDATE record_table SET Str_title = 'A' WHERE rowid = 1");
        db.Exec("UPDATE record_table SET Str_x_axis = '1'");
        // The row goes back under its explicit rowid 2. Left to SQLite, it would get a number
        // after the last one and stand at the end of the list.
        if (db.Column("SELECT count(*) FROM record_table WHERE rowid = 2") == QStringList{"0"})
            db.Exec(
                "INSERT INTO record_table (rowid, Serialnumber, Str_title, Str_x_axis, Str_y_axis, "
                "Str_delay, "
                "Str_execution, Str_implement_way) VALUES (2,'02','B','1','2','0','单击鼠标\\0','左键\\1')");
    }
    // The setting is not put back between cases, so "during" shows that the write really got
    // through in the middle of a read.
    EXPECT_EQ(db.Column("SELECT program_name FROM configuration_table"), QStringList{"during"});
}

TEST_F(StepStoreTest, AReadInPartsThatIsToldToStopGivesNothing) {
    StepStore store(connection);
    int parts = 0;
    // Three rows in parts of one need two waits, and the second returns false. The two rows
    // already read are dropped, so the caller never takes a partial list for the whole.
    EXPECT_EQ(store.ReadRows(1, [&] { return ++parts < 2; }).Size(), 0u);
    EXPECT_EQ(parts, 2);
    // Without a callback nothing can stop the read, and the store still works after the one that
    // was given up.
    EXPECT_EQ(store.ReadRows(1).Size(), 3u);
}
