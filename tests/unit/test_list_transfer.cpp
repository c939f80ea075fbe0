// The list's export and import without a window: on a real database file, the import in its own
// thread while this one keeps running.
#include "controllers/ListTransfer.h"
#include "rules/Texts.h"
#include "storage/Connection.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Sets up two database files, one holding two steps and one to import into, and moves the list
// between them through a file. One ListTransfer exports from the first connection and another
// imports into the second; both get the period and the running state through callbacks. Answers
// come through the event loop, so a test starts a transfer, runs the loop until its answer flag is
// set, and then checks signals and stored rows. An import needs an export before it, which writes
// the file both share.
class ListTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* order : {"01", "02"})
            source.AddStep({order, "步骤", "1", "2", "0", "单击鼠标\\0", "左键\\1"});
        from.Open(source.Path());
        to.Open(target.Path());
        file = QFile::encodeName(source.Folder() + "/list.csv").toStdString();
    }
    // Runs the event loop until the import's answer came (or 10 s went by).
    void WaitFor(const bool& answered) {
        QElapsedTimer timer;
        timer.start();
        // The flag is a reference, so each round sees what the callback set during processEvents.
        // Running out of time is not reported here; the callers check the flag afterwards.
        while (!answered && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // An export to its answer.
    StepTransferResult ExportAndWait() {
        StepTransferResult answer;
        bool answered = false;
        exporter.Export(file, [&](const StepTransferResult& result) {
            answer = result;
            answered = true;
        });
        // No event has been handled since the call, so a flag set here would mean the answer came
        // from inside Export.
        EXPECT_FALSE(answered) << "written beside this thread, answered at its end";
        WaitFor(answered);
        EXPECT_TRUE(answered);
        return answer;
    }
    // An import to its answer.
    StepTransferResult ImportAndWait() {
        StepTransferResult answer;
        bool answered = false;
        importer.Import(file, [&](const StepTransferResult& result) {
            answer = result;
            answered = true;
        });
        // Unlike an export, an import may be answered inside the call, as a refusal is; the loop
        // then ends without handling an event.
        WaitFor(answered);
        EXPECT_TRUE(answered);
        return answer;
    }
    QStringList Stored() const {
        return target.Column("SELECT Serialnumber FROM record_table ORDER BY rowid");
    }

    TestDatabase source, target;
    Connection from, to;
    std::string file;
    bool running = false;
    std::string period = "10";
    // The lambdas read the fields at each call, so a test can change period or running between two
    // imports without a new ListTransfer.
    ListTransfer exporter{from, [this] { return period; }, [this] { return running; }};
    ListTransfer importer{to, [this] { return period; }, [this] { return running; }};
};
} // namespace

TEST_F(ListTransferTest, AnImportRunsInItsThreadAndTheListIsReadAgainAfterTheAnswer) {
    ASSERT_TRUE(ExportAndWait().ok);
    std::vector<std::string> events;
    // Connected before the import starts, as "busy" must be the first event recorded.
    QObject::connect(&importer, &ListTransfer::importingChanged,
                     [&](bool on) { events.push_back(on ? "busy" : "free"); });
    QObject::connect(&importer, &ListTransfer::imported, [&] { events.push_back("imported"); });
    bool answered = false;
    importer.Import(file, [&](const StepTransferResult& result) {
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.count, 2u);
        events.push_back("answer");
        answered = true;
    });
    EXPECT_TRUE(importer.Importing());
    // A second import meanwhile is refused at once, and so are none of the others' effects.
    bool refused = false;
    importer.Import(file, [&](const StepTransferResult& result) {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, std::string(Texts::kImportRefused) + std::string(Texts::kCommandWhileBusy));
        refused = true;
    });
    EXPECT_TRUE(refused);
    WaitFor(answered);
    EXPECT_FALSE(importer.Importing());
    // No event is handled after WaitFor, so "imported" must follow the answer in the same pass of
    // the loop. The refused import may add no "busy" or "free" of its own.
    EXPECT_EQ(events, (std::vector<std::string>{"busy", "free", "answer", "imported"}));
    EXPECT_EQ(Stored(), (QStringList{"01", "02"}));
}

TEST_F(ListTransferTest, NoImportWhileTheCycleRunsAndTheDelayRuleHoldsAgainstThePeriodShown) {
    ASSERT_TRUE(ExportAndWait().ok);
    int imported = 0;
    QObject::connect(&importer, &ListTransfer::imported, [&] { ++imported; });
    running = true;
    const std::string whileRunning =
        std::string(Texts::kImportRefused) + std::string(Texts::kImportWhileRunning);
    bool answered = false;
    importer.Import(file, [&](const StepTransferResult& result) {
        EXPECT_EQ(result.message, whileRunning);
        answered = true;
    });
    EXPECT_TRUE(answered) << "refused at once";
    EXPECT_FALSE(importer.Importing());
    running = false;
    // The exported steps have a delay of 0: with period 0 it is refused, with period 10 it passes.
    period = std::string("0"); // every delay of 0 reaches it (not = "0": GCC 12 -Wrestrict)
    EXPECT_FALSE(ImportAndWait().ok);
    // Neither refusal, by the running cycle or by the delay, may announce an import.
    EXPECT_EQ(imported, 0);
    period = "10";
    EXPECT_TRUE(ImportAndWait().ok);
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(Stored(), (QStringList{"01", "02"}));
}

int main(int argc, char** argv) {
    // Must exist before the tests run, since WaitFor handles events through it.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
