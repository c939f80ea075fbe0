// Start with the system without a window: the box, the boxes said and the stored flag as one record
// of effects in their order, over the fake entries.
#include "controllers/AutostartSetting.h"
#include "support/fake/FakeAutostart.h"

#include <gtest/gtest.h>

namespace {
using Events = std::vector<std::string>;
using Calls = std::vector<std::string>;

const std::string kSelf = "/opt/Pointrel/Pointrel";
const std::string kMoved = "/old/place/Pointrel";
// A folder the launchers cannot start from.
const std::string kUnfit = "/opt/100%/Pointrel";

const std::string kCannotWrite = "say 系统参数错误,不能随系统启动";
const std::string kUnfitSaid =
    "say 注意：程序所在路径含有启动器无法处理的字符（% 或 \\ 等），不能随系统启动。请把程序放到其他文件夹。";
const std::string kCannotRemove =
    "say 注意：无法删除自启动项，请手动删除：/home/user/.config/autostart/Tessaryn.desktop";
const std::string kNotStarted = "say 注意：当前桌面（如 "
                                "sway）不会运行自启动项。已写入自启动项，但还需在桌面的配置中加入启动本程序的"
                                "命令，例如 sway 配置中的 exec 一行。";

struct View final : IAutostartView {
    explicit View(Events& events) : events(events) {}
    void TickAutostart(bool ticked) override { events.push_back(ticked ? "tick 1" : "tick 0"); }
    void SayAutostart(const QString& text) override { events.push_back("say " + text.toStdString()); }
    Events& events;
};

// The setting over a fake system, its effects recorded in one list.
struct Fixture {
    explicit Fixture(std::string executable)
        : executablePath(std::move(executable)), view(events),
          setting(autostart, executablePath, view,
                  [this](const std::string& v) { events.push_back("store " + v); }) {}
    FakeAutostart autostart;
    std::string executablePath;
    Events events;
    View view;
    AutostartSetting setting;

    std::string Entry() const {
        const auto entry = autostart.entries.find(AutostartSetting::kEntryName);
        return entry == autostart.entries.end() ? "" : entry->second;
    }
};

struct Case {
    const char* situation;
    std::string executable;
    std::string entry; // what the entry starts beforehand; empty: none
    bool failEnable, failDisable, desktopStartsEntries;
    bool ticked;            // the click's or the load's state
    Events events;          // the effects, in their order
    Calls calls;            // what the system was asked
    bool tickedAfter;       // then: the setting,
    std::string entryAfter; // the entry
};

bool Skipped(const Case& c) {
#ifdef _WIN32
    // The Run value starts, quoted, any path Windows can name: no folder is unfit there.
    return c.executable == kUnfit;
#else
    (void)c;
    return false;
#endif
}

// The system's autostart as the case has it.
void Arrange(Fixture& f, const Case& c) {
    f.autostart.failEnable = c.failEnable;
    f.autostart.failDisable = c.failDisable;
    f.autostart.desktopStartsEntries = c.desktopStartsEntries;
    if (!c.entry.empty())
        f.autostart.entries[AutostartSetting::kEntryName] = c.entry;
}

void Check(const Fixture& f, const Case& c) {
    EXPECT_EQ(f.events, c.events);
    EXPECT_EQ(f.autostart.calls, c.calls);
    EXPECT_EQ(f.setting.Ticked(), c.tickedAfter);
    EXPECT_EQ(f.Entry(), c.entryAfter);
}
} // namespace

TEST(AutostartSettingTest, AClickWritesOrRemovesTheEntryAndTheBoxAndFlagFollowWhatIsThere) {
    const std::string enable = "enable Tessaryn " + kSelf;
    const Case cases[] = {
        {"ticked", kSelf, "", false, false, true, true, {"store 1"}, {enable}, true, kSelf},
        {"ticked over another copy's entry",
         kSelf,
         kMoved,
         false,
         false,
         true,
         true,
         {"store 1"},
         {enable},
         true,
         kSelf},
        {"ticked in a folder the launchers refuse",
         kUnfit,
         "",
         false,
         false,
         true,
         true,
         {kUnfitSaid, "tick 0", "store 0"},
         {},
         false,
         ""},
        {"ticked, the entry cannot be written",
         kSelf,
         "",
         true,
         false,
         true,
         true,
         {kCannotWrite, "tick 0", "store 0"},
         {enable},
         false,
         ""},
        // Written all the same, and stored before it is said.
        {"ticked on a desktop that starts no entries",
         kSelf,
         "",
         false,
         false,
         false,
         true,
         {"store 1", kNotStarted},
         {enable},
         true,
         kSelf},
        {"unticked", kSelf, kSelf, false, false, true, false, {"store 0"}, {"disable Tessaryn"}, false, ""},
        {"unticked on a desktop that starts no entries: nothing said",
         kSelf,
         kSelf,
         false,
         false,
         false,
         false,
         {"store 0"},
         {"disable Tessaryn"},
         false,
         ""},
        // The entry still starts the program: where it is said, and the box ticked again.
        {"unticked, the entry cannot be removed",
         kSelf,
         kSelf,
         false,
         true,
         true,
         false,
         {kCannotRemove, "tick 1", "store 1"},
         {"disable Tessaryn"},
         true,
         kSelf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        if (Skipped(c))
            continue;
        Fixture f(c.executable);
        Arrange(f, c);
        f.setting.Clicked(c.ticked);
        Check(f, c);
    }
}

TEST(AutostartSettingTest, ALoadWithTheBoxTickedWritesAMissingOrForeignEntryAnew) {
    const std::string enable = "enable Tessaryn " + kSelf;
    const Case cases[] = {
        // The flag says "1" already: a written entry stores nothing.
        {"ticked, no entry", kSelf, "", false, false, true, true, {"tick 1"}, {enable}, true, kSelf},
        {"ticked, another executable's entry",
         kSelf,
         kMoved,
         false,
         false,
         true,
         true,
         {"tick 1"},
         {enable},
         true,
         kSelf},
        {"ticked, this executable's entry",
         kSelf,
         kSelf,
         false,
         false,
         true,
         true,
         {"tick 1"},
         {},
         true,
         kSelf},
        {"unticked, another copy's entry stays",
         kSelf,
         kMoved,
         false,
         false,
         true,
         false,
         {"tick 0"},
         {},
         false,
         kMoved},
        // The desktop's habits are said at a click only.
        {"ticked on a desktop that starts no entries",
         kSelf,
         "",
         false,
         false,
         false,
         true,
         {"tick 1"},
         {enable},
         true,
         kSelf},
        {"ticked, no entry, none can be written",
         kSelf,
         "",
         true,
         false,
         true,
         true,
         {"tick 1", kCannotWrite, "tick 0", "store 0"},
         {enable},
         false,
         ""},
        // The folder became unfit: the entry for it cannot start the program any more.
        {"ticked, moved into a folder the launchers refuse",
         kUnfit,
         kUnfit,
         false,
         false,
         true,
         true,
         {"tick 1", kUnfitSaid, "tick 0", "store 0"},
         {},
         false,
         kUnfit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        if (Skipped(c))
            continue;
        Fixture f(c.executable);
        Arrange(f, c);
        f.setting.Load(c.ticked);
        Check(f, c);
    }
}
