#pragma once

// Helpers for driving the built program in a real X server: a sandbox folder with the executable and
// its database, window lookup by process, real pointer and key events through XTest, and the
// click-target window that records what arrives.
#include "support/TestDatabase.h"
#include "window/ControlTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::msleep(25);
    }
    return condition();
}

class XConnection {
public:
    // The display of DISPLAY, or the one named.
    explicit XConnection(const char* displayName = nullptr) : m_display(XOpenDisplay(displayName)) {
        // Windows come and go while the tests look at them (a window manager's frames, boxes that
        // close): an error about a window that has just gone is no failure of the program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XConnection() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Display* get() const { return m_display; }

    // The mapped top-level windows of a process, by _NET_WM_PID. Under a window manager a client
    // window sits inside the manager's frame, one level below the root's children.
    std::vector<Window> WindowsOf(qint64 pid, int depth = 2) const {
        std::vector<Window> out;
        XSync(m_display, False);
        CollectWindowsOf(DefaultRootWindow(m_display), static_cast<unsigned long>(pid), depth, out);
        return out;
    }

    // Whether a window manager runs (it owns the selection WM_S0).
    bool HasWindowManager() const {
        return XGetSelectionOwner(m_display, XInternAtom(m_display, "WM_S0", False)) != 0;
    }

    std::string Title(Window window) const {
        char* name = nullptr;
        std::string title;
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &type, &format, &items,
                               &after, &data) == Success &&
            data) {
            title.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
        } else if (XFetchName(m_display, window, &name) && name) {
            title = name;
            XFree(name);
        }
        return title;
    }

    // The window's client area on the root window.
    QRect Geometry(Window window) const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_display, window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return QRect(x, y, attributes.width, attributes.height);
    }

    // A click as a person makes it: the pointer moves on only once the click has landed (a window
    // manager holds a press on a window it has not focused yet until it has focused it).
    void ClickAt(QPoint point, unsigned button = 1) const {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), point.x(), point.y(), CurrentTime);
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XSync(m_display, False);
        WaitFor(
            [&] {
                Window root = 0, child = 0;
                int rx = 0, ry = 0, wx = 0, wy = 0;
                unsigned mask = 0;
                XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rx, &ry, &wx, &wy,
                              &mask);
                return (mask & (Button1Mask | Button2Mask | Button3Mask)) == 0;
            },
            1000);
    }

    // Types plain ASCII letters and digits into whatever has the focus.
    void Type(const char* text) const {
        for (const char* c = text; *c; ++c)
            PressKey(XStringToKeysym(std::string(1, *c).c_str()));
    }

    // A lock key's state: on or off, by pressing it when it differs.
    void SetLock(KeySym lock, bool on) const {
        unsigned state = 0;
        XkbGetIndicatorState(m_display, XkbUseCoreKbd, &state);
        const bool isOn = lock == XK_Num_Lock    ? (state & 2) != 0
                          : lock == XK_Caps_Lock ? (state & 1) != 0
                                                 : (state & 4) != 0;
        if (isOn != on)
            PressKey(lock);
    }

    void PressKey(KeySym key, Window focus = 0) const {
        if (focus)
            XSetInputFocus(m_display, focus, RevertToPointerRoot, CurrentTime);
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    }

private:
    void CollectWindowsOf(Window parent, unsigned long pid, int depth, std::vector<Window>& out) const {
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            bool found = false;
            if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data) {
                found = items == 1 && *reinterpret_cast<unsigned long*>(data) == pid;
                XFree(data);
            }
            if (found)
                out.push_back(children[i]);
            else if (depth > 1)
                CollectWindowsOf(children[i], pid, depth - 1, out);
        }
        if (children)
            XFree(children);
    }

    Display* m_display;
};

// A folder holding the program and, unless told otherwise, its database made from the schema.
class Sandbox {
public:
    // program: the executable to copy in (another build, for a comparison in a benchmark; the tests run
    // against another build when POINTREL_E2E_EXE names it).
    explicit Sandbox(bool withDatabase = true, const QString& folder = QStringLiteral("deep/program"),
                     const QString& program = qEnvironmentVariable("POINTREL_E2E_EXE",
                                                                   QStringLiteral(POINTREL_EXE)))
        : m_folder(folder) {
        QDir().mkpath(Runtime());
        QFile::setPermissions(Runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(program, Executable());
        QFile::setPermissions(Executable(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (withDatabase)
            Sql(TestDatabase::Schema());
    }
    QString Folder() const { return m_dir.filePath(m_folder); }
    QString ConfigFolder() const { return m_dir.filePath(QStringLiteral("config")); }
    QString Executable() const { return QDir(MakeFolder()).filePath(QStringLiteral("Pointrel")); }
    QString Database() const { return QDir(Folder()).filePath(QStringLiteral("Empty_data.mdb")); }
    QString Runtime() const { return m_dir.filePath(QStringLiteral("runtime")); }

    // Runs statements separated by ";" on the database (created if absent).
    void Sql(const QString& statements) const { TestDatabase::ExecOn(Database(), statements); }
    // The first value of a query; empty when there is none or the database cannot be read now.
    QString Value(const QString& sql) const {
        try {
            const QStringList values = TestDatabase::ColumnOn(Database(), sql);
            return values.isEmpty() ? QString() : values.front();
        } catch (const std::runtime_error&) {
            return {};
        }
    }

    // Starts the program with this sandbox's runtime folder, from the given working folder. extraEnv
    // holds "NAME=value" to set and "NAME" alone to unset.
    std::unique_ptr<QProcess> Launch(const QString& workingFolder = {},
                                     const QStringList& extraEnv = {}) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
        for (const QString& pair : extraEnv) {
            if (pair.contains('='))
                env.insert(pair.section('=', 0, 0), pair.section('=', 1));
            else
                env.remove(pair);
        }
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(workingFolder.isEmpty() ? Folder() : workingFolder);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(Executable(), {});
        process->waitForStarted();
        return process;
    }

    // Runs the program with a command for the running copy, as a person or a script does; its exit
    // code (-1 when it did not end), and what it wrote to standard error in err and to standard output
    // in out. extraEnv as for Launch.
    int Command(const QStringList& arguments, QString* err = nullptr, const QStringList& extraEnv = {},
                QByteArray* out = nullptr) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
        for (const QString& pair : extraEnv) {
            if (pair.contains('='))
                env.insert(pair.section('=', 0, 0), pair.section('=', 1));
            else
                env.remove(pair);
        }
        process->setProcessEnvironment(env);
        process->start(Executable(), arguments);
        if (!process->waitForFinished(90000)) {
            process->kill();
            process->waitForFinished();
            return -1;
        }
        if (err)
            *err = QString::fromUtf8(process->readAllStandardError());
        if (out)
            *out = process->readAllStandardOutput();
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

private:
    QString MakeFolder() const {
        QDir().mkpath(Folder());
        return Folder();
    }
    QTemporaryDir m_dir;
    QString m_folder;
};

// What a screen reader sees of a process's windows: a line "ROLE|NAME|TEXT|STATES" per object.
inline QStringList AccessibleTree(qint64 pid) {
    QProcess dump;
    dump.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(A11Y_DUMP), QString::number(pid)});
    dump.waitForFinished(20000);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(dump.readAllStandardOutput()).split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// Waits until an object with that role and name is there.
inline bool WaitForAccessible(qint64 pid, const QString& role, const QString& name, int timeoutMs = 10000) {
    return WaitFor(
        [&] {
            return AccessibleTree(pid)
                       .filter(QRegularExpression("^" + QRegularExpression::escape(role + "|" + name + "|")))
                       .size() > 0;
        },
        timeoutMs);
}

// The program's main window: found by its process, its controls placed by the window template.
struct MainWindow {
    Window window = 0;
    QRect geometry;
    QPoint Center(int controlId) const {
        // The base units follow from the client size the template gives in dialog units.
        const DialogUnits units{geometry.width() * 4 / kMainWindowWidthDu,
                                geometry.height() * 8 / kMainWindowHeightDu};
        for (const ControlSpec& spec : MainWindowControls())
            if (spec.id == controlId)
                return geometry.topLeft() + units.Rect(spec).center();
        return {};
    }
};

inline std::optional<MainWindow> WaitForWindow(const XConnection& x, qint64 pid, int timeoutMs = 10000) {
    MainWindow found;
    const bool ok = WaitFor(
        [&] {
            // The largest of the process's windows: its notification icon is a window too.
            const auto windows = x.WindowsOf(pid);
            if (windows.empty())
                return false;
            found.window = windows.front();
            found.geometry = x.Geometry(found.window);
            for (const Window w : windows)
                if (const QRect r = x.Geometry(w);
                    r.width() * r.height() > found.geometry.width() * found.geometry.height()) {
                    found.window = w;
                    found.geometry = r;
                }
            return found.geometry.width() > 64;
        },
        timeoutMs);
    if (!ok)
        return std::nullopt;
    // A window manager may still place and focus the window after it is mapped: wait until it has
    // stood still for a moment, as a person's eye would.
    int still = 0;
    for (int i = 0; i < 30 && still < 3; ++i) {
        QThread::msleep(100);
        const QRect now = x.Geometry(found.window);
        still = now == found.geometry ? still + 1 : 0;
        found.geometry = now;
    }
    return found;
}

struct ButtonEvent {
    bool press = false;
    unsigned button = 0;
    int x = 0, y = 0;
    unsigned long time = 0;
};

// The click-target window, run as its own X client. A managed one is an ordinary top-level window
// that a window manager frames, focuses and places; its place on the screen is read back.
class ClickTarget {
public:
    explicit ClickTarget(QRect where, bool managed = false) : m_where(where) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QString::number(where.x()), QString::number(where.y()),
                              QString::number(where.width()), QString::number(where.height())};
        if (managed)
            arguments << QStringLiteral("managed");
        m_process.start(QStringLiteral(CLICK_TARGET_EXE), arguments);
        m_process.waitForStarted();
        WaitFor(
            [&] {
                Read();
                return m_ready;
            },
            10000);
    }
    ~ClickTarget() {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool Ready() const { return m_ready; }
    // Where the window stands on the screen.
    QRect Where() const { return m_where; }
    qint64 Pid() const { return m_process.processId(); }
    const std::vector<ButtonEvent>& Events() {
        Read();
        return m_events;
    }
    std::vector<ButtonEvent> Presses() {
        std::vector<ButtonEvent> out;
        for (const ButtonEvent& e : Events())
            if (e.press)
                out.push_back(e);
        return out;
    }

private:
    void Read() {
        m_process.waitForReadyRead(0);
        while (m_process.canReadLine()) {
            const QString line = QString::fromLatin1(m_process.readLine()).trimmed();
            const QStringList parts = line.split(' ');
            if (parts.front() == QLatin1String("ready")) {
                if (parts.size() == 5)
                    m_where = QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
                m_ready = true;
                continue;
            }
            if (parts.size() != 5)
                continue;
            m_events.push_back({parts[0] == QLatin1String("press"), parts[1].toUInt(), parts[2].toInt(),
                                parts[3].toInt(), parts[4].toULong()});
        }
    }
    QProcess m_process;
    QRect m_where;
    bool m_ready = false;
    std::vector<ButtonEvent> m_events;
};

} // namespace e2e

// The tests need an X server; scripts/test.sh starts one.
#define POINTREL_E2E_TEST_MAIN                                                                               \
    int main(int argc, char** argv) {                                                                        \
        QCoreApplication app(argc, argv);                                                                    \
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {                                                        \
            fprintf(stderr, "the end-to-end tests need an X server: run them through scripts/test.sh\n");    \
            return 1;                                                                                        \
        }                                                                                                    \
        if (!qEnvironmentVariableIsEmpty("POINTREL_E2E_WM") && !e2e::XConnection().HasWindowManager()) {     \
            fprintf(stderr, "the window manager %s is not running on this display\n",                        \
                    qgetenv("POINTREL_E2E_WM").constData());                                                 \
            return 1;                                                                                        \
        }                                                                                                    \
        ::testing::InitGoogleTest(&argc, argv);                                                              \
        /* Under a window manager, the cases that do not depend on one (POINTREL_E2E_WM_FREE, gtest          \
           patterns joined by ':') are left to the round without a window manager, which runs them. */       \
        if (const QByteArray wmFree = qgetenv("POINTREL_E2E_WM_FREE");                                       \
            !qEnvironmentVariableIsEmpty("POINTREL_E2E_WM") && !wmFree.isEmpty()) {                          \
            std::string filter = ::testing::GTEST_FLAG(filter);                                              \
            filter += filter.find('-') == std::string::npos ? "-" : ":";                                     \
            ::testing::GTEST_FLAG(filter) = filter + wmFree.toStdString();                                   \
            fprintf(stderr, "under %s: leaving %s to the round without a window manager\n",                  \
                    qgetenv("POINTREL_E2E_WM").constData(), wmFree.constData());                             \
        }                                                                                                    \
        return RUN_ALL_TESTS();                                                                              \
    }
