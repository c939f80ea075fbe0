// The packed rows of a long step list: every text reads back as it went in, whatever its length and
// however often it repeats, also across block edges and after a reorder.
#include "rules/PackedStepRows.h"
#include "rules/StepRules.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
StepRow MakeRow(std::int64_t id, std::string title, std::string delay, std::string kind = "单击鼠标\\0",
                std::string button = "左键\\1") {
    return {LoadNumberText(static_cast<std::size_t>(id - 1)),
            {PaddedOrder(std::to_string(id)), std::move(title), std::to_string(id * 3), "-7",
             std::move(delay), std::move(kind), std::move(button)},
            id};
}

void ExpectSame(const PackedStepRows& packed, const std::vector<StepRow>& rows) {
    ASSERT_EQ(packed.Size(), rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(packed.Id(row), rows[row].id) << row;
        for (int column = 0; column < 8; ++column)
            ASSERT_EQ(packed.Column(row, column), rows[row].Column(column)) << row << " " << column;
        const StepRow whole = packed.Row(row);
        EXPECT_EQ(whole.record, rows[row].record) << row;
        EXPECT_EQ(whole.loadNumber, rows[row].loadNumber) << row;
    }
}
} // namespace

TEST(PackedStepRows, EveryTextReadsBackAsItWentIn) {
    struct Case {
        const char* what;
        std::vector<StepRow> rows;
    };
    std::vector<StepRow> acrossBlocks;
    for (std::int64_t id = 1; id <= 40000; ++id) // about 2.5 MiB of texts: several blocks
        acrossBlocks.push_back(MakeRow(id, "步骤 " + std::string(static_cast<std::size_t>(id % 50), 'x'),
                                       std::to_string(id % 7)));
    std::vector<StepRow> manyDelays; // more distinct delays than are held once
    for (std::int64_t id = 1; id <= 70000; ++id)
        manyDelays.push_back(MakeRow(id, "", std::to_string(id)));
    const Case cases[] = {
        {"nothing", {}},
        {"empty texts", {{"", {"", "", "", "", "", "", ""}, 5}, {"", {"", "", "", "", "", "", ""}, -1}}},
        {"a text longer than a block, between short rows",
         {MakeRow(1, "a", "0"), MakeRow(2, std::string(PackedStepRows::kBlockBytes + 3, 'L'), "1"),
          MakeRow(3, "c", "0")}},
        {"a text exactly a block long", {MakeRow(1, std::string(PackedStepRows::kBlockBytes, 'B'), "2")}},
        {"texts with zero bytes and a long delay",
         {MakeRow(1, std::string("a\0b", 3), std::string(100, '9')), MakeRow(2, "", std::string(100, '9'))}},
        {"other combo texts",
         {MakeRow(1, "t", "0", "双击鼠标\\1", "右键\\0"), MakeRow(2, "t", "0", "", "左键"),
          MakeRow(3, "t", "0", "双击鼠标\\1", "右键\\0")}},
        {"rows across blocks", acrossBlocks},
        {"many distinct delays", manyDelays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackedStepRows packed;
        for (const StepRow& row : c.rows)
            packed.Append(row);
        ExpectSame(packed, c.rows);
    }
}

TEST(PackedStepRows, ALongListTakesAFractionOfWhatItsRowsWouldTake) {
    PackedStepRows packed;
    std::vector<StepRow> rows;
    for (std::int64_t id = 1; id <= 100000; ++id) {
        rows.push_back(MakeRow(id, "步骤 " + std::to_string(id), "0"));
        packed.Append(rows.back());
    }
    // About 40 bytes of texts and tags, a row entry of 16 and the slack of the last block and of the
    // entries' vector: under 96 bytes a row, where a step row alone takes more than 250.
    EXPECT_LT(packed.HeldBytes(), rows.size() * 96);
}

TEST(PackedStepRows, AReorderMovesWholeRowsAndAWrongLengthChangesNothing) {
    std::vector<StepRow> rows;
    PackedStepRows packed;
    for (std::int64_t id = 1; id <= 120; ++id) {
        rows.push_back(MakeRow(id, "row " + std::to_string(id), std::to_string(id % 3)));
        packed.Append(rows.back());
    }
    packed.Reorder({1, 2});
    ExpectSame(packed, rows);
    // The order of the load numbers as text: "100" between "10" and "11".
    const std::vector<std::size_t> order = LoadOrderPermutation(rows.size());
    packed.Reorder(order);
    std::vector<StepRow> placed = rows;
    PlaceInLoadOrder(placed);
    ExpectSame(packed, placed);
    EXPECT_EQ(packed.Column(10, 0), "100");
    EXPECT_EQ(packed.Column(10, 2), "row 100");
    packed.Clear();
    EXPECT_EQ(packed.Size(), 0u);
    EXPECT_EQ(packed.HeldBytes(), 0u);
}
