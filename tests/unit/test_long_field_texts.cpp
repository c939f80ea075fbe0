// A text longer than its field comes back whole for as long as the field shows its start, and only
// then: whatever else the field shows is what it stands for.
#include "controllers/LongFieldTexts.h"

#include <gtest/gtest.h>

namespace {
constexpr int kField = 1;
constexpr int kOther = 2;
constexpr qsizetype kMax = 4;
} // namespace

TEST(LongFieldTexts, ALongTextIsShownCutAndStandsForTheFieldUntilTheFieldShowsSomethingElse) {
    struct Case {
        const char* what;
        QString put;
        QString shownAfter; // what the field shows when asked
        QString expectShown;
        QString expectStandsFor;
    };
    const Case cases[] = {
        {"short text, as shown", "abc", "abc", "abc", "abc"},
        {"exactly the field's length", "abcd", "abcd", "abcd", "abcd"},
        {"longer: cut, held whole", "abcdefgh", "abcd", "abcd", "abcdefgh"},
        {"edited after a long put", "abcdefgh", "abcX", "abcd", "abcX"},
        {"cut shorter by the person", "abcdefgh", "abc", "abcd", "abc"},
        {"emptied", "abcdefgh", "", "abcd", ""},
        {"restored by hand to the start", "abcdefgh", "abcd", "abcd", "abcdefgh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LongFieldTexts texts;
        EXPECT_EQ(texts.Put(kField, c.put, kMax), c.expectShown);
        EXPECT_EQ(texts.StandsFor(kField, c.shownAfter, kMax), c.expectStandsFor);
    }
}

TEST(LongFieldTexts, AShortTextLetsGoOfTheHeldOneAndFieldsHoldTheirOwn) {
    LongFieldTexts texts;
    texts.Put(kField, "abcdefgh", kMax);
    texts.Put(kOther, "wxyz1234", kMax);
    EXPECT_EQ(texts.StandsFor(kOther, "wxyz", kMax), "wxyz1234");
    EXPECT_EQ(texts.StandsFor(kField, "abcd", kMax), "abcdefgh");
    // A later short text in the field: its start no longer brings the old text back.
    texts.Put(kField, "ab", kMax);
    EXPECT_EQ(texts.StandsFor(kField, "abcd", kMax), "abcd");
    EXPECT_EQ(texts.StandsFor(kOther, "wxyz", kMax), "wxyz1234");
    // A later long text replaces the held one.
    texts.Put(kOther, "wxyz5678", kMax);
    EXPECT_EQ(texts.StandsFor(kOther, "wxyz", kMax), "wxyz5678");
}
