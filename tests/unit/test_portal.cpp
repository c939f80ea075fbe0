// The remote-desktop portal's pieces that need no desktop: where a point of the layout goes among the
// shared screens, the dialog's labels as read, and the grant kept across starts.
#include "platform/portal/PortalDialogNames.h"
#include "platform/portal/PortalPointer.h"
#include "storage/Connection.h"
#include "storage/GrantStore.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(PlaceOnStream, APointGoesToTheScreenHoldingItInThatScreensCoordinatesElseToTheNearestEdge) {
    // Two screens of different sizes side by side, the smaller one first in the portal's list.
    const std::vector<PortalStream> streams = {{7, 1280, 0, 1024, 768}, {5, 0, 0, 1280, 800}};
    struct Case {
        ScreenPoint point;
        quint32 node;
        ScreenPoint local;
    };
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
    EXPECT_FALSE(PlaceOnStream({}, {1, 1}, stream, local));
}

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
    EXPECT_EQ(GrantStore::Read(connection), "");
    GrantStore::Write(connection, "first");
    GrantStore::Write(connection, "second");
    EXPECT_EQ(GrantStore::Read(connection), "second");
    // Beside the program's own tables, which stay as they were.
    QSqlQuery count(connection.Database());
    ASSERT_TRUE(count.exec(QStringLiteral("SELECT COUNT(*) FROM portal_grant_table")) && count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
    connection.Close();
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
