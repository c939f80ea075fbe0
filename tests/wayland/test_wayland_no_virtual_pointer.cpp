// The program on a Wayland desktop that lets no program drive the pointer, as GNOME and KDE Plasma do
// (headless weston, started by run-on-wayland.sh --compositor weston): it says why at start and what
// to do, and keeps its window for editing.
#include "WaylandSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace wl;

namespace {
const QString kReason =
    QStringLiteral("注意：当前 Wayland 桌面不提供虚拟指针接口（zwlr_virtual_pointer_v1）");

int Mentions(qint64 pid, const QString& text) {
    return static_cast<int>(AccessibleTree(pid).filter(text).size());
}
} // namespace

TEST(WaylandWithoutVirtualPointer, TheStartSaysWhyAndKeepsTheWindowForEditing) {
    Program program;
    program.Sql(QStringLiteral(
        "INSERT INTO record_table VALUES ('01','a','10','10','0','单击鼠标\\0','左键\\1');"
        "DELETE FROM configuration_table;"
        "INSERT INTO configuration_table VALUES ('2','0','0','Pointrel','0','0','1','0','0')"));
    program.Start();
    ASSERT_TRUE(WaitFor([&] { return Mentions(program.Pid(), kReason) > 0; }, 20000))
        << AccessibleTree(program.Pid()).join('\n').toStdString();
    EXPECT_GT(Mentions(program.Pid(), QStringLiteral("请注销后选择 X11 会话")), 0);
    // The window is there for editing.
    EXPECT_GT(AccessibleTree(program.Pid())
                  .filter(QRegularExpression(QStringLiteral("^push button\\|添加\\|")))
                  .size(),
              0);
    EXPECT_EQ(program.Command({QStringLiteral("--quit")}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return !program.Running(); }, 5000));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariable("POINTREL_COMPOSITOR") != QLatin1String("weston")) {
        std::fprintf(stderr, "run this through tests/wayland/run-on-wayland.sh --compositor weston\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
