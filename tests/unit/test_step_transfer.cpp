// The export and import entry points on a database file alone, as the command line uses them: the
// messages they return, the period they take from the settings row, and all-or-nothing writes.
#include "storage/Connection.h"
#include "storage/StepTransfer.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#endif
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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
#ifdef _WIN32
    // The system's own words for ERROR_PATH_NOT_FOUND, whatever its language.
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, ERROR_PATH_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const std::string reason =
        QString::fromWCharArray(text).trimmed().remove(QRegularExpression("\\.$")).toStdString();
    LocalFree(text);
    EXPECT_EQ(failed.message, "导出失败，无法写入文件：" + nowhere + "（" + reason + "）");
#else
    EXPECT_EQ(failed.message, "导出失败，无法写入文件：" + nowhere + "（" + std::strerror(ENOENT) + "）");
#endif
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

// Windows has neither a file size limit to fail a write with nor links a user may make.
#ifndef _WIN32
// A write that fails half way (a full disk; here the file size limit, which fails the same way) leaves
// the old file as it was and no temporary file behind, and the message names the system's reason.
TEST_F(StepTransferTest, AFailedExportNeverDestroysTheFileItReplaces) {
    db.Exec("WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
            "INSERT INTO record_table SELECT i, printf('%.40c', 'x'), '10', '20', '1', '单击鼠标\\0', "
            "'左键\\1' FROM n");
    const std::string good = "a good list, kept\n";
    const std::string file = Write("list.csv", good);
    const std::string link = PathOf("link.csv");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 65536;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const StepTransferResult failed = ExportSteps(connection, file);
    const StepTransferResult throughLink = ExportSteps(connection, link);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "导出失败，无法写入文件：" + file + "（" + std::strerror(EFBIG) + "）");
    EXPECT_FALSE(throughLink.ok);
    EXPECT_EQ(Read(file), good);
    EXPECT_EQ(QDir(db.Folder()).entryList(QDir::Files | QDir::Hidden).filter("list.csv").size(), 1)
        << QDir(db.Folder()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();

    // Given room, the file is replaced whole, and a link to it stays a link.
    ASSERT_TRUE(ExportSteps(connection, link).ok);
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Read(file).size(), Read(link).size());
    EXPECT_GT(Read(file).size(), 65536u);
}
#endif

// A pipe or a device at the name: neither an export nor an import waits for a reader or a writer, and
// neither replaces it.
TEST_F(StepTransferTest, PipesAndDevicesAreRefusedWithoutWaiting) {
    db.AddStep({"01", "a", "1", "2", "0", "单击鼠标\\0", "左键\\1"});
#ifdef _WIN32
    // A named pipe with an instance waiting for a client, and the null device.
    const std::string fifo = "\\\\.\\pipe\\pointrel-test-" + std::to_string(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeA(fifo.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                         PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::string nullDevice = "NUL";
    const std::string zeroDevice = "NUL";
#else
    const std::string fifo = PathOf("fifo.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string nullDevice = "/dev/null";
    const std::string zeroDevice = "/dev/zero";
#endif
    struct Case {
        const char* what;
        std::function<StepTransferResult()> run;
        std::string message;
    };
    const Case cases[] = {
        {"export to a pipe", [&] { return ExportSteps(connection, fifo); },
         "导出失败，无法写入文件：" + fifo + "（不是普通文件，未写入；写到标准输出请用 -）"},
        {"export to a device", [&] { return ExportSteps(connection, nullDevice); },
         "导出失败，无法写入文件：" + nullDevice + "（不是普通文件，未写入；写到标准输出请用 -）"},
        {"import from a pipe", [&] { return ImportSteps(connection, fifo, "10"); },
         "导入失败，未导入任何步骤。\n不是普通文件：" + fifo},
        {"import from a device", [&] { return ImportSteps(connection, zeroDevice, "10"); },
         "导入失败，未导入任何步骤。\n不是普通文件：" + zeroDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = std::make_shared<StepTransferResult>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([&c, result, done] {
            *result = c.run();
            *done = true;
        });
        for (int i = 0; i < 200 && !*done; ++i)
            QThread::msleep(10);
        if (!*done) {
            // Unblocked by a writer and reader on the pipe's other side.
#ifdef _WIN32
            DisconnectNamedPipe(pipe);
            thread.join();
#else
            const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            thread.join();
            ::close(other);
#endif
            ADD_FAILURE() << "it waited on the pipe";
            continue;
        }
        thread.join();
        EXPECT_FALSE(result->ok);
        EXPECT_EQ(result->message, c.message);
    }
#ifdef _WIN32
    CloseHandle(pipe);
#else
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe is still there";
#endif
    EXPECT_EQ(Stored().size(), 1);
}

// Contents that a spreadsheet would run as a formula go out with a leading ' and come back exactly.
TEST_F(StepTransferTest, FormulaLikeContentsAreNeutralisedAndComeBackByteForByte) {
    const std::vector<std::string> contents = {"=1+2", "+cmd", "-5",     "@SUM(A1)", "\tx",  "\rx",
                                               "'=x",  "''+y", "'plain", "a=b",      "plain"};
    int order = 1;
    for (const std::string& content : contents)
        db.AddStep({QStringLiteral("%1").arg(order++, 2, 10, QLatin1Char('0')),
                    QString::fromStdString(content), "1", "2", "0", "单击鼠标\\0", "左键\\1"});
    const QStringList before = Stored();
    const std::string file = PathOf("list.csv");
    ASSERT_TRUE(ExportSteps(connection, file).ok);
    const std::string bytes = Read(file);
    for (const char* cell : {",'=1+2,", ",'+cmd,", ",'-5,", ",'@SUM(A1),", ",'\tx,", ",\"'\rx\",", ",''=x,",
                             ",'''+y,", ",'plain,", ",a=b,"})
        EXPECT_NE(bytes.find(cell), std::string::npos) << cell;
    db.Exec("DELETE FROM record_table");
    const StepTransferResult back = ImportSteps(connection, file, "10");
    ASSERT_TRUE(back.ok) << back.message;
    EXPECT_EQ(Stored(), before);
    // Exported again: the same bytes.
    ASSERT_TRUE(ExportSteps(connection, PathOf("again.csv")).ok);
    EXPECT_EQ(Read(PathOf("again.csv")), bytes);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
