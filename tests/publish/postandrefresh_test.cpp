/*
 * Drives one listing through the whole round against the simulated eBay: refresh, sign in, post,
 * refresh again. The number that the post leaves in postingg().postitemnumber then finds the row
 * in the grid, and the record counts taken along the way tell a merged row from an added one.
 */
#include "web/refreshtestenv.h"

#include "postingkit.h"

#include "publish/posting.h"

namespace bm::postandrefresh_test {

using webtest::kCurrent;

class PostAndRefresh : public webtest::RefreshTest
{
};

// The guide's demo (docs/guide/listings-and-inventory.md): the saved listing posted, then Refresh Data:
// the new item is one running row of "Current & Recent", the row the posting recorded, read again from
// eBay's seller list.
TEST_F(PostAndRefresh, ThePostedItemIsARunningRowThatTheNextRefreshKeeps)
{
    freshDemoSeller();
    QDir().mkpath(g().apppath + QStringLiteral("/Troubleshooting"));
    ASSERT_TRUE(loadfolder(kCurrent));
    refreshdata();
    // Counted after a first refresh, when the seller's other sales are already in, so a later
    // growth of one stands for the posted item alone.
    const int before = recordsOf(fromgrid());
    publish_test::makeListing(postgrid(), {{0, QStringLiteral("Brass Ship Lantern")},
                                           {1, QStringLiteral("A lantern.")},
                                           {2, QStringLiteral("7 Days"), QStringLiteral("7")},
                                           {4, QStringLiteral("1")},
                                           {6, QStringLiteral("9.99")},
                                           {10, QStringLiteral("Collectibles"), QStringLiteral("11700")},
                                           {35, QStringLiteral("6.50")},
                                           {45, QStringLiteral("Portland, ME")},
                                           {47, QStringLiteral("United States"), QStringLiteral("1")},
                                           {59, QString(), QString(), true}});
    ASSERT_TRUE(ebaysignin());
    ASSERT_TRUE(postauction());
    const QString item = postingg().postitemnumber;
    ASSERT_FALSE(item.isEmpty());
    // Checked before the second refresh, which could otherwise add the item itself and hide a post
    // that saved nothing.
    EXPECT_EQ(savedRecords(), before + 1);

    refreshdata();
    EXPECT_EQ(recordsOf(fromgrid()), before + 1) << "merged into the posted row, not added again";
    const int row = rowOf(item);
    // Row 0 holds the headings.
    ASSERT_GT(row, 0);
    EXPECT_EQ(cellOf(row, "ES"), QStringLiteral("0"));
    EXPECT_EQ(cellOf(row, "Description"), QStringLiteral("Brass Ship Lantern"));
}

} // namespace bm::postandrefresh_test
