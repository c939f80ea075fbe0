// The virtual pointer against a compositor that stops answering and then goes away (a headless sway of
// the test's own, inside the session run-on-wayland.sh provides): a click waits a bounded
// time, never as long as the compositor sleeps, and once the compositor is gone every event fails, so
// that the cycle can stop and say why.
#include "platform/wayland/WaylandPointer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::set<std::string> Sockets(const std::filesystem::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
            out.insert(name);
    }
    return out;
}

// A headless sway of the test's own, which it may stop and end: the session's compositor is the
// child of a process that would stop along with it. WAYLAND_DISPLAY names it once it listens.
struct OwnCompositor {
    pid_t pid = -1;
    OwnCompositor() {
        const std::filesystem::path runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::filesystem::path config = runtime / "own-sway.config";
        std::ofstream(config) << "xwayland disable\n";
        const std::set<std::string> before = Sockets(runtime);
        pid = fork();
        if (pid == 0) {
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("DISPLAY");
            setenv("WLR_BACKENDS", "headless", 1);
            setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
            setenv("WLR_RENDERER", "pixman", 1);
            const std::string configPath = config.string();
            execlp("sway", "sway", "-c", configPath.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto until = Clock::now() + 20s;
        while (Clock::now() < until) {
            for (const std::string& name : Sockets(runtime))
                if (!before.count(name)) {
                    setenv("WAYLAND_DISPLAY", name.c_str(), 1);
                    std::this_thread::sleep_for(200ms); // its globals are up once it accepts
                    return;
                }
            std::this_thread::sleep_for(50ms);
        }
    }
    ~OwnCompositor() {
        if (pid <= 0)
            return;
        kill(pid, SIGCONT);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    bool Gone() const { return waitpid(pid, nullptr, WNOHANG) == pid; }
};

// One click as a pass makes it; how long it took, and whether the compositor answered in time.
struct Clicked {
    bool sent = false;
    bool delivered = false;
    Clock::duration took{};
};
Clicked Click(WaylandPointer& pointer, int x) {
    Clicked out;
    const auto start = Clock::now();
    out.sent = pointer.MoveTo({x, 100}) && pointer.Press(PointerButton::Left) &&
               pointer.Release(PointerButton::Left);
    out.delivered = pointer.WaitUntilDelivered(PointerButton::Left);
    out.took = Clock::now() - start;
    return out;
}

// Continues the compositor whatever the test's outcome.
struct Resume {
    pid_t pid;
    ~Resume() { kill(pid, SIGCONT); }
};
} // namespace

TEST(WaylandPointerWaits, AStoppedCompositorCostsABoundedWaitAndAGoneOneFailsEveryEvent) {
    OwnCompositor own;
    ASSERT_GT(own.pid, 0);
    const pid_t compositor = own.pid;
    auto pointer = WaylandPointer::Create();
    ASSERT_TRUE(pointer);
    const Clicked first = Click(*pointer, 100);
    EXPECT_TRUE(first.sent);
    EXPECT_TRUE(first.delivered);

    {
        const Resume resume{compositor};
        ASSERT_EQ(kill(compositor, SIGSTOP), 0);
        // Ten clicks with the compositor stopped: each one sent, none answered, each wait bounded.
        for (int i = 0; i < 10; ++i) {
            const Clicked stopped = Click(*pointer, 100 + i);
            EXPECT_TRUE(stopped.sent) << i;
            EXPECT_FALSE(stopped.delivered) << i;
            EXPECT_LT(stopped.took, 1s) << i; // about 100 ms; the compositor sleeps on
        }
    }
    // Running again, the compositor catches up and answers as before.
    bool answered = false;
    for (int i = 0; i < 20 && !answered; ++i)
        answered = Click(*pointer, 200).delivered;
    EXPECT_TRUE(answered);

    // Gone: the events fail at once, and keep failing.
    ASSERT_EQ(kill(compositor, SIGTERM), 0);
    const auto gone = Clock::now() + 10s;
    bool ended = false;
    while (!(ended = own.Gone()) && Clock::now() < gone)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(ended);
    own.pid = -1;
    for (int i = 0; i < 3; ++i) {
        const Clicked after = Click(*pointer, 300);
        EXPECT_FALSE(after.sent) << i;
        EXPECT_FALSE(after.delivered) << i;
        EXPECT_LT(after.took, 1s) << i;
    }
}
