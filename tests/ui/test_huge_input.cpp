// Texts of any length in the editor's fields, pasted or loaded from the file: the window answers at
// once, uses no CPU while idle, and nothing stored is cut unless the person edits that field.
#include "support/WindowFixture.h"

#include <QClipboard>
#include <QElapsedTimer>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {
// CPU seconds this process used so far.
double CpuSeconds() {
#ifdef _WIN32
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e7;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

// A text of that many characters: digits for the number fields, Chinese for the content.
QString Filler(int id, qsizetype size) {
    // The delay's digits read as a small number: a delay must stay below the period, and both read
    // beyond 32 bits would be equal.
    const QString unit = id == Idc::Content ? QStringLiteral("步骤内容")
                         : id == Idc::Delay ? QStringLiteral("0000000001")
                                            : QStringLiteral("1234567890");
    QString text;
    text.reserve(size);
    while (text.size() < size)
        text += unit;
    text.truncate(size);
    return text;
}

// Generous bounds that only a frozen window breaks: a person waits a moment, not minutes. A build
// with the address sanitizer runs several times slower, and gets room for that.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 10;
#else
constexpr int kSlowdown = 1;
#endif
constexpr qint64 kMomentMs = 3000 * kSlowdown;
constexpr double kIdleCpuSeconds = 0.25 * kSlowdown; // over one second with the field focused

// The fields a person can type into (capture fills x and y), the period first: the delays pasted
// later stay below it.
const std::pair<int, const char*> kFields[] = {
    {Idc::Period, "period"}, {Idc::Order, "order"}, {Idc::Content, "content"}, {Idc::Delay, "delay"}};
const qsizetype kSizes[] = {1'000, 100'000, 1'000'000, 10'000'000};

class HugeInput : public WindowFixture {
protected:
    double IdleCpu(QWidget* focus) {
        focus->setFocus();
        QTest::qWait(100);
        const double before = CpuSeconds();
        QTest::qWait(1000);
        return CpuSeconds() - before;
    }
};
} // namespace

TEST_F(HugeInput, APasteOfAnySizeIntoAnyFieldIsHandledAtOnceAndLeavesTheWindowIdle) {
    db.AddStep({"01", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    Settings("10");
    Start();
    for (const auto& [id, name] : kFields) {
        for (const qsizetype size : kSizes) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
            auto* edit = Ctl<QLineEdit>(id);
            edit->clear();
            boxes.texts.clear();
            QGuiApplication::clipboard()->setText(Filler(id, size));
            edit->setFocus();
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::processEvents();
            EXPECT_LT(timer.elapsed(), kMomentMs);
            // Idle CPU costs a second of real time to measure: once per field, after the largest paste.
            if (size == kSizes[std::size(kSizes) - 1]) {
                EXPECT_LT(IdleCpu(edit), kIdleCpuSeconds);
            }
            // The field takes what it holds; a person sees where the paste stopped.
            EXPECT_EQ(edit->text(), Filler(id, std::min<qsizetype>(size, edit->maxLength())));
            EXPECT_LE(edit->maxLength(), id == Idc::Content ? 4096 : 11);
        }
    }
    // The period stored is what the field holds, never the megabytes pasted into it.
    EXPECT_EQ(Setting("configure_values"), "12345678901");
}

TEST_F(HugeInput, HugeStoredTextsLoadAtOnceAndComeBackWholeUnlessEdited) {
    const qsizetype size = 10'000'000;
    const QString digits = Filler(Idc::X, size);
    const QString note = Filler(Idc::Content, size);
    const QString delay = QString(size - 1, QChar('0')) + "1"; // one second, below the period
    db.AddStep({"01", note, digits, digits, delay, "双击鼠标\\1", "右键\\0"});
    db.AddStep({"02", "b", "1", "1", "0", "单击鼠标\\0", "左键\\1"});
    db.Exec("INSERT INTO configuration_table VALUES (?,'0','0','Pointrel','0','0','1','0','0')",
            {QString("1") + digits});
    QElapsedTimer timer;
    timer.start();
    Start();
    QCoreApplication::processEvents();
    EXPECT_LT(timer.elapsed(), kMomentMs);
    EXPECT_LT(IdleCpu(dlg->Control(Idc::Period)), kIdleCpuSeconds);
    EXPECT_EQ(Setting("configure_values").size(), size + 1) << "the load cuts nothing stored";

    timer.restart();
    ClickRow(0);
    QCoreApplication::processEvents();
    EXPECT_LT(timer.elapsed(), kMomentMs);
    for (const int id : {Idc::Content, Idc::X, Idc::Y, Idc::Delay})
        EXPECT_LT(IdleCpu(dlg->Control(id)), kIdleCpuSeconds) << id;

    // An update that edits none of the long fields writes them back whole.
    Ctl<QComboBox>(Idc::Button)->setCurrentIndex(1);
    Click(Idc::Update);
    EXPECT_EQ(boxes.texts, QStringList{});
    const QString where = " FROM record_table WHERE Serialnumber='01'";
    EXPECT_EQ(db.Column("SELECT length(Str_title)" + where), QStringList{QString::number(size)});
    EXPECT_EQ(db.Column("SELECT length(Str_x_axis) || ' ' || (Str_x_axis = Str_y_axis)" + where),
              QStringList{QString::number(size) + " 1"});
    EXPECT_EQ(db.Column("SELECT Str_delay" + where), QStringList{delay});
    EXPECT_EQ(db.Column("SELECT Str_implement_way" + where), QStringList{"左键\\1"});

    // The person's own edit of a field is what that field stores.
    ClickRow(0);
    Pointer().position = {42, 7};
    Click(Idc::Capture);
    Click(Idc::Capture);
    Click(Idc::Update);
    EXPECT_EQ(db.Column("SELECT Str_x_axis" + where), QStringList{"42"});
    EXPECT_EQ(db.Column("SELECT length(Str_title)" + where), QStringList{QString::number(size)});
}

POINTREL_UI_TEST_MAIN
