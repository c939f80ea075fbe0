// A million steps through the running program on a real X server: an import through the command
// line while `--window` is sent every 50 ms, then a start with that list and its export. Prints how long the
// commands waited for their answers, when the list was shown, and the program's peak and resident
// memory (VmHWM, VmRSS). Another build is measured with POINTREL_E2E_EXE=path; the number of steps is
// the first argument. Run through scripts/bench.sh, which provides the X server.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>

// X11 after Qt: its macros clash with Qt's names.
#include "E2eSupport.h"

using namespace e2e;

namespace {
// A field of /proc/PID/status in KiB.
long StatusKiB(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toLong();
    return 0;
}

QString WriteList(const QString& path, int steps) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("顺序,内容,x轴,y轴,延时,执行状态,执行方式\n");
    QByteArray chunk;
    for (int i = 1; i <= steps; ++i) {
        chunk += QByteArray::number(i) + ",第 " + QByteArray::number(i) + " 步的内容," +
                 QByteArray::number(i % 1920) + "," + QByteArray::number(i % 1080) + ",0," +
                 (i % 3 ? "单击鼠标" : "双击鼠标") + "," + (i % 5 ? "左键" : "右键") + "\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return path;
}

// Sends `--window` every 50 ms while `busy` holds, and then until one is answered with exit 0 after
// `answered` held (the list is shown). Returns the longest wait for an answer, in ms.
struct Probe {
    double longestMs = 0;
    int sent = 0;
    int refused = 0;
    qint64 shownAtMs = -1; // since the probe began
};

template <class Busy>
Probe SendWindowMeanwhile(const Sandbox& sandbox, qint64 pid, long& peakRssKiB, Busy busy) {
    Probe probe;
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < 180000) {
        const bool stillBusy = busy();
        QElapsedTimer one;
        one.start();
        const int code = sandbox.Command({QStringLiteral("--window")});
        probe.longestMs = std::max(probe.longestMs, double(one.nsecsElapsed()) / 1e6);
        ++probe.sent;
        peakRssKiB = std::max(peakRssKiB, StatusKiB(pid, "VmRSS:"));
        if (code != 0)
            ++probe.refused;
        else if (!stillBusy) {
            probe.shownAtMs = since.elapsed();
            break;
        }
        QThread::msleep(50);
    }
    return probe;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    XConnection x;
    if (!x.get()) {
        std::fprintf(stderr, "needs an X server: run through scripts/bench.sh\n");
        return 1;
    }
    const int steps = argc > 1 ? std::atoi(argv[1]) : 1000000;
    Sandbox sandbox;
    sandbox.Sql(
        QStringLiteral("INSERT INTO configuration_table VALUES ('10','0','0','bench','0','0','1','0','0')"));
    const QString list = WriteList(QDir(sandbox.Folder()).filePath(QStringLiteral("list.csv")), steps);
    const double fileMiB = double(QFileInfo(list).size()) / (1 << 20);
    std::printf("%d steps, %.1f MiB of CSV\n", steps, fileMiB);

    {
        auto program = sandbox.Launch();
        const qint64 pid = program->processId();
        WaitForWindow(x, pid);
        const long emptyKiB = StatusKiB(pid, "VmRSS:");
        QProcess import;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox.Runtime());
        import.setProcessEnvironment(env);
        QElapsedTimer since;
        since.start();
        import.start(sandbox.Executable(), {QStringLiteral("--import"), list});
        qint64 answeredMs = -1;
        long peakRssKiB = 0;
        const Probe probe = SendWindowMeanwhile(sandbox, pid, peakRssKiB, [&] {
            if (answeredMs < 0 && import.waitForFinished(0))
                answeredMs = since.elapsed();
            return answeredMs < 0;
        });
        // The start below restores the visibility stored last: it is to show the window.
        if (x.WindowsOf(pid).empty())
            sandbox.Command({QStringLiteral("--window")});
        QThread::msleep(1000);
        std::printf("import: exit %d, answered after %lld ms, list shown after %lld ms\n", import.exitCode(),
                    answeredMs, probe.shownAtMs);
        std::printf("import: %d --window sent, %d refused (busy), longest answer %.0f ms\n", probe.sent,
                    probe.refused, probe.longestMs);
        const long hwm = StatusKiB(pid, "VmHWM:");
        std::printf("import: empty %ld MiB, VmHWM %ld MiB (%.1f x the file), sampled VmRSS peak %ld MiB, "
                    "VmRSS at the end %ld MiB\n",
                    emptyKiB / 1024, hwm / 1024, double(hwm) / 1024 / fileMiB, peakRssKiB / 1024,
                    StatusKiB(pid, "VmRSS:") / 1024);
        program->kill();
        program->waitForFinished();
    }
    {
        QElapsedTimer since;
        since.start();
        auto program = sandbox.Launch();
        const qint64 pid = program->processId();
        WaitFor([&] { return !x.WindowsOf(pid).empty(); }, 60000);
        const qint64 mappedMs = since.elapsed();
        long peakRssKiB = 0;
        const Probe probe = SendWindowMeanwhile(sandbox, pid, peakRssKiB, [] { return false; });
        QThread::msleep(1000);
        std::printf(
            "start-up: window mapped after %lld ms, list shown after %lld ms, longest --window %.0f ms\n",
            mappedMs, mappedMs + probe.shownAtMs, probe.longestMs);
        const long hwm = StatusKiB(pid, "VmHWM:");
        std::printf("start-up: VmHWM %ld MiB (%.1f x the file), VmRSS at the end %ld MiB\n", hwm / 1024,
                    double(hwm) / 1024 / fileMiB, StatusKiB(pid, "VmRSS:") / 1024);

        // The list back to a file through the running copy, `--window` meanwhile.
        const QString out = QDir(sandbox.Folder()).filePath(QStringLiteral("out.csv"));
        const long beforeKiB = StatusKiB(pid, "VmRSS:");
        QProcess exporting;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox.Runtime());
        exporting.setProcessEnvironment(env);
        since.restart();
        exporting.start(sandbox.Executable(), {QStringLiteral("--export"), out});
        qint64 answeredMs = -1;
        long exportPeakKiB = 0;
        const Probe during = SendWindowMeanwhile(sandbox, pid, exportPeakKiB, [&] {
            if (answeredMs < 0 && exporting.waitForFinished(0))
                answeredMs = since.elapsed();
            return answeredMs < 0;
        });
        std::printf(
            "export: exit %d after %lld ms, %.1f MiB written; %d --window sent, longest answer %.0f ms; "
            "VmRSS before %ld MiB, sampled peak %ld MiB\n",
            exporting.exitCode(), answeredMs, double(QFileInfo(out).size()) / (1 << 20), during.sent,
            during.longestMs, beforeKiB / 1024, exportPeakKiB / 1024);
        program->kill();
        program->waitForFinished();
    }
    return 0;
}
