// The list's actions and the editor's outcomes without a window: a view that records what it is told
// in the order it is told it, the real editor, list, test click and transfer over a real database
// file, and the cycle on the fake clock.
#include "controllers/ExecutionCycle.h"
#include "controllers/ListActions.h"
#include "controllers/ListTransfer.h"
#include "controllers/ListedSteps.h"
#include "controllers/StepRows.h"
#include "controllers/TestClick.h"
#include "storage/Connection.h"
#include "storage/StepStore.h"
#include "support/FakeClock.h"
#include "support/TestDatabase.h"
#include "support/fake/FakePointer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace {
using Events = std::vector<std::string>;

// Matches the text AskYesNo records: "ask ", the caption, ": ", then the question. The caption
// comes first here although the call passes it second.
const std::string kConfirm = "ask 温馨提示!: 是否确认删除？";
// Expected wherever a move, an update or a delete finds its step changed in the file since the
// list was read.
const std::string kFileChanged =
    "say 注意：数据文件已被其他程序修改，未作任何更改。列表已重新载入，请重新选择！";
// SQLite's own message for a write on a read-only connection, expected to reach the user
// unaltered.
const std::string kReadOnly = "say attempt to write a readonly database";

// The window as the list, the editor and the list's actions see it: the rows, their selection, the
// editor's fields and combos, and everything it is told, as text.
struct Window final : IStepListView, IStepRows, IStepEditorView, IListActionsView {
    // IStepListView: a new list has no selection; a selection moves with its row.
    void ShowRows(PackedStepRows shown) override {
        // Recorded before the move on the next line, while shown still holds its rows to be
        // counted.
        events.push_back("rows " + std::to_string(shown.Size()));
        rows = std::move(shown);
        selected.clear();
    }
    // Leaves no event, so a reload shows up in the expectations just by its "rows N".
    void ClearRows() override {
        rows.Clear();
        selected.clear();
    }
    void ClearSelection() override { selected.clear(); }
    // order[place] is the old index of the row now shown at place. With 03, 01, 02 sorted upwards
    // the order is {1, 2, 0}; a selected row 2 (the step 02) is found at place 1, so the selection
    // becomes {1}.
    void ReorderRows(const std::vector<std::size_t>& order) override {
        events.emplace_back("sorted");
        rows.Reorder(order);
        // Collected in a set of its own: changing selected in place would mix old indexes with new
        // ones.
        std::set<int> moved;
        for (std::size_t place = 0; place < order.size(); ++place)
            if (selected.count(static_cast<int>(order[place])))
                moved.insert(static_cast<int>(place));
        selected = moved;
    }
    std::size_t ShownRowCount() const override { return rows.Size(); }
    int ShownColumnCount() const override { return 8; }
    std::string_view CellText(std::size_t row, int column) const override { return rows.Column(row, column); }
    void EnableWindow(bool) override {}
    void SayReadError(const QString& text) override { events.push_back("read error " + text.toStdString()); }

    // IStepRows
    std::size_t RowCount() const override { return rows.Size(); }
    StepRow RowAt(std::size_t row) const override { return rows.Row(row); }

    // IStepEditorView, and the reset both controllers ask for: the list read again, the fields
    // emptied, the combos on their first choices.
    EditorTexts EditorFieldTexts() const override { return fields; }
    // Fixed texts that do not follow combos. What a test sets in combos therefore shows in the
    // recorded positions, not in the step that is stored.
    std::pair<std::string, std::string> EditorChoices() const override { return {"双击鼠标\\1", "右键\\0"}; }
    // "reset" is recorded before the list is loaded, so a reload gives "reset", "rows N". Load
    // shows the rows again when the file has changed; with an unchanged file "reset" stands alone.
    void ResetEditor() override {
        events.emplace_back("reset");
        listed->Load();
        fields = {};
        // Set directly instead of through ResetCombos, so that "combos reset" in the events means
        // the controller asked for that by itself.
        combos = {0, 1};
    }

    // IListActionsView
    int TopSelectedRow() const override { return selected.empty() ? -1 : *selected.begin(); }
    // Takes the first match and replaces the whole selection with it. Without a match the
    // selection stays as it was and the event says so.
    void SelectRowWhere(const std::function<bool(const StepRow&)>& match) override {
        for (std::size_t row = 0; row < rows.Size(); ++row)
            if (match(rows.Row(row))) {
                selected = {static_cast<int>(row)};
                events.push_back("select " + std::string(rows.Column(row, 1)));
                return;
            }
        events.emplace_back("select nothing");
    }
    // Kept as a state and not as an event, so menu updates never appear among the expected events.
    void ShowMenuStates(const ListMenuStates& states) override { menu = states; }
    void ClearEditor() override {
        events.emplace_back("clear");
        fields = {};
    }
    void ResetCombos() override {
        events.emplace_back("combos reset");
        combos = {0, 1};
    }
    // The fields are joined by commas in the editor's order, as in "put 4,新,10,20,0".
    void PutEditorTexts(const EditorTexts& texts) override {
        events.push_back("put " + QStringList(texts.begin(), texts.end()).join(',').toStdString());
        fields = texts;
    }
    std::pair<int, int> EditorComboPositions() const override { return combos; }
    void PutEditorComboPositions(std::pair<int, int> positions) override {
        events.push_back("combos " + std::to_string(positions.first) + " " +
                         std::to_string(positions.second));
        combos = positions;
    }
    static std::string Name(EditorControl control) {
        switch (control) {
        case EditorControl::Order:
            return "Order";
        case EditorControl::Content:
            return "Content";
        case EditorControl::Update:
            return "Update";
        }
        // Reached just for a value outside the three cases; it keeps the function returning
        // something on every path.
        return "?";
    }
    void EnableEditorControl(EditorControl control, bool enabled) override {
        events.push_back(Name(control) + (enabled ? " on" : " off"));
    }
    void FocusEditorControl(EditorControl control) override { events.push_back("focus " + Name(control)); }
    void SayListAction(const QString& text) override { events.push_back("say " + text.toStdString()); }
    // Stands in for a modal question. The event is recorded first, then whileAsked runs whatever
    // happens while the question is open, and the answer is given last, so events caused meanwhile
    // follow the question.
    bool AskYesNo(const QString& text, const QString& caption) override {
        events.push_back("ask " + caption.toStdString() + ": " + text.toStdString());
        if (whileAsked)
            whileAsked();
        return answer;
    }
    // Returns fileName as it stands; while it is empty, the dialog counts as cancelled.
    QString ListFileToSave(const QString& title, const QString& filter) override {
        events.push_back("save? " + title.toStdString() + " | " + filter.toStdString());
        return fileName;
    }
    QString ListFileToOpen(const QString& title, const QString& filter) override {
        events.push_back("open? " + title.toStdString() + " | " + filter.toStdString());
        return fileName;
    }

    // Not owned. Open points it at the new list before anything can ask for a reset, because
    // ResetEditor dereferences it.
    ListedSteps* listed = nullptr;
    PackedStepRows rows;
    std::set<int> selected;
    EditorTexts fields;
    std::pair<int, int> combos{0, 1};
    ListMenuStates menu;
    bool answer = true;
    // Optional: run by AskYesNo before it answers, to change the state under a caller that is
    // waiting for the reply.
    std::function<void()> whileAsked;
    QString fileName;
    Events events;
};

// Wires the real controllers to one recording window. A test calls Open itself, after any change
// to the stored steps, and one with several cases calls Close between them; the database, clock,
// pointer, window and cycle live on across those calls.
class ListActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stored 03, 01, 02: the list shows them so; in order, 01 is first and 03 last.
        db.AddStep({"03", "c", "1", "1", "0", "单击鼠标\\0", "左键\\1"}); // id 1
        db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"}); // id 2
        db.AddStep({"02", "b", "2", "2", "0", "双击鼠标\\1", "右键\\0"}); // id 3
    }
    // The controllers on the file, the list read as at start-up, nothing told yet.
    void Open(Connection::Access access = Connection::Access::ReadWrite) {
        // The connection must be open before the store and the controllers are built on it.
        connection.Open(db.Path(), access);
        store = std::make_unique<StepStore>(connection);
        // The callback uses transfer, which is created further down. It must not be called before
        // then, which is why the first Load waits until everything exists.
        listed = std::make_unique<ListedSteps>(connection, *store, window,
                                               [this] { return transfer->Importing(); });
        window.listed = listed.get();
        editor = std::make_unique<StepEditor>(*store, window, window);
        transfer = std::make_unique<ListTransfer>(
            connection, [] { return std::string("10"); }, [this] { return cycle.Running(); });
        // What the test click has to say goes to the same recorder, so an unexpected message would
        // show up among the events.
        testClick = std::make_unique<TestClick>(
            cycle, clock, unavailable, [this](const QString& text) { window.SayListAction(text); },
            [] { return BatchOptions{}; });
        actions =
            std::make_unique<ListActions>(*editor, *listed, *testClick, *transfer, cycle, window, window);
        listed->Load();
        // Drops the "rows 3" of the first load, so that expectations start with the action under
        // test.
        window.events.clear();
    }
    // The controllers gone and the file closed, for the next Open.
    void Close() {
        // The cycle belongs to the fixture and outlives the controllers; left running, it would
        // carry over into the next case.
        cycle.stop();
        // Goes first because it refers to the editor, the list, the test click and the transfer.
        // The store goes after its users, and the connection is closed last.
        actions.reset();
        testClick.reset();
        editor.reset();
        listed.reset();
        transfer.reset();
        store.reset();
        connection.Close();
    }
    // Finds a row by its order number as shown, whatever the current sorting; -1 if no row has it.
    int RowOf(const std::string& order) const {
        for (std::size_t row = 0; row < window.rows.Size(); ++row)
            if (window.rows.Column(row, 1) == order)
                return static_cast<int>(row);
        return -1;
    }
    // An order that is not listed selects {-1}, which TopSelectedRow reports just like an empty
    // selection.
    void Select(const std::string& order) { window.selected = {RowOf(order)}; }
    std::string SelectedTitle() const {
        const int top = window.TopSelectedRow();
        return top < 0 ? std::string() : window.RowAt(static_cast<std::size_t>(top)).record.Str_title;
    }
    // Every stored step with its id: "id:order:title".
    QStringList Stored() const {
        // Read from the database and not from the window's rows, so it shows what was really
        // written.
        return db.Column("SELECT rowid||':'||Serialnumber||':'||Str_title FROM record_table ORDER BY rowid");
    }
    // Hands over the events and empties the record, so each check covers what happened since the
    // last one. Calls that ignore the result throw the events away.
    Events Told() {
        Events told;
        std::swap(told, window.events);
        return told;
    }
    // Runs the event loop until the view has been told something (a transfer's end) or 10 s went by.
    void WaitForWord() {
        // Measured in real time, not on the fake clock, since a transfer ends through the event
        // loop. The record must be empty beforehand or the wait ends at once. Waiting for Loading
        // as well lets the "rows N" after a "reset" arrive before the check.
        QElapsedTimer waited;
        waited.start();
        while ((window.events.empty() || listed->Loading()) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void StartCycle() {
        cycle.start(10, {});
        // A fatal assertion leaves just this helper: the calling test goes on after the failure.
        ASSERT_TRUE(cycle.Running());
    }

    // Members are destroyed in reverse order of declaration. Each controller is declared after
    // what it refers to, so a test may end without Close; cycle likewise follows the pointer,
    // clock and window it is built on.
    TestDatabase db;
    FakeClock clock;
    FakePointer pointer;
    Window window;
    ExecutionCycle cycle{pointer, clock, window};
    std::optional<QString> unavailable;
    Connection connection;
    std::unique_ptr<StepStore> store;
    std::unique_ptr<ListedSteps> listed;
    std::unique_ptr<StepEditor> editor;
    std::unique_ptr<ListTransfer> transfer;
    std::unique_ptr<TestClick> testClick;
    std::unique_ptr<ListActions> actions;
};

// Needs seven characters, given to the members by position: up, down, test, copy, delete, export,
// import. Flags writes them in the same order, so the two must change together.
ListMenuStates States(const char* flags) {
    const auto on = [flags](int i) { return flags[i] == '1'; };
    return {on(0), on(1), on(2), on(3), on(4), on(5), on(6)};
}
// The inverse of States, as text, so that a failure shows all entries at once: "1011111" is
// everything but moving down.
std::string Flags(const ListMenuStates& s) {
    std::string out;
    for (const bool on : {s.moveUp, s.moveDown, s.test, s.copy, s.remove, s.exportList, s.importList})
        out += on ? '1' : '0';
    return out;
}
} // namespace

TEST_F(ListActionsTest, TheMenuFollowsTheRowsPlaceInOrderAndTheCycle) {
    Open();
    // The expected states go by the order number, not by the place on screen. Sorted downwards,
    // row 0 is 03: it is shown first but has nothing after it in order, so "down" is off and "up"
    // is on. With {2, 0} selected the top row 0 is 03 again, hence the same result.
    const struct {
        const char* what;
        std::set<int> selected; // rows of the list as stored: 03, 01, 02
        bool sortedDescending;  // by a click on the order's header: 03, 02, 01
        bool running;
        const char* states; // up, down, test, copy, delete, export, import
    } cases[] = {
        {"the first by order", {1}, false, false, "0111111"},
        {"the last by order", {0}, false, false, "1011111"},
        {"in the middle", {2}, false, false, "1111111"},
        {"none selected", {}, false, false, "0000011"},
        {"two selected: the top one counts", {2, 0}, false, false, "1011111"},
        {"shown first, last by order", {0}, true, false, "1011111"},
        {"shown last, first by order", {2}, true, false, "0111111"},
        {"while the cycle runs", {2}, false, true, "0000000"},
        {"while it runs, none selected", {}, false, true, "0000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        listed->ReadAgain(); // the stored order, whatever the case before did
        listed->Load();
        if (c.sortedDescending) {
            listed->SortByColumn(1);
            if (listed->SortDirection() > 0) // that click sorted ascending; the next one descends
                listed->SortByColumn(1);
            // Row numbers in the sorted cases mean nothing unless the list really is shown as 03,
            // 02, 01.
            ASSERT_EQ(window.rows.Column(0, 1), "03");
        }
        // Set after loading and sorting: a load clears the selection and a sort moves it along
        // with its rows.
        window.selected = c.selected;
        if (c.running)
            StartCycle();
        // Starts with every entry on, so an UpdateMenu that reported nothing would fail each case
        // that expects an entry off.
        window.menu = States("1111111");
        actions->UpdateMenu();
        EXPECT_EQ(Flags(window.menu), c.states);
        cycle.stop();
        window.events.clear();
    }
}

// Each place keeps its id and order number and takes the other's step; the list is then shown by
// order with the moved step selected.
TEST_F(ListActionsTest, AMoveSwapsWithTheNeighbourInOrderAndSelectsTheMovedStep) {
    Open();
    // Each move starts from the result of the one before. First b goes from 02 to 01 and a takes
    // 02; then b moves down again, which restores the start; then b swaps with c at 03. The ids 1,
    // 2, 3 keep the orders 03, 01, 02 throughout.
    const struct {
        const char* order; // of the row the move is made on
        int direction;
        QStringList stored;
        Events told;
    } moves[] = {
        {"02", -1, {"1:03:c", "2:01:b", "3:02:a"}, {"reset", "rows 3", "sorted", "select 01"}},
        {"01", +1, {"1:03:c", "2:01:a", "3:02:b"}, {"reset", "rows 3", "sorted", "select 02"}},
        {"02", +1, {"1:03:b", "2:01:a", "3:02:c"}, {"reset", "rows 3", "sorted", "select 03"}},
        {"03", +1, {"1:03:b", "2:01:a", "3:02:c"}, {}}, // the last one: nothing below
        {"01", -1, {"1:03:b", "2:01:a", "3:02:c"}, {}}, // the first one: nothing above
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(std::string(m.order) + (m.direction < 0 ? " up" : " down"));
        Select(m.order);
        // Remembered by title because the order number stays with the place while the title
        // travels with the step.
        const std::string title = SelectedTitle();
        actions->Move(m.direction);
        EXPECT_EQ(Stored(), m.stored);
        EXPECT_EQ(Told(), m.told);
        EXPECT_EQ(SelectedTitle(), title) << "the moved step stays selected";
    }

    // Without a selection or while the cycle runs: nothing.
    window.selected.clear();
    actions->Move(-1);
    // 02 has a neighbour on both sides, so the running cycle is the one thing that can stop this
    // move.
    Select("02");
    StartCycle();
    actions->Move(-1);
    cycle.stop();
    EXPECT_EQ(Stored(), (QStringList{"1:03:b", "2:01:a", "3:02:c"}));
    EXPECT_EQ(Told(), Events{});

    // Changed by another program since the list was read: nothing written, said, the list read again.
    db.Exec("UPDATE record_table SET Str_title = 'elsewhere' WHERE rowid = 3");
    // The window still holds the title read earlier, so the move starts from an outdated row.
    Select("03");
    actions->Move(-1);
    EXPECT_EQ(Stored(), (QStringList{"1:03:b", "2:01:a", "3:02:elsewhere"}));
    EXPECT_EQ(Told(), (Events{kFileChanged, "reset", "rows 3"}));
}

TEST_F(ListActionsTest, ACopyTakesTheNextFreeOrderAndIsSelectedByIt) {
    // With the table emptied the ids start again at 1, so the three steps below get 1 to 3 and the
    // copy gets 4.
    db.Exec("DELETE FROM record_table");
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    db.AddStep({"05", "b", "7", "8", "2", "双击鼠标\\1", "右键\\0"});
    db.AddStep({"1.5", "c", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    Open();
    Select("01");
    actions->Copy();
    // The new number is one above the highest whole one, 05. The gap from 02 to 04 is not filled,
    // and 1.5 does not count towards it.
    EXPECT_EQ(Stored().last(), "4:06:a");
    // Sorted by order as text: 01, 05, 06, 1.5.
    EXPECT_EQ(Told(), (Events{"reset", "rows 4", "sorted", "select 06"}));
    // Counted from 0: third among 01, 05, 06, 1.5.
    EXPECT_EQ(window.TopSelectedRow(), 2);
    EXPECT_EQ(SelectedTitle(), "a");

    StartCycle();
    actions->Copy();
    cycle.stop();
    window.selected.clear();
    actions->Copy();
    EXPECT_EQ(Stored().size(), 4);
    EXPECT_EQ(Told(), Events{});
}

TEST_F(ListActionsTest, TheTestClickWaitsForTheMenuAndIsRefusedWhileTheCycleRuns) {
    Open();
    Select("02");
    StartCycle();
    actions->Test();
    EXPECT_FALSE(testClick->Waiting());
    cycle.stop();
    window.selected.clear();
    actions->Test();
    EXPECT_FALSE(testClick->Waiting());
    // The clock moves on only after the cycle was stopped, so a recorded click could come from
    // nothing but a test click that should have been refused.
    clock.Advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(pointer.events.empty());

    Select("02");
    actions->Test();
    EXPECT_TRUE(testClick->Waiting());
    clock.Advance(std::chrono::milliseconds(150));
    // Fatal, because front() on an empty container is undefined.
    ASSERT_FALSE(pointer.events.empty());
    // 02 is the one step stored at 2, 2; the others are at 1, 1, so the point tells which row was
    // used.
    EXPECT_EQ(pointer.events.front().point, (ScreenPoint{2, 2})); // the selected row's step
    EXPECT_EQ(Told(), Events{});
}

TEST_F(ListActionsTest, AnAddShowsEachOutcomeInItsOrder) {
    // Typed numbers are compared in their stored form: "2" clashes with 02, "7" with 07. A clash
    // in the list is refused without a write; one that only the file knows comes to light at the
    // write, after the first reset. When the write fails, that reset has already emptied the
    // editor, so the typed texts and combo positions are put back.
    const struct {
        const char* what;
        EditorTexts fields;
        bool running;
        bool readOnly;
        const char* addedElsewhere; // an order number another program stored meanwhile
        Events told;
        int stored;
    } cases[] = {
        {"an empty field",
         {"4", "新", "10", "20", ""},
         false,
         false,
         nullptr,
         {"say 注意：相关信息不能为空!", "Update off", "Order on", "focus Order"},
         3},
        {"an empty field while the cycle runs",
         {"", "新", "10", "20", "0"},
         true,
         false,
         nullptr,
         {"say 注意：相关信息不能为空!", "Update off", "Order off", "focus Order"},
         3},
        {"a number the list holds",
         {"2", "新", "10", "20", "0"},
         false,
         false,
         nullptr,
         {"say 注意：已存在此项编号，请重新输入新值！谢谢！", "reset"},
         3},
        {"a number the file holds",
         {"7", "新", "10", "20", "0"},
         false,
         false,
         "07",
         // The editor's reset before the write reads the file, the refusal's reads it again.
         {"reset", "rows 4", "say 注意：已存在此项编号，请重新输入新值！谢谢！", "reset", "rows 4"},
         4},
        {"a write that fails",
         {"4", "新", "10", "20", "0"},
         false,
         true,
         nullptr,
         {"reset", kReadOnly, "put 4,新,10,20,0", "combos 1 0"},
         3},
        {"done",
         {"4", "新", "10", "20", "0"},
         false,
         false,
         nullptr,
         {"reset", "say 添加成功!", "reset", "rows 4", "sorted"},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.readOnly ? Connection::Access::ReadOnly : Connection::Access::ReadWrite);
        // Stored after Open has loaded the list, so the list does not know the number yet.
        if (c.addedElsewhere)
            db.AddStep({c.addedElsewhere, "别人的", "1", "2", "0", "单击鼠标\\0", "左键\\1"});
        if (c.running)
            StartCycle();
        window.fields = c.fields;
        // Differs from the {0, 1} of a reset, so "combos 1 0" proves that the earlier positions
        // were restored.
        window.combos = {1, 0};
        actions->Add();
        EXPECT_EQ(Told(), c.told);
        EXPECT_EQ(Stored().size(), c.stored);
        Close();
        // SetUp runs once for the whole test, so each case must put the three steps back itself;
        // whatever was added has an id above 3.
        db.Exec("DELETE FROM record_table WHERE rowid > 3");
    }
}

TEST_F(ListActionsTest, AnUpdateShowsEachOutcomeInItsOrder) {
    // An update is allowed while the cycle runs; the difference is that Order stays disabled
    // afterwards. On success the rows are shown again without a "reset", and a failed write leaves
    // the editor untouched.
    const struct {
        const char* what;
        EditorTexts fields;
        bool running;
        bool readOnly;
        bool changedElsewhere;
        Events told;
        QString storedTitle; // of the step updated, "02"
    } cases[] = {
        {"an empty field",
         {"02", "", "5", "6", "0"},
         false,
         false,
         false,
         {"say 注意：相关信息不能为空!", "focus Content"},
         "b"},
        {"changed by another program",
         {"02", "新", "5", "6", "0"},
         false,
         false,
         true,
         {kFileChanged, "reset", "rows 3"},
         "elsewhere"},
        {"a write that fails", {"02", "新", "5", "6", "0"}, false, true, false, {kReadOnly}, "b"},
        {"done",
         {"02", "新", "5", "6", "0"},
         false,
         false,
         false,
         {"rows 3", "Update off", "clear", "Order on", "combos reset"},
         "新"},
        {"done while the cycle runs",
         {"02", "新", "5", "6", "0"},
         true,
         false,
         false,
         {"rows 3", "Update off", "clear", "Order off", "combos reset"},
         "新"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db.Exec("UPDATE record_table SET Str_title = 'b' WHERE rowid = 3");
        Open(c.readOnly ? Connection::Access::ReadOnly : Connection::Access::ReadWrite);
        // Must come before the change below: the editor then holds the step as it was, and the
        // update can notice that the file differs.
        editor->Select(window.RowAt(static_cast<std::size_t>(RowOf("02"))));
        if (c.changedElsewhere)
            db.Exec("UPDATE record_table SET Str_title = 'elsewhere' WHERE rowid = 3");
        if (c.running)
            StartCycle();
        window.fields = c.fields;
        actions->Update();
        EXPECT_EQ(Told(), c.told);
        // Id 3 is the step 02, checked in the file whatever the window shows.
        EXPECT_EQ(db.Column("SELECT Str_title FROM record_table WHERE rowid = 3"),
                  QStringList{c.storedTitle});
        Close();
    }
}

TEST_F(ListActionsTest, ADeleteAsksThenShowsEachOutcomeInItsOrder) {
    // The running cycle counts twice: before the question, where nothing is asked at all, and
    // after a yes, where a cycle started meanwhile still prevents the delete.
    const struct {
        const char* what;
        bool selected;
        bool runningBefore;
        bool answer;
        bool startedWhileAsked; // F2 or a command while the question is open
        bool readOnly;
        bool changedElsewhere;
        Events told;
        int stored;
    } cases[] = {
        {"nothing selected", false, false, true, false, false, false, {}, 3},
        {"while the cycle runs", true, true, true, false, false, false, {}, 3},
        {"answered no", true, false, false, false, false, false, {kConfirm}, 3},
        {"a cycle started while asked", true, false, true, true, false, false, {kConfirm}, 3},
        {"changed by another program",
         true,
         false,
         true,
         false,
         false,
         true,
         {kConfirm, kFileChanged, "reset", "rows 3"},
         3},
        {"a write that fails", true, false, true, false, true, false, {kConfirm, kReadOnly}, 3},
        {"done", true, false, true, false, false, false, {kConfirm, "reset", "rows 2"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db.Exec("UPDATE record_table SET Str_title = 'b' WHERE rowid = 3");
        Open(c.readOnly ? Connection::Access::ReadOnly : Connection::Access::ReadWrite);
        window.selected.clear();
        if (c.selected)
            Select("02");
        if (c.changedElsewhere)
            db.Exec("UPDATE record_table SET Str_title = 'elsewhere' WHERE rowid = 3");
        if (c.runningBefore)
            StartCycle();
        window.answer = c.answer;
        // Holds c by reference, which is enough because Delete calls it within the same turn of
        // the loop. It is set anew for each case.
        window.whileAsked = [this, &c] {
            if (c.startedWhileAsked)
                StartCycle();
        };
        actions->Delete();
        EXPECT_EQ(Told(), c.told);
        EXPECT_EQ(Stored().size(), c.stored);
        Close();
        // Replaces the deleted step. Ids 1 and 2 remain, so the new row gets id 3, the one the
        // statements above address.
        if (Stored().size() < 3)
            db.AddStep({"02", "b", "2", "2", "0", "双击鼠标\\1", "右键\\0"});
    }
}

TEST_F(ListActionsTest, ExportAndImportAskForTheFileAndSayTheResult) {
    Open();
    QTemporaryDir files;
    const std::string dialog = " | CSV 文件 (*.csv);;所有文件 (*)";
    // Cancelled: nothing written.
    actions->ExportList();
    // fileName is still empty, so the dialog was asked and then cancelled.
    EXPECT_EQ(Told(), Events{"save? 导出列表" + dialog});
    // Refused while the cycle runs, before any dialog.
    StartCycle();
    actions->ExportList();
    actions->ImportList();
    EXPECT_EQ(Told(), Events{});
    cycle.stop();

    // Both dialogs answer with this path, so the imports below read the file just exported.
    window.fileName = files.filePath("列表.csv");
    actions->ExportList();
    EXPECT_EQ(Told(), (Events{"save? 导出列表" + dialog})); // the answer comes at the export's end
    WaitForWord();
    EXPECT_EQ(Told(), (Events{"say 已导出 3 个步骤到文件：" + window.fileName.toStdString()}));
    ASSERT_TRUE(QFile::exists(window.fileName));

    // The same orders again are refused; once they are gone, the import is said, and then the list is
    // read again.
    actions->ImportList();
    // Also empties the record, without which WaitForWord would return at once.
    Told(); // the question
    WaitForWord();
    EXPECT_EQ(Told(), (Events{"say 导入失败，未导入任何步骤。\n第2行：顺序 03 在列表中已存在"}));
    db.Exec("DELETE FROM record_table");
    // Brings the list in line with the emptied table; the events of this load are dropped by the
    // next line.
    listed->Load();
    Told();
    actions->ImportList();
    EXPECT_EQ(Told(), (Events{"open? 导入列表" + dialog}));
    WaitForWord();
    EXPECT_EQ(Told(), (Events{"say 已导入 3 个步骤。", "reset", "rows 3"}));
    // The steps come back in the order they were stored in before the export, not sorted by
    // number.
    EXPECT_EQ(db.Column("SELECT Serialnumber FROM record_table ORDER BY rowid"),
              (QStringList{"03", "01", "02"}));
}

int main(int argc, char** argv) {
    // Must exist before the tests run, since WaitForWord turns its event loop. No GUI application
    // is needed because the window is a plain struct.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
