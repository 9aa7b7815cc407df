// Worlds written to put together page states the generated worlds draw apart, and the checkouts
// that disagree with their tables in one of them.

#include "generatedworldskit.h"

namespace bm::generatedworlds_test {
namespace {

// Worlds that put together page states the generated worlds draw apart, each through the same steps.
struct CombinedWorld {
    const char* name;
    const char* json;
};

// A seller of the Australian site whose session runs out part way, so that a checkout sends them to
// the regular site: a buyer without an address, purchases without a ZIP or a transaction, a revised
// price, a winners table left empty after bids and one listing a member without a bid and a winner
// of no piece, a bidder whose ID the bids write in other letters, an unsold auction's checkout record.
const char* const kAbroadWithoutAddresses = R"({
 "clock": "real", "site": "AU", "sessionEndsAfter": 5, "bidsWritten": "Bids: 12",
 "seller": {"userid": "coral_coast_goods", "email": "coral_coast_goods@example.com", "password": "pw-coral-1"},
 "buyers": [
  {"userid": "reef_rita", "email": "reef_rita@example.net", "name": "Rita Shore", "street": "4 Esplanade", "city": "Cairns", "state": "QLD", "zip": "4870", "country": "Australia"},
  {"userid": "no_fixed_abode", "email": "no_fixed_abode@example.net", "name": "Robin Drift"},
  {"userid": "tall_tom", "email": "tall_tom@example.net", "name": "Tom Reed", "street": "9 Oak St", "city": "Dayton", "state": "OH", "zip": "45402"},
  {"userid": "quiet_quill", "email": "quiet_quill@example.net", "name": "Ada Finch", "street": "7 Elm Row", "city": "Salem", "state": "MA", "zip": "01970", "private": true}
 ],
 "items": [
  {"itemnumber": "130400000001", "title": "Opal Pendant", "format": "auction", "startingbid": "30.00", "shipping": "6.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "no_fixed_abode", "amount": "31.00", "at": "-4d"}]},
  {"itemnumber": "130400000002", "title": "Beeswax Wraps, Set of 3", "format": "store", "price": "12.00", "quantity": 50, "shipping": "3.00", "starts": "-12d",
   "purchases": [{"buyer": "reef_rita", "quantity": 2, "zip": "", "at": "-10d"},
                 {"buyer": "TALL_TOM", "quantity": 1, "price": "11.00", "at": "-6d"},
                 {"buyer": "reef_rita", "quantity": 3, "transid": "", "at": "-2d"}]},
  {"itemnumber": "130400000003", "title": "Lot of 3 Shell Buttons, Sold by the Piece", "format": "auction", "startingbid": "20.00", "quantity": 3, "shipping": "4.00", "starts": "-8d", "ends": "-1d",
   "bids": [{"bidder": "reef_rita", "amount": "20.00", "quantity": 1, "at": "-5d"}, {"bidder": "TALL_TOM", "amount": "25.00", "quantity": 2, "at": "-3d"}],
   "winners": []},
  {"itemnumber": "130400000004", "title": "Lot of 4 Tin Whistles, Sold by the Piece", "format": "auction", "startingbid": "10.00", "quantity": 4, "shipping": "5.00", "starts": "-8d", "ends": "-1d",
   "bids": [{"bidder": "tall_tom", "amount": "10.00", "quantity": 1, "at": "-6d"}, {"bidder": "quiet_quill", "amount": "12.00", "quantity": 2, "at": "-4d"}],
   "winners": [{"bidder": "quiet_quill", "won": 2}, {"bidder": "tall_tom", "won": 0}, {"bidder": "reef_rita", "won": 1, "transid": ""}]},
  {"itemnumber": "130400000005", "title": "Pair of Brass Hooks, Sold by the Piece", "format": "auction", "startingbid": "18.00", "quantity": 2, "currentPrice": "19.50", "shipping": "4.00", "starts": "-2d", "ends": "+3d"},
  {"itemnumber": "130400000006", "title": "Carved Decoy, Reserve", "format": "auction", "startingbid": "40.00", "reserve": "150.00", "shipping": "12.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "reef_rita", "amount": "95.00", "at": "-4d"}]}
 ],
 "checkouts": [
  {"item": "130400000001", "buyer": "no_fixed_abode", "shipping": "6.00", "completed": "-1d"},
  {"item": "130400000002", "buyer": "reef_rita", "shipping": "3.00", "completed": "-9d", "paid": "-9d",
   "shipTo": {"name": "Rita Shore", "street": "PO Box 12", "city": "Port Douglas", "state": "QLD", "zip": "4877", "country": "Australia"}},
  {"item": "130400000002", "buyer": "tall_tom", "buyerShown": "Tall_Tom", "tax": "0.77", "completed": "-5d", "paid": "-5d"},
  {"item": "130400000004", "buyer": "quiet_quill", "shipping": "9.00", "completed": "-20h"},
  {"item": "130400000006", "buyer": "reef_rita", "unsold": true, "completed": "-1d"}
 ]
})";

// A seller of the regular site whose checkout pages name buyers in other letters or another member
// altogether, for buyers whose bids write their IDs in other letters: a lot whose winners table puts
// a winner above a higher bidder and lists one without a transaction, a best offer shipped elsewhere,
// a sale with no checkout record, a revised price, a purchase without a ZIP and one of 1,250 pieces.
const char* const kOtherLettersAndMembers = R"({
 "clock": "real", "purchasesListed": "oldest first",
 "seller": {"userid": "harbor_lights", "email": "harbor_lights@example.com", "password": "pw-harbor-2"},
 "buyers": [
  {"userid": "harbor_hattie", "email": "harbor_hattie@example.net", "name": "Harriet Vance", "street": "12 Quay Rd", "street2": "Unit 4", "city": "Mystic", "state": "CT", "zip": "06355"},
  {"userid": "kiln_and_cone", "email": "kiln_and_cone@example.net", "name": "Owen Marsh", "street": "88 Pottery Ln", "city": "Asheville", "state": "NC", "zip": "28801"},
  {"userid": "gull_cottage", "email": "gull_cottage@example.net", "name": "Maeve Lind", "street": "2 Shore Path", "city": "Stonington", "state": "CT", "zip": "06378"},
  {"userid": "busan_collects", "email": "busan_collects@example.net", "name": "Min-jun Park", "street": "45 Haeundae-ro", "city": "Busan", "zip": "48094", "country": "South Korea"}
 ],
 "items": [
  {"itemnumber": "140500000001", "title": "Stoneware Jug", "format": "auction", "startingbid": "40.00", "shipping": "15.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "gull_cottage", "amount": "45.00", "at": "-5d"}, {"bidder": "Kiln_And_Cone", "amount": "50.00", "at": "-4d"}]},
  {"itemnumber": "140500000002", "title": "Brass Porthole Mirror", "format": "fixed", "price": "65.00", "quantity": 1, "shipping": "11.00", "starts": "-6d", "ends": "+1d",
   "purchases": [{"buyer": "Gull_Cottage", "price": "60.00", "at": "-1d"}]},
  {"itemnumber": "140500000003", "title": "Fireplace Poker", "format": "fixed", "price": "85.00", "quantity": 1, "shipping": "15.00", "starts": "-6d", "ends": "+1d",
   "purchases": [{"buyer": "harbor_hattie", "offer": "70.00", "zip": "06340", "at": "-2d"}]},
  {"itemnumber": "140500000004", "title": "Cobalt Crock", "format": "auction", "startingbid": "60.00", "shipping": "30.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "harbor_hattie", "amount": "60.00", "at": "-5d"}, {"bidder": "busan_collects", "amount": "75.00", "at": "-3d"}]},
  {"itemnumber": "140500000005", "title": "Lot of 3 Scrimshaw Buttons, Sold by the Piece", "format": "auction", "startingbid": "25.00", "quantity": 3, "shipping": "4.00", "starts": "-7d", "ends": "-1d",
   "bids": [{"bidder": "gull_cottage", "amount": "26.00", "quantity": 1, "at": "-5d"}, {"bidder": "Harbor_Hattie", "amount": "28.00", "quantity": 1, "at": "-4d"}, {"bidder": "Kiln_And_Cone", "amount": "30.00", "quantity": 1, "at": "-3d"}],
   "winners": [{"bidder": "gull_cottage", "won": 1}, {"bidder": "kiln_and_cone", "won": 1, "transid": ""}, {"bidder": "harbor_hattie", "won": 1}]},
  {"itemnumber": "140500000006", "title": "Beeswax Tapers", "format": "store", "price": "4.50", "quantity": 1500, "shipping": "2.00", "starts": "-12d",
   "purchases": [{"buyer": "KILN_AND_CONE", "quantity": 12, "zip": "", "at": "-10d"}, {"buyer": "busan_collects", "quantity": 1250, "at": "-3d"}]}
 ],
 "checkouts": [
  {"item": "140500000001", "buyer": "kiln_and_cone", "buyerShown": "harbor_hattie", "shipping": "15.00", "completed": "-1d", "paid": "-1d"},
  {"item": "140500000002", "buyer": "gull_cottage", "buyerShown": "GULL_COTTAGE", "shipping": "11.00", "completed": "-20h", "paid": "-20h"},
  {"item": "140500000003", "buyer": "harbor_hattie", "insurance": "2.00", "completed": "-1d", "paid": "-1d",
   "shipTo": {"name": "Harriet Vance", "street": "PO Box 88", "city": "Noank", "state": "CT", "zip": "06340"}},
  {"item": "140500000004", "buyer": "busan_collects", "record": false},
  {"item": "140500000005", "buyer": "harbor_hattie", "shipping": "4.50", "completed": "-20h"},
  {"item": "140500000005", "buyer": "gull_cottage", "buyerShown": "Gull_Cottage", "completed": "-20h"},
  {"item": "140500000006", "buyer": "kiln_and_cone", "tax": "3.78", "completed": "-9d", "paid": "-9d"},
  {"item": "140500000006", "buyer": "busan_collects", "shipping": "120.00", "completed": "-2d"}
 ]
})";

// A seller of the regular site whose checkout pages disagree with the tables as eBay's do: a store
// purchase whose table shows the ZIP the buyer gave before changing the address at checkout (typed
// as free text), and
// whose table names another PayPal payment; a lot whose winners table shows each winner's own ZIP;
// a buyer who paid, then went through checkout again to another address (written as typed, not in
// capitals); a checkout page of the
// buyer alone; a checkout of a ZIP without an address; an item of several pieces whose checkout eBay
// finds by its number alone; a checkout record of another member's item on the seller's list; an
// auction sold at a bid of 0.00.
const char* const kCheckoutsAsEbayKeepsThem = R"({
 "clock": "real",
 "seller": {"userid": "tidewater_trading", "email": "tidewater_trading@example.com", "password": "pw-tide-4"},
 "buyers": [
  {"userid": "tall_tom", "email": "tall_tom@example.net", "name": "Tom Reed", "street": "9 Oak St", "city": "Dayton", "state": "OH", "zip": "45402"},
  {"userid": "reef_rita", "email": "reef_rita@example.net", "name": "Rita Shore", "street": "4 Bay Rd", "city": "Tampa", "state": "FL", "zip": "33629"},
  {"userid": "po_box_pete", "email": "po_box_pete@example.net", "name": "Pete Dunmore", "city": "Homer", "state": "AK", "zip": "99603"},
  {"userid": "gull_cottage", "email": "gull_cottage@example.net", "name": "Maeve Lind", "street": "2 Shore Path", "city": "Stonington", "state": "CT", "zip": "06378"},
  {"userid": "zip_only_zed", "email": "zip_only_zed@example.net", "name": "Zed Moss", "zip": "87501"}
 ],
 "items": [
  {"itemnumber": "160700000001", "title": "Tide Clock", "format": "store", "price": "30.00", "quantity": 5, "shipping": "6.00", "starts": "-9d",
   "purchases": [{"buyer": "tall_tom", "zip": "45409", "paypalTransid": "7TB11111AA2222333", "at": "-5d"}]},
  {"itemnumber": "160700000002", "title": "Lot of 3 Net Floats, Sold by the Piece", "format": "auction", "startingbid": "10.00", "quantity": 3, "shipping": "4.00", "starts": "-8d", "ends": "-1d",
   "bids": [{"bidder": "reef_rita", "amount": "11.00", "quantity": 1, "at": "-5d"}, {"bidder": "gull_cottage", "amount": "12.00", "quantity": 2, "at": "-4d"}],
   "winners": [{"bidder": "gull_cottage", "won": 2, "zip": "06379"}, {"bidder": "reef_rita", "won": 1, "transid": "", "zip": "33611"}]},
  {"itemnumber": "160700000003", "title": "Ship in a Bottle", "format": "auction", "startingbid": "40.00", "shipping": "9.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "reef_rita", "amount": "45.00", "at": "-4d"}]},
  {"itemnumber": "160700000004", "title": "Brass Sextant", "format": "auction", "startingbid": "80.00", "shipping": "14.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "po_box_pete", "amount": "85.00", "at": "-4d"}]},
  {"itemnumber": "160700000005", "title": "Rope Doorstop", "format": "auction", "startingbid": "12.00", "shipping": "5.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "zip_only_zed", "amount": "12.00", "at": "-4d"}]},
  {"itemnumber": "160700000006", "title": "Pair of Oar Hooks", "format": "fixed", "price": "16.00", "quantity": 2, "shipping": "3.00", "starts": "-6d", "ends": "+2d",
   "checkoutByItem": true, "purchases": [{"buyer": "gull_cottage", "transid": "", "at": "-2d"}]},
  {"itemnumber": "160700000007", "title": "Harpoon Letter Opener", "format": "auction", "startingbid": "20.00", "seller": "quayside_other", "shipping": "4.00", "starts": "-3d", "ends": "+4d"},
  {"itemnumber": "160700000008", "title": "Box of Sea Glass", "format": "auction", "startingbid": "0.00", "shipping": "4.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "tall_tom", "amount": "0.00", "at": "-4d"}]}
 ],
 "checkouts": [
  {"item": "160700000001", "buyer": "tall_tom", "shipping": "6.00", "completed": "-5d", "paid": "-5d", "paypalTransid": "9CK44444BB5555666",
   "shipTo": {"name": "Tom Reed", "lines": ["1 Lake Dr, Kettering", "OH 45440"], "zip": "45440"}},
  {"item": "160700000002", "buyer": "gull_cottage", "shipping": "5.00", "completed": "-20h",
   "shipTo": {"name": "Maeve Lind", "street": "12 Quay Rd", "city": "Mystic", "state": "CT", "zip": "06355"}},
  {"item": "160700000003", "buyer": "reef_rita", "shipping": "9.00", "completed": "-1d", "paid": "-1d"},
  {"item": "160700000003", "buyer": "reef_rita", "shipping": "11.00", "completed": "-20h", "paid": "-1d", "asTyped": true,
   "shipTo": {"name": "Rita Shore", "street": "77 Gulf Blvd", "city": "Clearwater", "state": "FL", "zip": "33767"}},
  {"item": "160700000004", "buyer": "po_box_pete", "shipping": "14.00", "insurance": "2.50", "completed": "-1d", "buyerOnly": true},
  {"item": "160700000005", "buyer": "zip_only_zed", "shipping": "5.00", "completed": "-1d", "shipTo": {"name": "Zed Moss", "zip": "87505"}},
  {"item": "160700000006", "buyer": "gull_cottage", "shipping": "3.00", "completed": "-1d"},
  {"item": "160700000007", "buyer": "tall_tom", "shipping": "4.00", "completed": "-1d", "paid": "-1d"},
  {"item": "160700000008", "buyer": "tall_tom", "shipping": "4.00", "completed": "-1d"}
 ]
})";

// Checkout states put together on one sale and one lot: a lot whose winners each carry a ZIP of
// their own (one ZIP+4) where one winner changed the address at checkout and another checked out
// twice (the later record listed first, written as typed); a purchase whose page shows the buyer
// alone and names another PayPal payment than its table; an auction sold at 0.00 to an address
// without a ZIP; a sale whose checkout gives a ZIP alone; the same buyer's record of another
// member's item.
const char* const kCheckoutStatesTogether = R"({
 "clock": "real",
 "seller": {"userid": "harbour_lights", "email": "harbour_lights@example.com", "password": "pw-lights-7"},
 "buyers": [
  {"userid": "anne_arbor", "email": "anne_arbor@example.net", "name": "Anne Berg", "street": "5 Elm St", "city": "Ann Arbor", "state": "MI", "zip": "48104"},
  {"userid": "ben_bay", "email": "ben_bay@example.net", "name": "Ben Cole", "street": "7 Pier Rd", "city": "Duluth", "state": "MN", "zip": "55802"},
  {"userid": "cara_cove", "email": "cara_cove@example.net", "name": "Cara Dunn", "street": "3 Hill Ave", "city": "Boise", "state": "ID", "zip": "83702"},
  {"userid": "dov_dale", "email": "dov_dale@example.net", "name": "Dov Eames", "street": "12 Kirkgate", "city": "Leeds", "zip": "LS1 6BR", "country": "United Kingdom"}
 ],
 "items": [
  {"itemnumber": "170800000001", "title": "Lot of 3 Brass Cleats", "format": "auction", "startingbid": "10.00", "quantity": 3, "shipping": "4.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "anne_arbor", "amount": "10.00", "quantity": 1, "at": "-6d"}, {"bidder": "ben_bay", "amount": "11.00", "quantity": 1, "at": "-5d"},
            {"bidder": "cara_cove", "amount": "12.00", "quantity": 1, "at": "-4d"}],
   "winners": [{"bidder": "cara_cove", "won": 1, "zip": "83702-4411"}, {"bidder": "ben_bay", "won": 1, "zip": "55802"}, {"bidder": "anne_arbor", "won": 1}]},
  {"itemnumber": "170800000002", "title": "Signal Flag Set", "format": "store", "price": "20.00", "quantity": 5, "shipping": "6.00", "starts": "-9d",
   "purchases": [{"buyer": "dov_dale", "zip": "LS1 6BR", "paypalTransid": "3DV11111AA2222333", "at": "-3d"}]},
  {"itemnumber": "170800000003", "title": "Bag of Shells", "format": "auction", "startingbid": "0.00", "shipping": "3.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "cara_cove", "amount": "0.00", "at": "-4d"}]},
  {"itemnumber": "170800000004", "title": "Ships Bell", "format": "auction", "startingbid": "30.00", "seller": "other_harbour", "shipping": "8.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "anne_arbor", "amount": "31.00", "at": "-4d"}]},
  {"itemnumber": "170800000005", "title": "Chart Weights", "format": "auction", "startingbid": "15.00", "shipping": "5.00", "starts": "-9d", "ends": "-2d",
   "bids": [{"bidder": "ben_bay", "amount": "15.00", "at": "-4d"}]}
 ],
 "checkouts": [
  {"item": "170800000001", "buyer": "ben_bay", "shipping": "4.50", "completed": "-1d",
   "shipTo": {"name": "Ben Cole", "street": "40 Canal Park Dr", "city": "Duluth", "state": "MN", "zip": "55811"}},
  {"item": "170800000001", "buyer": "cara_cove", "shipping": "4.25", "completed": "-1d"},
  {"item": "170800000001", "buyer": "anne_arbor", "shipping": "5.75", "completed": "-10h", "asTyped": true,
   "shipTo": {"name": "Anne Berg", "street": "88 lake shore dr", "city": "Marquette", "state": "mi", "zip": "49855"}},
  {"item": "170800000001", "buyer": "anne_arbor", "shipping": "4.00", "completed": "-1d"},
  {"item": "170800000002", "buyer": "dov_dale", "shipping": "9.00", "insurance": "1.20", "completed": "-2d", "paid": "-2d", "paypalTransid": "3DV44444BB5555666",
   "buyerOnly": true, "shipTo": {"name": "Dov Eames", "street": "1 Quay St", "city": "York", "zip": "YO1 7HH", "country": "United Kingdom"}},
  {"item": "170800000003", "buyer": "cara_cove", "shipping": "3.00", "completed": "-1d", "asTyped": true,
   "shipTo": {"name": "Cara Dunn", "street": "3 Hill Ave", "city": "Boise", "state": "ID"}},
  {"item": "170800000004", "buyer": "anne_arbor", "shipping": "8.00", "completed": "-1d", "paid": "-1d"},
  {"item": "170800000005", "buyer": "ben_bay", "shipping": "5.00", "completed": "-1d", "paid": "-1d", "shipTo": {"name": "Ben Cole", "zip": "55812"}}
 ]
})";

class CombinedWorlds : public WorldRefresh, public ::testing::WithParamInterface<CombinedWorld>
{
};

TEST_P(CombinedWorlds, HoldTheirInvariantsThroughRefreshUndoAndRefreshSelected)
{
    loadWorldJson(GetParam().json);
    refreshEveryWay();
}

INSTANTIATE_TEST_SUITE_P(Written, CombinedWorlds,
                         ::testing::Values(CombinedWorld{"AbroadWithoutAddresses", kAbroadWithoutAddresses},
                                           CombinedWorld{"OtherLettersAndMembers", kOtherLettersAndMembers},
                                           CombinedWorld{"CheckoutsAsEbayKeepsThem", kCheckoutsAsEbayKeepsThem},
                                           CombinedWorld{"CheckoutStatesTogether", kCheckoutStatesTogether}),
                         [](const ::testing::TestParamInfo<CombinedWorld>& info) { return std::string(info.param.name); });

// Which of the pages' values one refresh keeps where a checkout and its table disagree: the address
// is the latest checkout's; a store sale's ZIP note is its table's, written before the checkout is
// read; a lot winner's record notes no ZIP; a page of the buyer alone gives charges and no address.
TEST_F(WorldRefresh, CheckoutsThatDisagreeWithTheirTablesAreReadAsTheLatestCheckoutSays)
{
    loadWorldJson(kCheckoutsAsEbayKeepsThem);
    // The PayPal transactions whose address is asked for: none gives one, so the pages' addresses stand.
    settings().paypalgetaddress = 1;
    QStringList paypalAsked;
    hooks().paypal.getpaypaladdress.fill([&paypalAsked](const QString& paypalid) {
        paypalAsked << paypalid;
        return QString();
    });
    const Ending ending = refresh();
    EXPECT_FALSE(ending.done);
    // The store sale's purchase table names another payment than its checkout: the checkout's is asked.
    EXPECT_TRUE(paypalAsked.contains(QStringLiteral("9CK44444BB5555666"))) << paypalAsked.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(paypalAsked.contains(QStringLiteral("7TB11111AA2222333")));
    const auto rowOf = [](const char* item, const char* buyer) {
        for (int r = 1; r < fromgrid().Rows(); ++r)
            if (cell(r, col::ItemNumber) == QLatin1String(item) && cell(r, col::UserID) == QLatin1String(buyer))
                return r;
        return -1;
    };
    const auto zipNote = [](int row) {
        const QString notes = cell(row, col::ItemNotes);
        const qsizetype at = notes.indexOf(QLatin1String("ZipCode="));
        return at < 0 ? QString() : notes.mid(at + 8);
    };
    const struct {
        const char* name;
        const char* item;
        const char* buyer;
        const char* zip;      // of the record's note; nullptr: not asked
        const char* address;  // kept for the buyer (upper-case lines), empty: none; nullptr: not asked
        std::int64_t shipping;
    } cases[] = {
        {"a store sale: the table's ZIP noted first, the checkout's address", "160700000001", "tall_tom", "45409",
         "TOM REED | 1 LAKE DR KETTERING | OH 45440", 600},
        {"a lot winner read from the checkout", "160700000002", "gull_cottage", "",
         "MAEVE LIND | 12 QUAY RD | MYSTIC CT 06355", 500},
        {"a lot winner without a transaction", "160700000002", "reef_rita", "", nullptr, 777},
        {"a buyer who went through checkout again: the latest record", "160700000003", "reef_rita", nullptr,
         "RITA SHORE | 77 GULF BLVD | CLEARWATER FL 33767", 1100},
        {"a page of the buyer alone: charges, no address", "160700000004", "po_box_pete", "", "", 1400},
        {"a checkout of a ZIP alone: the ZIP, no address", "160700000005", "zip_only_zed", "87505", "", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(c.item, c.buyer);
        ASSERT_GT(row, 0);
        if (c.zip) {
            EXPECT_EQ(zipNote(row).toStdString(), c.zip);
        }
        EXPECT_EQ(centsOf(cell(row, col::Shipping)), c.shipping);
        if (c.address) {
            EXPECT_EQ(addressLines(addresses.value(QLatin1String(c.buyer)).split(QStringLiteral("\r\n"))).toStdString(),
                      c.address);
        }
    }
    EXPECT_EQ(centsOf(cell(rowOf("160700000004", "po_box_pete"), col::Insurance)), 250);
    // The sale whose checkout eBay would find by the item alone waits, its page named; the other
    // member's item with its checkout record stays out of the folder.
    const int oarHooks = rowOf("160700000006", "gull_cottage");
    ASSERT_GT(oarHooks, 0);
    EXPECT_EQ(centsOf(cell(oarHooks, col::PackingCharge)), 0);
    EXPECT_EQ(rowOf("160700000007", "tall_tom"), -1);
    // A sale at a bid of 0.00 was filed as an item that ended without a bid.
    const int seaGlass = rowOf("160700000008", "tall_tom");
    ASSERT_GT(seaGlass, 0);
    EXPECT_EQ(cell(seaGlass, col::ES), QStringLiteral("3"));
    EXPECT_TRUE(ending.shown.join(QLatin1Char('\n'))
                    .contains(QLatin1String("the checkout page (no transaction listed) of item 160700000006 (buyer gull_cottage)")))
        << ending.shown.join(QLatin1Char('\n')).toStdString();
}

// Items added by hand whose checkouts disagree with their tables: an auction sold at a bid of 0.00
// is filed as sold, a page of the buyer alone gives its charges and no address, a checkout of a ZIP
// alone gives the ZIP and no address, and the buyer who checked out again gets the latest
// record's charges and address.
TEST_F(WorldRefresh, ItemsAddedByHandAreReadAsTheirCheckoutsSay)
{
    loadWorldJson(kCheckoutsAsEbayKeepsThem);
    {
        AnsweringHost host;
        addTypedAuctions(QStringLiteral("160700000008,160700000004,160700000005,160700000003"));
        for (const QString& text : std::as_const(host.shown))
            ADD_FAILURE() << text.toStdString();
    }
    const struct {
        const char* item;
        const char* buyer;
        std::int64_t bid;
        std::int64_t shipping;
        const char* address;  // kept for the buyer; empty: none
    } cases[] = {
        {"160700000008", "tall_tom", 0, 400, "TOM REED | 9 OAK ST | DAYTON OH 45402"},
        {"160700000004", "po_box_pete", 8500, 1400, ""},
        {"160700000005", "zip_only_zed", 1200, 500, ""},
        {"160700000003", "reef_rita", 4500, 1100, "RITA SHORE | 77 GULF BLVD | CLEARWATER FL 33767"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const int row = fromgrid().FindRow(QLatin1String(c.item), 1, fromgrid().colIndexOf(col::ItemNumber.toString()));
        ASSERT_GT(row, 0);
        EXPECT_EQ(cell(row, col::UserID).toStdString(), c.buyer);
        EXPECT_EQ(cell(row, col::ES), QStringLiteral("3"));
        EXPECT_EQ(centsOf(cell(row, col::CurrentBid)), c.bid);
        EXPECT_EQ(centsOf(cell(row, col::Shipping)), c.shipping);
        EXPECT_EQ(addressLines(addresses.value(QLatin1String(c.buyer)).split(QStringLiteral("\r\n"))).toStdString(), c.address);
    }
    EXPECT_EQ(cell(fromgrid().FindRow(QStringLiteral("160700000005"), 1, fromgrid().colIndexOf(col::ItemNumber.toString())),
                   col::ItemNotes),
              QStringLiteral("ZipCode=87505"));
}

// Refresh Selected of a sale whose checkout gives the buyer's ZIP alone notes the ZIP, as the
// refresh and the manual add note it.
TEST_F(WorldRefresh, RefreshSelectedNotesTheZipItsCheckoutGives)
{
    loadWorldJson(kCheckoutsAsEbayKeepsThem);
    refresh();
    const int row = fromgrid().FindRow(QStringLiteral("160700000005"), 1, fromgrid().colIndexOf(col::ItemNumber.toString()));
    ASSERT_GT(row, 0);
    ASSERT_EQ(cell(row, col::ItemNotes), QStringLiteral("ZipCode=87505"));
    fromgrid().setText(row, col::ItemNotes, QString());
    fromgrid().setSelectedRows({row});
    {
        AnsweringHost host;
        refreshselecteditems();
    }
    const int after = fromgrid().FindRow(QStringLiteral("160700000005"), 1, fromgrid().colIndexOf(col::ItemNumber.toString()));
    ASSERT_GT(after, 0);
    EXPECT_EQ(cell(after, col::ItemNotes), QStringLiteral("ZipCode=87505"));
}

} // namespace
} // namespace bm::generatedworlds_test
