/*
 * Checks the text of desktop entries and the files made from it, for autostart and for KDE's fake
 * input. Paths go through the encoder and come back through an independent decoder,
 * LauncherArguments, so that a mistake in quoting shows up as a changed or missing argument. The
 * file tests work in temporary folders that they reach through environment variables; these belong
 * to the whole process, so each test sets the ones it depends on before it asks for a path. The
 * failure cases put files and folders in the way instead of changing permissions.
 */
#include "platform/xdg/DesktopEntry.h"
#include "platform/xdg/KdeFakeInputEntry.h"
#include "platform/xdg/XdgAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reads an Exec value back the way a launcher that follows the Desktop Entry Specification does:
// first the string escapes of the file, then the quoting of the arguments, then the field codes.
// Empty when the value is malformed.
std::optional<std::vector<std::string>> LauncherArguments(const std::string& value) {
    // First layer, the escapes of the file format. Four backslashes in the file become two here,
    // and the quoting pass below turns those two into one.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped.push_back(value[i]);
            continue;
        }
        // Steps on to the letter after the backslash; a backslash that ends the value has none and
        // makes it malformed.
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
        // An unknown escape is refused, not passed through. A value that writes \$ with a single
        // backslash therefore fails here, before the quoting is looked at.
        default:
            return std::nullopt;
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from current.empty(), so that "" counts as an empty argument while several spaces
    // in a row produce none.
    bool inArgument = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (c == '"') {
            inArgument = true;
            // Starts after the opening quote and leaves i on the closing one, which the outer loop
            // then steps over. Since current is not cleared, text touching the quotes joins the
            // same argument: a"b c"d reads as ab cd.
            for (++i; i < unescaped.size() && unescaped[i] != '"'; ++i) {
                if (unescaped[i] == '\\') {
                    // The '\0' stands for the end of the text. It is not among the four characters
                    // that may be escaped, so a backslash with nothing after it is refused as
                    // well.
                    const char next = i + 1 < unescaped.size() ? unescaped[i + 1] : '\0';
                    if (next != '"' && next != '`' && next != '$' && next != '\\')
                        return std::nullopt;
                    // Moves past the backslash so that the escaped character itself is stored and
                    // an escaped quote does not end the loop.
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
    // The last argument has no space after it to close it.
    if (inArgument)
        arguments.push_back(current);
    // Field codes come last, on arguments already split. For example 100%% becomes 100%, while %f
    // or a lone % at the end makes the whole value count as malformed.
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

// Each folder is tried as a round trip: encoded, decoded, and compared with the path it began as.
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
        // The value has to fit on one line of the entry, since a raw newline would end the key
        // early.
        EXPECT_EQ(exec.find('\n'), std::string::npos) << path;
        const auto arguments = LauncherArguments(exec);
        // Stops the test here, because the next line dereferences the optional.
        ASSERT_TRUE(arguments) << exec;
        // Comparing with a list of one also catches a path that was split at a space, not only one
        // whose characters changed.
        EXPECT_EQ(*arguments, std::vector<std::string>{path}) << exec;
    }
}

TEST(DesktopEntry, TheEntryIsAnApplicationNamedAfterTheProgram) {
    const std::string entry = AutostartEntry("Tessaryn", "/opt/p q/Pointrel");
    // Searching backwards from position 0 can match only at the very start, so the group header
    // must be the first line.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // The newlines on both sides make the match cover a whole line, not part of a longer key or
    // value.
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nName=Tessaryn\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/p q/Pointrel\"\n"), std::string::npos);
}

// Stricter than the round trip above: a percent sign and a backslash survive the decoder there,
// yet paths holding them are refused here.
TEST(DesktopEntry, OnlyPathsTheCommonLaunchersStartAreWritten) {
    struct Case {
        const char* path;
        bool startable;
    };
    // A hex escape in a literal runs on for as long as hex digits follow, so the slash after the
    // byte groups is what ends them. In tab\there the escape is only \t, followed by "here".
    const Case cases[] = {
        {"/opt/Pointrel", true},
        {"/home/ana/my programs/Pointrel", true},
        {"/tmp/新建文件夹/Pointrel", true},
        {"/tmp/a\"b/it's/Pointrel", true},
        {"/tmp/$HOME/`x`/;&|/Pointrel", true},
        {"/tmp/\xf0\x9f\x98\x80/Pointrel", true}, // a four-byte character
        {"/tmp/100%/Pointrel", false},
        {"/tmp/%f/Pointrel", false},
        {"/tmp/back\\slash/Pointrel", false},
        {"/tmp/\xb3\xcc\xd0\xf2/Pointrel", false}, // GBK
        {"/tmp/caf\xe9/Pointrel", false},          // Latin-1
        {"/tmp/\xe7\xa8/Pointrel", false},         // a character cut short
        {"/tmp/\xc0\xaf/Pointrel", false},         // an overlong "/"
        {"/tmp/\xed\xa0\x80/Pointrel", false},     // a surrogate
        {"/tmp/\xf4\x90\x80\x80/Pointrel", false}, // above U+10FFFF
        {"/tmp/line\nbreak/Pointrel", false},
        {"/tmp/return\r/Pointrel", false},
        {"/tmp/tab\there/Pointrel", false},
        {"/tmp/bell\a/Pointrel", false},
        {"/tmp/del\x7f/Pointrel", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchersCanStart(c.path), c.startable) << c.path;
}

// Googletest builds a new fixture for each test, so each one begins with empty folders. The
// members are public because the lambdas in the failure table reach them through an XdgFolder
// reference.
class XdgFolder : public ::testing::Test {
public:
    // Also called by hand between the cases of the failure test, to point the variables back at
    // these folders.
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
    }
    // Built from the temporary folder and not from the environment, so it is an expectation
    // independent of EntryPath. It stays the same when a test changes XDG_CONFIG_HOME.
    QString Entry() const { return config.filePath(QStringLiteral("autostart/Tessaryn.desktop")); }
    // Each folder is deleted with its contents when the fixture is destroyed.
    QTemporaryDir config, home;
    XdgAutostart autostart;
};

TEST_F(XdgFolder, EnableWritesTheEntryDisableRemovesIt) {
    EXPECT_EQ(XdgAutostart::EntryPath("Tessaryn"), Entry().toStdString());
    ASSERT_TRUE(autostart.Enable("Tessaryn", "/opt/my app/Pointrel"));
    QFile file(Entry());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), AutostartEntry("Tessaryn", "/opt/my app/Pointrel"));
    // Hidden files are listed too, so a leftover temporary file with a dot name would fail the
    // comparison.
    EXPECT_EQ(QDir(config.filePath("autostart")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Tessaryn.desktop"});
    // Enabled again after the program moved: the new path replaces the old.
    ASSERT_TRUE(autostart.Enable("Tessaryn", "/elsewhere/Pointrel"));
    file.seek(0);
    // Opened again by name, because the handle from before the second Enable may still show the
    // replaced file.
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
        // Opening for writing creates a plain file where the autostart folder belongs, so the
        // folder cannot be made.
        QFile blocker(config.filePath(QStringLiteral("autostart")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(autostart.Enable("Tessaryn", "/opt/Pointrel"));
    QFile::remove(config.filePath(QStringLiteral("autostart")));
    // The link created below needs a real folder to stand in.
    QDir(config.path()).mkdir(QStringLiteral("autostart"));
    const QString victim = home.filePath(QStringLiteral("victim"));
    {
        // The inner scope closes the file, so its content is on disk before Enable runs.
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    // The target exists and can be written, so an Enable that followed the link would overwrite
    // "keep me".
    ASSERT_TRUE(QFile::link(victim, Entry()));
    ASSERT_TRUE(autostart.Enable("Tessaryn", "/opt/Pointrel"));
    EXPECT_FALSE(QFileInfo(Entry()).isSymLink());
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");
}

TEST_F(XdgFolder, TheEntryIsKnownAsThisExecutablesOnlyWhileItIsExactlyWhatEnableWrites) {
    EXPECT_FALSE(autostart.IsEnabledFor("Tessaryn", "/opt/Pointrel"));
    ASSERT_TRUE(autostart.Enable("Tessaryn", "/opt/Pointrel"));
    EXPECT_TRUE(autostart.IsEnabledFor("Tessaryn", "/opt/Pointrel"));
    EXPECT_FALSE(autostart.IsEnabledFor("Tessaryn", "/moved/Pointrel"));
    // The stored path is a prefix of this one, so a search for the path's beginning would not be
    // enough.
    EXPECT_FALSE(autostart.IsEnabledFor("Tessaryn", "/opt/Pointrel2"));
    EXPECT_FALSE(autostart.IsEnabledFor("Other", "/opt/Pointrel"));
    {
        // The Exec line stays right; one added line is enough to turn the answer to false.
        // Hidden=true also tells a desktop to treat the entry as deleted.
        QFile file(Entry());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
    }
    EXPECT_FALSE(autostart.IsEnabledFor("Tessaryn", "/opt/Pointrel"));
    // A link to a copy of the right entry is not the entry Enable writes.
    const QString copy = home.filePath(QStringLiteral("copy.desktop"));
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(AutostartEntry("Tessaryn", "/opt/Pointrel")));
    }
    // QFile::link does not replace an existing name, so the edited entry has to go first.
    QFile::remove(Entry());
    ASSERT_TRUE(QFile::link(copy, Entry()));
    EXPECT_FALSE(autostart.IsEnabledFor("Tessaryn", "/opt/Pointrel"));
    EXPECT_TRUE(autostart.Disable("Tessaryn"));
    // exists() follows links and would say false for a dangling one, hence the separate question
    // about a link.
    EXPECT_FALSE(QFileInfo::exists(Entry()) || QFileInfo(Entry()).isSymLink());
    EXPECT_TRUE(QFile::exists(copy)); // the link went, not what it pointed to
    // The location is the place of the entry and is given even when nothing is there.
    EXPECT_EQ(autostart.Location("Tessaryn"), Entry().toStdString());
}

// Write and removal failures that hold also for root, whom no permission bit stops.
TEST_F(XdgFolder, AWriteOrARemovalThatFailsIsReported) {
    struct Case {
        const char* situation;
        std::function<void(XdgFolder&)> arrange;
        bool enables;  // Enable succeeds
        // Also true when Enable failed and there was never an entry to remove.
        bool disables; // Disable leaves no entry
    };
    // A failed ASSERT inside a lambda leaves only the lambda: the failure is recorded, but the
    // case goes on.
    const auto makeFile = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const Case cases[] = {
        {"a normal folder", [](XdgFolder&) {}, true, true},
        {"no folder yet", [](XdgFolder& t) { QDir(t.config.filePath("autostart")).removeRecursively(); },
         true, true},
        {"the configuration folder under a file",
         [&](XdgFolder& t) {
             makeFile(t.home.filePath("file"));
             // A path that runs through a plain file cannot be created, whoever asks.
             qputenv("XDG_CONFIG_HOME", t.home.filePath("file/config").toLocal8Bit());
         },
         false, true},
        {"the autostart folder is a file",
         [&](XdgFolder& t) {
             // The loop has already made the folder, so it must go before a file can take its
             // name.
             QDir(t.config.filePath("autostart")).removeRecursively();
             makeFile(t.config.filePath("autostart"));
         },
         false, true},
        {"a folder at the entry's place",
         [](XdgFolder& t) {
             ASSERT_TRUE(QDir().mkpath(t.Entry()));
             // A folder with something in it can be neither replaced by a rename nor removed as an
             // empty one, so both operations fail.
             QFile file(t.Entry() + "/inside");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // Undoes the XDG_CONFIG_HOME an earlier case may have set.
        SetUp();
        QDir(config.path()).mkpath(QStringLiteral("autostart"));
        c.arrange(*this);
        // Asked for after arrange, since that may have moved the configuration folder; Entry()
        // would then name the wrong place.
        const std::string entry = XdgAutostart::EntryPath("Tessaryn");
        EXPECT_EQ(autostart.Enable("Tessaryn", "/opt/Pointrel"), c.enables);
        EXPECT_EQ(autostart.IsEnabledFor("Tessaryn", "/opt/Pointrel"), c.enables);
        EXPECT_EQ(autostart.Disable("Tessaryn"), c.disables);
        struct stat info {};
        // lstat does not follow links, so whatever stands at the name counts as still there, be it
        // a folder or a dangling link.
        EXPECT_EQ(::lstat(entry.c_str(), &info) == 0, !c.disables);
        // Clears what the case left behind and makes the same folder again, since config keeps its
        // path for the next case.
        QDir(config.path()).removeRecursively();
        QDir().mkpath(config.path());
    }
}

// The application object exists before any test runs. Tests defined below main run too, because
// they register themselves during static initialization.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The entry through which KDE Plasma offers a copy of the program its fake input: one per executable
// path in the user's applications folder, hidden from the menus, written once.
TEST(KdeFakeInputEntry, EachCopyGetsItsOwnHiddenEntryWrittenOnceAndOnlyWhereItCanNameThePath) {
    QTemporaryDir data, home;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    const std::string copy = "/home/ana/build run/bin/Pointrel";
    const std::string path = KdeFakeInputEntry::PathFor(copy);
    // Only the folder is checked against a fixed value; the file name just has to differ between
    // copies and stay the same for one copy.
    EXPECT_EQ(QFileInfo(QString::fromStdString(path)).dir().path(),
              data.filePath(QStringLiteral("applications")));
    EXPECT_NE(path, KdeFakeInputEntry::PathFor("/opt/Pointrel")) << "two copies would share an entry";
    EXPECT_EQ(path, KdeFakeInputEntry::PathFor(copy)) << "the name changes between starts";

    EXPECT_EQ(KdeFakeInputEntry::Ensure("Pointrel", copy), KdeFakeInputEntry::Outcome::Written);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string entry = file.readAll().toStdString();
    // Compared byte for byte first; the lines below then pin what the text itself must contain.
    EXPECT_EQ(entry, FakeInputEntry("Pointrel", copy));
    for (const char* line : {"\nType=Application\n", "\nExec=\"/home/ana/build run/bin/Pointrel\"\n",
                             "\nNoDisplay=true\n", "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    // The next start finds it: nothing to say.
    EXPECT_EQ(KdeFakeInputEntry::Ensure("Pointrel", copy), KdeFakeInputEntry::Outcome::AlreadyThere);
    // A path no Exec line can carry gets no entry; nor does a folder that cannot be made.
    EXPECT_EQ(KdeFakeInputEntry::Ensure("Pointrel", "/tmp/100%/Pointrel"),
              KdeFakeInputEntry::Outcome::NotWritten);
    QFile blocker(home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The entry written earlier is still in the old folder, so this also shows that Ensure looks
    // where the variable points now.
    qputenv("XDG_DATA_HOME", (blocker.fileName() + "/data").toLocal8Bit());
    EXPECT_EQ(KdeFakeInputEntry::Ensure("Pointrel", copy), KdeFakeInputEntry::Outcome::NotWritten);
    // Without XDG_DATA_HOME the folder is ~/.local/share/applications.
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(QFileInfo(QString::fromStdString(KdeFakeInputEntry::PathFor(copy))).dir().path(),
              home.filePath(QStringLiteral(".local/share/applications")));
}

// Either sign is enough: sway in the desktop name, also as one part of a colon-separated list, or
// its socket being set. With neither variable set the entries are taken to be started.
TEST(XdgAutostartDesktop, SwayIsTheDesktopKnownNotToStartTheEntries) {
    struct Case {
        const char* currentDesktop; // nullptr: unset
        const char* swaySocket;
        bool starts;
    } const cases[] = {
        {"GNOME", nullptr, true},         {"KDE", nullptr, true},
        {nullptr, nullptr, true},         {"sway", nullptr, false},
        {"sway:wlroots", nullptr, false}, {nullptr, "/run/user/1000/sway-ipc.sock", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currentDesktop ? c.currentDesktop : "-") + " " +
                     (c.swaySocket ? c.swaySocket : "-"));
        // Both variables are set or cleared in every case, so nothing from the real session or the
        // previous case decides the result.
        c.currentDesktop ? setenv("XDG_CURRENT_DESKTOP", c.currentDesktop, 1)
                         : unsetenv("XDG_CURRENT_DESKTOP");
        c.swaySocket ? setenv("SWAYSOCK", c.swaySocket, 1) : unsetenv("SWAYSOCK");
        EXPECT_EQ(XdgAutostart().DesktopStartsEntries(), c.starts);
    }
    // Leaves neither variable behind for tests that run later in the same process.
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("SWAYSOCK");
}
