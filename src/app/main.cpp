#include "app/PointrelApp.h"
#include "platform/PlatformServices.h"
#include "ui/MessageBox.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The program ends through its exit path, never because a window was closed.
    QApplication::setQuitOnLastWindowClosed(false);
    LoadToolkitTranslation();
    CPointrelApp app;
    if (!app.InitInstance(CreatePlatformServices()))
        return app.ExitInstance();
    QApplication::exec();
    return app.ExitInstance();
}
