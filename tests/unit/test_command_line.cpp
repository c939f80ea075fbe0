// The command line: which arguments are the program's own commands, the requests that carry them to
// the running copy, and what the person reads and the exit code in every case.
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "support/fake/FakeInstanceGuard.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <QDir>
#else
#include <unistd.h>
#endif

namespace {
// An absolute list file, as the system writes one.
#ifdef _WIN32
const std::string kAbsoluteList = "C:\\tmp\\l.csv";
#else
const std::string kAbsoluteList = "/tmp/l.csv";
#endif
} // namespace

TEST(CommandLineTest, OnlyTheProgramsOwnCommandsAreTakenOneAtATime) {
    const struct {
        std::vector<std::string> arguments;
        CommandKind kind;
        std::string file;
    } cases[] = {
        {{}, CommandKind::Start, ""},
        {{"-platform", "xcb"}, CommandKind::Start, ""}, // the toolkit's
        {{"--platform", "wayland", "-style=fusion", "-reverse"}, CommandKind::Start, ""},
        {{"-platform", "--run"}, CommandKind::Start, ""}, // the toolkit's value, not a command
        {{"--rnu"}, CommandKind::Invalid, ""},            // a typo never starts a copy
        {{"run"}, CommandKind::Invalid, ""},
        {{"-x"}, CommandKind::Invalid, ""},
        {{"--capture"}, CommandKind::Capture, ""},
        {{"--run"}, CommandKind::Run, ""},
        {{"-platform", "wayland", "--window"}, CommandKind::Window, ""},
        {{"--quit"}, CommandKind::Quit, ""},
        {{"--help"}, CommandKind::Help, ""},
        {{"-h"}, CommandKind::Help, ""},
        {{"--export", "list.csv"}, CommandKind::Export, "list.csv"},
        {{"--import", "--run"}, CommandKind::Import, "--run"}, // a file may have any name
        {{"--export"}, CommandKind::Invalid, ""},
        {{"--import", ""}, CommandKind::Invalid, ""},
        {{"--run", "--quit"}, CommandKind::Invalid, ""},
        {{"--help", "--run"}, CommandKind::Invalid, ""},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.arguments)
            joined += a + " ";
        const CommandLine command = ParseCommandLine(c.arguments);
        EXPECT_EQ(command.kind, c.kind) << joined;
        EXPECT_EQ(command.file, c.file) << joined;
        EXPECT_EQ(command.error.empty(), c.kind != CommandKind::Invalid) << joined;
    }
}

TEST(CommandLineTest, RequestsCarryTheCommandAndItsFileThereAndBack) {
    for (const auto kind : {CommandKind::Capture, CommandKind::Run, CommandKind::Window, CommandKind::Quit,
                            CommandKind::Show}) {
        const CommandLine back = ParseRequest(RequestFor(kind));
        EXPECT_EQ(back.kind, kind);
        EXPECT_TRUE(back.file.empty());
    }
    // Any bytes a path may hold, newlines among them.
    const std::string file = "/home/用户/a b\n\x01\xff.csv";
    for (const auto kind : {CommandKind::Export, CommandKind::Import}) {
        const CommandLine back = ParseRequest(RequestFor(kind, file));
        EXPECT_EQ(back.kind, kind);
        EXPECT_EQ(back.file, file);
    }
    for (const std::string request : {"jump", "run\n", "quit\nnow", "export", "export\n", "RUN"})
        EXPECT_EQ(ParseRequest(request).kind, CommandKind::Invalid) << request;
}

TEST(CommandLineTest, WhatThePersonReadsAndTheExitCode) {
    FakeInstanceGuard guard;
    // Help on standard output, with every command.
    CommandOutcome outcome =
        RunCommandLine({CommandKind::Help, {}, {}}, guard, "Pointrel", "/data/Empty_data.mdb");
    EXPECT_EQ(outcome.exitCode, 0);
    for (const char* word :
         {"用法：Pointrel", "--capture", "--run", "--window", "--quit", "--export", "--import", "--help"})
        EXPECT_NE(outcome.out.find(word), std::string::npos) << word;
    EXPECT_TRUE(guard.asked.empty());

    // A command given wrongly: the reason, then the help, on standard error.
    outcome = RunCommandLine(ParseCommandLine({"--export"}), guard, "Pointrel", "/data/Empty_data.mdb");
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err.rfind("命令 --export 需要一个文件名。\n用法：", 0), 0u) << outcome.err;
    EXPECT_TRUE(guard.asked.empty());

    // Sent to the running copy by the program's name; its answer decides.
    guard.holderAnswer = {true, 0, {}};
    outcome = RunCommandLine(ParseCommandLine({"--run"}), guard, "Pointrel", "/data/Empty_data.mdb");
    ASSERT_EQ(guard.asked.size(), 1u);
    EXPECT_EQ(guard.asked[0].name, "Pointrel");
    EXPECT_EQ(guard.asked[0].request, "run");
    EXPECT_EQ(guard.asked[0].dataFile, "/data/Empty_data.mdb") << "the holder of that data file";
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.out.empty() && outcome.err.empty());

    guard.holderAnswer = {true, 4, "出错了"};
    outcome = RunCommandLine(ParseCommandLine({"--window"}), guard, "Pointrel", "/data/Empty_data.mdb");
    EXPECT_EQ(outcome.exitCode, 4);
    EXPECT_EQ(outcome.err, "出错了\n");

    // Nothing runs: said, and not a success.
    guard.holderAnswer = {false, 0, {}};
    outcome = RunCommandLine(ParseCommandLine({"--quit"}), guard, "Pointrel", "/data/Empty_data.mdb");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "Pointrel 没有在运行，命令未执行。\n");

    // An export or import with no copy running is served here, with the file made absolute.
    guard.holderAnswer = {false, 0, {}};
    std::string served;
    outcome = RunCommandLine(ParseCommandLine({"--import", kAbsoluteList}), guard, "Pointrel",
                             "/data/Empty_data.mdb", [&](const CommandLine& local) {
                                 served = local.file;
                                 return HolderAnswer{true, 1, "导入失败"};
                             });
    EXPECT_EQ(served, kAbsoluteList);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "导入失败\n");

    // A file named relative to where the command runs reaches the running copy whole.
    guard.holderAnswer = {true, 0, {}};
    RunCommandLine(ParseCommandLine({"--export", "out/list.csv"}), guard, "Pointrel", "/data/Empty_data.mdb");
#ifdef _WIN32
    // On the current drive, with the system's separator.
    EXPECT_EQ(guard.asked.back().request,
              "export\n" + QDir::toNativeSeparators(QDir::current().filePath("out/list.csv")).toStdString());
#else
    char folder[4096];
    ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
    EXPECT_EQ(guard.asked.back().request, "export\n" + std::string(folder) + "/out/list.csv");
#endif
}

// An export or import never reports success for nothing: when whoever served it said nothing, or no
// copy could be asked, it is a failure; the list to "-" is this command's own, with the message beside
// it on standard error.
TEST(CommandLineTest, NothingSaidIsNoSuccessAndTheListToStandardOutputIsTheCommandsOwn) {
    FakeInstanceGuard guard;
    guard.holderAnswer = {false, 0, {}};
    const CommandOutcome silent = RunCommandLine(ParseCommandLine({"--import", "/tmp/l.csv"}), guard,
                                                 "Pointrel", "/data/Empty_data.mdb", [](const CommandLine&) {
                                                     return HolderAnswer{false, 0, {}};
                                                 });
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_FALSE(silent.err.empty());

    guard.asked.clear();
    std::string served;
    const CommandOutcome out = RunCommandLine(ParseCommandLine({"--export", "-"}), guard, "Pointrel",
                                              "/data/Empty_data.mdb", [&](const CommandLine& local) {
                                                  served = local.file;
                                                  return HolderAnswer{true, 0, "已导出"};
                                              });
    EXPECT_TRUE(guard.asked.empty()) << "not sent to the running copy, whose output is elsewhere";
    EXPECT_EQ(served, "-");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_TRUE(out.out.empty()) << "standard output holds the list alone";
    EXPECT_EQ(out.err, "已导出\n");
}

// Windows has no names for a process's descriptors: "-" is the only way there.
#ifndef _WIN32
// Names of a process's own descriptors mean the command's, never the running copy's: its standard
// output becomes "-", and the running copy refuses any that reach it.
TEST(CommandLineTest, TheCommandsOwnDescriptorsAreNeverTheRunningCopys) {
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"})
        EXPECT_EQ(FileForHolder(CommandKind::Export, name), "-") << name;
    EXPECT_EQ(FileForHolder(CommandKind::Export, "/tmp/list.csv"), "/tmp/list.csv");
    for (const char* name :
         {"/dev/stdout", "/dev/stderr", "/dev/fd/3", "/proc/self/fd/1", "/proc/thread-self/x"})
        EXPECT_TRUE(NamesOwnDescriptor(name)) << name;
    for (const char* name : {"/dev/null", "/tmp/dev/fd/1", "/proc/1/fd/1"})
        EXPECT_FALSE(NamesOwnDescriptor(name)) << name;
}
#endif
