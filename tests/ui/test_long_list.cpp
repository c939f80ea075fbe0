// A long list is read beside the window: at start-up and after an import the window is shown at once,
// disabled with an empty list, and whatever needs the list waits for it.
#include "app/PointrelApp.h"
#include "support/WindowFixture.h"
#include "support/fake/FakeInstanceGuard.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {
class LongList : public WindowFixture {
protected:
    // Steps 1 to n after those stored, each with delay 0 and its number as order and title.
    void Fill(int n, int from = 1) {
        // Put together rather than with arg(), which would take printf's "%02d" for a place of its own.
        db.Exec("WITH RECURSIVE k(i) AS (SELECT " + QString::number(from) +
                " UNION ALL SELECT i + 1 FROM k WHERE i < " + QString::number(from + n - 1) +
                ") INSERT INTO record_table SELECT printf('%02d', i), 'step ' || i, i % 1920, i % 1080, '0', "
                "'单击鼠标\\0', '左键\\1' FROM k");
    }
    // The window made and initialised, not yet shown, and no event handled since.
    void Init() {
        connection.Open(db.Path());
        dlg = std::make_unique<CPointrelDlg>(connection, *platform, clock);
        dlg->OnInitDialog();
    }
    void WaitForList() {
        QElapsedTimer waited;
        waited.start();
        while ((dlg->ListLoading() || dlg->Now().importing) && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(dlg->ListLoading());
    }
    int Rows() const { return dlg->StepModel()->rowCount(); }
};
} // namespace

TEST_F(LongList, StartUpReadsOnlyALongListBesideTheWindow) {
    struct Case {
        int steps;
        bool inBackground;
    };
    for (const Case c : {Case{10, false}, Case{10000, false}, Case{10001, true}, Case{30000, true}}) {
        SCOPED_TRACE(c.steps);
        db.Exec("DELETE FROM record_table");
        Fill(c.steps);
        Init();
        EXPECT_EQ(dlg->ListLoading(), c.inBackground);
        EXPECT_EQ(Rows(), c.inBackground ? 0 : c.steps);
        EXPECT_EQ(dlg->isEnabled(), !c.inBackground);
        dlg->show();
        WaitForList();
        EXPECT_TRUE(dlg->isEnabled());
        ASSERT_EQ(Rows(), c.steps);
        // In the order of the load numbers as text, each row with its own texts.
        EXPECT_EQ(Cell(0, 0), "01");
        EXPECT_EQ(Cell(9, 0), "10");
        if (c.steps >= 100) {
            EXPECT_EQ(Cell(10, 0), "100");
            EXPECT_EQ(Cell(10, 1), "100");
            EXPECT_EQ(Cell(10, 2), "step 100");
        }
        EXPECT_EQ(Cell(0, 1), "01");
        EXPECT_TRUE(boxes.texts.isEmpty());
        dlg.reset();
        connection.Close();
    }
}

TEST_F(LongList, AfterAnImportsAnswerTheListIsReadWhileTheWindowWaitsDisabled) {
    Settings("5");
    Start();
    QTemporaryDir files;
    const QString path = files.filePath("long.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray csv = "顺序,内容,x轴,y轴,延时,执行状态,执行方式\n";
        for (int i = 1; i <= 50000; ++i)
            csv += QByteArray::number(i) + ",s" + QByteArray::number(i) + ",1,2,0,单击鼠标,左键\n";
        file.write(csv);
    }
    std::optional<StepTransferResult> answer;
    dlg->Import(path.toStdString(), [&answer](const StepTransferResult& result) { answer = result; });
    // The import owns the list until its end: F1 and F2 do nothing meanwhile.
    dlg->Run();
    dlg->Capture();
    EXPECT_FALSE(dlg->Cycle().SwitchedOn()) << "F2 while the import runs";
    EXPECT_FALSE(dlg->Now().capturing) << "F1 while the import runs";
    QElapsedTimer waited;
    waited.start();
    while (!answer && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok) << answer->message;
    // The turn after the answer: the list is being read.
    EXPECT_TRUE(dlg->ListLoading());
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(dlg->isEnabled());
    WaitForList();
    EXPECT_TRUE(dlg->isEnabled());
    ASSERT_EQ(Rows(), 50000);
    EXPECT_EQ(Cell(0, 2), "s1");
    EXPECT_EQ(Setting("perform_parameter"), "0");
}

// F1 or F2 pressed while a long list is read (after a start or an import) is not lost: it waits for
// the list and then acts on all of it.
TEST_F(LongList, AKeyPressedWhileTheListIsReadActsOnceTheListIsThere) {
    Fill(20000);
    Settings("100");
    for (const int key : {2, 1}) {
        SCOPED_TRACE(key == 2 ? "F2" : "F1");
        Init();
        dlg->show();
        ASSERT_TRUE(dlg->ListLoading());
        if (key == 2)
            dlg->Run();
        else
            dlg->Capture();
        EXPECT_FALSE(dlg->ListLoading());
        EXPECT_TRUE(dlg->isEnabled());
        EXPECT_EQ(Rows(), 20000);
        if (key == 2) {
            EXPECT_TRUE(dlg->Cycle().Running());
            EXPECT_EQ(Setting("perform_parameter"), "1");
            dlg->Run();
            EXPECT_FALSE(dlg->Cycle().Running());
            EXPECT_EQ(Setting("perform_parameter"), "0");
        } else {
            EXPECT_TRUE(dlg->Now().capturing);
        }
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
        dlg.reset();
        connection.Close();
    }
}

TEST_F(LongList, AStoredRunResumesWithTheWholeList) {
    Fill(20000);
    Settings("100", "1");
    Init();
    // The run needs the list at once: it waited for the read and runs on all of it.
    EXPECT_FALSE(dlg->ListLoading());
    EXPECT_TRUE(dlg->Cycle().Running());
    EXPECT_EQ(Rows(), 20000);
    EXPECT_EQ(Setting("perform_parameter"), "1");
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

TEST_F(LongList, ASynchronousReadWaitsForTheOneInTheBackground) {
    Fill(20000);
    Init();
    ASSERT_TRUE(dlg->ListLoading());
    // Another program adds a step meanwhile: the read that follows shows it too. The window is
    // disabled while it reads, so only the program's own paths read the list then (a stored run's
    // start); the signal of the hidden button that reads the list stands for them.
    Fill(1, 20001);
    emit Ctl<QPushButton>(Idc::Load)->clicked();
    EXPECT_FALSE(dlg->ListLoading());
    EXPECT_TRUE(dlg->isEnabled());
    ASSERT_EQ(Rows(), 20001);
    QStringList last;
    for (int row = 0; row < Rows(); ++row)
        if (Cell(row, 0) == "20001")
            last << Cell(row, 2);
    EXPECT_EQ(last, QStringList{"step 20001"});
    // The background read's own end changes nothing after that.
    QTest::qWait(100);
    EXPECT_EQ(Rows(), 20001);
}

TEST_F(LongList, CommandsWhileTheListIsReadAreRefusedButTheWindowComesBack) {
    Fill(30000);
    Settings("5");
    auto services = FakeServices();
    auto& guard = static_cast<FakeInstanceGuard&>(*services->instanceGuard);
    CPointrelApp app(db.Path().toStdString());
    CPointrelDlg* window = app.InitInstance(std::move(services));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->ListLoading());
    QTemporaryDir files;
    const std::string exported = files.filePath("out.csv").toStdString();
    const std::string loading = "正在运行的程序正在读入列表，命令未执行。请等列表显示后重试。";
    for (const std::string& request : {std::string("run"), std::string("capture"), std::string("window"),
                                       "export\n" + exported, "import\n" + exported, std::string("quit")}) {
        const HolderAnswer answer = guard.onRequest(request);
        EXPECT_EQ(answer.exitCode, 1) << request;
        EXPECT_EQ(answer.message, loading) << request;
    }
    EXPECT_FALSE(window->Cycle().SwitchedOn());
    EXPECT_FALSE(window->Now().capturing);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(exported)));
    window->hide();
    const HolderAnswer shown = guard.onRequest(""); // a second start brings the window back
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(window->isVisible());

    QElapsedTimer waited;
    waited.start();
    while (window->ListLoading() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const HolderAnswer run = guard.onRequest("run");
    EXPECT_EQ(run.message, "已开始执行。");
    EXPECT_EQ(window->StepModel()->rowCount(), 30000);
    EXPECT_TRUE(exitCodes.empty());
    app.ExitInstance();
}

POINTREL_UI_TEST_MAIN
