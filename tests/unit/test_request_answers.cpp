// The running copy's answers to the channel's requests, on commands that record what they are asked
// and change their state as a scripted window would.
#include "app/CommandLine.h"
#include "app/RequestAnswers.h"
#include "controllers/ApplicationCommands.h"
#include "rules/Texts.h"

#include <gtest/gtest.h>

namespace {
// Stands in for the window: a command is logged, moves the state to the one the case scripted and
// says its texts. The answers under test read that state through Now and can take the texts
// through CollectMessages, so a case needs no real capture, run or transfer.
struct RecordingCommands final : IApplicationCommands {
    void Capture() override { Act("capture"); }
    void Run() override { Act("run"); }
    void ToggleWindow() override { Act("window"); }
    void ShowWindow() override { Act("show"); }
    void HideWindow() override { Act("hide"); }
    void Quit() override { Act("quit"); }
    // At once with `transfer`, or, with `exportLater`, when the test calls exportDone.
    void Export(const std::string& file, std::function<void(const StepTransferResult&)> done) override {
        // Logged before `done` is called, so the new state and the texts are in place by the time
        // the transfer's result arrives.
        Act("export " + file);
        if (exportLater)
            exportDone = std::move(done);
        else
            done(transfer);
    }
    // Unlike an export, an import never ends by itself here: the callback is kept until the test
    // calls importDone.
    void Import(const std::string& file, std::function<void(const StepTransferResult&)> done) override {
        Act("import " + file);
        importDone = std::move(done);
    }
    // The list belongs to the caller and is written through this pointer for as long as it is set.
    // Null ends the collecting, and later texts go to `boxes`.
    void CollectMessages(QStringList* into) override { collecting = into; }
    State Now() const override { return state; }

    // A command takes the state to `after` and says `says` (into the collected list, or a box).
    void Act(const std::string& what) {
        calls.push_back(what);
        // The whole state is replaced, not one flag, so a second command on the same object would
        // leave the same state again.
        state = after;
        for (const QString& text : says) {
            if (collecting)
                collecting->append(text);
            else
                boxes << text;
        }
    }

    // `state` is what Now reports at the moment; `after` is what it becomes with the next command.
    State state, after;
    QStringList says, boxes;
    StepTransferResult transfer;
    QStringList* collecting = nullptr;
    std::vector<std::string> calls;
    std::function<void(const StepTransferResult&)> importDone;
    bool exportLater = false;
    std::function<void(const StepTransferResult&)> exportDone;
};

using State = IApplicationCommands::State;
// The usual starting point. It has steps, so a run that doesn't start can't be put down to an
// empty list unless the case sets `steps` to 0.
State Shown() {
    State s;
    s.windowShown = true;
    s.steps = 3;
    return s;
}
// Takes the state by value, so the caller's own stays as it was: With(hidden, &State::importing)
// leaves `hidden` fit for the next row.
State With(State s, bool State::*flag) {
    s.*flag = true;
    return s;
}
} // namespace

// Each row gives a request, the state before and after its command, and the one answer expected.
// The same request gets different texts by that change: "run" from idle to running is a start,
// from running to idle a stop, and with no steps and no change a refusal with exit code 1.
TEST(RequestAnswersTest, EveryAnswerOfTheChannel) {
    const std::string data = "/data/Empty_data.mdb";
    // An answer about a transfer also names the data file, so the expected text is built with the
    // same helper.
    const auto inFile = [&](std::string_view message) { return WithDataFile(std::string(message), data); };
    State hidden = Shown();
    hidden.windowShown = false;
    State empty = Shown();
    empty.steps = 0;
    const struct {
        const char* what;
        std::string request;
        // `after` takes effect only if a command is called. In the rows refused while importing or
        // loading it differs from `before`, but the empty `calls` shows that it is never reached.
        State before, after;
        // Texts the command says while it runs. They replace the standard refusal, joined by line
        // breaks: "一" and "二" come back as "一\n二", where the same run without them answers
        // kRunNoSteps.
        QStringList says;
        StepTransferResult transfer;
        // 0 for done, 1 for refused or failed, 2 for a request that isn't known.
        int exitCode;
        std::string message;
        // The calls made by the time of the answer, before the put-off tasks run; that is why the
        // quit row has none.
        std::vector<std::string> calls;
    } cases[] = {
        {"capture starts",
         RequestFor(CommandKind::Capture),
         Shown(),
         With(Shown(), &State::capturing),
         {},
         {},
         0,
         std::string(Texts::kCaptureStarted),
         {"capture"}},
        {"capture ends",
         RequestFor(CommandKind::Capture),
         With(Shown(), &State::capturing),
         Shown(),
         {},
         {},
         0,
         std::string(Texts::kCaptureEnded),
         {"capture"}},
        {"capture waits for the cycle",
         RequestFor(CommandKind::Capture),
         With(Shown(), &State::running),
         With(Shown(), &State::running),
         {},
         {},
         1,
         std::string(Texts::kCaptureWhileRunning),
         {"capture"}},
        {"run starts",
         RequestFor(CommandKind::Run),
         Shown(),
         With(Shown(), &State::running),
         {},
         {},
         0,
         std::string(Texts::kRunStarted),
         {"run"}},
        {"run waits for consent",
         RequestFor(CommandKind::Run),
         Shown(),
         With(Shown(), &State::awaitingPointer),
         {},
         {},
         0,
         std::string(Texts::kRunAwaitingPointer),
         {"run"}},
        {"run stops",
         RequestFor(CommandKind::Run),
         With(Shown(), &State::running),
         Shown(),
         {},
         {},
         0,
         std::string(Texts::kRunStopped),
         {"run"}},
        {"run stops a wait for consent",
         RequestFor(CommandKind::Run),
         With(empty, &State::awaitingPointer),
         empty,
         {},
         {},
         0,
         std::string(Texts::kRunStopped),
         {"run"}},
        {"run on no steps",
         RequestFor(CommandKind::Run),
         empty,
         empty,
         {},
         {},
         1,
         std::string(Texts::kRunNoSteps),
         {"run"}},
        {"run refused with reasons",
         RequestFor(CommandKind::Run),
         empty,
         empty,
         {"一", "二"},
         {},
         1,
         "一\n二",
         {"run"}},
        {"window hides",
         RequestFor(CommandKind::Window),
         Shown(),
         hidden,
         {},
         {},
         0,
         std::string(Texts::kWindowHidden),
         {"window"}},
        {"window shows",
         RequestFor(CommandKind::Window),
         hidden,
         Shown(),
         {},
         {},
         0,
         std::string(Texts::kWindowShown),
         {"window"}},
        {"a second start shows", RequestFor(CommandKind::Show), hidden, Shown(), {}, {}, 0, "", {"show"}},
        {"shown during an import",
         RequestFor(CommandKind::Show),
         With(hidden, &State::importing),
         With(Shown(), &State::importing),
         {},
         {},
         0,
         "",
         {"show"}},
        {"quit after the answer",
         RequestFor(CommandKind::Quit),
         Shown(),
         Shown(),
         {},
         {},
         0,
         std::string(Texts::kQuitting),
         {}},
        {"nothing during an import",
         RequestFor(CommandKind::Run),
         With(Shown(), &State::importing),
         Shown(),
         {},
         {},
         1,
         std::string(Texts::kCommandWhileBusy),
         {}},
        {"nothing while a long list is read",
         RequestFor(CommandKind::Capture),
         With(Shown(), &State::loading),
         Shown(),
         {},
         {},
         1,
         std::string(Texts::kCommandWhileLoading),
         {}},
        {"shown while a long list is read",
         RequestFor(CommandKind::Show),
         With(hidden, &State::loading),
         With(Shown(), &State::loading),
         {},
         {},
         0,
         "",
         {"show"}},
        {"unknown request",
         "frobnicate",
         Shown(),
         Shown(),
         {},
         {},
         2,
         std::string(Texts::kCommandUnknownRequest),
         {}},
        {"export",
         RequestFor(CommandKind::Export, "/tmp/list.csv"),
         Shown(),
         Shown(),
         {},
         {true, "导出了", 3},
         0,
         inFile("导出了"),
         {"export /tmp/list.csv"}},
        {"export failed",
         RequestFor(CommandKind::Export, "/tmp/list.csv"),
         Shown(),
         Shown(),
         {},
         {false, "没导出", 0},
         1,
         inFile("没导出"),
         {"export /tmp/list.csv"}},
#ifndef _WIN32 // Windows names no descriptor as a file: a command's own output there is "-".
        {"export to its own output",
         RequestFor(CommandKind::Export, "/dev/stdout"),
         Shown(),
         Shown(),
         {},
         {},
         1,
         inFile(Texts::ExportFailed("/dev/stdout", Texts::kNotAPlainFile)),
         {}},
        {"import from its own input",
         RequestFor(CommandKind::Import, "/proc/self/fd/0"),
         Shown(),
         Shown(),
         {},
         {},
         1,
         inFile(std::string(Texts::kImportRefused) + std::string(Texts::kFileNotRegular) + "/proc/self/fd/0"),
         {}},
#endif
    };
    for (const auto& c : cases) {
        RecordingCommands commands;
        commands.state = c.before;
        commands.after = c.after;
        commands.says = c.says;
        commands.transfer = c.transfer;
        // Put-off tasks are held here instead of being run, so the test can look at the reply
        // before any of them has had its effect.
        std::vector<std::function<void()>> later;
        RequestAnswers answers(data,
                               [&later](std::function<void()> task) { later.push_back(std::move(task)); });
        // Has to come before the request: without commands a run is answered with
        // kCommandNoAnswer, as the last test shows.
        answers.SetCommands(&commands);
        std::vector<HolderAnswer> replies;
        answers.Answer(c.request, [&replies](const HolderAnswer& a) { replies.push_back(a); });
        // Exactly one reply for each request. The assertion also guards the index below, and its
        // failure ends the whole test, so the later rows don't run.
        ASSERT_EQ(replies.size(), 1u) << c.what;
        // True for refusals and unknown requests too: the running copy did answer, whatever it
        // said.
        EXPECT_TRUE(replies[0].reached) << c.what;
        EXPECT_EQ(replies[0].exitCode, c.exitCode) << c.what;
        EXPECT_EQ(replies[0].message, c.message) << c.what;
        EXPECT_EQ(commands.calls, c.calls) << c.what;
        // What was said went into the answer, not into boxes over it; collecting ended.
        EXPECT_TRUE(commands.boxes.isEmpty()) << c.what;
        // The pointer must not stay set after the answer, or a later text would go into that list
        // instead of a box.
        EXPECT_EQ(commands.collecting, nullptr) << c.what;
        // Run after the checks above, so a quit that came before its answer would already have
        // failed on `calls`.
        for (auto& task : later)
            task();
        // Quit is the one request that puts work off; for the others a task left in `later` is a
        // failure.
        if (c.request == RequestFor(CommandKind::Quit))
            EXPECT_EQ(commands.calls, (std::vector<std::string>{"quit"})) << c.what;
        else
            EXPECT_TRUE(later.empty()) << c.what;
    }
}

TEST(RequestAnswersTest, AnImportOrAnExportIsAnsweredAtItsEnd) {
    for (const CommandKind kind : {CommandKind::Import, CommandKind::Export}) {
        const bool import = kind == CommandKind::Import;
        SCOPED_TRACE(import ? "import" : "export");
        RecordingCommands commands;
        // Without this the export would call `done` inside Answer, and the check for no reply yet
        // would fail.
        commands.exportLater = true;
        RequestAnswers answers("/data/Empty_data.mdb", [](std::function<void()>) {});
        answers.SetCommands(&commands);
        std::vector<HolderAnswer> replies;
        answers.Answer(RequestFor(kind, "/tmp/list.csv"),
                       [&replies](const HolderAnswer& a) { replies.push_back(a); });
        // The command has started although nobody has been answered yet.
        EXPECT_EQ(commands.calls,
                  (std::vector<std::string>{(import ? "import" : "export") + std::string(" /tmp/list.csv")}));
        EXPECT_TRUE(replies.empty());
        (import ? commands.importDone : commands.exportDone)({false, "读不了", 0});
        // One reply, and it carries the result handed to the callback: a failed transfer gives
        // exit code 1 and its own text with the data file named.
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].exitCode, 1);
        EXPECT_EQ(replies[0].message, WithDataFile("读不了", "/data/Empty_data.mdb"));
    }
}

// SetCommands is left out on purpose: both requests must still be answered, at once and with exit
// code 1.
TEST(RequestAnswersTest, WithoutAWindowTheAnswerSaysWhy) {
    RequestAnswers answers("/data/Empty_data.mdb", [](std::function<void()>) {});
    std::vector<HolderAnswer> replies;
    const auto record = [&replies](const HolderAnswer& a) { replies.push_back(a); };
    answers.Answer(RequestFor(CommandKind::Run), record);
    // From here on the stored reason takes the place of the general text, so the same request gets
    // kNoDatabase the second time.
    answers.SetStartFailure(std::string(Texts::kNoDatabase));
    answers.Answer(RequestFor(CommandKind::Run), record);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].exitCode, 1);
    EXPECT_EQ(replies[0].message, Texts::kCommandNoAnswer);
    EXPECT_EQ(replies[1].exitCode, 1);
    EXPECT_EQ(replies[1].message, Texts::kNoDatabase);
}
