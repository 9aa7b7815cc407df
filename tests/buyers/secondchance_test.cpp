#include "secondchancekit.h"
#include "support/filesizelimit.h"

#include "buyers/buyershooks.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statusmoves.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "refresh/ui/refreshcommand.h"
#include "web/refreshdriver.h"
#include "web/webglobals.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace bm::secondchance_test {
namespace {

using feedbackkit::kCurrent;
using secondchancekit::kGibson;
using secondchancekit::kHamilton;
using secondchancekit::kNikon;
using secondchancekit::kNikonTitle;
using secondchancekit::SecondChanceOnEBay;
using test::ScriptedDialogHost;
using test::TextMatch;

// The candidates as "item user bid winning-bid rating in up" lines, in the grid's order.
QStringList candidates(const Grid& offers)
{
    QStringList lines;
    for (int row = 1; row < offers.Rows(); ++row) {
        QStringList cells;
        for (QStringView key : {offercol::Item, offercol::UserID, offercol::Bid, offercol::WinningBid, offercol::Rating,
                                offercol::In, offercol::Up})
            cells.append(offers.text(row, key));
        lines.append(cells.join(QLatin1Char(' ')));
    }
    return lines;
}

// The bidders whose rows show the picture of an offer sent, in the grid's order.
QStringList picturedBidders(secondchanceform& form)
{
    const Grid& offers = form.offers();
    const int desccol = offers.colIndexOf(offercol::Description);
    QStringList pictured;
    for (int row = 1; row < offers.Rows(); ++row)
        if (!offers.CellPicture(row, desccol).isNull())
            pictured.append(offers.text(row, offercol::UserID));
    return pictured;
}

// Ended auctions won and with the reserve not met are read; running records, multi-quantity and
// store items and auctions that ended unsold are skipped without a page. Each offerable bidder is
// listed once per item at the highest bid (mid_century_max twice: two items), the winner never,
// with the seller's stock of the title and how many of it run now.
TEST_F(SecondChanceOnEBay, RetrievalListsEachUnderbidderOncePerItemWithStockAndRunningCount)
{
    Grid& shown = fromgrid();
    endedAuction(shown, kNikon, kNikonTitle);
    endedAuction(shown, kHamilton, QStringLiteral("Vintage Hamilton Electric Ventura Watch Parts/Repair"));
    endedAuction(shown, QStringLiteral("110245760403"), QStringLiteral("Omega Seamaster Automatic 1960s Men's Watch"), "2");
    endedAuction(shown, QStringLiteral("110245780101"), QStringLiteral("Running camera"), "0");
    const int lot = endedAuction(shown, QStringLiteral("110245740601"), QStringLiteral("Lot of lures"));
    shown.setText(lot, u"DI", QStringLiteral("1"));
    const int store = endedAuction(shown, QStringLiteral("110245750501"), QStringLiteral("A store item"));
    shown.setText(store, u"Store", QStringLiteral("1"));
    endedAuction(shown, QStringLiteral("110245770202"), QStringLiteral("Unsold vase"), "1");
    selectAll(shown);
    // Two Nikons run now, one counted from a "Qty" of 0; an ended one does not count.
    for (const char* qty : {"0", "2"}) {
        const int row = endedAuction(shown, QStringLiteral("110245799001"), kNikonTitle.toLower(), "0");
        shown.setText(row, u"Qty", QString::fromLatin1(qty));
    }
    endedAuction(shown, QStringLiteral("110245799003"), kNikonTitle, "3");
    stock = {{kNikonTitle, QStringLiteral("2")}, {kNikonTitle.toUpper(), QStringLiteral("3")}, {kNikonTitle, QStringLiteral("0")}};
    ASSERT_TRUE(savefolder(kCurrent));

    secondchanceform form;
    QLabel* label2 = form.findChild<QLabel*>(QStringLiteral("Label2"));
    EXPECT_EQ(label2->text(),
              QStringLiteral("7 Items Selected in Current & Recent Folder\r\nClick Retrieve UnderBidders to Download UnderBidders"));
    EXPECT_FALSE(button(form, "Command1")->isEnabled());
    retrieve(form);
    EXPECT_EQ(candidates(form.offers()),
              (QStringList{"110245770201 mid_century_max 125.00 141.50 460 5 3", "110245770205 penny_for_pens 162.00 210.00 189 0 0",
                           "110245760403 mid_century_max 310.00 310.00 460 0 0",
                           "110245760403 camera_doc 260.00 310.00 1120 0 0"}));
    EXPECT_EQ(form.status(), QStringLiteral("4 UnderBidders for Second Chance Offers Found"));
    const int bidcol = form.offers().colIndexOf(offercol::Bid);
    EXPECT_EQ(form.offers().CellForeColor(1, bidcol), QColor(0, 100, 0));
    EXPECT_TRUE(form.offers().CellFontBold(1, bidcol));
    for (const char* skipped : {"110245780101", "110245740601", "110245750501", "110245770202"})
        EXPECT_EQ(historiesRead(QString::fromLatin1(skipped)), 0) << skipped;
    EXPECT_TRUE(button(form, "Command1")->isEnabled());
    EXPECT_FALSE(button(form, "Command3")->isEnabled());
    EXPECT_FALSE(button(form, "Command2")->isEnabled());

    // The stock with the inventory keeping one "Qty In" per title: the first record's.
    settings().ignoreauctiontype = 1;
    EXPECT_EQ(qtyin(kNikonTitle), 2);
}

TEST(SecondChanceStock, StockSumsAreWholeNumbersOf32BitsAndTheRunningCountTakesNoQuantityAsOne)
{
    const struct {
        const char* name;
        QStringList stock;
        std::optional<std::int32_t> in;
    } cases[] = {
        {"three records", {"2", "3", "0"}, 5},
        {"beyond 16 bits", {"30000", "30000"}, 60000},
        {"each sum rounded, halves to even", {"1.5", "1.5"}, 4},
        {"text without a number", {"none", "4"}, 4},
        {"beyond 32 bits", {"2147483647", "1"}, std::nullopt},
        {"no record", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hooks().inventory.stockofitem.replaceForTests([&c](const QString&) { return c.stock; });
        EXPECT_EQ(qtyin(QStringLiteral("Title")), c.in);
    }
    EXPECT_EQ(qtyin(QString()), 0);
    hooks().inventory.stockofitem.replaceForTests({});

    Grid current;
    writeDefaultKeyRow(current);
    const auto running = [&current](const char* title, const char* es, const char* qty) {
        storekit::addRecord(current, {{"Description", title}, {"ES", es}, {"Qty", qty}});
    };
    running("Lamp", "0", "");
    running("LAMP", "0", "0");
    running("Lamp", "0", "3");
    running("Lamp", "3", "4");
    running("Lamp shade", "0", "9");
    EXPECT_EQ(qtyup(current, QStringLiteral("lamp")), QStringLiteral("5"));
    EXPECT_EQ(qtyup(current, QStringLiteral("Chair")), QStringLiteral("0"));
    EXPECT_EQ(qtyup(current, QStringLiteral("Lamp shade")), QStringLiteral("9"));
    // Each count fits in 32 bits, their sum does not: no count either.
    running("Chair", "0", "2147483647");
    running("Chair", "0", "1");
    EXPECT_EQ(qtyup(current, QStringLiteral("Chair")), QString());
    running("Lamp", "0", "99999999999");
    EXPECT_EQ(qtyup(current, QStringLiteral("Lamp")), QString());
}

// An item whose only bidder won, and an item whose bid history cannot be read: nothing is listed
// for either, and the second is named.
TEST_F(SecondChanceOnEBay, NoUnderbiddersAndAHistoryThatCannotBeReadAreToldApart)
{
    sim->updateState([](sim::SimState& w) { w.item(QStringLiteral("110245770202"))->bidHistory.resize(1); });
    endedAuction(fromgrid(), QStringLiteral("110245770202"), QStringLiteral("Roseville vase"));
    selectAll(fromgrid());
    secondchanceform form;
    retrieve(form);
    EXPECT_EQ(form.offers().Rows(), 1);
    EXPECT_EQ(form.status(), QStringLiteral("No UnderBidders Eligible For Second Chance Offers Found :("));

    const struct {
        const char* name;
        sim::PageMode mode;
    } failures[] = {{"cut short", sim::PageMode::Cut}, {"missing", sim::PageMode::Missing}, {"maintenance", sim::PageMode::Maintenance}};
    endedAuction(fromgrid(), kNikon, kNikonTitle);
    endedAuction(fromgrid(), kHamilton, QStringLiteral("Hamilton"));
    selectAll(fromgrid());
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        sim->setFailure(sim::Site::Ebay, QStringLiteral("/bids"), f.mode, kNikon);
        secondchanceform again;
        retrieve(again);
        EXPECT_EQ(candidates(again.offers()), (QStringList{"110245770205 penny_for_pens 162.00 210.00 189 0 0"}));
        EXPECT_EQ(again.status(), QStringLiteral("1 UnderBidders for Second Chance Offers Found\r\nIncomplete: the bid "
                                                 "history of item #110245770201 could not be read (viewbidhistory.htm)"));
        sim->clearFailures();
    }
}

// A bid-history row with more cells than a row holds is skipped alone: the underbidders read before
// it and after it stay candidates. Without the winner's row the winning bid is not known.
TEST_F(SecondChanceOnEBay, ABidRowWithTooManyCellsIsSkippedAloneAndKeepsTheOtherUnderbidders)
{
    const struct {
        const char* name;
        QString item;
        QString bidder;   // whose row has 16 cells
        QStringList listed;
    } cases[] = {
        {"an underbidder's row", QStringLiteral("110245760403"), QStringLiteral("camera_doc"),
         {"110245760403 mid_century_max 310.00 310.00 460 0 0"}},
        {"the winner's row", kNikon, QStringLiteral("camera_doc"), {"110245770201 mid_century_max 125.00  460 0 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->loadScenario(QStringLiteral("demo"));
        sim->updateState([&c](sim::SimState& w) {
            for (sim::SimBid& bid : w.item(c.item)->bidHistory)
                if (bid.bidder == c.bidder)
                    bid.extraCells = 10;
        });
        fromgrid().setRows(1);
        endedAuction(fromgrid(), c.item, QStringLiteral("Title"), "2");
        selectAll(fromgrid());
        secondchanceform form;
        retrieve(form);
        EXPECT_EQ(candidates(form.offers()), c.listed);
        // The bidder of the skipped row may be one more candidate: the seller is told the item's
        // history was not read whole.
        EXPECT_TRUE(form.status().endsWith(QStringLiteral("Incomplete: the bid history of item #") + c.item
                                           + QStringLiteral(" could not be read (viewbidhistory.htm)")))
            << form.status().toStdString();
    }
}

// Three offers, the second to a bidder eBay refuses offers to: two are made, each recorded as a
// running manually added sale of its own with its own key, saved; the refused row gets no picture
// and no record; the journal keeps nothing once the folder holds the records.
TEST_F(SecondChanceOnEBay, SentOffersBecomeManuallyAddedRecordsAndARefusedOneAddsNothing)
{
    endedAuction(fromgrid(), kNikon, kNikonTitle);
    endedAuction(fromgrid(), kHamilton, QStringLiteral("Hamilton Ventura"));
    endedAuction(fromgrid(), kGibson, QStringLiteral("Gibson case"), "2");
    selectAll(fromgrid());
    ASSERT_TRUE(savefolder(kCurrent));
    sim->updateState([](sim::SimState& w) { w.blockedBidders = {QStringLiteral("penny_for_pens")}; });
    secondchanceform form;
    retrieve(form);
    form.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("7 Days"));
    sendTo(form, {QStringLiteral("mid_century_max"), QStringLiteral("penny_for_pens"), QStringLiteral("ridge_runner_88")});

    EXPECT_EQ(form.status(), QStringLiteral("2 of 3 Second Chance Offers Sent"));
    EXPECT_EQ(offersOnEBay(), (QStringList{kNikon + QStringLiteral(" mid_century_max"), kGibson + QStringLiteral(" ridge_runner_88")}));
    const sim::World w = sim->state();
    ASSERT_TRUE(loadfolder(kCurrent));
    const Grid& saved = fromgrid();
    ASSERT_EQ(saved.Rows(), 6);
    QStringList keys;
    for (int i = 0; i < 2; ++i) {
        const int row = 4 + i;
        EXPECT_EQ(saved.text(row, u"Item #"), w.secondChanceOffers.at(static_cast<size_t>(i)).offerItem);
        EXPECT_EQ(saved.text(row, u"Store"), QStringLiteral("1"));
        EXPECT_EQ(saved.text(row, u"ES"), QStringLiteral("0"));
        EXPECT_EQ(saved.text(row, u"Manually Added"), QStringLiteral("1"));
        EXPECT_EQ(saved.text(row, u"Auction End"), QStringLiteral("Mar-11-2026 09:00:00"));
        EXPECT_EQ(saved.text(row, u"UserID"), QString());
        keys.append(saved.text(row, u"Key"));
    }
    EXPECT_EQ(saved.text(4, u"Description"), kNikonTitle);
    EXPECT_EQ(saved.text(5, u"Description"), QStringLiteral("Gibson case"));
    EXPECT_NE(keys.at(0), keys.at(1));
    EXPECT_FALSE(keys.contains(QStringLiteral("1")));
    EXPECT_EQ(picturedBidders(form), (QStringList{"mid_century_max", "ridge_runner_88"}));
    EXPECT_TRUE(loggedoffers().empty());
    // The pages are kept for troubleshooting without the pass that signs the offers in.
    const QByteArray firstPage = buyerskit::fileAt("Troubleshooting/secondchance1.htm");
    EXPECT_TRUE(firstPage.contains("Make a Second Chance Offer"));
    EXPECT_FALSE(firstPage.contains(w.ebayPass().toUtf8()));
    // After a sending every button acts again, and "Stop" closes the window.
    EXPECT_TRUE(button(form, "Command3")->isEnabled());
    form.show();
    QTest::mouseClick(button(form, "Command2"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

// The offer's listing eBay made is read by the next refresh into the record the offer made: one
// record of it, with eBay's price and end, and still read by later refreshes while it runs.
TEST_F(SecondChanceOnEBay, ARefreshMergesTheOfferListingIntoTheRecordTheOfferMade)
{
    endedAuction(fromgrid(), kNikon, kNikonTitle);
    selectAll(fromgrid());
    ASSERT_TRUE(savefolder(kCurrent));
    secondchanceform form;
    retrieve(form);
    sendTo(form, {QStringLiteral("mid_century_max")});
    ASSERT_EQ(form.status(), QStringLiteral("1 of 1 Second Chance Offers Sent"));
    form.close();
    const QString offerItem = sim->state().secondChanceOffers.at(0).offerItem;
    ASSERT_EQ(fromgrid().text(fromgrid().Rows() - 1, u"Starting Bid"), QString()) << "the offer knows no price of eBay's";

    // A seller who set the refresh preferences and the invoice defaults: the refresh asks neither.
    settings().refreshprefsset = true;
    settings().defaultsset = true;
    refreshdata();
    ASSERT_TRUE(loadfolder(kCurrent));
    const Grid& saved = fromgrid();
    QList<int> rows;
    for (int row = 1; row < saved.Rows(); ++row)
        if (saved.text(row, u"Item #") == offerItem)
            rows.append(row);
    ASSERT_EQ(rows.size(), 1);
    const int row = rows.at(0);
    EXPECT_EQ(saved.text(row, u"Description"), kNikonTitle);
    EXPECT_EQ(saved.text(row, u"ES"), QStringLiteral("0"));
    EXPECT_EQ(saved.text(row, u"Manually Added"), QStringLiteral("1"));
    EXPECT_EQ(saved.text(row, u"Starting Bid"), QStringLiteral("125.00"));
    EXPECT_EQ(saved.text(row, u"Qty"), QStringLiteral("1"));
    EXPECT_EQ(saved.text(row, u"Auction End"), QStringLiteral("Mar-07-2026 09:00:00"));
}

// With another folder shown, the offers go into the work copy of "Current & Recent", which is saved;
// the shown folder is not touched.
TEST_F(SecondChanceOnEBay, WithAnotherFolderShownTheOffersGoToCurrentAndRecentOnDisk)
{
    g().currentfolderkey = QStringLiteral("ST-Paid");
    endedAuction(fromgrid(), kNikon, kNikonTitle);
    selectAll(fromgrid());
    ASSERT_TRUE(savefolder(QStringLiteral("ST-Paid")));
    const QByteArray paid = storekit::fileBytes(folderfilepath(QStringLiteral("ST-Paid")));
    writeDefaultKeyRow(togrid());
    endedAuction(togrid(), QStringLiteral("110245799001"), kNikonTitle, "0");
    ASSERT_TRUE(savetogrid(kCurrent));

    secondchanceform form;
    retrieve(form);
    EXPECT_EQ(candidates(form.offers()), (QStringList{"110245770201 mid_century_max 125.00 141.50 460 0 1"}));
    sendTo(form, {QStringLiteral("mid_century_max")});
    EXPECT_EQ(form.status(), QStringLiteral("1 of 1 Second Chance Offers Sent"));
    EXPECT_EQ(storekit::fileBytes(folderfilepath(QStringLiteral("ST-Paid"))), paid);
    const auto current = storekit::readFolderFile(folderfilepath(kCurrent));
    EXPECT_EQ(storekit::columnTexts(*current, "Item #"),
              (QStringList{"110245799001", sim->state().secondChanceOffers.at(0).offerItem}));
    EXPECT_EQ(storekit::columnTexts(*current, "Manually Added"), (QStringList{"", "1"}));
}

// eBay's session ends between the steps of an offer: a sign-in, the offer again from its first
// page, made once. A step whose page cannot be read names it, makes no record, and the next
// sending makes the offer.
TEST_F(SecondChanceOnEBay, ASessionEndingMidwayAndAPageThatCannotBeReadMakeNoOfferTwice)
{
    endedAuction(fromgrid(), kGibson, QStringLiteral("Gibson case"), "2");
    selectAll(fromgrid());
    secondchanceform form;
    retrieve(form);
    // The session ends as the offer's third step is asked for: eBay answers with its sign-in page.
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/secondchancereview"), sim::PageMode::SignedOut, QString(), 1);
    const int signins = signInsMade();
    sendTo(form, {QStringLiteral("ridge_runner_88")});
    EXPECT_EQ(signInsMade(), signins + 1);
    EXPECT_EQ(form.status(), QStringLiteral("1 of 1 Second Chance Offers Sent"));
    EXPECT_EQ(offersOnEBay(), (QStringList{kGibson + QStringLiteral(" ridge_runner_88")}));
    EXPECT_EQ(submissionsFor(kGibson, QStringLiteral("ridge_runner_88")), 1);

    const struct {
        const char* path;
        const char* dump;
        sim::PageMode mode;
    } failures[] = {{"/ws/secondchance", "secondchance1.htm", sim::PageMode::Cut},
                    {"/ws/secondchancereview", "secondchance3.htm", sim::PageMode::Missing},
                    {"/ws/secondchancesubmit", "secondchance4.htm", sim::PageMode::Cut}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path);
        sim->setFailure(sim::Site::Ebay, QString::fromLatin1(f.path), f.mode);
        const int before = fromgrid().Rows();
        sendTo(form, {QStringLiteral("recordroom_jay")});
        EXPECT_EQ(form.status(), QStringLiteral("0 of 1 Second Chance Offers Sent\r\nIncomplete: eBay's pages could not be "
                                                "read for the offer of item #110245760401 to recordroom_jay (%1)")
                                     .arg(QLatin1String(f.dump)));
        EXPECT_EQ(fromgrid().Rows(), before);
        sim->clearFailures();
    }
    // The cut last step reached eBay: the next sending finds the offer made and records it, sending nothing.
    sendTo(form, {QStringLiteral("recordroom_jay")});
    EXPECT_EQ(form.status(), QStringLiteral("1 of 1 Second Chance Offers Sent"));
    EXPECT_EQ(submissionsFor(kGibson, QStringLiteral("recordroom_jay")), 1);
    EXPECT_EQ(sim->state().secondChanceOffers.size(), 2u);
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Manually Added").count(QStringLiteral("1")), 2);
}

// "Stop" pressed while an offer's second page comes: that offer ends unsent, no later row is sent,
// the summary counts the offer made before it, and "Current & Recent" is saved with its record.
TEST_F(SecondChanceOnEBay, StopDuringAnOfferEndsItUnsentAndSavesTheOffersMadeBefore)
{
    endedAuction(fromgrid(), kNikon, kNikonTitle);
    endedAuction(fromgrid(), kGibson, QStringLiteral("Gibson case"), "2");
    selectAll(fromgrid());
    ASSERT_TRUE(savefolder(kCurrent));
    secondchanceform form;
    retrieve(form);
    bool pressed = false;
    setYieldProbe([&] {
        if (!pressed && form.status() == QStringLiteral("Sending Second chance offer to ridge_runner_88 - Part I")) {
            pressed = true;
            QTest::mouseClick(button(form, "Command2"), Qt::LeftButton);
        }
    });
    sendTo(form, {QStringLiteral("mid_century_max"), QStringLiteral("ridge_runner_88"), QStringLiteral("recordroom_jay")});
    setYieldProbe({});
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.status(), QStringLiteral("1 of 3 Second Chance Offers Sent"));
    EXPECT_EQ(offersOnEBay(), (QStringList{kNikon + QStringLiteral(" mid_century_max")}));
    EXPECT_EQ(submissionsFor(kGibson, QStringLiteral("ridge_runner_88")), 0);
    const auto saved = storekit::readFolderFile(folderfilepath(kCurrent));
    EXPECT_EQ(storekit::columnTexts(*saved, "Manually Added"), (QStringList{"", "", "1"}));
    EXPECT_TRUE(loggedoffers().empty());
}

// A bidder whose user ID is not plain ASCII and holds characters an address reserves is listed and
// offered the item under that very ID.
TEST_F(SecondChanceOnEBay, ABidderWithANonLatinUserIdIsOfferedTheItemUnderThatId)
{
    const QString bidder = QStringLiteral("zo\u00eb_\u65e5\u672c+1'");
    sim->updateState([&bidder](sim::SimState& w) {
        for (sim::SimBid& bid : w.item(kGibson)->bidHistory)
            if (bid.bidder == QLatin1String("ridge_runner_88"))
                bid.bidder = bidder;
    });
    endedAuction(fromgrid(), kGibson, QStringLiteral("Gibson case"), "2");
    selectAll(fromgrid());
    secondchanceform form;
    retrieve(form);
    sendTo(form, {bidder});
    EXPECT_EQ(form.status(), QStringLiteral("1 of 1 Second Chance Offers Sent"));
    EXPECT_EQ(offersOnEBay(), QStringList{kGibson + QLatin1Char(' ') + bidder});
}

// A journal that cannot be read, or written before an offer's last step: the offer is not made,
// the seller is told, and the window acts again.
TEST_F(SecondChanceOnEBay, AJournalThatCannotBeReadOrWrittenMakesNoOffer)
{
    endedAuction(fromgrid(), kNikon, kNikonTitle);
    selectAll(fromgrid());
    ASSERT_TRUE(savefolder(kCurrent));
    const int rows = fromgrid().Rows();
    secondchanceform form;
    retrieve(form);
    const struct {
        const char* name;
        QByteArray journal;   // written before the sending; none when empty
        rlim_t limit;         // the file size writes may reach; 0: no limit
    } cases[] = {{"damaged", QByteArray("\x01\x02 not a table\r\nItem#|x\r\n", 24), 0}, {"not writable", QByteArray(), 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(secondchancejournalpath());
        if (!c.journal.isEmpty())
            storekit::writeBytes(secondchancejournalpath(), c.journal);
        std::optional<test::FileSizeLimit> limit;
        if (c.limit > 0)
            limit.emplace(c.limit);
        sendTo(form, {QStringLiteral("mid_century_max")}, [](ScriptedDialogHost& host) {
            host.expectMessage(QStringLiteral("Error Sending Second Chance Offers"), TextMatch(), MsgResult::Ok);
        });
        limit.reset();
        EXPECT_EQ(submissionsFor(kNikon, QStringLiteral("mid_century_max")), 0);
        EXPECT_TRUE(sim->state().secondChanceOffers.empty());
        EXPECT_EQ(fromgrid().Rows(), rows);
        EXPECT_TRUE(button(form, "Command1")->isEnabled());
        EXPECT_TRUE(button(form, "Command3")->isEnabled());
    }
}

// An offer's record was saved but its journal entry could not be forgotten, and the seller then
// moved the record to another folder: the next retrieval and sending find it there, add no second
// record of the offer and forget the entry. The folder may be one not shown or the shown one.
TEST_F(SecondChanceOnEBay, AnOfferWhoseRecordWasMovedToAnotherFolderIsNotRecordedAgain)
{
    const QString paid = QStringLiteral("ST-Paid");
    for (const bool paidShown : {false, true}) {
        SCOPED_TRACE(paidShown ? "Paid shown" : "Current & Recent shown");
        sim->updateState([](sim::SimState& w) { w.secondChanceOffers.clear(); });
        QFile::remove(folderfilepath(paid));
        g().currentfolderkey = kCurrent;
        fromgrid().setRows(1);
        endedAuction(fromgrid(), kNikon, kNikonTitle);
        const int gibson = endedAuction(fromgrid(), kGibson, QStringLiteral("Gibson case"), "2");
        ASSERT_TRUE(savefolder(kCurrent));
        selectAll(fromgrid());
        {
            secondchanceform form;
            retrieve(form);
            sendTo(form, {QStringLiteral("mid_century_max")});
            ASSERT_EQ(form.status(), QStringLiteral("1 of 1 Second Chance Offers Sent"));
        }
        const QString offerItem = sim->state().secondChanceOffers.at(0).offerItem;
        const int offerRow = fromgrid().Rows() - 1;
        ASSERT_EQ(fromgrid().text(offerRow, u"Item #"), offerItem);
        // The entry stayed as a journal write that failed or a kill would leave it.
        logoffer({kNikon, QStringLiteral("mid_century_max"), EffectState::Confirmed, offerItem, QStringLiteral("3"),
                  kNikonTitle});
        QStringList moved{fromgrid().text(offerRow, u"Key")};
        if (paidShown)
            moved.append(fromgrid().text(gibson, u"Key"));
        ASSERT_TRUE(moverecordstofolder(kCurrent, paid, moved));
        if (paidShown) {
            g().currentfolderkey = paid;
            ASSERT_TRUE(loadfolder(paid));
        }
        selectAll(fromgrid());

        secondchanceform form;
        retrieve(form);
        sendTo(form, {QStringLiteral("ridge_runner_88")});
        EXPECT_EQ(form.status(), QStringLiteral("1 of 1 Second Chance Offers Sent"));
        const auto current = storekit::readFolderFile(folderfilepath(kCurrent));
        const auto paidRecords = storekit::readFolderFile(folderfilepath(paid));
        EXPECT_EQ(storekit::columnTexts(*current, "Item #").count(offerItem), 0);
        EXPECT_EQ(storekit::columnTexts(*paidRecords, "Item #").count(offerItem), 1);
        EXPECT_EQ(storekit::columnTexts(*current, "Item #").count(sim->state().secondChanceOffers.at(1).offerItem), 1);
        EXPECT_TRUE(loggedoffers().empty());
    }
}

// A "sent" entry whose record no folder holds is recorded (nothing says the seller deleted it on
// purpose); while a folder that may hold it cannot be read, it is neither recorded nor forgotten.
TEST_F(SecondChanceOnEBay, AnOfferEntryIsRecordedOnceNoFolderHoldsItsRecordAndKeptWhileAFolderCannotBeRead)
{
    const QString offerItem = QStringLiteral("110245799123");
    endedAuction(fromgrid(), kGibson, QStringLiteral("Gibson case"), "2");
    selectAll(fromgrid());
    ASSERT_TRUE(savefolder(kCurrent));
    logoffer({kGibson, QStringLiteral("ridge_runner_88"), EffectState::Confirmed, offerItem, QStringLiteral("3"),
              QStringLiteral("Gibson case")});
    // Something that is no file stands where Paid's folder file belongs.
    const QString paidPath = folderfilepath(QStringLiteral("ST-Paid"));
    ASSERT_TRUE(QDir().mkpath(paidPath));
    {
        // The bidder chosen again: eBay holds the offer, so nothing is sent, and nothing recorded.
        secondchanceform form;
        retrieve(form);
        sendTo(form, {QStringLiteral("ridge_runner_88")});
    }
    EXPECT_EQ(submissionsFor(kGibson, QStringLiteral("ridge_runner_88")), 0);
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Item #").count(offerItem), 0);
    ASSERT_EQ(loggedoffers().size(), 1u);
    EXPECT_EQ(loggedoffers().front().offeritem, offerItem);

    ASSERT_TRUE(QDir(paidPath).removeRecursively());
    {
        secondchanceform form;
        retrieve(form);
    }
    const auto current = storekit::readFolderFile(folderfilepath(kCurrent));
    EXPECT_EQ(storekit::columnTexts(*current, "Item #").count(offerItem), 1);
    EXPECT_TRUE(loggedoffers().empty());
}

// The seller sorts the candidates by a header click while an offer's pages come: the sent offer's
// picture goes to its own bidder's row wherever the sort put it.
TEST_F(SecondChanceOnEBay, CandidatesSortedDuringASendingPictureTheRowOfTheOfferSent)
{
    endedAuction(fromgrid(), kNikon, kNikonTitle);
    endedAuction(fromgrid(), kGibson, QStringLiteral("Gibson case"), "2");
    selectAll(fromgrid());
    secondchanceform form;
    retrieve(form);
    ASSERT_EQ(form.offers().text(1, offercol::UserID), QStringLiteral("mid_century_max"));
    auto* view = form.findChild<GridView*>(QStringLiteral("offersgrid"));
    bool sorted = false;
    setYieldProbe([&] {
        if (!sorted && form.status().startsWith(QStringLiteral("Sending Second chance offer to mid_century_max"))) {
            sorted = true;
            // "Gibson case" sorts before the Nikon: the offer's row moves down.
            Q_EMIT view->horizontalHeader()->sectionClicked(form.offers().colIndexOf(offercol::Description));
        }
    });
    sendTo(form, {QStringLiteral("mid_century_max")});
    setYieldProbe({});
    ASSERT_TRUE(sorted);
    ASSERT_NE(form.offers().text(1, offercol::UserID), QStringLiteral("mid_century_max"));
    EXPECT_EQ(picturedBidders(form), QStringList{"mid_century_max"});
}

// User IDs, the password and the pass go into the addresses URL-encoded and come back whole.
TEST(SecondChanceAddresses, ValuesPutIntoTheAddressesAreUrlEncoded)
{
    const QString hostile = QStringLiteral("a&b<c#d?e%f\"g'h i+j");
    const QString first = firstofferaddress(QStringLiteral("https://ebay.com/sc?u=[USERID]&p=[PASSWORD]&i=[ITEMNUMBER]&b=[BIDDER]"),
                                            hostile, hostile, QStringLiteral("1234&x=1"), hostile);
    const QUrlQuery q1(QUrl(first).query());
    EXPECT_EQ(q1.queryItems().size(), 4) << first.toStdString();
    for (const char* key : {"u", "p", "b"})
        EXPECT_EQ(q1.queryItemValue(QLatin1String(key), QUrl::FullyDecoded), hostile) << key;
    EXPECT_EQ(q1.queryItemValue(QStringLiteral("i"), QUrl::FullyDecoded), QStringLiteral("1234&x=1"));
    // The pass is eBay's own text from its first page: whatever it holds comes back whole too.
    const QString pass = QStringLiteral("P0a9+/=&x%2B");
    const QString later = offeraddress(QStringLiteral("https://ebay.com/sc?u=[USERID]&s=[PASS]&d=[DURATION]&b=[BIDDER]&b2=[BIDDER]"),
                                       hostile, pass, QStringLiteral("1234"), 7, hostile);
    const QUrlQuery q2(QUrl(later).query());
    EXPECT_EQ(q2.queryItems().size(), 5) << later.toStdString();
    EXPECT_EQ(q2.queryItemValue(QStringLiteral("b2"), QUrl::FullyDecoded), hostile);
    EXPECT_EQ(q2.queryItemValue(QStringLiteral("s"), QUrl::FullyDecoded), pass);
    EXPECT_EQ(q2.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded), QStringLiteral("7"));
    for (const auto& [text, days] : {std::pair{"1 Day", 1}, {"3 Days", 3}, {"7 Days", 7}, {"", 0}, {"Days", 0}})
        EXPECT_EQ(offerdays(QString::fromLatin1(text)), days) << text;
}

TEST_F(SecondChanceOnEBay, TheOfferListingEndsTheChosenDaysAfterTheEBayClock)
{
    const int row = addoffer(togrid(), QStringLiteral(" 5550001 "), QStringLiteral(" Lamp "), 7, QStringLiteral("Mar-05-2005 10:00:00"));
    EXPECT_EQ(togrid().text(row, u"Auction End"), QStringLiteral("Mar-12-2005 10:00:00"));
    EXPECT_EQ(togrid().text(row, u"Item #"), QStringLiteral("5550001"));
    EXPECT_EQ(togrid().text(row, u"Description"), QStringLiteral("Lamp"));
}

// The first address carries the password: to a host off the credential list it is never sent.
TEST_F(SecondChanceOnEBay, TheOfferPagesAreNotAskedWhereThePasswordMayNotGo)
{
    endedAuction(fromgrid(), kNikon, kNikonTitle);
    selectAll(fromgrid());
    secondchanceform form;
    retrieve(form);
    setTableCell(QStringLiteral("secondchance_url"), 1, QStringLiteral("http://example.com/sc?p=[PASSWORD]&b=[BIDDER]"));
    sendTo(form, {QStringLiteral("mid_century_max")}, [](ScriptedDialogHost& host) {
        host.expectMessage(QStringLiteral("Sign-in Stopped"), TextMatch(), MsgResult::Ok);
    });
    EXPECT_TRUE(form.status().contains(QStringLiteral("Incomplete: The offer pages' address may not carry your eBay password")));
    EXPECT_TRUE(sim->state().secondChanceOffers.empty());
    EXPECT_EQ(fromgrid().Rows(), 2);
}

} // namespace
} // namespace bm::secondchance_test
