// The seller's list read into rows: running, sold, unsold and relisted items, private bidders, pages unread.

#include "refreshitemskit.h"

namespace bm::refreshitems_test {
namespace {

TEST_F(RefreshItems, TheSellersListBecomesRowsOfRunningSoldUnsoldAndReserveNotMetItems)
{
    settings().reservepriceinfo = 1; // the reserve is read from the item page at the end
    refresh();

    EXPECT_EQ(cellOf(kRunning, col::UserID), QStringLiteral("camera_doc"));
    EXPECT_EQ(cellOf(kRunning, col::Email), QStringLiteral("camera.doc@example.net"));
    // The score as eBay writes it, with its thousands separator.
    EXPECT_EQ(cellOf(kRunning, col::Rating), QStringLiteral("1,120"));
    EXPECT_EQ(cellOf(kRunning, col::CurrentBid), QStringLiteral("36.50"));
    EXPECT_EQ(cellOf(kRunning, col::ES), QStringLiteral("0"));
    EXPECT_EQ(cellOf(kRunning, col::Qty), QStringLiteral("1"));
    EXPECT_FALSE(cellOf(kRunning, col::Key).isEmpty());
    EXPECT_EQ(cellOf(kRunning, col::Description), sim->state().item(kRunning)->title);
    // The list marks a new listing after its title; the mark is cut off.
    EXPECT_EQ(cellOf(kNewListing, col::Description), sim->state().item(kNewListing)->title);

    // Sold: end state 3 with the buyer's checkout charges; the address goes to the book.
    EXPECT_EQ(cellOf(kSold, col::ES), QStringLiteral("3"));
    EXPECT_EQ(cellOf(kSold, col::CurrentBid), QStringLiteral("141.50"));
    EXPECT_EQ(cellOf(kSold, col::Insurance), QStringLiteral("2.30"));
    EXPECT_EQ(cellOf(kSold, col::Shipping), QStringLiteral("12.00"));
    EXPECT_EQ(stored.value(QStringLiteral("camera_doc")),
              QStringLiteral("Raymond Okafor\r\n77 Linden St Apt 3b\r\nSOMERVILLE, MA 02143\r\n"));
    // Unsold: no bid, the starting price kept.
    EXPECT_EQ(cellOf(kUnsold, col::ES), QStringLiteral("1"));
    EXPECT_EQ(cellOf(kUnsold, col::CurrentBid), QStringLiteral(".00"));
    EXPECT_EQ(cellOf(kUnsold, col::StartingBid), QStringLiteral("49.99"));
    // Reserve not met: a bid, and the item page says the reserve was not reached.
    EXPECT_EQ(cellOf(kReserveNotMet, col::RS), QStringLiteral("1"));
    EXPECT_EQ(cellOf(kReserveNotMet, col::ES), QStringLiteral("2"));

    // The seller's own score from the top of the list.
    getrating(
        normalizehtml(inetGetText(*getnetform().Inet1, sim->siteUrl(Site::Ebay) + QStringLiteral("/sellerlist"))));
    EXPECT_EQ(curitem().rating, QStringLiteral("1,287"));

    int records = 0;
    for (const sim::SimItem& item : sim->state().items)
        records += item.format == sim::ListingFormat::Auction && item.quantity == 1 ? 1 : 0;
    EXPECT_GE(fromgrid().Rows() - 1, records);
    EXPECT_EQ(webg().auctionsprocessed, static_cast<long>(sellerListRows().size()));
}

TEST_F(RefreshItems, ARefreshOfAWorldThatHasNotChangedChangesNoRecord)
{
    // Store sales as rows of their own, reserve never read; store items as one running row, the
    // reserve read on each new bid (a new row's first bid reads the page of a hidden bidder).
    for (const auto& [storeqtyone, reservepriceinfo] : {std::pair{0, 0}, std::pair{1, 2}}) {
        SCOPED_TRACE(reservepriceinfo);
        freshGrid();
        resetRefreshBook();
        settings().storeqtyone = storeqtyone;
        settings().reservepriceinfo = reservepriceinfo;
        refresh();
        const QStringList before = snapshot();
        const int listEntries = newstorewinnersgrid().Rows();
        ASSERT_GT(before.size(), 30);

        refresh();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(newstorewinnersgrid().Rows(), listEntries);
    }
}

TEST_F(RefreshItems, ANewBidAndAnEndInTheWorldReachTheRow)
{
    refresh();
    const int records = fromgrid().Rows();
    const int row = rowsOf(kLionel).front();
    fromgrid().setCellBackColor(row, fromgrid().colIndexOf(col::CurrentBid), QColor());
    EXPECT_EQ(cellOf(kLionel, col::CurrentBid), QStringLiteral("66.00"));

    sim->advanceClock(3 * 3600);
    refresh();
    EXPECT_EQ(cellOf(kLionel, col::CurrentBid), QStringLiteral("70.00"));
    EXPECT_EQ(cellOf(kLionel, col::UserID), QStringLiteral("mid_century_max"));
    EXPECT_EQ(fromgrid().CellBackColor(rowsOf(kLionel).front(), fromgrid().colIndexOf(col::CurrentBid)),
              QColor(200, 250, 200));
    EXPECT_EQ(fromgrid().Rows(), records);
    EXPECT_EQ(rowsOf(kLionel).size(), 1u);

    sim->advanceClock(7 * 3600);
    refresh();
    EXPECT_EQ(cellOf(kLionel, col::ES), QStringLiteral("3"));
    EXPECT_TRUE(onEndedList(kLionel));
}

TEST_F(RefreshItems, TheItemIndexFollowsSortsAndEditsBetweenRefreshes)
{
    refresh();
    const int records = fromgrid().Rows();
    // A sort moves every row: no item may be merged into another item's row, none gets a second row.
    beginsellerlistmerge();
    fromgrid().Sort(1, fromgrid().Rows() - 1, fromgrid().colIndexOf(col::Description), SortOrder::GenericAscending);
    QStringList sorted = snapshot();
    mergeRows();
    EXPECT_EQ(fromgrid().Rows(), records);
    EXPECT_EQ(snapshot(), sorted);

    // The seller renames a record's item number: the listing gets a row of its own again, and the
    // renamed record is left alone.
    const int row = rowsOf(kRunning).front();
    fromgrid().setText(row, col::ItemNumber, QStringLiteral("999"));
    fromgrid().setText(row, col::UserID, QStringLiteral("kept"));
    mergeRows();
    EXPECT_EQ(fromgrid().Rows(), records + 1);
    EXPECT_EQ(fromgrid().text(row, col::UserID), QStringLiteral("kept"));
    EXPECT_EQ(cellOf(kRunning, col::UserID), QStringLiteral("camera_doc"));
}

// The cell of a row that each value stands in comes from the eBay variables table: a change of the
// table (a test's entry here, a vendor's new table in use) or a reload of it moves the reading to the
// cell it names from the next row on, however often the same keys were asked for before.
TEST_F(RefreshItems, ARowIsCutWhereTheTableNamesItsCellsAfterTheTableChangesOrIsLoadedAgain)
{
    refresh();
    ASSERT_EQ(cellOf(kRunning, col::Email), QStringLiteral("camera.doc@example.net"));
    // The e-mail said to stand in the title's cell, where no e-mail markers are.
    setTableCell(QStringLiteral("sell_table_email"), 1, QStringLiteral("2"));
    refresh();
    EXPECT_EQ(cellOf(kRunning, col::Email), QString());
    // The table on disk, read again, names the e-mail's own cell.
    loadebayvars();
    refresh();
    EXPECT_EQ(cellOf(kRunning, col::Email), QStringLiteral("camera.doc@example.net"));
}

TEST_F(RefreshItems, APrivateBidderIsNamedFromTheListAndFoundThroughTheItemPage)
{
    refresh();
    EXPECT_EQ(cellOf(kHidden, col::UserID), QStringLiteral("(Private)"));
    EXPECT_EQ(cellOf(kHidden, col::CurrentBid), QStringLiteral("42.00"));

    resetCurItem();
    QString item = kHidden;
    ASSERT_TRUE(readitempage(item));
    EXPECT_EQ(curitem().userid, QStringLiteral("quiet_collector"));
    EXPECT_EQ(curitem().email, QStringLiteral("quiet.collector@example.net"));
    EXPECT_EQ(curitem().rating, QStringLiteral("?"));
    EXPECT_EQ(curitem().bid, QStringLiteral("42.00"));
    EXPECT_EQ(curitem().seller, sim->state().sellerid);
    EXPECT_TRUE(curitem().store.isEmpty());
}

TEST_F(RefreshItems, TheItemPageMarksStoreAndMultiQuantityItems)
{
    struct Case {
        QString item;
        const char* store;
        const char* dutch;
        const char* quantity;
        const char* bids;
    } cases[] = {
        {kRunning, "", "", "1", "3"},
        {kStore, "1", "", "18", ""},
        {kLot, "", "1", "5", "Dutch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        resetCurItem();
        QString item = c.item;
        ASSERT_TRUE(readitempage(item));
        EXPECT_EQ(curitem().store, QLatin1String(c.store));
        EXPECT_EQ(curitem().dutch, QLatin1String(c.dutch));
        EXPECT_EQ(curitem().quantity, QLatin1String(c.quantity));
        EXPECT_EQ(curitem().bids, QLatin1String(c.bids));
    }

    // A single item's history is its item page, and a won one's checkout details.
    resetCurItem();
    QString item = kSold;
    ASSERT_TRUE(readbidhistory(item));
    EXPECT_TRUE(curitem().ended);
    EXPECT_EQ(curitem().userid, QStringLiteral("camera_doc"));
    EXPECT_EQ(curitem().transid, QStringLiteral("0"));
    EXPECT_EQ(curitem().insurance, QStringLiteral("2.30"));
    EXPECT_EQ(curitem().enddate.left(7), sim->state().item(kSold)->endsAt.toString(QStringLiteral("MMM-dd-")));
}

TEST_F(RefreshItems, ARelistingNeverOverwritesASoldRow)
{
    const int sold = fromgrid().Rows();
    fromgrid().setRows(sold + 1);
    setrecordcells(fromgrid(), sold,
                   {{col::ItemNumber, kRunning},
                    {col::UserID, QStringLiteral("oldbookworm")},
                    {col::ES, QStringLiteral("3")},
                    {col::CurrentBid, QStringLiteral("20.00")},
                    {col::AuctionEnd, QStringLiteral("Jan-02-2026 10:00:00")}});
    const QStringList before = snapshot();
    refresh();
    const std::vector<int> rows = rowsOf(kRunning);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(snapshot().front(), before.front());
    EXPECT_EQ(fromgrid().text(rows[1], col::UserID), QStringLiteral("camera_doc"));
    EXPECT_EQ(fromgrid().text(rows[1], col::ES), QStringLiteral("0"));
}

// eBay lists an item again under its number once it has ended: the sale made before keeps its row,
// end state and date, whatever the new listing does.
TEST_F(RefreshItems, ASaleKeepsItsRowWhenItsItemIsListedAgainUnderTheSameNumber)
{
    const QByteArray buyers = R"("buyers": [
        {"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
         "state": "OR", "zip": "97301"},
        {"userid": "bob", "email": "bob@example.net", "name": "Bob Ray", "street": "9 Elm St", "city": "Ely",
         "state": "NV", "zip": "89301"}])";
    const QByteArray seller = R"("seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"})";
    sim->loadScenarioJson("{" + seller + "," + buyers + R"(, "items": [
        {"itemnumber": "9401", "title": "Oak Chair", "startingbid": "20.00", "starts": "-9d", "ends": "-2d",
         "bids": [{"bidder": "ann", "amount": "25.00", "at": "-3d"}]},
        {"itemnumber": "9402", "title": "Tin Sign", "format": "store", "price": "15.00", "quantity": 1,
         "starts": "-9d", "purchases": [{"buyer": "ann", "at": "-3d"}]}]})");
    ASSERT_TRUE(signIn());
    settings().storeqtyone = 0;
    refresh();
    ASSERT_EQ(cellOf(QStringLiteral("9401"), col::ES), QStringLiteral("3"));
    ASSERT_EQ(cellOf(QStringLiteral("9402"), col::ES), QStringLiteral("3"));
    const QStringList sales = snapshot();
    ASSERT_EQ(sales.size(), 2);

    // Both listed again: bob bids on the chair, and later buys the sign.
    sim->loadScenarioJson("{" + seller + "," + buyers + R"(, "items": [
        {"itemnumber": "9401", "title": "Oak Chair", "startingbid": "20.00", "starts": "-1d", "ends": "+3d",
         "bids": [{"bidder": "bob", "amount": "30.00", "at": "-1h"}]},
        {"itemnumber": "9402", "title": "Tin Sign", "format": "store", "price": "15.00", "quantity": 1,
         "starts": "-1d", "ends": "+5d", "purchases": [{"buyer": "bob", "at": "+1d"}]}]})");
    ASSERT_TRUE(signIn());
    refresh();
    sim->advanceClock(2 * 86400);
    refresh();
    sim->advanceClock(4 * 86400);
    refresh();
    const QStringList after = snapshot();
    ASSERT_GE(after.size(), 4);
    EXPECT_EQ(after.mid(0, 2), sales);
    EXPECT_EQ(fromgrid().text(rowsOf(QStringLiteral("9401")).back(), col::UserID), QStringLiteral("bob"));
    EXPECT_EQ(fromgrid().text(rowsOf(QStringLiteral("9402")).back(), col::UserID), QStringLiteral("bob"));
}

// A letter whose capital is two letters (ß) comes before the mark the list puts after a new
// listing's title: the title is cut where the mark is.
TEST_F(RefreshItems, ATitleWithALetterThatCapitalisesToTwoIsCutWhereTheNewListingMarkIs)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "items": [{"itemnumber": "9501", "title": "Weißbier Glas", "startingbid": "5.00", "starts": "-1d", "ends": "+5d"},
                  {"itemnumber": "9502", "title": "Straße Schild", "startingbid": "5.00", "starts": "-3d", "ends": "+5d"}]})"));
    ASSERT_TRUE(signIn());
    refresh();
    EXPECT_EQ(cellOf(QStringLiteral("9501"), col::Description), QStringLiteral("Weißbier Glas"));
    EXPECT_EQ(cellOf(QStringLiteral("9502"), col::Description), QStringLiteral("Straße Schild"));
}

TEST_F(RefreshItems, PagesThatCannotBeReadLeaveTheRowsAsTheyWere)
{
    settings().storeqtyone = 0;
    settings().reservepriceinfo = 1; // a sold item merged again reads its page for the reserve
    refresh();
    for (const BrokenPage& broken : kBrokenPages) {
        SCOPED_TRACE(broken.name);
        const QStringList before = snapshot();
        const int listEntries = newstorewinnersgrid().Rows();

        // The item page: curitem stays, the item leaves the Ended list for the next refresh.
        sim->setFailure(Site::Ebay, QStringLiteral("/itm"), broken.mode);
        if (!onEndedList(kSold))
            endedgrid().AddItem({kSold, QStringLiteral("Jan-01-2026")});
        curitem() = CurItem{};
        curitem().userid = QStringLiteral("someone");
        QString item = kSold;
        EXPECT_FALSE(readitempage(item));
        EXPECT_EQ(curitem().userid, QStringLiteral("someone"));
        EXPECT_TRUE(curitem().description.isEmpty());
        EXPECT_FALSE(onEndedList(kSold));

        // The bid history: store sales and winners stay, and so does every other row.
        sim->setFailure(Site::Ebay, QStringLiteral("/bids"), broken.mode);
        refresh();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(newstorewinnersgrid().Rows(), listEntries);
        sim->setFailure(Site::Ebay, QStringLiteral("/bids"), sim::PageMode::Normal);
        sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Normal);
    }
}

TEST_F(RefreshItems, ARecordThatCannotHaveAKeyIsNotWrittenAtAll)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
                    "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "9101", "title": "Brass Sextant", "startingbid": "40.00", "starts": "-2d", "ends": "+2d",
                   "bids": [{"bidder": "ann", "amount": "45.00", "at": "-1d"}]},
                  {"itemnumber": "9102", "title": "Ship Lantern", "format": "store", "price": "25.00", "quantity": 3,
                   "starts": "-5d", "purchases": [{"buyer": "ann", "at": "-2d"}]}]})"));
    ASSERT_TRUE(signIn());
    settings().storeqtyone = 0;
    // The key counter cannot be written: no item gets a key, and none leaves a row or a sale behind.
    // The first refusal is kept for the command to tell, once, and the reading is stopped; the
    // readers themselves show nothing.
    {
        test::ScriptedDialogHost host;
        setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Rename ? ENOSPC : 0; });
        refresh();
        setSaveStepFailureForTests({});
    }
    EXPECT_TRUE(g().dialogcancelled);
    g().dialogcancelled = false;
    const std::optional<Failure> refusal = takeRecordKeyRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->title, QStringLiteral("Error Refreshing Seller List"));
    EXPECT_TRUE(refusal->text.contains(QLatin1String("Index.dat"))) << refusal->text.toStdString();
    EXPECT_FALSE(takeRecordKeyRefusal()) << "kept once";
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_EQ(newstorewinnersgrid().Rows(), 0);

    // With keys to be had again, the next refresh writes every record.
    refresh();
    EXPECT_EQ(rowsOf(QStringLiteral("9102")).size(), 2u);
    EXPECT_EQ(cellOf(QStringLiteral("9101"), col::UserID), QStringLiteral("ann"));
}

TEST_F(RefreshItems, ASellerListRowThatCannotBeCutIsDroppedAndTheNextIsMerged)
{
    QStringList rows = sellerListRows();
    ASSERT_GE(rows.size(), 2);
    // An eleventh cell (the trim marker gone); a row without an end date.
    QString eleven = rows[0];
    eleven.replace(QStringLiteral("<!--row end-->"), QString());
    QString noEnd = rows[1];
    noEnd.remove(QRegularExpression(QStringLiteral("<SPAN class=\"sell_enddate\">.*</SPAN>")));
    beginsellerlistmerge();
    parsesellerrow(eleven, webg().dateparsehouroffset);
    parsesellerrow(noEnd, webg().dateparsehouroffset);
    EXPECT_EQ(fromgrid().Rows(), 1);
    parsesellerrow(rows[0], webg().dateparsehouroffset);
    EXPECT_EQ(fromgrid().Rows(), 2);
}

TEST_F(RefreshItems, ANonUsSiteIsRefreshedOnlyAfterThisSignInsClockCheckSetItsOffset)
{
    setSetting(&Settings::ebayserver, QStringLiteral("UK"));
    sim->setFailure(Site::Ebay, QStringLiteral("/aw-cgi/eBayISAPI.dll"), sim::PageMode::Missing);
    EXPECT_TRUE(checkebaytime());
    EXPECT_FALSE(refreshsiteallowed());
    sim->setFailure(Site::Ebay, QStringLiteral("/aw-cgi/eBayISAPI.dll"), sim::PageMode::Normal);
    EXPECT_TRUE(checkebaytime());
    EXPECT_TRUE(refreshsiteallowed());
    // The offset found is the UK site's: another site chosen since has none yet.
    setSetting(&Settings::ebayserver, QStringLiteral("AU"));
    EXPECT_FALSE(refreshsiteallowed());
    setSetting(&Settings::ebayserver, QString());
    sim->setFailure(Site::Ebay, QStringLiteral("/aw-cgi/eBayISAPI.dll"), sim::PageMode::Missing);
    checkebaytime();
    EXPECT_TRUE(refreshsiteallowed());
}

} // namespace
} // namespace bm::refreshitems_test
