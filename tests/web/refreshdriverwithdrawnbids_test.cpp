// A refresh over lots whose bid history lists bids taken back (retracted by the bidder, cancelled by
// the seller).

#include "refreshdriverkit.h"

namespace bm::refreshdriver_test {

// The demo seller's lot of 5 lamps that ended an hour ago, item 1100006951, with these bids (and the
// item's fields after them).
inline QByteArray endedLot(const char* bids)
{
    return fewItems((QByteArrayLiteral(R"([{"itemnumber": "1100006951", "title": "Lot of Lamps", "startingbid": "4.00",
                   "quantity": 5, "starts": "-2d", "ends": "-1h", "bids": )")
                     + bids + "}]")
                        .constData());
}

// A bid taken back (retracted by its bidder, cancelled by the seller) still counts among a lot's bids
// and bidders, and its bidder wins nothing: a lot whose winners are all listed while pieces remain
// ends at the first refresh, each winner recorded once, and one whose every bid was taken back ends
// unsold; neither is read as waiting for more winners at every refresh after.
TEST_F(RefreshDriver, ALotWithABidTakenBackEndsOnceItsWinnersAreListed)
{
    const struct
    {
        const char* name;
        const char* bids;
        QSet<QString> buyers;
    } lots[] = {
        {"retracted while pieces remain",
         R"([{"bidder": "bob", "amount": "5.00", "at": "-1d"},
             {"bidder": "cid", "amount": "5.50", "at": "-20h", "retracted": true},
             {"bidder": "ann", "amount": "6.00", "quantity": 2, "at": "-5h"}])",
         {"ann", "bob"}},
        {"cancelled while pieces remain, its bidder's other bid standing",
         R"([{"bidder": "cid", "amount": "4.50", "at": "-1d"},
             {"bidder": "bob", "amount": "5.00", "at": "-20h"},
             {"bidder": "cid", "amount": "5.50", "at": "-10h", "cancelled": true}])",
         {"bob", "cid"}},
        {"the only bid retracted", R"([{"bidder": "cid", "amount": "5.50", "at": "-20h", "retracted": true}])", {}},
    };
    for (const auto& lot : lots) {
        SCOPED_TRACE(lot.name);
        freshDemoSeller();
        sim->loadScenarioJson(endedLot(lot.bids));
        useSeller();
        const QString item = QStringLiteral("1100006951");
        for (int refresh = 1; refresh <= 2; ++refresh) {
            SCOPED_TRACE(refresh);
            played.clear();
            ScriptedDialogHost host; // "Refresh Incomplete" fails the test
            refreshdata();
            EXPECT_EQ(played.count(QStringLiteral("done")), 1);
            EXPECT_EQ(itemRows(item).buyers, lot.buyers);
            int rows = 0;
            for (int r = 1; r < fromgrid().Rows(); ++r)
                rows += fromgrid().text(r, u"Item #") == item ? 1 : 0;
            if (lot.buyers.isEmpty()) {
                ASSERT_EQ(rows, 1);
                EXPECT_EQ(cellOf(rowOf(item), "ES"), QStringLiteral("1")) << "unsold";
            } else {
                EXPECT_EQ(rows, lot.buyers.size()) << "every winner once, no listing row left";
            }
            sim->advanceClock(3600);
        }
    }
}

// A bidder with a bid taken back may have another bid standing and be listed among the winners hours
// after the others; the counts cannot tell that from a winner who raised a bid beside a bidder whose
// only bid was taken back. Such a lot waits, told as not every winner listed yet, until its table
// lists the late winner or the time eBay takes to list one late has passed; then it ends once.
TEST_F(RefreshDriver, ALotWithABidTakenBackWaitsForAWinnerListedLateThenEndsOnce)
{
    const struct
    {
        const char* name;
        const char* bids; // and the item's fields after them
        int waits;        // of the refreshes 1 h, 5 h, 13 h and 14 h after the lot's end, the first that wait
        QSet<QString> buyers;
    } lots[] = {
        {"a cancelled bid beside a standing one, its bidder listed three hours late",
         R"([{"bidder": "cid", "amount": "4.50", "at": "-1d"},
             {"bidder": "bob", "amount": "5.00", "at": "-20h"},
             {"bidder": "cid", "amount": "5.50", "at": "-10h", "cancelled": true}],
             "winners": [{"bidder": "bob", "won": 1}, {"bidder": "cid", "won": 1, "shownFrom": "+3h"}])",
         1, {"bob", "cid"}},
        {"a winner who raised a bid beside a bidder whose only bid was retracted",
         R"([{"bidder": "bob", "amount": "4.50", "at": "-1d"},
             {"bidder": "bob", "amount": "5.00", "at": "-20h"},
             {"bidder": "cid", "amount": "5.50", "at": "-10h", "retracted": true}])",
         2, {"bob"}},
    };
    const QString item = QStringLiteral("1100006951");
    const QDateTime start = bm::clock().now();
    for (const auto& lot : lots) {
        SCOPED_TRACE(lot.name);
        bm::clock().setNow(start);
        freshDemoSeller();
        sim->loadScenarioJson(endedLot(lot.bids));
        useSeller();
        // eBay's clock as the start sets it: the lot's end and the time now read in one zone.
        g().ebayhouroffset = gettimezonebias();
        const int hoursLater[] = {0, 4, 8, 1};
        for (int refresh = 0; refresh < 4; ++refresh) {
            SCOPED_TRACE(refresh);
            bm::clock().advance(hoursLater[refresh] * 3600);
            played.clear();
            {
                ScriptedDialogHost host; // an unexpected "Refresh Incomplete" fails the test
                if (refresh < lot.waits)
                    host.expectMessage("Refresh Incomplete",
                                       test::containing("the winners table of item 1100006951 (not every winner listed yet)"),
                                       MsgResult::Ok);
                refreshdata();
            }
            if (refresh < lot.waits) {
                ASSERT_EQ(itemRows(item).listingRows, 1);
                EXPECT_TRUE(itemRows(item).buyers.isEmpty()) << "the lot as it was while a winner may be listed late";
                EXPECT_NE(cellOf(rowOf(item), "ES"), QStringLiteral("1"));
                continue;
            }
            EXPECT_EQ(played.count(QStringLiteral("done")), 1);
            EXPECT_EQ(itemRows(item).buyers, lot.buyers);
            int rows = 0;
            for (int r = 1; r < fromgrid().Rows(); ++r)
                rows += fromgrid().text(r, u"Item #") == item ? 1 : 0;
            EXPECT_EQ(rows, lot.buyers.size()) << "every winner once, no listing row left";
        }
    }
}

} // namespace bm::refreshdriver_test
