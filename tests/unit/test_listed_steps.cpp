// The list's reading and order without a window: a view that records what it is told, and a real
// database file, read at once or beside on a connection of its own.
#include "controllers/ListedSteps.h"
#include "storage/Connection.h"
#include "storage/StepStore.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace {
using Events = std::vector<std::string>;

struct View final : IStepListView {
    void ShowRows(PackedStepRows shown) override {
        events.push_back("rows " + std::to_string(shown.Size()));
        rows = std::move(shown);
    }
    void ClearRows() override {
        events.emplace_back("clear");
        rows.Clear();
    }
    void ClearSelection() override { events.emplace_back("no selection"); }
    void ReorderRows(const std::vector<std::size_t>& order) override {
        events.emplace_back("reorder");
        rows.Reorder(order);
    }
    std::size_t ShownRowCount() const override { return rows.Size(); }
    int ShownColumnCount() const override { return 8; }
    std::string_view CellText(std::size_t row, int column) const override { return rows.Column(row, column); }
    void EnableWindow(bool enabled) override { events.emplace_back(enabled ? "enabled" : "disabled"); }
    void SayReadError(const QString& text) override {
        events.emplace_back("error");
        errors << text;
    }

    PackedStepRows rows;
    Events events;
    QStringList errors;
};

class ListedStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection.Open(db.Path());
        Renew();
    }
    // A new store and list on the same file, as at start-up.
    void Renew() {
        listed.reset();
        view = View();
        store = std::make_unique<StepStore>(connection);
        listed = std::make_unique<ListedSteps>(connection, *store, view, [this] { return importing; });
    }
    // Steps from..from+n-1 after those stored, with their number as order and title.
    void Fill(int n, int from = 1) {
        // Put together by hand: QString::arg would take the format's "%02" for a place of its own.
        db.Exec(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT ") + QString::number(from) +
                QStringLiteral(" UNION ALL SELECT i + 1 FROM k WHERE i < ") + QString::number(from + n - 1) +
                QStringLiteral(") INSERT INTO record_table SELECT printf('%02d', i), 'step ' || i, i % 1920, "
                               "i % 1080, '0', '单击鼠标\\0', '左键\\1' FROM k"));
    }
    // Load as start-up and an import's end run it.
    void LoadBeside() {
        listed->ReadingLongListBeside([this] { listed->Load(); });
    }
    void WaitWhileLoading() {
        QElapsedTimer waited;
        waited.start();
        while (listed->Loading() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(listed->Loading());
    }
    // Events of the event loop handled for a while (a read's late end among them).
    static void Spin(int ms) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::string Cell(std::size_t row, int column) const { return std::string(view.rows.Column(row, column)); }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> texts;
        for (std::size_t row = 0; row < view.rows.Size(); ++row)
            texts.push_back(Cell(row, column));
        return texts;
    }

    TestDatabase db;
    Connection connection;
    std::unique_ptr<StepStore> store;
    View view;
    bool importing = false;
    std::unique_ptr<ListedSteps> listed;
};
} // namespace

TEST_F(ListedStepsTest, AShortListIsReadAtOnceAndALongOneBesideWhenAsked) {
    struct Case {
        int steps;
        bool beside; // read as at start-up or after an import
        bool inBackground;
    };
    for (const Case c : {Case{10, false, false}, Case{10, true, false}, Case{10000, true, false},
                         Case{10001, false, false}, Case{10001, true, true}, Case{30000, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.steps << (c.beside ? " beside" : ""));
        db.Exec("DELETE FROM record_table");
        Fill(c.steps);
        Renew();
        if (c.beside)
            LoadBeside();
        else
            listed->Load();
        const std::string shown = "rows " + std::to_string(c.steps);
        EXPECT_EQ(listed->Loading(), c.inBackground);
        if (c.inBackground) {
            EXPECT_EQ(view.events, (Events{"clear", "disabled"}));
            EXPECT_TRUE(view.rows.Empty());
            EXPECT_FALSE(listed->InLoadOrder());
            WaitWhileLoading();
            EXPECT_EQ(view.events, (Events{"clear", "disabled", "enabled", shown}));
        } else {
            EXPECT_EQ(view.events, (Events{"clear", shown}));
        }
        EXPECT_TRUE(listed->InLoadOrder());
        ASSERT_EQ(view.rows.Size(), static_cast<std::size_t>(c.steps));
        // In the order of the load numbers as text, each row with its own texts.
        EXPECT_EQ(Cell(0, 0), "01");
        EXPECT_EQ(Cell(9, 0), "10");
        if (c.steps >= 100) {
            EXPECT_EQ(Cell(10, 0), "100");
            EXPECT_EQ(Cell(10, 2), "step 100");
        }
        // The read beside the window counts as a read of the file as it stood: nothing changed since.
        view.events.clear();
        listed->Load();
        EXPECT_EQ(view.events, Events{"no selection"});
        EXPECT_TRUE(view.errors.isEmpty());
    }
}

TEST_F(ListedStepsTest, TheWindowComesBackAfterALongReadUnlessAnImportRuns) {
    Fill(10001);
    for (const bool duringImport : {false, true}) {
        SCOPED_TRACE(duringImport);
        Renew();
        importing = duringImport;
        LoadBeside();
        ASSERT_TRUE(listed->Loading());
        WaitWhileLoading();
        const Events expected = duringImport ? Events{"clear", "disabled", "rows 10001"}
                                             : Events{"clear", "disabled", "enabled", "rows 10001"};
        EXPECT_EQ(view.events, expected);
    }
}

TEST_F(ListedStepsTest, AReadAtOnceWaitsForTheOneBesideAndShowsAStepAddedMeanwhile) {
    Fill(20000);
    // Added while the read beside runs, or after it ended but before its list was shown.
    for (const bool afterItsEnd : {false, true}) {
        SCOPED_TRACE(afterItsEnd);
        db.Exec("DELETE FROM record_table WHERE Serialnumber = '20001'");
        Renew();
        LoadBeside();
        ASSERT_TRUE(listed->Loading());
        if (afterItsEnd)
            QThread::msleep(500); // the read ends; its end is not handled, as no event is
        Fill(1, 20001);
        listed->Load();
        EXPECT_FALSE(listed->Loading());
        ASSERT_EQ(view.rows.Size(), 20001u);
        ASSERT_EQ(view.events.size(), 6u);
        // The read beside may have met the new step or not: the list read once more holds it.
        EXPECT_EQ(Events(view.events.begin(), view.events.begin() + 3),
                  (Events{"clear", "disabled", "enabled"}));
        EXPECT_EQ(Events(view.events.begin() + 4, view.events.end()), (Events{"clear", "rows 20001"}));
        std::vector<std::string> added;
        for (std::size_t row = 0; row < view.rows.Size(); ++row)
            if (Cell(row, 1) == "20001")
                added.push_back(Cell(row, 2));
        EXPECT_EQ(added, std::vector<std::string>{"step 20001"});
        // The read's own end, handled now, changes nothing.
        Spin(100);
        EXPECT_EQ(view.events.size(), 6u);
        EXPECT_EQ(view.rows.Size(), 20001u);
    }
}

TEST_F(ListedStepsTest, AtExitAReadBesideEndsWithoutBeingShown) {
    Fill(50000);
    const std::function<void()> ways[] = {[this] { listed->StopRead(); }, [this] { listed.reset(); }};
    for (const auto& stop : ways) {
        Renew();
        LoadBeside();
        ASSERT_TRUE(listed->Loading());
        stop();
        EXPECT_TRUE(!listed || !listed->Loading());
        Spin(200);
        EXPECT_EQ(view.events, (Events{"clear", "disabled"}));
        EXPECT_TRUE(view.rows.Empty());
    }
}

TEST_F(ListedStepsTest, ALoadReadsOnlyWhenTheListMayDifferFromTheFile) {
    struct Case {
        const char* between;
        std::function<void()> act;
        bool reads;
    };
    const StepRecord step{"07", "added", "1", "2", "0", "单击鼠标\\0", "左键\\1"};
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a header click beside the columns", [this] { listed->SortByColumn(8); }, false},
        {"another program wrote",
         [this] {
             db.AddStep({"07", "s", "1", "2", "0", "", ""});
         },
         true},
        {"this store wrote", [this, &step] { store->Add(step); }, true},
        {"a header click", [this] { listed->SortByColumn(2); }, true},
        {"a sort by order", [this] { listed->SortByOrder(); }, true},
        {"an import on its own connection", [this] { listed->ReadAgain(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        db.Exec("DELETE FROM record_table");
        Fill(3);
        Renew();
        listed->Load();
        c.act();
        view.events.clear();
        listed->Load();
        const std::size_t stored = db.Column("SELECT count(*) FROM record_table").front().toULongLong();
        EXPECT_EQ(view.events,
                  c.reads ? (Events{"clear", "rows " + std::to_string(stored)}) : Events{"no selection"});
        EXPECT_TRUE(listed->InLoadOrder());
    }
}

TEST_F(ListedStepsTest, AFailedReadLeavesAnEmptyListSaysWhyAndIsReadAgain) {
    Fill(3);
    listed->Load();
    db.Exec("ALTER TABLE record_table RENAME TO hidden");
    view.events.clear();
    listed->Load();
    EXPECT_EQ(view.events, (Events{"clear", "clear", "error"}));
    EXPECT_EQ(view.errors.size(), 1);
    EXPECT_FALSE(view.errors.value(0).isEmpty());
    EXPECT_TRUE(view.rows.Empty());
    EXPECT_FALSE(listed->InLoadOrder());
    db.Exec("ALTER TABLE hidden RENAME TO record_table");
    view.events.clear();
    listed->Load();
    EXPECT_EQ(view.events, (Events{"clear", "rows 3"}));
}

TEST_F(ListedStepsTest, HeaderClicksAlternateTheirDirectionOverEveryColumn) {
    // Titles in the code page of simplified Chinese: 啊 (B0A1) before 一 (D2BB), unlike their code points.
    for (const auto& [order, title, x] :
         {std::tuple{"02", "一", "100"}, {"10", "啊", "20"}, {"01", "b", "3"}, {"9", "a", "400"}})
        db.AddStep({order, title, x, "1", "0", "", ""});
    listed->Load();
    struct Click {
        int column;
        int directionAfter;
        std::vector<std::string> texts; // of the column after the click; empty: the order unchanged
    };
    const std::vector<std::string> unchanged;
    const Click clicks[] = {
        {1, -1, {"9", "10", "02", "01"}},   // the first click sorts descending
        {3, +1, {"100", "20", "3", "400"}}, // then ascending, as text
        {2, -1, {"一", "啊", "b", "a"}},    // descending in the code page
        {-1, +1, unchanged},                // beside the columns: only the direction flips
        {8, -1, unchanged},
        {2, +1, {"a", "b", "啊", "一"}},
        {0, -1, {"04", "03", "02", "01"}},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.column);
        const std::vector<std::string> earlier = Column(0);
        listed->SortByColumn(click.column);
        EXPECT_EQ(listed->SortDirection(), click.directionAfter);
        if (click.texts.empty())
            EXPECT_EQ(Column(0), earlier);
        else
            EXPECT_EQ(Column(click.column), click.texts);
    }
    // Load numbers moved with their rows: row 0 is the step stored last.
    EXPECT_EQ(Cell(0, 2), "a");
}

TEST_F(ListedStepsTest, SortingAnEmptyListStillFlipsTheDirection) {
    listed->Load();
    listed->SortByColumn(2);
    EXPECT_EQ(listed->SortDirection(), -1);
    listed->SortByColumn(2);
    EXPECT_EQ(listed->SortDirection(), +1);
    EXPECT_TRUE(view.rows.Empty());
}

TEST_F(ListedStepsTest, TheSortByOrderIsAscendingAndTheRowsByOrderLeaveTheListAsItIs) {
    for (const char* order : {"02", "10", "01", "9"})
        db.AddStep({order, "s", "1", "2", "0", "", ""});
    listed->Load();
    // Places of the rows by order: 01 (row 2), 02 (row 0), 10 (row 1), 9 (row 3).
    EXPECT_EQ(listed->RowsByOrder(), (std::vector<std::size_t>{2, 0, 1, 3}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"02", "10", "01", "9"}));
    EXPECT_TRUE(listed->InLoadOrder());
    for (const int directionBefore : {-1, +1}) {
        SCOPED_TRACE(directionBefore);
        if (listed->SortDirection() != directionBefore)
            listed->SortByColumn(-1);
        listed->SortByOrder();
        EXPECT_EQ(Column(1), (std::vector<std::string>{"01", "02", "10", "9"}));
        EXPECT_EQ(listed->SortDirection(), -1); // the next header click sorts ascending too
        EXPECT_FALSE(listed->InLoadOrder());
    }
    listed->SortByColumn(1);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"01", "02", "10", "9"}));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
