#include "mainwindow/windowsweep.h"

#include "core/settings.h"
#include "listing/postertable.h"
#include "platform/clock.h"
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "sim/server.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/siteaddresses.h"
#include "web/webglobals.h"

#include <QTimeZone>

namespace bm::windowsweep_test {

// The windows of a posting from the poster against eBay's pages: eBay's image code at the sign-in,
// the page eBay answered with when a step fails, and the confirm window over eBay's preview. A test
// of its own: the simulated eBay it posts to is this test's alone.
QStringList groupGForms()
{
    return {u"postconfirmform"_s, u"showerrorform"_s, u"Fourdigitform"_s};
}

namespace {

// The demo seller's eBay on loopback ports, the program pointed at it and ready to sign in.
class SimulatedEbay
{
public:
    SimulatedEbay()
    {
        sim::setRealTimeSource([] { return bm::clock().now(); });
        ok = sim.start();
        setSiteAddressesForTests(WebSites{sim.baseUrl(), sim.siteUrl(sim::Site::Ebay), sim.siteUrl(sim::Site::PayPal),
                                          sim.siteUrl(sim::Site::Postal), sim.siteUrl(sim::Site::Ups)});
        settings().inettimeout = 10;
        applyinetsettings();
        sim.loadScenario(u"demo"_s);
        // The clock check passes, the update check was done today and the table is the simulator's.
        const QTimeZone utc(QByteArrayLiteral("UTC"));
        bm::clock().setLocalZone(utc);
        bm::clock().setNow(QDateTime(QDate(2026, 3, 4), QTime(9, 0, 0), utc));
        sim.setEbayTime(QDateTime(QDate(2026, 3, 4), QTime(9, 0, 0), Qt::UTC));
        writeFileAtomically(ebayvarsPath(), sim.ebayvarsBytes());
        loadebayvars();
        settings().ebayvarsstamp = u"Mar-04-2026 08:00:00"_s;
        sim.setStamp(settings().ebayvarsstamp);
        settings().updatecheckdate = u"Mar-04-2026"_s;
        const sim::World w = sim.state();
        settings().ebayuserid = w.sellerid;
        settings().ebaypassword = w.password;
        settings().ebaypasswordunknown = false;
    }
    ~SimulatedEbay()
    {
        resetnetform();
        clearTransferSession();
        sim.stop();
        setSiteAddressesForTests(WebSites{});
        resetWebGlobals();
        clearebayvars();
    }
    sim::Server sim;
    bool ok = false;
};

// A new auction filled in the poster and posted, eBay's preview asked for: `before` sets up eBay first.
Walk postFromPoster(Act before)
{
    return then(node("Create / Post Auction"),
                {std::move(before), toolIn("postform", "CreateAuction"), clickIn("auctiontypeselectorform", "Command1"),
                 [](mainform&) {
                     Grid& poster = postgrid();
                     const std::pair<int, const char*> values[] = {
                         {0, "Brass Ship Lantern"}, {1, "A lantern and its hook."}, {4, "1"}, {6, "9.99"},
                         {35, "6.50"}, {45, "Portland, ME"}, {57, "seller@example.com"}};
                     for (const auto& [row, value] : values)
                         poster.setTextMatrix(row, kValueCol, QString::fromUtf8(value));
                     const std::tuple<int, const char*, const char*> coded[] = {
                         {2, "7 Days", "7"}, {10, "Collectibles", "11700"}, {23, "Regular Auction", "1"},
                         {47, "United States", "1"}};
                     for (const auto& [row, value, code] : coded) {
                         poster.setTextMatrix(row, kValueCol, QString::fromUtf8(value));
                         poster.setTextMatrix(row, kCodeCol, QString::fromUtf8(code));
                     }
                     for (int row : {56, 59})
                         poster.setCellChecked(row, kValueCol, CellCheck::Checked);
                     return true;
                 },
                 toolIn("postform", "PostAuction"), clickIn("previewselectform", "Command2")});
}

TEST_F(WindowSweep, PostingAndSignInWindowsPaintAndFit)
{
    SimulatedEbay ebay;
    ASSERT_TRUE(ebay.ok);
    sim::Server& sim = ebay.sim;
    const QString category = u"/ws/sellcategory"_s;
    Sweeper sweeper(*window,
                    {// Past eBay's bound of failed sign-ins it asks for the code its picture shows.
                     postFromPoster([&](mainform&) {
                         sim.updateState([](sim::SimState& w) { w.signin.failures = w.signin.imageCodeAfterFailures; });
                         return true;
                     }),
                     // A step whose page eBay answers with garbage shows that page.
                     postFromPoster([&](mainform&) {
                         sim.updateState([](sim::SimState& w) { w.signin.failures = 0; });
                         sim.setFailure(sim::Site::Ebay, category, sim::PageMode::Garbage);
                         return true;
                     }),
                     // Every step answered: the confirm window over eBay's preview.
                     postFromPoster([&](mainform&) {
                         sim.setFailure(sim::Site::Ebay, category, sim::PageMode::Normal);
                         return true;
                     })});
    EXPECT_TRUE(test::waitFor([&] { return sweeper.done(); }, 800000));
    EXPECT_TRUE(sweeper.failures.isEmpty()) << sweeper.failures.join(QStringLiteral("\n")).toStdString();
    const QStringList mine = groupGForms();
    const QStringList unopened =
        unreadForms(sweeper.forms, [&](const QString& form) { return mine.contains(form); }, {});
    EXPECT_TRUE(unopened.isEmpty()) << "not read off the screen: " << unopened.join(QStringLiteral(", ")).toStdString();
    qInfo() << "windows read:" << sweeper.windowsRead << "forms:" << sweeper.forms.values();
}

} // namespace
} // namespace bm::windowsweep_test
