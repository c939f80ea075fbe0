// The remote-desktop portal's pieces that need no desktop: whether the shared screens cover the desktop
// at known places, where a point of the layout goes among them, the dialog's labels as read, and the
// grant kept across starts.
#include "platform/portal/PortalDialogNames.h"
#include "platform/portal/PortalPointer.h"
#include "storage/Connection.h"
#include "storage/GrantStore.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The streams hold node, x, y, width and height. Node 7 covers x 1280 to 2303 and y 0 to 767, node
// 5 covers x 0 to 1279 and y 0 to 799, so the right and lower limits are exclusive.
TEST(PlaceOnStream, APointGoesToTheScreenHoldingItInThatScreensCoordinatesElseToTheNearestEdge) {
    // Two screens of different sizes side by side, the smaller one first in the portal's list.
    const std::vector<PortalStream> streams = {{7, 1280, 0, 1024, 768}, {5, 0, 0, 1280, 800}};
    // The node tells which stream was chosen; local is the point counted from that stream's own
    // top left corner.
    struct Case {
        ScreenPoint point;
        quint32 node;
        ScreenPoint local;
    };
    // {1500, 790} lies in the gap under the smaller screen: 23 rows below node 7 but 221 columns
    // right of node 5, so node 7 gets it at x 1500 - 1280 = 220 and its last row, 767. {5000, 100}
    // is pulled back to column 2303, local 1023.
    for (const Case& c :
         {Case{{0, 0}, 5, {0, 0}}, Case{{1279, 799}, 5, {1279, 799}}, Case{{1280, 0}, 7, {0, 0}},
          Case{{2303, 767}, 7, {1023, 767}}, Case{{1500, 790}, 7, {220, 767}},
          Case{{5000, 100}, 7, {1023, 100}}, Case{{-40, -3}, 5, {0, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        PortalStream stream;
        ScreenPoint local;
        ASSERT_TRUE(PlaceOnStream(streams, c.point, stream, local));
        EXPECT_EQ(stream.node, c.node);
        EXPECT_EQ(local, c.local);
    }
    PortalStream stream;
    ScreenPoint local;
    // With no streams there is no nearest edge either, so the call fails instead of making up a
    // place.
    EXPECT_FALSE(PlaceOnStream({}, {1, 1}, stream, local));
}

TEST(CoverScreens, StreamsWithoutAPlaceCoverTheDesktopOnlyAsOneStreamOfItAll) {
    // The three together span x from -200 to 2304 and y from -768 to 800, which is the 2504 by
    // 1568 of the stream in the cases below.
    const QRect left(0, 0, 1280, 800), right(1280, 0, 1024, 768), above(-200, -768, 1024, 768);
    struct Case {
        const char* what;
        std::vector<PortalStream> streams;
        std::vector<QRect> screens;
        StreamCover cover;
        QRect place; // of the first stream afterwards
    };
    // The last value of a stream says whether the portal gave it a place. Without one, a single
    // stream is accepted when it fits the whole desktop, by size or, at scale 2, by pixels:
    // 2560x1600 over a 1280x800 screen, after which the stream holds the logical size. A stream
    // the size of one screen among several stays Unplaced, as nothing tells which screen it shows.
    const Case cases[] = {
        {"GNOME: every screen at its place",
         {{5, 0, 0, 1280, 800, true}, {7, 1280, 0, 1024, 768, true}},
         {left, right},
         StreamCover::Whole,
         QRect(0, 0, 1280, 800)},
        {"GNOME: a screen left out",
         {{7, 1280, 0, 1024, 768, true}},
         {left, right},
         StreamCover::TooFewScreens,
         QRect(1280, 0, 1024, 768)},
        {"KDE: the whole desktop as one stream",
         {{32, 0, 0, 2304, 800, false}},
         {left, right},
         StreamCover::Whole,
         QRect(0, 0, 2304, 800)},
        {"KDE: a desktop reaching above and left of the origin",
         {{32, 0, 0, 2504, 1568, false}},
         {left, right, above},
         StreamCover::Whole,
         QRect(-200, -768, 2504, 1568)},
        {"KDE: one screen at scale 2, its stream in pixels",
         {{32, 0, 0, 2560, 1600, false}},
         {QRect(0, 0, 1280, 800)},
         StreamCover::Whole,
         QRect(0, 0, 1280, 800)},
        {"one screen's stream among several",
         {{32, 0, 0, 1280, 800, false}},
         {left, right},
         StreamCover::Unplaced,
         QRect(0, 0, 1280, 800)},
        {"KDE 5.27 asked for several streams: none has a place",
         {{32, 0, 0, 1280, 800, false}, {34, 0, 0, 1024, 768, false}},
         {left, right},
         StreamCover::Unplaced,
         QRect(0, 0, 1280, 800)},
        {"no screens known",
         {{32, 0, 0, 1280, 800, false}},
         {},
         StreamCover::Unplaced,
         QRect(0, 0, 1280, 800)},
    };
    // Copied by value because CoverScreens writes the place it works out into the streams, and the
    // table is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CoverScreens(c.streams, c.screens), c.cover);
        const PortalStream& first = c.streams.front();
        EXPECT_EQ(QRect(first.x, first.y, first.width, first.height), c.place);
        // An implication: a cover of Whole requires the first stream to be marked as placed, while
        // the other results leave the mark unchecked.
        EXPECT_TRUE(c.cover != StreamCover::Whole || first.placed);
    }
    // Placed as the whole desktop, a point goes where the layout has it.
    std::vector<PortalStream> desktop = {{32, 0, 0, 2504, 1568, false}};
    ASSERT_EQ(CoverScreens(desktop, {left, right, above}), StreamCover::Whole);
    PortalStream stream;
    ScreenPoint local;
    ASSERT_TRUE(PlaceOnStream(desktop, {1500, 100}, stream, local));
    // The desktop starts at -200, -768, so the local point is 1500 + 200 = 1700 and 100 + 768 =
    // 868. The desktop's own corner becomes 0, 0.
    EXPECT_EQ(local, (ScreenPoint{1700, 868}));
    ASSERT_TRUE(PlaceOnStream(desktop, {-200, -768}, stream, local));
    EXPECT_EQ(local, (ScreenPoint{0, 0}));
}

// A single underscore marks the access key and is dropped, a double one stands for a real
// underscore, and a key added in brackets, as in Chinese labels, goes together with its brackets.
TEST(WithoutAccessKey, TheLabelAsThePersonReadsIt) {
    for (const auto& [label, read] :
         {std::pair{"_Share", "Share"}, std::pair{"分享(_S)", "分享"}, std::pair{"_Freigeben", "Freigeben"},
          std::pair{"a__b", "a_b"}, std::pair{"Allow remote interaction", "Allow remote interaction"}})
        EXPECT_EQ(WithoutAccessKey(QString::fromUtf8(label)), QString::fromUtf8(read)) << label;
}

TEST(GrantStore, AFileWithoutTheTableHasNoTokenAndAWriteKeepsOnlyTheLast) {
    TestDatabase database;
    Connection connection;
    connection.Open(database.Path());
    // Reading before the first write must not fail for want of the table: it gives an empty token.
    EXPECT_EQ(GrantStore::Read(connection), "");
    GrantStore::Write(connection, "first");
    GrantStore::Write(connection, "second");
    EXPECT_EQ(GrantStore::Read(connection), "second");
    // Beside the program's own tables, which stay as they were.
    QSqlQuery count(connection.Database());
    // The value can be read only after next() has moved onto the row, so both calls are required
    // before it. One row after two writes shows that the second replaced the first instead of
    // adding to it.
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM portal_grant_table")) && count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
    connection.Close();
}

int main(int argc, char** argv) {
    // Qt's SQL drivers are plugins and need an application object; the core one is enough, as
    // nothing here opens a window.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
