// Clicks per second of one pass of 1,000 steps without delay, alternating between two ordinary
// top-level windows, idle and with both cores busy; every click accounted for. scripts/bench.sh runs
// it without a window manager and under openbox.
#include <QCoreApplication>
#include <cstdio>

#include "BusyCores.h"

// X11 after Qt: its macros clash with Qt's names.
#include "E2eSupport.h"

using namespace e2e;

namespace {
constexpr int kSteps = 1000;

void Measure(const XConnection& x, bool busy) {
    ClickTarget targets[2] = {ClickTarget(QRect(40, 60, 300, 160), true),
                              ClickTarget(QRect(900, 60, 300, 160), true)};
    Sandbox sandbox;
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 0; i < kSteps; ++i) {
        const QPoint at = targets[i % 2].Where().center() + QPoint((i * 7) % 100 - 50, (i * 3) % 60 - 30);
        sql += QStringLiteral(
                   "INSERT INTO record_table VALUES ('%1','t','%2','%3','0','单击鼠标\\0','左键\\1');")
                   .arg(i + 1, 4, 10, QChar('0'))
                   .arg(at.x())
                   .arg(at.y());
    }
    // A period longer than any pass: exactly one pass is measured.
    sandbox.Sql(sql + QStringLiteral("COMMIT;INSERT INTO configuration_table VALUES "
                                     "('20','0','0','bench','0','1','1','0','0')"));
    BusyCores load(busy);
    auto program = sandbox.Launch();
    WaitForWindow(x, program->processId());
    QThread::msleep(20000 + 500);
    WaitFor([&] { return targets[0].Presses().size() + targets[1].Presses().size() >= kSteps; }, 20000);
    program->kill();
    program->waitForFinished();
    std::size_t right = 0;
    unsigned long first = ~0ul, last = 0;
    for (int t = 0; t < 2; ++t)
        for (const ButtonEvent& e : targets[t].Presses()) {
            right += targets[t].Where().contains(e.x, e.y) ? 1 : 0;
            first = std::min(first, e.time);
            last = std::max(last, e.time);
        }
    const std::size_t arrived = targets[0].Presses().size() + targets[1].Presses().size();
    const double ms = std::max(1.0, double(last - first));
    std::printf("delivery: %s, %s: %zu of %d clicks arrived, %zu on the right window, lost %d, in %.0f ms = "
                "%.0f clicks/s\n",
                x.HasWindowManager() ? "under a window manager" : "no window manager",
                busy ? "both cores busy" : "idle", arrived, kSteps, right, kSteps - int(right), ms,
                double(arrived) * 1000.0 / ms);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    XConnection x;
    if (!x.get()) {
        std::fprintf(stderr, "needs an X server: run through scripts/bench.sh\n");
        return 1;
    }
    Measure(x, false);
    Measure(x, true);
    return 0;
}
