#include "rules/StepCsv.h"
#include "rules/Utf8.h"

#include <gtest/gtest.h>

namespace {
// Holds no byte order mark; tests that want one put it in front.
const std::string kHeader = "顺序,内容,x轴,y轴,延时,执行状态,执行方式\r\n";

// The default period of 10 makes 9 the largest whole delay that is accepted.
CsvReadResult Read(const std::string& body, std::string_view period = "10") {
    return ReadStepsCsv(kHeader + body, period);
}

// The steps as the store hands them to the export.
std::string Csv(const std::vector<StepRecord>& steps) {
    PackedStepRows rows;
    // Row number and id both follow the position, counted from 1; the exported lines contain
    // neither.
    for (std::size_t i = 0; i < steps.size(); ++i)
        rows.Append(StepRow{std::to_string(i + 1), steps[i], static_cast<std::int64_t>(i + 1)});
    return StepsToCsv(rows);
}

// Keeps the order of the steps and leaves out their line numbers, which have a test of their own.
std::vector<StepRecord> Records(const CsvReadResult& result) {
    std::vector<StepRecord> out;
    for (const CsvStep& step : result.steps)
        out.push_back(step.record);
    return out;
}

} // namespace

TEST(StepCsv, WritesHeaderWordsQuotingAndCrlf) {
    // The first content holds quotes and a comma, the second a line break: each is a reason to
    // quote the field. Inner quotes are doubled, and the bare \n inside the content stays as it is
    // while the lines end in \r\n.
    const std::string csv = Csv({{"05", "点击 \"确定\", 然后", "12", "-34", "2", "双击鼠标\\1", "右键\\0"},
                                 {"1.5", "a\nb", "0", "0", "0", "单击鼠标\\0", "左键\\1"}});
    EXPECT_EQ(csv, "\xEF\xBB\xBF" + kHeader +
                       "05,\"点击 \"\"确定\"\", 然后\",12,-34,2,双击鼠标,右键\r\n"
                       "1.5,\"a\nb\",0,0,0,单击鼠标,左键\r\n");
}

TEST(StepCsv, WordsFollowWhatAPassDoesWithTheStoredText) {
    // "1" after the last backslash is a double click and the left button; anything else is not.
    const struct {
        // Each text goes through both functions, so one ending decides two words. "左键\\01" says
        // left but has "01" after the backslash, not "1", and so gives a single right click; "1"
        // without a backslash counts as a whole.
        const char* stored;
        std::string_view kind, button;
    } cases[] = {{"双击鼠标\\1", "双击鼠标", "左键"},
                 {"单击鼠标\\0", "单击鼠标", "右键"},
                 {"1", "双击鼠标", "左键"},
                 {"左键\\01", "单击鼠标", "右键"},
                 {"", "单击鼠标", "右键"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ClickKindWord(c.stored), c.kind) << c.stored;
        EXPECT_EQ(ButtonWord(c.stored), c.button) << c.stored;
    }
}

TEST(StepCsv, WhatIsWrittenReadsBackTheSame) {
    // The order numbers are already in their stored form, since a "7" would come back as "07". The
    // contents cover what quoting must protect: a comma, quotes, a \r\n inside the field and a
    // character outside the basic plane.
    const std::vector<StepRecord> steps = {
        {"01", "第一步", "100", "200", "0", "单击鼠标\\0", "左键\\1"},
        {"10", "with, comma and \"quotes\"", "-5", "7", "3", "双击鼠标\\1", "右键\\0"},
        {"1.5", "多行\r\n内容", "1.5", "0", "9", "单击鼠标\\0", "右键\\0"},
        {"123", "😀 emoji", "99999", "-99999", "1", "双击鼠标\\1", "左键\\1"},
    };
    const CsvReadResult read = ReadStepsCsv(Csv(steps), "10");
    // The streamed reason is evaluated only when the check fails, which is exactly when there is a
    // problem to read it from.
    ASSERT_FALSE(read.problem) << read.problem->reason;
    EXPECT_EQ(Records(read), steps);
}

TEST(StepCsv, AcceptsBomOrNotLfOrCrlfAndALastLineWithoutItsEnd) {
    // The files say "5" and the stored order is "05": a single digit gets a leading zero on
    // import.
    const StepRecord expected{"05", "甲", "1", "2", "0", "单击鼠标\\0", "左键\\1"};
    // The four texts are a last line without an end, a byte order mark, bare \n with an empty line
    // at the end, and empty lines around the step. The std::string around the literal gives all
    // elements one type, which the braced list needs.
    for (const std::string& text :
         {kHeader + "5,甲,1,2,0,单击鼠标,左键", "\xEF\xBB\xBF" + kHeader + "5,甲,1,2,0,单击鼠标,左键\r\n",
          std::string("顺序,内容,x轴,y轴,延时,执行状态,执行方式\n5,甲,1,2,0,单击鼠标,左键\n\n"),
          kHeader + "\r\n5,甲,1,2,0,单击鼠标,左键\r\n\r\n"}) {
        const CsvReadResult read = ReadStepsCsv(text, "10");
        ASSERT_FALSE(read.problem) << read.problem->reason;
        EXPECT_EQ(Records(read), std::vector<StepRecord>{expected});
    }
}

TEST(StepCsv, StepsCarryTheLineTheyStartOn) {
    const CsvReadResult read =
        Read("1,a,1,1,0,单击鼠标,左键\r\n\r\n2,\"x\ny\",1,1,0,单击鼠标,左键\r\n3,c,1,1,0,单击鼠标,左键\r\n");
    ASSERT_FALSE(read.problem);
    ASSERT_EQ(read.steps.size(), 3u);
    EXPECT_EQ(read.steps[0].line, 2u);
    EXPECT_EQ(read.steps[1].line, 4u);
    EXPECT_EQ(read.steps[2].line, 6u); // the quoted line end counts
}

TEST(StepCsv, TheInputRulesDecideWhatAFieldMayHold) {
    // Accepted as the editor accepts them: a two-character order as typed, a position with its sign,
    // a position far off the screen (a pass takes the nearest point of the screen), a delay equal to
    // the period, 11 characters in a number field, 4096 in the content.
    const struct {
        // "7" and "1" are padded to "07" and "01", while "007" and "1.5" stay as typed. The
        // lengths 11 and 4096 are the last accepted ones; the test of refused lines takes 12 and
        // 4097.
        std::string line;
        StepRecord stored;
    } accepted[] = {
        {"1.5,a,1,1,0,单击鼠标,左键", {"1.5", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"}},
        {"7,a,-20,-1,0,双击鼠标,右键", {"07", "a", "-20", "-1", "0", "双击鼠标\\1", "右键\\0"}},
        {"007,a,99999999,88888888,9,单击鼠标,右键",
         {"007", "a", "99999999", "88888888", "9", "单击鼠标\\0", "右键\\0"}},
        {"12345678901,a,1,1,0,单击鼠标,左键", {"12345678901", "a", "1", "1", "0", "单击鼠标\\0", "左键\\1"}},
        {"1," + std::string(4096, 'n') + ",1,1,0,单击鼠标,左键",
         {"01", std::string(4096, 'n'), "1", "1", "0", "单击鼠标\\0", "左键\\1"}},
    };
    for (const auto& c : accepted) {
        const CsvReadResult read = Read(c.line + "\r\n");
        ASSERT_FALSE(read.problem) << c.line << ": " << read.problem->reason;
        EXPECT_EQ(Records(read), std::vector<StepRecord>{c.stored}) << c.line;
    }
}

TEST(StepCsv, EachBadLineIsRefusedWithItsLineAndReason) {
    const std::string good = "1,a,1,1,0,单击鼠标,左键\r\n";
    const struct {
        std::string body;
        CsvProblem problem;
    } cases[] = {
        {good + "2,a,1,1,0,单击鼠标\r\n", {3, "应有 7 个字段，实有 6 个"}},
        {good + "2,a,1,1,0,单击鼠标,左键,\r\n", {3, "应有 7 个字段，实有 8 个"}},
        {"\r\n\r\n2\r\n", {4, "应有 7 个字段，实有 1 个"}},
        {",a,1,1,0,单击鼠标,左键\r\n", {2, "“顺序”为空"}},
        {"1.5x,a,1,1,0,单击鼠标,左键\r\n", {2, "“顺序”只能含数字和“.”"}},
        {"-1,a,1,1,0,单击鼠标,左键\r\n", {2, "“顺序”只能含数字和“.”"}},
        {" 1,a,1,1,0,单击鼠标,左键\r\n", {2, "“顺序”只能含数字和“.”"}},
        {"123456789012,a,1,1,0,单击鼠标,左键\r\n", {2, "“顺序”超过 11 个字符"}},
        {"1,,1,1,0,单击鼠标,左键\r\n", {2, "“内容”为空"}},
        {"1," + std::string(4097, 'n') + ",1,1,0,单击鼠标,左键\r\n", {2, "“内容”超过 4096 个字符"}},
        {"1,a,,1,0,单击鼠标,左键\r\n", {2, "“x轴”为空"}},
        {"1,a,1-,1,0,单击鼠标,左键\r\n", {2, "“x轴”只能含数字、“.”和开头的“-”"}},
        {"1,a,1,１,0,单击鼠标,左键\r\n", {2, "“y轴”只能含数字、“.”和开头的“-”"}},
        {"1,a,1,1,,单击鼠标,左键\r\n", {2, "“延时”为空"}},
        {"1,a,1,1,-1,单击鼠标,左键\r\n", {2, "“延时”只能含数字和“.”"}},
        {"1,a,1,1,11,单击鼠标,左键\r\n", {2, "延时秒数应小于执行秒数（10）"}},
        {"1,a,1,1,10,单击鼠标,左键\r\n", {2, "延时秒数应小于执行秒数（10）"}},
        {"1,a,1,1,0,单击,左键\r\n", {2, "“执行状态”应为“单击鼠标”或“双击鼠标”"}},
        {"1,a,1,1,0,单击鼠标\\0,左键\r\n", {2, "“执行状态”应为“单击鼠标”或“双击鼠标”"}},
        {"1,a,1,1,0,单击鼠标,left\r\n", {2, "“执行方式”应为“右键”或“左键”"}},
        {good + "01,b,1,1,0,单击鼠标,左键\r\n", {3, "顺序 01 与第2行重复"}},
        {"1,\"a,1,1,0,单击鼠标,左键\r\n", {2, "引号没有闭合"}},
        {"1,\"a\"b,1,1,0,单击鼠标,左键\r\n", {2, "右引号后只能是逗号或行尾"}},
        {"1,a\"b,1,1,0,单击鼠标,左键\r\n", {2, "没有加引号的字段中不能有引号"}},
        {good + "2,\"x\r\ny\",1,1,0,单击鼠标,左键\r\n3,\"c\"d\r\n", {5, "右引号后只能是逗号或行尾"}},
        {good + "2,b,1,1,0,单击鼠标,左键\xff\r\n", {3, "不是 UTF-8 文本"}},
        {good + "2,b,1" + '\0' + ",1,0,单击鼠标,左键\r\n", {3, "含有空字符，不是文本文件"}},
    };
    for (const auto& c : cases) {
        const CsvReadResult read = Read(c.body);
        ASSERT_TRUE(read.problem) << c.body;
        EXPECT_EQ(*read.problem, c.problem) << c.body << " -> " << read.problem->reason;
        // An import is all or nothing: steps read before the bad line are dropped as well.
        EXPECT_TRUE(read.steps.empty());
    }
}

TEST(StepCsv, TheDelayRuleUsesThePeriodItIsGiven) {
    // With a period of 5, a delay of 4 passes while 5 and 6 do not: the delay must be strictly
    // smaller.
    EXPECT_FALSE(Read("1,a,1,1,4,单击鼠标,左键\r\n", "5").problem);
    EXPECT_TRUE(Read("1,a,1,1,5,单击鼠标,左键\r\n", "5").problem); // the run would refuse it
    EXPECT_TRUE(Read("1,a,1,1,6,单击鼠标,左键\r\n", "5").problem);
    // No period: no delay passes, as in the editor; the run refuses every step then.
    EXPECT_TRUE(Read("1,a,1,1,0,单击鼠标,左键\r\n", "").problem);
}

TEST(StepCsv, FilesWithoutAHeaderOrNotTextAreRefusedAtTheirLine) {
    const struct {
        std::string text;
        CsvProblem problem;
    } cases[] = {
        {"", {1, "文件是空的，缺少表头"}},
        {"\xEF\xBB\xBF", {1, "文件是空的，缺少表头"}},
        {"\r\n\n", {1, "文件是空的，缺少表头"}},
        {"1,a,1,1,0,单击鼠标,左键\r\n", {1, "表头应为：顺序,内容,x轴,y轴,延时,执行状态,执行方式"}},
        {"\n顺序,内容,x轴,y轴,延时,执行状态\n", {2, "表头应为：顺序,内容,x轴,y轴,延时,执行状态,执行方式"}},
        {std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         {1, "含有空字符，不是文本文件"}},
        {"\x89PNG\r\n\x1a\n", {1, "不是 UTF-8 文本"}},
        {"\xC0\xAF", {1, "不是 UTF-8 文本"}},               // overlong "/"
        {"ok\n\xED\xA0\x80", {2, "不是 UTF-8 文本"}},       // a surrogate
        {"ok\r\n\xF4\x90\x80\x80", {2, "不是 UTF-8 文本"}}, // above U+10FFFF
    };
    for (const auto& c : cases) {
        const CsvReadResult read = ReadStepsCsv(c.text, "10");
        ASSERT_TRUE(read.problem) << c.text;
        EXPECT_EQ(*read.problem, c.problem) << c.text << " -> " << read.problem->reason;
    }
    // A header alone is a list of no steps.
    const CsvReadResult empty = ReadStepsCsv(kHeader, "10");
    // An empty list is a valid import, unlike an empty file, which lacks the header.
    EXPECT_FALSE(empty.problem);
    EXPECT_TRUE(empty.steps.empty());
}

TEST(StepCsv, AnOrderTheListHoldsIsNamedAtTheFirstLineThatRepeatsIt) {
    const CsvReadResult read =
        Read("3,a,1,1,0,单击鼠标,左键\r\n4,b,1,1,0,单击鼠标,左键\r\n5,c,1,1,0,单击鼠标,左键\r\n");
    ASSERT_FALSE(read.problem);
    // The read orders are stored as "03", "04" and "05". The comparison is by text, so "3" and
    // "004" in the list match none of them.
    EXPECT_FALSE(FindOrderInList(read.steps, {"01", "3", "004"}));
    EXPECT_EQ(FindOrderInList(read.steps, {"05", "04"}), (CsvProblem{3, "顺序 04 在列表中已存在"}));
}

TEST(StepCsv, Utf8Check) {
    // A value that neither failing check expects, so the offset must really be written.
    std::size_t at = 99;
    EXPECT_TRUE(IsUtf8("纯文本 ascii 😀"));
    // E4 opens a character of three bytes and only one more follows. The offset is that of the
    // broken character's first byte, 2, not the end of the text.
    EXPECT_FALSE(IsUtf8("ab\xE4\xB8", &at)); // cut inside a character
    EXPECT_EQ(at, 2u);
    // F8 would open a sequence of five bytes, which UTF-8 does not have, so the very first byte is
    // refused.
    EXPECT_FALSE(IsUtf8("\xF8\x88\x80\x80\x80", &at));
    EXPECT_EQ(at, 0u);
}
