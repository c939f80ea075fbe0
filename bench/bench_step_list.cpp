// Prints the time of LoadSteps, of a header sort, of the start-up, of a pass, and of an add, an update and
// a delete for 1,000, 10,000 and 100,000 steps, in the real window under Qt's offscreen platform.
#include "controllers/ExecutionCycle.h"
#include "platform/PlatformServices.h"
#include "storage/Connection.h"
#include "support/FakeClock.h"
#include "support/TestDatabase.h"
#include "support/fake/FakePlatformServices.h"
#include "window/PointrelDlg.h"
#include "window/StepListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

namespace {
class SilentBoxes final : public IMessageBoxes {
public:
    void Warning(QWidget*, const QString& text) override {
        if (text != QStringLiteral("添加成功!"))
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
};

void Fill(const TestDatabase& db, int rows) {
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 1; i <= rows; ++i)
        sql += QStringLiteral(
                   "INSERT INTO record_table VALUES ('%1','步骤 %1','%2','%3','0','单击鼠标\\0','左键\\1');")
                   .arg(i)
                   .arg((i * 37) % 1920)
                   .arg((i * 91) % 1080);
    sql += QStringLiteral(
        "COMMIT;INSERT INTO configuration_table VALUES ('10','0','0','bench','0','0','1','0','0')");
    db.Exec(sql);
}

double MedianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}
} // namespace

struct EditTimes {
    int rows = 0;
    double add = 0, update = 0, remove = 0;
};

// One add, one update and one delete through the window's buttons, each timed until the list is shown.
EditTimes MeasureEdits(CPointrelDlg& dlg, int rows) {
    const auto edit = [&](int id) { return dlg.ControlAs<QLineEdit>(id); };
    const auto press = [&](int id) {
        QElapsedTimer timer;
        timer.start();
        dlg.ControlAs<QPushButton>(id)->click();
        QApplication::processEvents();
        return timer.nsecsElapsed() / 1e6;
    };
    EditTimes t{rows, 0, 0, 0};
    dlg.InitializeEditor();
    edit(Idc::Order)->setText(QStringLiteral("999999"));
    edit(Idc::Content)->setText(QStringLiteral("新步骤"));
    edit(Idc::X)->setText(QStringLiteral("10"));
    edit(Idc::Y)->setText(QStringLiteral("20"));
    edit(Idc::Delay)->setText(QStringLiteral("0"));
    t.add = press(Idc::Add);
    if (dlg.StepModel()->rowCount() != rows + 1)
        std::fprintf(stderr, "add: %d rows\n", dlg.StepModel()->rowCount());
    dlg.StepList()->selectionModel()->select(dlg.StepModel()->index(0, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dlg.SelectStep();
    edit(Idc::Content)->setText(QStringLiteral("changed"));
    t.update = press(Idc::Update);
    dlg.StepList()->selectionModel()->select(dlg.StepModel()->index(rows, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QElapsedTimer timer;
    timer.start();
    dlg.DeleteStep();
    QApplication::processEvents();
    t.remove = timer.nsecsElapsed() / 1e6;
    if (dlg.StepModel()->rowCount() != rows)
        std::fprintf(stderr, "delete: %d rows\n", dlg.StepModel()->rowCount());
    return t;
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%-10s %14s %14s %14s %14s\n", "rows", "LoadSteps ms", "sort ms", "start-up ms", "pass ms");
    std::vector<EditTimes> edits;
    for (const int rows : {1000, 10000, 100000}) {
        TestDatabase db;
        Fill(db, rows);
        Connection connection;
        connection.Open(db.Path());
        auto platform = CreateFakePlatformServices();
        platform->messageBoxes = std::make_unique<SilentBoxes>();
        QElapsedTimer timer;
        timer.start();
        FakeClock clock;
        CPointrelDlg dlg(connection, *platform, clock);
        dlg.OnInitDialog();
        dlg.show();
        QApplication::processEvents();
        const double startup = timer.nsecsElapsed() / 1e6;
        if (dlg.StepModel()->rowCount() != rows)
            std::fprintf(stderr, "loaded %d rows of %d\n", dlg.StepModel()->rowCount(), rows);
        std::vector<double> loads, sorts;
        for (int run = 0; run < 5; ++run) {
            timer.restart();
            dlg.LoadSteps();
            QApplication::processEvents();
            loads.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            dlg.SortByColumn(2);
            QApplication::processEvents();
            sorts.push_back(timer.nsecsElapsed() / 1e6);
        }
        // One pass with the fake pointer, all delays 0: the program's own cost per step.
        dlg.Cycle().start(10, {});
        timer.restart();
        clock.Advance(std::chrono::seconds(10));
        const double pass = timer.nsecsElapsed() / 1e6;
        dlg.Cycle().stop();
        std::printf("%-10d %14.1f %14.1f %14.1f %14.1f\n", rows, MedianMs(loads), MedianMs(sorts), startup,
                    pass);
        edits.push_back(MeasureEdits(dlg, rows));
        std::printf("%-10s capture timer running while capture is off: %s\n", "",
                    dlg.CaptureTimerActive() ? "yes" : "no");
    }
    std::printf("\n%-10s %14s %14s %14s   (from the button press to the list shown again)\n", "rows",
                "add ms", "update ms", "delete ms");
    for (const EditTimes& t : edits)
        std::printf("%-10d %14.1f %14.1f %14.1f\n", t.rows, t.add, t.update, t.remove);
    return 0;
}
