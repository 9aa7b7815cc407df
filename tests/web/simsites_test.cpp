#include "simclient.h"
#include "webtestenv.h"

#include "sim/format.h"
#include "sim/scenario.h"
#include "sim/worldgen.h"

#include <QSet>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>

using namespace bm;
using namespace bm::webtest;
using sim::Site;

namespace {

QString enc(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The simulator playing the demo seller; pages are read through the program's own transfer layer.
class SimSites : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        sim->loadScenario(QStringLiteral("demo"));
        world = sim->state();
    }
    QString get(Site site, const QString& path)
    {
        return inetGetText(*getnetform().Inet1, sim->siteUrl(site) + path);
    }
    QString signIn(Site site, const QString& userid, const QString& password, const QString& returnTo)
    {
        return inetPost(sim->siteUrl(site) + QStringLiteral("/signin"),
                        QStringLiteral("userid=%1&pass=%2&ru=%3").arg(enc(userid), enc(password), enc(returnTo)),
                        QStringLiteral("simsignin.htm"), QStringLiteral("simsignedin.htm"));
    }
    const sim::SimItem& item(const char* title) const
    {
        for (const sim::SimItem& it : world.items) {
            if (it.title.startsWith(QLatin1String(title)))
                return it;
        }
        throw std::runtime_error(std::string("no item ") + title);
    }

    sim::World world;
};

TEST_F(SimSites, EachSiteKeepsItsOwnSessionAndItsOwnCookie)
{
    const struct {
        Site site;
        QString page;
        QString userid;
        QString password;
        QString shows;
    } sites[] = {
        {Site::Ebay, QStringLiteral("/myebay"), world.sellerid, world.password, QStringLiteral("Items I'm Selling")},
        {Site::PayPal, QStringLiteral("/summary"), world.paypalEmail, world.paypalPassword, QStringLiteral("Recent Activity")},
        {Site::Postal, QStringLiteral("/shipments"), world.postalUserid, world.postalPassword, QStringLiteral("Signed in as")},
    };
    for (const auto& s : sites) {
        SCOPED_TRACE(sim::siteName(s.site).toStdString());
        // Without a session the page is the site's sign-in form (PayPal's "Member Log In"), which
        // leads back to the page.
        QString page = get(s.site, s.page);
        const QString heading = s.site == Site::PayPal ? QStringLiteral("Member Log In") : QStringLiteral("Sign in to ") + sim::siteTitle(s.site);
        EXPECT_TRUE(page.contains(heading)) << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("name=\"ru\" value=\"%1\"").arg(s.page)));
        EXPECT_FALSE(page.contains(s.shows));
        // A wrong password opens nothing.
        page = signIn(s.site, s.userid, QStringLiteral("not the password"), s.page);
        EXPECT_TRUE(page.contains(QStringLiteral("The user ID or password you entered is not correct.")));
        EXPECT_FALSE(get(s.site, s.page).contains(s.shows));
        // The right one leads to the page, and the session holds for the requests after it.
        EXPECT_TRUE(signIn(s.site, s.userid, s.password, s.page).contains(s.shows));
        EXPECT_TRUE(get(s.site, s.page).contains(s.shows));
    }

    // Each site was sent its own cookie and no other: the hosts are apart as on the real web.
    sim->clearRequests();
    for (Site site : sim::kSites)
        get(site, QStringLiteral("/sim/echo"));
    std::map<QString, QString> cookies;
    for (const sim::LoggedRequest& r : sim->requests())
        cookies[r.site] = r.cookie;
    ASSERT_EQ(cookies.size(), sim::kSites.size());
    EXPECT_EQ(cookies[QStringLiteral("vendor")], QString());
    EXPECT_EQ(cookies[QStringLiteral("ups")], QString()) << "nobody signs in to UPS";
    EXPECT_EQ(cookies[QStringLiteral("fedex")], QString()) << "nobody signs in to FedEx";
    const std::set<QString> distinct{cookies[QStringLiteral("ebay")], cookies[QStringLiteral("paypal")],
                                     cookies[QStringLiteral("postal")]};
    EXPECT_EQ(distinct.size(), 3u);
    for (const QString& cookie : distinct)
        EXPECT_TRUE(cookie.startsWith(QStringLiteral("session="))) << cookie.toStdString();

    // Signing out of one site leaves the others signed in.
    get(Site::Ebay, QStringLiteral("/signout"));
    EXPECT_FALSE(get(Site::Ebay, QStringLiteral("/myebay")).contains(QStringLiteral("Items I'm Selling")));
    EXPECT_TRUE(get(Site::PayPal, QStringLiteral("/summary")).contains(QStringLiteral("Recent Activity")));
    // A sign-in returns only to a page of its own site.
    EXPECT_TRUE(signIn(Site::Ebay, world.sellerid, world.password, QStringLiteral("//elsewhere.example/x"))
                    .contains(QStringLiteral("Items I'm Selling")));
}

TEST_F(SimSites, TheDemoSellerHasEveryKindOfListingAndSale)
{
    EXPECT_EQ(world.sellerid, QStringLiteral("harborlight_finds"));
    EXPECT_GE(world.items.size(), 30u);
    EXPECT_GE(world.buyers.size(), 8u);
    std::map<sim::ItemState, int> auctions;
    int storeSold = 0;
    int multiSold = 0;
    for (const sim::SimItem& it : world.items) {
        const sim::ItemView v = world.view(it);
        if (it.format == sim::ListingFormat::Auction)
            ++auctions[v.state];
        else if (it.store && v.sold > 0)
            ++storeSold;
        else if (it.quantity > 1 && v.sold > 1)
            ++multiSold;
    }
    for (sim::ItemState state : {sim::ItemState::Running, sim::ItemState::Sold, sim::ItemState::Unsold, sim::ItemState::ReserveNotMet})
        EXPECT_GE(auctions[state], 2) << static_cast<int>(state);
    EXPECT_GE(storeSold, 2);
    EXPECT_GE(multiSold, 2);
    std::set<QString> buyers;
    for (const sim::SimSale& sale : world.sales())
        buyers.insert(sale.buyer);
    EXPECT_GE(buyers.size(), 6u);
    EXPECT_GE(world.payments().size(), 10u);
}

TEST_F(SimSites, ItemPagesShowTheWorldAsItIsNow)
{
    const sim::SimItem& nikon = item("Nikon F Photomic");
    QString page = withoutMarkers(get(Site::Ebay, QStringLiteral("/itm?item=") + nikon.itemnumber));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Nikon F Photomic FTn Body Chrome Serviced</h1>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Winning bidder: camera_doc (1,120)")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>Winning bid:</td><td><b>US $141.50</b>")));

    const sim::SimItem& omega = item("Omega Seamaster");
    EXPECT_TRUE(get(Site::Ebay, QStringLiteral("/itm?item=") + omega.itemnumber)
                    .contains(QStringLiteral("The reserve price was not met.")));

    // A store item: 25 pieces, 7 bought by four buyers.
    const sim::SimItem& strap = item("Replacement Leather Camera Strap");
    page = withoutMarkers(get(Site::Ebay, QStringLiteral("/itm?item=") + strap.itemnumber));
    EXPECT_TRUE(page.contains(QStringLiteral("18 available")));
    EXPECT_TRUE(page.contains(QStringLiteral("7 sold")));
    EXPECT_TRUE(page.contains(QStringLiteral("Store Inventory")));
    page = withoutMarkers(get(Site::Ebay, QStringLiteral("/bids?item=") + strap.itemnumber));
    EXPECT_EQ(page.count(QStringLiteral("US $12.95")), 4);
    EXPECT_TRUE(page.contains(
        QStringLiteral("<TD>gulfcoastgadgets</TD><TD>gulfcoastgadgets@example.net</TD><TD>US $12.95</TD><TD>3</TD>")));

    // A bid placed in the future shows only once its time has come.
    const sim::SimItem& lionel = item("Lionel 2046");
    EXPECT_EQ(get(Site::Ebay, QStringLiteral("/bids?item=") + lionel.itemnumber).count(QStringLiteral("<TR class=\"bid\">")), 4);
    sim->advanceClock(3 * 3600);
    EXPECT_EQ(get(Site::Ebay, QStringLiteral("/bids?item=") + lionel.itemnumber).count(QStringLiteral("<TR class=\"bid\">")), 5);

    EXPECT_TRUE(get(Site::Ebay, QStringLiteral("/itm?item=999")).contains(QStringLiteral("Invalid Item")));
}

TEST_F(SimSites, PagesServedAsFirstRenderedStillShowEveryChangeOfTheWorldMadeThroughTheServer)
{
    // Served as first rendered (for benchmarks), a page comes back as it was drawn until the world
    // changes; the clock moved through the server shows the bid placed in the future as before.
    sim->setServesPrerendered(true);
    const sim::SimItem& lionel = item("Lionel 2046");
    const QString bids = QStringLiteral("/bids?item=") + lionel.itemnumber;
    const QString first = get(Site::Ebay, bids);
    EXPECT_EQ(first.count(QStringLiteral("<TR class=\"bid\">")), 4);
    EXPECT_EQ(get(Site::Ebay, bids), first);
    sim->advanceClock(3 * 3600);
    EXPECT_EQ(get(Site::Ebay, bids).count(QStringLiteral("<TR class=\"bid\">")), 5);
    sim->updateState([&](sim::SimState& w) {
        for (sim::SimItem& it : w.items) {
            if (it.itemnumber == lionel.itemnumber)
                it.title = QStringLiteral("Renamed Lionel");
        }
    });
    EXPECT_TRUE(get(Site::Ebay, QStringLiteral("/itm?item=") + lionel.itemnumber).contains(QStringLiteral("Renamed Lionel")));
    sim->setServesPrerendered(false);
}

TEST_F(SimSites, TheSellersOwnPagesListSalesPaymentsAndFees)
{
    signIn(Site::Ebay, world.sellerid, world.password, QStringLiteral("/myebay"));
    const QString myEbay = get(Site::Ebay, QStringLiteral("/myebay"));
    const qsizetype selling = myEbay.indexOf(QStringLiteral("Items I'm Selling"));
    const qsizetype sold = myEbay.indexOf(QStringLiteral("Items I've Sold"));
    const qsizetype unsold = myEbay.indexOf(QStringLiteral("Unsold Items"));
    const qsizetype fees = myEbay.indexOf(QStringLiteral("Seller Fees"));
    ASSERT_TRUE(selling >= 0 && selling < sold && sold < unsold && unsold < fees);
    for (const sim::SimItem& it : world.items) {
        SCOPED_TRACE(it.title.toStdString());
        const qsizetype at = myEbay.indexOf(QStringLiteral(">%1</a>").arg(it.title.toHtmlEscaped()));
        switch (world.view(it).state) {
        case sim::ItemState::Running:
            EXPECT_TRUE(at > selling && at < sold);
            break;
        case sim::ItemState::Sold:
            EXPECT_TRUE(at > sold && at < unsold);
            break;
        case sim::ItemState::Unsold:
        case sim::ItemState::ReserveNotMet:
            EXPECT_TRUE(at > unsold && at < fees);
            break;
        case sim::ItemState::Scheduled:
            break;
        }
    }
    const auto soldRow = [&](const char* title) {
        const qsizetype at = myEbay.indexOf(QLatin1String(title), sold);
        return myEbay.mid(at, myEbay.indexOf(QStringLiteral("</tr>"), at) - at);
    };
    EXPECT_TRUE(soldRow("Nikon F Photomic").endsWith(QStringLiteral("<td>Paid</td>")));
    EXPECT_TRUE(soldRow("Set of 6 Depression Glass").endsWith(QStringLiteral("<td>Awaiting payment</td>")));
    EXPECT_TRUE(soldRow("Sheaffer Snorkel").endsWith(QStringLiteral("<td>Awaiting checkout</td>")));
    std::int64_t feeTotal = 0;
    for (const sim::SimFee& fee : world.fees())
        feeTotal += fee.cents;
    EXPECT_TRUE(myEbay.contains(QStringLiteral("Total fees</td><td>US $%1</td>").arg(sim::moneyText(feeTotal))));

    // PayPal: each payment with its gross and fee; the Nikon's is 141.50 + 12.00 shipping + 2.30
    // insurance = 155.80, fee 2.9% + 0.30 = 4.82. A money order is no PayPal payment.
    signIn(Site::PayPal, world.paypalEmail, world.paypalPassword, QStringLiteral("/summary"));
    const QString summary = get(Site::PayPal, QStringLiteral("/summary"));
    for (const sim::SimPayment& p : world.payments())
        EXPECT_TRUE(summary.contains(QStringLiteral("/cgi-bin/details?cmd=_view-a-trans&amp;id=%1").arg(p.transid)))
            << p.transid.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("<td>$155.80 USD</td><td>-$4.82 USD</td><td>$150.98 USD</td>")));
    const sim::SimItem& tonka = item("1960s Tonka");
    EXPECT_TRUE(soldRow("1960s Tonka").endsWith(QStringLiteral("<td>Paid</td>")));
    EXPECT_FALSE(summary.contains(sim::paypalTransidFor(tonka.itemnumber, QStringLiteral("tinpot_collector"))));
    const QString details = get(Site::PayPal, QStringLiteral("/cgi-bin/details?cmd=_view-a-trans&id=")
                                                  + sim::paypalTransidFor(item("Nikon F Photomic").itemnumber, QStringLiteral("camera_doc")));
    EXPECT_TRUE(details.contains(QStringLiteral("Raymond Okafor<br>77 Linden St Apt 3B<br>Somerville, MA 02143<br>United States")));
    EXPECT_TRUE(details.contains(QStringLiteral("Insurance:</td><td class=\"pp-insurance\"><b>$2.30 USD</b></td>")));

    // The postal service lists the paid sales to ship, with the buyers' addresses.
    signIn(Site::Postal, world.postalUserid, world.postalPassword, QStringLiteral("/shipments"));
    const QString shipments = get(Site::Postal, QStringLiteral("/shipments"));
    qsizetype itemsPaid = 0;
    for (const sim::SimPayment& p : world.payments()) {
        if (p.status != QLatin1String("Refunded"))
            itemsPaid += std::count_if(p.lines.begin(), p.lines.end(), [](const sim::SimPaymentLine& l) { return !l.itemnumber.isEmpty(); });
    }
    EXPECT_EQ(shipments.count(QStringLiteral("<tr><td>1102")), itemsPaid);
    EXPECT_TRUE(shipments.contains(QStringLiteral("45 Chapel St, Burlington VT")));
}

// The postal service's postage calculator answers the query the Shipping Calculator sends (every
// value percent-encoded) with its rates, and says what is wrong with a query it cannot answer.
TEST_F(SimSites, ThePostageCalculatorAnswersAQueryAndNamesWhatIsWrong)
{
    const QString rates =
        get(Site::Postal, QStringLiteral("/speed.asp?length=&height=&width=&MT=2&M=0&P=1&O=4&OZ=10001&DZ=90012&x=28&y=8"));
    EXPECT_TRUE(rates.contains(QStringLiteral("From ZIP Code 10001 to ZIP Code 90012, 1 lb 4 oz, zone 9")));
    EXPECT_TRUE(rates.contains(QStringLiteral("<tr><td>Priority Mail</td><td>$23.65</td></tr>")));
    EXPECT_TRUE(rates.contains(QStringLiteral("<tr><td>Media Mail</td><td>$9.69</td></tr>")));
    EXPECT_FALSE(rates.contains(QStringLiteral("First-Class"))) << "over a pound";
    const QString large =
        get(Site::Postal, QStringLiteral("/speed.asp?length=&height=&width=&MT=7&M=0&P=1&O=4&OZ=10001&DZ=90012&x=28&y=8"));
    EXPECT_TRUE(large.contains(QStringLiteral("<tr><td>Priority Mail</td><td>$46.15</td></tr>")));

    const QString wrong =
        get(Site::Postal, QStringLiteral("/speed.asp?length=&height=&width=&MT=2&M=0&P=1%20lb&O=&OZ=10001&DZ=9001&x=28&y=8"));
    EXPECT_TRUE(wrong.contains(QStringLiteral("Please enter a valid 5-digit destination ZIP Code.")));
    EXPECT_TRUE(wrong.contains(QStringLiteral("Please enter a weight of whole pounds and ounces (0 to 15).")));
    EXPECT_FALSE(wrong.contains(QStringLiteral("Priority Mail")));
}

// The pages say Windows-1252. Its characters beyond Latin-1 (curly quotes, dashes, the euro sign)
// came out as "?", so a title with them never read back as the world holds it; a character that
// Windows-1252 lacks is sent as a numeric reference, as the real sites do.
TEST_F(SimSites, TitlesWithWindows1252PunctuationReadBackWhole)
{
    const QString title = QStringLiteral("Fenton \u201CHobnail\u201D Vase \u2013 Caf\u00E9 \u201950s \u20AC12 \u2191");
    sim->loadScenarioJson(QStringLiteral(R"({"items": [{"itemnumber": "4401", "title": "%1", "startingbid": "1.00",
                                           "starts": "-1d", "ends": "+1d"}]})")
                              .arg(title)
                              .toUtf8());
    const QString page = get(Site::Ebay, QStringLiteral("/itm?item=4401"));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Fenton \u201CHobnail\u201D Vase \u2013 Caf\u00E9 \u201950s \u20AC12 &#8593;</h1>")))
        << page.toStdString();
}

TEST_F(SimSites, FailureSwitchesActOnOneRouteOfOneSiteOrOnAWholeSite)
{
    const QString item = QStringLiteral("/itm?item=") + world.items.front().itemnumber;
    const QString title = world.items.front().title;
    const struct {
        sim::PageMode mode;
        bool fails;
        const char* shows;
    } cases[] = {
        {sim::PageMode::Missing, true, ""},
        {sim::PageMode::Down, true, ""},
        {sim::PageMode::Maintenance, false, "eBay is temporarily unavailable"},
        {sim::PageMode::Short, false, ""},
        {sim::PageMode::Garbage, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sim::pageModeName(c.mode).toStdString());
        sim->setFailure(Site::Ebay, QStringLiteral("/itm"), c.mode);
        if (c.fails) {
            EXPECT_THROW(get(Site::Ebay, item), TransferError);
        } else {
            const QString page = get(Site::Ebay, item);
            EXPECT_FALSE(page.contains(title));
            EXPECT_TRUE(page.contains(QLatin1String(c.shows)));
            if (c.mode == sim::PageMode::Short) {
                EXPECT_EQ(page.size(), 10);
            }
        }
        // Other routes of the site, and the same route elsewhere, answer as before.
        EXPECT_TRUE(get(Site::Ebay, QStringLiteral("/bids") + item.mid(4)).contains(QStringLiteral("Bid History")));
        EXPECT_EQ(inetGetText(*getnetform().Inet1, sim->siteUrl(Site::PayPal) + QStringLiteral("/sim/echo")).left(10),
                  QStringLiteral("method=GET"));
    }
    sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Normal);
    EXPECT_TRUE(get(Site::Ebay, item).contains(title));

    // The vendor down: every page of its site fails, the other sites and the control route answer.
    sim->setFailure(Site::Vendor, QStringLiteral("*"), sim::PageMode::Down);
    for (const char* path : {"/needvars.cfg", "/ebayvars3.dat", "/update.htm", "/Help/Internetsettings.htm"})
        EXPECT_THROW(get(Site::Vendor, QLatin1String(path)), TransferError) << path;
    EXPECT_TRUE(get(Site::Ebay, item).contains(title));
    EXPECT_EQ(simRequest("GET", sim->baseUrl() + QStringLiteral("/sim/control")).status, 200);

    // A counted switch fails that many answers of its route, then the page comes through again.
    sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Garbage, QString(), 2);
    EXPECT_FALSE(get(Site::Ebay, item).contains(title));
    EXPECT_TRUE(get(Site::Ebay, QStringLiteral("/bids") + item.mid(4)).contains(QStringLiteral("Bid History")));
    EXPECT_FALSE(get(Site::Ebay, item).contains(title));
    EXPECT_TRUE(get(Site::Ebay, item).contains(title));
    EXPECT_TRUE(get(Site::Ebay, item).contains(title));

    // A scenario sets its own switches, and loading another puts them back.
    sim->loadScenarioJson("{\"failures\": [{\"site\": \"ebay\", \"path\": \"/\", \"mode\": \"maintenance\"}]}");
    EXPECT_TRUE(get(Site::Ebay, QStringLiteral("/")).contains(QStringLiteral("eBay is temporarily unavailable")));
    EXPECT_NO_THROW(get(Site::Vendor, QStringLiteral("/needvars.cfg")));
    sim->loadScenario(QStringLiteral("demo"));
    EXPECT_TRUE(get(Site::Ebay, QStringLiteral("/")).contains(QStringLiteral("Welcome to eBay")));
}

TEST(SimScenario, AScenarioThatCannotBeReadIsRefusedWithItsPlaceAndTheWorldStays)
{
    sim::Server server;
    server.loadScenario(QStringLiteral("demo"));
    const QString good = QString::fromUtf8(sim::scenarioText(QStringLiteral("demo")));
    const QString twoBuyers = QStringLiteral(
        R"("buyers": [{"userid": "b1", "email": "b1@example.net", "name": "B One", "street": "1 A St", "city": "X", "zip": "1"},
                      {"userid": "b2", "email": "b2@example.net", "name": "B Two", "street": "2 A St", "city": "X", "zip": "2"}])");
    const struct {
        const char* name;
        QString json;
        const char* message;
    } cases[] = {
        {"not JSON", QStringLiteral("{\"items\": ["), "not JSON"},
        {"unknown field", QStringLiteral("{\"items\": [{\"itemnumber\": \"1\", \"titel\": \"x\"}]}"),
         "items[0]: unknown field \"titel\""},
        {"unknown bidder",
         QString(good).replace(QStringLiteral("{\"bidder\": \"camera_doc\", \"amount\": \"24.99\""),
                               QStringLiteral("{\"bidder\": \"nobody_here\", \"amount\": \"24.99\"")),
         "items[0].bids[0].bidder: \"nobody_here\" is not among the buyers"},
        {"an amount as a number", QString(good).replace(QStringLiteral("\"startingbid\": \"24.99\""), QStringLiteral("\"startingbid\": 24.99")),
         "items[0].startingbid: not a text"},
        {"a bad amount", QString(good).replace(QStringLiteral("\"startingbid\": \"24.99\""), QStringLiteral("\"startingbid\": \"24,99\"")),
         "items[0].startingbid: \"24,99\" is not an amount"},
        {"a bad time", QString(good).replace(QStringLiteral("\"ends\": \"+2d3h\""), QStringLiteral("\"ends\": \"+2x\"")),
         "items[0].ends: \"+2x\" is not a time"},
        {"an item twice", QString(good).replace(QStringLiteral("110245780102"), QStringLiteral("110245780101")),
         "the item number 110245780101 is there twice"},
        {"more bought than there is", QString(good).replace(QStringLiteral("\"quantity\": 25"), QStringLiteral("\"quantity\": 2")),
         "more pieces bought than the item has"},
        // 1e300 went through a conversion to a 64-bit integer that it overflows (undefined behaviour;
        // -fsanitize=float-cast-overflow stops there).
        {"a count beyond any whole number",
         QString(good).replace(QStringLiteral("\"quantity\": 25"), QStringLiteral("\"quantity\": 1e300")),
         "items[27].quantity: not a whole number from 1 to 100000"},
        {"a count with a fraction",
         QString(good).replace(QStringLiteral("\"quantity\": 25"), QStringLiteral("\"quantity\": 2.5")),
         "items[27].quantity: not a whole number from 1 to 100000"},
        {"a checkout of no item", QString(good).replace(QStringLiteral("{\"item\": \"110245770201\""), QStringLiteral("{\"item\": \"42\"")),
         "checkouts[0].item: no item 42"},
        // A checkout by someone who did not buy the item was dropped without a word: the winner stayed
        // "Awaiting checkout" and the payment went nowhere.
        {"a checkout by a bidder who did not win",
         QString(good).replace(QStringLiteral("{\"item\": \"110245770201\", \"buyer\": \"camera_doc\""),
                               QStringLiteral("{\"item\": \"110245770201\", \"buyer\": \"vintagevault77\"")),
         "checkouts[0].buyer: \"vintagevault77\" did not buy item 110245770201"},
        {"a checkout of an auction whose reserve was not met",
         QString(good).replace(QStringLiteral("{\"item\": \"110245770201\", \"buyer\": \"camera_doc\""),
                               QStringLiteral("{\"item\": \"110245760401\", \"buyer\": \"ridge_runner_88\"")),
         "checkouts[0].buyer: \"ridge_runner_88\" did not buy item 110245760401"},
        {"a checkout of a fixed-price item by someone who bought none",
         QString(good).replace(QStringLiteral("{\"item\": \"110245750501\", \"buyer\": \"camera_doc\""),
                               QStringLiteral("{\"item\": \"110245750501\", \"buyer\": \"northwoods_angler\"")),
         "checkouts[9].buyer: \"northwoods_angler\" did not buy item 110245750501"},
        // A record of an auction that sold to nobody says so; said of a sale, it would hide the sale.
        {"a sold auction's checkout marked as of an auction that sold to nobody",
         QString(good).replace(QStringLiteral("{\"item\": \"110245770201\", \"buyer\": \"camera_doc\""),
                               QStringLiteral("{\"item\": \"110245770201\", \"buyer\": \"camera_doc\", \"unsold\": true")),
         "checkouts[0].unsold: item 110245770201 is no auction that sold to nobody"},
        {"typed lines beside a city",
         QString(good).replace(QStringLiteral("{\"item\": \"110245770201\", \"buyer\": \"camera_doc\""),
                               QStringLiteral("{\"item\": \"110245770201\", \"buyer\": \"camera_doc\", \"shipTo\": {\"name\": \"A\", \"city\": \"X\", \"lines\": [\"1 A St\"]}")),
         "checkouts[0].shipTo.lines: typed lines stand in place of the street and the city"},
        {"a checkout address with a street and no city",
         QString(good).replace(QStringLiteral("{\"item\": \"110245770201\", \"buyer\": \"camera_doc\""),
                               QStringLiteral("{\"item\": \"110245770201\", \"buyer\": \"camera_doc\", \"shipTo\": {\"name\": \"A\", \"street\": \"1 A St\", \"zip\": \"1\"}")),
         "checkouts[0].shipTo: an address without a city"},
        {"an item of one piece found by its number alone",
         QString(good).replace(QStringLiteral("\"startingbid\": \"24.99\""), QStringLiteral("\"startingbid\": \"24.99\", \"checkoutByItem\": true")),
         "items[0].checkoutByItem: an item of one piece is found by its number anyway"},
        {"a winners table of an auction of one piece",
         QString(good).replace(QStringLiteral("\"startingbid\": \"24.99\""), QStringLiteral("\"startingbid\": \"24.99\", \"winners\": []")),
         "items[0].winners: only a multi-quantity auction has a winners table"},
        // Listed out of their time order, a sold-out item "ended" before its last purchase was made.
        {"purchases out of their time order",
         QStringLiteral(R"({%1, "items": [{"itemnumber": "5", "title": "x", "format": "fixed", "price": "1.00", "quantity": 2,
                           "starts": "-5d", "ends": "+5d", "purchases": [{"buyer": "b1", "at": "-1d"}, {"buyer": "b2", "at": "-3d"}]}]})")
             .arg(twoBuyers),
         "items[0].purchases[1].at: before the purchase listed before it"},
        {"bids out of their time order",
         QStringLiteral(R"({%1, "items": [{"itemnumber": "5", "title": "x", "startingbid": "1.00", "starts": "-5d", "ends": "+5d",
                           "bids": [{"bidder": "b1", "amount": "2.00", "at": "-1d"}, {"bidder": "b2", "amount": "3.00", "at": "-3d"}]}]})")
             .arg(twoBuyers),
         "items[0].bids[1].at: before the bid listed before it"},
        // The control route refused a version that is no number; a scenario took it into the update page.
        {"a version that is no number", QStringLiteral(R"({"vendor": {"version": "newest</strong>"}})"),
         "vendor.version: \"newest</strong>\" is not a version such as \"5.62\""},
        {"an unknown site", QStringLiteral("{\"failures\": [{\"site\": \"bank\", \"path\": \"*\", \"mode\": \"down\"}]}"),
         "failures[0]: no site \"bank\""},
        {"an unknown page", QStringLiteral("{\"failures\": [{\"site\": \"ebay\", \"path\": \"/nothing\", \"mode\": \"down\"}]}"),
         "failures[0]: eBay has no page \"/nothing\""},
        {"an unknown failure", QStringLiteral("{\"failures\": [{\"site\": \"ebay\", \"path\": \"/itm\", \"mode\": \"flaky\"}]}"),
         "failures[0]: no failure \"flaky\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            server.loadScenarioJson(c.json.toUtf8(), QStringLiteral("test"));
            ADD_FAILURE() << "loaded";
        } catch (const sim::ScenarioError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.message))) << e.what();
        }
        EXPECT_EQ(server.state().sellerid, QStringLiteral("harborlight_finds"));
        EXPECT_EQ(server.state().items.size(), 37u);
    }
    // A name with a "%1" in it took the byte offset in its place, naming another file.
    try {
        server.loadScenarioJson("{\"items\": [", QStringLiteral("/tmp/100%1.json"));
        ADD_FAILURE() << "loaded";
    } catch (const sim::ScenarioError& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("scenario /tmp/100%1.json is damaged: not JSON ("))) << e.what();
        EXPECT_TRUE(message.endsWith(QStringLiteral(" at byte 11)"))) << e.what();
    }
    EXPECT_THROW(server.loadScenario(QStringLiteral("no-such-scenario")), sim::ScenarioError);
    EXPECT_THROW(server.loadScenario(QStringLiteral("/no/such/file.json")), sim::ScenarioError);
}

} // namespace

namespace {

// The seller whose pages show what eBay's show besides the everyday: each state the refresh reads is
// on a page, written as eBay writes it.
class VariedSeller : public SimSites
{
protected:
    void SetUp() override
    {
        SimSites::SetUp();
        sim->loadScenario(QStringLiteral("varied"));
        world = sim->state();
        signIn(Site::Ebay, world.sellerid, world.password, QStringLiteral("/myebay"));
    }
    QString page(const char* path, const char* item)
    {
        return withoutMarkers(get(Site::Ebay, QStringLiteral("%1?item=%2").arg(QLatin1String(path), QLatin1String(item))));
    }
};

TEST_F(VariedSeller, ShowsEveryPageStateTheRefreshReads)
{
    const QString list = withoutMarkers(get(Site::Ebay, QStringLiteral("/sellerlist?user=") + world.sellerid));
    // Amounts and counts with their thousands separator; a lot without bids at its starting price.
    EXPECT_TRUE(list.contains(QStringLiteral("\u00A31,250.00"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("(12,500)")));
    const auto row = [&list](const char* item) {
        const qsizetype at = list.indexOf(QLatin1String(item));
        return at < 0 ? QString() : list.mid(at, list.indexOf(QStringLiteral("</TR>"), at) - at);
    };
    EXPECT_EQ(row("120300000105").count(QStringLiteral("\u00A315.00")), 2) << row("120300000105").toStdString();
    // A piece sold at a best offer names its buyer and the price agreed.
    EXPECT_TRUE(row("120300000108").contains(QStringLiteral("po_box_pete")));
    EXPECT_TRUE(row("120300000108").contains(QStringLiteral("\u00A370.00")));
    // Another member's item stands apart, after the seller's own rows.
    const qsizetype watching = list.indexOf(QStringLiteral("Items I'm Watching"));
    ASSERT_GE(watching, 0);
    EXPECT_GT(list.indexOf(QStringLiteral("120300000109")), watching);
    EXPECT_TRUE(list.contains(QStringLiteral("Items found: 16 ")));
    // A seller of the British site: pounds, and times day first in the zone of London.
    static const QRegularExpression britishTime(QStringLiteral("\\d\\d-[A-Z][a-z]{2}-\\d\\d \\d\\d:\\d\\d:\\d\\d (GMT|BST)"));
    EXPECT_TRUE(row("120300000101").contains(britishTime)) << row("120300000101").toStdString();

    // The count of bids written word first, "Bids: 2"; a lot counts its bidders, not its bids. The
    // demo seller's pages write them count first.
    EXPECT_TRUE(page("/itm", "120300000101").contains(QStringLiteral(">Bids: 1</a>")));
    EXPECT_TRUE(page("/itm", "120300000102").contains(QStringLiteral(">Bids: 2</a>")));
    EXPECT_TRUE(page("/itm", "120300000104").contains(QStringLiteral(">Bidders: 3</a>")));
    // Titles as written, beyond Windows-1252 too.
    EXPECT_TRUE(page("/itm", "120300000101").contains(QStringLiteral("N\u00FCrnberg Tin Toy Zeppelin \u2191 Caf\u00E9")));

    // Four bids, three winners: a bidder who raised a bid wins once; the table lists winners only.
    const QString lot = page("/bids", "120300000104");
    EXPECT_EQ(lot.count(QStringLiteral("<TR class=\"winner\">"), Qt::CaseInsensitive), 3) << lot.toStdString();
    // A store purchase at a best offer, shipped to a ZIP of its own; the thousands in the quantity left.
    const QString tapers = page("/bids", "120300000107");
    EXPECT_TRUE(tapers.contains(QStringLiteral("\u00A33.90 (Best Offer)")));
    EXPECT_TRUE(tapers.contains(QStringLiteral("06340")));
    EXPECT_TRUE(tapers.contains(QStringLiteral("1,441")));
    // The newest purchase first.
    EXPECT_LT(tapers.indexOf(QStringLiteral("leeds_lamps")), tapers.indexOf(QStringLiteral("kiln_and_cone")));

    // A sale with no checkout record; an address abroad of four lines, one at home of three.
    EXPECT_TRUE(page("/checkout", "120300000103&transid=0").contains(QStringLiteral("There is no checkout record")));
    EXPECT_TRUE(page("/checkout", "120300000104&transid=000104503")
                    .contains(QStringLiteral("MIN-JUN PARK<BR>45 HAEUNDAE-RO<BR>APT 1203<BR>BUSAN 48094<BR>SOUTH KOREA")));
}

// A buyer's address is the sale's: a buyer without one, a purchase without a ZIP, two sales of one
// buyer shipping to two places; a checkout page may name the buyer in other letters, or another
// member; an auction that sold to nobody may still stand with a checkout record.
TEST_F(VariedSeller, AddressesAndCheckoutRecordsAreTheSalesOwn)
{
    const QString tapers = page("/bids", "120300000107");
    const qsizetype drifter = tapers.indexOf(QStringLiteral("no_fixed_abode"));
    ASSERT_GE(drifter, 0);
    const QString drifterRow = tapers.mid(drifter, tapers.indexOf(QStringLiteral("</TR>"), drifter) - drifter);
    EXPECT_TRUE(drifterRow.endsWith(QStringLiteral("<TD>2</TD><TD></TD>"))) << drifterRow.toStdString();

    const struct {
        const char* address;
        const char* shows;
    } cases[] = {
        // harbor_hattie's lot ships home, her tapers to a box of their own.
        {"120300000104&transid=000104502", "HARRIET VANCE<BR>12 QUAY RD<BR>UNIT 4<BR>MYSTIC CT 06355<BR>USA"},
        {"120300000107&transid=000107003", "HARRIET VANCE<BR>PO BOX 88<BR>NOANK CT 06340<BR>USA"},
        {"120300000108&transid=0", "Buyer:</td><td>PO_Box_Pete</td>"},
        {"120300000114&transid=0", "Buyer:</td><td>harbor_hattie</td>"},
        {"120300000111&transid=0", "Buyer:</td><td>gull_cottage</td>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QString shown = page("/checkout", c.address);
        EXPECT_TRUE(shown.contains(QLatin1String(c.shows))) << shown.toStdString();
    }
    // A record of an auction that sold to nobody makes no sale and no payment.
    const sim::World w = sim->state();
    for (const sim::SimSale& sale : w.sales())
        EXPECT_NE(sale.itemnumber, QStringLiteral("120300000111"));
    for (const sim::SimPayment& payment : w.payments()) {
        for (const sim::SimPaymentLine& line : payment.lines)
            EXPECT_NE(line.itemnumber, QStringLiteral("120300000111"));
    }
}

// Checkouts that disagree with their tables as eBay's do: a table's ZIP of its own beside the
// checkout's address (written as the buyer typed it), an address in lines of the buyer's own, the latest of a buyer's two records, a checkout found by the item alone, a page
// of the buyer alone, a ZIP without an address, another PayPal payment named by the table, a record
// of another member's item.
TEST_F(VariedSeller, CheckoutsDisagreeWithTheirTablesAsEbaysDo)
{
    const QString tapers = page("/bids", "120300000107");
    const QString buttons = page("/bids", "120300000112");
    const auto rowOf = [](const QString& table, const char* buyer) {
        const qsizetype at = table.indexOf(QLatin1String(buyer));
        return at < 0 ? QString() : table.mid(at, table.indexOf(QStringLiteral("</TR>"), at) - at);
    };
    EXPECT_TRUE(rowOf(tapers, "leeds_lamps").contains(QStringLiteral("LS11 5PS"))) << tapers.toStdString();
    EXPECT_TRUE(rowOf(buttons, "gull_cottage").contains(QStringLiteral("06379"))) << buttons.toStdString();
    EXPECT_TRUE(rowOf(buttons, "kiln_and_cone").contains(QStringLiteral("28803")));
    EXPECT_TRUE(page("/bids", "120300000116").contains(QStringLiteral("5PT90210KN0116001")));

    const struct {
        const char* address;
        const char* shows;
        const char* notShown;
    } cases[] = {
        {"120300000107&transid=000107004", "8 Minster Gate<BR>York YO1 7HH<BR>United Kingdom", "LS11"},
        {"120300000107&transid=000107001", "OWEN MARSH<BR>5 KILN YARD<BR>ASHEVILLE NC 28806<BR>USA", "88 POTTERY"},
        {"120300000115&transid=0", "Buyer:</td><td>nurnberg_tin</td>", "There is no sale"},
        {"120300000116&transid=000116001", "Ship to: PETE DUNMORE</td>", "5PT90210KN0116001"},
        {"120300000116&transid=000116001", "PayPal transaction:", "99603"},
        {"120300000108&transid=0", "ZIP code:</td><td>99603</td>", "HOMER"},
        {"120300000117&transid=0", "MIN-JUN PARK<BR>HAEUNDAE-RO 45, APT 1203<BR>BUSAN 48094<BR>SOUTH KOREA", "45 HAEUNDAE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QString shown = page("/checkout", c.address);
        EXPECT_TRUE(shown.contains(QLatin1String(c.shows))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QLatin1String(c.notShown)));
    }
    // The buyer paid once for the sale checked out twice; the other member's item makes no sale.
    const sim::World w = sim->state();
    int payments = 0;
    for (const sim::SimPayment& payment : w.payments())
        for (const sim::SimPaymentLine& line : payment.lines)
            payments += line.itemnumber == QLatin1String("120300000107") && payment.buyer == QLatin1String("kiln_and_cone");
    EXPECT_EQ(payments, 1);
    for (const sim::SimSale& sale : w.sales())
        EXPECT_NE(sale.itemnumber, QStringLiteral("120300000109"));
}

// Prices as the site shows them: a lot without bids at a price of its own, purchases at a price the
// seller revised, a piece sold below the price its listing still shows on the list.
TEST_F(VariedSeller, PricesAreTheOnesTheSiteShowsNotTheListingsOwn)
{
    const QString list = withoutMarkers(get(Site::Ebay, QStringLiteral("/sellerlist?user=") + world.sellerid));
    const auto row = [&list](const char* item) {
        const qsizetype at = list.indexOf(QLatin1String(item));
        return at < 0 ? QString() : list.mid(at, list.indexOf(QStringLiteral("</TR>"), at) - at);
    };
    EXPECT_TRUE(row("120300000106").contains(QStringLiteral("<TD>\u00A319.50</TD><TD>\u00A318.00</TD>"))) << row("120300000106").toStdString();
    EXPECT_TRUE(row("120300000114").contains(QStringLiteral("<TD>\u00A365.00</TD>"))) << row("120300000114").toStdString();
    EXPECT_TRUE(page("/itm", "120300000114").contains(QStringLiteral("Sold for:</td><td><b>\u00A360.00</b>")));
    const QString tapers = page("/bids", "120300000107");
    EXPECT_TRUE(tapers.contains(QStringLiteral("<TD>\u00A34.25</TD><TD>12</TD>"))) << tapers.toStdString();
    EXPECT_TRUE(tapers.contains(QStringLiteral("<TD>\u00A34.50</TD><TD>5</TD>")));
}

// A lot's winners table as the page lists it, not as its bids would make it.
TEST_F(VariedSeller, LotWinnersAreListedAsThePageDeclaresThem)
{
    const QString buttons = page("/bids", "120300000112");
    const qsizetype first = buttons.indexOf(QStringLiteral("gull_cottage"));
    const qsizetype second = buttons.indexOf(QStringLiteral("kiln_and_cone"));
    const qsizetype third = buttons.indexOf(QStringLiteral("busan_collects"));
    ASSERT_GE(first, 0);
    // Listed above a higher bidder; a winner without a transaction; a bidder without a piece while
    // one of the three was left; three listed, two bids.
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    const QString winner = buttons.mid(second, buttons.indexOf(QStringLiteral("</TR>"), second) - second);
    EXPECT_TRUE(winner.contains(QStringLiteral("<TD>1</TD><TD></TD>"))) << winner.toStdString();
    const QString outbid = buttons.mid(third, buttons.indexOf(QStringLiteral("</TR>"), third) - third);
    EXPECT_TRUE(outbid.contains(QStringLiteral("<TD>0</TD><TD></TD>"))) << outbid.toStdString();
    EXPECT_EQ(buttons.count(QStringLiteral("<TR class=\"winner\">"), Qt::CaseInsensitive), 3);
    // Every piece sold at the lowest bid of a winner who bid.
    const sim::World w = sim->state();
    int sold = 0;
    for (const sim::SimSale& sale : w.sales()) {
        if (sale.itemnumber != QLatin1String("120300000112"))
            continue;
        ++sold;
        EXPECT_EQ(sale.priceCents, 2600) << sale.buyer.toStdString();
    }
    EXPECT_EQ(sold, 2);

    // An ended lot with a bid and an empty table: nobody bought.
    const QString bells = page("/bids", "120300000113");
    EXPECT_EQ(bells.count(QStringLiteral("<TR class=\"winner\">"), Qt::CaseInsensitive), 0) << bells.toStdString();
    for (const sim::SimSale& sale : w.sales())
        EXPECT_NE(sale.itemnumber, QStringLiteral("120300000113"));
}

// One page of the seller's list fails while the others answer; eBay sites abroad write their own
// currency and time.
TEST_F(VariedSeller, OnePageOfTheSellersListFailsAloneAndSitesAbroadWriteTheirOwnForms)
{
    EXPECT_EQ(simRequest("POST", sim->baseUrl() + QStringLiteral("/sim/control/failure?site=ebay&path=/sellerlist&mode=garbage&page=2")).status,
              200);
    const QString paged = QStringLiteral("/sellerlist?user=%1&period=30&rows=5&page=").arg(world.sellerid);
    EXPECT_TRUE(get(Site::Ebay, paged + QStringLiteral("1")).contains(QStringLiteral("Items found")));
    EXPECT_FALSE(get(Site::Ebay, paged + QStringLiteral("2")).contains(QStringLiteral("Items found")));
    EXPECT_TRUE(get(Site::Ebay, paged + QStringLiteral("3")).contains(QStringLiteral("Items found")));
    EXPECT_EQ(simRequest("POST", sim->baseUrl() + QStringLiteral("/sim/control/failure?site=ebay&path=/sellerlist&mode=garbage&page=0")).status,
              400);
    EXPECT_EQ(simRequest("POST", sim->baseUrl()
                                     + QStringLiteral("/sim/control/failure?site=ebay&path=/sellerlist&mode=garbage&page=2&item=1")).status,
              400);

    sim->loadScenarioJson(QByteArrayLiteral(R"({"site": "UK", "clock": "Mar-04-2026 09:00:00",
        "seller": {"userid": "thames_trader", "password": "uk-pass-1"},
        "items": [{"itemnumber": "7101", "title": "Pewter Jug", "startingbid": "12.50", "starts": "-3d", "ends": "+2d"}]})"));
    signIn(Site::Ebay, QStringLiteral("thames_trader"), QStringLiteral("uk-pass-1"), QStringLiteral("/myebay"));
    const QString jug = page("/itm", "7101");
    EXPECT_TRUE(jug.contains(QStringLiteral("\u00A312.50"))) << jug.toStdString();
    EXPECT_TRUE(jug.contains(QStringLiteral("06-Mar-26 17:00:00 GMT"))) << jug.toStdString();
}

TEST_F(VariedSeller, OneItemsPagesFailAloneAndTheSessionRunsOutAfterItsRequests)
{
    sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Garbage, QStringLiteral("120300000101"));
    EXPECT_FALSE(page("/itm", "120300000101").contains(QStringLiteral("Zeppelin")));
    EXPECT_TRUE(page("/itm", "120300000102").contains(QStringLiteral("Tea Caddy")));
    EXPECT_TRUE(page("/bids", "120300000101").contains(QStringLiteral("Bid History")));
    sim->clearFailures();
    EXPECT_TRUE(page("/itm", "120300000101").contains(QStringLiteral("Zeppelin")));

    // Two more pages signed in, then every page that needs the session goes to the sign-in page.
    EXPECT_EQ(simRequest("POST", sim->baseUrl() + QStringLiteral("/sim/control/session?endsAfter=2")).status, 200);
    const QString listAddress = QStringLiteral("/sellerlist?user=") + world.sellerid;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(get(Site::Ebay, listAddress).contains(QStringLiteral("Items found"))) << i;
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(get(Site::Ebay, listAddress).contains(QStringLiteral("Items found"))) << i;
    // Signed in again, the session lasts its number of pages afresh.
    signIn(Site::Ebay, world.sellerid, world.password, QStringLiteral("/myebay"));
    EXPECT_TRUE(get(Site::Ebay, listAddress).contains(QStringLiteral("Items found")));
}

TEST(GeneratedWorld, ASeedGivesTheSameWorldEverywhereAndTheNameReadsAsAScenario)
{
    EXPECT_EQ(sim::generatedScenario(42), sim::generatedScenario(42));
    EXPECT_NE(sim::generatedScenario(42), sim::generatedScenario(43));
    EXPECT_EQ(sim::generatedSeed(QStringLiteral("generated:42")), std::optional<std::uint32_t>(42));
    for (const char* bad : {"generated:", "generated:-1", "generated:4294967296", "generated:4x", "demo"})
        EXPECT_FALSE(sim::generatedSeed(QLatin1String(bad)).has_value()) << bad;
    EXPECT_EQ(sim::scenarioText(QStringLiteral("generated:7")), sim::generatedScenario(7));

    // Worlds 1 to 200 draw every page state, and each reads as a scenario.
    QStringList drawn;
    QSet<QString> checkoutStates;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        const QByteArray json = sim::generatedScenario(seed);
        sim::Server server;
        EXPECT_NO_THROW(server.loadScenarioJson(json, QStringLiteral("generated:%1").arg(seed))) << seed;
        drawn << QString::fromUtf8(json);
        const sim::World w = server.state();
        for (const sim::SimSale& sale : w.sales()) {
            const sim::SimCheckout* c = w.checkout(sale.itemnumber, sale.buyer);
            if (c && c->record && sale.zip != w.shipTo(sale).zip && !c->buyerOnly)
                checkoutStates << QStringLiteral("a table's ZIP not the checkout's");
            if (c && c->shipTo && !c->shipTo->known() && !c->shipTo->zip.isEmpty())
                checkoutStates << QStringLiteral("a checkout ZIP without an address");
        }
        for (const sim::SimCheckout& c : w.checkouts) {
            const sim::SimItem* item = w.item(c.itemnumber);
            if (item && !w.owns(*item))
                checkoutStates << QStringLiteral("a checkout of another member's item");
            if (w.checkout(c.itemnumber, c.buyer) != &c && c.completedAt.isValid())
                checkoutStates << QStringLiteral("a buyer's checkout made again");
        }
    }
    for (const char* state : {"a table's ZIP not the checkout's", "a checkout ZIP without an address",
                              "a checkout of another member's item", "a buyer's checkout made again"})
        EXPECT_TRUE(checkoutStates.contains(QLatin1String(state))) << state;
    const QString all = drawn.join(QLatin1Char('\n'));
    for (const char* state : {"\"bidsWritten\": \"Bids: 12\"", "\"currentPrice\"", "\"won\": 0", "\"transid\": \"\"",
                              "\"unsold\": true", "\"buyerShown\"", "\"shipTo\"", "\"zip\": \"\"", "\"page\": 1",
                              "\"record\": false", "\"offer\"", "\"buyerOnly\": true", "\"asTyped\": true", "\"checkoutByItem\": true", "\"lines\": [", "\"startingbid\": \"0.00\"",
                              "\"paypalTransid\": \"8TB"}) {
        EXPECT_TRUE(all.contains(QLatin1String(state))) << state;
    }
    // A winners table listed empty, one listed with winners, a purchase at a price of its own (its
    // keys come in order: "buyer" right before "price").
    for (const char* pattern : {"\"won\": \\d+,\\s*\"zip\"", "\"winners\": \\[\\s*\\]", "\"winners\": \\[\\s*\\{", "\"buyer\": \"[^\"]*\",\\s*\"price\""})
        EXPECT_TRUE(all.contains(QRegularExpression(QLatin1String(pattern)))) << pattern;
}

} // namespace
