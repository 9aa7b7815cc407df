// Checkout pages, lot winners and the addresses and charges they give.

#include "refreshitemskit.h"

namespace bm::refreshitems_test {
namespace {

TEST_F(RefreshItems, MultiQuantityWinnersReplaceTheLotsRowsAndAreNotMergedOver)
{
    refresh();
    std::vector<int> rows = rowsOf(kLot);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(fromgrid().text(rows[0], col::UserID), QStringLiteral("gulfcoastgadgets"));
    EXPECT_EQ(fromgrid().text(rows[0], col::Qty), QStringLiteral("3"));
    EXPECT_EQ(fromgrid().text(rows[1], col::UserID), QStringLiteral("northwoods_angler"));
    EXPECT_EQ(fromgrid().text(rows[1], col::Qty), QStringLiteral("2"));
    for (int r : rows) {
        EXPECT_EQ(fromgrid().text(r, col::ES), QStringLiteral("3"));
        EXPECT_EQ(fromgrid().text(r, col::DI), QStringLiteral("1"));
        EXPECT_EQ(fromgrid().text(r, col::CurrentBid), QStringLiteral("10.50"));
    }
    const QStringList before = snapshot();

    // Even off the Ended list the lot's winners stay as they are: nothing of the listing is
    // written over the first winner.
    QString item = kLot;
    removefromended(item);
    for (int r : rowsOf(kLot))
        fromgrid().setText(r, col::ES, QStringLiteral("3"));
    refresh();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RefreshItems, ALotWithoutAWinnerStaysUnsold)
{
    // A winners table whose bidders won no piece leaves the listing row alone.
    const int row = fromgrid().Rows();
    fromgrid().setRows(row + 1);
    fromgrid().setText(row, col::ItemNumber, kLot);
    fromgrid().setText(row, col::VendorID, QStringLiteral("V7"));
    curitem().itemnumber = kLot;
    QString page =
        QStringLiteral("<TABLE><TR class=\"winner\"><!--row--><TD><SPAN class=\"dutch_userid\"><I>ann</I></SPAN></TD>"
                       "<TD></TD><TD><SPAN class=\"dutch_qty\"><I>0</I></SPAN></TD><!--/row--></TR></TABLE>");
    parsedutchwinners(page);
    EXPECT_EQ(dutchwinnersadded(), 0);
    ASSERT_EQ(rowsOf(kLot).size(), 1u);
    EXPECT_EQ(fromgrid().text(rowsOf(kLot).front(), col::VendorID), QStringLiteral("V7"));

    // A lot that ended without a bid ends unsold, its row kept.
    freshGrid();
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "items": [{"itemnumber": "6601", "title": "Lot of Spoons", "startingbid": "2.00", "quantity": 6,
                   "starts": "-8d", "ends": "-1d"}]})"));
    ASSERT_TRUE(signIn());
    refresh();
    ASSERT_EQ(rowsOf(QStringLiteral("6601")).size(), 1u);
    EXPECT_EQ(cellOf(QStringLiteral("6601"), col::ES), QStringLiteral("1"));
    EXPECT_EQ(cellOf(QStringLiteral("6601"), col::DI), QStringLiteral("1"));
}

TEST_F(RefreshItems, CheckoutDetailsAreReadOnlyFromThePageOfTheSalesBuyer)
{
    CurItem& item = curitem();
    item.itemnumber = kSold;
    item.transid = QStringLiteral("0");
    item.userid = QStringLiteral("camera_doc");
    getcheckoutdetails();
    EXPECT_EQ(item.shipping, QStringLiteral("12.00"));
    EXPECT_EQ(item.insurance, QStringLiteral("2.30"));
    EXPECT_EQ(item.salestax, QStringLiteral(".00"));
    EXPECT_FALSE(item.paypalid.isEmpty());
    // The buyer had no stored address: it is stored now, so the ZIP code is not kept.
    EXPECT_TRUE(stored.contains(QStringLiteral("camera_doc")));
    EXPECT_TRUE(item.zip.isEmpty());

    settings().noinsurancecheckout = 1;
    getcheckoutdetails();
    EXPECT_TRUE(item.insurance.isEmpty());

    // The page of another buyer changes nothing, the shipping neither: it is an unread page.
    item.userid = QStringLiteral("vintagevault77");
    item.shipping = QStringLiteral("1.11");
    item.insurance = QStringLiteral("2.22");
    item.zip = QStringLiteral("99999");
    beginitempagereads();
    EXPECT_FALSE(getcheckoutdetails());
    EXPECT_EQ(unreaditempages(),
              QStringList{QStringLiteral("the checkout page of item %1 (buyer vintagevault77)").arg(kSold)});
    EXPECT_EQ(statusLine(), QStringLiteral("eBay Error"));
    EXPECT_EQ(item.shipping, QStringLiteral("1.11"));
    EXPECT_EQ(item.insurance, QStringLiteral("2.22"));
    EXPECT_EQ(item.zip, QStringLiteral("99999"));
    EXPECT_FALSE(stored.contains(QStringLiteral("vintagevault77")));

    // Without "Retrieve on Auction End" no page is read, but PayPal's address still reaches the book.
    settings().autocheckout = 0;
    settings().paypalgetaddress = 1;
    hooks().paypal.getpaypaladdress.fill([](const QString& id) {
        return id == QLatin1String("PP-1") ? QStringLiteral("Ann Lee\r\n1 Main St\r\n") : QString();
    });
    item.userid = QStringLiteral("ann");
    item.paypalid = QStringLiteral("PP-1");
    sim->clearRequests();
    getcheckoutdetails();
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_EQ(stored.value(QStringLiteral("ann")), QStringLiteral("Ann Lee\r\n1 Main St\r\n"));
}

// A piece sold at a best offer to a buyer whose name eBay hides: the seller's list and the offers
// show "Private", the item page names the member, and so does the checkout page.
TEST_F(RefreshItems, AHiddenBuyersCheckoutIsReadAndAnotherBuyersPageLeavesTheChargesUnread)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "meadow_292", "email": "m@example.net", "name": "Mae Dow", "street": "2 Oak St",
                    "city": "Salem", "state": "OR", "zip": "97301", "private": true}],
        "items": [{"itemnumber": "6901", "title": "Brass Lantern", "format": "fixed", "price": "40.00", "quantity": 1,
                   "shipping": "9.00", "starts": "-6d", "ends": "+1d",
                   "purchases": [{"buyer": "meadow_292", "offer": "35.00", "at": "-2d"}]}],
        "checkouts": [{"item": "6901", "buyer": "meadow_292", "shipping": "6.50", "insurance": "1.25",
                       "completed": "-1d"}]})"));
    refreshAndExpectTheSaleCheckedOut(QStringLiteral("6901"), QStringLiteral("6.50"), QStringLiteral("1.25"));
    // The address is the member's, not shared by every hidden buyer under "(Private)".
    EXPECT_TRUE(stored.contains(QStringLiteral("meadow_292")));
    EXPECT_FALSE(stored.contains(QStringLiteral("(Private)")));

    // A hidden buyer whose item page names no member beside "Private" (here it names camera_doc
    // openly): the checkout page names another buyer, so it is unread and nothing is taken from it.
    sim->loadScenario(QStringLiteral("demo"));
    ASSERT_TRUE(signIn());
    CurItem& item = curitem();
    item = CurItem{};
    item.itemnumber = kSold;
    item.userid = QStringLiteral("(Private)");
    item.shipping = QStringLiteral("1.11");
    beginitempagereads();
    EXPECT_FALSE(getcheckoutdetails());
    EXPECT_EQ(item.shipping, QStringLiteral("1.11"));
    EXPECT_EQ(unreaditempages(),
              QStringList{QStringLiteral("the checkout page of item %1 (buyer (Private))").arg(kSold)});
}

// eBay's user IDs know no letter case: a checkout page may write the buyer's ID in other letters
// than the seller's list and the item page, and it is still that buyer's page.
TEST_F(RefreshItems, ACheckoutPageWritingTheBuyersIdInOtherLettersIsTheBuyersOwn)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "meadow_292", "email": "m@example.net", "name": "Mae Dow", "street": "2 Oak St",
                    "city": "Salem", "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "6902", "title": "Brass Lantern", "format": "fixed", "price": "40.00", "quantity": 1,
                   "shipping": "9.00", "starts": "-6d", "ends": "+1d",
                   "purchases": [{"buyer": "meadow_292", "at": "-2d"}]}],
        "checkouts": [{"item": "6902", "buyer": "meadow_292", "buyerShown": "Meadow_292", "shipping": "6.50",
                       "insurance": "1.25", "completed": "-1d"}]})"));
    refreshAndExpectTheSaleCheckedOut(QStringLiteral("6902"), QStringLiteral("6.50"), QStringLiteral("1.25"));
}

TEST_F(RefreshItems, TheSignInPageMetDuringCheckoutSignsInAgainAndReadsThePage)
{
    // The seller's own sign-in, with the update check done today and the table stamped as served.
    settings().updatecheckdate = formatDateText(bm::clock().today());
    settings().ebayvarsstamp = QStringLiteral("Mar-04-2026 08:00:00");
    sim->setStamp(settings().ebayvarsstamp);
    const sim::World w = sim->state();
    settings().ebayuserid = w.sellerid;
    settings().ebaypassword = w.password;
    settings().ebaypasswordunknown = false;
    for (bool signsIn : {true, false}) {
        SCOPED_TRACE(signsIn);
        clearTransferSession();
        sim->clearRequests();
        test::ScriptedDialogHost host;
        if (!signsIn) {
            // eBay's maintenance notice ends the sign-in at its first attempt.
            sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"), sim::PageMode::Maintenance);
            host.expectMessage("eBay Unavailable", "eBay is Down for Maintenance", MsgResult::Ok);
        }
        setSetting(&Settings::ebayserver, QStringLiteral("UK"));
        CurItem& item = curitem();
        item = CurItem{};
        item.itemnumber = kSold;
        item.transid = QStringLiteral("0");
        item.userid = QStringLiteral("camera_doc");
        getcheckoutdetails();
        EXPECT_EQ(settings().ebayserver, QString());
        int signIns = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            signIns += r.site == QLatin1String("ebay") && r.path.startsWith(QLatin1String("/ws/signinanswer")) ? 1 : 0;
        EXPECT_EQ(signIns, 1);
        EXPECT_EQ(item.insurance, signsIn ? QStringLiteral("2.30") : QString());
    }
}

TEST_F(RefreshItems, AddressesCarryPageValuesUrlEncoded)
{
    CurItem& item = curitem();
    item.itemnumber = kSold;
    item.transid = QStringLiteral("12&34 5");
    item.userid = QStringLiteral("camera_doc");
    sim->clearRequests();
    getcheckoutdetails();
    bool seen = false;
    for (const sim::LoggedRequest& r : sim->requests())
        seen = seen || r.path.contains(QStringLiteral("transid=12%2634%205"));
    EXPECT_TRUE(seen);

    item.userid = QStringLiteral("quiet collector&x");
    sim->clearRequests();
    QString number = kHidden;
    getprivateemail(number);
    seen = false;
    for (const sim::LoggedRequest& r : sim->requests())
        seen = seen || r.path.contains(QStringLiteral("user=quiet%20collector%26x"));
    EXPECT_TRUE(seen);
}

TEST_F(RefreshItems, NoSaleTakesChargesOrAnInventoryLinkFromTheSaleOrItemBefore)
{
    settings().autocheckout = 0;
    settings().defaultshipping = Cents(450);
    const int listing = fromgrid().Rows();
    fromgrid().setRows(listing + 1);
    fromgrid().setText(listing, col::ItemNumber, QStringLiteral("7001"));
    fromgrid().setText(listing, col::VendorID, QStringLiteral("V1"));
    fromgrid().setText(listing, col::StockID, QStringLiteral("S1"));

    CurItem& item = curitem();
    const auto sale = [&](const char* number, const char* buyer) {
        item.itemnumber = QLatin1String(number);
        item.userid = QLatin1String(buyer);
        item.purchasedate = QStringLiteral("Mar-01-2026 10:00:00");
        item.bid = QStringLiteral("5.00");
        // What a sale before left behind.
        item.shipping = QStringLiteral("9.99");
        item.insurance = QStringLiteral("3.33");
        item.salestax = QStringLiteral("1.11");
        bool isnew = true;
        addstorewinner(isnew);
        return fromgrid().Rows() - 1;
    };
    int row = sale("7001", "ann");
    EXPECT_EQ(fromgrid().text(row, col::VendorID), QStringLiteral("V1"));
    EXPECT_EQ(fromgrid().text(row, col::Shipping), QStringLiteral("4.50"));
    EXPECT_NE(fromgrid().text(row, col::SalesTax), QStringLiteral("1.11"));
    row = sale("7001", "bob");
    EXPECT_EQ(fromgrid().text(row, col::VendorID), QStringLiteral("V1"));
    row = sale("7002", "cid");
    EXPECT_EQ(fromgrid().text(row, col::VendorID), QString());
    EXPECT_EQ(fromgrid().text(row, col::StockID), QString());
    EXPECT_EQ(fromgrid().text(row, col::Insurance), QStringLiteral(".00"));
}

TEST_F(RefreshItems, AUsAddressComesOutInItsThreeLineForm)
{
    struct Case {
        const char* page;
        const char* cleaned;
    } cases[] = {
        {"JOHN DOE<BR>123 MAIN ST<BR>SPRINGFIELD IL 62701<BR>USA",
         "John Doe\r\n123 Main St\r\nSPRINGFIELD, IL 62701\r\n"},
        {"JOHN DOE<BR>123 MAIN ST<BR>Springfield, IL 62701<BR>USA",
         "John Doe\r\n123 Main St\r\nSPRINGFIELD, IL 62701\r\n"},
        {"JOHN DOE<BR>FLAT 2<BR>123 MAIN ST<BR>SPRINGFIELD IL 62701<BR>USA",
         "JOHN DOE\r\nFLAT 2\r\n123 MAIN ST\r\nSPRINGFIELD IL 62701\r\n"},
        {"ANNA BERG<BR>KUNGSGATAN 4<BR>STOCKHOLM<BR>", "ANNA BERG\r\nKUNGSGATAN 4\r\nSTOCKHOLM\r\n"},
        // The letters U, S, A inside a name, a street or a city are no country: only the word is.
        {"SUSAN MARQUEZ<BR>16 WILLOW LN<BR>SANTA FE NM 87501<BR>USA",
         "Susan Marquez\r\n16 Willow Ln\r\nSANTA FE, NM 87501\r\n"},
        {"JOHN DOE<BR>9 MAUSAM RD<BR>TUSCALOOSA AL 35401<BR>USA",
         "John Doe\r\n9 Mausam Rd\r\nTUSCALOOSA, AL 35401\r\n"},
        {"ANNA BERG<BR>9 ELM ST<BR>JERUSALEM 9100001<BR>ISRAEL", "ANNA BERG\r\n9 ELM ST\r\nJERUSALEM 9100001\r\nISRAEL"},
        {"KIM MIN<BR>45 HAEUNDAE-RO<BR>BUSAN 48094<BR>SOUTH KOREA", "KIM MIN\r\n45 HAEUNDAE-RO\r\nBUSAN 48094\r\nSOUTH KOREA"},
        {"ANN LEE<BR>1 MAIN ST<BR>SALEM OR 97301<BR>UNITED STATES", "Ann Lee\r\n1 Main St\r\nSALEM, OR 97301\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        QString address = QString::fromUtf8(c.page);
        EXPECT_EQ(cleanaddress(address), QString::fromUtf8(c.cleaned));
    }
    // A text of the table's unusable list makes the address unusable.
    QString unusable = QStringLiteral("Address not available<BR>USA");
    EXPECT_EQ(cleanaddress(unusable), QString());
}

// Lot 6701 of three lamps, ended: bob won one, ann two; with these checkouts.
QByteArray lotOfLamps(const char* checkouts)
{
    return QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
                    "state": "OR", "zip": "97301"},
                   {"userid": "bob", "email": "bob@example.net", "name": "Bob Ray", "street": "9 Elm St", "city": "Ely",
                    "state": "NV", "zip": "89301"}],
        "items": [{"itemnumber": "6701", "title": "Lot of Lamps", "startingbid": "4.00", "quantity": 3,
                   "starts": "-8d", "ends": "-1d",
                   "bids": [{"bidder": "bob", "amount": "5.00", "at": "-5d"},
                            {"bidder": "ann", "amount": "6.00", "quantity": 2, "at": "-4d"}]}],
        "checkouts": )")
           + checkouts + "}";
}

TEST_F(RefreshItems, EachLotWinnersAddressComesFromThatWinnersOwnPayment)
{
    // ann paid through PayPal; bob has not checked out, so his checkout page names no payment.
    sim->loadScenarioJson(
        lotOfLamps(R"([{"item": "6701", "buyer": "ann", "completed": "-1d", "paid": "-1d", "paypalTransid": "PP-ANN"}])"));
    ASSERT_TRUE(signIn());
    settings().paypalgetaddress = 1;
    QStringList asked;
    hooks().paypal.getpaypaladdress.fill([&asked](const QString& id) {
        asked.append(id);
        return id == QLatin1String("PP-ANN") ? QStringLiteral("Ann Lee\r\n1 Main St\r\nSalem, OR 97301\r\n") : QString();
    });
    refresh();
    ASSERT_EQ(rowsOf(QStringLiteral("6701")).size(), 2u);
    EXPECT_EQ(asked, QStringList{QStringLiteral("PP-ANN")});
    EXPECT_EQ(stored.value(QStringLiteral("ann")), QStringLiteral("Ann Lee\r\n1 Main St\r\nSalem, OR 97301\r\n"));
    // bob's address is the one his own checkout page shows, never ann's from her payment.
    EXPECT_EQ(stored.value(QStringLiteral("bob")), QStringLiteral("Bob Ray\r\n9 Elm St\r\nELY, NV 89301\r\n"));
}

// bob's checkout page names ann: the lot is still replaced by both winners, bob with nothing of that
// page (the defaults, no address), and the lot, read whole, is not read again.
TEST_F(RefreshItems, ALotWinnerWhoseCheckoutPageNamesAnotherMemberIsRecordedWithoutThatPage)
{
    sim->loadScenarioJson(lotOfLamps(R"([{"item": "6701", "buyer": "ann", "shipping": "4.50", "completed": "-1d"},
        {"item": "6701", "buyer": "bob", "buyerShown": "ann", "shipping": "9.99", "insurance": "1.11", "completed": "-1d"}])"));
    ASSERT_TRUE(signIn());
    settings().autocheckout = 1;
    settings().defaultshipping = Cents(700);
    settings().defaultinsurance = Cents(0);
    const QString lot = QStringLiteral("6701");
    beginitempagereads();
    refresh();

    const auto rowOfBuyer = [&](const char* buyer) {
        for (int r : rowsOf(lot))
            if (fromgrid().text(r, col::UserID) == QLatin1String(buyer))
                return r;
        return -1;
    };
    ASSERT_EQ(rowsOf(lot).size(), 2u);
    const int ann = rowOfBuyer("ann");
    const int bob = rowOfBuyer("bob");
    ASSERT_GT(ann, 0);
    ASSERT_GT(bob, 0);
    EXPECT_EQ(fromgrid().text(ann, col::Qty), QStringLiteral("2"));
    EXPECT_EQ(fromgrid().text(bob, col::Qty), QStringLiteral("1"));
    for (int r : {ann, bob}) {
        EXPECT_EQ(fromgrid().text(r, col::ES), QStringLiteral("3"));
        EXPECT_EQ(fromgrid().text(r, col::DI), QStringLiteral("1"));
    }
    EXPECT_EQ(fromgrid().text(ann, col::Shipping), QStringLiteral("4.50"));
    EXPECT_EQ(fromgrid().text(bob, col::Shipping), QStringLiteral("7.00"));
    EXPECT_NE(fromgrid().text(bob, col::Insurance), QStringLiteral("1.11"));
    EXPECT_EQ(stored.value(QStringLiteral("ann")), QStringLiteral("Ann Lee\r\n1 Main St\r\nSALEM, OR 97301\r\n"));
    EXPECT_FALSE(stored.contains(QStringLiteral("bob")));
    EXPECT_TRUE(unreaditempages().isEmpty()) << unreaditempages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(onEndedList(lot));

    // Read whole, the lot is not read again: its winners stay as they are.
    const QStringList before = snapshot();
    sim->clearRequests();
    refresh();
    EXPECT_EQ(snapshot(), before);
    for (const auto& r : sim->requests())
        EXPECT_FALSE(r.path.contains(QLatin1String("/checkout"))) << r.path.toStdString();
}

TEST_F(RefreshItems, AnEndedAuctionWhosePageCannotBeReadForItsReserveIsLeftRunningForTheNextRefresh)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
                    "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "6801", "title": "Oak Desk", "startingbid": "50.00", "reserve": "200.00",
                   "starts": "-6d", "ends": "+1h", "bids": [{"bidder": "ann", "amount": "80.00", "at": "-2d"}]}]})"));
    ASSERT_TRUE(signIn());
    settings().reservepriceinfo = 1; // the reserve is read from the item page once the auction ends
    settings().defaultshipping = Cents(700);
    refresh();
    ASSERT_EQ(cellOf(QStringLiteral("6801"), col::ES), QStringLiteral("0"));
    const QStringList before = snapshot();

    // The auction ends; its page cannot be had at this refresh: nothing says it sold.
    sim->advanceClock(2 * 3600);
    for (const BrokenPage& broken : kBrokenPages) {
        SCOPED_TRACE(broken.name);
        sim->setFailure(Site::Ebay, QStringLiteral("/itm"), broken.mode);
        refresh();
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(onEndedList(QStringLiteral("6801")));
    }

    // With its page back, the next refresh ends it with the reserve not met.
    sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Normal);
    refresh();
    ASSERT_EQ(rowsOf(QStringLiteral("6801")).size(), 1u);
    EXPECT_EQ(cellOf(QStringLiteral("6801"), col::RS), QStringLiteral("1"));
    EXPECT_EQ(cellOf(QStringLiteral("6801"), col::ES), QStringLiteral("2"));
    // Never treated as sold: no default charges were put on it.
    EXPECT_NE(cellOf(QStringLiteral("6801"), col::Shipping), QStringLiteral("7.00"));

    // Met for the first time already ended, with its page unreadable: no record is made of it yet.
    freshGrid();
    QString item = QStringLiteral("6801");
    removefromended(item);
    sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Missing);
    refresh();
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_FALSE(onEndedList(QStringLiteral("6801")));
    sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Normal);
    refresh();
    EXPECT_EQ(cellOf(QStringLiteral("6801"), col::ES), QStringLiteral("2"));
}

TEST(MailtoAddress, TheAddressRunsToTheQuoteAfterMailto)
{
    EXPECT_EQ(getmailtoaddress(QStringLiteral("<A href=\"mailto:ann@example.net\">ann</A>")),
              QStringLiteral("ann@example.net"));
    EXPECT_EQ(getmailtoaddress(QStringLiteral("write to mailto:ann@example.net")), QString());
    EXPECT_EQ(getmailtoaddress(QStringLiteral("no link")), QString());
}

} // namespace
} // namespace bm::refreshitems_test
