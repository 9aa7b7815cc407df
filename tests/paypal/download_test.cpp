/*
 * Runs the PayPal payment download against a simulated site and checks what it leaves behind: the
 * details table in memory and on disk, the remembered newest payment, the status texts, the saved
 * pages and the requests made. Most tests take the expected payments from the simulator's own
 * world, newest first, run a download for a period, and compare the references. The remembered
 * payment links one download to the next: with the option on, the list is read down to it, and it
 * moves forward when a download ends whole. Tests of failure break a page or the sign-in first,
 * then check that the remembered payment stayed where it was.
 */
#include "paypalkit.h"

#include "support/scripteddialoghost.h"

#include "paypal/paymentdetails.h"
#include "paypal/paymentdownload.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace bm::download_test {
namespace {

using namespace bm::paypaltest;
using sim::Site;
using test::ScriptedDialogHost;
using test::containing;

// The number given to download() picks the period. Expected payments must cover the same span:
// these tests pair 2 with paymentsWithin(30), and a plain 0 with paymentsWithin(1).
constexpr int kMonth = 2;
constexpr int kWeek = 1;

// The payments of the period that give rows (a refunded one gives none), newest first.
std::vector<sim::SimPayment> notRefunded(const std::vector<sim::SimPayment>& payments)
{
    std::vector<sim::SimPayment> out;
    for (const sim::SimPayment& p : payments) {
        // Only the exact status "Refunded" drops a payment. An uncleared one stays, because it
        // does get a row. The order of the input is kept, so the result is still newest first.
        if (p.status != QLatin1String("Refunded"))
            out.push_back(p);
    }
    return out;
}

std::set<QString> idsOf(const std::vector<sim::SimPayment>& payments)
{
    // A set forgets the order, so comparisons through it show which payments were read, not in
    // what sequence.
    std::set<QString> ids;
    for (const sim::SimPayment& p : payments)
        ids.insert(p.transid);
    return ids;
}

std::set<QString> distinct(const std::multiset<QString>& refs)
{
    // A shopping cart repeats its reference on each of its rows. Folding the repeats lets the
    // table be compared with idsOf(), which holds each payment once.
    return {refs.begin(), refs.end()};
}

// A payment the scenario could list: one line of an item of the demo, paid by a demo buyer now.
sim::SimPayment newPayment(const sim::World& w, const QString& id, qint64 secondsAgo)
{
    // Prices and shipping are in whole cents. A smaller secondsAgo makes a newer payment, which
    // decides its place in the list and which one is remembered. total() comes after the lines and
    // shipping are set; a test that replaces the lines calls it again.
    sim::SimPayment p;
    p.transid = id;
    p.buyer = QStringLiteral("camera_doc");
    p.payer = *w.buyer(p.buyer);
    p.lines.push_back({QStringLiteral("110245780101"), QStringLiteral("Kodak Retina"), QString(), 1, 3650});
    p.shippingCents = 850;
    p.at = w.now().addSecs(-secondsAgo);
    p.total();
    return p;
}

class Download : public PayPalTest
{
protected:
    QString lastPaymentFile() const { return fileText(lastpaymentpath()); }
    void rememberLastPayment(const QString& ref)
    {
        // The file holds the reference followed by CR LF, the same form the tests expect after a
        // download has written it.
        writeFileAtomically(lastpaymentpath(), (ref + QStringLiteral("\r\n")).toUtf8());
    }
    int detailRequests() const
    {
        // Counts every matching request in the log, so a test that counts the requests of a second
        // download calls sim->clearRequests() before it.
        return static_cast<int>(paypalRequests().filter(QStringLiteral("/cgi-bin/details")).size());
    }
    int listRequests() const { return static_cast<int>(paypalRequests().filter(QStringLiteral("/cgi-bin/history")).size()); }
    // The saved table as the next opening of the processor window reads it.
    std::multiset<QString> savedReferences()
    {
        // The grid is set up before the file is loaded into it. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value; a failed load marks the test as failed
        // and the references are still returned.
        Grid saved;
        setupdetailsgrid(saved);
        EXPECT_EQ(loaddetailsfile(saved), DetailsFileRead::Loaded);
        return references(saved);
    }
};

TEST_F(Download, TheFirstDownloadReadsEveryPaymentOfThePeriodOnceAndRemembersTheNewest)
{
    const std::vector<sim::SimPayment> month = paymentsWithin(30);
    // With eight payments to a page, 17 or more need at least three pages, so following "Next" is
    // exercised more than once.
    ASSERT_GT(month.size(), 16u) << "the demo lists more than two pages of payments";
    const DownloadResult result = download(kMonth);
    EXPECT_EQ(result.ending, DownloadResult::Ending::Done) << result.unread.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(distinct(references(details)), idsOf(notRefunded(month)));
    EXPECT_EQ(savedReferences(), references(details));
    // The list is newest first, so front() is the payment the next download should stop at.
    EXPECT_EQ(lastPaymentFile(), month.front().transid + QStringLiteral("\r\n"));
    EXPECT_EQ(statuses.back(), QStringLiteral("Done!"));
    EXPECT_EQ(links.Rows(), 0);
    // Every list page, then every payment's details, each once (the refunded one's too).
    EXPECT_EQ(listRequests(), static_cast<int>((month.size() + 7) / 8));
    EXPECT_EQ(detailRequests(), static_cast<int>(month.size()));
    for (const sim::SimPayment& p : month)
        EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Troubleshooting/") + p.transid + QStringLiteral(".htm")));
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Troubleshooting/payments_page1.htm")));
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Troubleshooting/payments_page2.htm")));
}

TEST_F(Download, APaymentsCellsComeFromItsPage)
{
    ASSERT_EQ(download(kWeek).ending, DownloadResult::Ending::Done);
    const int row = rowOf(details, QStringLiteral("4KD31990X72018503"));
    // Row 0 is the header and a missing reference gives -1, so a payment that was found has a row
    // above 0.
    ASSERT_GT(row, 0);
    const auto cell = [&](QStringView key) { return details.text(row, key); };
    EXPECT_EQ(cell(detailcol::InvoiceNumber), QStringLiteral("1000"));
    EXPECT_EQ(cell(detailcol::ItemNumber), QStringLiteral("110245770206"));
    EXPECT_EQ(cell(detailcol::UserID), QStringLiteral("penny_for_pens"));
    EXPECT_EQ(cell(detailcol::Qty), QStringLiteral("1"));
    EXPECT_EQ(cell(detailcol::Price), QStringLiteral("27.00"));
    // 27.00 + 4.00 + 1.50 + 2.23 - 1.00; PayPal's fee of 2.9% and 30 cents, as the page shows it.
    EXPECT_EQ(cell(detailcol::Amount), QStringLiteral("33.73"));
    // 2.9% of 33.73 is 0.978; with 0.30 added that is 1.278, rounded to 1.28. The fee is kept as a
    // negative amount.
    EXPECT_EQ(cell(detailcol::PayPalFee), QStringLiteral("-1.28"));
    EXPECT_EQ(cell(detailcol::Shipping), QStringLiteral("4.00"));
    EXPECT_EQ(cell(detailcol::Insurance), QStringLiteral("1.50"));
    EXPECT_EQ(cell(detailcol::Tax), QStringLiteral("2.23"));
    EXPECT_EQ(cell(detailcol::Discount), QStringLiteral("1.00"));
    EXPECT_EQ(cell(detailcol::ShipVia), QStringLiteral("Priority Mail"));
    EXPECT_EQ(cell(detailcol::Confirmed), QStringLiteral("1"));
    EXPECT_EQ(cell(detailcol::Status), QStringLiteral("Completed"));
    EXPECT_EQ(cell(detailcol::Notes), QStringLiteral("Please ship in a padded box & add a receipt #2 - \"thanks\"!"));
    EXPECT_EQ(cell(detailcol::Address), QStringLiteral("Priya Raman\r\n900 Elm Ct\r\nNaperville, IL 60540"));
    const sim::World w = sim->state();
    // The date is taken from the simulator's world, whose clock runs, so a date written out here
    // would not keep matching. The world is copied into w first because the payment is reached
    // through a pointer into it.
    const QDate paid = w.listedPayment(QStringLiteral("4KD31990X72018503"))->at.date();
    EXPECT_EQ(cell(detailcol::Date), formatDateText(paid));
    // A payment not cleared, one from a payer eBay does not know, and a refunded one.
    EXPECT_EQ(details.text(rowOf(details, QStringLiteral("2RX60544TT8812009")), detailcol::Status), QStringLiteral("Uncleared"));
    // A payer without a known user still gets a row; the cells that depend on that match stay
    // empty.
    const int stranger = rowOf(details, QStringLiteral("5TE10873WB2294417"));
    ASSERT_GT(stranger, 0);
    EXPECT_EQ(details.text(stranger, detailcol::UserID), QString());
    EXPECT_EQ(details.text(stranger, detailcol::ItemNumber), QString());
    EXPECT_EQ(details.text(stranger, detailcol::InvoiceNumber), QString());
    EXPECT_EQ(details.text(stranger, detailcol::Confirmed), QString());
    // The refunded payment has its page read but gets no row.
    EXPECT_EQ(rowOf(details, QStringLiteral("9HW48265MC0031772")), -1);
}

TEST_F(Download, AShoppingCartOfSeveralLinesGivesARowForEachWithTheBuyersEmail)
{
    ASSERT_EQ(download(kWeek).ending, DownloadResult::Ending::Done);
    const int first = rowOf(details, QStringLiteral("8VN22751HG4458320"));
    ASSERT_GT(first, 0);
    // The lines in the order of their rows, which follow one another from the first row found.
    // Price is for one piece, not for the whole line, and a line without an item number shows
    // "N/A".
    const struct {
        const char* item;
        const char* qty;
        const char* price;
        const char* description;
        const char* options;
    } lines[] = {
        {"110245750501", "2", "12.95", "Replacement Leather Camera Strap Brown 1/2 inch", "Color: Brown"},
        {"110245750506", "1", "6.50", "Brass Ship Clock Key Size 8 Replacement", "Size 8"},
        {"N/A", "1", "2.00", "Gift wrapping", ""},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int r = first + i;
        EXPECT_EQ(details.text(r, detailcol::REF), QStringLiteral("8VN22751HG4458320"));
        EXPECT_EQ(details.text(r, detailcol::Cart), QStringLiteral("1"));
        EXPECT_EQ(details.text(r, detailcol::UserID), QStringLiteral("oldbookworm@example.net"));
        EXPECT_EQ(details.text(r, detailcol::ItemNumber), QLatin1String(lines[i].item));
        EXPECT_EQ(details.text(r, detailcol::Qty), QLatin1String(lines[i].qty));
        EXPECT_EQ(details.text(r, detailcol::Price), QLatin1String(lines[i].price));
        EXPECT_EQ(details.text(r, detailcol::Description), QLatin1String(lines[i].description));
        EXPECT_EQ(details.text(r, detailcol::Options), QLatin1String(lines[i].options));
    }
    // 2 x 12.95 + 6.50 + 2.00 = 34.40 for the goods, and 6.00 shipping makes 40.40. The amount of
    // the whole payment stands on the first row alone, so adding up the column counts a cart once.
    EXPECT_EQ(details.text(first, detailcol::Amount), QStringLiteral("40.40"));
    EXPECT_EQ(details.text(first, detailcol::Shipping), QStringLiteral("6.00"));
    EXPECT_EQ(details.text(first + 1, detailcol::Amount), QString());
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Troubleshooting/8VN22751HG4458320_cart_table.htm")));
}

TEST_F(Download, ACartLineThatDoesNotShareIntoWholeCentsPutsTheRemainderOnItsLastRow)
{
    sim->updateState([](sim::World& w) {
        sim::SimPayment p = newPayment(w, QStringLiteral("CART3FOR10"), 60);
        p.cart = true;
        // Three pieces for 1000 cents together: 1000 / 3 is 333 with 1 cent left over. The line
        // becomes two rows, 2 at 3.33 and 1 at 3.34, and 6.66 + 3.34 is again 10.00.
        p.lines = {{QStringLiteral("110245750503"), QStringLiteral("Converter"), QString(), 3, 1000}};
        p.total();
        w.listedPayments.push_back(p);
    });
    ASSERT_EQ(download(0).ending, DownloadResult::Ending::Done);
    const int first = rowOf(details, QStringLiteral("CART3FOR10"));
    ASSERT_GT(first, 0);
    EXPECT_EQ(details.text(first, detailcol::Qty), QStringLiteral("2"));
    EXPECT_EQ(details.text(first, detailcol::Price), QStringLiteral("3.33"));
    EXPECT_EQ(details.text(first + 1, detailcol::REF), QStringLiteral("CART3FOR10"));
    EXPECT_EQ(details.text(first + 1, detailcol::Qty), QStringLiteral("1"));
    EXPECT_EQ(details.text(first + 1, detailcol::Price), QStringLiteral("3.34"));
}

TEST_F(Download, ADownloadSinceTheRememberedPaymentReadsOnlyTheNewerOnes)
{
    settings().pppremember = 1;
    ASSERT_EQ(download(kMonth).ending, DownloadResult::Ending::Done);
    sim->updateState([](sim::World& w) {
        // Added older first, 120 and then 60 seconds ago. The one ending in A2 is the newest, so
        // it is the one that must be remembered.
        w.listedPayments.push_back(newPayment(w, QStringLiteral("NEWER0000000000A1"), 120));
        w.listedPayments.push_back(newPayment(w, QStringLiteral("NEWER0000000000A2"), 60));
    });
    sim->clearRequests();
    ASSERT_EQ(download(kMonth).ending, DownloadResult::Ending::Done);
    // The table holds the two new payments and none from the first download: each download starts
    // its table afresh instead of adding to it.
    EXPECT_EQ(distinct(references(details)), (std::set<QString>{QStringLiteral("NEWER0000000000A1"), QStringLiteral("NEWER0000000000A2")}));
    EXPECT_EQ(listRequests(), 1) << "the list ends at the remembered payment";
    EXPECT_EQ(detailRequests(), 2);
    EXPECT_EQ(lastPaymentFile(), QStringLiteral("NEWER0000000000A2\r\n"));

    // Nothing since: no payment, no detail page, a table of its header row alone.
    sim->clearRequests();
    ASSERT_EQ(download(kMonth).ending, DownloadResult::Ending::Done);
    // With nothing new the saved table is still replaced by an empty one that loads, and the
    // remembered payment is kept, not blanked.
    EXPECT_EQ(details.Rows(), 1);
    EXPECT_EQ(detailRequests(), 0);
    EXPECT_TRUE(savedReferences().empty());
    EXPECT_EQ(lastPaymentFile(), QStringLiteral("NEWER0000000000A2\r\n"));
}

TEST_F(Download, ARememberedPaymentOnThePageThreeStopsTheListThereAndPageFourIsNotAsked)
{
    const std::vector<sim::SimPayment> month = paymentsWithin(30);
    // Page 4 begins with the 25th payment, so a fourth page exists and three list requests show
    // that the download chose to stop.
    ASSERT_GT(month.size(), 25u);
    // The payments show eight to a page: the 20th is on page 3.
    rememberLastPayment(month[19].transid);
    settings().pppremember = 1;
    ASSERT_EQ(download(kMonth).ending, DownloadResult::Ending::Done);
    // Index 19 is the remembered payment itself. The 19 before it, indexes 0 to 18, are newer and
    // are the ones expected.
    EXPECT_EQ(distinct(references(details)),
              idsOf(notRefunded(std::vector<sim::SimPayment>(month.begin(), month.begin() + 19))));
    EXPECT_EQ(listRequests(), 3);
    EXPECT_EQ(lastPaymentFile(), month.front().transid + QStringLiteral("\r\n"));
}

// PayPal's "Next" leads back to a page already read: the list ends there, incomplete, instead of going
// round for ever in a window that does not close while it downloads.
TEST_F(Download, AListWhoseNextPageLeadsBackToAnEarlierOneEndsIncomplete)
{
    settings().pppremember = 0;
    const std::vector<sim::SimPayment> month = paymentsWithin(30);
    ASSERT_GT(month.size(), 24u);
    // The page source below captures this transfer and the counter by reference, so it has to be
    // taken out again with setPageSourceForTests({}) before they go out of scope.
    Transfer site{QStringLiteral("site")};
    int listPages = 0;
    setPageSourceForTests([&](const QString& address) {
        QString asked = address;
        if (asked.contains(QStringLiteral("/cgi-bin/history")) && ++listPages > 12)
            return QString(); // (a list that goes round is cut off here, so that the test ends)
        // The third page's "Next" is the second page's again.
        asked.replace(QStringLiteral("cache=c3o16"), QStringLiteral("cache=c3o8"));
        return site.getText(QUrl(asked));
    });
    const DownloadResult result = download(kMonth);
    setPageSourceForTests({});
    EXPECT_EQ(result.ending, DownloadResult::Ending::Incomplete);
    // The request for page 3 is answered with page 2, whose "Next" is the address just followed.
    // The list stops after three requests and names page 4 as the one it could not get. The
    // repeated page adds no payment, which leaves the 16 of the first two pages.
    EXPECT_EQ(result.unread, QStringList{QStringLiteral("the payment list page 4")});
    EXPECT_EQ(listPages, 3);
    EXPECT_EQ(distinct(references(details)), idsOf(notRefunded(std::vector<sim::SimPayment>(month.begin(), month.begin() + 16))));
}

// (The demo's oldest payments of the month are 20 days old: no payment lies at the month's edge, which
// the world's running clock would move it past while a test runs.)
TEST_F(Download, WithTheOptionOffEveryPaymentIsReadAndTheRememberedPaymentStillMoves)
{
    const std::vector<sim::SimPayment> month = paymentsWithin(30);
    // If the remembered payment were obeyed here, only the two newer ones would be read; the full
    // month shows that the option turns the stop off.
    rememberLastPayment(month[2].transid);
    settings().pppremember = 0;
    ASSERT_EQ(download(kMonth).ending, DownloadResult::Ending::Done);
    EXPECT_EQ(distinct(references(details)), idsOf(notRefunded(month)));
    EXPECT_EQ(lastPaymentFile(), month.front().transid + QStringLiteral("\r\n"));
}

TEST_F(Download, AReferenceIsListedOnceAndOnlyTheExactRememberedOneStops)
{
    settings().pppremember = 1;
    rememberLastPayment(QStringLiteral("AbC123"));
    // Calls addlinktogrid() directly, without a download. True means the list goes on, false that
    // the remembered payment was reached.
    PaymentDownload run(details, links, inet, lastpayment, [](const QString&) {});
    EXPECT_TRUE(run.addlinktogrid(QStringLiteral("ZZ9")));
    EXPECT_EQ(lastpayment, QStringLiteral("AbC123"));
    EXPECT_TRUE(run.addlinktogrid(QStringLiteral("zz9")));
    EXPECT_TRUE(run.addlinktogrid(QStringLiteral("ABC123"))) << "letter case is not the remembered payment";
    // This also matches the listed "ABC123" when letter case is ignored, yet the answer is false:
    // the exact test for the remembered payment wins over the test for duplicates. "zz9" was such
    // a duplicate, passed over with true, so two rows remain.
    EXPECT_FALSE(run.addlinktogrid(QStringLiteral("AbC123")));
    ASSERT_EQ(links.Rows(), 2);
    EXPECT_EQ(links.TextMatrix(0, 0), QStringLiteral("ZZ9"));
    EXPECT_EQ(links.TextMatrix(1, 0), QStringLiteral("ABC123"));
}

TEST_F(Download, APaymentPageThatFailsAloneEndsIncompleteAndTheNextDownloadReadsEverythingOnce)
{
    settings().pppremember = 1;
    const std::vector<sim::SimPayment> month = paymentsWithin(30);
    // The oldest payment of the month is remembered, so nearly the whole month counts as new and
    // the broken page lies in the middle of the work.
    const QString before = month.back().transid;
    rememberLastPayment(before);
    const QString broken = month[3].transid;
    for (const webtest::BrokenPage& page : webtest::kBrokenPages) {
        SCOPED_TRACE(page.name);
        sim->clearFailures();
        sim->setFailure(Site::PayPal, QStringLiteral("/cgi-bin/details"), page.mode, broken);
        // Each round starts from the same remembered payment and an empty status list, so its
        // checks cannot be met by what an earlier round left.
        rememberLastPayment(before);
        statuses.clear();
        const DownloadResult result = download(kMonth);
        EXPECT_EQ(result.ending, DownloadResult::Ending::Incomplete);
        EXPECT_EQ(result.unread, QStringList{QStringLiteral("the details of payment ") + broken});
        EXPECT_EQ(rowOf(details, broken), -1);
        EXPECT_GT(details.Rows(), 5) << "the other payments are read";
        // Moving forward here would put the broken payment behind the stop, and later downloads
        // would pass it over.
        EXPECT_EQ(lastPaymentFile(), before + QStringLiteral("\r\n")) << "the remembered payment stays";
        EXPECT_EQ(statuses.back(), QStringLiteral("Download Incomplete"));
    }
    // The retry: every payment since the remembered one, each once.
    sim->clearFailures();
    ASSERT_EQ(download(kMonth).ending, DownloadResult::Ending::Done);
    const std::vector<sim::SimPayment> since(month.begin(), month.end() - 1);
    EXPECT_EQ(distinct(references(details)), idsOf(notRefunded(since)));
    const std::multiset<QString> saved = savedReferences();
    // Row counts are compared with the table in memory rather than with 1, since a cart has
    // several rows under one reference.
    for (const QString& ref : distinct(saved))
        EXPECT_EQ(saved.count(ref), references(details).count(ref)) << ref.toStdString();
    EXPECT_EQ(lastPaymentFile(), month.front().transid + QStringLiteral("\r\n"));
}

// PayPal changed the look of its details: every page arrives whole, but no status can be cut from
// it any more. A page that is not a payment's as the table reads it is not read; the payments come
// back with the next download instead of being passed over for good.
TEST_F(Download, ADetailPageWithoutAPaymentStatusIsNamedAndNoPaymentIsRemembered)
{
    settings().pppremember = 1;
    const std::vector<sim::SimPayment> month = paymentsWithin(30);
    ASSERT_GT(month.size(), 2u);
    rememberLastPayment(QStringLiteral("OLD"));
    // Replaces the text that the status is cut by with one the pages do not contain.
    setTableCell(QStringLiteral("paypal_payment_status"), 1, QStringLiteral("<TD class=\"pp-paymentstatus\">"));
    const DownloadResult result = download(kMonth);
    EXPECT_EQ(result.ending, DownloadResult::Ending::Incomplete);
    QStringList named;
    // Refunded payments are named too: without a status, nothing tells them apart. The lists are
    // compared in order, newest first.
    for (const sim::SimPayment& p : month)
        named.append(QStringLiteral("the details of payment ") + p.transid);
    EXPECT_EQ(result.unread, named);
    EXPECT_EQ(details.Rows(), 1);
    EXPECT_EQ(lastPaymentFile(), QStringLiteral("OLD\r\n"));
    EXPECT_EQ(statuses.back(), QStringLiteral("Download Incomplete"));

    // The page as it was: the refunded payment's page is read (it gives no row) and the download is whole.
    installServedTable();
    ASSERT_EQ(download(kMonth).ending, DownloadResult::Ending::Done);
    EXPECT_EQ(distinct(references(details)), idsOf(notRefunded(month)));
    EXPECT_EQ(lastPaymentFile(), month.front().transid + QStringLiteral("\r\n"));
}

TEST_F(Download, AListPageThatCannotBeReadIsNamedAndNoPaymentIsRemembered)
{
    rememberLastPayment(QStringLiteral("OLD"));
    for (const webtest::BrokenPage& page : webtest::kBrokenPages) {
        SCOPED_TRACE(page.name);
        sim->clearFailures();
        sim->setFailure(Site::PayPal, QStringLiteral("/cgi-bin/history"), page.mode);
        const DownloadResult result = download(kWeek);
        EXPECT_EQ(result.ending, DownloadResult::Ending::Incomplete);
        EXPECT_EQ(result.unread, QStringList{QStringLiteral("the payment list page 1")});
        // Page 1 failed, so no reference was collected and the table is its header alone.
        EXPECT_EQ(details.Rows(), 1);
        EXPECT_EQ(lastPaymentFile(), QStringLiteral("OLD\r\n"));
    }
}

TEST_F(Download, ASessionThatEndsPartWaySignsInAgainAndReadsEveryPayment)
{
    // The session ends part way through the month's pages, so a whole result needs a second
    // sign-in, and the page that met the ended session has to be asked for again.
    sim->updateState([](sim::World& w) { w.paypalSessionEndsAfter = 4; });
    const std::vector<sim::SimPayment> month = paymentsWithin(30);
    const DownloadResult result = download(kMonth);
    EXPECT_EQ(result.ending, DownloadResult::Ending::Done) << result.unread.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(distinct(references(details)), idsOf(notRefunded(month)));
    EXPECT_GE(paypalRequests().filter(QStringLiteral("/cgi-bin/login")).size(), 2);
}

TEST_F(Download, AWrongPasswordFailsWithoutABoxAndTouchesNoFile)
{
    // Marker content: if the download wrote its table before signing in, these bytes would be
    // gone.
    writeFileAtomically(detailsfilepath(), QByteArrayLiteral("kept"));
    rememberLastPayment(QStringLiteral("OLD"));
    settings().paypalpassword = QStringLiteral("wrong & \"wrong\"");
    ScriptedDialogHost host; // the window tells the failure: the download opens no box
    const DownloadResult result = download(kWeek);
    EXPECT_EQ(result.ending, DownloadResult::Ending::SignInFailed);
    EXPECT_EQ(result.signin.outcome, PayPalSignIn::Outcome::Failed);
    EXPECT_EQ(fileText(detailsfilepath()), QStringLiteral("kept"));
    EXPECT_EQ(lastPaymentFile(), QStringLiteral("OLD\r\n"));
    EXPECT_EQ(paypalRequests().filter(QStringLiteral("/cgi-bin/history")).size(), 0);
    // The password went URL-encoded, and was read as typed.
    const QStringList logins = paypalRequests().filter(QStringLiteral("/cgi-bin/login"));
    // One request also shows that a refused password is not tried again, and front() below needs
    // the list not to be empty.
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(QUrlQuery(QUrl(logins.front()).query()).queryItemValue(QStringLiteral("login_password"), QUrl::FullyDecoded),
              QStringLiteral("wrong & \"wrong\""));
}

TEST_F(Download, PayPalsMaintenanceNoticeEndsTheDownloadAsASignInThatFailedForMaintenance)
{
    sim->setFailure(Site::PayPal, QStringLiteral("/cgi-bin/login"), sim::PageMode::Maintenance);
    ScriptedDialogHost host;
    const DownloadResult result = download(kWeek);
    EXPECT_EQ(result.ending, DownloadResult::Ending::SignInFailed);
    // Maintenance has its own outcome, so the caller can tell it from a wrong password, though
    // both end as SignInFailed.
    EXPECT_EQ(result.signin.outcome, PayPalSignIn::Outcome::Maintenance);
}

TEST_F(Download, AReferenceGoesIntoItsAddressEncodedAndNamesItsFilesSafely)
{
    const QString odd = QStringLiteral("A&B#C?D%E'F\"G H");
    sim->updateState([&](sim::World& w) {
        w.listedPayments.push_back(newPayment(w, odd, 30));
        w.listedPayments.push_back(newPayment(w, QStringLiteral("ABC"), 20));
    });
    ASSERT_EQ(download(0).ending, DownloadResult::Ending::Done);
    EXPECT_GT(rowOf(details, odd), 0);
    const int row = rowOf(details, odd);
    EXPECT_EQ(details.text(row, detailcol::ItemNumber), QStringLiteral("110245780101"));
    const QString saved = g().apppath + QStringLiteral("/Troubleshooting/") + referencefilename(odd);
    // The question mark, the quote and the space become underscores, while &, #, % and ' stay. The
    // check leaves open what follows the last underscore.
    EXPECT_TRUE(saved.contains(QStringLiteral("/A&B#C_D%E'F_G_H_")));
    EXPECT_TRUE(QFile::exists(saved + QStringLiteral(".htm")));
    EXPECT_TRUE(QFile::exists(saved + QStringLiteral("_table.htm")));
    bool asked = false;
    // The id is decoded before it is compared. Sent unencoded, the & would cut it short at "A" and
    // the # would start a fragment.
    for (const QString& path : paypalRequests().filter(QStringLiteral("/cgi-bin/details")))
        asked = asked || QUrlQuery(QUrl(path).query()).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded) == odd;
    EXPECT_TRUE(asked) << "the detail page was asked for the reference as it is";
    // The status names a short reference padded to 30 characters.
    EXPECT_TRUE(statuses.contains(QStringLiteral("Downloading Details for Ref: ABC") + QString(27, QLatin1Char(' '))
                                  + QStringLiteral("...")));
}

TEST_F(Download, APageThatDoesNotAnswerInTimeIsTheLastOneAsked)
{
    const std::vector<sim::SimPayment> day = paymentsWithin(1);
    // The wait of 400 ms is well below the page's delay of 3000 ms, so the request for day[1] runs
    // out of time.
    inet.setRequestTimeoutMs(400);
    sim->setSlowDelayMs(3000);
    sim->setFailure(Site::PayPal, QStringLiteral("/cgi-bin/details"), sim::PageMode::Slow, day[1].transid);
    sim->clearRequests();
    const DownloadResult result = download(0);
    EXPECT_EQ(result.ending, DownloadResult::Ending::Incomplete);
    // The first payment read, the slow one asked once, the rest named without being asked.
    EXPECT_EQ(detailRequests(), 2);
    // Everything but the first payment is named: of five payments, four would be unread, though
    // only one of those was asked for.
    EXPECT_EQ(result.unread.size(), static_cast<qsizetype>(day.size()) - 1);
    EXPECT_GT(rowOf(details, day[0].transid), 0);
}

} // namespace
} // namespace bm::download_test
