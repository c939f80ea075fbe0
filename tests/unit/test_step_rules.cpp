/*
 * Checks the rules that work on the texts of steps: load numbers and the order they put rows in,
 * the number after a combo text's backslash, sorting by code page bytes, and what the number
 * fields keep of typed text. Numbers are held as text throughout, so "10" comes before "9", and
 * "05" and "005" are different orders. The rules build on each other: typed text is filtered,
 * padded to two characters and then looked up among the orders in use. Positions count from 0, and
 * -1 stands for not found or not valid.
 */
#include "rules/StepRules.h"

#include <algorithm>
#include <gtest/gtest.h>

TEST(LoadNumbers, TextAndPositionRoundTrip) {
    // The text is the position plus one, with at least two digits: 8 gives "09", 99 gives "100".
    const std::pair<std::size_t, const char*> cases[] = {{0, "01"},  {8, "09"},   {9, "10"},
                                                         {98, "99"}, {99, "100"}, {1233, "1234"}};
    for (const auto& [position, text] : cases) {
        EXPECT_EQ(LoadNumberText(position), text);
        EXPECT_EQ(LoadPositionOf(text), static_cast<long long>(position));
    }
    // "0" and "00" are numbers, but would mean a position before the first, so they are refused
    // like text that is no number.
    for (const char* bad : {"", "0", "00", "x1", "1x", "-3"})
        EXPECT_EQ(LoadPositionOf(bad), -1) << bad;
}

TEST(LoadNumbers, PlacementMatchesSortedInsertionOfTheTexts) {
    // The sizes lie around 10, 100 and 1000, where a number gains a digit and the order of the
    // texts departs from that of the numbers.
    for (const std::size_t n : {0u, 1u, 9u, 10u, 11u, 99u, 100u, 101u, 110u, 999u, 1000u, 1234u}) {
        std::vector<StepRow> rows(n);
        for (std::size_t i = 0; i < n; ++i)
            rows[i].loadNumber = LoadNumberText(i);
        std::vector<std::string> expected;
        for (const auto& row : rows)
            expected.push_back(row.loadNumber);
        // Sorting the texts plainly gives the order that PlaceInLoadOrder must reach from rows
        // that arrive in numeric order.
        std::sort(expected.begin(), expected.end());
        PlaceInLoadOrder(rows);
        // Has to hold before the loop below, which indexes both lists up to n.
        ASSERT_EQ(rows.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(rows[i].loadNumber, expected[i]) << "n=" << n << " place " << i;
    }
}

TEST(LoadNumbers, HundredStandsBetweenTenAndEleven) {
    // 111 rows are the fewest that bring in 110 and 111, which belong right after 11.
    std::vector<StepRow> rows(111);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].loadNumber = LoadNumberText(i);
    PlaceInLoadOrder(rows);
    std::vector<std::string> texts;
    for (const auto& row : rows)
        texts.push_back(row.loadNumber);
    const auto ten = std::find(texts.begin(), texts.end(), "10");
    ASSERT_NE(ten, texts.end());
    const std::vector<std::string> after(ten, ten + 14);
    EXPECT_EQ(after, (std::vector<std::string>{"10", "100", "101", "102", "103", "104", "105", "106", "107",
                                               "108", "109", "11", "110", "111"}));
}

TEST(ComboTexts, SuffixAndPosition) {
    struct Case {
        const char* text;
        const char* suffix;
        int position;
    };
    // Only the last backslash counts, and without one the whole text is the suffix. The position
    // is read from the digits at the start: "7abc" gives 7, while a leading space gives 0 and a
    // number too large gives -1. "01" is position 1 here, although ButtonWord, which compares the
    // text, doesn't take it for "1".
    const Case cases[] = {
        {"双击鼠标\\1", "1", 1},     {"右键\\0", "0", 0},
        {"单击鼠标", "单击鼠标", 0}, {"", "", 0},
        {"a\\b\\12", "12", 12},      {"左键\\ 1", " 1", 0},
        {"左键\\01", "01", 1},       {"x\\7abc", "7abc", 7},
        {"tail\\", "", 0},           {"n\\99999999999", "99999999999", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SuffixAfterLastBackslash(c.text), c.suffix) << c.text;
        EXPECT_EQ(ComboPositionOf(c.text), c.position) << c.text;
    }
}

TEST(SortKeys, ChineseTextsOrderByTheirCodePageBytes) {
    // U+4E00 (一) is below U+554A (啊) in Unicode, but 啊 (B0 A1) comes first in the code page.
    EXPECT_LT(CompareBytes(CodePageSortKey("啊"), CodePageSortKey("一")), 0);
    // Two bytes in the code page, where UTF-8 takes three; the key is therefore for comparing, not
    // for display.
    EXPECT_EQ(CodePageSortKey("单"), std::string("\xB5\xA5"));
    // Bytes are compared unsigned: a Chinese character sorts after every ASCII text.
    EXPECT_GT(CompareBytes(CodePageSortKey("单击"), CodePageSortKey("zzz")), 0);
    // Digits are text: "10" before "9", "100" before "11"; a prefix comes first.
    EXPECT_LT(CompareBytes("10", "9"), 0);
    EXPECT_LT(CompareBytes("100", "11"), 0);
    EXPECT_LT(CompareBytes("1", "10"), 0);
    EXPECT_EQ(CompareBytes("abc", "abc"), 0);
    // Case-sensitive: upper case letters come before lower case ones.
    EXPECT_LT(CompareBytes("B", "a"), 0);
    // Bytes that are not UTF-8 survive the conversion instead of cutting the key short.
    EXPECT_EQ(CodePageSortKey(std::string("a\xFFz")).size(), 3u);
}

TEST(Sorting, DirectionAlternatesAndEqualKeysKeepTheirOrder) {
    // -1 is ascending and +1 descending. The two "a" at 1 and 3 keep that order both ways, so
    // descending gives 2, 0, 1, 3 and not the ascending result reversed, which would end in 3, 1.
    const std::vector<std::string> keys = {"b", "a", "c", "a"};
    EXPECT_EQ(SortPermutation(keys, -1), (std::vector<std::size_t>{1, 3, 0, 2}));
    EXPECT_EQ(SortPermutation(keys, +1), (std::vector<std::size_t>{2, 0, 1, 3}));
    EXPECT_TRUE(SortPermutation({}, +1).empty());
    EXPECT_EQ(NextSortDirection(+1), -1);
    EXPECT_EQ(NextSortDirection(-1), +1);
    // With no direction chosen yet, the first sort is ascending.
    EXPECT_EQ(NextSortDirection(0), -1);
}

TEST(InputRule, OnlyDigitsAndFullStopsStayAndPositionsKeepALeadingMinus) {
    struct Case {
        const char* in;
        const char* order;    // the order field
        const char* position; // the x and y fields
    };
    // The rule filters characters and does not check for a number: "1.2.3", "..." and a lone "-"
    // all pass. In "--5" the first minus stays in a position field and the second goes; after a
    // space, a minus no longer starts the text and goes too.
    const Case cases[] = {
        {"", "", ""},
        {"12a3", "123", "123"},
        {"a1b2", "12", "12"},
        {"-5", "5", "-5"},
        {"--5", "5", "-5"},
        {"5-", "5", "5"},
        {" -5", "5", "5"}, // only a minus that starts the text
        {"+7", "7", "7"},
        {"  12  ", "12", "12"},
        {"1,5", "15", "15"},
        {"1.5", "1.5", "1.5"},
        {"1.2.3", "1.2.3", "1.2.3"},
        {"...", "...", "..."},
        {"007", "007", "007"},
        {"１２３", "", ""}, // full-width digits go whole
        {"步骤3", "3", "3"},
        {"-１", "", "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumericFieldText(c.in, false), c.order) << c.in;
        EXPECT_EQ(NumericFieldText(c.in, true), c.position) << c.in;
    }
    const std::string pasted(100000, 'x');
    // However much is dropped before it, a character that is allowed still stays.
    EXPECT_EQ(NumericFieldText(pasted + "9"), "9");
}

TEST(InputRule, PaddedOrderAndTheDuplicateTest) {
    EXPECT_EQ(PaddedOrder("5"), "05");
    // One zero goes in front of a text shorter than two characters, so an empty one becomes "0"
    // and not "00".
    EXPECT_EQ(PaddedOrder(""), "0");
    EXPECT_EQ(PaddedOrder("05"), "05");
    EXPECT_EQ(PaddedOrder("005"), "005");
    EXPECT_EQ(PaddedOrder("1.5"), "1.5");
    // The search compares texts and gives an index: "5" is found only because padding makes it
    // "05", while "005" is left alone and counts as free.
    const std::vector<std::string> orders = {"01", "05", "10"};
    EXPECT_EQ(FindOrder(orders, PaddedOrder("5")), 1);
    EXPECT_EQ(FindOrder(orders, PaddedOrder("05")), 1);
    EXPECT_EQ(FindOrder(orders, PaddedOrder("005")), -1);
    EXPECT_EQ(FindOrder(orders, PaddedOrder("1")), 0);
    EXPECT_EQ(FindOrder({}, "01"), -1);
    // Builds the form that ComboPositionOf takes apart: the word, a backslash and the position.
    EXPECT_EQ(ComboText("双击鼠标", 1), "双击鼠标\\1");
    EXPECT_EQ(ComboText("右键", 0), "右键\\0");
}

TEST(CodePage, APrefixThatFitsTheBytesNeverCutsACharacter) {
    EXPECT_EQ(CodePagePrefix("Pointrel", 63), "Pointrel");
    EXPECT_EQ(CodePagePrefix("", 63), "");
    EXPECT_EQ(CodePagePrefix(std::string(70, 'a'), 63), std::string(63, 'a'));
    // 40 characters make 80 bytes in the code page, well above the limit of 63.
    std::string chinese;
    for (int i = 0; i < 40; ++i)
        chinese += "点";
    std::string cut;
    for (int i = 0; i < 31; ++i)
        cut += "点";
    EXPECT_EQ(CodePagePrefix(chinese, 63), cut);             // two bytes each: 31 fit, the 32nd would not
    EXPECT_EQ(CodePagePrefix("a" + chinese, 63), "a" + cut); // 63 bytes exactly
    // "ab" and 30 characters take 62 bytes, and one more would make 64. Three bytes are cut from
    // the expected text because these strings are UTF-8, where 点 has three, although the limit
    // counts code page bytes.
    EXPECT_EQ(CodePagePrefix("ab" + chinese, 63), "ab" + cut.substr(0, cut.size() - 3)); // not 64
}

TEST(Orders, ACopyTakesOneAboveTheHighestWholeNumberOrTheLowestFreeOne) {
    // The highest order is found by value, not as text: "007" leads to "08". One above 99999999999
    // would need 12 characters, so the search starts again from 01 and takes the first that isn't
    // in use, which is 03 when 01 and 02 are. The order of 30 digits shows that a value too long
    // for an integer type is handled the same way.
    const struct {
        std::vector<std::string> orders;
        const char* next;
    } cases[] = {
        {{}, "01"},
        {{"01", "05"}, "06"},
        {{"09", "10"}, "11"},
        {{"1.5"}, "02"}, // its whole part
        {{"99"}, "100"},
        {{"abc", "", "."}, "01"}, // no number at all
        {{"007"}, "08"},
        // Above the field's 11 characters there is no next number: the lowest free one.
        {{"99999999999"}, "01"},
        {{"99999999999", "01", "02"}, "03"},
        {{"123456789012345678901234567890", "01"}, "02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextFreeOrder(c.orders), c.next) << testing::PrintToString(c.orders);
}
