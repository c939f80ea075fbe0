#include "app/PointrelApp.h"
#include "platform/PlatformServices.h"
#include "platform/qt/QtMessageBoxes.h"
#include "window/PointrelDlg.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The program ends through its exit path, never because a window was closed.
    QApplication::setQuitOnLastWindowClosed(false);
    LoadToolkitTranslation();
    CPointrelApp app;
    CPointrelDlg* window = app.InitInstance(CreatePlatformServices(CPointrelApp::ApplicationName()));
    if (!window)
        return app.ExitInstance();
    // The end of the session ends the program through its exit path, the database closed.
    HandleTerminationRequests([window] { window->OnCancel(); });
    QApplication::exec();
    return app.ExitInstance();
}
