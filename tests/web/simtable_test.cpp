/*
 * Checks the simulator's table of page markers against the pages the simulator serves. The fixture
 * loads the demo world, adds three listings to it and installs the served table, which getebayvar
 * and parsepagevalue then look keys up in. One test walks the declared pages: it signs in where a
 * page asks for it, fetches a sample address and checks each row's columns, the value it cuts and
 * the addresses it leads to. The other reads the time page under a clock set by hand. The item
 * numbers given to the added listings are repeated in the page walk, so the two places must change
 * together.
 */
#include "webtestenv.h"

#include "web/pagetext.h"

#include <QUrl>

using namespace bm;
using namespace bm::webtest;
using sim::Site;

namespace {

// The keys the program reads today. Each must come from a page the simulator serves, not from the
// placeholder rows of keys whose pages are still to come.
const char* const kKeysTheProgramReads[] = {
    "time_ebay", "time_canada", "time_uk", "time_au", "signinurl", "signin_good", "tokenstring",
    "tokensignin", "getebaypass_url", "getebaypass", "accountstatus_signin", "adultsignin_url",
    "webbrowser_signin", "browser_signin", "unpaid_url", "unpaid_dispute_url", "endauction_url", "endauction_good",
    "cancelbid_url", "cancelbid_good", "maxtip", "pageurl", "post_part1", "post_sessionid", "storecats_url",
    "storecats_trim", "storecats", "prioritylabel_imageurl", "prioritylabel_confirmation", "prioritylabel_reduce",
    "description", "enddate", "ended", "reserve", "bids", "quantity", "bid", "startingbid", "parsebidder",
    "userid", "email", "rating", "page_transid", "parseseller", "seller", "userid_private", "storeitem",
    "dutchitem", "offer history", "email_private_url", "email_private", "quantityleft", "store_trimbuyers",
    "trimdutch", "getrating", "page_rating", "store_parsetable", "store_parsetr", "store_table_userid",
    "store_table_email", "store_table_bid", "store_table_qty", "store_table_pdate", "store_table_transid",
    "store_table_paypalid", "store_table_rating", "store_table_zip", "store_userid", "store_email",
    "store_bid", "store_quantity", "store_purchasedate", "store_transid", "store_paypalid", "store_ratingnew",
    "store_zip", "dutch_parsetable", "dutch_parsetr", "dutch_table_userid", "dutch_table_email",
    "dutch_table_qty", "dutch_table_transid", "dutch_table_rating", "dutch_table_zip", "dutch_userid",
    "dutch_email", "dutch_qty", "dutch_rating", "dutch_zip", "dutch_retractions", "dutch_retracted", "sellerlist_trim", "sell_desc_trim",
    "sell_table_itemnumber", "sell_table_enddate", "sell_table_bid", "sell_table_description",
    "sell_table_userid", "sell_table_rating", "sell_table_email", "sell_table_dutchbids", "sellerlist_url_chunks",
    "sellerlist_getdata", "sellerlist_pagecount", "bidhistory_trim", "bidhist_parsetable", "bidhist_parsetr",
    "bidhist_table_userid", "bidhist_table_offer", "bidhist_table_email", "bidhist_table_bid", "bidhist_table_rating",
    "bidhist_table_zip", "bidhist_userid", "bidhist_offer", "bidhist_email", "bidhist_bid", "bidhist_rating",
    "bidhist_zip", "secondchance_url", "secondchance_pass", "secondchance_confirm",
    "sell_table_isstore", "sell_table_ended", "sell_table_startingbid", "sell_itemnumber", "sell_enddate",
    "sell_bid", "sell_description", "sell_userid", "sell_rating", "sell_email", "sell_dutchbids",
    "sell_isstore", "sell_startingbid", "store_additional_url", "cleanaddress",
    "store_additional_cleanaddress", "store_additional_buyer", "store_additional_shipping",
    "store_additional_insurance", "store_additional_tax", "paypaltransid", "store_additional_zip",
    "store_additional_address", "post_part2", "post_part3", "post_test3", "post2_signin", "post2_ru", "post_part4",
    "post_itemspecifics", "itemspecs_other", "promote", "post_part5", "post_part6", "post_preview_seqid",
    "post_preview_url", "post7_trim", "post_part6_cleanup", "javafilter", "post_part7", "post_part7_syierror",
    "post_scheduled", "post_itemnumber", "post_preview_trim", "relist_url", "relist_credit", "relist_already", "repost_url",
    "ebayemail", "store_parseitem", "paypal_signin", "paypal_payments_link", "paypal_payments_trim",
    "paypal_payments_cache", "paypal_payment_details", "paypal_payment_details_url", "paypal_details_trim",
    "paypal_invoicenumber", "paypal_confirmed", "paypaladdress", "paypal_payment_status", "paypal_notes",
    "paypal_amountpaid", "paypal_fee", "paypal_discount", "paypal_date", "paypal_shipping", "paypal_insurance",
    "paypal_tax", "paypal_userid", "paypal_prioritymail", "paypal_table", "paypal_table_def", "paypal_itemnumber",
    "paypal_qty", "paypal_price", "paypal_cart", "paypal_cart_shipping", "paypal_cart_email", "paypal_cart_table",
    "paypal_cart_qty", "paypal_cart_description", "paypal_cart_itemnumber", "paypal_cart_options",
    "paypal_cart_price", "UPS_url", "fedex_url", "blockbidderurl", "blockedbidder_parse",
    "accountstatus_url", "accountstatus_table", "astatus_table_itemnumber", "astatus_table_date", "astatus_table_fee",
    "astatus_table_feetype", "astatus_itemnumber", "astatus_date", "astatus_fee", "astatus_feetype", "notafee",
    "fb_url", "feedback_url", "fb_item", "fb_type", "fb_comment", "fb_userid", "fb_rating", "fb_date", "fb_itemnumber",
    "leavefeedback_3_url", "leavefeedback_3_transid"};

class SimTable : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        sim->loadScenario(QStringLiteral("demo"));
        // One listing of the seller starts later: the rows only such a listing shows are checked on it.
        sim->updateState([](sim::World& w) {
            // A copy of the first demo item, so only what makes this listing different has to be
            // set. Additions go to the back, which keeps front() the demo's own item for the
            // copies below and for the tests.
            sim::SimItem scheduled = w.items.front();
            scheduled.itemnumber = QStringLiteral("9990001");
            // Bids and purchases copied from the demo item would contradict a listing that has not
            // started.
            scheduled.bidHistory.clear();
            scheduled.purchases.clear();
            // Runs from two to nine days after the world's clock, so it is still scheduled
            // whenever the page walk asks for it.
            scheduled.startsAt = w.now().addDays(2);
            scheduled.endsAt = scheduled.startsAt.addDays(7);
            w.items.push_back(scheduled);
            // And one ended listing was relisted already (as the scheduled one).
            sim::SimItem relisted = w.items.front();
            relisted.itemnumber = QStringLiteral("9990002");
            relisted.bidHistory.clear();
            relisted.purchases.clear();
            // A seven-day run that lies wholly in the past: it began nine days ago and ended two
            // days ago.
            relisted.startsAt = w.now().addDays(-9);
            relisted.endsAt = w.now().addDays(-2);
            // Points at the listing added just above, so the number leads to an item that exists
            // in this world.
            relisted.relistedAs = scheduled.itemnumber;
            w.items.push_back(relisted);
            // And one ended lot of the seller's holds a bid its bidder retracted.
            sim::SimItem lot = w.items.front();
            lot.itemnumber = QStringLiteral("9990003");
            // The format, quantity, reserve and winners are set outright because the copied item
            // may hold other values. What results is an ended auction of three pieces with no
            // reserve and no winners declared.
            lot.format = sim::ListingFormat::Auction;
            lot.quantity = 3;
            lot.reserveCents = 0;
            lot.declaredWinners.reset();
            lot.purchases.clear();
            lot.startsAt = w.now().addDays(-9);
            lot.endsAt = w.now().addDays(-2);
            // The amounts build on the starting bid, so both lie above it whatever the demo item
            // costs: from 1000 cents they are 1100 and 1200. Both dates fall inside the lot's run
            // of nine to two days ago. The demo world must hold at least two buyers.
            lot.bidHistory = {{w.buyers.at(0).userid, lot.startingbidCents + 100, w.now().addDays(-8)},
                              {w.buyers.at(1).userid, lot.startingbidCents + 200, w.now().addDays(-7)}};
            // back() is the later and higher of the two bids, so the lower one still stands beside
            // the retracted one.
            lot.bidHistory.back().withdrawal = sim::Withdrawal::Retracted;
            w.items.push_back(lot);
        });
        installServedTable();
    }
    // Posts the account that belongs to the site; whatever is neither eBay nor PayPal gets the
    // postal account. The reply is not looked at, so a refused sign-in can only show in the checks
    // of the pages that follow. The pages are fetched through Inet1 while a post runs on Inet9,
    // which works because the controls share their cookies.
    void signIn(Site site)
    {
        const sim::World w = sim->state();
        const QString userid = site == Site::Ebay ? w.sellerid : site == Site::PayPal ? w.paypalEmail : w.postalUserid;
        const QString pass = site == Site::Ebay ? w.password : site == Site::PayPal ? w.paypalPassword : w.postalPassword;
        // Percent-encoding keeps an & or = inside a value from splitting the form. Both values go
        // into one arg() call on purpose: with chained calls a + in the user id, encoded as %2B,
        // would have its %2 taken for the place of the password.
        inetPost(sim->siteUrl(site) + QStringLiteral("/signin"),
                 QStringLiteral("userid=%1&pass=%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(userid)),
                                                        QString::fromLatin1(QUrl::toPercentEncoding(pass))),
                 QString(), QString());
    }
};

// Works in two passes. The first gathers the declared keys and looks for those the program reads;
// the second fetches the pages and tries each declared row on them. Scoped traces name the site,
// path and key, since a failure inside the nested loops would otherwise not tell which row it came
// from.
TEST_F(SimTable, EveryRowThePagesDeclareIsInTheTableLeadsToAnAnsweringPageAndCutsAValueFromIt)
{
    QStringList served;
    for (const sim::PageInfo& page : sim->pages()) {
        for (const sim::VarsRow& row : page.rows)
            served.append(row.key);
    }
    // EXPECT goes on after a failure, so one run lists all missing keys. A key may be declared on
    // more than one page; being found once is enough.
    for (const char* key : kKeysTheProgramReads)
        EXPECT_TRUE(served.contains(QLatin1String(key))) << key;

    const QString itemnumber = sim->state().items.front().itemnumber;
    const QString scheduledItem = QStringLiteral("9990001");
    const QString relistedItem = QStringLiteral("9990002");
    // Counts the rows tried, so that the final comparison fails if the walk covered fewer rows
    // than the program has keys.
    int walked = 0;
    for (const sim::PageInfo& page : sim->pages()) {
        if (page.rows.empty())
            continue;
        SCOPED_TRACE((sim::siteName(page.site) + QLatin1Char(' ') + page.path).toStdString());
        if (page.signIn)
            signIn(page.site);
        // Taken after the sign-in and anew for each page, so that the placeholders are filled from
        // the state the sign-in left behind.
        const sim::World w = sim->state();
        // Turns a sample address into the normalized text of its page. The sample is taken by
        // value because replace() edits it in place. The closing bracket is part of what is
        // searched for, so [PASS] does not match inside [PASSWORD].
        const auto show = [&](QString sample) {
            const QString address = sim->siteUrl(page.site)
                                    + sample.replace(QStringLiteral("[ITEMNUMBER]"), itemnumber)
                                          .replace(QStringLiteral("[SCHEDULEDITEM]"), scheduledItem)
                                          .replace(QStringLiteral("[RELISTEDITEM]"), relistedItem)
                                          .replace(QStringLiteral("[WITHDRAWNLOT]"), QStringLiteral("9990003"))
                                          .replace(QStringLiteral("[USERID]"), w.sellerid)
                                          .replace(QStringLiteral("[PASSWORD]"), w.password)
                                          .replace(QStringLiteral("[PASS]"), w.ebayPass());
            return normalizehtml(inetGetText(*getnetform().Inet1, address));
        };
        // Fetched once and shared by the rows that name no sample of their own.
        const QString pageShown = show(page.sample);
        for (const sim::VarsRow& row : page.rows) {
            SCOPED_TRACE(row.key.toStdString());
            // A row whose values only some items show is checked on a page that shows them.
            const QString shown = row.sample.isEmpty() ? pageShown : show(row.sample);
            ++walked;
            // The program's own lookup finds the row as the page declares it, addresses filled in.
            for (int c = 1; c <= 5; ++c)
                EXPECT_EQ(getebayvar(row.key, c), sim->addresses().fill(row.col(c))) << c;
            // A row without markers has nothing to cut, so only its columns and addresses are
            // checked. For the others any non-empty value will do; the text itself is not compared
            // here.
            if (row.markers) {
                EXPECT_FALSE(parsepagevalue(shown, row.key).isEmpty()) << shown.toStdString();
            }
            for (const sim::VarsRow::Address& a : row.addresses) {
                QString address = getebayvar(row.key, a.col);
                // Has to be decided before the next line, which replaces the placeholder it looks
                // for. An address takes the item number in one of two ways: added at its end, or
                // put in the place of [ITEMNUMBER].
                const bool aboutItem = a.appendsItem || address.contains(QStringLiteral("[ITEMNUMBER]"));
                address = a.appendsItem ? address + itemnumber : address.replace(QStringLiteral("[ITEMNUMBER]"), itemnumber);
                // An error status would throw: the address answers, an item's address with a page
                // about the item.
                const QString answer = inetGetText(*getnetform().Inet1, address);
                if (aboutItem) {
                    EXPECT_TRUE(answer.contains(itemnumber)) << address.toStdString();
                }
            }
        }
    }
    EXPECT_GE(walked, static_cast<int>(std::size(kKeysTheProgramReads)));
}

// The world's clock is set rather than read, so the texts can be compared whole, weekday included.
// The page is fetched again after the clock moves, because a fetched page keeps the time it was
// made with.
TEST_F(SimTable, TheTimePageCarriesTheWorldsClockUnderTheTablesMarkers)
{
    sim->setEbayTime(QDateTime(QDate(2026, 3, 4), QTime(8, 15, 30), Qt::UTC));
    // The offset is in hours on top of eBay's time: 08:15:30 plus 8 gives the 16:15:30 expected
    // below, still on the same date.
    sim->setSiteOffset(QStringLiteral("UK"), 8);
    const QString page = normalizehtml(inetGetText(*getnetform().Inet1, sim->siteUrl(Site::Ebay) + QStringLiteral("/aw-cgi/eBayISAPI.dll?TimeShow")));
    EXPECT_EQ(parsepagevalue(page, QStringLiteral("time_ebay")), QStringLiteral("Wednesday Mar-04-2026 08:15:30"));
    EXPECT_EQ(parsepagevalue(page, QStringLiteral("time_uk")), QStringLiteral("Wednesday Mar-04-2026 16:15:30"));
    // 86400 seconds are exactly one day, so the date and weekday move on and the time of day
    // stays.
    sim->advanceClock(86400);
    const QString later = normalizehtml(inetGetText(*getnetform().Inet1, sim->siteUrl(Site::Ebay) + QStringLiteral("/aw-cgi/eBayISAPI.dll?TimeShow")));
    EXPECT_EQ(parsepagevalue(later, QStringLiteral("time_ebay")), QStringLiteral("Thursday Mar-05-2026 08:15:30"));
    // The page is eBay's: the vendor's address does not have it.
    EXPECT_THROW(inetGetText(*getnetform().Inet1, sim->baseUrl() + QStringLiteral("/aw-cgi/eBayISAPI.dll?TimeShow")), TransferError);
}

} // namespace
