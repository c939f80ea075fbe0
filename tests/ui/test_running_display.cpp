// What the window shows of a running cycle: the row whose click comes next, marked in the list and
// told to screen readers, and the notification icon's look and tip.
#include "support/WindowFixture.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QImage>
#include <QPalette>

namespace {
const QColor kMarkColour(0xFF, 0xD5, 0x4F);

class RunningDisplay : public WindowFixture {
protected:
    // Three rows: the second waits 2 s, the third 1 s; a pass every 5 s.
    void StartThreeRows() {
        db.AddStep({"01", "a", "10", "10", "0", "单击鼠标\\0", "左键\\1"});
        db.AddStep({"02", "b", "20", "20", "2", "单击鼠标\\0", "左键\\1"});
        db.AddStep({"03", "c", "30", "30", "1", "单击鼠标\\0", "左键\\1"});
        Settings("5");
        Start();
    }
    int Marked() const { return dlg->StepModel()->MarkedRow(); }
    // What a screen reader reads as the description of a cell.
    QString Description(int row, int column) const {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dlg->StepList());
        QAccessibleInterface* cell =
            list && list->tableInterface() ? list->tableInterface()->cellAt(row, column) : nullptr;
        return cell ? cell->text(QAccessible::Description) : QStringLiteral("<no cell>");
    }
    // The colour the list shows at the left end of a row, where no text is.
    QColor ShownAt(int row) const {
        QTreeView* view = dlg->StepList();
        const QRect rect = view->visualRect(dlg->StepModel()->index(row, 0));
        return view->viewport()->grab().toImage().pixelColor(rect.left() + 2, rect.center().y());
    }
    std::size_t Presses() const {
        return std::count_if(Pointer().events.begin(), Pointer().events.end(),
                             [](const FakePointer::Event& e) { return e.kind == FakePointer::Kind::Press; });
    }
    FakePointer& Pointer() const { return static_cast<FakePointer&>(*platform->pointer); }
};
} // namespace

TEST_F(RunningDisplay, TheMarkFollowsAPassAndClearsWhenItEndsOrIsStopped) {
    StartThreeRows();
    Click(Idc::Execute);
    EXPECT_EQ(Marked(), -1) << "no mark before the first pass";
    clock.Advance(std::chrono::seconds(5)); // the pass: row 1 clicked, row 2 waits 2 s
    ASSERT_EQ(Presses(), 1u);
    EXPECT_EQ(Marked(), 1);
    clock.Advance(std::chrono::seconds(2)); // row 2 clicked, row 3 waits 1 s
    EXPECT_EQ(Presses(), 2u);
    EXPECT_EQ(Marked(), 2);
    clock.Advance(std::chrono::seconds(1)); // row 3 clicked: the pass ends
    EXPECT_EQ(Presses(), 3u);
    EXPECT_EQ(Marked(), -1);

    clock.Advance(std::chrono::seconds(2)); // the next pass, waiting on row 2 again
    ASSERT_EQ(Marked(), 1);
    Click(Idc::Execute); // a stop cuts the pass there
    EXPECT_EQ(Marked(), -1);
    EXPECT_FALSE(dlg->Cycle().Running());
    clock.Advance(std::chrono::seconds(10));
    EXPECT_EQ(Marked(), -1);
    EXPECT_EQ(Presses(), 4u);
}

// The list is locked while the cycle runs, so it brings the marked row into sight itself.
TEST_F(RunningDisplay, TheListFollowsTheMarkOutOfSight) {
    for (int n = 1; n <= 40; ++n)
        db.AddStep({QStringLiteral("%1").arg(n, 2, 10, QChar('0')), "s", "10", "10", n == 35 ? "3" : "0",
                    "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start();
    QTreeView* view = dlg->StepList();
    const auto inSight = [&](int row) {
        return view->viewport()->rect().contains(view->visualRect(dlg->StepModel()->index(row, 1)));
    };
    ASSERT_FALSE(inSight(34)) << "the list is taller than its view";
    Click(Idc::Execute);
    clock.Advance(std::chrono::seconds(10)); // the pass runs to row 35, which waits 3 s
    QCoreApplication::processEvents();       // the views hear of the mark when the loop turns
    ASSERT_EQ(Marked(), 34);
    EXPECT_TRUE(inSight(34));
}

TEST_F(RunningDisplay, TheMarkedRowHasABackgroundOfItsOwnReadableInTheDisabledListAndIsDescribed) {
    StartThreeRows();
    Click(Idc::Execute);
    clock.Advance(std::chrono::seconds(5));
    ASSERT_EQ(Marked(), 1);
    ASSERT_FALSE(dlg->StepList()->isEnabled());
    QApplication::processEvents();
    // Drawn in the disabled list, on the marked row only.
    EXPECT_EQ(ShownAt(1), kMarkColour);
    EXPECT_NE(ShownAt(0), kMarkColour);
    EXPECT_NE(ShownAt(2), kMarkColour);
    // Not the selection's colour in either state of the list; black text on it, not the disabled grey.
    const QPalette palette = dlg->StepList()->palette();
    EXPECT_NE(palette.color(QPalette::Active, QPalette::Highlight), kMarkColour);
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::Highlight), kMarkColour);
    const QModelIndex marked = dlg->StepModel()->index(1, 3);
    EXPECT_EQ(marked.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
    EXPECT_FALSE(dlg->StepModel()->index(0, 3).data(Qt::ForegroundRole).isValid());
    // A screen reader hears which row it is, in every cell of it; the other rows say nothing.
    for (const int column : {0, 1, 7})
        EXPECT_EQ(Description(1, column), "下一个点击的步骤") << column;
    EXPECT_EQ(Description(0, 1), "");
    EXPECT_EQ(Description(2, 1), "");

    clock.Advance(std::chrono::seconds(3)); // the pass ends
    QApplication::processEvents();
    EXPECT_NE(ShownAt(1), kMarkColour);
    EXPECT_EQ(Description(1, 1), "");
}

TEST_F(RunningDisplay, TheTipShowsThePassesAndTheSecondsToTheNextPassWhileRunning) {
    db.AddStep({"01", "a", "10", "10", "0", "单击鼠标\\0", "左键\\1"});
    Settings("5");
    Start();
    EXPECT_EQ(Tray().tip, "Pointrel");
    EXPECT_FALSE(Tray().running);

    Click(Idc::Execute);
    EXPECT_TRUE(Tray().running);
    EXPECT_EQ(Tray().tip, "Pointrel · 运行中 · 第0轮 · 下一轮 5 秒后");
    clock.Advance(std::chrono::seconds(2));
    EXPECT_EQ(Tray().tip, "Pointrel · 运行中 · 第0轮 · 下一轮 3 秒后");
    clock.Advance(std::chrono::seconds(3)); // the first pass at 5 s, then a seconds tick
    EXPECT_EQ(Tray().tip, "Pointrel · 运行中 · 第1轮 · 下一轮 5 秒后");
    clock.Advance(std::chrono::seconds(56)); // twelve passes at 60 s
    EXPECT_EQ(Tray().tip, "Pointrel · 运行中 · 第12轮 · 下一轮 4 秒后");

    Click(Idc::Execute);
    EXPECT_FALSE(Tray().running);
    EXPECT_EQ(Tray().tip, "Pointrel");
    // Idle, the tip costs no timer: only the notification area's watch runs.
    EXPECT_EQ(clock.ActiveTimers(), 1u);
    clock.Advance(std::chrono::seconds(10));
    EXPECT_EQ(Tray().tip, "Pointrel");
}

TEST_F(RunningDisplay, TheRunningTipIsCutToSixtyThreeBytesOfTheCodePage) {
    db.AddStep({"01", "a", "10", "10", "0", "单击鼠标\\0", "左键\\1"});
    Settings("5");
    db.Exec("UPDATE configuration_table SET program_name = ?", {QString(40, 'n')});
    Start();
    Click(Idc::Execute);
    // 40 + " · 运行中 · 第0轮 · " = 40 + 4 + 6 + 4 + 2 + 1 + 2 + 4 = 63 bytes; "下" would not fit.
    EXPECT_EQ(Tray().tip, QString(40, 'n') + " · 运行中 · 第0轮 · ");
}

TEST_F(RunningDisplay, ACycleResumedAtStartShowsTheNameInItsTip) {
    db.AddStep({"01", "a", "10", "10", "0", "单击鼠标\\0", "左键\\1"});
    Settings("5", "1");
    Start();
    ASSERT_TRUE(dlg->Cycle().Running());
    EXPECT_TRUE(Tray().running);
    EXPECT_EQ(Tray().tip, "Pointrel · 运行中 · 第0轮 · 下一轮 5 秒后");
}

POINTREL_UI_TEST_MAIN
