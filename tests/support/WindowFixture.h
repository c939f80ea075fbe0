#pragma once

// The real main window under Qt's offscreen platform, with the fake platform services, recorded
// message boxes and a recorded process end.
#include "controllers/ExecutionCycle.h"
#include "platform/PlatformServices.h"
#include "storage/Connection.h"
#include "support/FakeClock.h"
#include "support/TestDatabase.h"
#include "support/fake/FakeAutostart.h"
#include "support/fake/FakeDesktopWindow.h"
#include "support/fake/FakeHotKeys.h"
#include "support/fake/FakeNotificationIcon.h"
#include "support/fake/FakePlatformServices.h"
#include "support/fake/FakePointer.h"
#include "support/fake/RecordingMessageBoxes.h"
#include "window/PointrelDlg.h"
#include "window/StepListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

class WindowFixture : public ::testing::Test {
protected:
    // Destroys the window before the fixture's destructor runs, while the connection, the services
    // and any members of a derived fixture still exist.
    void TearDown() override { dlg.reset(); }

    // The fakes, with their message boxes, process end and notification icons recorded here.
    std::unique_ptr<PlatformServices> FakeServices() {
        auto services = CreateFakePlatformServices();
        services->messageBoxes = std::make_unique<ForwardingMessageBoxes>(boxes);
        // Returns to its caller, unlike a real process end, so the code after the call still runs
        // in a test.
        services->terminateProcess = [this](int code) { exitCodes.push_back(code); };
        services->createNotificationIcon = [this](const QIcon&, QObject*) {
            auto icon = std::make_unique<FakeNotificationIcon>();
            // Read when an icon is made, so a test sets trayAvailable before that; icons already
            // made keep their value.
            icon->available = trayAvailable;
            return icon;
        };
        return services;
    }

    // The file is opened before the window is built, as the window takes the connection by
    // reference. A second call builds the new window before the assignment destroys the old one;
    // reset dlg first if the two must not overlap.
    void Start(Connection::Access access = Connection::Access::ReadWrite) {
        connection.Open(db.Path(), access);
        dlg = std::make_unique<CPointrelDlg>(connection, *platform, clock);
        dlg->OnInitDialog();
        dlg->show();
        // The messages of the start come once the window is on the screen.
        QCoreApplication::processEvents();
    }

    // A settings row, values in the read order of the table's columns.
    void Settings(const QString& period, const QString& perform = "0", const QString& batch = "0",
                  const QString& doubleClick = "0", const QString& right = "0") {
        // The bound values follow the column list, not the parameter order: Settings("5", "1")
        // binds 5, 0, 0, 1, 0, so the 1 lands in perform_parameter. Each call inserts a row and
        // changes none.
        db.Exec("INSERT INTO configuration_table (configure_values, select_values, batch_execution, "
                "program_name, "
                "show_hidden, perform_parameter, according_to, program_since, Implement_way) "
                "VALUES (?,?,?,'Pointrel','0',?,'1','0',?)",
                {period, doubleClick, batch, perform, right});
    }
    // The field is pasted into the SQL because a column name can't be bound. With several rows the
    // first one returned counts; a NULL reads as "<NULL>".
    QString Setting(const QString& field) const {
        const QStringList values = db.Column("SELECT " + field + " FROM configuration_table");
        return values.isEmpty() ? QStringLiteral("<no row>") : values.front();
    }

    template <class T> T* Ctl(int id) const { return dlg->ControlAs<T>(id); }
    QString Text(int id) const {
        QWidget* w = dlg->Control(id);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        return {};
    }
    void Click(int id) { QTest::mouseClick(dlg->Control(id), Qt::LeftButton); }
    QString Cell(int row, int column) const {
        const std::string_view text = dlg->StepModel()->Cell(row, column);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    QStringList ColumnTexts(int column) const {
        QStringList out;
        for (int row = 0; row < dlg->StepModel()->rowCount(); ++row)
            out << Cell(row, column);
        return out;
    }
    void ClickRow(int row) {
        QTreeView* view = dlg->StepList();
        const QRect rect = view->visualRect(dlg->StepModel()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void ClickHeader(int column) {
        QHeaderView* header = dlg->StepList()->header();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    FakePointer& Pointer() { return static_cast<FakePointer&>(*platform->pointer); }
    FakeHotKeys& HotKeys() { return static_cast<FakeHotKeys&>(*platform->hotKeys); }
    FakeAutostart& Autostart() { return static_cast<FakeAutostart&>(*platform->autostart); }
    FakeDesktopWindow& DesktopWindow() { return static_cast<FakeDesktopWindow&>(*platform->desktopWindow); }
    FakeNotificationIcon& Tray() { return static_cast<FakeNotificationIcon&>(*dlg->TrayIcon()); }

    TestDatabase db;
    Connection connection;
    FakeClock clock; // before the window, whose timers it runs
    RecordingMessageBoxes boxes;
    bool trayAvailable = true; // for the icons made from now on
    std::vector<int> exitCodes;
    // Declared after the members that FakeServices uses, since members are initialised in
    // declaration order.
    std::unique_ptr<PlatformServices> platform = FakeServices();
    std::unique_ptr<CPointrelDlg> dlg;
};

// The platform variable must be set before QApplication, which loads the plugin; a value already
// set wins, so tests can run on a real display.
#define POINTREL_UI_TEST_MAIN                                                                                \
    int main(int argc, char** argv) {                                                                        \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        QApplication app(argc, argv);                                                                        \
        ::testing::InitGoogleTest(&argc, argv);                                                              \
        return RUN_ALL_TESTS();                                                                              \
    }
