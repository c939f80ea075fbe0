// A plain X client for the end-to-end tests: one window at a given place that prints every button
// press and release it receives, with its root position, its button and the server's timestamp.
//   click_target X Y WIDTH HEIGHT [managed]
// Without "managed" the window is override-redirect, placed exactly where asked whatever window
// manager runs; with it, an ordinary top-level window that a window manager frames and focuses.
// Prints "ready X Y WIDTH HEIGHT" (where the window stands on the root) once it is on the screen,
// then lines "press|release BUTTON ROOT_X ROOT_Y TIME".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: click_target X Y WIDTH HEIGHT [managed]\n");
        return 2;
    }
    const bool managed = argc == 6 && std::strcmp(argv[5], "managed") == 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const unsigned width = static_cast<unsigned>(std::atoi(argv[3]));
    const unsigned height = static_cast<unsigned>(std::atoi(argv[4]));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = managed ? False : True;
    attributes.background_pixel = 0x3366AA;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), x, y, width, height, 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, "click_target");
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    if (managed) {
        // Asks the window manager for exactly this place and size.
        XSizeHints hints{};
        hints.flags = USPosition | USSize | PMinSize | PMaxSize;
        hints.x = x;
        hints.y = y;
        hints.width = hints.min_width = hints.max_width = static_cast<int>(width);
        hints.height = hints.min_height = hints.max_height = static_cast<int>(height);
        XSetWMNormalHints(display, window, &hints);
    }
    XMapRaised(display, window);
    XFlush(display);
    bool ready = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (!ready && event.type == Expose) {
            ready = true;
            int rootX = 0, rootY = 0;
            Window child = 0;
            XTranslateCoordinates(display, window, RootWindow(display, screen), 0, 0, &rootX, &rootY, &child);
            std::printf("ready %d %d %u %u\n", rootX, rootY, width, height);
            std::fflush(stdout);
        } else if (event.type == ButtonPress || event.type == ButtonRelease) {
            std::printf("%s %u %d %d %lu\n", event.type == ButtonPress ? "press" : "release",
                        event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root,
                        static_cast<unsigned long>(event.xbutton.time));
            std::fflush(stdout);
        }
    }
}
