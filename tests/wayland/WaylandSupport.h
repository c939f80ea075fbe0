#pragma once

// What the Wayland end-to-end tests share: the files run-on-wayland.sh staged, the compositor's view of
// the windows, native and X11 click targets, and the program in a folder of its own.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <optional>
#include <vector>

namespace wl {

inline QString Staged(const QString& name) {
    return QDir(qEnvironmentVariable("POINTREL_STAGE")).filePath(name);
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return true;
}

// What the compositor knows of a client's windows.
struct View {
    QRect content; // in layout coordinates
    bool visible = false;
    bool fullscreen = false;
    bool focused = false; // has the keyboard
    QString name;
};

inline QJsonObject SwayTree() {
    QProcess msg;
    msg.start(QStringLiteral("swaymsg"),
              {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    msg.waitForFinished(10000);
    return QJsonDocument::fromJson(msg.readAllStandardOutput()).object();
}

inline void CollectViews(const QJsonObject& node, qint64 pid, bool onVisibleWorkspace,
                         std::vector<View>& out) {
    const QString type = node.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("workspace"))
        onVisibleWorkspace = node.value(QStringLiteral("name")).toString() != QLatin1String("__i3_scratch");
    if (node.value(QStringLiteral("pid")).toInteger() == pid) {
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        const QJsonObject inner = node.value(QStringLiteral("window_rect")).toObject();
        View view;
        view.content = QRect(
            rect.value(QStringLiteral("x")).toInt() + inner.value(QStringLiteral("x")).toInt(),
            rect.value(QStringLiteral("y")).toInt() + inner.value(QStringLiteral("y")).toInt(),
            inner.value(QStringLiteral("width")).toInt(), inner.value(QStringLiteral("height")).toInt());
        view.visible = onVisibleWorkspace && node.value(QStringLiteral("visible")).toBool();
        view.fullscreen = node.value(QStringLiteral("fullscreen_mode")).toInt() != 0;
        view.focused = node.value(QStringLiteral("focused")).toBool();
        view.name = node.value(QStringLiteral("name")).toString();
        out.push_back(view);
    }
    for (const char* key : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
            CollectViews(child.toObject(), pid, onVisibleWorkspace, out);
}

inline std::vector<View> ViewsOf(qint64 pid) {
    std::vector<View> views;
    CollectViews(SwayTree(), pid, false, views);
    return views;
}

inline std::optional<View> VisibleViewNamed(qint64 pid, const QString& name) {
    for (const View& view : ViewsOf(pid))
        if (view.visible && view.name == name)
            return view;
    return std::nullopt;
}

struct ButtonEvent {
    bool press;
    int button;             // 1 left, 3 right
    int x, y;               // on the window (native) or the root (X11)
    unsigned long time = 0; // the compositor's (or X server's) milliseconds
};

// A window that prints its button events: native (wayland_target) or X11 under Xwayland (click_target).
class Target {
public:
    // A native window the compositor places; it is found by its process.
    explicit Target(const QString& appId) : m_name(appId) {
        Start(Staged(QStringLiteral("wayland_target")), {appId}, {});
    }
    // A native frameless window that the compositor's window rules put at a known place (kwin: see
    // run-on-wayland.sh), its content 400 by 300 from there.
    Target(const QString& appId, QPoint placedAt)
        : m_name(appId), m_placed(QRect(placedAt, QSize(400, 300))) {
        Start(Staged(QStringLiteral("wayland_target")), {appId, QStringLiteral("frameless")}, {});
    }
    // A native window filling the screen of that index, where the compositor cannot be asked where
    // windows lie (mutter): the window says.
    Target(const QString& appId, int screen) : m_name(appId), m_fillsScreen(true) {
        Start(Staged(QStringLiteral("wayland_target")), {appId, QString::number(screen)}, {});
    }
    // An X11 window at a fixed place, through Xwayland.
    Target(QRect where, const QString& display) : m_name(QStringLiteral("click_target")), m_x11(true) {
        Start(Staged(QStringLiteral("click_target")),
              {QString::number(where.x()), QString::number(where.y()), QString::number(where.width()),
               QString::number(where.height()), QStringLiteral("managed")},
              display);
    }
    // A GTK 3 window of the given size, through Xwayland, or native without a display; sway floats it
    // in the middle.
    Target(const QString& gtkTitle, QSize size, const QString& display)
        : m_name(gtkTitle), m_x11(!display.isEmpty()) {
        Start(QStringLiteral("/usr/bin/python3"),
              {Staged(QStringLiteral("gtk_target.py")), gtkTitle, QString::number(size.width()),
               QString::number(size.height())},
              display,
              {{QStringLiteral("GDK_BACKEND"), m_x11 ? QStringLiteral("x11") : QStringLiteral("wayland")}});
    }
    ~Target() {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool Ready() const { return m_ready; }
    // False once the window's process ended (a compositor that drops a client ends it).
    bool Running() const { return m_process.state() == QProcess::Running; }
    qint64 Pid() const { return m_process.processId(); }
    // Where the window's content lies in the layout, as the compositor says.
    std::optional<QRect> Where() const {
        if (m_placed)
            return m_placed;
        if (m_fillsScreen)
            return m_screen.isValid() ? std::optional<QRect>(m_screen) : std::nullopt;
        const auto view = VisibleViewNamed(Pid(), m_name);
        return view ? std::optional<QRect>(view->content) : std::nullopt;
    }
    const std::vector<ButtonEvent>& Events() {
        Read();
        return m_events;
    }
    std::size_t Presses() {
        std::size_t n = 0;
        for (const ButtonEvent& event : Events())
            n += event.press ? 1 : 0;
        return n;
    }

private:
    void Start(const QString& exe, const QStringList& arguments, const QString& display,
               const std::vector<std::pair<QString, QString>>& extra = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        for (const auto& [name, value] : extra)
            env.insert(name, value);
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(exe, arguments);
        m_process.waitForStarted();
        WaitFor(
            [&] {
                Read();
                return m_ready && Where().has_value();
            },
            15000);
    }
    void Read() {
        m_process.waitForReadyRead(0);
        while (m_process.canReadLine()) {
            const QStringList parts = QString::fromLatin1(m_process.readLine()).trimmed().split(' ');
            if (parts.front() == QLatin1String("ready")) {
                m_ready = true;
                if (parts.size() == 5)
                    m_screen = QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
                continue;
            }
            if (parts.size() != 5)
                continue;
            m_events.push_back({parts[0] == QLatin1String("press"), parts[1].toInt(), parts[2].toInt(),
                                parts[3].toInt(), parts[4].toULong()});
        }
    }
    QProcess m_process;
    QString m_name;
    bool m_x11 = false;
    std::optional<QRect> m_placed;
    bool m_fillsScreen = false;
    QRect m_screen;
    bool m_ready = false;
    std::vector<ButtonEvent> m_events;
};

// The program in a folder of its own with a fresh database.
class Program {
public:
    Program() {
        QDir().mkpath(Folder());
        QFile::copy(Staged(QStringLiteral("Pointrel")), Executable());
        QFile::setPermissions(Executable(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(Staged(QStringLiteral("Empty_data.mdb")), Database());
        QFile::setPermissions(Database(), QFile::ReadOwner | QFile::WriteOwner);
    }
    ~Program() {
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }
    QString Folder() const { return m_dir.filePath(QStringLiteral("program")); }
    QString Executable() const { return QDir(Folder()).filePath(QStringLiteral("Pointrel")); }
    QString Database() const { return QDir(Folder()).filePath(QStringLiteral("Empty_data.mdb")); }

    // Runs statements separated by ";" on the database.
    void Sql(const QString& statements) const {
        const QString name = QStringLiteral("wl-%1").arg(++m_connections);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(Database());
            db.open();
            for (const QString& statement : statements.split(';', Qt::SkipEmptyParts)) {
                if (statement.trimmed().isEmpty())
                    continue;
                QSqlQuery query(db);
                if (!query.exec(statement))
                    qWarning("sql failed: %s", qPrintable(query.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    // extraEnvironment: NAME=VALUE entries on top of the session's.
    // keepErrors: what the program writes to stderr is kept for Errors() instead of passed on.
    void Start(const QStringList& extraEnvironment = {}, bool keepErrors = false) {
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : extraEnvironment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the program picks Wayland itself
        m_process->setProcessEnvironment(env);
        m_process->setWorkingDirectory(Folder());
        m_process->setProcessChannelMode(keepErrors ? QProcess::ForwardedOutputChannel
                                                    : QProcess::ForwardedChannels);
        m_process->start(Executable(), {});
        m_process->waitForStarted();
    }
    QProcess& Process() { return *m_process; }
    QString Errors() { return QString::fromUtf8(m_process->readAllStandardError()); }
    qint64 Pid() const { return m_process ? m_process->processId() : 0; }
    bool Running() const { return m_process && m_process->state() == QProcess::Running; }
    // The main window as the compositor shows it.
    std::optional<View> Window() const { return VisibleViewNamed(Pid(), QStringLiteral("Pointrel")); }

    // Runs the program with a command; its exit code, standard output and standard error.
    struct Outcome {
        int exitCode = -1;
        QString out, err;
    };
    Outcome Command(const QStringList& arguments) const {
        QProcess command;
        command.start(Executable(), arguments);
        command.waitForFinished(30000);
        return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1,
                QString::fromUtf8(command.readAllStandardOutput()),
                QString::fromUtf8(command.readAllStandardError())};
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    mutable int m_connections = 0;
};

// What a screen reader sees of a process's windows: a line "ROLE|NAME|TEXT|STATES" per object.
inline QStringList AccessibleTree(qint64 pid) {
    QProcess dump;
    dump.start(QStringLiteral("/usr/bin/python3"),
               {Staged(QStringLiteral("a11y_dump.py")), QString::number(pid)});
    dump.waitForFinished(20000);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(dump.readAllStandardOutput()).split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// One click of an alternating list: which of two targets, the button, a double click, where on it.
struct Step {
    int target;    // 0 or 1
    int button;    // 1 left, 3 right
    bool twice;    // a double click
    QPoint offset; // from the target's top left
};

// A step row and the settings row as the program's file holds them.
inline QString Row(int n, QPoint at, int button, bool twice, int delay = 0) {
    return QStringLiteral("INSERT INTO record_table VALUES ('%1','t','%2','%3','%4','%5','%6');")
        .arg(n, 2, 10, QChar('0'))
        .arg(at.x())
        .arg(at.y())
        .arg(delay)
        .arg(twice ? QStringLiteral("双击鼠标\\1") : QStringLiteral("单击鼠标\\0"))
        .arg(button == 1 ? QStringLiteral("左键\\1") : QStringLiteral("右键\\0"));
}

inline QString Settings(int period) {
    return QStringLiteral(
               "DELETE FROM configuration_table;"
               "INSERT INTO configuration_table VALUES ('%1','0','0','Pointrel','0','0','1','0','0')")
        .arg(period);
}

} // namespace wl
