#include "web/webtestenv.h"

#include "core/storekit.h"
#include "postingkit.h"

#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "listing/postercommands.h"
#include "listing/ui/postform.h"
#include "platform/eventloop.h"
#include "publish/posting.h"
#include "publish/ui/confirmform.h"
#include "publish/ui/postcommand.h"
#include "publish/ui/showerrorform.h"
#include "support/controls.h"
#include "support/filesizelimit.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QUrlQuery>

#include <algorithm>

namespace bm::posting_test {

using publish_test::Cell;
using sim::Site;
using test::ScriptedDialogHost;

using publish_test::kCurrent;
using publish_test::PostingRun;
using publish_test::PostFromPoster;

// Each listing type through all seven steps: the fields eBay received, the POST bodies as the
// simulator logged them (the program's own dump says the same), and the running sale recorded.
TEST_F(PostingRun, EachListingTypeIsListedOnEbayAndRecordedAsARunningSale)
{
    struct Case {
        const char* name;
        std::vector<Cell> cells;
        QString site;
        std::vector<std::pair<const char*, const char*>> fields; // as eBay decoded them
        std::vector<std::pair<const char*, const char*>> record; // the posted record's columns
    };
    const Case cases[] = {
        {"auction with a reserve", {{7, QStringLiteral("25.00")}}, QString(),
         {{"Title", "Brass Ship Lantern"}, {"AuctionStartPrice", "9.99"}, {"AuctionReservePrice", "25.00"},
          {"PaymentMethodPaypalEmail", "seller@example.com"}, {"ShippingAndHandling1", "6.50"}, {"AutoPayRequest", "false"}},
         {{"Store", ""}, {"Reserve Amount", "25.00"}, {"Starting Bid", "9.99"}, {"Qty", "1"}, {"DI", ""}, {"Shipping", "6.50"}}},
        {"fixed price", {{23, QStringLiteral("Fixed Price"), QStringLiteral("9")}, {8, QStringLiteral("14.00")}}, QString(),
         {{"AuctionStartPrice", "14.00"}, {"AuctionBINPrice", "14.00"}},
         {{"Store", "1"}, {"Starting Bid", "14.00"}}},
        {"store", {{23, QStringLiteral("Store"), QStringLiteral("7")}, {2, QStringLiteral("GTC"), QStringLiteral("GTC")},
                   {4, QStringLiteral("4")}, {6, QStringLiteral("12.00")}, {24, QStringLiteral("Maps"), QStringLiteral("2")}},
         QString(), {{"ListingDuration", "2147483647"}, {"QuantityListed", "4"}, {"StoreCategory", "2"}},
         {{"Store", "1"}, {"Qty", "4"}, {"DI", ""}}},
        {"multi-quantity", {{4, QStringLiteral("3")}, {7, QStringLiteral("25.00")}}, QString(),
         {{"QuantityListed", "3"}, {"AdditionalShippingAndHandling1", ".00"}},
         {{"Qty", "3"}, {"DI", "1"}, {"Reserve Amount", ".00"}}},
        {"UK site", {}, QStringLiteral("UK"), {{"ShippingMethod1", "310"}, {"attr2183_3803", "-10"}}, {{"Store", ""}}},
        {"calculated shipping",
         {{35, QStringLiteral("eBay Shipping Calculator"),
           QStringLiteral("&ShippingCostsSpecified=2&ActualRateShipping=1&HigherUnitWeight=2&LowerUnitWeight=8&PackageSize=4"
                          "&ShippingMethod1=7&OriginatingZip=04101&HandlingFee=1.00")}},
         QString(), {{"OriginatingZip", "04101"}, {"ShippingCostsSpecified", "2"}}, {{"Shipping", ".00"}}},
        {"insurance", {{37, QStringLiteral("Required"), QStringLiteral("2")}, {38, QStringLiteral("2.25")}}, QString(),
         {{"ShippingInsuranceAvailability", "REQUIRED"}, {"ShippingInsurancePerItem", "2.25"}}, {{"Insurance", "2.25"}}},
        {"immediate pay", {{23, QStringLiteral("Fixed Price"), QStringLiteral("9")}, {8, QStringLiteral("14.00")},
                           {65, QString(), QString(), true}},
         QString(), {{"AutoPayRequest", "true"}, {"PaymentMethodPaypal", "Paypal"}}, {{"Store", "1"}}},
    };
    int records = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().postsite = c.site;
        listing(c.cells);
        listingg().postreserve = postgrid().TextMatrix(7, 1); // as the poster sets it when the listing is loaded
        ASSERT_TRUE(postauction());
        const sim::SimSellSession s = lastSession();
        ASSERT_FALSE(s.itemnumber.isEmpty());
        EXPECT_FALSE(s.hasField(QStringLiteral("PaymentMethodGenericCheck")) && postgrid().CellChecked(65, 1) == CellCheck::Checked);
        for (const auto& [field, value] : c.fields)
            EXPECT_EQ(s.field(QLatin1String(field)), QString::fromUtf8(value)) << field;
        // What reached eBay is what the program says it sent.
        for (const auto& [path, dumped] : {std::pair{"/ws/selldescribe", "Post_Part4_posttext.txt"},
                                           std::pair{"/ws/selldetails", "Post_Part5_posttext.txt"},
                                           std::pair{"/ws/sellpayship", "Post_Part6_posttext.txt"}})
            EXPECT_TRUE(dump(dumped).contains(recordedBody(path))) << path;
        ++records;
        ASSERT_EQ(fromgrid().Rows(), records + 1);
        EXPECT_EQ(cell(records, "Item #"), s.itemnumber);
        EXPECT_EQ(cell(records, "Description"), QStringLiteral("Brass Ship Lantern"));
        EXPECT_EQ(cell(records, "ES"), QStringLiteral("0"));
        for (const auto& [key, value] : c.record)
            EXPECT_EQ(cell(records, key), QString::fromUtf8(value)) << key;
        EXPECT_FALSE(webg().postinginprogress);
        EXPECT_TRUE(listingg().prepostsessionid.isEmpty());
    }
    settings().postsite.clear();
    // Saved: the next refresh merges into these rows instead of adding the items again.
    EXPECT_TRUE(loadtogrid(kCurrent));
    EXPECT_EQ(togrid().Rows(), records + 1);
}

// The seller's own text reaches eBay as typed: a "&" starts no field of its own, a "+" stays a
// plus, a "%" stays a percent sign, accents and line ends come through, in every step's body.
TEST_F(PostingRun, TheSellersTextReachesEbayAsTypedInEveryStep)
{
    const QString description = QStringLiteral("Line one\r\nLine two\nBrass & copper, 100% + tax, a=b, caf\u00e9 \u20ac5");
    listing({{0, QStringLiteral("Lantern & Hook = 100% +1 caf\u00e9")},
             {1, description},
             {13, QStringLiteral("lantern & hook+1.jpg")},
             {17, QStringLiteral("Use Image1 Pix")},
             {18, QStringLiteral("side #2 100%.jpg")},
             {44, QStringLiteral("http://pix.example.com/my pix/")},
             {45, QStringLiteral("St. John's & Co")},
             {57, QStringLiteral("a+b&c@example.com")},
             {66, QStringLiteral("Pay in 3 days & add 10% + tax")}});
    ASSERT_TRUE(postauction()) << dump("Post_Part5.htm").toStdString();
    const sim::SimSellSession s = lastSession();
    const std::pair<const char*, QString> fields[] = {
        {"Title", QStringLiteral("Lantern & Hook = 100% +1 caf\u00e9")},
        // The addresses of the files the picture host keeps under these names.
        {"PictureURL", QStringLiteral("http://pix.example.com/my pix/lantern%20%26%20hook%2B1.jpg")},
        {"GalleryURL", QStringLiteral("http://pix.example.com/my pix/side%20%232%20100%25.jpg")},
        {"ItemCityState", QStringLiteral("St. John's & Co")},
        {"PaymentMethodPaypalEmail", QStringLiteral("a+b&c@example.com")},
        {"PaymentInstructions", QStringLiteral("Pay in 3 days & add 10% + tax")},
        {"AuctionStartPrice", QStringLiteral("9.99")},
        {"QuantityListed", QStringLiteral("1")},
    };
    for (const auto& [field, value] : fields)
        EXPECT_EQ(s.field(QLatin1String(field)), value) << field;
    EXPECT_TRUE(s.field(QStringLiteral("Description")).startsWith(description)) << s.field(QStringLiteral("Description")).toStdString();
    // Nothing the seller typed became a field of its own.
    for (const char* stray : {" hook 1.jpg", " Co", "c@example.com", " add 10% + tax"})
        EXPECT_FALSE(s.hasField(QLatin1String(stray))) << stray;
}

// eBay's session runs out before the confirmation, so step 7 signs in with the password in its
// address: an odd password signs in all the same, and no file under Troubleshooting holds it in
// any spelling.
TEST_F(PostingRun, TheSignInBeforeTheConfirmationLeavesThePasswordInNoDump)
{
    const QString password = QStringLiteral("a&b+c d%e=f\u00e9");
    sim->updateState([&](sim::SimState& w) { w.password = password; });
    settings().ebaypassword = password;
    listing({});
    bool expired = false;
    setYieldProbe([&expired] {
        if (!expired && postermodel().progress().value() == 6) {
            expired = true;
            clearTransferSession();
        }
    });
    const bool posted = postauction();
    setYieldProbe({});
    ASSERT_TRUE(expired);
    ASSERT_TRUE(posted) << dump("Post_Part7.htm").toStdString() << dump("Post_signin.htm").toStdString();
    EXPECT_FALSE(lastSession().itemnumber.isEmpty());
    EXPECT_EQ(fromgrid().Rows(), 2);
    ASSERT_FALSE(dump("Post_signin_url.txt").isEmpty());
    QDirIterator files(g().apppath + QStringLiteral("/Troubleshooting"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(carriesSecret(QString::fromUtf8(file.readAll()))) << file.fileName().toStdString();
    }
}

// The category step knows its page by any of four headings; a table that leaves some of them
// empty names fewer headings, and a page carrying none of the others is still not the page.
TEST_F(PostingRun, AnEmptyHeadingOfTheCategoryStepPassesNoOtherPage)
{
    Grid& vars = ebayvarsgrid();
    int row = 1;
    while (row < vars.Rows() && vars.TextMatrix(row, 0) != QLatin1String("post_test3"))
        ++row;
    ASSERT_LT(row, vars.Rows());
    vars.setTextMatrix(row, 3, QString());
    vars.setTextMatrix(row, 4, QString());
    listing({});
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/sellcategory"), sim::PageMode::Garbage);
    EXPECT_FALSE(postauction());
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/sellcategory"), sim::PageMode::Normal);
    EXPECT_TRUE(recordedBody("/ws/selldescribe").isEmpty()) << "the run went on past a page it did not know";
    EXPECT_EQ(fromgrid().Rows(), 1);
}

// A step whose success marker the eBay variables table leaves empty has nothing to know eBay's page
// by: no page passes it, whatever came back, and the run stops there with nothing recorded.
TEST_F(PostingRun, AStepWhoseMarkerIsEmptyPassesNoPage)
{
    const struct {
        const char* key;
        int col;
        const char* path;
        const char* next; // the request the run makes only after the step passed
    } steps[] = {{"post_part2", 2, "/ws/sellformat", "/ws/sellcategory"},
                 {"post_part4", 3, "/ws/selldescribe", "/ws/selldetails"},
                 {"post_part5", 3, "/ws/selldetails", "/ws/sellpayship"},
                 {"post_part6", 3, "/ws/sellpayship", "/ws/sellsubmit"},
                 {"post_part7", 2, "/ws/sellsubmit", nullptr}};
    Grid& vars = ebayvarsgrid();
    const auto requestsTo = [this](const char* path) {
        const std::vector<sim::LoggedRequest> log = sim->requests();
        return std::count_if(log.begin(), log.end(), [path](const sim::LoggedRequest& r) {
            return r.path.startsWith(QLatin1String(path));
        });
    };
    listing({});
    for (const auto& step : steps) {
        int row = 1;
        while (row < vars.Rows() && vars.TextMatrix(row, 0) != QLatin1String(step.key))
            ++row;
        ASSERT_LT(row, vars.Rows()) << step.key;
        const QString marker = vars.TextMatrix(row, step.col);
        ASSERT_FALSE(marker.isEmpty()) << step.key;
        vars.setTextMatrix(row, step.col, QString());
        for (const sim::PageMode mode : {sim::PageMode::Normal, sim::PageMode::Garbage}) {
            SCOPED_TRACE(std::string(step.key) + (mode == sim::PageMode::Normal ? ": eBay's page" : ": garbage"));
            const auto before = step.next ? requestsTo(step.next) : 0;
            sim->setFailure(Site::Ebay, QLatin1String(step.path), mode);
            EXPECT_FALSE(postauction()) << "told as posted on a page nothing identified";
            sim->setFailure(Site::Ebay, QLatin1String(step.path), sim::PageMode::Normal);
            if (step.next) {
                EXPECT_EQ(requestsTo(step.next), before) << "the run went on past a page it did not know";
            }
            EXPECT_EQ(fromgrid().Rows(), 1);
            EXPECT_FALSE(webg().postinginprogress);
        }
        vars.setTextMatrix(row, step.col, marker);
    }
}

// eBay listed the item but its confirmation page did not arrive whole: step 7 asks once more and
// reads the number from the repeated confirmation, instead of leaving the seller to post the item
// a second time.
TEST_F(PostingRun, ALostConfirmationIsAskedForOnceMoreAndTheItemIsListedOnce)
{
    listing({});
    const QString submit = QStringLiteral("/ws/sellsubmit");
    sim->setFailure(Site::Ebay, submit, sim::PageMode::Garbage, QString(), 1);
    const bool posted = postauction();
    sim->setFailure(Site::Ebay, submit, sim::PageMode::Normal);
    ASSERT_TRUE(posted) << dump("Post_Part7.htm").toStdString();
    const sim::SimSellSession s = lastSession();
    ASSERT_FALSE(s.itemnumber.isEmpty());
    EXPECT_EQ(listedWithTitle(QStringLiteral("Brass Ship Lantern")), 1u);
    ASSERT_EQ(fromgrid().Rows(), 2);
    EXPECT_EQ(cell(1, "Item #"), s.itemnumber);
}

// eBay listed the item but its confirmation page no longer shows the number where the table says:
// the item is posted, no running sale can be recorded, and the seller is told so instead of a
// plain "Posted !".
TEST_F(PostingRun, AConfirmationWithoutAnItemNumberSaysTheItemIsNotRecordedYet)
{
    Grid& vars = ebayvarsgrid();
    int changed = 0;
    for (int row = 1; row < vars.Rows(); ++row)
        if (vars.TextMatrix(row, 0) == QLatin1String("post_itemnumber")) {
            vars.setTextMatrix(row, 1, QStringLiteral("<!--number moved-->"));
            ++changed;
        }
    ASSERT_GT(changed, 0);
    listing({});
    ASSERT_TRUE(postauction()) << dump("Post_Part7.htm").toStdString();
    EXPECT_FALSE(lastSession().itemnumber.isEmpty()) << "listed on eBay";
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_TRUE(postingg().postitemnumber.isEmpty());
    EXPECT_TRUE(statusLine().contains(QStringLiteral("did not show the item number"))) << statusLine().toStdString();
}

// The disk refuses the save of "Current & Recent" after eBay listed the item: the run has it to
// tell (with the item posted after it), the folder's file stays whole, and the item, listed once,
// is what the next refresh adds.
TEST_F(PostingRun, ASaveOfCurrentAndRecentThatFailsIsToldAndLeavesTheFolderWhole)
{
    listing({});
    postingg().posttitle = QStringLiteral("Brass Ship Lantern");
    bool posted = false;
    {
        test::FileSizeLimit full(64);
        posted = postauction();
    }
    ASSERT_EQ(postingg().told.size(), 1u) << "the run's to tell, no box of its own";
    EXPECT_EQ(postingg().told[0].title, QStringLiteral("Error Saving Data"));
    EXPECT_TRUE(postingg().told[0].text.endsWith(QStringLiteral(" Brass Ship Lantern Posted !")))
        << postingg().told[0].text.toStdString();
    EXPECT_TRUE(posted) << "eBay listed it";
    EXPECT_FALSE(lastSession().itemnumber.isEmpty());
    EXPECT_EQ(listedWithTitle(QStringLiteral("Brass Ship Lantern")), 1u);
    ASSERT_TRUE(loadtogrid(kCurrent)) << "the folder's file is whole";
    EXPECT_EQ(togrid().Rows(), 1);
}

TEST_F(PostingRun, AScheduledListingRecordsNoRunningSaleAndSaysWhenItStarts)
{
    listing({});
    listingg().schedstartday = QStringLiteral("2026-03-06");
    listingg().schedstarttime = QStringLiteral("18:30:00");
    ASSERT_TRUE(postauction()) << dump("Post_Part5.htm").toStdString();
    EXPECT_EQ(lastSession().field(QStringLiteral("ListingStartDay")), QStringLiteral("2026-03-06"));
    EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Scheduled Item Starts at "))) << statusLine().toStdString();
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_TRUE(listingg().schedstartday.isEmpty()) << "the schedule is the run's own";
}

TEST_F(PostingRun, APageWithoutItsMarkerAtAnyStepEndsTheRunWithNothingRecorded)
{
    const struct {
        const char* path;
        const char* dumped;
    } steps[] = {{"/ws/sellformat", "Post_Part2.htm"}, {"/ws/sellcategory", "Post_Part3.htm"},
                 {"/ws/selldescribe", "Post_Part4.htm"}, {"/ws/selldetails", "Post_Part5.htm"},
                 {"/ws/sellpayship", "Post_Part6x.htm"},  {"/ws/sellsubmit", "Post_Part7.htm"}};
    listing({});
    for (const auto& step : steps) {
        for (const webtest::BrokenPage& broken : webtest::kBrokenPages) {
            SCOPED_TRACE(std::string(step.path) + ": " + broken.name);
            const size_t items = sim->state().items.size();
            sim->setFailure(Site::Ebay, QLatin1String(step.path), broken.mode);
            EXPECT_FALSE(postauction());
            sim->setFailure(Site::Ebay, QLatin1String(step.path), sim::PageMode::Normal);
            EXPECT_EQ(fromgrid().Rows(), 1);
            // A lost confirmation page may come after eBay listed the item: the next refresh finds it.
            if (QLatin1String(step.path) != QLatin1String("/ws/sellsubmit")) {
                EXPECT_EQ(sim->state().items.size(), items);
            }
            EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Troubleshooting/") + QLatin1String(step.dumped)));
            EXPECT_FALSE(webg().postinginprogress);
            EXPECT_EQ(postermodel().progress().value(), 0);
        }
    }
}

// A post to the Canadian site without a currency asks for one in the one-line window's list, in the
// middle of the run; the choice reaches eBay and is kept, so the next post does not ask again.
TEST_F(PostingRun, OnTheCanadianSiteTheCurrencyIsChosenFromTheListOnceAndKept)
{
    sim->updateState([](sim::SimState& w) { w.site = QStringLiteral("CA"); });
    settings().ebayserver = QStringLiteral("CA");
    settings().postselectedserver = 1;
    settings().postcurrency.clear();
    listing({});
    {
        ScriptedDialogHost host;
        host.expectDialog("inputform", [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Post Currency"));
            auto& list = test::control<QComboBox>(d, "Combo1");
            EXPECT_FALSE(list.isHidden());
            EXPECT_EQ(list.currentText(), QStringLiteral("U.S. Dollars"));
            list.setCurrentIndex(list.findText(QStringLiteral("Canadian Dollars")));
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
        ASSERT_TRUE(postauction({}, {}, selectpostcurrency)) << dump("Post_Part2.htm").toStdString();
    }
    EXPECT_EQ(lastSession().currency, QStringLiteral("2"));
    EXPECT_EQ(settings().postcurrency, QStringLiteral("2"));
    ASSERT_TRUE(postauction({}, {}, selectpostcurrency));
    EXPECT_EQ(lastSession().currency, QStringLiteral("2"));
}

TEST_F(PostingRun, ACancelStopsBeforeTheNextStepAndPrePostingStopsBeforeTheLast)
{
    listing({});
    g().dialogcancelled = true; // Esc during the picture upload is discarded
    postingg().prepostmode = true;
    ASSERT_TRUE(postauction());
    EXPECT_FALSE(listingg().prepostsessionid.isEmpty());
    EXPECT_EQ(lastSession().step, 6) << "prepared, not listed";
    EXPECT_TRUE(lastSession().itemnumber.isEmpty());
    EXPECT_EQ(fromgrid().Rows(), 1);
    postingg().prepostmode = false;

    // Esc while step 4's POST runs: step 5 does not start.
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/selldescribe"), sim::PageMode::Normal);
    bool pressed = false;
    setYieldProbe([&pressed] {
        if (!pressed && webg().postinginprogress && postermodel().progress().value() == 4) {
            pressed = true;
            g().dialogcancelled = true;
        }
    });
    EXPECT_FALSE(postauction());
    setYieldProbe({});
    EXPECT_TRUE(pressed);
    EXPECT_EQ(lastSession().step, 4);
    EXPECT_FALSE(g().dialogcancelled);
}


TEST_F(PostFromPoster, TheSellerPostsTheListingAndItRunsInCurrentAndRecent)
{
    listing({});
    QString reviewShown;
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("previewselectform"), [](QDialog& d) {
        QTest::mouseClick(&test::control<QPushButton>(d, "Command2"), Qt::LeftButton);
        return d.result();
    });
    host.expectDialog(QStringLiteral("postconfirmform"), [&](QDialog& d) {
        d.show();
        reviewShown = static_cast<postconfirmform&>(d).shownhtml();
        EXPECT_FALSE(test::control<QWidget>(*window, "postgrid").isEnabled()) << "the poster waits";
        // eBay's session runs out while the seller reads the review.
        clearTransferSession();
        clickConfirmPost(d);
        return d.result();
    });
    host.expectMessage("Confirm Post", "Post Item to eBay?", MsgResult::Yes);
    host.expectMessage("Auction Posted", "Brass Ship Lantern Posted !", MsgResult::Ok);
    clickPost();
    EXPECT_TRUE(reviewShown.contains(QStringLiteral("Brass Ship Lantern")));
    EXPECT_FALSE(reviewShown.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    const sim::SimSellSession s = lastSession();
    ASSERT_FALSE(s.itemnumber.isEmpty()) << dump("Post_Part7.htm").toStdString() << "\n---\n"
                                         << dump("Post_signin.htm").toStdString() << "\n---\n"
                                         << dump("Post_signin_url.txt").toStdString();
    ASSERT_EQ(fromgrid().Rows(), 2) << [this] { std::string all; for (const auto& r : sim->requests()) all += (r.method + QLatin1Char(' ') + r.path + QLatin1Char(' ') + QString::number(int(r.answered)) + QLatin1Char('\n')).toStdString(); return all; }() << dump("Post_Part7.htm").toStdString() << "\n---\n"
                                    << dump("Post_signin.htm").toStdString() << "\n---\n"
                                    << dump("Post_signin_url.txt").toStdString();
    EXPECT_EQ(cell(1, "Item #"), s.itemnumber);
    EXPECT_EQ(cell(1, "ES"), QStringLiteral("0"));
    // The sign-in went on to the submit and its confirmation, each asked once.
    EXPECT_EQ(listedWithTitle(QStringLiteral("Brass Ship Lantern")), 1u);
    for (const char* path : {"/ws/sellsignin", "/ws/sellconfirm"}) {
        const auto requests = sim->requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [path](const sim::LoggedRequest& r) { return r.path.startsWith(QLatin1String(path)); }),
                  1)
            << path;
    }
    // The sign-in's address file never holds the password, in any spelling.
    const QString address = dump("Post_signin_url.txt");
    ASSERT_FALSE(address.isEmpty());
    EXPECT_FALSE(carriesSecret(address));
    EXPECT_TRUE(test::control<QWidget>(*window, "postgrid").isEnabled());
    EXPECT_TRUE(listingg().prepostsessionid.isEmpty());
    EXPECT_FALSE(webg().postinginprogress);
}

TEST_F(PostFromPoster, ClosingTheConfirmWindowPostsNothingAndKeepsTheListingPrepared)
{
    listing({});
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("previewselectform"), [](QDialog& d) {
        QTest::mouseClick(&test::control<QPushButton>(d, "Command2"), Qt::LeftButton);
        return d.result();
    });
    host.expectDialog(QStringLiteral("postconfirmform"), [](QDialog& d) {
        d.show();
        d.close();
        return d.result();
    });
    clickPost();
    EXPECT_FALSE(listingg().prepostsessionid.isEmpty());
    EXPECT_TRUE(lastSession().itemnumber.isEmpty());
    EXPECT_EQ(fromgrid().Rows(), 1);
    // Cancel in the preview question posts nothing at all.
    const size_t sessions = sim->state().sellSessions.size();
    ScriptedDialogHost cancel;
    cancel.expectDialog(QStringLiteral("previewselectform"), [](QDialog& d) {
        QTest::mouseClick(&test::control<QPushButton>(d, "Command3"), Qt::LeftButton);
        return d.result();
    });
    clickPost();
    EXPECT_EQ(sim->state().sellSessions.size(), sessions);
}

// A step that does not know eBay's page gives up: once the run is over the seller reads that page
// in the error window, and nothing was posted.
TEST_F(PostFromPoster, AStepThatGivesUpShowsEbaysPageOnceTheRunIsOver)
{
    listing({});
    QFile option(g().apppath + QStringLiteral("/Config/nopreviewoption.cfg"));
    ASSERT_TRUE(option.open(QIODevice::WriteOnly));
    option.close();
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/sellcategory"), sim::PageMode::Garbage);
    ScriptedDialogHost host;
    bool runOver = false;
    QString shown;
    host.expectDialog(QStringLiteral("showerrorform"), [&](QDialog& d) {
        runOver = !webg().postinginprogress;
        shown = static_cast<showerrorform&>(d).shownhtml();
        return 0;
    });
    clickPost();
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/sellcategory"), sim::PageMode::Normal);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(runOver);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(postingg().troublepage.isEmpty()) << "shown once";
    EXPECT_TRUE(lastSession().itemnumber.isEmpty());
    EXPECT_EQ(fromgrid().Rows(), 1);
}

// The sell form answers with eBay's request to sign in, also after a new sign-in: the box says so,
// and eBay's page opens once the seller has read it, never before it.
TEST_F(PostFromPoster, ASellFormThatKeepsAskingToSignInOpensItsPageAfterTheBox)
{
    listing({});
    QFile option(g().apppath + QStringLiteral("/Config/nopreviewoption.cfg"));
    ASSERT_TRUE(option.open(QIODevice::WriteOnly));
    option.close();
    // Every answer of the sell form's first step now reads as its request to sign in.
    setTableCell(QStringLiteral("post_part1"), 2, QStringLiteral("Sell Your Item"));
    opened.clear();
    std::vector<QString> openedAtTheBox{QStringLiteral("(the box was never shown)")};
    {
        ScriptedDialogHost host;
        host.expectMessage("eBay Error - Sign-In Problem", test::containing("eBay is returning Sign-in Page."), MsgResult::Ok)
            .whenShown([&] { openedAtTheBox = opened; });
        clickPost();
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_TRUE(openedAtTheBox.empty()) << "opened before the box: " << openedAtTheBox.front().toStdString();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].endsWith(QLatin1String("Post_Part1.htm"))) << opened[0].toStdString();
    EXPECT_TRUE(lastSession().itemnumber.isEmpty());
}

// While a run goes on, a second click on Post does nothing and Esc stops the run before the next
// step; the poster is usable again at once and the next Post lists the item once.
TEST_F(PostFromPoster, EscStopsTheRunAndASecondPostMeanwhileStartsNothing)
{
    listing({});
    QFile option(g().apppath + QStringLiteral("/Config/nopreviewoption.cfg"));
    ASSERT_TRUE(option.open(QIODevice::WriteOnly));
    option.close();
    const size_t sessionsBefore = sim->state().sellSessions.size();
    bool pressed = false;
    bool toolbarLive = true;
    setYieldProbe([&] {
        if (!pressed && webg().postinginprogress && postermodel().progress().value() == 4) {
            pressed = true;
            // The poster becomes the active window again (a sign-in box or another window closed):
            // its toolbar stays off while the run goes on.
            QEvent activated(QEvent::WindowActivate);
            QCoreApplication::sendEvent(window, &activated);
            toolbarLive = test::control<QToolBar>(*window, "Toolbar1").isEnabled();
            clickPost();
            QTest::keyClick(window, Qt::Key_Escape);
        }
    });
    clickPost();
    setYieldProbe({});
    ASSERT_TRUE(pressed);
    EXPECT_FALSE(toolbarLive);
    EXPECT_EQ(sim->state().sellSessions.size(), sessionsBefore + 1) << "one run, not two";
    EXPECT_EQ(lastSession().step, 4);
    EXPECT_FALSE(webg().postinginprogress);
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_TRUE(test::control<QWidget>(*window, "postgrid").isEnabled());
    EXPECT_TRUE(test::control<QToolBar>(*window, "Toolbar1").isEnabled());
    EXPECT_EQ(fromgrid().Rows(), 1);

    ScriptedDialogHost host;
    postConfirmed(host);
    EXPECT_FALSE(lastSession().itemnumber.isEmpty());
    EXPECT_EQ(fromgrid().Rows(), 2);
    EXPECT_EQ(listedWithTitle(QStringLiteral("Brass Ship Lantern")), 1u);
}

// The record's vendor and stock number are the listing's own: what an earlier listing or a refresh
// left in the shared values does not reach the item posted from the poster.
TEST_F(PostFromPoster, ThePostedRecordTakesVendorAndStockNumberFromTheListingPosted)
{
    QFile option(g().apppath + QStringLiteral("/Config/nopreviewoption.cfg"));
    ASSERT_TRUE(option.open(QIODevice::WriteOnly));
    option.close();
    const struct {
        const char* name;
        QString vendor;
        QString stock;
    } cases[] = {{"a listing without them", QString(), QString()},
                 {"a listing with its own", QStringLiteral("Strap Supply"), QStringLiteral("C-12")}};
    int records = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g().postvendorid = QStringLiteral("Acme"); // left by the listing opened before this one
        g().poststockid = QStringLiteral("OLD-1");
        listing({{75, c.vendor}, {76, c.stock}});
        ScriptedDialogHost host;
        postConfirmed(host);
        ++records;
        ASSERT_EQ(fromgrid().Rows(), records + 1);
        EXPECT_EQ(cell(records, "Vendor ID"), c.vendor);
        EXPECT_EQ(cell(records, "Stock ID"), c.stock);
    }
}

// "Current & Recent" damaged on the disk while another folder is shown: the load that takes the
// posted item keeps the damaged file aside and goes on in the folder started again. The seller hears
// that first, then that the item was posted, and the record is in the folder's file.
TEST_F(PostFromPoster, ADamagedCurrentAndRecentIsToldAndThePostedItemIsRecordedInItsNewFile)
{
    QFile option(g().apppath + QStringLiteral("/Config/nopreviewoption.cfg"));
    ASSERT_TRUE(option.open(QIODevice::WriteOnly));
    option.close();
    listing({});
    const QString shipped = QStringLiteral("ST-Shipped");
    g().currentfolderkey = shipped;
    ASSERT_TRUE(loadfolder(shipped));
    writeFileAtomically(folderfilepath(kCurrent), QByteArray("this is not a folder file\n"));
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("postconfirmform"), [](QDialog& d) {
        d.show();
        clickConfirmPost(d);
        return d.result();
    });
    host.expectMessage("Confirm Post", "Post Item to eBay?", MsgResult::Yes);
    host.expectMessage("Error Loading Data :(", test::containing(QStringLiteral("kept as ")), MsgResult::Ok);
    host.expectMessage("Auction Posted", "Brass Ship Lantern Posted !", MsgResult::Ok);
    clickPost();
    EXPECT_EQ(host.pending(), 0) << "the damaged folder kept aside was not told";
    EXPECT_EQ(listedWithTitle(QStringLiteral("Brass Ship Lantern")), 1u);
    EXPECT_EQ(g().currentfolderkey, kCurrent);
    ASSERT_TRUE(loadtogrid(kCurrent));
    ASSERT_EQ(togrid().Rows(), 2);
    EXPECT_EQ(togrid().text(1, QStringLiteral("Description")), QStringLiteral("Brass Ship Lantern"));
}

TEST_F(PostFromPoster, WithoutThePreviewQuestionAMatchingRunningTitleIsOnlyANotice)
{
    publish_test::makeListing(postgrid(), {});
    listing({});
    QFile option(g().apppath + QStringLiteral("/Config/nopreviewoption.cfg"));
    ASSERT_TRUE(option.open(QIODevice::WriteOnly));
    option.close();
    settings().failifalreadyup = 1;
    storekit::addRecord(fromgrid(), {{"Item #", "1"}, {"Description", "Brass Ship Lantern"}, {"ES", "0"}});
    ScriptedDialogHost host;
    host.expectMessage("Notice of Matching Title Already Running", "You have an item matching this Title already running",
                       MsgResult::Ok);
    host.expectDialog(QStringLiteral("postconfirmform"), [](QDialog& d) {
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    clickPost();
    EXPECT_EQ(lastSession().step, 6) << "posted up to the review";
    EXPECT_FALSE(listingg().prepostsessionid.isEmpty());
    EXPECT_EQ(fromgrid().Rows(), 2);
}

} // namespace bm::posting_test
