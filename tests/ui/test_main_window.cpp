#include "support/WindowFixture.h"
#include "window/AboutDlg.h"

#include <QItemSelectionModel>
#include <set>

namespace {
// Builds one record in the column order of record_table. The last two texts end in a backslash and
// a number, which is the index selected in the matching combo: "左键\\1" selects item 1.
QStringList Step(const QString& order, const QString& title, const QString& x = "10", const QString& y = "20",
                 const QString& delay = "0", const QString& kind = "单击鼠标\\0",
                 const QString& button = "左键\\1") {
    return {order, title, x, y, delay, kind, button};
}
} // namespace

using MainWindow = WindowFixture;

TEST_F(MainWindow, EveryControlStandsWhereTheTemplatePutsIt) {
    Settings("10");
    Start();
    const DialogUnits units = dlg->Units();
    EXPECT_EQ(dlg->size(), QSize(units.X(kMainWindowWidthDu), units.Y(kMainWindowHeightDu)));
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize()); // fixed size
    // The fixed pixel bounds of the step list's compact layout fit the client area.
    EXPECT_GE(dlg->width(), 550);
    EXPECT_GE(dlg->height(), 200);
    // Both sets are checked in both directions further down: a control listed here must be hidden
    // or disabled, and one left out must be visible or enabled.
    const std::set<int> hidden = {Idc::Load, Idc::LoadSettings, Idc::ShowIcon, Idc::RemoveIcon, Idc::Sort};
    const std::set<int> disabled = {Idc::Update, Idc::BatchClickKind, Idc::BatchButton};
    for (const ControlSpec& spec : MainWindowControls()) {
        SCOPED_TRACE(spec.objectName);
        auto* widget = dlg->findChild<QWidget*>(QString::fromLatin1(spec.objectName));
        ASSERT_NE(widget, nullptr);
        // The lookup by id is left out for Static; such a control is reached by its object name
        // alone.
        if (spec.id != Idc::Static) {
            EXPECT_EQ(dlg->Control(spec.id), widget);
        }
        QRect expected = units.Rect(spec);
        switch (spec.kind) {
        case ControlKind::PushButton:
            EXPECT_TRUE(qobject_cast<QPushButton*>(widget));
            break;
        // A QRect made from two corner points includes both of them, so the list is 453 by 153
        // pixels whatever size the dialog units have.
        case ControlKind::ListView:
            EXPECT_TRUE(qobject_cast<QTreeView*>(widget));
            // The settings load always runs the view switch, which gives the list fixed pixel bounds.
            expected = QRect(QPoint(7, 7), QPoint(459, 159));
            break;
        case ControlKind::Edit:
            ASSERT_TRUE(qobject_cast<QLineEdit*>(widget));
            // x and y are read-only because capture fills them; the other edits must accept
            // typing.
            EXPECT_EQ(qobject_cast<QLineEdit*>(widget)->isReadOnly(), spec.id == Idc::X || spec.id == Idc::Y);
            break;
        case ControlKind::StaticText:
            EXPECT_TRUE(qobject_cast<QLabel*>(widget));
            // Taking the widget's own height leaves only position and width to be compared after
            // the switch.
            if (spec.styles & Style::Wrap) {
                expected.setHeight(widget->height()); // a wrapping text takes the lines it needs
            } else {
                // A line of text is as tall as the font's line, grown about its centre or downward.
                const int line = widget->fontMetrics().height();
                EXPECT_GE(widget->height(), line);
                EXPECT_EQ(widget->geometry().left(), expected.left());
                EXPECT_EQ(widget->width(), expected.width());
                if (spec.styles & Style::VCenter)
                    EXPECT_EQ(widget->geometry().center().y(), expected.center().y());
                else
                    EXPECT_EQ(widget->geometry().top(), expected.top());
                // Left, width, height and vertical anchor are settled by now, so the general
                // comparison after the switch is made to agree.
                expected = widget->geometry();
            }
            break;
        case ControlKind::CheckBox:
            EXPECT_TRUE(qobject_cast<QCheckBox*>(widget));
            break;
        case ControlKind::ComboBox:
            EXPECT_TRUE(qobject_cast<QComboBox*>(widget));
            // The closed box is 14 dialog units high, whatever height the template entry gives.
            expected.setHeight(units.Y(14));
            break;
        case ControlKind::Icon:
            break;
        }
        EXPECT_EQ(widget->geometry(), expected);
        const bool hasCaption = spec.kind == ControlKind::PushButton || spec.kind == ControlKind::CheckBox ||
                                spec.kind == ControlKind::StaticText;
        if (spec.id == Idc::Seconds) {
            EXPECT_EQ(Text(spec.id), "线程"); // the editor reset's text
        } else if (hasCaption) {
            // QLabel and QAbstractButton share no base with text(), so the cast decides which one
            // to ask. With hasCaption true, a widget that is no label is a push button or a check
            // box, and the second cast holds.
            const auto* label = qobject_cast<QLabel*>(widget);
            EXPECT_EQ(label ? label->text() : qobject_cast<QAbstractButton*>(widget)->text(),
                      QString::fromUtf8(spec.caption));
        }
        EXPECT_EQ(widget->isVisible(), !hidden.count(spec.id));
        EXPECT_EQ(widget->isEnabled(), !disabled.count(spec.id));
    }
    // The key help keeps its eleven blanks.
    EXPECT_TRUE(Text(Idc::KeyHelp).contains("功           能"));
    // The tab order follows the template.
    QStringList chain;
    // The focus chain is a ring, so the walk is capped at 60 steps and names already seen are
    // skipped. Inner widgets, such as the list's viewport, have another parent than the dialog and
    // drop out. Starting at Load lets the result line up with the first template entry.
    QWidget* w = dlg->Control(Idc::Load);
    for (int i = 0; i < 60 && w; ++i, w = w->nextInFocusChain())
        if (w->parentWidget() == dlg.get() && !w->objectName().isEmpty() && !chain.contains(w->objectName()))
            chain << w->objectName();
    QStringList expectedChain;
    for (const ControlSpec& spec : MainWindowControls())
        expectedChain << QString::fromLatin1(spec.objectName);
    EXPECT_EQ(chain.mid(0, expectedChain.size()), expectedChain);
}

TEST_F(MainWindow, StepListColumnsAndLoadOrder) {
    // With 101 steps the load numbers reach three digits, where order by text and order by number
    // part ways.
    for (int i = 1; i <= 101; ++i)
        db.AddStep(Step(QString::number(i), "t" + QString::number(i)));
    Settings("10");
    Start();
    QTreeView* list = dlg->StepList();
    const auto columns = StepListColumns();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(dlg->StepModel()->headerData(int(c), Qt::Horizontal, Qt::DisplayRole).toString(),
                  QString::fromUtf8(columns[c].title));
        EXPECT_EQ(list->columnWidth(int(c)), columns[c].finalWidth);
    }
    const QStringList numbers = ColumnTexts(0);
    ASSERT_EQ(numbers.size(), 101);
    // Load numbers are padded to two digits and ordered as text: "10" is a prefix of "100" and
    // "101", and both come before "11".
    EXPECT_EQ(numbers.mid(0, 12),
              (QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "100", "101"}));
    EXPECT_EQ(numbers[12], "11");
    // Each row keeps its record: load number "100" shows the 100th stored step.
    EXPECT_EQ(Cell(10, 2), "t100");
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(MainWindow, RecordsNotWrittenByTheProgramLoadWithoutHarm) {
    db.Exec("INSERT INTO record_table VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    db.Exec("INSERT INTO record_table VALUES (7, 2.5, X'6869', -3, 1e3, '双击鼠标\\9', 'x')");
    db.Exec("INSERT INTO record_table VALUES ('03', ?, '1', '2', '0', '单击鼠标', '左键\\1')",
            {QString(100000, QChar(u'长'))});
    Settings("10000"); // a period above every delay, so that the update below is taken
    Start();
    ASSERT_EQ(dlg->StepModel()->rowCount(), 3);
    for (int c = 1; c <= 7; ++c)
        EXPECT_EQ(Cell(0, c), "");
    EXPECT_EQ(Cell(1, 1), "7");
    EXPECT_EQ(Cell(1, 2), "2.5");
    EXPECT_EQ(Cell(1, 3), "hi");
    EXPECT_EQ(Cell(2, 2).size(), 100000);
    // A suffix that names no combo item leaves that combo without a selection.
    ClickRow(1);
    EXPECT_EQ(Ctl<QComboBox>(Idc::ClickKind)->currentIndex(), -1);
    EXPECT_EQ(Ctl<QComboBox>(Idc::Button)->currentIndex(), 0);
    ClickRow(2);
    EXPECT_EQ(Ctl<QComboBox>(Idc::ClickKind)->currentIndex(), 0); // no backslash: the whole text, 0
    // The field shows the text's start; an update that leaves it alone writes it back whole.
    EXPECT_LT(Text(Idc::Content).size(), 100000);
    boxes.texts.clear();
    Click(Idc::Update);
    EXPECT_EQ(boxes.texts, QStringList{});
    EXPECT_EQ(db.Column("SELECT length(Str_title) FROM record_table WHERE Serialnumber = '03'"),
              QStringList{"100000"});
}

TEST_F(MainWindow, ClickOnARowFillsTheEditor) {
    db.AddStep(Step("01", "first", "100", "200", "1", "单击鼠标\\0", "左键\\1"));
    db.AddStep(Step("02", "second", "300", "400", "2", "双击鼠标\\1", "右键\\0"));
    Settings("10");
    Start();
    EXPECT_FALSE(dlg->Control(Idc::Update)->isEnabled());
    ClickRow(1);
    EXPECT_EQ(dlg->SelectedStepId(), 2); // the second stored step
    EXPECT_TRUE(dlg->Control(Idc::Update)->isEnabled());
    EXPECT_FALSE(dlg->Control(Idc::Order)->isEnabled());
    EXPECT_EQ(
        (QStringList{Text(Idc::Order), Text(Idc::Content), Text(Idc::X), Text(Idc::Y), Text(Idc::Delay)}),
        (QStringList{"02", "second", "300", "400", "2"}));
    EXPECT_EQ(Ctl<QComboBox>(Idc::ClickKind)->currentText(), "双击鼠标");
    EXPECT_EQ(Ctl<QComboBox>(Idc::Button)->currentText(), "右键");

    // A click below the last row selects nothing and changes nothing.
    QTreeView* view = dlg->StepList();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, view->viewport()->height() - 5));
    EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(Text(Idc::Content), "second");
    EXPECT_TRUE(dlg->Control(Idc::Update)->isEnabled());

    // With several rows selected, the topmost one is copied.
    ClickRow(1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(dlg->StepModel()->index(0, 1)).center());
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(Text(Idc::Content), "first");
    EXPECT_EQ(dlg->SelectedStepId(), 1);

    // The editor reset clears everything and reselects the defaults; the hidden buttons stay hidden.
    Click(Idc::Initialize);
    for (const int id : {Idc::Load, Idc::LoadSettings, Idc::ShowIcon, Idc::RemoveIcon, Idc::Sort})
        EXPECT_FALSE(dlg->Control(id)->isVisible()) << id;
    EXPECT_EQ(
        (QStringList{Text(Idc::Order), Text(Idc::Content), Text(Idc::X), Text(Idc::Y), Text(Idc::Delay)}),
        (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(Ctl<QComboBox>(Idc::ClickKind)->currentIndex(), 0);
    EXPECT_EQ(Ctl<QComboBox>(Idc::Button)->currentIndex(), 1);
    EXPECT_FALSE(dlg->Control(Idc::Update)->isEnabled());
    EXPECT_TRUE(dlg->Control(Idc::Order)->isEnabled());
}

TEST_F(MainWindow, AHugeTextIsShownCutButKeptWholeForTheEditor) {
    const QString huge = QString(2'000'000, QChar(u'步'));
    db.AddStep({"01", huge, "1", "2", "0", "", ""});
    Settings("5");
    Start();
    const QString shown = dlg->StepModel()->index(0, 2).data().toString();
    EXPECT_EQ(shown.size(), 257);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(dlg->StepModel()->index(0, 3).data().toString(), "1"); // short texts as they are
    ClickRow(0);
    EXPECT_TRUE(huge.startsWith(Text(Idc::Content))); // the field shows its start
    Click(Idc::Update);                               // and an update writes it back whole
    EXPECT_EQ(boxes.texts, QStringList{});
    EXPECT_EQ(
        db.Column(
            "SELECT length(Str_title) || ' ' || length(replace(Str_title, '步', '')) FROM record_table"),
        QStringList{"2000000 0"});
}

TEST_F(MainWindow, HeaderClicksSortAlternatelyAndWriteNothing) {
    for (const auto& [order, x] : {std::pair{"02", "100"}, {"10", "20"}, {"01", "3"}, {"9", "400"}})
        db.AddStep(Step(order, "s", x));
    Start();
    const QStringList stored = db.Column("SELECT Serialnumber FROM record_table ORDER BY rowid");
    ClickHeader(1); // the first click after start sorts descending
    EXPECT_EQ(ColumnTexts(1), (QStringList{"9", "10", "02", "01"}));
    EXPECT_EQ(dlg->SortDirection(), -1);
    ClickHeader(3); // the direction alternates across columns: now ascending, as text
    EXPECT_EQ(ColumnTexts(3), (QStringList{"100", "20", "3", "400"}));
    // Load numbers move with their rows, so a click still names the stored record.
    ClickRow(0);
    EXPECT_EQ(dlg->SelectedStepId(), 1);
    ClickRow(3);
    EXPECT_EQ(dlg->SelectedStepId(), 4);
    EXPECT_EQ(Text(Idc::Order), "9");
    ClickHeader(0);
    EXPECT_EQ(ColumnTexts(0), (QStringList{"04", "03", "02", "01"}));
    Ctl<QPushButton>(Idc::Sort)->click(); // the hidden button that sorts by order
    EXPECT_EQ(ColumnTexts(1), (QStringList{"01", "02", "10", "9"}));
    EXPECT_EQ(dlg->SortDirection(), -1);
    EXPECT_EQ(db.Column("SELECT Serialnumber FROM record_table ORDER BY rowid"), stored);
    Click(Idc::Initialize); // a reload brings back the stored order
    EXPECT_EQ(ColumnTexts(1), stored);
}

TEST_F(MainWindow, SortingAnEmptyListStillFlipsTheDirection) {
    Start();
    ClickHeader(2);
    EXPECT_EQ(dlg->SortDirection(), -1);
    ClickHeader(2);
    EXPECT_EQ(dlg->SortDirection(), +1);
}

TEST_F(MainWindow, AboutBoxShowsTheDisplayNameLiterally) {
    db.Exec("INSERT INTO configuration_table (program_name) VALUES ('A&B 工具')");
    Start();
    EXPECT_EQ(dlg->windowTitle(), "A&B 工具");
    EXPECT_EQ(dlg->AboutAction()->text(), "关于 软件(&A)...");
    EXPECT_FALSE(dlg->windowIcon().isNull()); // icon resource 132
    // The dialog is a local with the main window as its parent. It is destroyed at the end of the
    // test, before the window, and so is not deleted twice.
    CAboutDlg about(dlg->windowIcon(), QString::fromStdString(dlg->ProgramName()), dlg.get());
    EXPECT_EQ(about.windowTitle(), "关于 A&B 工具");
    auto* name = about.findChild<QLabel*>("ctl_1036");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "A&B 工具");
    // Plain text keeps a name that looks like markup from being rendered as rich text.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    auto* icon = about.findChild<QLabel*>("about_icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    auto* ok = about.findChild<QPushButton*>("ctl_1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "确定");
}

TEST_F(MainWindow, MissingTablesAreReportedAndTheWindowStillComesUp) {
    db.Exec("DROP TABLE configuration_table");
    db.AddStep(Step("01", "kept"));
    Start();
    // The failed query is reported first, then the read from the record set it left closed. Both
    // are recorded during Start(), and neither stops the load.
    EXPECT_EQ(boxes.texts, (QStringList{"no such table: configuration_table",
                                        "operation is not allowed on a closed record set"}));
    // The title comes from the lost table and stays empty, while the steps come from record_table
    // and still load.
    EXPECT_EQ(dlg->windowTitle(), "");
    EXPECT_EQ(dlg->StepModel()->rowCount(), 1);
    ClickRow(0);
    EXPECT_EQ(Text(Idc::Content), "kept");
}

TEST_F(MainWindow, ExitPathStopsTheTimersAndEndsWithCodeZero) {
    db.AddStep(Step("01", "a"));
    // The second value is stored as perform_parameter; "1" makes the cycle run right from the
    // start, so there are timers for the exit to stop.
    Settings("5", "1");
    Start();
    ASSERT_TRUE(dlg->Cycle().Running());
    Click(Idc::Cancel);
    // The fixture records the exit code and the process goes on, which lets the test look at the
    // window afterwards.
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_FALSE(dlg->Cycle().Running());
    EXPECT_FALSE(dlg->Cycle().SecondsTicking());
    EXPECT_EQ(Setting("perform_parameter"), "1"); // nothing is written at exit
    dlg->close();                                 // the close box takes the same path
    // The path must bear a second run with the cycle already stopped: it adds another 0, and the
    // window stays visible because the close itself does not hide it.
    EXPECT_EQ(exitCodes, (std::vector<int>{0, 0}));
    EXPECT_TRUE(dlg->isVisible());
}

POINTREL_UI_TEST_MAIN
