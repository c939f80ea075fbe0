// A plain X client for the end-to-end tests: one window at a given place that prints every button
// press and release it receives, with its root position, its button and the server's timestamp.
//   click_target X Y WIDTH HEIGHT
// prints "ready" once the window is on the screen, then lines "press|release BUTTON ROOT_X ROOT_Y TIME".
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: click_target X Y WIDTH HEIGHT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True; // placed exactly where asked, whatever window manager runs
    attributes.background_pixel = 0x3366AA;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), std::atoi(argv[1]), std::atoi(argv[2]),
                      static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4])), 0,
                      CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, "click_target");
    XMapRaised(display, window);
    XFlush(display);
    bool ready = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (!ready && (event.type == MapNotify || event.type == Expose)) {
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        } else if (event.type == ButtonPress || event.type == ButtonRelease) {
            std::printf("%s %u %d %d %lu\n", event.type == ButtonPress ? "press" : "release",
                        event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root,
                        static_cast<unsigned long>(event.xbutton.time));
            std::fflush(stdout);
        }
    }
}
