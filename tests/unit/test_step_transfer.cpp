// The export and import entry points on a database file alone, as the command line uses them: the
// messages they return, the period they take from the settings row, and all-or-nothing writes.
#include "storage/Connection.h"
#include "storage/StepTransfer.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {
const std::string kHeader = "顺序,内容,x轴,y轴,延时,执行状态,执行方式\r\n";

class StepTransferTest : public ::testing::Test {
protected:
    void SetUp() override { connection.Open(db.Path()); }
    std::string PathOf(const char* name) const {
        return QFile::encodeName(db.Folder() + "/" + name).toStdString();
    }
    std::string Write(const char* name, const std::string& bytes) const {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    QStringList Stored() const {
        return db.Column("SELECT Serialnumber||'|'||Str_title||'|'||Str_delay||'|'||Str_execution||'|'||"
                         "Str_implement_way FROM record_table ORDER BY rowid");
    }
    TestDatabase db;
    Connection connection;
};
} // namespace

TEST_F(StepTransferTest, ExportWritesTheStoredListWithReadableWords) {
    db.AddStep({"02", "二", "10", "20", "1", "双击鼠标\\1", "右键\\0"});
    db.AddStep({"01", "a,b", "-3", "4", "0", "单击鼠标\\0", "左键\\1"});
    const std::string file = PathOf("list.csv");
    const StepTransferResult result = ExportSteps(connection, file);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.count, 2u);
    EXPECT_EQ(result.message, "已导出 2 个步骤到文件：" + file);
    EXPECT_EQ(Read(file), "\xEF\xBB\xBF" + kHeader +
                              "02,二,10,20,1,双击鼠标,右键\r\n01,\"a,b\",-3,4,0,单击鼠标,左键\r\n");

    // A place that cannot be written: the reason, and no file.
    const std::string nowhere = PathOf("no/such/folder/list.csv");
    const StepTransferResult failed = ExportSteps(connection, nowhere);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "导出失败，无法写入文件：" + nowhere);
    // A database without the table.
    db.Exec("DROP TABLE record_table");
    const StepTransferResult noTable = ExportSteps(connection, file);
    EXPECT_FALSE(noTable.ok);
    EXPECT_EQ(noTable.message, "no such table: record_table");
}

TEST_F(StepTransferTest, ImportTakesThePeriodFromTheSettingsRow) {
    const std::string file = Write("list.csv", kHeader + "1,a,1,1,7,单击鼠标,左键\r\n");
    // No settings row: as in the editor before any period, no delay passes.
    StepTransferResult result = ImportSteps(connection, file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "导入失败，未导入任何步骤。\n第2行：延时秒数应小于执行秒数（0）");
    db.Exec("INSERT INTO configuration_table (configure_values) VALUES ('6')");
    EXPECT_EQ(ImportSteps(connection, file).message,
              "导入失败，未导入任何步骤。\n第2行：延时秒数应小于执行秒数（6）");
    db.Exec("UPDATE configuration_table SET configure_values = '7'"); // equal: the run would refuse it
    EXPECT_EQ(ImportSteps(connection, file).message,
              "导入失败，未导入任何步骤。\n第2行：延时秒数应小于执行秒数（7）");
    db.Exec("UPDATE configuration_table SET configure_values = '8'");
    result = ImportSteps(connection, file);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.count, 1u);
    EXPECT_EQ(result.message, "已导入 1 个步骤。");
    EXPECT_EQ(Stored(), QStringList{"01|a|7|单击鼠标\\0|左键\\1"});
    // The settings row is only read: an import makes none and changes none.
    EXPECT_EQ(db.Column("SELECT count(*) || configure_values FROM configuration_table"), QStringList{"18"});
}

TEST_F(StepTransferTest, AnOrderTheFileHoldsAlreadyStopsTheWholeFile) {
    db.Exec("INSERT INTO configuration_table (configure_values) VALUES ('10')");
    db.AddStep({"03", "old", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    const std::string file =
        Write("list.csv",
              kHeader + "1,a,1,1,0,单击鼠标,左键\r\n2,b,1,1,0,单击鼠标,左键\r\n3,c,1,1,0,单击鼠标,左键\r\n");
    const StepTransferResult result = ImportSteps(connection, file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(result.message, "导入失败，未导入任何步骤。\n第4行：顺序 03 在列表中已存在");
    EXPECT_EQ(Stored(), QStringList{"03|old|0|单击鼠标\\0|左键\\1"});
    // A database that cannot be written says so, and stores nothing either.
    db.Exec("DELETE FROM record_table");
    Connection readOnly;
    readOnly.Open(db.Path(), Connection::Access::ReadOnly);
    EXPECT_EQ(ImportSteps(readOnly, file).message,
              "导入失败，未导入任何步骤。\nattempt to write a readonly database");
    EXPECT_TRUE(Stored().isEmpty());
}

TEST_F(StepTransferTest, AFileBeyondSixtyFourMegabytesIsNotRead) {
    const std::string file = PathOf("huge.csv");
    {
        std::ofstream out(file, std::ios::binary);
        out << kHeader;
    }
    ASSERT_TRUE(QFile::resize(QString::fromStdString(file), (64 << 20) + 1)); // sparse: no time, no disk
    EXPECT_EQ(ImportSteps(connection, file, "10").message,
              "导入失败，未导入任何步骤。\n文件太大（超过 64 MB）");
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
