// Prints the time of LoadSteps and of a header sort for 1,000, 10,000 and 100,000 steps, in the real
// window under Qt's offscreen platform.
#include "platform/PlatformServices.h"
#include "storage/Connection.h"
#include "support/TestDatabase.h"
#include "ui/Globals.h"
#include "ui/MessageBox.h"
#include "ui/PointrelDlg.h"
#include "ui/StepListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {
class SilentBoxes final : public IMessageBoxes {
public:
    void Warning(QWidget*, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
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

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentBoxes boxes;
    SetMessageBoxes(&boxes);
    std::printf("%-10s %14s %14s %14s %14s\n", "rows", "LoadSteps ms", "sort ms", "start-up ms", "pass ms");
    for (const int rows : {1000, 10000, 100000}) {
        TestDatabase db;
        Fill(db, rows);
        Connection connection;
        connection.Open(db.Path());
        auto platform = CreateFakePlatformServices();
        ResetProcessState();
        QElapsedTimer timer;
        timer.start();
        CPointrelDlg dlg(connection, *platform);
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
        timer.restart();
        dlg.OnTimer(2); // one pass with the fake pointer, all delays 0: the program's own cost per step
        const double pass = timer.nsecsElapsed() / 1e6;
        std::printf("%-10d %14.1f %14.1f %14.1f %14.1f\n", rows, MedianMs(loads), MedianMs(sorts), startup,
                    pass);
    }
    SetMessageBoxes(nullptr);
    return 0;
}
