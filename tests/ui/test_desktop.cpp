// The program on the desktop, with fake platform services: the hot keys, the key filter, the
// notification icon and the window's visibility, start with the system.
#include "platform/ExecutableFile.h"
#include "rules/Texts.h"
#include "support/WindowFixture.h"

#include <functional>

namespace {
// Tests here share the fixture's database, fake services and recorded boxes and exit codes; the
// helpers below prepare the stored state before the window starts.
class Desktop : public WindowFixture {
protected:
    // Seeds one step and a period of 10, then starts the window. according_to is overwritten
    // before Start because the first paint acts on it: "1" leaves the window shown, "0" has it
    // hidden, or minimised where there is no notification area.
    void StartShown(const QString& accordingTo = "1") {
        db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
        Settings("10");
        db.Exec("UPDATE configuration_table SET according_to=?", {accordingTo});
        Start();
        QTest::qWait(50); // the first paint, and the visibility it restores
    }
    // How often according_to was written: a trigger counts the writes.
    void CountVisibilityWrites() {
        // The trigger fires for each UPDATE that names according_to, even one that stores the
        // value already there, so needless writes are counted too. Call this after StartShown, or
        // writes made during the start are counted as well.
        db.Exec("CREATE TABLE writes (n INTEGER); INSERT INTO writes VALUES (0);"
                "CREATE TRIGGER count_writes AFTER UPDATE OF according_to ON configuration_table "
                "BEGIN UPDATE writes SET n = n + 1; END");
    }
    // Needs CountVisibilityWrites first: without its table the query gives no row, and front() has
    // nothing to return.
    int VisibilityWrites() const { return db.Column("SELECT n FROM writes").front().toInt(); }
};
} // namespace

TEST_F(Desktop, HotKeysDriveCaptureExecutionVisibilityAndExit) {
    StartShown();
    EXPECT_TRUE(HotKeys().Registered());
    HotKeys().Press(1);
    EXPECT_TRUE(dlg->Now().capturing);
    Pointer().position = {11, 22};
    clock.Advance(std::chrono::milliseconds(100));
    EXPECT_EQ(Text(Idc::X), "11") << "the fields follow the pointer";
    HotKeys().Press(2);
    EXPECT_EQ(Text(Idc::Execute), "停止F2");
    // F1 works while the cycle has button 1012 disabled.
    EXPECT_FALSE(dlg->Control(Idc::Capture)->isEnabled());
    Pointer().position = {321, 123};
    HotKeys().Press(1);
    EXPECT_FALSE(dlg->Now().capturing);
    EXPECT_EQ(Text(Idc::X), "321");
    HotKeys().Press(2);
    EXPECT_EQ(Text(Idc::Execute), "执行F2");
    EXPECT_EQ(Setting("perform_parameter"), "0");
    HotKeys().Press(3);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(Tray().present);
    EXPECT_EQ(Setting("according_to"), "0");
    HotKeys().Press(3);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(Setting("according_to"), "1");
    EXPECT_TRUE(exitCodes.empty());
    HotKeys().Press(4);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_FALSE(Tray().present); // the icon goes with the program
}

TEST_F(Desktop, F3ActsOnTheWindowsRealStateWhateverElseHidOrShowedIt) {
    StartShown();
    // Hidden or shown another way, the next F3 press does the visible thing at once.
    const std::pair<const char*, std::function<void()>> otherWays[] = {
        {"the icon's menu", [this] { Tray().onCommand(INotificationIcon::kHide); }},
        {"minimising", [this] {
             dlg->showMinimized();
             // Lets the window handle its change of state before the check below.
             QCoreApplication::processEvents();
         }}};
    for (const auto& [way, hide] : otherWays) {
        SCOPED_TRACE(way);
        hide();
        // A minimised window counts as hidden here, since either way the person does not see it;
        // the next F3 has to show it in both cases.
        EXPECT_FALSE(dlg->isVisible() && !dlg->isMinimized());
        HotKeys().Press(3);
        EXPECT_TRUE(dlg->isVisible() && !dlg->isMinimized());
        HotKeys().Press(3);
        EXPECT_FALSE(dlg->isVisible());
        // Brings the window back without F3, so that the next round begins shown and a key that
        // merely counted its own presses would be found out.
        Tray().onDoubleClick(); // shown again, not by F3
        ASSERT_TRUE(dlg->isVisible());
    }
    HotKeys().Press(3);
    EXPECT_FALSE(dlg->isVisible());
    // Many presses in a row alternate cleanly.
    for (int i = 0; i < 9; ++i)
        HotKeys().Press(3);
    // The window was hidden before the loop, so an odd number of presses leaves it shown: the
    // first shows it, the second hides it, the ninth shows it.
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(Desktop, TheIconsMenuAndDoubleClick) {
    StartShown();
    EXPECT_TRUE(Tray().present);
    EXPECT_EQ(Tray().tip, "Pointrel");
    Tray().onCommand(INotificationIcon::kHide);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->AccordingTo(), "0");
    Tray().onDoubleClick();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->AccordingTo(), "1");
    Tray().onCommand(INotificationIcon::kHide);
    // Show is chosen from the hidden state, so the check below fails if the command does nothing.
    Tray().onCommand(INotificationIcon::kShow);
    EXPECT_TRUE(dlg->isVisible());
    Tray().onCommand(INotificationIcon::kExit);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

TEST_F(Desktop, TheTipIsTheNameCutToSixtyThreeBytesOfTheCodePageNeverInsideACharacter) {
    // The title is 200 characters of two bytes each, 400 bytes in the code page. A 32nd character
    // would bring the tip to 64 bytes, one over the limit, so the cut comes after 31. The window's
    // own title is not cut.
    db.Exec("INSERT INTO configuration_table VALUES ('10','0','0',?,'0','0','1','0','0')",
            {QString(200, QChar(u'点'))});
    Start();
    EXPECT_EQ(Tray().tip, QString(31, QChar(u'点'))); // two bytes each: 62 of 63
    EXPECT_EQ(dlg->windowTitle(), QString(200, QChar(u'点')));
}

TEST_F(Desktop, VisibilityIsStoredOnlyWhenItChangesAndRestoredAtTheFirstPaint) {
    StartShown();
    // Installed once the window has settled, so the count starts at 0 whatever the start itself
    // wrote.
    CountVisibilityWrites();
    for (int i = 0; i < 5; ++i) {
        dlg->repaint();
        QTest::qWait(10);
    }
    EXPECT_EQ(VisibilityWrites(), 0); // the stored "1" is not written again at every paint
    Tray().onCommand(INotificationIcon::kHide);
    // The window is hidden already, so the second command has no change to store and the count
    // stays at 1.
    Tray().onCommand(INotificationIcon::kHide);
    EXPECT_EQ(VisibilityWrites(), 1);
    EXPECT_EQ(Setting("according_to"), "0");

    // The next start hides the window again at its first paint.
    dlg.reset();
    // The window goes before the connection it works with. The new start then has to take the
    // hidden state from the database, as nothing is left in memory.
    connection.Close();
    Start();
    QTest::qWait(50);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(Tray().present);
}

TEST_F(Desktop, AFailedVisibilityWriteIsReportedOnce) {
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    // With no value stored, the shown window differs from what the database holds, which forces a
    // write; the read-only connection below makes that write fail.
    db.Exec("UPDATE configuration_table SET according_to=NULL"); // the first paint stores "1"
    Start(Connection::Access::ReadOnly);
    // Drops whatever the start said, so that the list holds just the messages from the repaints.
    boxes.texts.clear();
    for (int i = 0; i < 5; ++i) {
        dlg->repaint();
        QTest::qWait(10);
    }
    // Five paints give one message: a failed write must not open a box again at every paint.
    EXPECT_EQ(boxes.texts, QStringList{"attempt to write a readonly database"});
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(Desktop, MinimisingHidesIntoTheNotificationArea) {
    StartShown();
    dlg->showMinimized();
    // Hiding follows the minimising through the event loop, so the test waits before it looks.
    QTest::qWait(50);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Setting("according_to"), "0");
    Tray().onDoubleClick();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isMinimized());
}

TEST_F(Desktop, WithoutANotificationAreaTheWindowIsMinimisedOntoTheTaskbarNeverHidden) {
    // Set before the start, because the first paint already has to choose between hiding and
    // minimising. A hidden window with no icon would leave the person no visible way back to it.
    trayAvailable = false;
    StartShown("0"); // hidden when the program last ended
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->isMinimized());
    EXPECT_TRUE(DesktopWindow().onTaskbar);
    // Minimising in place of hiding keeps the stored "0", so a later start with a notification
    // area can still hide the window.
    EXPECT_EQ(dlg->AccordingTo(), "0");
    HotKeys().Press(3); // minimised stands for hidden: F3 brings it back at once
    EXPECT_FALSE(dlg->isMinimized());
    EXPECT_FALSE(DesktopWindow().onTaskbar);
    EXPECT_EQ(Setting("according_to"), "1");
    HotKeys().Press(3); // and hides it again: minimised all the same
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->isMinimized());
    EXPECT_TRUE(DesktopWindow().onTaskbar);
}

TEST_F(Desktop, WhenTheNotificationAreaGoesAwayAHiddenWindowComesBackMinimised) {
    StartShown();
    Tray().onCommand(INotificationIcon::kHide);
    ASSERT_FALSE(dlg->isVisible());
    Tray().available = false;
    // Moves the fixture's clock instead of waiting. 2500 ms is past the first look at 2 s and
    // short of a second one at 4 s.
    clock.Advance(std::chrono::milliseconds(2500)); // the window looks every 2 s
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->isMinimized());
    EXPECT_TRUE(DesktopWindow().onTaskbar);
}

TEST_F(Desktop, EnterAndEscapeNeverActOnTheMainWindow) {
    StartShown();
    auto* content = Ctl<QLineEdit>(Idc::Content);
    content->setFocus();
    // A plain letter first proves that keys reach the field; otherwise the three keys below could
    // pass the test by not arriving at all.
    QTest::keyClick(content, 'a');
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(content, key);
    EXPECT_EQ(content->text(), "a");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(boxes.texts.isEmpty()); // no button pressed
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(Desktop, StartWithTheSystemWritesAndRemovesTheEntry) {
    StartShown();

    // Text typed beforehand makes the editor reset after the click visible: the field must be
    // empty again below.
    Ctl<QLineEdit>(Idc::Content)->setText("typed");
    Click(Idc::Autostart);
    EXPECT_EQ(Setting("program_since"), "1");
    ASSERT_EQ(Autostart().calls.size(), 1u);
    // The fake notes each call as one string: the action, the entry's name and, for enable, the
    // executable.
    EXPECT_EQ(Autostart().calls[0], "enable Tessaryn " + ExecutableFile());
    EXPECT_EQ(platform->executablePath, ExecutableFile());
    EXPECT_EQ(QString::fromStdString(ExecutableFile()), QCoreApplication::applicationFilePath());
    EXPECT_EQ(Text(Idc::Content), ""); // the editor reset follows
    Click(Idc::Autostart);
    EXPECT_EQ(Setting("program_since"), "0");
    EXPECT_EQ(Autostart().calls.back(), "disable Tessaryn");
    EXPECT_TRUE(Autostart().entries.empty());
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(Desktop, OnADesktopThatStartsNoEntriesTickingSaysSoAndStillWritesTheEntry) {
    StartShown();
    Autostart().desktopStartsEntries = false;
    Click(Idc::Autostart);
    EXPECT_EQ(Setting("program_since"), "1");
    EXPECT_EQ(Autostart().calls, std::vector<std::string>{"enable Tessaryn " + ExecutableFile()});
    // The message is a notice, not a failure: box, flag and entry all stay set, unlike the cases
    // where the entry cannot be written.
    EXPECT_TRUE(Ctl<QCheckBox>(Idc::Autostart)->isChecked());
    EXPECT_EQ(boxes.texts, QStringList{QString::fromUtf8(Texts::kAutostartNotStarted.data())});
    boxes.texts.clear();
    Click(Idc::Autostart); // unticking says nothing
    EXPECT_TRUE(Autostart().entries.empty());
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// The box, the stored flag and the entry agree after every click and every start, whatever fails.
TEST_F(Desktop, TheAutostartBoxTheFlagAndTheEntryAlwaysAgree) {
    const std::string self = ExecutableFile();
    const QString cannotWrite = "系统参数错误,不能随系统启动";
    const QString unfit =
        "注意：程序所在路径含有启动器无法处理的字符（% 或 \\ 等），不能随系统启动。请把程序放到其他文件夹。";
    const QString cannotRemove =
        "注意：无法删除自启动项，请手动删除：/home/user/.config/autostart/Tessaryn.desktop";
    struct Case {
        const char* situation;
        const char* stored;     // program_since at the start
        std::string entry;      // the executable the entry starts at the start; empty: none
        std::string executable; // where the program runs from
        bool failEnable, failDisable;
        bool click;              // the box is clicked once after the start
        bool checked;            // then: the box,
        const char* storedAfter; // the flag,
        std::string entryAfter;  // the entry,
        QStringList messages;    // what was said
        std::vector<std::string> calls;
    };
    const std::string moved = "/old/place/Pointrel";
    const Case cases[] = {
        {"ticked", "0", "", self, false, false, true, true, "1", self, {}, {"enable Tessaryn " + self}},
        {"unticked", "1", self, self, false, false, true, false, "0", "", {}, {"disable Tessaryn"}},
        {"ticked, the entry cannot be written",
         "0",
         "",
         self,
         true,
         false,
         true,
         false,
         "0",
         "",
         {cannotWrite},
         {"enable Tessaryn " + self}},
        {"unticked, the entry cannot be removed",
         "1",
         self,
         self,
         false,
         true,
         true,
         true,
         "1",
         self,
         {cannotRemove},
         {"disable Tessaryn"}},
        {"ticked in a folder with a %",
         "0",
         "",
         "/tmp/100%/Pointrel",
         false,
         false,
         true,
         false,
         "0",
         "",
         {unfit},
         {}},
        {"ticked in a folder with a backslash",
         "0",
         "",
         "/tmp/a\\b/Pointrel",
         false,
         false,
         true,
         false,
         "0",
         "",
         {unfit},
         {}},
        {"ticked in a folder named in GBK",
         "0",
         "",
         "/tmp/\xb3\xcc\xd0\xf2/Pointrel",
         false,
         false,
         true,
         false,
         "0",
         "",
         {unfit},
         {}},
        {"started ticked, the entry right", "1", self, self, false, false, false, true, "1", self, {}, {}},
        {"started ticked, the program moved",
         "1",
         moved,
         self,
         false,
         false,
         false,
         true,
         "1",
         self,
         {},
         {"enable Tessaryn " + self}},
        {"started ticked, the entry gone",
         "1",
         "",
         self,
         false,
         false,
         false,
         true,
         "1",
         self,
         {},
         {"enable Tessaryn " + self}},
        {"started ticked, the program moved, the entry cannot be written",
         "1",
         moved,
         self,
         true,
         false,
         false,
         false,
         "0",
         moved,
         {cannotWrite},
         {"enable Tessaryn " + self}},
        {"started ticked in a folder with a %",
         "1",
         "",
         "/tmp/100%/Pointrel",
         false,
         false,
         false,
         false,
         "0",
         "",
         {unfit},
         {}},
        {"started unticked, another copy's entry",
         "0",
         moved,
         self,
         false,
         false,
         false,
         false,
         "0",
         moved,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
#ifdef _WIN32
        // The Run value starts, quoted, any path Windows can name: no folder is unfit there.
        if (std::string_view(c.situation).find(" in a folder ") != std::string_view::npos)
            continue;
#endif
        TearDown();
        SetUp();
        boxes.texts.clear();
        platform = FakeServices();
        platform->executablePath = c.executable;
        Autostart().failEnable = c.failEnable;
        Autostart().failDisable = c.failDisable;
        if (!c.entry.empty())
            Autostart().entries["Tessaryn"] = c.entry;
        db.Exec("DELETE FROM configuration_table");
        Settings("10");
        db.Exec("UPDATE configuration_table SET program_since=?", {c.stored});
        Start();
        if (c.click)
            Click(Idc::Autostart);
        EXPECT_EQ(Ctl<QCheckBox>(Idc::Autostart)->isChecked(), c.checked);
        EXPECT_EQ(Setting("program_since"), c.storedAfter);
        EXPECT_EQ(Autostart().entries.contains("Tessaryn") ? Autostart().entries["Tessaryn"] : "",
                  c.entryAfter);
        EXPECT_EQ(boxes.texts.join('|').toStdString(), c.messages.join('|').toStdString());
        EXPECT_EQ(Autostart().calls, c.calls); // an untick by the program runs no handler
    }
}

TEST_F(Desktop, KeysHeldByAnotherProgramAreNamedInTheKeyHelpsTip) {
    // Set before the start, when the window registers its keys and learns which ones are taken.
    // Two of the four are held, and the tip must name just those.
    HotKeys().taken = {"F2", "F4"};
    StartShown();
    EXPECT_EQ(dlg->Control(Idc::KeyHelp)->toolTip(), "这些热键已被其他程序占用，在本程序中无效：F2、F4");
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// Tests can stand below this line as well: each TEST_F registers itself before main begins.
POINTREL_UI_TEST_MAIN

// Where global keys cannot be had (Wayland), F1 to F4 act while the window has the focus, as its
// captions promise.
TEST_F(Desktop, TheFourKeysActInTheFocusedWindow) {
    StartShown();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QWidget* field = dlg->Control(Idc::Content);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_TRUE(dlg->Now().capturing);
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_FALSE(dlg->Now().capturing);
    QTest::keyClick(field, Qt::Key_F2);
    EXPECT_TRUE(dlg->Cycle().Running());
    QTest::keyClick(dlg.get(), Qt::Key_F2);
    EXPECT_FALSE(dlg->Cycle().Running());
    QTest::keyClick(dlg.get(), Qt::Key_F3);
    EXPECT_FALSE(dlg->isVisible());
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QTest::keyClick(dlg.get(), Qt::Key_F4);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// Where the keys are grabbed from the display server (X11), the grab alone acts on them: a key press
// that also reaches the focused window does nothing there (a held key would act at every repeat).
TEST_F(Desktop, WhereTheKeysAreGrabbedTheWindowLeavesThemToTheGrab) {
    // Set before the start, so the window knows from the beginning that it must ignore these keys.
    HotKeys().grabbedFromDisplay = true;
    StartShown();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // The same key arrives in two ways: here as a key event in the window, below as the grabbed
    // hot key. If both acted, one press of F2 would start the cycle and stop it again at once.
    QTest::keyClick(dlg.get(), Qt::Key_F2);
    EXPECT_FALSE(dlg->Cycle().Running());
    HotKeys().Press(2);
    EXPECT_TRUE(dlg->Cycle().Running());
}
