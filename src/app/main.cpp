#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/PointrelApp.h"
#include "platform/MessageBoxes.h"
#include "platform/PlatformServices.h"
#include "window/PointrelDlg.h"

#ifdef _WIN32
#include "platform/win32/Win32Console.h"
#endif

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLine command = ParseCommandLine(arguments);
    if (command.kind != CommandKind::Start) {
        // A command for the running copy: no window, no display connection of its own.
#ifdef _WIN32
        AttachParentConsole();
#endif
        QCoreApplication core(argc, argv);
        auto guard = CreateInstanceGuard();
        const bool transfer = command.kind == CommandKind::Export || command.kind == CommandKind::Import;
        const CommandOutcome outcome = RunCommandLine(
            command, *guard, CPointrelApp::ApplicationName().toStdString(), CPointrelApp::DatabaseFile(),
            transfer
                ? [&guard](
                      const CommandLine& local) { return CPointrelApp::TransferWithoutWindow(local, *guard); }
                : std::function<HolderAnswer(const CommandLine&)>());
        std::fputs(outcome.out.c_str(), stdout);
        std::fputs(outcome.err.c_str(), stderr);
        return outcome.exitCode;
    }
    PreferSessionPlatform(arguments);
    QApplication application(argc, argv);
    // The program ends through its exit path, never because a window was closed.
    QApplication::setQuitOnLastWindowClosed(false);
    LoadToolkitTranslation();
    CPointrelApp app;
    CPointrelDlg* window = app.InitInstance(CreatePlatformServices(CPointrelApp::ApplicationName()));
    if (!window)
        return app.ExitInstance();
    // The end of the session ends the program through its exit path, the database closed.
    IApplicationCommands& commands = *window;
    HandleTerminationRequests([&commands] { commands.Quit(); });
    QApplication::exec();
    return app.ExitInstance();
}
