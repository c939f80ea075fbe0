// The step editor without a window: fields and combos that a test fills, the list as the store read
// it, and the database file that decides.
#include "controllers/StepEditor.h"
#include "controllers/StepRows.h"
#include "rules/Texts.h"
#include "storage/Connection.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// The list as last read. It does not follow the file by itself, which lets a test change the file
// behind the editor's back.
struct Rows final : IStepRows {
    std::size_t RowCount() const override { return rows.size(); }
    StepRow RowAt(std::size_t row) const override { return rows[row]; }
    std::vector<StepRow> rows;
};

// Hands out whatever fields and choices the test has set, and counts the resets.
struct View final : IStepEditorView {
    EditorTexts EditorFieldTexts() const override { return fields; }
    std::pair<std::string, std::string> EditorChoices() const override { return choices; }
    void ResetEditor() override {
        ++resets;
        // The hook runs inside the reset, so a test can look at the file or empty the fields in
        // the middle of an Add.
        if (onReset)
            onReset();
    }
    EditorTexts fields;
    // Differs from the single left click of the steps in the database, so a row written from the
    // editor can be told from one that was left alone.
    std::pair<std::string, std::string> choices{"双击鼠标\\1", "右键\\0"};
    int resets = 0;
    std::function<void()> onReset;
};

// Passes the length along, as a string_view need not end in a null character.
QString Said(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Keeps a database file, a connection with its store, and the editor on top. The members are
// destroyed in reverse order, the editor before the store and the store before the connection.
class StepEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Written through the test database before the editor's connection opens. The gap between
        // 02 and 05 leaves numbers free for the adds.
        for (const char* order : {"01", "02", "05"})
            db.AddStep({order, "步骤", "1", "2", "0", "单击鼠标\\0", "左键\\1"});
        Open(Connection::Access::ReadWrite);
    }
    void Open(Connection::Access access) {
        // The editor is built on the store and the store on the connection, so they are taken down
        // in that order before the connection is closed and opened again.
        editor.reset();
        store.reset();
        if (connection.State() != 0)
            connection.Close();
        connection.Open(db.Path(), access);
        store = std::make_unique<StepStore>(connection);
        // Needs the new store, and fills the list before the editor is built on it.
        Read();
        editor = std::make_unique<StepEditor>(*store, rows, view);
    }
    // The list as the file holds it now.
    void Read() {
        rows.rows.clear();
        // The ids come along because a step is later found in the file by what the list holds. The
        // row number is the size before the push plus one, so the first row is 1.
        for (StoredStep& step : store->ReadAll())
            rows.rows.push_back({std::to_string(rows.rows.size() + 1), std::move(step.record), step.id});
    }
    // Reads through the test database, not the editor's connection, and so shows what is in the
    // file. Each row becomes one string of order, title, x and click kind, in rowid order.
    QStringList Stored() const {
        return db.Column(
            "SELECT Serialnumber || ' ' || Str_title || ' ' || Str_x_axis || ' ' || Str_execution "
            "FROM record_table ORDER BY rowid");
    }

    TestDatabase db;
    Connection connection;
    std::unique_ptr<StepStore> store;
    Rows rows;
    View view;
    std::unique_ptr<StepEditor> editor;
};
using Kind = EditOutcome::Kind;
} // namespace

TEST_F(StepEditorTest, AnAddIsRefusedForAnEmptyFieldOrATakenNumber) {
    const struct {
        EditorTexts fields;
        Kind kind;
        std::string_view message;
        int resets; // the editor is reset only on the way to the file
    } cases[] = {
        {{"3", "新", "10", "20", ""}, Kind::Incomplete, Texts::kFieldsEmpty, 0},
        {{"", "新", "10", "20", "0"}, Kind::Incomplete, Texts::kFieldsEmpty, 0},
        {{"2", "新", "10", "20", "0"}, Kind::Taken, Texts::kOrderExists, 0}, // "2" is stored as "02"
        {{"05", "新", "10", "20", "0"}, Kind::Taken, Texts::kOrderExists, 0},
    };
    for (const auto& c : cases) {
        view.fields = c.fields;
        // The counter runs on over the cases, so each one starts it at zero.
        view.resets = 0;
        const EditOutcome outcome = editor->Add();
        EXPECT_EQ(outcome.kind, c.kind) << c.fields[0].toStdString();
        EXPECT_EQ(outcome.message, Said(c.message));
        EXPECT_EQ(view.resets, c.resets);
        EXPECT_EQ(editor->Values(), c.fields); // the values taken
    }
    // Still the three steps of the set-up: no refused add reached the file.
    EXPECT_EQ(Stored().size(), 3);
}

TEST_F(StepEditorTest, AnAddResetsTheEditorThenStoresWhatWasTaken) {
    view.fields = {"3", "新", "10", "20", "0"};
    // The reset empties the fields before the write: what is stored is what was taken.
    view.onReset = [this] {
        // At the reset the file still holds three steps, which proves that the reset comes before
        // the write.
        EXPECT_EQ(Stored().size(), 3);
        view.fields = {};
    };
    const EditOutcome outcome = editor->Add();
    EXPECT_EQ(outcome.kind, Kind::Done);
    EXPECT_EQ(outcome.message, Said(Texts::kAdded));
    EXPECT_EQ(outcome.order, "03");
    EXPECT_EQ(view.resets, 1);
    // Title and x come from the values taken before the fields were emptied, and the click kind
    // from the view's choices.
    EXPECT_EQ(Stored().back(), "03 新 10 双击鼠标\\1");
}

TEST_F(StepEditorTest, TheFileDecidesWhetherANumberIsTaken) {
    db.AddStep({"07", "别人的", "1", "2", "0", "单击鼠标\\0", "左键\\1"}); // not in the list
    view.fields = {"7", "新", "10", "20", "0"};
    // The list holds only 01, 02 and 05, so the check against it passes and the editor is reset
    // once; the refusal then comes from the file.
    const EditOutcome outcome = editor->Add();
    EXPECT_EQ(outcome.kind, Kind::Taken);
    EXPECT_EQ(outcome.message, Said(Texts::kOrderExists));
    EXPECT_EQ(view.resets, 1);
    EXPECT_EQ(Stored().size(), 4);
}

TEST_F(StepEditorTest, AFailedWriteKeepsTheValuesAndSaysWhy) {
    // Reading still works on such a connection, so the list is filled as usual and only the write
    // fails.
    Open(Connection::Access::ReadOnly);
    view.fields = {"3", "新", "10", "20", "0"};
    const EditOutcome outcome = editor->Add();
    EXPECT_EQ(outcome.kind, Kind::DatabaseError);
    // The text comes from the database, so only its presence is checked, not its wording.
    EXPECT_FALSE(outcome.message.isEmpty());
    EXPECT_EQ(editor->Values(), (EditorTexts{"3", "新", "10", "20", "0"}));
    EXPECT_EQ(Stored().size(), 3);
}

TEST_F(StepEditorTest, AnUpdateWritesTheSelectedStepWhileTheFileHoldsIt) {
    editor->Select(rows.rows[1]);
    EXPECT_EQ(editor->SelectedId(), rows.rows[1].id);
    view.fields = {"99", "改", "30", "40", "1"}; // the order number is not written
    EXPECT_EQ(editor->Update().kind, Kind::Done);
    EXPECT_EQ(Stored()[1], "02 改 30 双击鼠标\\1");

    // Changed by another program since: nothing written.
    db.Exec("UPDATE record_table SET Str_title = '别人' WHERE Serialnumber = '05'");
    editor->Select(rows.rows[2]);
    const EditOutcome changed = editor->Update();
    EXPECT_EQ(changed.kind, Kind::Changed);
    EXPECT_EQ(changed.message, Said(Texts::kFileChanged));
    EXPECT_EQ(Stored()[2], "05 别人 1 单击鼠标\\0");

    view.fields[2] = "";
    EXPECT_EQ(editor->Update().kind, Kind::Incomplete);
    rows.rows.clear();
    // All fields are filled again, so the refusal that follows is due to the empty list and not to
    // a missing value.
    view.fields[2] = "30";
    const EditOutcome empty = editor->Update(); // nothing listed to update
    EXPECT_EQ(empty.kind, Kind::Incomplete);
    EXPECT_EQ(empty.message, Said(Texts::kFieldsEmpty));
}

TEST_F(StepEditorTest, DeleteSwapAndCopyWriteOnlyWhatTheListShowed) {
    // The highest order is 05, so the copy becomes 06 and takes over the other values of step 01.
    EXPECT_EQ(editor->Copy(rows.rows[0]).order, "06"); // after the highest
    EXPECT_EQ(Stored().back(), "06 步骤 1 单击鼠标\\0");
    Read();
    // The list still shows x as 1. Copy, swap and delete each compare with the file first, so all
    // three are refused until the list is read again.
    db.Exec("UPDATE record_table SET Str_x_axis = '9' WHERE Serialnumber = '01'");
    EXPECT_EQ(editor->Copy(rows.rows[0]).kind, Kind::Changed);
    EXPECT_EQ(editor->Swap(rows.rows[0], rows.rows[1]).kind, Kind::Changed);
    EXPECT_EQ(editor->Delete(rows.rows[0]).kind, Kind::Changed);
    Read();
    // Gives the two steps different titles; with their different x values it is then visible which
    // contents moved.
    db.Exec("UPDATE record_table SET Str_title = '二' WHERE Serialnumber = '02'");
    Read();
    EXPECT_EQ(editor->Swap(rows.rows[0], rows.rows[1]).kind, Kind::Done);
    // Step 01 had x 9 and step 02 the new title. After the swap the contents have changed places,
    // while 01 and 02 stay where they were.
    EXPECT_EQ(Stored()[0], "01 二 1 单击鼠标\\0"); // each place keeps its number
    EXPECT_EQ(Stored()[1], "02 步骤 9 单击鼠标\\0");
    Read();
    // Index 3 is the copy with the number 06, so the file is back to three steps.
    EXPECT_EQ(editor->Delete(rows.rows[3]).kind, Kind::Done);
    EXPECT_EQ(Stored().size(), 3);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
