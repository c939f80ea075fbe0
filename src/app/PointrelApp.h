#pragma once

#include "app/CommandLine.h"
#include "app/RequestAnswers.h"
#include "controllers/Clock.h"
#include "platform/InstanceGuard.h"

#include <QString>
#include <memory>
#include <string>

class Connection;
class CPointrelDlg;
struct PlatformServices;

// The application object: refuses a second copy, opens the database beside the executable and runs
// the main window.
class CPointrelApp final {
public:
    // databaseFile (raw bytes): the database to open, the one beside the executable unless told.
    explicit CPointrelApp(std::string databaseFile = DatabaseFile());
    ~CPointrelApp();
    CPointrelApp(const CPointrelApp&) = delete;
    CPointrelApp& operator=(const CPointrelApp&) = delete;

    // Start-up. Returns the main window to run, or nullptr when the program is to end (a second copy,
    // an unusable lock, or no usable database); the message has been shown then. A session where
    // nothing can click says so once, after the window is shown.
    CPointrelDlg* InitInstance(std::unique_ptr<PlatformServices> platform);
    // The exit code once the window's run has ended.
    int ExitInstance();

    // The file name of the executable without folder and extension.
    static QString ApplicationName();
    // Empty_data.mdb in the executable's folder, whatever the working folder, as raw bytes.
    static std::string DatabaseFile();
    // The same as text, for display (bytes that are not UTF-8 do not survive it).
    static QString DatabasePath();

    // An export or import with no copy running: on the database file directly, with the guard held
    // meanwhile (a copy that started in between is asked instead). An export to "-" reads the file
    // into standard output, running copy or not.
    static HolderAnswer TransferWithoutWindow(const CommandLine& command, IInstanceGuard& guard,
                                              const std::string& databaseFile = DatabaseFile());

private:
    void CloseConnection();

    std::string m_databaseFile;
    // The channel's answers, through the window's commands once it is there.
    RequestAnswers m_answers;

    // Before the connection, so that it goes after it: the guard may hold the database file open,
    // and closing that while SQLite has the file open would drop SQLite's locks.
    std::unique_ptr<PlatformServices> m_platform;
    std::unique_ptr<Connection> m_pConnection;
    std::unique_ptr<IClock> m_clock = CreateSystemClock();
    std::unique_ptr<CPointrelDlg> m_mainWindow;
};
