// Clicks per second of one pass of 1,000 steps without delay, alternating between two native Wayland
// windows on headless sway (the virtual pointer), kwin (fake input, the windows on two outputs) or
// mutter (GNOME's remote-desktop portal, the consent dialog answered through the accessibility bus; the
// windows fill its two screens), idle and with both cores busy; every click accounted for. On sway also
// between a native window and a GTK 3 program under Xwayland. With --long, 40 s of such passes every
// second (see MeasureLong).
// scripts/bench.sh runs it through
// tests/wayland/run-on-wayland.sh, beside the X11 figures of bench_click_delivery.
#include "WaylandSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "BusyCores.h"

using namespace wl;

namespace {
constexpr int kSteps = 1000;
const bool kGnome = qEnvironmentVariable("POINTREL_COMPOSITOR") == QLatin1String("mutter");
// Longer than any pass: exactly one pass is measured (the portal's clicks are paced).
const int kPeriod = kGnome ? 60 : 20;

// The person allows the pointer in the portal's dialog (named in the session's Simplified Chinese).
bool Answer(const QStringList& arguments) {
    QProcess answer;
    answer.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{Staged(QStringLiteral("a11y_answer.py")), QStringLiteral("60")} + arguments);
    return answer.waitForFinished(120000) && answer.exitCode() == 0;
}
bool Consent() {
    return Answer({QStringLiteral("--press"), QStringLiteral("确定|OK")}) &&
           Answer({QStringLiteral("--select-all"), QStringLiteral("整个屏幕"), QStringLiteral("--check"),
                   QStringLiteral("允许远程交互"), QStringLiteral("on"), QStringLiteral("--press"),
                   QStringLiteral("分享")});
}

// kwin places windows by the rules run-on-wayland.sh writes, which know the targets by these names.
Target MakeTarget(int which, bool kwin) {
    if (kGnome)
        return Target(which == 0 ? QStringLiteral("bench-a") : QStringLiteral("bench-b"), which);
    if (kwin)
        return which == 0 ? Target(QStringLiteral("target-a"), QPoint(100, 100))
                          : Target(QStringLiteral("target-b"), QPoint(1500, 150));
    return Target(which == 0 ? QStringLiteral("bench-a") : QStringLiteral("bench-b"));
}

// gtk: the second window is a GTK 3 program under Xwayland (sway only), which prints root positions.
void Measure(bool busy, bool gtk = false) {
    const QString compositor = qEnvironmentVariable("POINTREL_COMPOSITOR", QStringLiteral("sway"));
    const bool kwin = compositor == QLatin1String("kwin");
    const QString display = qEnvironmentVariable("POINTREL_X_DISPLAY");
    Target targets[2] = {MakeTarget(0, kwin),
                         gtk ? Target(QStringLiteral("gtk-target"), QSize(300, 160), display)
                             : MakeTarget(1, kwin)};
    if (!targets[0].Ready() || !targets[1].Ready()) {
        std::printf("wayland delivery: the click targets did not show\n");
        return;
    }
    const QRect where[2] = {*targets[0].Where(), *targets[1].Where()};
    Program program;
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 0; i < kSteps; ++i) {
        // Away from the program's window, which sway centres: the upper part of each window.
        const QPoint at = where[i % 2].topLeft() + QPoint(20 + (i * 7) % 200, 20 + (i * 3) % 150);
        sql += QStringLiteral(
                   "INSERT INTO record_table VALUES ('%1','t','%2','%3','0','单击鼠标\\0','左键\\1');")
                   .arg(i + 1, 4, 10, QChar('0'))
                   .arg(at.x())
                   .arg(at.y());
    }
    program.Sql(sql + QStringLiteral(
                          "COMMIT;DELETE FROM configuration_table;"
                          "INSERT INTO configuration_table VALUES ('%1','0','0','bench','0','1','1','0','0')")
                          .arg(kPeriod));
    // The person answers the dialog before the load starts; the pass comes a period later. sway gives
    // the programs it runs its X display.
    program.Start(display.isEmpty() ? QStringList() : QStringList{QStringLiteral("DISPLAY=") + display});
    if (kGnome && !Consent()) {
        std::printf("wayland delivery: mutter: the consent dialog could not be answered\n");
        return;
    }
    // The GTK window floats in the middle, where sway puts the program's window too: that goes aside.
    if (gtk) {
        WaitFor([&] { return !ViewsOf(program.Pid()).empty(); }, 15000);
        QProcess::execute(QStringLiteral("swaymsg"),
                          {QStringLiteral("[pid=%1] move absolute position 715 500").arg(program.Pid())});
        QThread::msleep(300);
    }
    BusyCores load(busy);
    QThread::msleep(kPeriod * 1000 + 500);
    WaitFor([&] { return targets[0].Presses() + targets[1].Presses() >= kSteps; }, kGnome ? 240000 : 60000);
    QThread::msleep(300);
    // The first pass's clicks: where a pass outlasts the period, the next one follows at once.
    std::vector<std::pair<unsigned long, bool>> presses; // when, and whether on the right window
    for (int t = 0; t < 2; ++t)
        for (const ButtonEvent& e : targets[t].Events())
            if (e.press)
                presses.emplace_back(
                    e.time,
                    (gtk && t == 1 ? where[t] : QRect(QPoint(0, 0), where[t].size())).contains(e.x, e.y));
    std::sort(presses.begin(), presses.end());
    presses.resize(std::min(presses.size(), std::size_t(kSteps)));
    std::size_t right = 0;
    for (const auto& press : presses)
        right += press.second ? 1 : 0;
    const std::size_t arrived = presses.size();
    const unsigned long first = presses.empty() ? 0 : presses.front().first;
    const unsigned long last = presses.empty() ? 0 : presses.back().first;
    const double ms = std::max(1.0, double(last - first));
    std::printf(
        "wayland delivery: %s, %s: %zu of %d clicks arrived, %zu on the right window, lost %d, in %.0f ms "
        "= %.0f clicks/s\n",
        qPrintable(kGnome ? QStringLiteral("mutter (portal)")
                   : gtk  ? compositor + QStringLiteral(", native and GTK 3 under Xwayland")
                          : compositor),
        busy ? "both cores busy" : "idle", arrived, kSteps, right, kSteps - int(right), ms,
        double(arrived) * 1000.0 / ms);
}

// Long runs: passes of 1,000 zero-delay steps every second for 40 s, alternating between a native Qt
// window and a second one (Qt, GTK 3 native or GTK 3 under Xwayland). sway drops a client that falls
// behind reading its events: what counts is whether both windows are still there, and what each got.
enum class Second { Qt, GtkNative, GtkXwayland };
void MeasureLong(bool busy, Second second) {
    constexpr int kSeconds = 40;
    const QString display = qEnvironmentVariable("POINTREL_X_DISPLAY");
    Target targets[2] = {Target(QStringLiteral("long-a")),
                         second == Second::Qt ? Target(QStringLiteral("long-b"))
                                              : Target(QStringLiteral("long-gtk"), QSize(300, 160),
                                                       second == Second::GtkXwayland ? display : QString())};
    const char* name = second == Second::Qt          ? "two native Qt windows"
                       : second == Second::GtkNative ? "Qt and GTK 3 native"
                                                     : "Qt and GTK 3 under Xwayland";
    if (!targets[0].Ready() || !targets[1].Ready()) {
        std::printf("wayland long run: %s: the click targets did not show\n", name);
        return;
    }
    const QRect where[2] = {*targets[0].Where(), *targets[1].Where()};
    Program program;
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 0; i < kSteps; ++i) {
        const QPoint at = where[i % 2].topLeft() + QPoint(20 + (i * 7) % 200, 20 + (i * 3) % 100);
        sql += QStringLiteral(
                   "INSERT INTO record_table VALUES ('%1','t','%2','%3','0','单击鼠标\\0','左键\\1');")
                   .arg(i + 1, 4, 10, QChar('0'))
                   .arg(at.x())
                   .arg(at.y());
    }
    program.Sql(sql + QStringLiteral("COMMIT;DELETE FROM configuration_table;"
                                     "INSERT INTO configuration_table VALUES "
                                     "('1','0','0','bench','0','0','1','0','0')"));
    program.Start(display.isEmpty() ? QStringList() : QStringList{QStringLiteral("DISPLAY=") + display});
    WaitFor([&] { return !ViewsOf(program.Pid()).empty(); }, 15000);
    QProcess::execute(QStringLiteral("swaymsg"),
                      {QStringLiteral("[pid=%1] move absolute position 715 500").arg(program.Pid())});
    QThread::msleep(300);
    BusyCores load(busy);
    program.Command({QStringLiteral("--run")});
    QElapsedTimer timer;
    timer.start();
    // The targets' output is read all along: a full pipe would hold them back as no compositor does.
    while (timer.elapsed() < kSeconds * 1000 && targets[0].Running() && targets[1].Running() &&
           program.Running()) {
        targets[0].Presses();
        targets[1].Presses();
        QThread::msleep(50);
    }
    const qint64 ran = timer.elapsed();
    program.Command({QStringLiteral("--run")});
    QThread::msleep(500);
    std::printf("wayland long run: %s, %s: 1,000-step zero-delay passes every second for %lld of %d s: "
                "%zu and %zu presses (%.0f clicks/s in all); first window %s, second %s, program %s\n",
                name, busy ? "both cores busy" : "idle", ran / 1000, kSeconds, targets[0].Presses(),
                targets[1].Presses(), double(targets[0].Presses() + targets[1].Presses()) * 1000.0 / ran,
                targets[0].Running() ? "there" : "DISCONNECTED",
                targets[1].Running() ? "there" : "DISCONNECTED", program.Running() ? "running" : "GONE");
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("POINTREL_STAGE")) {
        std::fprintf(stderr, "needs headless sway, kwin or mutter: run through scripts/bench.sh\n");
        return 1;
    }
    // --long: the long runs (--long gtk: with the GTK windows only; idle or busy: only those).
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--long"))) {
        const bool gtkOnly = arguments.contains(QStringLiteral("gtk"));
        for (const bool busy : {false, true}) {
            if (arguments.contains(busy ? QStringLiteral("idle") : QStringLiteral("busy")))
                continue;
            if (!gtkOnly)
                MeasureLong(busy, Second::Qt);
            MeasureLong(busy, Second::GtkNative);
            if (!qEnvironmentVariableIsEmpty("POINTREL_X_DISPLAY"))
                MeasureLong(busy, Second::GtkXwayland);
        }
        return 0;
    }
    Measure(false);
    Measure(true);
    if (!qEnvironmentVariableIsEmpty("POINTREL_X_DISPLAY")) {
        Measure(false, true);
        Measure(true, true);
    }
    return 0;
}
