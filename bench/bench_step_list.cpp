// Prints the time of a reload of the list, of a header sort, of the start-up, of a pass (with the running
// row's mark and without it), and of an add, an update and a delete for 1,000, 10,000 and 100,000 steps, in
// the real window under Qt's offscreen platform; then the export and the import of a list of 100,000 steps.
#include "controllers/ExecutionCycle.h"
#include "platform/PlatformServices.h"
#include "rules/StepCsv.h"
#include "storage/Connection.h"
#include "storage/StepTransfer.h"
#include "support/FakeClock.h"
#include "support/TestDatabase.h"
#include "support/fake/FakePlatformServices.h"
#include "window/PointrelDlg.h"
#include "window/StepListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {
// Nobody is there to close a modal box under the offscreen platform, so a message returns at once
// and a question is answered with yes; the delete in MeasureEdits gets its confirmation this way.
class SilentBoxes final : public IMessageBoxes {
public:
    void Warning(QWidget*, const QString& text) override {
        // The message of a successful add is expected on each run. Other texts go to stderr, so a
        // failed edit is noticed while the tables on stdout stay intact.
        if (text != QStringLiteral("添加成功!"))
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
};

// Writes steps 1 to `rows` in a single transaction, since a commit per insert would dominate the
// set-up of 100,000 rows. The positions are spread over a 1920 x 1080 area: step 100 gets x = 3700
// % 1920 = 1780 and y = 9100 % 1080 = 460.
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

// Takes its samples by value, so sorting leaves the caller's vector alone. The vector must not be
// empty. Five samples give index 2 and three give index 1, the true middle; an even number would
// give the upper of the two middle values.
double MedianMs(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}
// What a click on the window's buttons and the list's rows starts, without the mouse.
void Press(CPointrelDlg& dlg, int id) {
    // click() runs the directly connected slots before it returns, and does nothing on a disabled
    // button: a window still loading its list would ignore the press.
    dlg.ControlAs<QPushButton>(id)->click();
}
// Emitting clicked() alone would leave the selection as it was, so the row is selected first, as a
// real click does. The row must exist, or the index is invalid.
void ClickRow(CPointrelDlg& dlg, int row) {
    const QModelIndex index = dlg.StepModel()->index(row, 0);
    dlg.StepList()->selectionModel()->select(index,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit dlg.StepList()->clicked(index);
}
// Sends only doubleClicked(), without the clicked() that a real mouse would cause before it.
void DoubleClickRow(CPointrelDlg& dlg, int row) {
    const QModelIndex index = dlg.StepModel()->index(row, 0);
    dlg.StepList()->selectionModel()->select(index,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit dlg.StepList()->doubleClicked(index);
}
} // namespace

// Times in milliseconds; `rows` is the length of the list before the add.
struct EditTimes {
    int rows = 0;
    double add = 0, update = 0, remove = 0;
};

// One add, one update and one delete through the window's buttons, each timed until the list is shown.
EditTimes MeasureEdits(CPointrelDlg& dlg, int rows) {
    const auto edit = [&](int id) { return dlg.ControlAs<QLineEdit>(id); };
    // The clock runs over the button's slots and the events they leave pending, such as repaints,
    // so work put off to the event loop is counted too.
    const auto press = [&](int id) {
        QElapsedTimer timer;
        timer.start();
        Press(dlg, id);
        QApplication::processEvents();
        return timer.nsecsElapsed() / 1e6;
    };
    EditTimes t{rows, 0, 0, 0};
    Press(dlg, Idc::Initialize);
    // Above the highest number Fill writes (100,000), so the new step shares its number with no
    // existing one.
    edit(Idc::Order)->setText(QStringLiteral("999999"));
    edit(Idc::Content)->setText(QStringLiteral("新步骤"));
    edit(Idc::X)->setText(QStringLiteral("10"));
    edit(Idc::Y)->setText(QStringLiteral("20"));
    edit(Idc::Delay)->setText(QStringLiteral("0"));
    t.add = press(Idc::Add);
    if (dlg.StepModel()->rowCount() != rows + 1)
        std::fprintf(stderr, "add: %d rows\n", dlg.StepModel()->rowCount());
    // Selecting the row and typing the text stay outside the measured time; only the press of the
    // update button counts.
    ClickRow(dlg, 0);
    edit(Idc::Content)->setText(QStringLiteral("changed"));
    t.update = press(Idc::Update);
    // Timed by hand because the delete starts from a double click and not from a button. With rows
    // + 1 steps in the list, index `rows` is the last one: 1000 of 0 to 1000.
    QElapsedTimer timer;
    timer.start();
    DoubleClickRow(dlg, rows); // the delete, confirmed
    QApplication::processEvents();
    t.remove = timer.nsecsElapsed() / 1e6;
    // The add and the delete cancel out, so a different count means that one of them failed and
    // its time is worthless.
    if (dlg.StepModel()->rowCount() != rows)
        std::fprintf(stderr, "delete: %d rows\n", dlg.StepModel()->rowCount());
    return t;
}

// The list of 100,000 steps exported, and imported into an empty list: through the entry points the
// command line uses, and through the window (which then shows the list), each three times.
void MeasureTransfer() {
    constexpr int kRows = 100000;
    QTemporaryDir folder;
    // The transfer functions and std::ifstream take a byte path, hence the file system's encoding.
    const std::string file = QFile::encodeName(folder.filePath(QStringLiteral("list.csv"))).toStdString();
    std::vector<double> exports, imports, windowImports, parses;
    for (int run = 0; run < 3; ++run) {
        TestDatabase source;
        Fill(source, kRows);
        Connection from;
        from.Open(source.Path());
        QElapsedTimer timer;
        timer.start();
        const StepTransferResult exported = ExportSteps(from, file);
        exports.push_back(timer.nsecsElapsed() / 1e6);
        if (!exported.ok || exported.count != kRows)
            std::fprintf(stderr, "export: %s\n", exported.message.c_str());

        // The file is read in binary mode, which leaves its bytes unchanged, and before the timer
        // restarts: the parse figure covers ReadStepsCsv alone, without the disk.
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        timer.restart();
        const CsvReadResult read = ReadStepsCsv(bytes, "10");
        parses.push_back(timer.nsecsElapsed() / 1e6);
        if (read.steps.size() != kRows)
            std::fprintf(stderr, "parse: %zu steps\n", read.steps.size());

        // A fresh database with a configuration row but no steps, so each run imports into an
        // empty list.
        TestDatabase target;
        target.Exec(QStringLiteral(
            "INSERT INTO configuration_table VALUES ('10','0','0','bench','0','0','1','0','0')"));
        Connection to;
        to.Open(target.Path());
        timer.restart();
        const StepTransferResult imported = ImportSteps(to, file);
        imports.push_back(timer.nsecsElapsed() / 1e6);
        if (!imported.ok || imported.count != kRows)
            std::fprintf(stderr, "import: %s\n", imported.message.c_str());

        TestDatabase shown;
        shown.Exec(QStringLiteral(
            "INSERT INTO configuration_table VALUES ('10','0','0','bench','0','0','1','0','0')"));
        Connection windowConnection;
        windowConnection.Open(shown.Path());
        auto platform = CreateFakePlatformServices();
        platform->messageBoxes = std::make_unique<SilentBoxes>();
        FakeClock clock;
        CPointrelDlg dlg(windowConnection, *platform, clock);
        dlg.OnInitDialog();
        dlg.show();
        QApplication::processEvents();
        timer.restart();
        // Starts out as a failure, so that a run without an answer reports itself below instead of
        // passing for a success.
        StepTransferResult inWindow{false, "no answer", 0};
        bool answered = false;
        dlg.Import(file, [&](const StepTransferResult& result) {
            inWindow = result;
            answered = true;
        });
        // The answer and the shown list are separate events, and the figure needs both. Events are
        // handled in slices of about 1 ms so that the end is noticed promptly; after 120 s the
        // wait is given up, and the time is still recorded.
        while ((!answered || dlg.ListLoading()) && timer.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        windowImports.push_back(timer.nsecsElapsed() / 1e6);
        if (!inWindow.ok || dlg.StepModel()->rowCount() != kRows)
            std::fprintf(stderr, "window import: %s\n", inWindow.message.c_str());
    }
    // The size is that of the last run's export, in units of 1,000,000 bytes.
    std::printf("\nlist file of %d steps (%.1f MB), median of 3 runs:\n", kRows,
                double(QFile(QString::fromStdString(file)).size()) / 1e6);
    std::printf("  export %.1f ms; read and check %.1f ms; import %.1f ms; import in the window, list shown, "
                "%.1f ms\n",
                MedianMs(exports), MedianMs(parses), MedianMs(imports), MedianMs(windowImports));
}

int main(int argc, char** argv) {
    // Has to come before QApplication, which chooses its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%-10s %14s %14s %14s %14s %14s %16s\n", "rows", "reload ms", "sort ms", "start-up ms",
                "list shown ms", "pass ms", "pass, no mark ms");
    // Kept until all sizes are done, so that the edit times form a table of their own.
    std::vector<EditTimes> edits;
    for (const int rows : {1000, 10000, 100000}) {
        TestDatabase db;
        Fill(db, rows);
        Connection connection;
        connection.Open(db.Path());
        auto platform = CreateFakePlatformServices();
        // Replaced before the window is built and initialised, so that no message from the
        // start-up can reach another implementation.
        platform->messageBoxes = std::make_unique<SilentBoxes>();
        // Start-up and list shown are read from this one timer, so the second includes the first:
        // 50 ms and 300 ms would mean about 250 ms of further loading.
        QElapsedTimer timer;
        timer.start();
        FakeClock clock;
        CPointrelDlg dlg(connection, *platform, clock);
        dlg.OnInitDialog();
        dlg.show();
        QApplication::processEvents();
        const double startup = timer.nsecsElapsed() / 1e6;
        // A long list is read beside the window, which is disabled until it is shown.
        while (dlg.ListLoading() && timer.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        const double listShown = timer.nsecsElapsed() / 1e6;
        if (dlg.StepModel()->rowCount() != rows)
            std::fprintf(stderr, "loaded %d rows of %d\n", dlg.StepModel()->rowCount(), rows);
        std::vector<double> loads, sorts;
        // Reloads and sorts alternate, so each sort works on a list that was just read again.
        // Sections count from 0, so the sort is by the third column.
        for (int run = 0; run < 5; ++run) {
            timer.restart();
            Press(dlg, Idc::Load); // the hidden button that reads the list again
            QApplication::processEvents();
            loads.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            emit dlg.StepList()->header()->sectionClicked(2);
            QApplication::processEvents();
            sorts.push_back(timer.nsecsElapsed() / 1e6);
        }
        // Passes with the fake pointer, all delays 0: the program's own cost per step, with the list
        // marking the row whose click comes next and, in turns, without (the mark's connection cut).
        const auto passMs = [&] {
            // start() and stop() stay outside the measured time. The fake clock jumps 10 s without
            // waiting, so passTimer sees only the real time the program spends on the steps;
            // stopping lets the next call begin afresh.
            dlg.Cycle().start(10, {});
            QElapsedTimer passTimer;
            passTimer.start();
            clock.Advance(std::chrono::seconds(10));
            QApplication::processEvents(); // the repaints the marks asked for
            const double ms = passTimer.nsecsElapsed() / 1e6;
            dlg.Cycle().stop();
            return ms;
        };
        std::vector<double> marked, unmarked;
        // Taking turns spreads any drift of the machine's speed over both columns alike.
        for (int run = 0; run < 5; ++run) {
            marked.push_back(passMs());
            // The null slot cuts every connection from this signal to the model, and the connect
            // below restores just SetMarkedRow. Without it, the later "marked" passes would run
            // unmarked.
            QObject::disconnect(&dlg.Cycle(), &ExecutionCycle::rowAboutToBeClicked, dlg.StepModel(), nullptr);
            unmarked.push_back(passMs());
            QObject::connect(&dlg.Cycle(), &ExecutionCycle::rowAboutToBeClicked, dlg.StepModel(),
                             &StepListModel::SetMarkedRow);
        }
        std::printf("%-10d %14.1f %14.1f %14.1f %14.1f %14.1f %16.1f\n", rows, MedianMs(loads),
                    MedianMs(sorts), startup, listShown, MedianMs(marked), MedianMs(unmarked));
        // Comes after the other measurements because it changes the list: the number of rows is
        // restored, but the first row's content is not.
        edits.push_back(MeasureEdits(dlg, rows));
        std::printf("%-10s timers running while nothing happens (the tray watch): %zu\n", "",
                    clock.ActiveTimers());
    }
    std::printf("\n%-10s %14s %14s %14s   (from the button press to the list shown again)\n", "rows",
                "add ms", "update ms", "delete ms");
    for (const EditTimes& t : edits)
        std::printf("%-10d %14.1f %14.1f %14.1f\n", t.rows, t.add, t.update, t.remove);
    // Builds its own databases and windows, so nothing carries over from the sizes measured above.
    MeasureTransfer();
    return 0;
}
