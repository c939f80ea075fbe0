// The step list's context menu in the real window: which items it offers when, and what each does to
// the stored steps (found by their ids), to the list and through the recording pointer; the list's
// export and import as a CSV file, with a table of bad files.
#include "support/WindowFixture.h"

#include "window/FileDialogs.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {
const QString kConfirm = "温馨提示!: 是否确认删除？";
const QString kRefused = "导入失败，未导入任何步骤。\n";

// File dialogs that answer with the names a test gives, and say what they were asked.
struct DialogAnswers {
    QString save, open;
    QStringList asked;
};
class AnsweringFileDialogs final : public IFileDialogs {
public:
    explicit AnsweringFileDialogs(DialogAnswers& answers) : m_answers(answers) {}
    QString SaveFileName(QWidget*, const QString& title, const QString& filter) override {
        m_answers.asked << title + " | " + filter;
        return m_answers.save;
    }
    QString OpenFileName(QWidget*, const QString& title, const QString& filter) override {
        m_answers.asked << title + " | " + filter;
        return m_answers.open;
    }

private:
    DialogAnswers& m_answers;
};

using Kind = FakePointer::Kind;
struct Ev {
    Kind kind;
    int x, y;
    PointerButton button;
    friend bool operator==(const Ev&, const Ev&) = default;
};

class StepMenu : public WindowFixture {
protected:
    void StartWith(const QString& period = "10") {
        Settings(period);
        Start();
        dlg->SetFileDialogs(std::make_unique<AnsweringFileDialogs>(dialogs));
        boxes.texts.clear();
    }
    QMenu* Menu() const { return dlg->StepMenu(); }
    // A right click on a row of the list, or below the last one with -1.
    void RightClick(int row) {
        QTreeView* view = dlg->StepList();
        const QPoint at = row >= 0 ? view->visualRect(dlg->StepModel()->index(row, 1)).center()
                                   : QPoint(10, view->viewport()->height() - 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    }
    QAction* Item(const QString& text) const {
        for (QAction* action : Menu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // Chooses an item with the mouse, as a person would: a disabled item does nothing.
    void Choose(const QString& text) {
        QAction* action = Item(text);
        ASSERT_TRUE(action) << text.toStdString();
        ASSERT_TRUE(Menu()->isVisible());
        QTest::mouseClick(Menu(), Qt::LeftButton, {}, Menu()->actionGeometry(action).center());
        Menu()->hide();
    }
    // Right click on the row, then the item.
    void OnRow(int row, const QString& text) {
        RightClick(row);
        Choose(text);
    }
    // The enabled state of each item, in the menu's order, as "text:1" or "text:0".
    QStringList ItemStates() const {
        QStringList out;
        for (const QAction* action : Menu()->actions())
            if (!action->isSeparator())
                out << action->text() + (action->isEnabled() ? ":1" : ":0");
        return out;
    }
    int RowOf(const QString& order) const { return static_cast<int>(ColumnTexts(1).indexOf(order)); }
    int SelectedRow() const {
        const QModelIndexList rows = dlg->StepList()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }
    // Every stored step with its id, in stored order: "id|order|content|x|y|delay|kind|button".
    QStringList Stored() const {
        return db.Column(
            "SELECT rowid||'|'||Serialnumber||'|'||Str_title||'|'||Str_x_axis||'|'||Str_y_axis||'|'||"
            "Str_delay||'|'||Str_execution||'|'||Str_implement_way FROM record_table ORDER BY rowid");
    }
    std::vector<Ev> Events() const {
        std::vector<Ev> out;
        for (const auto& e : static_cast<FakePointer&>(*platform->pointer).events)
            out.push_back(
                {e.kind, e.point.x, e.point.y, e.kind == Kind::Move ? PointerButton::Left : e.button});
        return out;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) const {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }
    void Import(const QString& path) {
        dialogs.open = path;
        RightClick(-1);
        Choose("导入列表…");
        // The import runs beside the window; its message comes at its end, and a long list is read
        // back after it.
        QElapsedTimer waited;
        waited.start();
        while ((dlg->Now().importing || dlg->ListLoading()) && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(dlg->Now().importing);
        ASSERT_FALSE(dlg->ListLoading());
    }

    DialogAnswers dialogs;
    QTemporaryDir files;
};

const QStringList kItems = {"上移", "下移",      "测试此步骤", "复制为新步骤",
                            "删除", "导出列表…", "导入列表…",  "关于 软件(&A)..."};

QStringList States(const QString& flags) {
    QStringList out;
    for (int i = 0; i < kItems.size(); ++i)
        out << kItems[i] + ":" + flags[i];
    return out;
}
} // namespace

TEST_F(StepMenu, ItsItemsFollowTheRowItOpensOnAndTheCycle) {
    // Stored 03, 01, 02: the list shows them so; in order, 01 is first and 03 last.
    db.AddStep({"03", "c", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    db.AddStep({"02", "b", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    StartWith();
    const struct {
        int row;
        QString states;
    } cases[] = {{1, "01111111"}, {0, "10111111"}, {2, "11111111"}, {-1, "00000111"}};
    for (const auto& c : cases) {
        RightClick(c.row);
        ASSERT_TRUE(Menu()->isVisible()) << c.row;
        EXPECT_EQ(ItemStates(), States(c.states)) << c.row;
        if (c.row >= 0) { // the menu's row is the one selected
            EXPECT_EQ(SelectedRow(), c.row);
        }
        Menu()->hide();
    }

    // From the keyboard, on the current row: the menu key and Shift+F10.
    dlg->StepList()->setFocus();
    for (const bool menuKey : {true, false}) {
        dlg->StepList()->setCurrentIndex(dlg->StepModel()->index(2, 0));
        dlg->StepList()->selectionModel()->clearSelection();
        if (menuKey) {
            QContextMenuEvent event(QContextMenuEvent::Keyboard, {}, dlg->StepList()->mapToGlobal(QPoint()));
            QApplication::sendEvent(dlg->StepList(), &event);
        } else {
            QTest::keyClick(dlg->StepList(), Qt::Key_F10, Qt::ShiftModifier);
        }
        ASSERT_TRUE(Menu()->isVisible()) << menuKey;
        EXPECT_EQ(SelectedRow(), 2);
        EXPECT_EQ(ItemStates(), States("11111111"));
        Menu()->hide();
    }

    // While the cycle runs the list is disabled; its menu still opens, with nothing to choose but the
    // about box.
    Click(Idc::Execute);
    ASSERT_TRUE(dlg->Cycle().Running());
    RightClick(1);
    ASSERT_TRUE(Menu()->isVisible());
    EXPECT_EQ(ItemStates(), States("00000001"));
    Choose("删除");
    EXPECT_TRUE(boxes.texts.isEmpty());
    // A cycle started while the menu is open turns its items off too.
    Click(Idc::Execute);
    RightClick(1);
    EXPECT_EQ(ItemStates(), States("01111111"));
    Click(Idc::Execute);
    EXPECT_EQ(ItemStates(), States("00000001"));
    Menu()->hide();
}

// A move exchanges the step's place with its neighbour's in the order numbers: each place keeps its id
// and order number and takes the other's step, so that a pass, which clicks in stored order, clicks the
// moved step earlier (or later) too.
TEST_F(StepMenu, MovingExchangesPlacesWithTheNeighbourInOrderAndKeepsTheStepSelected) {
    db.AddStep({"03", "c", "1", "1", "0", "单击鼠标\\0", "左键\\1"}); // id 1
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"}); // id 2
    db.AddStep({"02", "b", "2", "2", "0", "双击鼠标\\1", "右键\\0"}); // id 3
    StartWith();
    const auto stored = [&] {
        return db.Column("SELECT rowid||':'||Serialnumber||':'||Str_title FROM record_table ORDER BY rowid");
    };
    const auto selectedTitle = [&] {
        return SelectedRow() < 0 ? std::string() : dlg->StepModel()->Row(SelectedRow()).record.Str_title;
    };

    OnRow(RowOf("02"), "上移"); // b goes to a's place, a to b's
    EXPECT_EQ(stored(), (QStringList{"1:03:c", "2:01:b", "3:02:a"}));
    EXPECT_EQ(ColumnTexts(2), (QStringList{"b", "a", "c"})); // shown sorted by order
    EXPECT_EQ(selectedTitle(), "b");
    // The whole step moved, its click and button with it.
    EXPECT_EQ(
        db.Column("SELECT Str_x_axis||Str_execution||Str_implement_way FROM record_table WHERE rowid = 2"),
        QStringList{"2双击鼠标\\1右键\\0"});

    OnRow(SelectedRow(), "下移");
    EXPECT_EQ(stored(), (QStringList{"1:03:c", "2:01:a", "3:02:b"}));
    EXPECT_EQ(selectedTitle(), "b");
    OnRow(SelectedRow(), "下移");
    EXPECT_EQ(stored(), (QStringList{"1:03:b", "2:01:a", "3:02:c"}));
    EXPECT_EQ(ColumnTexts(2), (QStringList{"a", "c", "b"}));
    EXPECT_EQ(selectedTitle(), "b");
    OnRow(SelectedRow(), "下移"); // the last one: the item is off
    EXPECT_EQ(stored(), (QStringList{"1:03:b", "2:01:a", "3:02:c"}));
    EXPECT_TRUE(boxes.texts.isEmpty());

    // Another program changed the neighbour since the list was read: nothing is written, the window
    // says so and reloads.
    db.Exec("UPDATE record_table SET Str_title = 'elsewhere' WHERE rowid = 3");
    OnRow(RowOf("03"), "上移");
    EXPECT_EQ(stored(), (QStringList{"1:03:b", "2:01:a", "3:02:elsewhere"}));
    EXPECT_EQ(boxes.texts,
              QStringList{"注意：数据文件已被其他程序修改，未作任何更改。列表已重新载入，请重新选择！"});
    EXPECT_TRUE(ColumnTexts(2).contains("elsewhere"));
}

TEST_F(StepMenu, TheTestClickMovesAndClicksOnceAsAPassWouldOnceTheMenuIsGone) {
    db.AddStep({"01", "a", "300", "200", "5", "双击鼠标\\1", "左键\\1"});
    db.AddStep({"02", "b", "-5", "5000", "0", "单击鼠标\\0", "右键\\0"});
    StartWith();
    OnRow(0, "测试此步骤");
    EXPECT_TRUE(Events().empty()) << "the menu leaves the screen first";
    clock.Advance(std::chrono::milliseconds(150));
    const PointerButton L = PointerButton::Left, R = PointerButton::Right;
    EXPECT_EQ(Events(), (std::vector<Ev>{{Kind::Move, 300, 200, L},
                                         {Kind::Press, 300, 200, L},
                                         {Kind::Release, 300, 200, L},
                                         {Kind::Press, 300, 200, L},
                                         {Kind::Release, 300, 200, L},
                                         {Kind::Delivered, 300, 200, L}}));
    Pointer().events.clear();
    OnRow(1, "测试此步骤"); // off the screen: its nearest point, as in a pass
    clock.Advance(std::chrono::seconds(1));
    EXPECT_EQ(Events(), (std::vector<Ev>{{Kind::Move, 0, 1079, L},
                                         {Kind::Press, 0, 1079, R},
                                         {Kind::Release, 0, 1079, R},
                                         {Kind::Delivered, 0, 1079, R}}));

    // Batch mode decides the click, as in a pass: a single click with the right button.
    Pointer().events.clear();
    Click(Idc::BatchMode);
    Click(Idc::BatchButton);
    OnRow(0, "测试此步骤");
    clock.Advance(std::chrono::milliseconds(150));
    EXPECT_EQ(Events(), (std::vector<Ev>{{Kind::Move, 300, 200, L},
                                         {Kind::Press, 300, 200, R},
                                         {Kind::Release, 300, 200, R},
                                         {Kind::Delivered, 300, 200, R}}));

    // A cycle started before the test click is due: the click is dropped.
    Pointer().events.clear();
    OnRow(0, "测试此步骤");
    Click(Idc::Execute);
    clock.Advance(std::chrono::milliseconds(150));
    EXPECT_TRUE(Events().empty());
    Click(Idc::Execute);

    // A click the desktop no longer takes says so.
    Pointer().failing = true;
    boxes.texts.clear();
    OnRow(1, "测试此步骤");
    clock.Advance(std::chrono::seconds(1));
    EXPECT_EQ(boxes.texts,
              QStringList{"点击失败：桌面不再接受模拟的鼠标操作（显示服务器已关闭，或虚拟指针已被收回）。"});
    Pointer().failing = false;
    boxes.texts.clear();

    // Where nothing can click, the test says why as a start does, and clicks nothing.
    platform->clickUnavailable = QStringLiteral("no clicks here");
    OnRow(0, "测试此步骤");
    clock.Advance(std::chrono::seconds(1));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(boxes.texts, QStringList{"no clicks here"});
}

TEST_F(StepMenu, ACopyTakesTheNextFreeOrderAndIsSelected) {
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    db.AddStep({"05", "b", "7", "8", "2", "双击鼠标\\1", "右键\\0"});
    db.AddStep({"1.5", "c", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    StartWith();
    OnRow(RowOf("05"), "复制为新步骤");
    EXPECT_EQ(Stored().last(), "4|06|b|7|8|2|双击鼠标\\1|右键\\0");
    EXPECT_EQ(ColumnTexts(1), (QStringList{"01", "05", "06", "1.5"})); // sorted by order (as text)
    EXPECT_EQ(SelectedRow(), RowOf("06"));
    OnRow(RowOf("01"), "复制为新步骤");
    EXPECT_EQ(Stored().last(), "5|07|a|1|1|0|单击鼠标\\0|左键\\1");
    EXPECT_EQ(Stored().size(), 5);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(StepMenu, DeleteFromTheMenuOrWithTheKeyAsksAsTheDoubleClickDoes) {
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    db.AddStep({"02", "b", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    db.AddStep({"03", "c", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    StartWith();
    boxes.answers = {false};
    OnRow(1, "删除");
    EXPECT_EQ(boxes.texts, QStringList{kConfirm});
    EXPECT_EQ(Stored().size(), 3);
    boxes.answers = {true};
    OnRow(1, "删除");
    EXPECT_EQ(db.Column("SELECT rowid FROM record_table ORDER BY rowid"), (QStringList{"1", "3"}));
    EXPECT_EQ(ColumnTexts(2), (QStringList{"a", "c"}));

    boxes.texts.clear();
    ClickRow(1);
    dlg->StepList()->setFocus();
    boxes.answers = {true};
    QTest::keyClick(dlg->StepList(), Qt::Key_Delete);
    EXPECT_EQ(boxes.texts, QStringList{kConfirm});
    EXPECT_EQ(db.Column("SELECT rowid FROM record_table"), QStringList{"1"});

    // While the cycle runs the key deletes nothing and asks nothing.
    Click(Idc::Execute);
    ASSERT_TRUE(dlg->Cycle().Running());
    boxes.texts.clear();
    boxes.answers = {true};
    QTest::keyClick(dlg->StepList(), Qt::Key_Delete);
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(Stored().size(), 1);
}

TEST_F(StepMenu, ExportThenImportGivesBackTheSameList) {
    const QStringList steps[] = {
        {"01", "第一步", "100", "200", "0", "单击鼠标\\0", "左键\\1"},
        {"10", "逗号, \"引号\" 和\n换行", "-5", "7", "3", "双击鼠标\\1", "右键\\0"},
        {"1.5", "x", "1.5", "0", "9", "单击鼠标\\0", "右键\\0"},
        {"05", "😀", "99999", "-99999", "1", "双击鼠标\\1", "左键\\1"},
    };
    for (const QStringList& step : steps)
        db.AddStep(step);
    StartWith();
    const QStringList before =
        db.Column("SELECT Serialnumber||'|'||Str_title||'|'||Str_x_axis||'|'||Str_y_axis||'|'||"
                  "Str_delay||'|'||Str_execution||'|'||Str_implement_way FROM record_table "
                  "ORDER BY rowid");
    dialogs.save = files.filePath("列表.csv");
    RightClick(0);
    Choose("导出列表…");
    // The export runs beside the window; its message comes at its end.
    QElapsedTimer waited;
    waited.start();
    while (boxes.texts.isEmpty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(dialogs.asked, QStringList{"导出列表 | CSV 文件 (*.csv);;所有文件 (*)"});
    EXPECT_EQ(boxes.texts, QStringList{"已导出 4 个步骤到文件：" + dialogs.save});
    QFile file(dialogs.save);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        file.readAll().startsWith("\xEF\xBB\xBF顺序,内容,x轴,y轴,延时,执行状态,执行方式\r\n01,第一步,"));

    db.Exec("DELETE FROM record_table");
    Click(Idc::Initialize);
    ASSERT_EQ(dlg->StepModel()->rowCount(), 0);
    boxes.texts.clear();
    Import(dialogs.save);
    EXPECT_EQ(boxes.texts, QStringList{"已导入 4 个步骤。"});
    EXPECT_EQ(
        db.Column(
            "SELECT Serialnumber||'|'||Str_title||'|'||Str_x_axis||'|'||Str_y_axis||'|'||Str_delay||'|'||"
            "Str_execution||'|'||Str_implement_way FROM record_table ORDER BY rowid"),
        before);
    EXPECT_EQ(ColumnTexts(1), (QStringList{"01", "10", "1.5", "05"})); // the list reloaded, stored order

    // The same file again: every order is in the list now; nothing is stored.
    boxes.texts.clear();
    Import(dialogs.save);
    EXPECT_EQ(boxes.texts, QStringList{kRefused + "第2行：顺序 01 在列表中已存在"});
    EXPECT_EQ(Stored().size(), 4);

    // A cancelled dialog does nothing.
    boxes.texts.clear();
    dialogs.save.clear();
    RightClick(0);
    Choose("导出列表…");
    Import(QString());
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(StepMenu, BadFilesStoreNothingAndSayWhichLineAndWhy) {
    db.AddStep({"50", "existing", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    StartWith("10");
    const QByteArray header = "顺序,内容,x轴,y轴,延时,执行状态,执行方式\r\n";
    const QByteArray good = "1,a,1,1,0,单击鼠标,左键\r\n";
    QByteArray hundredThousand = header;
    for (int i = 1; i <= 100000; ++i)
        hundredThousand += QByteArray::number(100 + i) + ",步骤,10,20,0,单击鼠标,左键\r\n";
    const QString missing = files.filePath("missing.csv");
    const QString folder = files.filePath("folder.csv");
    QDir().mkpath(folder);
#ifdef _WIN32
    // A named pipe with an instance waiting for a client.
    const QString fifo = QStringLiteral("\\\\.\\pipe\\pointrel-menu-%1").arg(GetCurrentProcessId());
    const HANDLE pipe =
        CreateNamedPipeW(reinterpret_cast<const wchar_t*>(fifo.utf16()), PIPE_ACCESS_DUPLEX,
                         PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
#else
    const QString fifo = files.filePath("fifo.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
#endif

    struct Case {
        const char* what;
        QString path;
        QString message;
        int added; // steps stored
    };
    const Case cases[] = {
        {"BOM, CRLF, quoted commas and quotes, Chinese",
         WriteFile("good.csv",
                   "\xEF\xBB\xBF" + header +
                       "1,\"点击 \"\"确定\"\", 再等\",1,2,0,双击鼠标,右键\r\n2,中文,3,4,9,单击鼠标,左键\r\n"),
         "已导入 2 个步骤。", 2},
        {"100,000 lines", WriteFile("big.csv", hundredThousand), "已导入 100000 个步骤。", 100000},
        {"100,000 lines, the last one bad", WriteFile("big-bad.csv", hundredThousand + "x,y\r\n"),
         kRefused + "第100002行：应有 7 个字段，实有 2 个", 0},
        {"an empty file", WriteFile("empty.csv", ""), kRefused + "第1行：文件是空的，缺少表头", 0},
        {"a binary file", WriteFile("binary.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
         kRefused + "第1行：不是 UTF-8 文本", 0},
        {"too few fields", WriteFile("few.csv", header + good + "2,b,1,1,0,单击鼠标\r\n"),
         kRefused + "第3行：应有 7 个字段，实有 6 个", 0},
        {"too many fields", WriteFile("many.csv", header + good + "2,b,1,1,0,单击鼠标,左键,x\r\n"),
         kRefused + "第3行：应有 7 个字段，实有 8 个", 0},
        {"order 1.5", WriteFile("order15.csv", header + "1.5,a,1,1,0,单击鼠标,左键\r\n"), "已导入 1 个步骤。",
         1},
        {"an empty order", WriteFile("noorder.csv", header + good + ",b,1,1,0,单击鼠标,左键\r\n"),
         kRefused + "第3行：“顺序”为空", 0},
        {"positions far outside the screen",
         WriteFile("far.csv", header + "1,a,-99999,9999999,0,单击鼠标,左键\r\n"), "已导入 1 个步骤。", 1},
        {"a delay longer than the period",
         WriteFile("delay.csv", header + good + "2,b,1,1,11,单击鼠标,左键\r\n"),
         kRefused + "第3行：延时秒数应小于执行秒数（10）", 0},
        {"an order twice", WriteFile("twice.csv", header + good + "01,b,1,1,0,单击鼠标,左键\r\n"),
         kRefused + "第3行：顺序 01 与第2行重复", 0},
        {"an order the list holds", WriteFile("inlist.csv", header + good + "50,b,1,1,0,单击鼠标,左键\r\n"),
         kRefused + "第3行：顺序 50 在列表中已存在", 0},
        {"a quote left open", WriteFile("quote.csv", header + good + "2,\"b,1,1,0,单击鼠标,左键\r\n"),
         kRefused + "第3行：引号没有闭合", 0},
        {"a file that is not there", missing, kRefused + "无法读取文件：" + missing, 0},
        {"a folder", folder, kRefused + "不是普通文件：" + folder, 0},
        {"a pipe nobody writes to", fifo, kRefused + "不是普通文件：" + fifo, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.Exec("DELETE FROM record_table WHERE Serialnumber <> '50'");
        Click(Idc::Initialize);
        boxes.texts.clear();
        Import(c.path);
        EXPECT_EQ(boxes.texts, QStringList{c.message});
        EXPECT_EQ(db.Column("SELECT count(*) FROM record_table"), QStringList{QString::number(1 + c.added)});
        EXPECT_EQ(dlg->StepModel()->rowCount(), 1 + c.added);
        EXPECT_EQ(db.Column("SELECT Str_title FROM record_table WHERE rowid = 1"), QStringList{"existing"});
    }
}

TEST_F(StepMenu, WithoutTheMenuAnImportWhileTheCycleRunsIsRefused) {
    // The command line reaches the running program this way: the list a pass reads stays as it is.
    db.AddStep({"50", "existing", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    StartWith("10");
    const QString file =
        WriteFile("good.csv", "顺序,内容,x轴,y轴,延时,执行状态,执行方式\r\n1,a,1,1,0,单击鼠标,左键\r\n");
    const auto importAndWait = [&] {
        std::optional<StepTransferResult> answer;
        dlg->Import(QFile::encodeName(file).toStdString(),
                    [&](const StepTransferResult& result) { answer = result; });
        QElapsedTimer waited;
        waited.start();
        while (!answer && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return answer.value_or(StepTransferResult{false, "no answer", 0});
    };
    Click(Idc::Execute);
    const StepTransferResult refused = importAndWait();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "导入失败，未导入任何步骤。\n正在执行，请先停止执行（F2）再导入");
    EXPECT_EQ(Stored().size(), 1);
    Click(Idc::Execute);
    const StepTransferResult done = importAndWait();
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.count, 1u);
    EXPECT_EQ(dlg->StepModel()->rowCount(), 2);
    EXPECT_TRUE(boxes.texts.isEmpty()); // the caller says what happened
}

TEST_F(StepMenu, AnImportIntoADatabaseOpenedReadOnlyStoresNothing) {
    db.AddStep({"50", "existing", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start(Connection::Access::ReadOnly);
    dlg->SetFileDialogs(std::make_unique<AnsweringFileDialogs>(dialogs));
    boxes.texts.clear();
    Import(WriteFile("good.csv", "顺序,内容,x轴,y轴,延时,执行状态,执行方式\r\n1,a,1,1,0,单击鼠标,左键\r\n"));
    EXPECT_EQ(boxes.texts, QStringList{kRefused + "attempt to write a readonly database"});
    EXPECT_EQ(dlg->StepModel()->rowCount(), 1);
}

POINTREL_UI_TEST_MAIN

// A stored stop whose period check is refused at start leaves the button reading "停止F2" while nothing
// runs. The editor is then idle in every way: each decision asks the cycle, not the caption.
TEST_F(StepMenu, AfterARefusedStoredStopTheEditorIsIdleEverywhere) {
    const auto startRefused = [this] {
        dlg.reset();
        db.Exec("DELETE FROM record_table");
        db.Exec("DELETE FROM configuration_table");
        db.AddStep({"01", "a", "1", "1", "10", "单击鼠标\\0", "左键\\1"});
        db.AddStep({"02", "b", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
        StartWith("10");
        ASSERT_EQ(Text(Idc::Execute), "停止F2");
        ASSERT_FALSE(dlg->Cycle().Running());
    };
    startRefused();
    Click(Idc::Initialize);
    EXPECT_TRUE(dlg->Control(Idc::Order)->isEnabled()) << "初始化";

    ClickRow(1);
    Click(Idc::Update);
    EXPECT_TRUE(dlg->Control(Idc::Order)->isEnabled()) << "更新";

    Click(Idc::Add); // every field empty
    EXPECT_TRUE(dlg->Control(Idc::Order)->isEnabled()) << "添加";

    const std::pair<const char*, std::function<void(int row)>> deletions[] = {
        {"double click",
         [this](int row) {
             ClickRow(row);
             QTreeView* view = dlg->StepList();
             QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                                view->visualRect(dlg->StepModel()->index(row, 1)).center());
         }},
        {"the menu's 删除", [this](int row) { OnRow(row, "删除"); }},
        {"the Delete key",
         [this](int row) {
             ClickRow(row);
             dlg->StepList()->setFocus();
             QTest::keyClick(dlg->StepList(), Qt::Key_Delete);
         }},
    };
    for (const auto& [how, remove] : deletions) {
        startRefused();
        boxes.answers = {true};
        remove(RowOf("02"));
        EXPECT_EQ(boxes.texts, QStringList{kConfirm}) << how;
        EXPECT_EQ(ColumnTexts(1), QStringList{"01"}) << how;
        EXPECT_EQ(Stored().size(), 1) << how;
    }
}
