// The settings load without a window: a view that records what the load sets up, in its order, on a
// real settings row.
#include "controllers/StoredSettings.h"
#include "storage/Connection.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
struct View final : ISettingsView {
    void FillSettingChoices() override { events.push_back("choices"); }
    void TakeStoredVisibility(const std::string& v) override { events.push_back("visible " + v); }
    void ShowStoredPeriod(const std::string& period) override { events.push_back("period " + period); }
    void ShowBatchOptions(bool mode, bool doubleClick, bool right) override {
        events.push_back(std::string("batch ") + (mode ? "1" : "0") + (doubleClick ? "1" : "0") +
                         (right ? "1" : "0"));
    }
    void ShowCompactView(bool compact) override { events.push_back(compact ? "compact" : "full"); }
    void SwitchRun(bool on) override { events.push_back(on ? "start" : "stop"); }
    void KeepRunStopped() override { events.push_back("kept stopped"); }
    void ShowAutostart(bool on) override { events.push_back(on ? "autostart on" : "autostart off"); }
    void SaySettings(const QString& text) override { events.push_back("say " + text.left(6).toStdString()); }
    std::vector<std::string> events;
};
using Events = std::vector<std::string>;

// A settings row, values in the read order of the table's columns.
void Row(TestDatabase& db, const QVariantList& values) {
    db.Exec(
        "INSERT INTO configuration_table (configure_values, select_values, batch_execution, program_name, "
        "show_hidden, perform_parameter, according_to, program_since, Implement_way) "
        "VALUES (?,?,?,?,?,?,?,?,?)",
        values);
}
} // namespace

TEST(StoredSettingsTest, TheLoadSetsUpTheWindowInItsOrder) {
    const struct {
        QVariantList row;
        bool canClick;
        Events events;
        std::string name;
    } cases[] = {
        {{"10", "1", "1", "点点", "1", "1", "0", "1", "0"},
         true,
         {"choices", "visible 0", "period 10", "batch 110", "compact", "start", "autostart on"},
         "点点"},
        {{"7", "0", "0", "Pointrel", "0", "0", "1", "0", "1"},
         true,
         {"choices", "visible 1", "period 7", "batch 001", "full", "stop", "autostart off"},
         "Pointrel"},
        // Where nothing can click, a stored run is kept as stored, not resumed.
        {{"7", "0", "0", "P", "0", "1", "1", "0", "0"},
         false,
         {"choices", "visible 1", "period 7", "batch 000", "full", "kept stopped", "autostart off"},
         "P"},
        // Only "1" is on; NULL fields leave the name and visibility as they were, the period empty.
        {{QVariant(), "2", " 1", QVariant(), "true", "01", QVariant(), "1 ", QVariant()},
         true,
         {"choices", "period ", "batch 000", "full", "stop", "autostart off"},
         ""},
    };
    for (const auto& c : cases) {
        TestDatabase db;
        Row(db, c.row);
        Connection connection;
        connection.Open(db.Path());
        View view;
        StoredSettings settings(view, c.canClick);
        settings.Open(connection);
        settings.load();
        EXPECT_EQ(view.events, c.events) << c.row[0].toString().toStdString();
        EXPECT_EQ(settings.ProgramName(), c.name);
    }
}

TEST(StoredSettingsTest, AFailedReadOrWriteIsSaid) {
    TestDatabase db;
    Row(db, {"10", "0", "0", "P", "0", "0", "1", "0", "0"});
    Connection connection;
    connection.Open(db.Path(), Connection::Access::ReadOnly);
    View view;
    StoredSettings settings(view, true);
    settings.Open(connection);
    settings.load();
    EXPECT_EQ(view.events.size(), 7u); // a read-only file reads
    view.events.clear();
    EXPECT_FALSE(settings.Write(Setting::Period, "20"));
    ASSERT_EQ(view.events.size(), 1u);
    EXPECT_EQ(view.events[0].rfind("say ", 0), 0u);
    EXPECT_EQ(db.Column("SELECT configure_values FROM configuration_table"), QStringList{"10"});

    // No table at all: the open and the load say so, and the load sets up nothing but the combos.
    TestDatabase bare(false);
    bare.Exec("CREATE TABLE record_table (Serialnumber TEXT)");
    Connection none;
    none.Open(bare.Path());
    View empty;
    StoredSettings missing(empty, true);
    missing.Open(none);
    missing.load();
    ASSERT_EQ(empty.events.size(), 3u);
    EXPECT_EQ(empty.events[0].rfind("say ", 0), 0u);
    EXPECT_EQ(empty.events[1], "choices");
    EXPECT_EQ(empty.events[2].rfind("say ", 0), 0u);
}

TEST(StoredSettingsTest, AWriteGoesThroughAtOnce) {
    TestDatabase db;
    Row(db, {"10", "0", "0", "P", "0", "0", "1", "0", "0"});
    Connection connection;
    connection.Open(db.Path());
    View view;
    StoredSettings settings(view, true);
    settings.Open(connection);
    settings.load();
    EXPECT_TRUE(settings.Write(Setting::Period, "25"));
    EXPECT_TRUE(settings.Write(Setting::Autostart, "1"));
    EXPECT_EQ(db.Column("SELECT configure_values || program_since FROM configuration_table"),
              QStringList{"251"});
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
