// A native Wayland window for the end-to-end tests: prints every button press and release it receives,
// with its button (1 left, 3 right) and its position on the window.
//   wayland_target APP_ID [frameless | SCREEN]
// Prints "ready" once the window is on the screen, then "press|release BUTTON X Y TIME". The compositor
// places it; the tests ask the compositor where, or (frameless, kwin) put it there by a window rule.
// With SCREEN (an index) the window fills that screen instead, for compositors that cannot be asked:
// "ready X Y W H" then says where it lies.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {
class Target final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0x33, 0x66, 0xAA));
        if (!m_ready && (!m_fillScreen || isFullScreen())) {
            m_ready = true;
            // After the first frame has gone to the compositor.
            QTimer::singleShot(200, this, [this] {
                const QRect where = screen()->geometry();
                if (m_fillScreen)
                    std::printf("ready %d %d %d %d\n", where.x(), where.y(), where.width(), where.height());
                else
                    std::printf("ready\n");
                std::fflush(stdout);
            });
        }
    }

public:
    bool m_fillScreen = false;

protected:
    void mousePressEvent(QMouseEvent* event) override { Print("press", event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Print("release", event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Print("press", event); }

private:
    static void Print(const char* what, QMouseEvent* event) {
        const int button = event->button() == Qt::LeftButton ? 1 : event->button() == Qt::RightButton ? 3 : 2;
        const QPoint at = event->position().toPoint();
        std::printf("%s %d %d %d %llu\n", what, button, at.x(), at.y(),
                    static_cast<unsigned long long>(event->timestamp()));
        std::fflush(stdout);
    }
    bool m_ready = false;
};
} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: wayland_target APP_ID [frameless | SCREEN]\n");
        return 2;
    }
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
    Target target;
    target.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    const bool frameless = argc == 3 && QByteArray(argv[2]) == "frameless";
    if (frameless)
        target.setWindowFlag(Qt::FramelessWindowHint); // the content where the window is placed
    target.resize(400, 300);
    if (argc == 3 && !frameless) {
        const auto screens = QGuiApplication::screens();
        const int index = std::atoi(argv[2]);
        if (index < 0 || index >= screens.size()) {
            std::fprintf(stderr, "wayland_target: no screen %d\n", index);
            return 2;
        }
        target.m_fillScreen = true;
        target.setScreen(screens[index]);
        target.move(screens[index]->geometry().topLeft());
        target.showFullScreen();
    } else {
        target.show();
    }
    return QApplication::exec();
}
