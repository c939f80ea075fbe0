// The order of the warning boxes without a window: a window that says whether it is shown and a
// dialog stands, boxes that record when each opened, and an event loop of a fake clock that runs
// what was put off at the moment it falls due (those due together in the order they were put off).
#include "controllers/MessageQueue.h"
#include "platform/MessageBoxes.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {
using Log = std::vector<std::string>;

// The queue only compares a box's owner with the window: null stands for the window here.
QWidget* const kWindow = nullptr;

struct Harness final : IMessageWindow, IMessageBoxes {
    // What happened, each with the milliseconds since the start.
    void Note(const std::string& what) {
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start);
        log.push_back(std::to_string(at.count()) + " " + what);
    }

    bool ModalDialogOpen() const override { return dialogOpen; }
    bool IsVisible() const override { return visible; }
    bool IsMinimised() const override { return minimised; }
    void Activate() override { Note("focus"); }
    void RunLater(std::chrono::milliseconds delay, std::function<void()> what) override {
        auto timer = clock.CreateTimer(true);
        timer->onTimeout = std::move(what);
        timer->Start(delay);
        later.push_back(std::move(timer));
    }

    void Warning(QWidget*, const QString& text) override {
        Note("box " + text.toStdString());
        depth++;
        deepest = std::max(deepest, depth);
        if (whileOpen)
            std::exchange(whileOpen, nullptr)();
        depth--;
    }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }

    void Show(const char* text) { queue.Show(kWindow, QString::fromUtf8(text)); }
    // The window was shown before the case begins, unless the case shows it.
    void ShownAlready() {
        queue.WindowShown();
        clock.RunDue();
    }

    FakeClock clock;
    const IClock::TimePoint start = clock.Now();
    bool dialogOpen = false;
    bool visible = true;
    bool minimised = false;
    std::function<void()> whileOpen; // what happens while the next box stands (once)
    int depth = 0, deepest = 0;
    Log log;
    std::vector<std::unique_ptr<ITimer>> later;
    MessageQueue queue{*this, *this, kWindow};
};

struct Case {
    const char* what;
    std::function<void(Harness&)> script;
    Log boxes;
};
} // namespace

TEST(MessageQueue, BoxesOpenOneAtATimeAboveTheWindowInTheirTurn) {
    const Case cases[] = {
        {"nothing in the way: at once, and the window takes the focus back",
         [](Harness& h) {
             h.ShownAlready();
             h.Show("A");
         },
         {"0 box A", "0 focus"}},
        {"a minimised window is not focused",
         [](Harness& h) {
             h.ShownAlready();
             h.minimised = true;
             h.Show("A");
         },
         {"0 box A"}},
        {"nor a hidden one",
         [](Harness& h) {
             h.ShownAlready();
             h.visible = false;
             h.Show("A");
         },
         {"0 box A"}},
        {"before the first show: waits for it, and one turn more, then in order",
         [](Harness& h) {
             h.Show("A");
             h.Show("B");
             h.clock.Advance(40ms);
             h.queue.WindowShown();
             h.Note("shown");
             h.clock.Advance(10ms);
             h.queue.WindowShown(); // shown again: nothing more
             h.clock.Advance(10ms);
         },
         {"40 shown", "40 box A", "40 focus", "40 box B", "40 focus"}},
        {"during an answer: waits for its end, looked at every 100 ms",
         [](Harness& h) {
             h.ShownAlready();
             QStringList answer;
             h.queue.CollectInto(&answer);
             h.Show("A");
             h.Show("B");
             h.clock.Advance(130ms);
             h.queue.CollectInto(nullptr);
             h.Note("answered " + answer.join(',').toStdString());
             h.clock.Advance(500ms);
         },
         {"130 answered A,B", "200 box A", "200 focus", "200 box B", "200 focus"}},
        {"a box inside a box waits until the open one has closed",
         [](Harness& h) {
             h.ShownAlready();
             // The open box runs the event loop: the retries come, and find it open.
             h.whileOpen = [&h] {
                 h.Show("B");
                 h.clock.Advance(150ms);
             };
             h.Show("A");
             h.clock.Advance(100ms);
         },
         {"0 box A", "150 focus", "150 box B", "150 focus"}},
        {"inside a box, its own text and a waiting one are not queued again",
         [](Harness& h) {
             h.ShownAlready();
             h.whileOpen = [&h] {
                 h.Show("A");
                 h.Show("B");
                 h.Show("B");
                 h.Show("A");
             };
             h.Show("A");
             h.clock.Advance(10ms);
         },
         {"0 box A", "0 focus", "0 box B", "0 focus"}},
        {"once it has closed, its text is a message of its own again",
         [](Harness& h) {
             h.ShownAlready();
             h.Show("A");
             h.Show("A");
         },
         {"0 box A", "0 focus", "0 box A", "0 focus"}},
        {"another dialog stands: looked at again every 100 ms until it is gone, in order, once each",
         [](Harness& h) {
             h.ShownAlready();
             h.dialogOpen = true;
             h.Show("A");
             h.Show("B");
             h.Show("A");
             h.clock.Advance(220ms);
             h.dialogOpen = false;
             h.Note("closed");
             h.clock.Advance(500ms);
         },
         {"220 closed", "300 box A", "300 focus", "300 box B", "300 focus"}},
        {"a box while collecting before the first show: in the answer, and after the show",
         [](Harness& h) {
             QStringList answer;
             h.queue.CollectInto(&answer);
             h.Show("A");
             h.queue.CollectInto(nullptr);
             h.Note("answered " + answer.join(',').toStdString());
             h.clock.Advance(20ms);
             h.queue.WindowShown();
             h.clock.RunDue();
         },
         {"0 answered A", "20 box A", "20 focus"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        c.script(h);
        EXPECT_EQ(h.log, c.boxes);
        EXPECT_LE(h.deepest, 1) << "a box opened inside another";
        EXPECT_EQ(h.clock.ActiveTimers(), 0U) << "still something to do";
    }
}
