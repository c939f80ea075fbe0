// The built program on a real X server, read as a screen reader reads it: a running pass marks the
// row whose click comes next, and the list's menu tries a step's click on a real window.
#include <QCoreApplication>
#include <gtest/gtest.h>

// X11 after Qt: its macros clash with Qt's names.
#include "E2eSupport.h"

using namespace e2e;

namespace {
const QRect kTarget(0, 0, 320, 220);
const QString kMark = QStringLiteral("下一个点击的步骤");

// One object as a screen reader sees it.
struct Accessible {
    QString role, name, states, description;
    QRect place;
};

std::vector<Accessible> Objects(qint64 pid) {
    std::vector<Accessible> out;
    for (const QString& line : AccessibleTree(pid)) {
        const QStringList f = line.split('|');
        if (f.size() < 6)
            continue;
        const QStringList p = f.last().split(',');
        out.push_back(
            {f[0], f[1], f[3], f[4],
             p.size() == 4 ? QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt()) : QRect()});
    }
    return out;
}

// The names of the list's cells a screen reader hears described as the next click's row.
QStringList MarkedCells(qint64 pid) {
    QStringList names;
    for (const Accessible& a : Objects(pid))
        if (a.role == "table cell" && a.description == kMark)
            names << a.name;
    return names;
}

// Where a showing object with that role and name is on the screen.
std::optional<QRect> PlaceOf(qint64 pid, const QString& role, const QString& name, int timeoutMs = 10000) {
    std::optional<QRect> found;
    WaitFor(
        [&] {
            for (const Accessible& a : Objects(pid))
                if (a.role == role && a.name == name && a.states.contains("showing") && a.place.isValid() &&
                    !a.place.isEmpty())
                    found = a.place;
            return found.has_value();
        },
        timeoutMs);
    return found;
}

class ListTools : public ::testing::Test {
protected:
    void Launch(const QString& steps) {
        sandbox.Sql(steps +
                    "INSERT INTO configuration_table VALUES ('10','0','0','Pointrel','0','0','1','0','0')");
        program = sandbox.Launch();
        window = WaitForWindow(x, program->processId());
        ASSERT_TRUE(window);
        ASSERT_TRUE(target.Ready());
    }
    void TearDown() override {
        if (program) {
            program->kill();
            program->waitForFinished();
        }
    }
    XConnection x;
    ClickTarget target{kTarget};
    Sandbox sandbox;
    std::unique_ptr<QProcess> program;
    std::optional<MainWindow> window;
};
} // namespace

TEST_F(ListTools, APassMarksTheRowWhoseClickComesNextAndClearsTheMarkAtItsEnd) {
    // Over the target; the second and third rows each wait 3 s.
    Launch("INSERT INTO record_table VALUES ('01','a','40','50','0','单击鼠标\\0','左键\\1');"
           "INSERT INTO record_table VALUES ('02','b','60','70','3','单击鼠标\\0','左键\\1');"
           "INSERT INTO record_table VALUES ('03','c','80','90','3','单击鼠标\\0','左键\\1');");
    const qint64 pid = program->processId();
    ASSERT_TRUE(WaitForAccessible(pid, "table cell", "c"));
    EXPECT_TRUE(MarkedCells(pid).isEmpty());
    x.ClickAt(window->Center(Idc::Execute));

    // The first pass comes 10 s after the start: row "a" is clicked at once, then "b" waits. A reading
    // asks the program cell by cell, so one taken while the mark moves sees both rows: wait for one
    // that sees only the new row (a mark left behind still fails the wait).
    QStringList marked;
    ASSERT_TRUE(WaitFor(
        [&] {
            marked = MarkedCells(pid);
            return marked.contains("b") && !marked.contains("a");
        },
        16000))
        << qPrintable(marked.join(','));
    EXPECT_EQ(target.Presses().size(), 1u);
    EXPECT_FALSE(marked.contains("c"));
    EXPECT_TRUE(marked.contains("02")) << "every cell of the row is described";
    ASSERT_TRUE(WaitFor(
        [&] {
            marked = MarkedCells(pid);
            return marked.contains("c") && !marked.contains("b");
        },
        6000))
        << qPrintable(marked.join(','));
    EXPECT_EQ(target.Presses().size(), 2u);
    // The pass ends with the third click: no row is marked until the next one.
    ASSERT_TRUE(WaitFor([&] { return target.Presses().size() == 3; }, 6000));
    EXPECT_TRUE(WaitFor([&] { return MarkedCells(pid).isEmpty(); }, 3000));
    x.ClickAt(window->Center(Idc::Execute));
}

TEST_F(ListTools, TheTestClickOfTheListsMenuLandsOnTheClickTarget) {
    // "b" and "c" stand in the middle of the list by order, so the menu's first three items are on
    // for them and the third is the test: popup menus are not on the accessibility bus, keys reach it.
    Launch("INSERT INTO record_table VALUES ('01','a','300','300','0','单击鼠标\\0','左键\\1');"
           "INSERT INTO record_table VALUES ('02','b','200','60','0','单击鼠标\\0','右键\\0');"
           "INSERT INTO record_table VALUES ('03','c','40','50','0','双击鼠标\\1','左键\\1');"
           "INSERT INTO record_table VALUES ('04','d','300','300','0','单击鼠标\\0','左键\\1');");
    const qint64 pid = program->processId();
    const auto chooseTest = [&] {
        for (int i = 0; i < 3; ++i)
            x.PressKey(XK_Down);
        x.PressKey(XK_Return);
    };

    // A right click on row "b", then the item: a single click with the right button.
    const std::optional<QRect> b = PlaceOf(pid, "table cell", "b");
    ASSERT_TRUE(b);
    x.ClickAt(b->center(), 3);
    QThread::msleep(300); // the menu on the screen
    chooseTest();
    ASSERT_TRUE(WaitFor([&] { return !target.Presses().empty(); }, 3000));
    QThread::msleep(500);
    std::vector<ButtonEvent> presses = target.Presses();
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].button, 3u);
    EXPECT_EQ(QPoint(presses[0].x, presses[0].y), QPoint(200, 60));

    // From the keyboard: row "c" chosen with a click, the menu key, the item: a left double click.
    const std::optional<QRect> c = PlaceOf(pid, "table cell", "c");
    ASSERT_TRUE(c);
    x.ClickAt(c->center());
    x.PressKey(XK_Menu);
    QThread::msleep(300);
    chooseTest();
    ASSERT_TRUE(WaitFor([&] { return target.Presses().size() >= 3; }, 3000));
    QThread::msleep(500);
    presses = target.Presses();
    ASSERT_EQ(presses.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(presses[i].button, 1u);
        EXPECT_EQ(QPoint(presses[i].x, presses[i].y), QPoint(40, 50));
    }
    // Every press has its release: the clicks are whole.
    EXPECT_EQ(target.Events().size(), 6u);
    // A test click changes no step.
    EXPECT_EQ(sandbox.Value("SELECT group_concat(Serialnumber) FROM record_table"), "01,02,03,04");
}

POINTREL_E2E_TEST_MAIN
