#include "platform/xdg/DesktopEntry.h"
#include "platform/xdg/XdgAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {
// Reads an Exec value back the way a launcher that follows the Desktop Entry Specification does:
// first the string escapes of the file, then the quoting of the arguments, then the field codes.
// Empty when the value is malformed.
std::optional<std::vector<std::string>> LauncherArguments(const std::string& value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped.push_back(value[i]);
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case '\\':
            unescaped.push_back('\\');
            break;
        case 's':
            unescaped.push_back(' ');
            break;
        case 'n':
            unescaped.push_back('\n');
            break;
        case 't':
            unescaped.push_back('\t');
            break;
        case 'r':
            unescaped.push_back('\r');
            break;
        default:
            return std::nullopt;
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (c == '"') {
            inArgument = true;
            for (++i; i < unescaped.size() && unescaped[i] != '"'; ++i) {
                if (unescaped[i] == '\\') {
                    const char next = i + 1 < unescaped.size() ? unescaped[i + 1] : '\0';
                    if (next != '"' && next != '`' && next != '$' && next != '\\')
                        return std::nullopt;
                    ++i;
                }
                current.push_back(unescaped[i]);
            }
            if (i == unescaped.size())
                return std::nullopt; // no closing quote
        } else if (c == ' ') {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            // Outside quotes the reserved characters are not allowed at all.
            if (std::string("\\'\"><~|&;$*?#()`\t\n").find(c) != std::string::npos)
                return std::nullopt;
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    for (std::string& argument : arguments) {
        std::string out;
        for (std::size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] == '%') {
                if (i + 1 < argument.size() && argument[i + 1] == '%') {
                    out.push_back('%');
                    ++i;
                    continue;
                }
                return std::nullopt; // a field code would be expanded
            }
            out.push_back(argument[i]);
        }
        argument = out;
    }
    return arguments;
}
} // namespace

TEST(DesktopEntry, ExecRunsExactlyTheExecutableWhateverItsFolderIsNamed) {
    const char* folders[] = {
        "/opt/Pointrel",
        "/home/ana/my programs",
        "/tmp/a\"b",
        "/tmp/it's here",
        "/tmp/$HOME",
        "/tmp/`rm -rf ~`",
        "/tmp/back\\slash",
        "/tmp/100% sure %f %u",
        "/tmp/semi;colon&amp|pipe",
        "/tmp/tab\there",
        "/tmp/新建文件夹",
        "/tmp/\\\\\"$`%%",
    };
    for (const char* folder : folders) {
        const std::string path = std::string(folder) + "/Pointrel";
        const std::string exec = DesktopEntryExec(path);
        EXPECT_EQ(exec.find('\n'), std::string::npos) << path;
        const auto arguments = LauncherArguments(exec);
        ASSERT_TRUE(arguments) << exec;
        EXPECT_EQ(*arguments, std::vector<std::string>{path}) << exec;
    }
}

TEST(DesktopEntry, TheEntryIsAnApplicationNamedAfterTheProgram) {
    const std::string entry = AutostartEntry("Tessaryn", "/opt/p q/Pointrel");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nName=Tessaryn\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/p q/Pointrel\"\n"), std::string::npos);
}

class XdgFolder : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
    }
    QString Entry() const { return config.filePath(QStringLiteral("autostart/Tessaryn.desktop")); }
    QTemporaryDir config, home;
    XdgAutostart autostart;
};

TEST_F(XdgFolder, EnableWritesTheEntryDisableRemovesIt) {
    EXPECT_EQ(XdgAutostart::EntryPath("Tessaryn"), Entry().toStdString());
    ASSERT_TRUE(autostart.Enable("Tessaryn", "/opt/my app/Pointrel"));
    QFile file(Entry());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), AutostartEntry("Tessaryn", "/opt/my app/Pointrel"));
    EXPECT_EQ(QDir(config.filePath("autostart")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Tessaryn.desktop"});
    // Enabled again after the program moved: the new path replaces the old.
    ASSERT_TRUE(autostart.Enable("Tessaryn", "/elsewhere/Pointrel"));
    file.seek(0);
    QFile again(Entry());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_NE(again.readAll().indexOf("Exec=\"/elsewhere/Pointrel\""), -1);
    autostart.Disable("Tessaryn");
    EXPECT_FALSE(QFile::exists(Entry()));
    autostart.Disable("Tessaryn"); // nothing there: nothing happens
    // Without XDG_CONFIG_HOME the folder is ~/.config/autostart.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(XdgAutostart::EntryPath("Tessaryn"),
              home.filePath(QStringLiteral(".config/autostart/Tessaryn.desktop")).toStdString());
}

TEST_F(XdgFolder, AFolderThatIsAFileFailsAndALinkAtTheEntryIsReplacedNotFollowed) {
    {
        QFile blocker(config.filePath(QStringLiteral("autostart")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(autostart.Enable("Tessaryn", "/opt/Pointrel"));
    QFile::remove(config.filePath(QStringLiteral("autostart")));
    QDir(config.path()).mkdir(QStringLiteral("autostart"));
    const QString victim = home.filePath(QStringLiteral("victim"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    ASSERT_TRUE(QFile::link(victim, Entry()));
    ASSERT_TRUE(autostart.Enable("Tessaryn", "/opt/Pointrel"));
    EXPECT_FALSE(QFileInfo(Entry()).isSymLink());
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
