// The step editor of the real window: adding, updating and deleting steps, pointer capture, the
// input and timing rules, the compact view and the colours.
#include "support/WindowFixture.h"
#include "support/fake/FakeCaptureSurface.h"

#include <QInputMethodEvent>
#include <functional>

namespace {
const QString kEmpty = "注意：相关信息不能为空!";
const QString kExists = "注意：已存在此项编号，请重新输入新值！谢谢！";
const QString kDelayRefused = "注意:延时秒数应小于执行秒数,否则程序无法执行!";

class Editing : public WindowFixture {
protected:
    // Types into an edit as a person does; Chinese text arrives through the input method.
    void Type(int id, const QString& text) {
        QWidget* edit = dlg->Control(id);
        edit->setFocus();
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, c.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(edit, &commit);
            }
        }
    }
    // Points at a screen position and captures it with two presses of button 1012.
    void Capture(int x, int y) {
        Pointer().position = {x, y};
        Click(Idc::Capture);
        clock.Advance(std::chrono::milliseconds(100)); // one capture tick
        Click(Idc::Capture);
    }
    void FillEditor(const QString& order, const QString& content, int x, int y, const QString& delay) {
        Type(Idc::Order, order);
        Type(Idc::Content, content);
        Capture(x, y);
        Type(Idc::Delay, delay);
    }
    QStringList EditorTexts() const {
        return {Text(Idc::Order), Text(Idc::Content), Text(Idc::X), Text(Idc::Y), Text(Idc::Delay)};
    }
    QStringList StoredRows() const {
        return db.Column(
            "SELECT Serialnumber||'|'||Str_title||'|'||Str_x_axis||'|'||Str_y_axis||'|'||"
            "Str_delay||'|'||Str_execution||'|'||Str_implement_way FROM record_table ORDER BY rowid");
    }
    QColor TextColour(int id, QPalette::ColorRole role = QPalette::Text) const {
        return dlg->Control(id)->palette().color(QPalette::Active, role);
    }
};
} // namespace

TEST_F(Editing, AddStoresTheStepSortsTheListAndEmptiesTheEditor) {
    db.AddStep({"07", "later", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start();
    FillEditor("5", "点这里", 640, 360, "3");
    Ctl<QComboBox>(Idc::ClickKind)->setCurrentIndex(1);
    Ctl<QComboBox>(Idc::Button)->setCurrentIndex(0);
    Click(Idc::Add);
    EXPECT_EQ(boxes.texts, QStringList{"添加成功!"});
    EXPECT_EQ(StoredRows(),
              (QStringList{"07|later|1|1|0|单击鼠标\\0|左键\\1", "05|点这里|640|360|3|双击鼠标\\1|右键\\0"}));
    EXPECT_EQ(ColumnTexts(1), (QStringList{"05", "07"})); // sorted by order
    EXPECT_EQ(ColumnTexts(0), (QStringList{"02", "01"})); // load numbers keep the stored order
    EXPECT_EQ(EditorTexts(), QStringList(5, ""));
    EXPECT_EQ(Ctl<QComboBox>(Idc::ClickKind)->currentIndex(), 0);
    EXPECT_EQ(Ctl<QComboBox>(Idc::Button)->currentIndex(), 1);
}

TEST_F(Editing, AddRefusesEmptyFieldsAndDuplicateOrders) {
    db.AddStep({"05", "five", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start();
    // An empty field: the message, nothing written, the typed texts stay.
    Type(Idc::Order, "6");
    Type(Idc::Content, "x");
    Click(Idc::Add);
    EXPECT_EQ(boxes.texts, QStringList{kEmpty});
    EXPECT_EQ(Text(Idc::Order), "6");
    EXPECT_EQ(Text(Idc::Content), "x");
    EXPECT_EQ(dlg->focusWidget(), dlg->Control(Idc::Order));
    Click(Idc::Initialize);
    // "5" and "05" are the stored 05; "005" is not.
    for (const QString order : {"5", "05"}) {
        boxes.texts.clear();
        FillEditor(order, "dup", 1, 2, "0");
        Click(Idc::Add);
        EXPECT_EQ(boxes.texts, QStringList{kExists}) << qPrintable(order);
        EXPECT_EQ(EditorTexts(), QStringList(5, "")); // the refusal clears the editor
    }
    boxes.texts.clear();
    FillEditor("005", "ok", 1, 2, "0");
    Click(Idc::Add);
    EXPECT_EQ(boxes.texts, QStringList{"添加成功!"});
    EXPECT_EQ(db.Column("SELECT Serialnumber FROM record_table ORDER BY rowid"), (QStringList{"05", "005"}));
}

// The file decides whether an order number is free, not the list the window read earlier: another
// program's "08" stops the window's "8" (both would be stored as 08), and the list then shows the file.
TEST_F(Editing, AddChecksTheOrderAgainstTheFileNotTheList) {
    db.AddStep({"05", "five", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start();
    db.AddStep({"08", "by another program", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    FillEditor("8", "mine", 1, 2, "0");
    Click(Idc::Add);
    EXPECT_EQ(boxes.texts, QStringList{kExists});
    EXPECT_EQ(db.Column("SELECT Serialnumber||Str_title FROM record_table ORDER BY rowid"),
              (QStringList{"05five", "08by another program"}));
    EXPECT_EQ(ColumnTexts(1), (QStringList{"05", "08"})) << "the list as the file holds it";
}

TEST_F(Editing, UpdateChangesTheClickedRecordAfterASortAndNeverItsOrder) {
    Settings("10");
    Start();
    for (const QString order : {"02", "01"}) {
        FillEditor(order, "step " + order, 10, 20, "1");
        Click(Idc::Add);
    }
    ASSERT_EQ(ColumnTexts(1), (QStringList{"01", "02"}));
    ClickRow(0);                         // step 01, stored second
    EXPECT_EQ(dlg->SelectedStepId(), 2); // the second stored step
    EXPECT_FALSE(dlg->Control(Idc::Order)->isEnabled());
    Ctl<QLineEdit>(Idc::Content)->clear();
    Type(Idc::Content, "changed");
    Ctl<QLineEdit>(Idc::Delay)->clear();
    Type(Idc::Delay, "4");
    boxes.texts.clear();
    Click(Idc::Update);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(StoredRows(), (QStringList{"02|step 02|10|20|1|单击鼠标\\0|左键\\1",
                                         "01|changed|10|20|4|单击鼠标\\0|左键\\1"}));
    EXPECT_EQ(ColumnTexts(1), (QStringList{"02", "01"})); // stored order again
    EXPECT_EQ(EditorTexts(), QStringList(5, ""));
    EXPECT_FALSE(dlg->Control(Idc::Update)->isEnabled());
    EXPECT_TRUE(dlg->Control(Idc::Order)->isEnabled());
    // An empty field is refused.
    ClickRow(0);
    Ctl<QLineEdit>(Idc::Content)->clear();
    Click(Idc::Update);
    EXPECT_EQ(boxes.texts, QStringList{kEmpty});
    EXPECT_EQ(StoredRows().size(), 2);
}

TEST_F(Editing, DeleteAsksAndOnlyYesDeletes) {
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    db.AddStep({"02", "b", "2", "2", "0", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start();
    const auto doubleClickRow = [&](int row) {
        QTreeView* view = dlg->StepList();
        const QPoint at = view->visualRect(dlg->StepModel()->index(row, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    };
    boxes.answers = {false};
    doubleClickRow(0);
    EXPECT_EQ(boxes.texts, QStringList{"温馨提示!: 是否确认删除？"});
    EXPECT_EQ(StoredRows().size(), 2);
    EXPECT_EQ(Text(Idc::Content), "a"); // the row stays in the editor
    boxes.texts.clear();
    boxes.answers = {true};
    doubleClickRow(0);
    EXPECT_EQ(db.Column("SELECT Serialnumber FROM record_table"), QStringList{"02"});
    EXPECT_EQ(ColumnTexts(0), QStringList{"01"}); // renumbered
    EXPECT_EQ(EditorTexts(), QStringList(5, ""));
    // A double click on empty space does nothing.
    QTreeView* view = dlg->StepList();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, view->viewport()->height() - 5));
    EXPECT_EQ(StoredRows().size(), 1);
}

// A cycle started while the question is open (F2 or a command reach the window under the box) has
// locked the list: the answer deletes nothing, and the editor stays locked.
TEST_F(Editing, ACycleStartedWhileDeleteAsksLeavesTheListAlone) {
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    db.AddStep({"02", "b", "2", "2", "0", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start();
    QTreeView* view = dlg->StepList();
    const QPoint at = view->visualRect(dlg->StepModel()->index(0, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    boxes.answers = {true};
    boxes.whileOpen = [&] {
        boxes.whileOpen = nullptr;
        HotKeys().Press(2);
    };
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(dlg->Cycle().SwitchedOn());
    EXPECT_EQ(StoredRows().size(), 2);
    for (const int id : {Idc::Order, Idc::Content, Idc::X, Idc::Add, Idc::Update})
        EXPECT_FALSE(dlg->Control(id)->isEnabled()) << id;
}

// Where capture goes through an overlay, the overlay would take the pass's clicks: capture does not
// start while a cycle runs, and a cycle that starts ends it.
TEST_F(Editing, OverlayCaptureAndTheCycleExcludeEachOther) {
    auto* surface = new FakeCaptureSurface;
    platform->captureSurface.reset(surface);
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start();
    HotKeys().Press(1);
    surface->MoveTo({300, 200});
    clock.Advance(std::chrono::milliseconds(100));
    ASSERT_EQ(Text(Idc::X), "300");
    HotKeys().Press(2);
    EXPECT_TRUE(dlg->Cycle().SwitchedOn());
    EXPECT_FALSE(dlg->Now().capturing);
    EXPECT_FALSE(surface->IsShown());
    HotKeys().Press(1);
    EXPECT_FALSE(dlg->Now().capturing);
    EXPECT_FALSE(surface->IsShown());
    EXPECT_EQ(surface->shows, 1);
    HotKeys().Press(2); // stopped: capture works again
    HotKeys().Press(1);
    EXPECT_TRUE(dlg->Now().capturing && surface->IsShown());
}

TEST_F(Editing, AFailedWriteIsReportedAndNothingHalfWrittenIsShown) {
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start(Connection::Access::ReadOnly);
    boxes.texts.clear();
    FillEditor("2", "b", 5, 6, "1");
    Ctl<QComboBox>(Idc::ClickKind)->setCurrentIndex(1); // 双击鼠标
    Ctl<QComboBox>(Idc::Button)->setCurrentIndex(0);    // 右键
    Click(Idc::Add);
    EXPECT_EQ(boxes.texts, QStringList{"attempt to write a readonly database"});
    EXPECT_EQ(ColumnTexts(1), QStringList{"01"});
    EXPECT_EQ(EditorTexts(), (QStringList{"2", "b", "5", "6", "1"}));     // the typed step is not lost
    EXPECT_EQ(Ctl<QComboBox>(Idc::ClickKind)->currentText(), "双击鼠标"); // nor its two choices
    EXPECT_EQ(Ctl<QComboBox>(Idc::Button)->currentText(), "右键");
    boxes.texts.clear();
    ClickRow(0);
    Type(Idc::Content, "x");
    Click(Idc::Update);
    EXPECT_EQ(boxes.texts, QStringList{"attempt to write a readonly database"});
    boxes.texts.clear();
    boxes.answers = {true};
    QTest::mouseDClick(dlg->StepList()->viewport(), Qt::LeftButton, {},
                       dlg->StepList()->visualRect(dlg->StepModel()->index(0, 1)).center());
    EXPECT_EQ(boxes.texts.last(), "attempt to write a readonly database");
    EXPECT_EQ(StoredRows(), QStringList{"01|a|1|1|0|单击鼠标\\0|左键\\1"});
    EXPECT_EQ(ColumnTexts(1), QStringList{"01"});
    EXPECT_TRUE(dlg->isEnabled());
}

TEST_F(Editing, AStepChangedUnderTheWindowIsNeverOverwrittenOrDeletedInItsPlace) {
    // The list shows 01 A, 02 B, 03 C; then another program replaces the file with 01 X, 02 A, 03 B,
    // 04 C. An edit of the row shown as "02 B" must not land on A, which now stands in its place.
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"delete",
         [this] {
             boxes.answers = {true};
             const QPoint at = dlg->StepList()->visualRect(dlg->StepModel()->index(1, 1)).center();
             QTest::mouseClick(dlg->StepList()->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(dlg->StepList()->viewport(), Qt::LeftButton, {}, at);
         }},
        {"update", [this] {
             ClickRow(1);
             Type(Idc::Content, "!");
             Click(Idc::Update);
         }}};
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        db.Exec("DELETE FROM record_table; DELETE FROM configuration_table");
        for (const char* step : {"01|A", "02|B", "03|C"})
            db.AddStep({QString(step).section('|', 0, 0), QString(step).section('|', 1), "1", "1", "0",
                        "单击鼠标\\0", "左键\\1"});
        Settings("10");
        Start();
        ASSERT_EQ(ColumnTexts(2), (QStringList{"A", "B", "C"}));
        db.Exec("DELETE FROM record_table");
        for (const char* step : {"01|X", "02|A", "03|B", "04|C"})
            db.AddStep({QString(step).section('|', 0, 0), QString(step).section('|', 1), "1", "1", "0",
                        "单击鼠标\\0", "左键\\1"});
        const QStringList before = StoredRows();
        boxes.texts.clear();
        edit();
        EXPECT_EQ(StoredRows(), before) << "nothing is written";
        ASSERT_FALSE(boxes.texts.isEmpty());
        EXPECT_EQ(boxes.texts.last(),
                  "注意：数据文件已被其他程序修改，未作任何更改。列表已重新载入，请重新选择！");
        EXPECT_EQ(ColumnTexts(2), (QStringList{"X", "A", "B", "C"})) << "the list shows the file again";
        dlg.reset();
        connection.Close();
    }
}

TEST_F(Editing, CaptureFollowsThePointerAndTheEndingPressWritesOnceMore) {
    Settings("10");
    Start();
    Click(Idc::Capture);
    EXPECT_TRUE(dlg->Now().capturing);
    Pointer().position = {-1200, 35}; // a monitor left of the primary one
    clock.Advance(std::chrono::milliseconds(99));
    EXPECT_EQ(Text(Idc::X), "");                 // the first tick writes, 100 ms later
    clock.Advance(std::chrono::milliseconds(1)); // one capture tick
    EXPECT_EQ(Text(Idc::X), "-1200");
    EXPECT_EQ(Text(Idc::Y), "35");
    Pointer().position = {700, 400};
    clock.Advance(std::chrono::milliseconds(250)); // the timer ticks on
    EXPECT_EQ(Text(Idc::X), "700");
    // No window under the pointer: the ending press writes nothing and capture stays on.
    Pointer().position = {9, 9};
    Pointer().windowUnderPointer = false;
    Click(Idc::Capture);
    EXPECT_TRUE(dlg->Now().capturing);
    EXPECT_EQ(Text(Idc::X), "700");
    // Its timer stopped: the fields no longer follow the pointer, not even over a window.
    Pointer().windowUnderPointer = true;
    Pointer().position = {50, 60};
    clock.Advance(std::chrono::milliseconds(300));
    EXPECT_EQ(Text(Idc::X), "700");
    Pointer().position = {9, 9};
    Click(Idc::Capture);
    EXPECT_FALSE(dlg->Now().capturing);
    EXPECT_EQ(Text(Idc::X), "9");
    EXPECT_EQ(Text(Idc::Y), "9");
    // The caption never changes.
    EXPECT_EQ(Text(Idc::Capture), "鼠标捕获F1");
}

// Where the pointer cannot be read (Wayland), an overlay follows it: the fields follow it there, a
// click on it or the capture key ends capture at that point, Esc ends it with the fields as before.
TEST_F(Editing, CaptureThroughTheOverlayEndsByClickKeyOrEsc) {
    auto* surface = new FakeCaptureSurface;
    platform->captureSurface.reset(surface);
    Pointer().position = {5, 5}; // what the pointer cannot tell here must never be written
    Settings("10");
    Start();
    Ctl<QLineEdit>(Idc::X)->setText("11");
    Ctl<QLineEdit>(Idc::Y)->setText("22");

    const std::function<void()> ends[] = {
        [&] {
            surface->ClickAt({640, 360});
        },
        [&] {
            surface->MoveTo({640, 360});
            HotKeys().Press(1);
        },
    };
    for (const auto& end : ends) {
        Click(Idc::Capture);
        ASSERT_TRUE(surface->IsShown());
        clock.Advance(std::chrono::milliseconds(300));
        EXPECT_EQ(Text(Idc::X), "11") << "nothing known of the pointer yet";
        surface->MoveTo({-300, 90}); // a screen left of the first
        clock.Advance(std::chrono::milliseconds(100));
        EXPECT_EQ(Text(Idc::X), "-300");
        EXPECT_EQ(Text(Idc::Y), "90");
        end();
        EXPECT_FALSE(dlg->Now().capturing);
        EXPECT_FALSE(surface->IsShown());
        EXPECT_EQ(Text(Idc::X), "640");
        EXPECT_EQ(Text(Idc::Y), "360");
        surface->MoveTo({1, 2});
        clock.Advance(std::chrono::milliseconds(300));
        EXPECT_EQ(Text(Idc::X), "640") << "capture ended";
        Ctl<QLineEdit>(Idc::X)->setText("11");
        Ctl<QLineEdit>(Idc::Y)->setText("22");
    }

    Click(Idc::Capture);
    surface->MoveTo({900, 700});
    clock.Advance(std::chrono::milliseconds(100));
    EXPECT_EQ(Text(Idc::X), "900");
    surface->PressEsc();
    EXPECT_FALSE(dlg->Now().capturing);
    EXPECT_FALSE(surface->IsShown());
    EXPECT_EQ(Text(Idc::X), "11");
    EXPECT_EQ(Text(Idc::Y), "22");
    EXPECT_EQ(surface->shows, 3);
}

TEST_F(Editing, ThePeriodRuleRefusesNamingTheRowAndWritesEveryAcceptedChange) {
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    db.AddStep({"02", "b", "1", "1", "5", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start();
    Type(Idc::Content, "half typed"); // a step the user is writing
    auto* period = Ctl<QLineEdit>(Idc::Period);
    period->clear(); // 0 is not above row 1's delay of 0
    EXPECT_EQ(boxes.texts, QStringList{"注意:执行秒数应大于第1行延时秒数,否则程序无法执行！"});
    EXPECT_EQ(Setting("configure_values"), "10"); // nothing written
    EXPECT_FALSE(dlg->TimingValid());
    EXPECT_EQ(TextColour(Idc::Period), QColor(255, 0, 0));
    EXPECT_EQ(TextColour(Idc::Delay), QColor(255, 0, 0));
    boxes.texts.clear();
    Type(Idc::Period, "1");
    EXPECT_EQ(boxes.texts, QStringList{"注意:执行秒数应大于第2行延时秒数,否则程序无法执行！"});
    EXPECT_EQ(Text(Idc::Period), "1"); // kept
    boxes.texts.clear();
    Type(Idc::Period, "2");
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(Setting("configure_values"), "12");
    EXPECT_TRUE(dlg->TimingValid());
    EXPECT_EQ(TextColour(Idc::Period), QColor(0, 0, 0));
    Type(Idc::Period, "a");
    EXPECT_EQ(Text(Idc::Period), "12");
    EXPECT_EQ(Setting("configure_values"), "12");
    EXPECT_EQ(Text(Idc::Content), "half typed"); // what the user typed stays
}

TEST_F(Editing, TheDelayRuleRefusesADelayNotBelowThePeriodAndCleansTheText) {
    Settings("10");
    Start();
    Type(Idc::Delay, "9");
    EXPECT_TRUE(boxes.texts.isEmpty());
    Ctl<QLineEdit>(Idc::Delay)->clear();
    // Equal to the period is refused as the start of a run refuses it.
    Type(Idc::Delay, "10");
    EXPECT_EQ(boxes.texts, QStringList{kDelayRefused});
    EXPECT_EQ(Text(Idc::Delay), ""); // the refused text is emptied
    EXPECT_TRUE(dlg->TimingValid()); // the emptied field passed again
    Ctl<QLineEdit>(Idc::Delay)->clear();
    Type(Idc::Delay, "2x");
    EXPECT_EQ(Text(Idc::Delay), "2");
    // A negative period: the emptied field is not refused again and again.
    boxes.texts.clear();
    Ctl<QLineEdit>(Idc::Delay)->clear();
    Ctl<QLineEdit>(Idc::Period)->setText("-3"); // an empty list accepts it after cleaning: "3"
    EXPECT_EQ(Text(Idc::Period), "3");
}

TEST_F(Editing, TheFixedColoursOfThreeLabels) {
    Settings("10");
    Start();
    EXPECT_EQ(TextColour(Idc::CompactSwitch, QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(TextColour(Idc::KeyHelp, QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(TextColour(Idc::Note, QPalette::WindowText), QColor(34, 139, 34));
}

TEST_F(Editing, TheCompactViewHidesTheEditorAndIsRestoredAtTheNextStart) {
    Settings("10");
    Start();
    const int hidden[] = {
        Idc::Capture,     Idc::Initialize,   Idc::Add,     Idc::Update, Idc::Execute,    Idc::Cancel,
        Idc::OrderLabel,  Idc::ContentLabel, Idc::XLabel,  Idc::YLabel, Idc::DelayLabel, Idc::ClickKindLabel,
        Idc::ButtonLabel, Idc::Order,        Idc::Content, Idc::X,      Idc::Y,          Idc::Delay,
        Idc::Note,        Idc::ClickKind,    Idc::Button};
    const int kept[] = {Idc::StepList,  Idc::Period,  Idc::BatchClickKind, Idc::BatchMode, Idc::BatchButton,
                        Idc::Autostart, Idc::Seconds, Idc::CompactSwitch,  Idc::KeyHelp};
    EXPECT_EQ(dlg->StepList()->geometry(), QRect(QPoint(7, 7), QPoint(459, 159)));
    Click(Idc::CompactSwitch);
    EXPECT_EQ(Text(Idc::CompactSwitch), "↑显示控件↑");
    EXPECT_EQ(Setting("show_hidden"), "1");
    for (const int id : hidden)
        EXPECT_FALSE(dlg->Control(id)->isVisible()) << id;
    for (const int id : kept)
        EXPECT_TRUE(dlg->Control(id)->isVisible()) << id;
    EXPECT_EQ(dlg->StepList()->geometry(), QRect(QPoint(7, 7), QPoint(549, 199)));

    dlg.reset();
    connection.Close();
    Start();
    EXPECT_EQ(Text(Idc::CompactSwitch), "↑显示控件↑");
    EXPECT_FALSE(dlg->Control(Idc::Add)->isVisible());
    Click(Idc::CompactSwitch);
    EXPECT_EQ(Setting("show_hidden"), "0");
    for (const int id : hidden)
        EXPECT_TRUE(dlg->Control(id)->isVisible()) << id;
    EXPECT_EQ(dlg->StepList()->geometry(), QRect(QPoint(7, 7), QPoint(459, 159)));
}

POINTREL_UI_TEST_MAIN
