// The built program on a real X server, measured from outside: click timing against the ideal times,
// click throughput against a plain XTest loop, CPU while idle and between passes, and resident
// memory with 100,000 steps. Run through scripts/bench.sh, which provides the X server.
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <unistd.h>

// X11 after Qt: its macros clash with Qt's names.
#include "E2eSupport.h"

using namespace e2e;

namespace {
// Every generated click lands inside: Timing uses x 50 to 230 at y 100, and Throughput's 10,000
// clicks use x 10 to 389 and y 10 to 36.
const QRect kTarget(0, 0, 400, 300);

// The one configuration row of a sandbox. A perform of "1" lets the cycle run from the program's
// start, "0" leaves the window idle; period is in seconds.
QString Settings(int period, const char* perform) {
    return QStringLiteral(
               "INSERT INTO configuration_table VALUES ('%1','0','0','bench','0','%2','1','0','0')")
        .arg(period)
        .arg(QString::fromLatin1(perform));
}

// user + system CPU time of a process, in seconds.
double CpuSeconds(qint64 pid) {
    // Must be called while the process lives: without its /proc entry the result is 0, and a
    // difference of two readings would come out wrong.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(stat.readAll());
    // The command name stands in parentheses and may itself hold spaces, so the split starts after
    // the last ')'. Skipping ") " makes fields[0] the process state, which puts user and system
    // time at 11 and 12. Both count clock ticks: 250 ticks at 100 per second are 2.5 s.
    const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

long ResidentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The line reads like "VmRSS:   51200 kB": the six characters of the label go, then the
    // padding, and the first word left is the number. A process without that line gives 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

void Timing(const XConnection& x) {
    const int period = 2, passes = 10;
    // Seconds before each step. Within a pass the four clicks are therefore due at 0, 0, 1 and 1
    // s, which leaves a second of the 2 s period free.
    const std::vector<int> delays = {0, 0, 1, 0};
    ClickTarget target(kTarget);
    Sandbox sandbox;
    QString sql;
    for (std::size_t i = 0; i < delays.size(); ++i)
        sql += QStringLiteral(
                   "INSERT INTO record_table VALUES ('%1','t','%2','%3','%4','单击鼠标\\0','左键\\1');")
                   .arg(i + 1)
                   .arg(50 + 60 * int(i))
                   .arg(100)
                   .arg(delays[i]);
    sandbox.Sql(sql + Settings(period, "1")); // resumes at start: no click of ours in the way
    auto program = sandbox.Launch();
    WaitForWindow(x, program->processId());
    // 4 steps times 10 passes make 40 clicks. The limit of 13 periods, 26 s, leaves three periods
    // for the first wait and for lateness.
    const std::size_t wanted = delays.size() * passes;
    WaitFor([&] { return target.Presses().size() >= wanted; }, (passes + 3) * period * 1000);
    // A copy, so that the figures below rest on a fixed set of clicks while the program is being
    // stopped.
    const auto presses = target.Presses();
    program->kill();
    program->waitForFinished();
    if (presses.size() < wanted) {
        std::printf("timing: only %zu of %zu clicks arrived\n", presses.size(), wanted);
        return;
    }
    // The first click is the origin, so the start-up time and the first period drop out; its own
    // error is 0 by definition.
    const double t0 = double(presses[0].time);
    std::vector<double> errors, drift;
    for (std::size_t i = 0; i < wanted; ++i) {
        const std::size_t pass = i / delays.size(), step = i % delays.size();
        // A step's own delay comes before its click, hence the + 1. For i = 6 the pass is 1 and
        // the step 2: the delays add up to 1 s, and the ideal time is t0 + 2000 + 1000 ms.
        const int before = std::accumulate(delays.begin(), delays.begin() + long(step) + 1, 0);
        const double ideal = t0 + double(pass) * period * 1000 + before * 1000;
        errors.push_back(std::abs(double(presses[i].time) - ideal));
        // Step 0 has no delay, so its click marks the start of the pass. The first entry is 0 by
        // construction; the last shows what has accumulated over nine periods.
        if (step == 0)
            drift.push_back(double(presses[i].time) - (t0 + double(pass) * period * 1000));
    }
    // Sorting serves both figures: the median is element 20 of the 40, the maximum the last.
    std::sort(errors.begin(), errors.end());
    std::printf("timing: %d passes, %zu clicks; error against ideal time: median %.1f ms, max %.1f ms\n",
                passes, wanted, errors[errors.size() / 2], errors.back());
    std::printf(
        "timing: pass start k x period drift: first %.0f ms, last %.0f ms (server clock, 1 ms steps)\n",
        drift.front(), drift.back());
}

void Throughput(const XConnection& x) {
    const int steps = 10000;
    // The plain loop: the same move, press and release per click, flushed per click; once on an empty
    // display, once with the program's window open and idle, as it is during its own pass.
    const auto plainLoop = [&](const char* label) {
        // Local to the lambda, so each loop has a window of its own that is gone before the next
        // measurement opens another.
        ClickTarget target(kTarget);
        Display* d = x.get();
        for (int i = 0; i < steps; ++i) {
            // x runs through 380 columns, then y moves down by one: click 379 is at (389, 10),
            // click 380 at (10, 11). The program's steps below use the same positions, so that the
            // rates compare.
            XTestFakeMotionEvent(d, DefaultScreen(d), 10 + i % 380, 10 + (i / 380) % 280, CurrentTime);
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XFlush(d);
        }
        // Returns once the server has handled every request; what is left to wait for is the
        // delivery to the target.
        XSync(d, False);
        WaitFor([&] { return target.Presses().size() >= std::size_t(steps); }, 20000);
        const auto presses = target.Presses();
        const double ms = std::max(1.0, double(presses.back().time - presses.front().time));
        std::printf("throughput: plain XTest loop, %s: %zu of %d clicks in %.0f ms = %.0f clicks/s\n", label,
                    presses.size(), steps, ms, double(presses.size()) * 1000.0 / ms);
        return double(presses.size()) * 1000.0 / ms;
    };
    const double plainAlone = plainLoop("empty display");
    double plainRate = 0;
    {
        // The program gets no steps and perform "0", so it makes no clicks of its own. The block
        // ends it, and its sandbox, before the measured passes start.
        Sandbox idle;
        idle.Sql(Settings(10, "0"));
        auto program = idle.Launch();
        WaitForWindow(x, program->processId());
        QThread::msleep(500);
        plainRate = plainLoop("program window open");
        program->kill();
        program->waitForFinished();
    }
    // One pass of the program over the steps, clicks per second as the target received them; cpuMs
    // gets the program's own CPU time over the pass, which a busy machine disturbs less.
    const auto passRate = [&](const QString& executable, std::size_t* arrived, double* cpuMs = nullptr) {
        ClickTarget target(kTarget);
        Sandbox sandbox(true, QStringLiteral("deep/program"), executable);
        QString sql = QStringLiteral("BEGIN;");
        for (int i = 0; i < steps; ++i)
            sql += QStringLiteral(
                       "INSERT INTO record_table VALUES ('%1','t','%2','%3','0','单击鼠标\\0','左键\\1');")
                       .arg(i + 1)
                       .arg(10 + i % 380)
                       .arg(10 + (i / 380) % 280);
        // One transaction around all the rows: otherwise each of the 10,000 inserts would be
        // committed on its own.
        sandbox.Sql(sql + QStringLiteral("COMMIT;") + Settings(3, "1"));
        auto program = sandbox.Launch();
        WaitForWindow(x, program->processId());
        // Read once the window is there, so that most of the start-up is not charged to the pass.
        const double cpuBefore = CpuSeconds(program->processId());
        // No polling of the target while the pass runs: the measuring must not compete for the CPU.
        QThread::msleep(3000 + 3000);
        // The sleep covered the 3 s period and 3 s for the pass itself; polling matters only for a
        // pass slower than that.
        WaitFor([&] { return target.Presses().size() >= std::size_t(steps); }, 30000);
        const auto presses = target.Presses();
        // Has to come before kill(), while the /proc entry can still be read.
        if (cpuMs)
            *cpuMs = 1000.0 * (CpuSeconds(program->processId()) - cpuBefore);
        program->kill();
        program->waitForFinished();
        // The cycle goes on after its first pass and may have begun a second; only the first
        // 10,000 clicks count.
        const std::size_t n = std::min<std::size_t>(presses.size(), steps);
        // With fewer than two clicks there is no span, and with none presses[n - 1] must not be
        // evaluated. The floor of 1 ms keeps the division below defined when all clicks carry the
        // same time. 10,000 clicks over 500 ms give 20,000 clicks/s.
        const double ms = n > 1 ? std::max(1.0, double(presses[n - 1].time - presses.front().time)) : 1.0;
        *arrived = n;
        return double(n) * 1000.0 / ms;
    };
    std::size_t n = 0;
    const double rate = passRate(QStringLiteral(POINTREL_EXE), &n);
    std::printf(
        "throughput: one pass of %d steps: %zu clicks arrived = %.0f clicks/s (%.0f %% of the plain loop "
        "with the window open, %.0f %% of it on an empty display)\n",
        steps, n, rate, 100.0 * rate / plainRate, 100.0 * rate / plainAlone);

    // Against another build (BENCH_BASELINE_EXE), in turns, so that a busy machine weighs on both alike.
    const QString baseline = qEnvironmentVariable("BENCH_BASELINE_EXE");
    // Without a baseline the comparison is skipped and the single pass above is the whole result.
    if (baseline.isEmpty())
        return;
    // Unset means 5 rounds. Text that is not a number reads as 0 and is raised to 1, so the
    // medians below have at least one sample.
    const int rounds = qEnvironmentVariableIsSet("BENCH_ROUNDS")
                           ? std::max(1, qEnvironmentVariableIntValue("BENCH_ROUNDS"))
                           : 5;
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    for (int round = 0; round < rounds; ++round) {
        double cpu = 0;
        // Baseline first, then this build, in each round; n is overwritten by every call and is
        // not reported here.
        theirs.push_back(passRate(baseline, &n, &cpu));
        theirsCpu.push_back(cpu);
        ours.push_back(passRate(QStringLiteral(POINTREL_EXE), &n, &cpu));
        oursCpu.push_back(cpu);
        std::printf(
            "throughput: round %d: baseline %.0f clicks/s (%.0f ms CPU), this build %.0f clicks/s (%.0f "
            "ms CPU)\n",
            round + 1, theirs.back(), theirsCpu.back(), ours.back(), oursCpu.back());
    }
    // Takes a copy, so the samples keep their round order. For an even number it picks the upper
    // of the two middle values: the third smallest of 4.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // The changes are relative to the baseline: 110 against 100 prints +10.0 %. For clicks/s a
    // positive figure is a gain, for CPU time it is a cost.
    std::printf("throughput: median of %d rounds: baseline %.0f, this build %.0f clicks/s (%+.1f %%); the "
                "program's CPU time for the pass: baseline %.0f ms, this build %.0f ms (%+.1f %%)\n",
                int(ours.size()), median(theirs), median(ours), 100.0 * (median(ours) / median(theirs) - 1.0),
                median(theirsCpu), median(oursCpu), 100.0 * (median(oursCpu) / median(theirsCpu) - 1.0));
}

// Starts the program twice on the same sandbox, first idle and then with the cycle running, and
// takes the CPU time over 5 s of wall time each: 0.05 s used are 1 % of one core.
void CpuAndMemory(const XConnection& x) {
    {
        Sandbox sandbox;
        sandbox.Sql(QStringLiteral(
                        "INSERT INTO record_table VALUES ('01','t','5','5','0','单击鼠标\\0','左键\\1');") +
                    Settings(4, "0"));
        auto program = sandbox.Launch();
        WaitForWindow(x, program->processId());
        // Lets the work of the start settle, so that the first reading does not catch it.
        QThread::msleep(1000);
        double before = CpuSeconds(program->processId());
        QThread::msleep(5000);
        std::printf("cpu: idle window: %.2f %% of one core over 5 s\n",
                    100.0 * (CpuSeconds(program->processId()) - before) / 5.0);
        program->kill();
        program->waitForFinished();
        // The same step stays in the list. With a period of 60 s the 1 s of settling and the 5 s
        // of measuring end well before the first pass is due, so no click falls into the figure.
        sandbox.Sql(
            QStringLiteral("UPDATE configuration_table SET configure_values='60', perform_parameter='1'"));
        program = sandbox.Launch();
        WaitForWindow(x, program->processId());
        QThread::msleep(1000);
        before = CpuSeconds(program->processId());
        QThread::msleep(5000);
        std::printf("cpu: running cycle between passes: %.2f %% of one core over 5 s\n",
                    100.0 * (CpuSeconds(program->processId()) - before) / 5.0);
        program->kill();
        program->waitForFinished();
    }
}

// The time from start to the window shown, with an empty list and with 100,000 steps, and the memory
// it then holds; each measured three times.
void StartupAndMemory(const XConnection& x) {
    for (int run = 0; run < 3; ++run)
        for (const int rows : {0, 100000}) {
            // A new sandbox per measurement: no list or settings carry over from the run before.
            Sandbox sandbox;
            QString sql = QStringLiteral("BEGIN;");
            for (int i = 1; i <= rows; ++i)
                sql += QStringLiteral("INSERT INTO record_table VALUES ('%1','步骤 "
                                      "%1','%2','%3','0','单击鼠标\\0','左键\\1');")
                           .arg(i)
                           .arg(i % 1280)
                           .arg(i % 800);
            sandbox.Sql(sql + QStringLiteral("COMMIT;") + Settings(10, "0"));
            // Started only after the rows are written, so that filling the database is not part of
            // the start-up time.
            QElapsedTimer timer;
            timer.start();
            auto program = sandbox.Launch();
            // A longer limit than elsewhere, since the list of 100,000 steps is loaded on the way
            // to the window.
            WaitForWindow(x, program->processId(), 60000);
            const qint64 shown = timer.elapsed();
            // The elapsed time is already taken; this pause only lets the memory settle before it
            // is read.
            QThread::msleep(500);
            std::printf("memory: %6d steps: resident %ld KiB, window shown %lld ms after start\n", rows,
                        ResidentKiB(program->processId()), static_cast<long long>(shown));
            program->kill();
            program->waitForFinished();
        }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    XConnection x;
    if (!x.get()) {
        std::fprintf(stderr, "needs an X server: run through scripts/bench.sh\n");
        return 1;
    }
    // Checked first, so it wins when BENCH_ONLY_THROUGHPUT is set as well. With that one alone
    // only Throughput runs; with neither, all four do.
    if (getenv("BENCH_ONLY_STARTUP")) {
        StartupAndMemory(x);
        return 0;
    }
    if (!getenv("BENCH_ONLY_THROUGHPUT"))
        Timing(x);
    Throughput(x);
    if (!getenv("BENCH_ONLY_THROUGHPUT"))
        CpuAndMemory(x);
    if (!getenv("BENCH_ONLY_THROUGHPUT"))
        StartupAndMemory(x);
    return 0;
}
