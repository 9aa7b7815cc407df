// Generated worlds and the varied seller, refreshed every way, hold their invariants.

#include "generatedworldskit.h"

namespace bm::generatedworlds_test {
namespace {

class GeneratedWorlds : public WorldRefresh, public ::testing::WithParamInterface<std::uint32_t>
{
};

TEST_P(GeneratedWorlds, HoldTheirInvariantsThroughRefreshUndoAndRefreshSelected)
{
    // Reproduce one by hand: build/sim/brindlemark-sim --scenario generated:<seed>
    SCOPED_TRACE("world generated:" + std::to_string(GetParam()));
    loadWorld(QStringLiteral("generated:%1").arg(GetParam()));
    refreshEveryWay();
}

// The seller whose pages show each state the refresh reads (UTF-8 pages, thousands, best offers,
// lots with fewer winners than bids, a sale with no checkout record, addresses abroad, a watched
// item), through the same steps.
TEST_F(WorldRefresh, TheVariedSellerHoldsThroughRefreshUndoAndRefreshSelected)
{
    loadWorld(QStringLiteral("varied"));
    refreshEveryWay();
    // Its letters kept, its thousands read, its watched item left out.
    const auto rowOf = [](const char* item) {
        return fromgrid().FindRow(QLatin1String(item), 1, fromgrid().colIndexOf(col::ItemNumber.toString()));
    };
    ASSERT_GT(rowOf("120300000101"), 0);
    EXPECT_EQ(cell(rowOf("120300000101"), col::Description).toStdString(),
              "N\u00FCrnberg Tin Toy Zeppelin \u2191 Caf\u00E9 Edition \u2014 Mint in Box");
    EXPECT_EQ(cell(rowOf("120300000102"), col::CurrentBid), QStringLiteral("1250.00"));
    // Its bid counts written "Bids: 2" are stored as the counts they are.
    EXPECT_EQ(cell(rowOf("120300000102"), col::Bids), QStringLiteral("2"));
    EXPECT_EQ(cell(rowOf("120300000101"), col::Bids), QStringLiteral("1"));
    EXPECT_EQ(rowOf("120300000109"), -1) << "another member's item";
}

// A list of more than one page (a page holds 50 rows at least) whose second page, the one with the
// lot's winners and the last sales, fails: the refresh ends incomplete with nothing of the first
// page lost, and the refresh after reads every sale once.
TEST_F(WorldRefresh, ASellerListFailingOnItsSecondPageLosesNothingAndIsReadOnceAfter)
{
    QByteArray items;
    for (int i = 1; i <= 52; ++i)
        items += QStringLiteral(R"({"itemnumber": "150600000%1", "title": "Enamel Badge No. %1", "format": "fixed", "price": "8.00", "quantity": 1, "shipping": "2.00", "starts": "-3d", "ends": "+4d"},)")
                     .arg(i, 3, 10, QLatin1Char('0'))
                     .toUtf8();
    const QByteArray json = R"({
 "clock": "real", "site": "CA",
 "seller": {"userid": "maple_badges", "email": "maple_badges@example.com", "password": "pw-maple-3"},
 "buyers": [
  {"userid": "harbor_hattie", "email": "harbor_hattie@example.net", "name": "Harriet Vance", "street": "12 Quay Rd", "city": "Mystic", "state": "CT", "zip": "06355"},
  {"userid": "Kiln_And_Cone", "email": "kiln_and_cone@example.net", "name": "Owen Marsh", "street": "88 Pottery Ln", "city": "Asheville", "state": "NC", "zip": "28801"},
  {"userid": "no_fixed_abode", "email": "no_fixed_abode@example.net", "name": "Robin Drift"}
 ],
 "items": [)" + items + R"(
  {"itemnumber": "150600000053", "title": "Lot of 3 Lapel Pins, Sold by the Piece", "format": "auction", "startingbid": "5.00", "quantity": 3, "shipping": "2.00", "starts": "-8d", "ends": "-1d",
   "bids": [{"bidder": "harbor_hattie", "amount": "6.00", "quantity": 1, "at": "-5d"}, {"bidder": "kiln_and_cone", "amount": "7.00", "quantity": 2, "at": "-3d"}],
   "winners": [{"bidder": "harbor_hattie", "won": 1}, {"bidder": "kiln_and_cone", "won": 2}]},
  {"itemnumber": "150600000054", "title": "Cloisonne Medal", "format": "auction", "startingbid": "30.00", "shipping": "3.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "no_fixed_abode", "amount": "31.00", "at": "-4d"}]},
  {"itemnumber": "150600000055", "title": "Badge Display Case", "format": "store", "price": "40.00", "quantity": 10, "shipping": "9.00", "starts": "-12d",
   "purchases": [{"buyer": "KILN_AND_CONE", "quantity": 2, "price": "38.00", "at": "-6d"}]}
 ],
 "checkouts": [
  {"item": "150600000053", "buyer": "kiln_and_cone", "shipping": "2.50", "completed": "-20h"},
  {"item": "150600000055", "buyer": "kiln_and_cone", "shipping": "9.00", "completed": "-5d", "paid": "-5d"}
 ],
 "failures": [{"site": "ebay", "path": "/sellerlist", "mode": "cut", "page": 2}]
})";
    loadWorldJson(json);
    refreshEveryWay();
}

// Worlds beyond 200 that found a record of a sale whose checkout page was not read (the page named
// nobody, or the sale was listed without its transaction) left without its buyer's address flag
// until the next refresh set it.
// World 591 found a private bidder's address page answered with eBay's maintenance notice, and the
// refresh still ended as done; world 671 found the session run out at the seller's list, which the
// refresh after an undo then left unread.
INSTANTIATE_TEST_SUITE_P(Found, GeneratedWorlds, ::testing::Values(221u, 230u, 591u, 671u, 830u, 996u, 1174u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "world" + std::to_string(info.param);
                         });

// Worlds 1 to 200. World 5 found the titles kept as character references ("&#9733; Star").
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedWorlds, ::testing::Range(std::uint32_t{1}, std::uint32_t{201}),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "world" + std::to_string(info.param);
                         });

} // namespace
} // namespace bm::generatedworlds_test
