// A person builds the step list in the window of the built program: captures a position with F1,
// types the step, adds, updates and deletes it with real key presses and clicks. Every change that
// was reported done is in the file, also when the program is killed right after it.
#include <QCoreApplication>
#include <gtest/gtest.h>

// X11 after Qt: its macros clash with Qt's names.
#include "E2eSupport.h"

using namespace e2e;

namespace {
const QRect kTarget(0, 0, 320, 220);

class Editing : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.Sql("INSERT INTO configuration_table VALUES ('10','0','0','Pointrel','0','0','1','0','0')");
    }
    void TearDown() override { Kill(); }
    void Start(const QStringList& env = {}) {
        program = sandbox.Launch({}, env);
        window = WaitForWindow(x, program->processId());
        ASSERT_TRUE(window);
    }
    // SIGKILL: no clean-up of any kind.
    void Kill() {
        if (program) {
            program->kill();
            program->waitForFinished();
            program.reset();
        }
    }
    void TypeInto(int id, const char* text, bool replace = false) {
        x.ClickAt(window->Center(id));
        if (replace) {
            const KeyCode control = XKeysymToKeycode(x.get(), XK_Control_L);
            XTestFakeKeyEvent(x.get(), control, True, CurrentTime);
            x.PressKey(XK_a);
            XTestFakeKeyEvent(x.get(), control, False, CurrentTime);
            x.PressKey(XK_BackSpace);
        }
        x.Type(text);
    }
    // Captures where the pointer is sent, with F1 pressed twice, as a person points and presses.
    void CaptureAt(QPoint point) {
        x.PressKey(XK_F1);
        XTestFakeMotionEvent(x.get(), DefaultScreen(x.get()), point.x(), point.y(), CurrentTime);
        XSync(x.get(), False);
        QThread::msleep(300);
        x.PressKey(XK_F1);
        // A person looks at the fields before moving on.
        ASSERT_TRUE(WaitForAccessible(program->processId(), "text", QStringLiteral("x轴|%1").arg(point.x())));
        ASSERT_TRUE(WaitForAccessible(program->processId(), "text", QStringLiteral("y轴|%1").arg(point.y())));
    }
    // Waits for the program's message box with that text and answers it with Enter.
    void AnswerBox(const QString& role, const QString& text) {
        ASSERT_TRUE(WaitForAccessible(program->processId(), role, text));
        Window box = 0;
        ASSERT_TRUE(WaitFor(
            [&] {
                for (const Window w : x.WindowsOf(program->processId()))
                    if (w != window->window && x.Geometry(w).width() > 64)
                        box = w;
                return box != 0;
            },
            3000));
        // Enter once the box has the focus: pressed again while the box is still there.
        const auto open = [&] {
            const auto windows = x.WindowsOf(program->processId());
            return std::find(windows.begin(), windows.end(), box) != windows.end();
        };
        for (int i = 0; i < 10 && open(); ++i) {
            x.PressKey(XK_Return, box);
            WaitFor([&] { return !open(); }, 300);
        }
        ASSERT_FALSE(open());
    }
    QString Rows() const {
        return sandbox.Value(
            "SELECT "
            "coalesce(group_concat(Serialnumber||'|'||Str_title||'|'||Str_x_axis||'|'||Str_y_axis||'|'||"
            "Str_delay||'|'||Str_execution||'|'||Str_implement_way, ';'), '') FROM record_table");
    }
    bool Intact() const { return sandbox.Value("PRAGMA integrity_check") == "ok"; }
    // The list's first row, below its header.
    QPoint FirstRow() const {
        return window->geometry.topLeft() + QPoint(7 + 100, 7 + 27) * window->geometry.width() / 555;
    }

    XConnection x;
    Sandbox sandbox;
    std::unique_ptr<QProcess> program;
    std::optional<MainWindow> window;
};
} // namespace

TEST_F(Editing, APersonAddsUpdatesAndDeletesAStepAndEachChangeSurvivesAKill) {
    Start();
    CaptureAt({150, 100});
    TypeInto(Idc::Order, "1");
    TypeInto(Idc::Content, "abc");
    TypeInto(Idc::Delay, "2");
    x.ClickAt(window->Center(Idc::Add));
    AnswerBox("label", "添加成功!");
    ASSERT_TRUE(WaitFor([&] { return Rows() == "01|abc|150|100|2|单击鼠标\\0|左键\\1"; }, 3000))
        << qPrintable(Rows());
    Kill();
    EXPECT_TRUE(Intact());

    Start();
    EXPECT_TRUE(WaitForAccessible(program->processId(), "table cell", "abc"));
    EXPECT_TRUE(WaitForAccessible(program->processId(), "text", "每秒|10"));
    x.ClickAt(FirstRow());
    ASSERT_TRUE(WaitForAccessible(program->processId(), "text", "内容|abc"));
    TypeInto(Idc::Content, "xyz", true);
    x.ClickAt(window->Center(Idc::Update));
    ASSERT_TRUE(WaitFor([&] { return Rows() == "01|xyz|150|100|2|单击鼠标\\0|左键\\1"; }, 3000))
        << qPrintable(Rows());
    Kill();
    EXPECT_TRUE(Intact());

    Start();
    ASSERT_TRUE(WaitForAccessible(program->processId(), "table cell", "xyz"));
    x.ClickAt(FirstRow());
    x.ClickAt(FirstRow());
    AnswerBox("label", "是否确认删除？"); // Enter answers Yes, the default
    ASSERT_TRUE(WaitFor([&] { return Rows().isEmpty(); }, 3000)) << qPrintable(Rows());
    Kill();
    EXPECT_TRUE(Intact());
    EXPECT_EQ(sandbox.Value("SELECT configure_values FROM configuration_table"), "10");
}

TEST_F(Editing, APositionCapturedAtDoubleScalingIsClickedAtTheSameScreenPoint) {
    ClickTarget target(kTarget);
    ASSERT_TRUE(target.Ready());
    sandbox.Sql("UPDATE configuration_table SET configure_values='3'");
    Start({QStringLiteral("QT_SCALE_FACTOR=2")});
    EXPECT_GT(window->geometry.width(), 1000); // the window is drawn twice as large
    CaptureAt({57, 83});
    TypeInto(Idc::Order, "1");
    TypeInto(Idc::Content, "a");
    TypeInto(Idc::Delay, "0");
    x.ClickAt(window->Center(Idc::Add));
    AnswerBox("label", "添加成功!");
    ASSERT_TRUE(WaitFor([&] { return !Rows().isEmpty(); }, 3000));
    EXPECT_EQ(Rows(), "01|a|57|83|0|单击鼠标\\0|左键\\1");
    x.PressKey(XK_F2);
    ASSERT_TRUE(WaitFor([&] { return !target.Presses().empty(); }, 6000));
    EXPECT_EQ(QPoint(target.Presses().front().x, target.Presses().front().y), QPoint(57, 83));
    x.PressKey(XK_F2);
}

POINTREL_E2E_TEST_MAIN
