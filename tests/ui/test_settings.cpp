/*
 * Starts the dialog on a prepared configuration_table and checks what reaches the controls, and
 * what a click then writes back. db fills and inspects the same database file that connection
 * opens for the dialog, so a test stores its rows before the start, because the load happens
 * there. Messages collect in boxes.texts, where an empty list means that nothing was reported. The
 * cases cover a missing row, odd values, a broken table, a stored running state and a database
 * opened read-only.
 */
#include "support/WindowFixture.h"

#include <QAccessible>

using SettingsRow = WindowFixture;

TEST_F(SettingsRow, AnEmptyTableGetsARowOfZerosThatIsThenApplied) {
    Start();
    // Nothing was inserted beforehand, so this one row comes from the load itself.
    EXPECT_EQ(db.Column("SELECT count(*) FROM configuration_table"), QStringList{"1"});
    for (const char* field : {"configure_values", "select_values", "batch_execution", "program_name",
                              "perform_parameter", "according_to", "program_since", "Implement_way"})
        EXPECT_EQ(Setting(field), "0") << field;
    EXPECT_EQ(Setting("show_hidden"), "0"); // the view switch of the load writes it
    EXPECT_EQ(Text(Idc::Period), "0");
    EXPECT_FALSE(Ctl<QCheckBox>(Idc::BatchMode)->isChecked());
    // Both batch choices depend on batch mode, which the stored 0 leaves off.
    EXPECT_FALSE(dlg->Control(Idc::BatchClickKind)->isEnabled());
    EXPECT_FALSE(dlg->Control(Idc::BatchButton)->isEnabled());
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_FALSE(Ctl<QCheckBox>(Idc::Autostart)->isChecked());
    // The title is taken from program_name, so the default name of 0 shows up here.
    EXPECT_EQ(dlg->windowTitle(), "0");
    EXPECT_EQ(dlg->AccordingTo(), "0");
    EXPECT_EQ(Ctl<QComboBox>(Idc::ClickKind)->count(), 2);
    EXPECT_EQ(Ctl<QComboBox>(Idc::ClickKind)->currentText(), "单击鼠标");
    EXPECT_EQ(Ctl<QComboBox>(Idc::Button)->currentText(), "左键");
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(SettingsRow, OnlyAnExactOneSwitchesAFlagOn) {
    struct Case {
        const char* value;
        bool on;
    };
    // The whole text is compared, neither trimmed nor read as a number: " 1" and "01" both leave
    // the flags off, and only "1" turns them on.
    for (const Case& c : {Case{"1", true}, Case{" 1", false}, Case{"01", false}, Case{"yes", false},
                          Case{"", false}, Case{"1 ", false}}) {
        // Run by hand so that each value gets a fresh fixture; the framework does this once per
        // test, not per loop pass.
        TearDown();
        SetUp();
        db.Exec("DELETE FROM configuration_table");
        // The same value goes into all four placeholders, so the three batch boxes and autostart
        // must agree in each case.
        db.Exec("INSERT INTO configuration_table VALUES ('7', ?, ?, 'n', '0', '0', '1', ?, ?)",
                {c.value, c.value, c.value, c.value});
        connection.Close();
        Start();
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Ctl<QCheckBox>(Idc::BatchMode)->isChecked(), c.on);
        EXPECT_EQ(dlg->Control(Idc::BatchClickKind)->isEnabled(), c.on);
        EXPECT_EQ(Ctl<QCheckBox>(Idc::BatchClickKind)->isChecked(), c.on);
        EXPECT_EQ(Text(Idc::BatchClickKind), c.on ? "双击鼠标[批量]" : "单击鼠标[批量]");
        EXPECT_EQ(Ctl<QCheckBox>(Idc::BatchButton)->isChecked(), c.on);
        EXPECT_EQ(Text(Idc::BatchButton), c.on ? "右键[批量]" : "左键[批量]");
        EXPECT_EQ(Ctl<QCheckBox>(Idc::Autostart)->isChecked(), c.on);
    }
}

TEST_F(SettingsRow, NullFieldsAreSkippedNumbersReadAsTextAndASecondRowIsIgnored) {
    // The first field is the integer 12 and the third the integer 1, without quotes, to show that
    // a value not stored as text still loads.
    db.Exec("INSERT INTO configuration_table VALUES (12, NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL)");
    db.Exec("INSERT INTO configuration_table VALUES ('99', '1', '1', 'second', '1', '1', '0', '1', '1')");
    Start();
    EXPECT_EQ(Text(Idc::Period), "12");
    EXPECT_TRUE(Ctl<QCheckBox>(Idc::BatchMode)->isChecked()); // the number 1 reads as "1"
    // The second row holds 1 for this flag, so an unchecked box shows both that NULL was skipped
    // and that the later row did not fill the gap.
    EXPECT_FALSE(Ctl<QCheckBox>(Idc::BatchClickKind)->isChecked());
    EXPECT_EQ(dlg->ProgramName(), ""); // a NULL name is skipped
    EXPECT_EQ(dlg->AccordingTo(), "");
    // Loading leaves the NULL as it is; no default is written over it.
    EXPECT_EQ(db.Column("SELECT program_name FROM configuration_table ORDER BY rowid"),
              (QStringList{"<NULL>", "second"}));
}

TEST_F(SettingsRow, AMissingColumnEndsTheLoadWithItsErrorAndTheWindowStaysUsable) {
    db.Exec("DROP TABLE configuration_table");
    db.Exec(
        "CREATE TABLE configuration_table (configure_values TEXT, select_values TEXT, batch_execution TEXT, "
        "program_name TEXT)");
    db.Exec("INSERT INTO configuration_table VALUES ('5', '1', '1', 'named')");
    db.AddStep({"01", "a", "1", "2", "0", "", ""});
    Start();
    // Other columns are missing too, but one box appears: the load stops at the first failure.
    EXPECT_EQ(boxes.texts, QStringList{"no such column: show_hidden"});
    EXPECT_EQ(dlg->ProgramName(), "named"); // read before the failure
    EXPECT_EQ(dlg->windowTitle(), "named");
    // The row holds 5, yet the period stays empty, because the load failed before the controls
    // were filled.
    EXPECT_EQ(Text(Idc::Period), ""); // nothing was applied
    EXPECT_EQ(Ctl<QComboBox>(Idc::ClickKind)->count(), 2);
    // The steps come from another table, so the list and the editor still work after the failed
    // load.
    ClickRow(0);
    EXPECT_EQ(Text(Idc::Content), "a");
}

TEST_F(SettingsRow, ARunningCycleResumesAtTheNextStart) {
    db.AddStep({"01", "a", "1", "2", "1", "", ""});
    // The second argument is the stored running state. The step's delay of 1 is below the period
    // of 5, so the resume is accepted.
    Settings("5", "1");
    Start();
    EXPECT_EQ(Text(Idc::Execute), "停止F2");
    EXPECT_TRUE(dlg->Cycle().Running());
    // The period is stored in seconds and counted in milliseconds: 5 becomes 5000.
    EXPECT_EQ(dlg->Cycle().PeriodInterval().count(), 5000);
    EXPECT_FALSE(dlg->Control(Idc::StepList)->isEnabled());
    EXPECT_EQ(Setting("perform_parameter"), "1");
}

TEST_F(SettingsRow, ARefusedResumeKeepsTheStoredState) {
    // The delay must be strictly less than the period, so 5 against 5 is refused.
    db.AddStep({"01", "a", "1", "2", "5", "", ""});
    Settings("5", "1");
    Start();
    // The period rule refuses the stored period, then the resume refuses it too.
    EXPECT_EQ(boxes.texts, QStringList(2, "注意:执行秒数应大于第1行延时秒数,否则程序无法执行！"));
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_FALSE(dlg->Cycle().Running());
    // The row still says running although nothing runs, so a later start would try to resume
    // again.
    EXPECT_EQ(Setting("perform_parameter"), "1");
}

// The boxes of the start wait until the window is on the screen: made before, they would belong to
// no window, and the window mapped after them would cover them (on sway it does).
TEST_F(SettingsRow, TheBoxesOfTheStartComeOnceTheWindowIsShownAndBelongToIt) {
    db.AddStep({"01", "a", "1", "2", "5", "", ""});
    Settings("5", "1");
    // The steps of the start are done by hand here, to look at the boxes between OnInitDialog and
    // show.
    connection.Open(db.Path(), Connection::Access::ReadWrite);
    dlg = std::make_unique<CPointrelDlg>(connection, *platform, clock);
    std::vector<bool> windowShown; // at each box
    // Must be set before OnInitDialog, or a box opened too early would go unrecorded.
    boxes.whileOpen = [&] { windowShown.push_back(dlg->isVisible()); };
    dlg->OnInitDialog();
    EXPECT_TRUE(boxes.texts.isEmpty());
    dlg->show();
    // The waiting boxes open while events are processed, not inside OnInitDialog.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts, QStringList(2, "注意:执行秒数应大于第1行延时秒数,否则程序无法执行！"));
    EXPECT_EQ(windowShown, std::vector<bool>(2, true));
}

TEST_F(SettingsRow, BatchBoxesWriteThroughAndResetTheEditor) {
    db.AddStep({"01", "a", "1", "2", "0", "", ""});
    Settings("5");
    Start();
    // Fills the editor first, so that its emptying by the batch click below can be seen.
    ClickRow(0);
    ASSERT_EQ(Text(Idc::Content), "a");
    Click(Idc::BatchMode);
    // The click stores the flag at once; there is no separate save.
    EXPECT_EQ(Setting("batch_execution"), "1");
    EXPECT_TRUE(dlg->Control(Idc::BatchClickKind)->isEnabled());
    EXPECT_TRUE(dlg->Control(Idc::BatchButton)->isEnabled());
    EXPECT_EQ(Text(Idc::Content), ""); // UpdateData put back the (empty) copies, then the reset
    Click(Idc::BatchClickKind);
    EXPECT_EQ(Setting("select_values"), "1");
    EXPECT_EQ(Text(Idc::BatchClickKind), "双击鼠标[批量]");
    Click(Idc::BatchButton);
    EXPECT_EQ(Setting("Implement_way"), "1");
    EXPECT_EQ(Text(Idc::BatchButton), "右键[批量]");
    Click(Idc::BatchButton);
    EXPECT_EQ(Setting("Implement_way"), "0");
    EXPECT_EQ(Text(Idc::BatchButton), "左键[批量]");
    Click(Idc::BatchMode);
    EXPECT_EQ(Setting("batch_execution"), "0");
    EXPECT_FALSE(dlg->Control(Idc::BatchClickKind)->isEnabled());
    EXPECT_TRUE(Ctl<QCheckBox>(Idc::BatchClickKind)->isChecked()); // its state is kept
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(SettingsRow, AScreenReaderHearsTheCaptionsAndItsToggleDoesWhatAClickDoes) {
    db.AddStep({"01", "a", "1", "2", "0", "", ""});
    Settings("5");
    Start();
    const auto name = [&](int id) {
        return QAccessible::queryAccessibleInterface(dlg->Control(id))->text(QAccessible::Name);
    };
    EXPECT_EQ(name(Idc::Execute), "执行F2");
    Click(Idc::Execute);
    EXPECT_EQ(name(Idc::Execute), "停止F2");
    // Stops the cycle again, so the toggles below act on an idle window.
    Click(Idc::Execute);
    // The toggle action of an accessibility tool runs the box's handler as a click would.
    const auto toggle = [&](int id) {
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(dlg->Control(id));
        box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    // Batch mode comes first, since the other two boxes are disabled until it is on.
    toggle(Idc::BatchMode);
    EXPECT_EQ(Setting("batch_execution"), "1");
    EXPECT_TRUE(dlg->Control(Idc::BatchClickKind)->isEnabled());
    toggle(Idc::BatchClickKind);
    EXPECT_EQ(Setting("select_values"), "1");
    EXPECT_EQ(name(Idc::BatchClickKind), "双击鼠标[批量]");
    toggle(Idc::BatchButton);
    EXPECT_EQ(name(Idc::BatchButton), "右键[批量]");
    EXPECT_EQ(Setting("Implement_way"), "1");
}

TEST_F(SettingsRow, EveryWriteToAReadOnlyDatabaseShowsItsError) {
    Settings("5");
    Start(Connection::Access::ReadOnly);
    // Drops anything the start reported, so that only the click's own error is compared.
    boxes.texts.clear();
    Click(Idc::BatchMode);
    EXPECT_EQ(boxes.texts, QStringList{"attempt to write a readonly database"});
    EXPECT_TRUE(Ctl<QCheckBox>(Idc::BatchMode)->isChecked()); // the control keeps its new state
    // The refused write leaves the stored 0, so the box and the row now differ.
    EXPECT_EQ(Setting("batch_execution"), "0");
}

TEST_F(SettingsRow, ARowCannotBeCreatedInAReadOnlyDatabase) {
    // The table is empty, so the load has to insert a row, and that write fails.
    Start(Connection::Access::ReadOnly);
    EXPECT_EQ(boxes.texts, QStringList{"attempt to write a readonly database"});
    EXPECT_EQ(Setting("perform_parameter"), "<no row>");
    EXPECT_EQ(Text(Idc::Execute), "执行F2"); // the load ended before it touched the controls
}

POINTREL_UI_TEST_MAIN
