/*
 * Exercises a whole payment run from downloaded rows to finished folder files, plus the cent
 * arithmetic and the journal beneath it. A typical test writes folder files, adds rows to the
 * payment table, runs, then reads the folders back from disk and checks the list of payments left
 * unplaced. The fixture's files, tables, settings and probes are shared state, so a test that runs
 * several cases has to reset them itself, chiefly the record of applied payments, or a reused
 * reference counts as already processed. Failure tests install probes that make a chosen save step
 * fail, and lift them before the next run. The journal tests build payments by hand and compare
 * the file byte for byte.
 */
#include "processkit.h"

#include "buyers/buyerfiles.h"
#include "core/statusmoves.h"
#include "core/recordtotals.h"
#include "core/storetransaction.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "paypal/paymentjournal.h"
#include "paypal/paymentplan.h"
#include "platform/money.h"
#include "support/controls.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <optional>
#include <string>

namespace bm::paymentrun_test {
namespace {

using namespace bm::processtest;

// Status names as the seller reads them. They pass through key() before they name a folder or its
// file, while kPaid is also compared as it stands with the Status cell of a paid record.
const QString kCurrent = QStringLiteral("Current & Recent");
const QString kPaid = QStringLiteral("Paid via PayPal");
const QString kNotPaid = QStringLiteral("Not Paid!");

// Gives empty bytes for a file that cannot be opened, just as for an empty one. A before-and-after
// comparison therefore proves something only when folder() has written the file first.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Works one charge out by hand per row. For 200 cents over 3, 66.67 rounds to 67 twice, and the
// last share is 200 - 134 = 66. For -301 over 2, -150.5 rounds away from zero to -151 and leaves
// -150.
TEST(PaymentAmounts, ChargesSpreadInWholeCentsWithTheRestOnTheLast)
{
    // Each share rounded half away from zero, as the invoice window spreads a charge.
    struct Case {
        // Amounts are whole cents, so the shares of a row add up to its total exactly; no fraction
        // of a cent can get lost between them.
        std::int64_t total;
        int parts;
        std::vector<std::int64_t> shares;
    } cases[] = {
        {1000, 3, {333, 333, 334}},
        {200, 3, {67, 67, 66}},
        {90, 3, {30, 30, 30}},
        {-301, 2, {-151, -150}},
        {0, 2, {0, 0}},
        {5, 1, {5}},
    };
    // The whole vector is compared, so a wrong number of shares fails as surely as a wrong share.
    for (const Case& c : cases) {
        std::vector<std::int64_t> got;
        for (Cents share : spreadamount(Cents(c.total), c.parts))
            got.push_back(share.count());
        EXPECT_EQ(got, c.shares) << c.total << " in " << c.parts;
    }
    // The plain form drops trailing zeros and a bare decimal point: 330 cents read 3.3 and 1000
    // read 10, where most money cells in these tests read 10.00. Code that compares amounts as
    // text has to know which form it holds.
    EXPECT_EQ(plainamounttext(Cents(330)), QStringLiteral("3.3"));
    EXPECT_EQ(plainamounttext(Cents(1000)), QStringLiteral("10"));
    EXPECT_EQ(plainamounttext(Cents(-200)), QStringLiteral("-2"));
    EXPECT_EQ(plainamounttext(Cents(5)), QStringLiteral("0.05"));
}

// Adds two arrangements to the process fixture: one invoice spread over two records, and a disk
// that fills up in the middle of a run. The second leaves probes installed, so the test that calls
// it must clear both before a run that is meant to succeed.
class PaymentRun : public ProcessTest
{
protected:
    // Invoice 1001 of ann's two records in Current & Recent (items 11 at 10.00 and 12 at 15.00),
    // nothing paid or applied yet, no payment downloaded; answers the folder file's bytes.
    QByteArray invoiceOfTwo()
    {
        // The bids add up to 25.00, the figure the invoice tests measure their payments against.
        // The order matters too, since the first record is served first and the second takes what
        // is left.
        folder(kCurrent, {{{"Item #", "11"}, {"Invoice #", "1001"}, {"Current Bid", "10.00"}, {"Key", "1"}, {"UserID", "ann"}},
                          {{"Item #", "12"}, {"Invoice #", "1001"}, {"Current Bid", "15.00"}, {"Key", "2"}, {"UserID", "ann"}}});
        // Both files go because the cases reuse one reference. With the earlier case's applied
        // payments still on record, the next payment would be listed as already processed instead
        // of being tried.
        QFile::remove(folderfilepath(key(kPaid)));
        QFile::remove(appliedpaymentspath());
        // One row is what the table holds without any payment, so rows left from the case before
        // are dropped here.
        details.setRows(1);
        return fileBytes(folderfilepath(key(kCurrent)));
    }
    // Every folder save of a run after its first folder was written fails: the disk is full.
    void failSavesAfterTheFirstFolder()
    {
        // Cleared first, so that a second call in one test again lets one folder through before
        // the failures start.
        firstWritten = false;
        // The run reports its steps as text, and a step starting with "written" comes once a
        // folder's file is in place. That report flips the flag the commit probe below reads.
        setPaymentRunProbe([this](const QString& step) {
            if (step.startsWith(QStringLiteral("written")))
                firstWritten = true;
        });
        // Throws at the Switch step, before the new file takes the old one's place, so the refused
        // folder keeps its old bytes. The first folder passes because its own commit happens while
        // the flag is still false.
        setCommitProbe([this](CommitStep step, int) {
            if (firstWritten && step == CommitStep::Switch)
                throw TableFileError(TableFileError::Kind::Unwritable, QStringLiteral("Not_Paid!.dat"),
                                     QStringLiteral("the disk is full"));
        });
    }
    // A member and not a local, because both probes use it through the fixture long after the
    // function that installed them has returned.
    bool firstWritten = false;
};

// An invoice of two records (totals 10.00 and 15.00) paid with different amounts.
TEST_F(PaymentRun, AnInvoicePaymentIsAppliedOnlyWhenItCoversTheInvoice)
{
    // The first record takes its 10.00 and the second takes the rest: 24.99 leaves 14.99 and 30.00
    // leaves 20.00. One cent short of 25.00 still counts as paid, while 5.00 short is refused
    // whole. What exceeds the invoice, 30.00 - 25.00 = 5.00, is the amount listed as overpaid.
    struct Case {
        const char* amount;
        const char* paidFirst;  // "" when nothing may change
        const char* paidSecond;
        const char* listedAs;   // "" when not listed
        const char* listedAmount;
    } cases[] = {
        {"25.00", "10.00", "15.00", "", ""},
        {"24.99", "10.00", "14.99", "", ""},
        {"20.00", "", "", "Amount Mismatch", "20.00"},
        {"30.00", "10.00", "20.00", "Overpaid", "5.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // Built anew for each case, because an applied payment moves both records out of the
        // folder and the next case needs them back.
        const QByteArray before = invoiceOfTwo();
        // The fee of .90 is halved over the two records, which gives the 0.45 expected in Misc
        // Fees below.
        payment({{"REF", "INV1"}, {"Invoice#", "1001"}, {"Amount", c.amount}, {"PayPal Fee", ".90"}});

        EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

        // Tests the first character for the terminating zero, which is how an empty C string marks
        // a case where nothing may change.
        if (*c.paidFirst == 0) {
            EXPECT_EQ(fileBytes(folderfilepath(key(kCurrent))), before) << "a payment short of the invoice changes nothing";
            EXPECT_TRUE(records(kPaid).empty());
        } else {
            EXPECT_TRUE(records(kCurrent).empty());
            const auto first = record(kPaid, QStringLiteral("11"));
            const auto second = record(kPaid, QStringLiteral("12"));
            EXPECT_EQ(first.at(QStringLiteral("Amount Paid")), QLatin1String(c.paidFirst));
            EXPECT_EQ(second.at(QStringLiteral("Amount Paid")), QLatin1String(c.paidSecond));
            EXPECT_EQ(first.at(QStringLiteral("Status")), kPaid);
            // The date is a literal, so the day the run works on has to be Dec-10-2026 whenever
            // the test is started. Only the start of the history is compared, as more text may
            // follow the entry.
            EXPECT_TRUE(first.at(QStringLiteral("Status History")).startsWith(QStringLiteral("Payment Received Dec-10-2026")));
            EXPECT_EQ(first.at(QStringLiteral("Misc Fees")), QStringLiteral("0.45"));
            EXPECT_EQ(second.at(QStringLiteral("Misc Fees")), QStringLiteral("0.45"));
        }
        const auto list = listed();
        if (*c.listedAs == 0) {
            EXPECT_TRUE(list.empty());
        } else {
            // An ASSERT, so that a payment missing from the list ends the test here with a plain
            // message; at() on a missing reference would throw instead.
            ASSERT_EQ(list.count(QStringLiteral("INV1")), 1u);
            EXPECT_EQ(list.at(QStringLiteral("INV1")),
                      std::make_pair(QString::fromLatin1(c.listedAs), QString::fromLatin1(c.listedAmount)));
        }
    }
}

// The same invoice paid in full by a line whose price is below, at or above the Current Bid of the
// record it names; a line naming no record of the invoice is held against each of them.
TEST_F(PaymentRun, AnInvoicePaymentWhoseLinePriceIsBelowTheRecordsCurrentBidChangesNothing)
{
    // Record 12 has a bid of 15.00, so 14.99 fails by one cent and 15.01 passes. Without an item
    // the price is held against both bids: 9.99 is below 10.00 and 15.00, and 25.00 is above both.
    // The one-cent allowance seen for an invoice's total does not extend to the price of a line.
    struct Case {
        const char* item;
        const char* price;
        bool applied;
    } cases[] = {
        {"12", "15.00", true},
        {"12", "14.99", false},
        {"12", "15.01", true},
        {"", "9.99", false},
        {"", "25.00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " at " + c.price);
        const QByteArray before = invoiceOfTwo();
        // The amount equals the invoice total in every case, so the price of the line is the one
        // thing that can decide the outcome.
        payment({{"REF", "INV2"}, {"Invoice#", "1001"}, {"Item#", c.item}, {"Qty", "1"}, {"Price", c.price},
                 {"Amount", "25.00"}});

        EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

        if (c.applied) {
            EXPECT_EQ(record(kPaid, QStringLiteral("11")).at(QStringLiteral("Amount Paid")), QStringLiteral("10.00"));
            EXPECT_EQ(record(kPaid, QStringLiteral("12")).at(QStringLiteral("Amount Paid")), QStringLiteral("15.00"));
            EXPECT_TRUE(listed().empty());
        } else {
            // Compared as bytes, so even a rewrite of the folder with a cell changed in passing
            // would show up.
            EXPECT_EQ(fileBytes(folderfilepath(key(kCurrent))), before);
            EXPECT_TRUE(records(kPaid).empty());
            ASSERT_EQ(listed().count(QStringLiteral("INV2")), 1u);
            // The full 25.00 is listed, not a difference, because none of the money was used.
            EXPECT_EQ(listed().at(QStringLiteral("INV2")), std::make_pair(kAmountMismatch, QStringLiteral("25.00")));
        }
    }
}

// One invoice lies in two folders with 10.00 in one and 15.00 in the other. Deciding folder by
// folder would pay the first record out of a payment of 20.00 and then run short at the second, so
// the whole invoice has to be added up beforehand.
TEST_F(PaymentRun, AnInvoiceSplitOverFoldersIsPaidWhollyOrNotAtAll)
{
    // Runs twice in this test with the same reference S1. Clearing the applied payments in between
    // lets the second payment be judged on its amount and not as a repeat.
    const auto setUpFolders = [this] {
        folder(kCurrent, {{{"Item #", "21"}, {"Invoice #", "2001"}, {"Current Bid", "10.00"}, {"Key", "1"}}});
        // Record 23 belongs to another invoice and shows that a folder from which one record is
        // taken keeps its others.
        folder(kNotPaid, {{{"Item #", "22"}, {"Invoice #", "2001"}, {"Current Bid", "15.00"}, {"Key", "2"}},
                          {{"Item #", "23"}, {"Invoice #", "other"}, {"Current Bid", "5.00"}, {"Key", "3"}}});
        QFile::remove(folderfilepath(key(kPaid)));
        QFile::remove(appliedpaymentspath());
        details.setRows(1);
    };
    // Short: the records of both folders count before anything is applied, so neither is paid.
    setUpFolders();
    // Taken after the setup has written both files and before the run, so each comparison below is
    // against exactly what the run was given.
    const QByteArray current = fileBytes(folderfilepath(key(kCurrent)));
    const QByteArray notpaid = fileBytes(folderfilepath(key(kNotPaid)));
    payment({{"REF", "S1"}, {"Invoice#", "2001"}, {"Amount", "20.00"}});
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    EXPECT_EQ(fileBytes(folderfilepath(key(kCurrent))), current);
    EXPECT_EQ(fileBytes(folderfilepath(key(kNotPaid))), notpaid);
    EXPECT_EQ(listed().at(QStringLiteral("S1")).first, kAmountMismatch);

    // Enough: both are paid, the money carried from the first folder to the second.
    setUpFolders();
    // 25.00 pays record 21 its 10.00 and carries 15.00 over to record 22, which lies in the other
    // folder.
    payment({{"REF", "S1"}, {"Invoice#", "2001"}, {"Amount", "25.00"}});
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    EXPECT_EQ(record(kPaid, QStringLiteral("21")).at(QStringLiteral("Amount Paid")), QStringLiteral("10.00"));
    EXPECT_EQ(record(kPaid, QStringLiteral("22")).at(QStringLiteral("Amount Paid")), QStringLiteral("15.00"));
    EXPECT_EQ(records(kNotPaid).size(), 1u) << "the other invoice's record stays";
    EXPECT_TRUE(records(kCurrent).empty());
    EXPECT_TRUE(listed().empty());
    // The journal exists for the time between recording a payment and writing its folders. After a
    // run that went through it must be gone, or the next run would find work to finish.
    EXPECT_FALSE(QFile::exists(paymentjournalpath()));
}

// Two records share item 31 and buyer bob, so item and buyer alone do not settle which sale is
// meant. The one with ES 0 is still running and must be passed over although it comes first in the
// folder.
TEST_F(PaymentRun, AnItemPaymentPaysTheEndedSaleOfThatBuyerAndNotOneBelowItsPrice)
{
    folder(kCurrent, {{{"Item #", "31"}, {"UserID", "bob"}, {"ES", "0"}, {"Current Bid", "20.00"}, {"Key", "1"}},
                      {{"Item #", "31"}, {"UserID", "bob"}, {"Current Bid", "20.00"}, {"Key", "2"}, {"Item Notes", "Ship fast"}},
                      {{"Item #", "32"}, {"UserID", "carl"}, {"Current Bid", "30.00"}, {"Key", "3"}}});
    // The buyer is written in capitals here and in small letters in the record, and still has to
    // match. The amount of 25.00 is the price of 20.00 plus 5.00 shipping.
    payment({{"REF", "IT1"}, {"Item#", "31"}, {"UserID", "BOB"}, {"Price", "20.00"}, {"Shipping", "5.00"},
             {"Amount", "25.00"}, {"Notes", "Thanks"}, {"Confirmed", "1"}, {"Ship Via", "Priority"}});
    // The price of 25.00 is under carl's bid of 30.00, so this payment is listed as a mismatch and
    // record 32 keeps its empty status.
    payment({{"REF", "IT2"}, {"Item#", "32"}, {"UserID", "carl"}, {"Price", "25.00"}, {"Amount", "25.00"}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    const auto paid = record(kPaid, QStringLiteral("31"));
    EXPECT_EQ(paid.at(QStringLiteral("Key")), QStringLiteral("2")) << "the running sale never takes a payment";
    EXPECT_EQ(paid.at(QStringLiteral("Amount Paid")), QStringLiteral("25.00"));
    EXPECT_EQ(paid.at(QStringLiteral("Shipping")), QStringLiteral("5.00"));
    // Bid 20.00 plus shipping 5.00 less the 25.00 paid leaves nothing due. A zero in this cell is
    // written as .00, without a leading digit.
    EXPECT_EQ(paid.at(QStringLiteral("Amount Due")), QStringLiteral(".00"));
    EXPECT_EQ(paid.at(QStringLiteral("Flags")), QStringLiteral("V"));
    EXPECT_EQ(paid.at(QStringLiteral("Ship Via")), QStringLiteral("Priority"));
    // The buyer's note follows the seller's after an empty line, so text the seller had already
    // entered is kept.
    EXPECT_EQ(paid.at(QStringLiteral("Item Notes")), QStringLiteral("Ship fast\r\n\r\nThanks"));
    // What stays behind is the running sale of item 31 and carl's unpaid record 32.
    EXPECT_EQ(records(kCurrent).size(), 2u);
    EXPECT_EQ(record(kCurrent, QStringLiteral("32")).at(QStringLiteral("Status")), QString());
    EXPECT_EQ(listed().at(QStringLiteral("IT2")).first, kAmountMismatch);
}

// What an item payment paid is written with the rest of the record's cells, and the totals the
// record ends with are those of its cells: worked out again, nothing changes. A payment that does
// not cover the sale leaves the record as it was.
TEST_F(PaymentRun, AnItemPaymentLeavesTotalsThatFollowFromTheCellsItWrote)
{
    // Each record has its own item and buyer, so each payment can reach just one of them, and the
    // starting cells vary what the totals have to account for: an earlier part payment, an item
    // cost, and a sale state of 1.
    folder(kCurrent, {{{"Item #", "61"}, {"UserID", "ann"}, {"Current Bid", "20.00"}, {"Key", "1"}},
                      {{"Item #", "62"}, {"UserID", "bob"}, {"Current Bid", "20.00"}, {"Amount Paid", "5.00"}, {"Key", "2"}},
                      {{"Item #", "63"}, {"UserID", "cy"}, {"Current Bid", "20.00"}, {"Item Cost", "7.25"}, {"Key", "3"}},
                      {{"Item #", "64"}, {"UserID", "dee"}, {"Current Bid", "20.00"}, {"Amount Paid", "3.00"}, {"Key", "4"}},
                      {{"Item #", "65"}, {"UserID", "eli"}, {"ES", "1"}, {"Current Bid", "20.00"}, {"Key", "5"}}});
    // The sale comes to 20.00 + 5.00 shipping = 25.00. Item 62 had 5.00 and gets 20.00, which
    // makes 25.00. Item 64 had 3.00 and gets 10.00; 13.00 does not cover 25.00, so its 3.00 stays
    // as it was. Item 63 gets 30.00, which is 5.00 too much, and is applied and listed as well.
    const struct {
        const char* item;
        const char* buyer;
        const char* amount;
        const char* paid;  // "Amount Paid" after the run
        bool applied;
    } cases[] = {
        {"61", "ann", "25.00", "25.00", true},
        {"62", "bob", "20.00", "25.00", true},   // the rest of a sale paid in part before
        {"63", "cy", "30.00", "30.00", true},    // overpaid
        {"64", "dee", "10.00", "3.00", false},   // short: not this sale's payment
        {"65", "eli", "25.00", "25.00", true},   // a sale not marked sold yet
    };
    // All five payments go into one run, so they also show that a refused payment does not keep
    // its neighbours from being applied.
    for (const auto& c : cases)
        payment({{"REF", QStringLiteral("IT%1").arg(QLatin1String(c.item))}, {"Item#", QLatin1String(c.item)},
                 {"UserID", QLatin1String(c.buyer)}, {"Price", "20.00"}, {"Shipping", "5.00"}, {"Amount", QLatin1String(c.amount)}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const auto rec = record(c.applied ? kPaid : kCurrent, QLatin1String(c.item));
        // Stops the test when the record is not in the folder it was expected in; reading a cell
        // of an empty record with at() would throw.
        ASSERT_FALSE(rec.empty());
        EXPECT_EQ(rec.at(QStringLiteral("Amount Paid")), QLatin1String(c.paid));
    }
    EXPECT_EQ(record(kPaid, QStringLiteral("61")).at(QStringLiteral("Amount Due")), QStringLiteral(".00"));
    // Record 65 began with ES 1, so the payment also brought the sale to state 3.
    EXPECT_EQ(record(kPaid, QStringLiteral("65")).at(QStringLiteral("ES")), QStringLiteral("3"));
    EXPECT_EQ(listed().at(QStringLiteral("IT63")).first, kOverpaid);
    EXPECT_EQ(listed().at(QStringLiteral("IT64")).first, kAmountMismatch);
    Grid paid;
    // Loaded from the saved file and not taken from the shown grid, so the totals checked are the
    // ones that reached the disk.
    paid.LoadGrid(folderfilepath(key(kPaid)));
    // Column lookup by name depends on these keys, so they are set from the heading row before
    // text() is asked for a cell by "Item #".
    paid.setColKeysFromRow0();
    // Four of the five payments were applied, and row 0 holds the headings.
    ASSERT_EQ(paid.Rows(), 5);
    for (int r = 1; r < paid.Rows(); ++r) {
        SCOPED_TRACE(paid.text(r, u"Item #").toStdString());
        // The row's texts are copied out first, because the recalculation works on the same grid
        // and overwrites its cells.
        QStringList written;
        for (int col = 0; col < paid.Cols(); ++col)
            written.append(paid.TextMatrix(r, col));
        // Works the totals out again from the row's other cells. If the run had written a paid
        // amount without updating a total that depends on it, that column would differ from its
        // copy.
        recalcRecordRow(paid, r);
        for (int col = 0; col < paid.Cols(); ++col)
            EXPECT_EQ(paid.TextMatrix(r, col), written[col]) << paid.ColKey(col).toStdString();
    }
}

// A disk that takes no buyer file: the payments are applied, and the addresses that could not follow
// are told once for the run.
TEST_F(PaymentRun, AddressesThatCannotBeStoredAreToldOnceForTheRun)
{
    folder(kCurrent, {{{"Item #", "31"}, {"UserID", "bob"}, {"Current Bid", "20.00"}, {"Key", "1"}},
                      {{"Item #", "32"}, {"UserID", "carl"}, {"Current Bid", "30.00"}, {"Key", "2"}}});
    payment({{"REF", "IT1"}, {"Item#", "31"}, {"UserID", "bob"}, {"Price", "20.00"}, {"Amount", "20.00"},
             {"Address", "Bob\r\n1 Road"}, {"Confirmed", "1"}});
    payment({{"REF", "IT2"}, {"Item#", "32"}, {"UserID", "carl"}, {"Price", "30.00"}, {"Amount", "30.00"},
             {"Address", "Carl\r\n2 Road"}, {"Confirmed", "1"}});
    // A directory at the path of each address file makes it impossible to write a file there,
    // while the folders themselves can still be saved.
    for (const char* buyer : {"bob", "carl"})
        ASSERT_TRUE(QDir().mkpath(buyerfilepath(BuyerFile::Address, QLatin1String(buyer))));

    const ProcessOutcome outcome = run();
    EXPECT_EQ(outcome.ending, ProcessOutcome::Ending::Done);
    // Two addresses fail, yet one message is expected. Its text carries the count, so the failures
    // have to be gathered until the end of the run and not told one by one.
    ASSERT_EQ(outcome.told.size(), 1u);
    EXPECT_EQ(outcome.told[0].title, QStringLiteral("Error WriteAddress"));
    EXPECT_TRUE(outcome.told[0].text.startsWith(QStringLiteral("The addresses of 2 paid buyers could not be stored")))
        << outcome.told[0].text.toStdString();
    EXPECT_EQ(record(kPaid, QStringLiteral("31")).at(QStringLiteral("Amount Paid")), QStringLiteral("20.00"));
    EXPECT_EQ(record(kPaid, QStringLiteral("32")).at(QStringLiteral("Amount Paid")), QStringLiteral("30.00"));
}

// Rows with the same reference form one payment: CB1 names item 41 on its first row and item 42 on
// its second, which carries no buyer, amount or charges of its own. The records lie in different
// folders and spell the buyer differently, and both still have to be found.
TEST_F(PaymentRun, ACombinedPaymentSharesItsChargesAndTakesOneNewInvoiceNumber)
{
    folder(kCurrent, {{{"Item #", "41"}, {"UserID", "ann"}, {"Current Bid", "10.00"}, {"Key", "1"}}});
    folder(QStringLiteral("Address Requested"),
           {{{"Item #", "42"}, {"UserID", "Ann"}, {"Current Bid", "20.00"}, {"Key", "2"}, {"Item Notes", "a\r\nb"}}});
    // Shipping 7.00 less the discount of 2.00 leaves 5.00, so each record gets 2.50 as its
    // shipping. With the prices that makes 12.50 and 22.50, together the 35.00 that was paid.
    payment({{"REF", "CB1"}, {"Item#", "41"}, {"UserID", "ann"}, {"Qty", "1"}, {"Price", "10.00"}, {"Amount", "35.00"},
             {"Shipping", "7.00"}, {"Discount", "-2.00"}, {"Invoice#", "999"}});
    payment({{"REF", "CB1"}, {"Item#", "42"}, {"Qty", "1"}, {"Price", "20.00"}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    const auto first = record(kPaid, QStringLiteral("41"));
    const auto second = record(kPaid, QStringLiteral("42"));
    EXPECT_EQ(first.at(QStringLiteral("Shipping")), QStringLiteral("2.50"));
    EXPECT_EQ(second.at(QStringLiteral("Shipping")), QStringLiteral("2.50"));
    EXPECT_EQ(first.at(QStringLiteral("Amount Paid")), QStringLiteral("12.50"));
    EXPECT_EQ(second.at(QStringLiteral("Amount Paid")), QStringLiteral("22.50"));
    // Both records get one new number, 1001. The 999 that came with the payment is not used.
    EXPECT_EQ(first.at(QStringLiteral("Invoice #")), QStringLiteral("1001"));
    EXPECT_EQ(second.at(QStringLiteral("Invoice #")), QStringLiteral("1001"));
    // The summary is put straight after the existing note with no line end between them, hence "b"
    // running into "Buyer". It states the figures of the whole payment, 7.00 and -2.00, and not
    // this record's share of them.
    EXPECT_EQ(second.at(QStringLiteral("Item Notes")),
              QStringLiteral("a\r\nbBuyer Combined Payment:35.00\r\nTotal Items:2\r\nShipping:7.00\r\nInsurance:.00\r\n"
                             "Sales Tax:.00\r\nDiscount:-2.00\r\n_________________\r\n"));
    // This table has no heading row, so the first combined payment is in row 0. The payment and
    // unplaced tables keep one row when empty; this one keeps none.
    EXPECT_EQ(combines.Rows(), 1);
    EXPECT_EQ(combines.TextMatrix(0, 0), QStringLiteral("CB1"));
    EXPECT_TRUE(listed().empty());
}

// The first invoice number of all is asked for in the input window in the middle of the run, once:
// a cancel lists the payment and applies nothing and keeps no counter; a number given is the invoice's.
TEST_F(PaymentRun, TheFirstInvoiceNumberIsAskedInTheRunAndACancelAppliesNothing)
{
    // The cancelled round comes first and must leave no trace; the answered round then shows that
    // the same payment goes through once a number is given.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "answered");
        // With the counter file gone there is no last number to count on from, and that is what
        // makes the run ask.
        QFile::remove(invoicecounterpath());
        QFile::remove(folderfilepath(key(kPaid)));
        folder(kCurrent, {{{"Item #", "41"}, {"UserID", "ann"}, {"Current Bid", "10.00"}, {"Key", "1"}},
                          {{"Item #", "42"}, {"UserID", "ann"}, {"Current Bid", "20.00"}, {"Key", "2"}}});
        // Taken after the folder is written, so the cancelled case can show that not a byte of it
        // changed.
        const QByteArray before = fileBytes(folderfilepath(key(kCurrent)));
        // The three tables are emptied by hand between the rounds, each to the row count it has
        // when it holds nothing.
        details.setRows(1);
        combines.setRows(0);
        unprocessed.setRows(1);
        payment({{"REF", "CB1"}, {"Item#", "41"}, {"UserID", "ann"}, {"Qty", "1"}, {"Price", "10.00"}, {"Amount", "30.00"}});
        payment({{"REF", "CB1"}, {"Item#", "42"}, {"Qty", "1"}, {"Price", "20.00"}});
        // Has to exist before the run starts, because the window opens from inside it and nobody
        // is there to answer. A new host in each round keeps the scripts apart.
        test::ScriptedDialogHost host;
        host.expectDialog("inputform", [cancel](QDialog& d) {
            EXPECT_EQ(test::control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Enter Starting Invoice #"));
            if (!cancel)
                test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("2000"));
            // Command2 is the button that cancels and Command1 the one that accepts. The text is
            // set before the click, since the click ends the window.
            test::control<QPushButton>(d, cancel ? "Command2" : "Command1").click();
            return d.result();
        });
        EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
        // A script still pending would mean the window was never opened.
        EXPECT_EQ(host.pending(), 0) << "asked once";
        if (cancel) {
            EXPECT_EQ(listed().count(QStringLiteral("CB1")), 1u);
            EXPECT_TRUE(records(kPaid).empty());
            EXPECT_EQ(fileBytes(folderfilepath(key(kCurrent))), before);
            // A cancel must not leave a counter behind, or the next run would count on from a
            // number the seller did not choose and not ask again.
            EXPECT_FALSE(QFile::exists(invoicecounterpath())) << "no number given";
        } else {
            EXPECT_EQ(record(kPaid, QStringLiteral("41"))[QStringLiteral("Invoice #")], QStringLiteral("2000"));
            EXPECT_EQ(record(kPaid, QStringLiteral("42"))[QStringLiteral("Invoice #")], QStringLiteral("2000"));
        }
    }
}

// A cart has no records waiting for it, so the run makes them. This follows one cart through its
// first download, then through a second one under the same reference, which must add no record and
// take no stock.
TEST_F(PaymentRun, AShoppingCartIsRecordedOnceUnderOneInvoiceNumberAndTakesItsStockOnce)
{
    stockMugs();
    folder(kCurrent, {{{"Item #", "51"}, {"Key", "1"}}});
    // Two mugs at 6.00 with shipping of -3.01 give 8.99, so the price on a row is for one piece.
    // The shirt's row brings neither amount nor address; those stand on the cart's first row.
    const auto cart = [this] {
        payment({{"REF", "CART1"}, {"Cart", "1"}, {"UserID", "x@example.com"}, {"Item#", "C-7"}, {"Qty", "2"},
                 {"Price", "6.00"}, {"Description", "Mug"}, {"Shipping", "-3.01"}, {"Amount", "8.99"},
                 {"Address", "X Y\r\n1 Road"}, {"Confirmed", "1"}});
        payment({{"REF", "CART1"}, {"Cart", "1"}, {"Item#", "S-1"}, {"Qty", "1"}, {"Price", "0.00"},
                 {"Description", "Shirt"}, {"Options", "Size L"}});
    };
    cart();
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    // Back to the single row of an empty table, so the cart cannot be picked up by the next run
    // unless it is downloaded again.
    EXPECT_EQ(details.Rows(), 1) << "a recorded cart leaves the table";

    const auto mug = record(kPaid, QStringLiteral("C-7"));
    const auto shirt = record(kPaid, QStringLiteral("S-1"));
    ASSERT_FALSE(mug.empty());
    ASSERT_FALSE(shirt.empty());
    EXPECT_EQ(mug.at(QStringLiteral("Invoice #")), QStringLiteral("1001"));
    EXPECT_EQ(shirt.at(QStringLiteral("Invoice #")), QStringLiteral("1001"));
    // The chosen option is joined to the description, which keeps it in the record without a
    // column of its own.
    EXPECT_EQ(shirt.at(QStringLiteral("Description")), QStringLiteral("Shirt - Size L"));
    // -3.01 over two records is -1.505 each. That rounds away from zero to -1.51, and the last
    // record takes the remaining -1.50.
    EXPECT_EQ(mug.at(QStringLiteral("Shipping")), QStringLiteral("-1.51"));
    EXPECT_EQ(shirt.at(QStringLiteral("Shipping")), QStringLiteral("-1.50"));
    // Qty 2 costs 8.00, so the cost comes from the stock entry at 4.00 a piece, not from the price
    // the buyer paid.
    EXPECT_EQ(mug.at(QStringLiteral("Item Cost")), QStringLiteral("8.00"));
    EXPECT_TRUE(mug.at(QStringLiteral("Flags")).contains(QLatin1Char('U')));
    EXPECT_TRUE(mug.at(QStringLiteral("Flags")).contains(QLatin1Char('V')));
    EXPECT_FALSE(shirt.at(QStringLiteral("Flags")).contains(QLatin1Char('U'))) << "no stock of it was taken";
    // Both records are made in one run, so each new key has to take account of the one given just
    // before it.
    EXPECT_NE(mug.at(QStringLiteral("Key")), shirt.at(QStringLiteral("Key")));
    EXPECT_EQ(mug.at(QStringLiteral("ES")), QStringLiteral("3"));
    EXPECT_EQ(combines.Rows(), 0) << "a cart is no combined payment";
    Grid inventory;
    inventory.LoadGrid(inventorydatafile());
    inventory.setColKeysFromRow0();
    // Two mugs were sold and 3 are left, so the stock set up for this test began at 5.
    EXPECT_EQ(invcell(inventory, 1, invcol::QtyIn), QStringLiteral("3"));

    // Downloaded again: known by its reference, recorded and taken from the stock no second time.
    cart();
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    EXPECT_EQ(records(kPaid).size(), 2u);
    EXPECT_EQ(listed().at(QStringLiteral("CART1")).first, kAlreadyProcessed);
    // The grid is a copy read from the file earlier, so it is loaded again to see what the second
    // run did to the stock.
    inventory.LoadGrid(inventorydatafile());
    inventory.setColKeysFromRow0();
    EXPECT_EQ(invcell(inventory, 1, invcol::QtyIn), QStringLiteral("3"));
}

// Record keys are unique only within the folder they were issued for: a cart sale recorded in the
// journal whose new key another record of its target folder already has (moved there by a payment
// applied earlier) is still added, and takes its stock, when the journal is finished.
TEST_F(PaymentRun, ACartSaleWhoseKeyAnotherRecordOfItsFolderHasIsStillAddedFromTheJournal)
{
    // Finishes a journal directly, without a run, so the clash of keys can be set up exactly as
    // wanted.
    stockMugs();
    folder(kCurrent, {});
    // Key 1 is held by an unrelated record. If the key alone decided whether a sale is already
    // there, the mug would be taken for stored and lost.
    folder(kPaid, {{{"Item #", "11"}, {"UserID", "cat"}, {"Key", "1"}, {"Status", "Paid via PayPal"}}});
    NewRecord mug;
    mug.to = key(kPaid);
    // Marks the sale as one that reduces the inventory, so finishing the journal has two effects
    // to get right: the record in its folder and the stock count.
    mug.takesstock = true;
    mug.cells = {{QStringLiteral("Key"), QStringLiteral("1")}, {QStringLiteral("Item #"), QStringLiteral("C-7")},
                 {QStringLiteral("UserID"), QStringLiteral("eve@example.com")}, {QStringLiteral("Qty"), QStringLiteral("2")},
                 {QStringLiteral("Description"), QStringLiteral("Mug")}, {QStringLiteral("Invoice #"), QStringLiteral("1001")},
                 {QStringLiteral("Status"), QStringLiteral("Paid via PayPal")}};
    // Recorded under reference PD with no changed records and one added record, the shape a
    // shopping cart takes in the journal.
    appendpaymentjournal({QStringLiteral("PD"), {}, {mug}});
    // The second pass repeats the journal against the folder and stock the first one left. Nothing
    // is reset in between, so a sale added twice would show as a third record and stock taken
    // twice as 1 instead of 3.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "finished" : "finished again, as after a kill before the journal went");
        if (pass == 1)
            appendpaymentjournal({QStringLiteral("PD"), {}, {mug}});
        ASSERT_TRUE(finishpaymentjournal().finished);
        EXPECT_FALSE(record(kPaid, QStringLiteral("C-7")).empty()) << "the cart sale is in its folder";
        EXPECT_FALSE(record(kPaid, QStringLiteral("11")).empty());
        // The mug and the record that already held its key stand side by side; neither replaced
        // the other.
        EXPECT_EQ(records(kPaid).size(), 2u);
        Grid inventory;
        inventory.LoadGrid(inventorydatafile());
        inventory.setColKeysFromRow0();
        EXPECT_EQ(invcell(inventory, 1, invcol::QtyIn), QStringLiteral("3")) << "its stock taken once";
    }
}

// Tax 2.00, shipping 1.00 and a fee of .05 over three records: .67/.67/.66, .33/.33/.34, .02/.02/.01,
// whether the records are found (a combined payment) or made (a shopping cart).
TEST_F(PaymentRun, ChargesSharedOverRecordsRoundTheSharesAndPutTheRestOnTheLast)
{
    settings().pppapplyfees = 1;
    folder(kCurrent, {{{"Item #", "1"}, {"UserID", "ann"}, {"Current Bid", "1.00"}, {"Key", "1"}},
                      {{"Item #", "2"}, {"UserID", "ann"}, {"Current Bid", "1.00"}, {"Key", "2"}},
                      {{"Item #", "3"}, {"UserID", "ann"}, {"Current Bid", "1.00"}, {"Key", "3"}}});
    // Three prices of 1.00 with shipping 1.00 and tax 2.00 make the 6.00 paid. The fee is not part
    // of that sum; it is what the seller is charged.
    payment({{"REF", "CB3"}, {"Item#", "1"}, {"UserID", "ann"}, {"Qty", "1"}, {"Price", "1.00"}, {"Amount", "6.00"},
             {"Shipping", "1.00"}, {"Tax", "2.00"}, {"PayPal Fee", ".05"}});
    payment({{"REF", "CB3"}, {"Item#", "2"}, {"Qty", "1"}, {"Price", "1.00"}});
    payment({{"REF", "CB3"}, {"Item#", "3"}, {"Qty", "1"}, {"Price", "1.00"}});
    // The same figures as the combined payment above, so both ways of handling a payment can be
    // held to one table of expected shares.
    payment({{"REF", "CART3"}, {"Cart", "1"}, {"UserID", "x@example.com"}, {"Item#", "C-1"}, {"Qty", "1"},
             {"Price", "1.00"}, {"Amount", "6.00"}, {"Shipping", "1.00"}, {"Tax", "2.00"}, {"PayPal Fee", ".05"}});
    payment({{"REF", "CART3"}, {"Cart", "1"}, {"Item#", "C-2"}, {"Qty", "1"}, {"Price", "1.00"}});
    payment({{"REF", "CART3"}, {"Cart", "1"}, {"Item#", "C-3"}, {"Qty", "1"}, {"Price", "1.00"}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    const QStringList charges{QStringLiteral("Sales Tax"), QStringLiteral("Shipping"), QStringLiteral("Misc Fees")};
    // One row per record in the order of the charges above. For the fee, 5 cents over 3 is 1.67,
    // rounded to 2 twice, which leaves 1 for the last; for shipping 33 and 33 leave 34.
    const std::vector<QStringList> expected{{"0.67", "0.33", "0.02"}, {"0.67", "0.33", "0.02"}, {"0.66", "0.34", "0.01"}};
    for (const QStringList& items : {QStringList{"1", "2", "3"}, QStringList{"C-1", "C-2", "C-3"}}) {
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(items[qsizetype(i)].toStdString());
            const auto paid = record(kPaid, items[qsizetype(i)]);
            ASSERT_FALSE(paid.empty());
            // Compared as amounts and not as text, because a share may be written without its
            // trailing zero.
            for (qsizetype k = 0; k < charges.size(); ++k)
                EXPECT_EQ(Cents::ofCell(paid.at(charges[k])), Cents::ofCell(expected[i][k])) << charges[k].toStdString();
        }
    }
    EXPECT_TRUE(listed().empty());
}

// A cart whose page reads "Cleared" is a completed payment, as an ordinary one is: recorded at the
// first run, known as processed at the next.
TEST_F(PaymentRun, AShoppingCartThatReadsClearedIsRecordedAtTheFirstRunOnly)
{
    folder(kCurrent, {{{"Item #", "51"}, {"Key", "1"}}});
    // The status is put on both rows of the cart, as the lines of one payment carry the same one.
    // 4.00 and 2.00 make the 6.00 paid, with no charges to share out.
    const auto cart = [this] {
        payment({{"REF", "CART2"}, {"Cart", "1"}, {"Status", "Cleared"}, {"UserID", "x@example.com"}, {"Item#", "C-8"},
                 {"Qty", "1"}, {"Price", "4.00"}, {"Amount", "6.00"}, {"Description", "Mug"}});
        payment({{"REF", "CART2"}, {"Cart", "1"}, {"Status", "Cleared"}, {"Item#", "C-9"}, {"Qty", "1"},
                 {"Price", "2.00"}, {"Description", "Cup"}});
    };
    cart();
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    EXPECT_EQ(records(kPaid).size(), 2u);
    EXPECT_EQ(record(kPaid, QStringLiteral("C-8")).at(QStringLiteral("Amount Paid")), QStringLiteral("4.00"));
    EXPECT_TRUE(listed().empty());

    // Downloaded again, the cart is known by its reference alone: the count of records stays at
    // two and the payment is listed.
    cart();
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    EXPECT_EQ(records(kPaid).size(), 2u);
    EXPECT_EQ(listed().at(QStringLiteral("CART2")).first, kAlreadyProcessed);
}

// A cart sale's record gets a key that no record of the folder it goes to holds: keys are issued
// free of the shown folder only, and the folder the sale goes to may hold the same ones (records
// paid earlier). Two records under one key there would make every later step that finds a record
// by its key (a move, the invoice's write-back) take the other one.
TEST_F(PaymentRun, ACartSaleGetsAKeyNoRecordOfItsTargetFolderHolds)
{
    // Sets up the mugs that both rows of the cart refer to.
    stockMugs();
    folder(kCurrent, {});
    // Keys 1, 2 and 3 are taken in the target folder, while Current & Recent is empty and gives no
    // hint of them.
    folder(kPaid, {{{"Item #", "61"}, {"Key", "1"}}, {{"Item #", "62"}, {"Key", "2"}}, {{"Item #", "63"}, {"Key", "3"}}});
    // Two rows for the same item give two records, so the new keys must differ from one another as
    // well as from the three already there.
    payment({{"REF", "CART1"}, {"Cart", "1"}, {"UserID", "x@example.com"}, {"Item#", "C-7"}, {"Qty", "1"},
             {"Price", "6.00"}, {"Description", "Mug"}, {"Amount", "12.00"}});
    payment({{"REF", "CART1"}, {"Cart", "1"}, {"Item#", "C-7"}, {"Qty", "1"}, {"Price", "6.00"}, {"Description", "Mug"}});
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    // Gathers the items under each key, so that a clash names the items that share it and does not
    // merely show up as a wrong count.
    QMap<QString, QStringList> itemsByKey;
    for (const auto& rec : records(kPaid))
        itemsByKey[rec.at(QStringLiteral("Key"))].append(rec.at(QStringLiteral("Item #")));
    // Three records from before and two from the cart. The count rules out the case where keys are
    // unique because a record was overwritten.
    EXPECT_EQ(records(kPaid).size(), 5u);
    for (auto it = itemsByKey.cbegin(); it != itemsByKey.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << "key " << it.key().toStdString() << " held by " << it.value().join(u' ').toStdString();
}

// The keys of the searched folders count too: a record paid from one of them joins the cart's sale
// in the folder of paid records, and one left there may be paid and moved by a later run.
TEST_F(PaymentRun, ACartSaleGetsAKeyNoRecordOfTheSearchedFoldersHolds)
{
    stockMugs();
    // Keys 1 and 3 leave 2 free in this folder, while a record in Not Paid! holds it. A key chosen
    // by looking at this folder alone could be 2.
    folder(kCurrent, {{{"Item #", "31"}, {"UserID", "bob"}, {"Current Bid", "20.00"}, {"Key", "1"}},
                      {{"Item #", "33"}, {"UserID", "dan"}, {"Current Bid", "9.00"}, {"Key", "3"}}});
    folder(kNotPaid, {{{"Item #", "32"}, {"UserID", "carl"}, {"Current Bid", "30.00"}, {"Key", "2"}}});
    QFile::remove(folderfilepath(key(kPaid)));
    // Bob's record is paid in the same run and brings its key 1 into the paid folder next to the
    // new cart records.
    payment({{"REF", "B1"}, {"Item#", "31"}, {"UserID", "bob"}, {"Price", "20.00"}, {"Amount", "20.00"}});
    payment({{"REF", "CART1"}, {"Cart", "1"}, {"UserID", "x@example.com"}, {"Item#", "C-7"}, {"Qty", "1"},
             {"Price", "6.00"}, {"Description", "Mug"}, {"Amount", "12.00"}});
    payment({{"REF", "CART1"}, {"Cart", "1"}, {"Item#", "C-7"}, {"Qty", "1"}, {"Price", "6.00"}, {"Description", "Mug"}});
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    const auto paid = records(kPaid);
    // Bob's record and the two mugs. Carl's and dan's records stay where they are, but their keys
    // still count as taken.
    ASSERT_EQ(paid.size(), 3u);
    for (const auto& rec : paid) {
        if (rec.at(QStringLiteral("Item #")) == QStringLiteral("C-7"))
            EXPECT_FALSE(QStringList({"1", "2", "3"}).contains(rec.at(QStringLiteral("Key")))) << rec.at(QStringLiteral("Key")).toStdString();
    }
}

// With this setting a paid record changes its status but not its folder, so the paid folder, its
// file and its status must not come into being. The search is narrower too: a payment for a record
// in Not Paid! finds nothing.
TEST_F(PaymentRun, WithKeepInSameFolderThePaidRecordsStayOnTopOfCurrentAndRecent)
{
    settings().keepsamefolder = true;
    // Record 61 stands first and is not paid. That it ends below 62 shows the paid record was
    // moved up and was not there by chance.
    folder(kCurrent, {{{"Item #", "61"}, {"UserID", "zed"}, {"Key", "1"}},
                      {{"Item #", "62"}, {"Invoice #", "6001"}, {"UserID", "yan"}, {"Current Bid", "5.00"}, {"Key", "2"}}});
    folder(kNotPaid, {{{"Item #", "63"}, {"Invoice #", "6002"}, {"Current Bid", "5.00"}, {"Key", "3"}}});
    payment({{"REF", "K1"}, {"Invoice#", "6001"}, {"Amount", "5.00"}});
    payment({{"REF", "K2"}, {"Invoice#", "6002"}, {"Amount", "5.00"}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    EXPECT_EQ(records(kCurrent).size(), 2u);
    EXPECT_EQ(record(kCurrent, QStringLiteral("62")).at(QStringLiteral("Status")), kPaid);
    EXPECT_EQ(g().currentfolderkey, key(kCurrent));
    // Row 0 of the shown grid holds the headings, so row 1 is the first record. The selection then
    // covers that paid record and not the other one.
    EXPECT_EQ(fromgrid().text(1, u"Item #"), QStringLiteral("62")) << "shown first";
    EXPECT_FALSE(fromgrid().IsSelected(2));
    EXPECT_TRUE(fromgrid().IsSelected(1));
    EXPECT_FALSE(QFile::exists(folderfilepath(key(kPaid))));
    EXPECT_FALSE(folderexists(kPaid)) << "the status is not added";
    EXPECT_EQ(record(kNotPaid, QStringLiteral("63")).at(QStringLiteral("Status")), QString()) << "only Current & Recent is searched";
    EXPECT_EQ(listed().at(QStringLiteral("K2")).first, kNoMatchingRecord);
}

// Here the paid status is not in the table yet. The run has to add it as one new row at the end,
// then show its folder with the records just paid selected.
TEST_F(PaymentRun, WithoutKeepInSameFolderPaidViaPayPalBecomesTheLastStatusAndIsShown)
{
    // Counted before the run; as rows start at 0, this number is also the index of the row the run
    // adds.
    const int tableRows = brindgrid().Rows();
    // Buyer b comes before buyer a on purpose, so that finding a in the first row later proves the
    // folder was sorted.
    folder(kCurrent, {{{"Item #", "71"}, {"Invoice #", "7001"}, {"Current Bid", "5.00"}, {"Key", "1"}, {"UserID", "b"}},
                      {{"Item #", "72"}, {"Invoice #", "7002"}, {"Current Bid", "5.00"}, {"Key", "2"}, {"UserID", "a"}}});
    payment({{"REF", "P1"}, {"Invoice#", "7001"}, {"Amount", "5.00"}});
    payment({{"REF", "P2"}, {"Invoice#", "7002"}, {"Amount", "5.00"}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    ASSERT_EQ(brindgrid().Rows(), tableRows + 1);
    EXPECT_EQ(brindgrid().TextMatrix(tableRows, 1), kPaid);
    EXPECT_EQ(brindgrid().TextMatrix(tableRows, 3), QStringLiteral("paid"));
    EXPECT_EQ(g().currentfolderkey, key(kPaid));
    EXPECT_EQ(fromgrid().text(1, u"UserID"), QStringLiteral("a")) << "ordered by buyer";
    EXPECT_EQ(fromgrid().SelectedRows(), 2);
    EXPECT_EQ(statuses.last(), QStringLiteral("Done!"));
}

// One run meets every reason a payment may stay unplaced. The list gives the payment's own status
// where that is the reason, and the run's own wording where the payment counted but led to no
// record.
TEST_F(PaymentRun, EveryPaymentLeftUnplacedIsListedOnceWithWhy)
{
    folder(kCurrent, {{{"Item #", "81"}, {"UserID", "ann"}, {"Current Bid", "5.00"}, {"Key", "1"}}});
    folder(kNotPaid, {{{"Item #", "82"}, {"UserID", "ann"}, {"Current Bid", "5.00"}, {"Key", "2"}}});
    // Item, buyer and amount fit record 81 exactly; the status Pending alone keeps the payment
    // from being applied.
    payment({{"REF", "U1"}, {"Status", "Pending"}, {"Item#", "81"}, {"UserID", "ann"}, {"Amount", "5.00"}});
    payment({{"REF", "U2"}, {"Amount", "3.50"}});
    payment({{"REF", "U3"}, {"Invoice#", "nobody"}, {"Amount", "1.00"}});
    payment({{"REF", "U4"}, {"Status", "Uncleared"}, {"Item#", "82"}, {"UserID", "ann"}, {"Amount", "5.00"}});
    // A row without a reference and the next one without a status are absent from the expected
    // list: neither is applied and neither is reported.
    payment({{"REF", ""}, {"Amount", "2.00"}});
    payment({{"REF", "U5"}, {"Status", ""}, {"Amount", "2.00"}});
    payment({{"REF", "U6"}, {"Status", "Uncleared"}, {"Amount", "4.00"}});
    payment({{"REF", "U7"}, {"Status", "Uncleared"}, {"Invoice#", "nobody"}, {"Amount", "6.00"}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    // The whole map is compared, so a payment listed without need fails the test just as a missing
    // one does.
    const std::map<QString, std::pair<QString, QString>> expected{
        {QStringLiteral("U1"), {QStringLiteral("Pending"), QStringLiteral("5.00")}},
        {QStringLiteral("U2"), {kCouldNotDetermine, QStringLiteral("3.50")}},
        {QStringLiteral("U3"), {kNoMatchingRecord, QStringLiteral("1.00")}},
        {QStringLiteral("U4"), {QStringLiteral("Uncleared"), QStringLiteral("5.00")}},
        {QStringLiteral("U6"), {QStringLiteral("Uncleared"), QStringLiteral("4.00")}},
        {QStringLiteral("U7"), {QStringLiteral("Uncleared"), QStringLiteral("6.00")}},
    };
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(records(kCurrent).size(), 1u);
    EXPECT_EQ(record(kNotPaid, QStringLiteral("82")).at(QStringLiteral("Status")), QString());

    // Uncleared payments counted as paid: the same payment is applied; the others stay listed, and
    // an uncleared one that pays nothing is listed as not cleared still.
    settings().pppmarkuncleared = 1;
    // The payment table was not refilled, so this run works on what the first one left in it. U4
    // now finds record 82; U6 and U7 still pay nothing and keep Uncleared as their reason.
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    EXPECT_EQ(record(kPaid, QStringLiteral("82")).at(QStringLiteral("Amount Paid")), QStringLiteral("5.00"));
    EXPECT_EQ(listed().count(QStringLiteral("U4")), 0u);
    EXPECT_EQ(listed().count(QStringLiteral("U1")), 1u);
    EXPECT_EQ(listed().at(QStringLiteral("U6")).first, QStringLiteral("Uncleared"));
    EXPECT_EQ(listed().at(QStringLiteral("U7")).first, QStringLiteral("Uncleared"));
}

// The reference is the one thing that marks a payment as done. Here it comes back in capitals
// while the record is open again and would fit, so a comparison that minds letter case would pay
// it twice.
TEST_F(PaymentRun, APaymentProcessedBeforeIsKnownByItsReferenceInAnyLetterCase)
{
    folder(kCurrent, {{{"Item #", "91"}, {"Invoice #", "9001"}, {"Current Bid", "5.00"}, {"Key", "1"}}});
    payment({{"REF", "abc9"}, {"Invoice#", "9001"}, {"Amount", "5.00"}});
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    // Kept as bytes so that the second run can be shown not to have touched the paid folder at
    // all.
    const QByteArray paid = fileBytes(folderfilepath(key(kPaid)));
    // The record moved back by the seller and the payment downloaded again.
    folder(kCurrent, {{{"Item #", "91"}, {"Invoice #", "9001"}, {"Current Bid", "5.00"}, {"Key", "1"}}});
    details.setRows(1);
    payment({{"REF", "ABC9"}, {"Invoice#", "9001"}, {"Amount", "5.00"}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    EXPECT_EQ(listed().at(QStringLiteral("ABC9")).first, kAlreadyProcessed);
    EXPECT_EQ(record(kCurrent, QStringLiteral("91")).at(QStringLiteral("Status")), QString());
    EXPECT_EQ(fileBytes(folderfilepath(key(kPaid))), paid);
}

// The two payments concern records in different folders, so the run has more than one folder to
// save and can be stopped between them. Both were recorded in the journal before that, which is
// what lets the next run complete the second.
TEST_F(PaymentRun, AFolderThatCannotBeSavedMidRunLosesNoPaymentAndTheNextRunAppliesItOnce)
{
    folder(kCurrent, {{{"Item #", "101"}, {"Invoice #", "10001"}, {"Current Bid", "5.00"}, {"Key", "1"}}});
    folder(kNotPaid, {{{"Item #", "102"}, {"Invoice #", "10002"}, {"Current Bid", "7.00"}, {"Key", "2"}}});
    payment({{"REF", "F1"}, {"Invoice#", "10001"}, {"Amount", "5.00"}});
    payment({{"REF", "F2"}, {"Invoice#", "10002"}, {"Amount", "7.00"}});
    const QByteArray notpaid = fileBytes(folderfilepath(key(kNotPaid)));
    failSavesAfterTheFirstFolder();
    {
        // Kept in a block of its own because a second outcome follows once the disk has room
        // again.
        const ProcessOutcome outcome = run();
        EXPECT_EQ(outcome.ending, ProcessOutcome::Ending::Stopped);
        EXPECT_FALSE(statuses.contains(QStringLiteral("Done!")));
        // One failure, one box: the save's, with what it means for the run.
        ASSERT_EQ(outcome.told.size(), 1u);
        EXPECT_EQ(outcome.told[0].title, QStringLiteral("Error Saving Data"));
        EXPECT_TRUE(outcome.told[0].text.contains(QStringLiteral("the disk is full"))
                    && outcome.told[0].text.endsWith(QStringLiteral("they are applied by the next run.")))
            << outcome.told[0].text.toStdString();
    }
    // Both probes have to go before the next run; the commit probe would otherwise refuse its
    // first folder save, the flag being set already.
    setCommitProbe({});
    setPaymentRunProbe({});
    EXPECT_EQ(record(kPaid, QStringLiteral("101")).at(QStringLiteral("Amount Paid")), QStringLiteral("5.00"));
    EXPECT_EQ(fileBytes(folderfilepath(key(kNotPaid))), notpaid);
    // The journal is the only place that still knows F2 was accepted, so it has to outlive the
    // failed run.
    EXPECT_TRUE(QFile::exists(paymentjournalpath())) << "what is not in its folder yet stays recorded";

    // The next run finishes the recorded payment first, and applies neither twice.
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    EXPECT_EQ(record(kPaid, QStringLiteral("102")).at(QStringLiteral("Amount Paid")), QStringLiteral("7.00"));
    // Two records and not three: finishing the journal did not add record 101 a second time.
    EXPECT_EQ(records(kPaid).size(), 2u);
    EXPECT_TRUE(records(kNotPaid).empty());
    // The table still holds both payments. The journal is finished before they are looked at, so
    // by then both references are known.
    EXPECT_EQ(listed().at(QStringLiteral("F1")).first, kAlreadyProcessed);
    EXPECT_EQ(listed().at(QStringLiteral("F2")).first, kAlreadyProcessed);
    EXPECT_FALSE(QFile::exists(paymentjournalpath()));
}

// The outcome marks a save the disk refused, whichever step met it, so that the window's own save
// after the run (its settings) meets the same disk without telling it again; a failure that is no
// refused save (a folder that cannot be read) leaves the mark off, and so does a run that went through.
TEST_F(PaymentRun, ASaveTheDiskRefusedIsMarkedInTheOutcomeAndNoOtherFailureIs)
{
    // Puts the paid status into the table beforehand, so the run has no need to add and save it,
    // and the failure meets a later step.
    const auto paidKnown = [] { brindgrid().AddItem({QString(), kPaid, QString(), QStringLiteral("paid")}); };
    // Refuses the commit of any folder file at the moment it would replace the old one. The guard
    // it returns takes the probe away again when it goes out of scope.
    const auto folderRefused = [] {
        return test::whileInForce(
            [] {
                setCommitProbe([](CommitStep step, int) {
                    if (step == CommitStep::Switch)
                        throw TableFileError(TableFileError::Kind::Unwritable, QStringLiteral("Paid_via_PayPal.dat"),
                                             QStringLiteral("the disk is full"));
                });
            },
            [] { setCommitProbe({}); });
    };
    // The disk refuses the whole-file saves between a folder's commit and the run's next step, which
    // are the paid buyers' address files alone.
    const auto addressesRefused = [] {
        return test::whileInForce(
            [] {
                // At Done the folder is safely on disk, and from then on a rename fails with
                // ENOSPC; a return of 0 lets a step pass.
                setCommitProbe([](CommitStep step, int) {
                    if (step == CommitStep::Done)
                        setSaveStepFailureForTests([](SaveStep s) { return s == SaveStep::Rename ? ENOSPC : 0; });
                });
                // The run's "written" report marks the end of that stretch, so ordinary saves work
                // again from there and the address files are the ones that fail.
                setPaymentRunProbe([](const QString& step) {
                    if (step.startsWith(QStringLiteral("written ")))
                        setSaveStepFailureForTests({});
                });
            },
            [] {
                // All three are cleared, because the run may have ended while the rename failure
                // was still installed.
                setCommitProbe({});
                setPaymentRunProbe({});
                setSaveStepFailureForTests({});
            });
    };
    // One row per place where a run can fail. arrange prepares the files and tables while the disk
    // still works; fail gives a guard that keeps the fault in force for as long as it lives;
    // refused is the mark expected in the outcome.
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::function<test::FailureGuard()> fail;
        bool refused;
        // Null where the title is not checked, which is the default for rows that leave it out.
        const char* onlyTold = nullptr; // the one failure the run met, where the row's fault is its only one
    } cases[] = {
        {"nothing fails", paidKnown, [] { return test::FailureGuard(); }, false},
        {"the status the run adds", {}, [] { return test::failingSaves(SaveStep::Rename); }, true},
        {"the run's journal", paidKnown, [] { return test::failingSaves(SaveStep::Write); }, true},
        {"a folder's commit", paidKnown, folderRefused, true},
        {"the paid buyers' addresses", paidKnown, addressesRefused, true, "Error WriteAddress"},
        {"a searched folder that cannot be read", paidKnown,
         [] { return test::unreadable(folderfilepath(key(kNotPaid))); }, false},
        // The address file is there and cannot be read: the disk refused nothing.
        {"the paid buyers' address file cannot be read",
         [&paidKnown] {
             paidKnown();
             storeaddress(QStringLiteral("ann"), QStringLiteral("Ann\r\nOld Road"));
         },
         [] { return test::unreadable(buyerfilepath(BuyerFile::Address, QStringLiteral("ann"))); }, false,
         "Error WriteAddress"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the status table, the files and the address directory are
        // all put back first. Anything left over could satisfy a step that the row means to fail.
        resetStatusTable();
        const std::vector<QStringList>& rows = defaultStatusTableRows();
        // The last default row is left out; whether the paid status is known is then settled by
        // arrange or by the run itself.
        for (size_t i = 0; i + 1 < rows.size(); ++i)
            brindgrid().AddItem(rows[i]);
        QFile::remove(folderfilepath(key(kPaid)));
        QFile::remove(appliedpaymentspath());
        QFile::remove(paymentjournalpath());
        QDir(g().apppath + QStringLiteral("/AddressInfo")).removeRecursively();
        QDir().mkpath(g().apppath + QStringLiteral("/AddressInfo"));
        folder(kCurrent, {{{"Item #", "101"}, {"Invoice #", "10001"}, {"Current Bid", "5.00"}, {"Key", "1"}, {"UserID", "ann"}}});
        folder(kNotPaid, {{{"Item #", "102"}, {"Invoice #", "10002"}, {"Current Bid", "7.00"}, {"Key", "2"}}});
        details.setRows(1);
        payment({{"REF", "F1"}, {"Invoice#", "10001"}, {"Amount", "5.00"}, {"Address", "Ann\r\n1 Road"}, {"Confirmed", "1"}});
        payment({{"REF", "F2"}, {"Invoice#", "10002"}, {"Amount", "7.00"}});
        // The row for the added status gives no function, and calling an empty std::function
        // throws.
        if (c.arrange)
            c.arrange();
        // Loaded before the fault is in force, so that the run and not this load is what meets it.
        loadfolder(g().currentfolderkey);
        ProcessOutcome outcome;
        {
            // The guard's scope ends with the run, so the checks below and the setup of the next
            // row work on a disk that behaves.
            const test::FailureGuard failure = c.fail();
            outcome = processpayments(details, combines, unprocessed, [](const QString&) {}, askStartingInvoiceNumber);
        }
        // Wrapped in std::string to compare the characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(outcome.told.empty(), c.name == std::string("nothing fails"));
        EXPECT_EQ(outcome.saveRefused, c.refused);
        if (c.onlyTold) {
            ASSERT_EQ(outcome.told.size(), 1u);
            EXPECT_EQ(outcome.told[0].title, QString::fromUtf8(c.onlyTold));
        }
    }
}

// A run stopped after a cart sale's folder was written and before another folder was: the seller
// then works with the sale (moves it on) before the next run finishes the recorded payments. The
// folder written already is not written again: the sale is in no folder twice, its stock taken once.
TEST_F(PaymentRun, AFolderWrittenBeforeARunStoppedIsNotWrittenAgainWhenTheSellerMovedItsSaleOn)
{
    // The cart is written to the paid folder, the run then stops at another folder, and the seller
    // moves the mug on before the rest is finished. Looking for the mug in its folder would no
    // longer find it, so that alone cannot tell a later finish that it was stored.
    stockMugs();
    folder(kCurrent, {});
    folder(kNotPaid, {{{"Item #", "102"}, {"Invoice #", "10002"}, {"Current Bid", "7.00"}, {"Key", "2"}}});
    payment({{"REF", "CART1"}, {"Cart", "1"}, {"UserID", "x@example.com"}, {"Item#", "C-7"}, {"Qty", "1"},
             {"Price", "6.00"}, {"Description", "Mug"}, {"Amount", "6.00"}});
    payment({{"REF", "CART1"}, {"Cart", "1"}, {"Item#", "S-1"}, {"Qty", "1"}, {"Price", "0.00"}, {"Description", "Shirt"}});
    payment({{"REF", "F2"}, {"Invoice#", "10002"}, {"Amount", "7.00"}});
    failSavesAfterTheFirstFolder();
    {
        const ProcessOutcome outcome = run();
        EXPECT_EQ(outcome.ending, ProcessOutcome::Ending::Stopped);
        ASSERT_EQ(outcome.told.size(), 1u);
        EXPECT_TRUE(outcome.told[0].text.contains(QStringLiteral("the disk is full"))) << outcome.told[0].text.toStdString();
    }
    setCommitProbe({});
    setPaymentRunProbe({});
    // Read back for its key, which the run chose and the move below needs.
    const auto mug = record(kPaid, QStringLiteral("C-7"));
    ASSERT_FALSE(mug.empty());
    ASSERT_TRUE(QFile::exists(paymentjournalpath()));

    // The seller moves the paid mug on to "Completed".
    g().currentfolderkey = key(kPaid);
    // The move works on the folder that is shown, so the paid folder is made current and loaded
    // first.
    ASSERT_TRUE(loadfolder(key(kPaid)));
    ASSERT_TRUE(moverecordstofolder(key(kPaid), key(QStringLiteral("Completed")), {mug.at(QStringLiteral("Key"))}));

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    // Counted over the three folders the mug could be in. A second copy made by the later finish
    // would most likely be in the paid folder, with the moved one in Completed.
    int mugs = 0;
    for (const QString& status : {kCurrent, kPaid, QStringLiteral("Completed")})
        for (const auto& rec : records(status))
            mugs += rec.at(QStringLiteral("Item #")) == QLatin1String("C-7") ? 1 : 0;
    EXPECT_EQ(mugs, 1) << "the cart sale is in one folder once";
    EXPECT_EQ(record(kPaid, QStringLiteral("102")).at(QStringLiteral("Amount Paid")), QStringLiteral("7.00"));
    Grid inventory;
    inventory.LoadGrid(inventorydatafile());
    inventory.setColKeysFromRow0();
    // One mug out of five was sold; a second taking of the stock would leave 3.
    EXPECT_EQ(invcell(inventory, 1, invcol::QtyIn), QStringLiteral("4")) << "its stock taken once";
    EXPECT_FALSE(QFile::exists(paymentjournalpath()));
}

// ab1 and AB1 are one invoice for both the money and the fee, while AB12 merely begins the same
// way and stays out. The fee of .61 over the two is .305, rounded to .31, and the rest is .30,
// which the cell shows as 0.3.
TEST_F(PaymentRun, AnInvoiceNumberMatchesWholeCellsInAnyLetterCaseForPaymentAndFeeAlike)
{
    folder(kCurrent, {{{"Item #", "111"}, {"Invoice #", "ab1"}, {"Current Bid", "5.00"}, {"Key", "1"}},
                      {{"Item #", "112"}, {"Invoice #", "AB1"}, {"Current Bid", "5.00"}, {"Key", "2"}},
                      {{"Item #", "113"}, {"Invoice #", "AB12"}, {"Current Bid", "5.00"}, {"Key", "3"}}});
    payment({{"REF", "W1"}, {"Invoice#", "Ab1"}, {"Amount", "10.00"}, {"PayPal Fee", ".61"}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    EXPECT_EQ(record(kPaid, QStringLiteral("111")).at(QStringLiteral("Misc Fees")), QStringLiteral("0.31"));
    EXPECT_EQ(record(kPaid, QStringLiteral("112")).at(QStringLiteral("Misc Fees")), QStringLiteral("0.3"));
    EXPECT_EQ(record(kCurrent, QStringLiteral("113")).at(QStringLiteral("Status")), QString()) << "another invoice";
    EXPECT_TRUE(listed().empty());
}

// Folding letter case for plain ASCII alone would leave É and é different, so this covers the item
// path with X1 and the invoice path with X2.
TEST_F(PaymentRun, AnInvoiceOrItemNumberWithAccentedLettersMatchesInAnyLetterCase)
{
    folder(kCurrent, {{{"Item #", "é-121"}, {"UserID", "ann"}, {"ES", "3"}, {"Current Bid", "5.00"}, {"Key", "1"}},
                      {{"Item #", "122"}, {"Invoice #", "éa7"}, {"Current Bid", "5.00"}, {"Key", "2"}}});
    payment({{"REF", "X1"}, {"Item#", "É-121"}, {"UserID", "ann"}, {"Amount", "5.00"}});
    payment({{"REF", "X2"}, {"Invoice#", "ÉA7"}, {"Amount", "5.00"}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    EXPECT_EQ(record(kPaid, QStringLiteral("é-121")).at(QStringLiteral("Amount Paid")), QStringLiteral("5.00"));
    EXPECT_EQ(record(kPaid, QStringLiteral("122")).at(QStringLiteral("Amount Paid")), QStringLiteral("5.00"));
    EXPECT_TRUE(listed().empty());
}

// The run reads folders from their files, but the shown folder may hold edits that exist in the
// grid alone. Unless it is saved first, the run would work on the old file and the seller's note
// would be lost.
TEST_F(PaymentRun, TheShownFolderIsSavedBeforeTheRunReadsTheFolders)
{
    folder(kNotPaid, {{{"Item #", "121"}, {"Invoice #", "12001"}, {"Current Bid", "5.00"}, {"Key", "1"}},
                      {{"Item #", "122"}, {"Key", "2"}}});
    g().currentfolderkey = key(kNotPaid);
    // Fills the grid from the file, so that the edit made next is the one difference between the
    // two.
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    // The seller's edit, not saved yet when Process is pressed.
    fromgrid().setText(2, u"Item Notes", QStringLiteral("call first"));
    payment({{"REF", "SH1"}, {"Invoice#", "12001"}, {"Amount", "5.00"}});

    // Called directly on the grid as it stands. Reading the folder in again at this point would
    // drop the unsaved note before the run could see it.
    EXPECT_EQ(processpayments(details, combines, unprocessed, [](const QString&) {}, askStartingInvoiceNumber).ending, ProcessOutcome::Ending::Done);

    EXPECT_EQ(record(kNotPaid, QStringLiteral("122")).at(QStringLiteral("Item Notes")), QStringLiteral("call first"));
    EXPECT_EQ(record(kPaid, QStringLiteral("121")).at(QStringLiteral("Amount Paid")), QStringLiteral("5.00"));
}

// Without a key a record has to be recognised by its other cells when it is moved. One payment
// goes by invoice number and the other by item and buyer, so both ways of finding a record are
// covered.
TEST_F(PaymentRun, ARecordWithoutAKeyIsPaidAndMovedLikeAnyOther)
{
    // Records typed in by hand or kept from old files may have no "Key": the payment still reaches them.
    folder(kCurrent, {{{"Item #", "131"}, {"Invoice #", "13001"}, {"Current Bid", "5.00"}},
                      {{"Item #", "132"}, {"UserID", "amy"}, {"Current Bid", "8.00"}}});
    payment({{"REF", "NK1"}, {"Invoice#", "13001"}, {"Amount", "5.00"}});
    payment({{"REF", "NK2"}, {"Item#", "132"}, {"UserID", "amy"}, {"Price", "8.00"}, {"Amount", "8.00"}});

    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

    // Read with [], which gives an empty text for a missing cell, so a record that was not moved
    // fails the comparison and does not throw.
    EXPECT_EQ(record(kPaid, QStringLiteral("131"))[QStringLiteral("Amount Paid")], QStringLiteral("5.00"));
    EXPECT_EQ(record(kPaid, QStringLiteral("132"))[QStringLiteral("Amount Paid")], QStringLiteral("8.00"));
    EXPECT_TRUE(records(kCurrent).empty());
    EXPECT_TRUE(listed().empty());
}

// The seller's extra folder of \Config\customppp.cfg: its first line, blanks around it and letter
// case aside, names a status; the target and a folder searched already are never searched again.
TEST_F(PaymentRun, TheSellersExtraFolderIsSearchedOnceWhenItNamesAnotherOfTheirStatuses)
{
    const QString kReceived = QStringLiteral("Payment Received");
    // The first two rows name the status despite blanks, letter case or a missing line end. Then
    // come an unknown name, a file whose first line is empty so that the second is not looked at,
    // the target folder itself, and a folder that is searched anyway.
    struct Case {
        QByteArray file;
        bool paid; // the record of "Payment Received" is paid
    } cases[] = {
        {"  payment received \r\nNot Paid!\r\n", true},
        {"Payment Received", true},
        {"No Such Status\r\n", false},
        {"\r\nPayment Received\r\n", false},
        {"paid via paypal\r\n", false},
        {"NOT PAID!\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The references X1 to X3 are used again in each case and have to be forgotten first.
        QFile::remove(appliedpaymentspath());
        QFile::remove(folderfilepath(key(kPaid)));
        folder(kCurrent, {});
        folder(kReceived, {{{"Item #", "141"}, {"Invoice #", "14001"}, {"Current Bid", "5.00"}, {"Key", "1"}}});
        folder(kNotPaid, {{{"Item #", "142"}, {"Invoice #", "14002"}, {"Current Bid", "6.00"}, {"Key", "2"}}});
        // Record 143 lies in the target folder with an invoice that X3 matches exactly, so it
        // would be paid at once if that folder were searched.
        folder(kPaid, {{{"Item #", "143"}, {"Invoice #", "14003"}, {"Current Bid", "7.00"}, {"Key", "3"}}});
        writeFileAtomically(g().apppath + QStringLiteral("/Config/customppp.cfg"), c.file);
        details.setRows(1);
        payment({{"REF", "X1"}, {"Invoice#", "14001"}, {"Amount", "5.00"}});
        payment({{"REF", "X2"}, {"Invoice#", "14002"}, {"Amount", "6.00"}});
        payment({{"REF", "X3"}, {"Invoice#", "14003"}, {"Amount", "7.00"}});

        EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);

        EXPECT_EQ(records(kReceived).empty(), c.paid);
        // With no record 141 in the paid folder, [] gives an empty text, which is the expected
        // value of the unpaid cases.
        EXPECT_EQ(record(kPaid, QStringLiteral("141"))[QStringLiteral("Amount Paid")], c.paid ? QStringLiteral("5.00") : QString());
        EXPECT_EQ(record(kPaid, QStringLiteral("142"))[QStringLiteral("Amount Paid")], QStringLiteral("6.00"));
        EXPECT_EQ(record(kPaid, QStringLiteral("143"))[QStringLiteral("Amount Paid")], QString()) << "the target is not searched";
        // 142 is paid every time and 143 was there from the start, which makes two; 141 is the
        // third when the extra folder is searched.
        EXPECT_EQ(records(kPaid).size(), c.paid ? 3u : 2u);
        EXPECT_EQ(listed().count(QStringLiteral("X1")), c.paid ? 0u : 1u);
        EXPECT_EQ(listed().at(QStringLiteral("X3")).first, kNoMatchingRecord);
    }
}

// A searched folder whose file is damaged is kept aside and starts empty: the run goes on, and the
// seller hears of the file kept aside once, with what else the run has to say.
TEST_F(PaymentRun, ADamagedSearchedFolderIsKeptAsideAndToldAndTheRunGoesOn)
{
    folder(kCurrent, {{{"Item #", "101"}, {"Invoice #", "10001"}, {"Current Bid", "5.00"}, {"Key", "1"}}});
    // Replaces the folder's file with text that does not parse, unlike the tests where the file
    // cannot be opened at all.
    writeFileAtomically(folderfilepath(key(kNotPaid)), QByteArrayLiteral("this is not a folder file\n"));
    payment({{"REF", "F1"}, {"Invoice#", "10001"}, {"Amount", "5.00"}});

    const ProcessOutcome outcome = run();

    // The run ends as Done although something is told, so a caller cannot take an empty list of
    // messages as the sign of success.
    EXPECT_EQ(outcome.ending, ProcessOutcome::Ending::Done);
    ASSERT_EQ(outcome.told.size(), 1u);
    EXPECT_EQ(outcome.told[0].title, QStringLiteral("Error Loading Data :("));
    EXPECT_TRUE(outcome.told[0].text.contains(QStringLiteral("It was kept as"))) << outcome.told[0].text.toStdString();
    EXPECT_EQ(record(kPaid, QStringLiteral("101")).at(QStringLiteral("Amount Paid")), QStringLiteral("5.00"));
}

// The invoice has records in both folders and the payment of 25.00 covers them together. With one
// folder unreadable the run cannot know the invoice's total, so it has to give up before it
// records or writes anything.
TEST_F(PaymentRun, AFolderThatCannotBeReadStopsTheRunBeforeAnyPaymentIsApplied)
{
    folder(kCurrent, {{{"Item #", "151"}, {"Invoice #", "15001"}, {"Current Bid", "10.00"}, {"Key", "1"}}});
    folder(kNotPaid, {{{"Item #", "152"}, {"Invoice #", "15001"}, {"Current Bid", "15.00"}, {"Key", "2"}}});
    // The second folder of the invoice is unreadable: a directory stands where its file was.
    QFile::remove(folderfilepath(key(kNotPaid)));
    // A directory cannot be read as a file whatever rights the user has, so the failure does not
    // depend on file permissions.
    QDir().mkpath(folderfilepath(key(kNotPaid)));
    payment({{"REF", "R1"}, {"Invoice#", "15001"}, {"Amount", "25.00"}});
    const QByteArray current = fileBytes(folderfilepath(key(kCurrent)));

    const ProcessOutcome outcome = run();

    EXPECT_EQ(outcome.ending, ProcessOutcome::Ending::Stopped);
    // The load's box, what it means for the run after its text, and the restore offered after it.
    ASSERT_EQ(outcome.told.size(), 1u);
    const Failure& told = outcome.told[0];
    EXPECT_EQ(told.title, QStringLiteral("Error Loading Data :("));
    EXPECT_TRUE(told.text.contains(QStringLiteral("Not_Paid!.dat")) && told.text.contains(kNotPaid))
        << told.text.toStdString();
    // The outcome carries the offer of a restore along with the message, so that whoever shows the
    // message can act on it.
    EXPECT_EQ(told.offer, Failure::Offer::RestoreBackup);
    EXPECT_FALSE(statuses.contains(QStringLiteral("Done!")));
    EXPECT_EQ(fileBytes(folderfilepath(key(kCurrent))), current);
    EXPECT_TRUE(records(kPaid).empty());
    // Neither a journal nor a list of applied payments exists, so the same payment can be
    // processed in full once the folder reads again.
    EXPECT_FALSE(QFile::exists(paymentjournalpath()));
    EXPECT_FALSE(QFile::exists(appliedpaymentspath()));
}

// A run without payments has an ending of its own, Nothing, and reports no status at all, not even
// the closing "Done!".
TEST_F(PaymentRun, ATableWithoutPaymentsTouchesNothing)
{
    folder(kCurrent, {{{"Item #", "1"}}});
    const QByteArray before = fileBytes(folderfilepath(key(kCurrent)));
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Nothing);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(fileBytes(folderfilepath(key(kCurrent))), before);
}

// A journal an earlier version wrote (tests/paypal/data) is read payment by payment, and the same
// payments are written to the same bytes, so a run stopped before an update is finished after it.
TEST_F(PaymentRun, AJournalWrittenBeforeIsReadAndTheSamePaymentsAreWrittenToItsBytes)
{
    const QByteArray earlier = fileBytes(QStringLiteral(BM_TEST_DATA "/ppp_applying-today.journal"));
    // Reading a missing file gives empty bytes, so this stops the test before they are taken for a
    // journal.
    ASSERT_FALSE(earlier.isEmpty());
    // Moves a record from one folder to another and finds it by its key, 17. The buyer and address
    // go along, and the line end within the address has to survive as an escape on a single
    // journal line.
    const RecordChange keyed{QStringLiteral("ST-Current & Recent"), QStringLiteral("ST-Paid"), QStringLiteral("17"),
                             QStringLiteral("110200300400"),
                             {{QStringLiteral("Paid Date"), QStringLiteral("Mar-04-2026")}, {QStringLiteral("Status"), QStringLiteral("Paid")}},
                             QStringLiteral("ann_b"), QStringLiteral("Ann B\r\n1 Elm St"), {}};
    // Has no key, so it carries the cells the record had before, UserID and Item #, to find it by.
    // Its source and target are the same folder, meaning the record is changed where it is.
    const RecordChange unkeyed{QStringLiteral("ST-Current & Recent"), QStringLiteral("ST-Current & Recent"), QString(),
                               QStringLiteral("110200300402"), {{QStringLiteral("Paid Amount"), QStringLiteral("$4.50")}},
                               QString(), QString(),
                               {{QStringLiteral("UserID"), QStringLiteral("cy")}, {QStringLiteral("Item #"), QStringLiteral("110200300402")}}};
    // The quotes and the tab in the description have to be escaped in the file and come back
    // unchanged.
    const NewRecord added{QStringLiteral("ST-Paid"),
                          {{QStringLiteral("Key"), QStringLiteral("18")}, {QStringLiteral("Item #"), QStringLiteral("110200300401")},
                           {QStringLiteral("Description"), QStringLiteral("Tin \"toy\"\ttab")}},
                          true, QStringLiteral("Bob.C"), QStringLiteral("Bob C")};
    const std::vector<AppliedPayment> payments{{QStringLiteral("5TY12345AB"), {keyed, unkeyed}, {}},
                                               {QStringLiteral("7QZ98765CD"), {}, {added}}};
    // Each payment by an open of its own, or all through the one open a run holds.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "one open for the run" : "an open a payment");
        // Removed in each round, since appends go to the end of whatever file is there.
        removepaymentjournal();
        if (held) {
            // The appender lives in this branch alone, so it has been destroyed before the file is
            // read and compared.
            PaymentJournalAppender journal;
            for (const AppliedPayment& p : payments)
                journal.append(p);
        } else {
            for (const AppliedPayment& p : payments)
                appendpaymentjournal(p);
        }
        syncpaymentjournal();
        EXPECT_EQ(fileBytes(paymentjournalpath()), earlier);
    }
    // The extra 40 bytes have no line end, as when a write was broken off. The reader is expected
    // to drop them and still return the two whole payments.
    writeFileAtomically(paymentjournalpath(), earlier + earlier.left(40));   // and a line a kill cut short
    EXPECT_EQ(readpaymentjournal(), payments);
}

// A journal line as a QJsonDocument writes the payment, compact: the form every journal was written
// in, which the run's own writer of the line must keep byte for byte.
QByteArray documentLine(const AppliedPayment& payment)
{
    // The cells come out of a hash in no fixed order, but QJsonObject keeps its members sorted by
    // name, so equal cells give equal bytes.
    const auto object = [](const QHash<QString, QString>& cells) {
        QJsonObject out;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            out.insert(it.key(), it.value());
        return out;
    };
    QJsonArray changes;
    // Changes and added records go into arrays, which keep the order of the payment; the members
    // of an object are sorted instead. The line therefore starts with "added", not with "ref".
    for (const RecordChange& c : payment.changes)
        changes.append(QJsonObject{{"from", c.from}, {"to", c.to}, {"key", c.key}, {"item", c.item}, {"cells", object(c.cells)},
                                   {"buyer", c.buyer}, {"address", c.address}, {"was", object(c.was)}});
    QJsonArray added;
    for (const NewRecord& n : payment.added)
        added.append(QJsonObject{{"to", n.to}, {"stock", n.takesstock}, {"cells", object(n.cells)}, {"buyer", n.buyer},
                                 {"address", n.address}});
    // Compact form puts no line break inside the document, and line ends in the text are escaped,
    // so the final newline is the one that separates payments.
    return QJsonDocument(QJsonObject{{"ref", payment.ref}, {"changes", changes}, {"added", added}}).toJson(QJsonDocument::Compact)
           + '\n';
}

// Text of every kind a record holds or a page gives is written as that document writes it, and read
// back as it was.
TEST_F(PaymentRun, AJournalLineIsWrittenAsItsJsonDocumentWhateverTheText)
{
    // The two halves of a surrogate pair, used singly below. Alone, neither is valid Unicode text,
    // yet a QString can hold one, so the writer has to treat it exactly as QJsonDocument does.
    const QString highHalf(QChar(0xd83d));
    const QString lowHalf(QChar(0xde00));
    // Each text needs something different from the writer: none, short escapes such as \" and \r,
    // escapes for other control characters, characters of several bytes in UTF-8, and pairs or
    // halves of pairs.
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"quotes and backslashes", QStringLiteral("a \"b\" \\c\\ 'd'")},
        {"line ends and tabs", QStringLiteral("1 Elm St\r\nFlat 2\tback\n")},
        {"other controls", QStringLiteral("\x01\x08\x0c\x1f|\x7f")},
        {"accents and signs", QStringLiteral("Zoë Ærø – 5 € ¢")},
        {"beyond the first plane", QStringLiteral("mug \U0001F600 x")},
        {"half a pair, high", QStringLiteral("a") + highHalf + QStringLiteral("b")},
        {"half a pair, low, last", QStringLiteral("a") + lowHalf},
        {"markup and address text", QStringLiteral("<b>&amp;</b> ?q=1#f %20 /path")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the text in every place a change can carry one, as a value and also as the name of
        // a cell. The names beside it, among them one beyond ASCII, check that the members come
        // out in the document's order.
        const RecordChange change{QStringLiteral("ST-Current & Recent"), QStringLiteral("ST-Paid via PayPal"), c.text, c.text,
                                  {{QStringLiteral("Item Notes"), c.text}, {c.text, QStringLiteral("v")}, {QStringLiteral("Ä"), c.text},
                                   {QStringLiteral("Z"), QString()}},
                                  c.text, c.text, {{QStringLiteral("UserID"), c.text}}};
        const NewRecord record{QStringLiteral("ST-Paid via PayPal"), {{QStringLiteral("Description"), c.text}}, false, c.text, c.text};
        // An empty text gives way to R as the reference, so the empty case tries the other fields.
        // The repeated change checks the separators within an array, and the second payment checks
        // arrays without entries.
        const std::vector<AppliedPayment> payments{{c.text.isEmpty() ? QStringLiteral("R") : c.text, {change, change}, {record}},
                                                   {QStringLiteral("S"), {}, {}}};
        removepaymentjournal();
        {
            // Held in a block so that the appender is gone before the file is read.
            PaymentJournalAppender journal;
            for (const AppliedPayment& p : payments)
                journal.append(p);
        }
        // Compared before the text is read back: a writer and a reader that share a mistake would
        // agree with one another, but not with these bytes.
        EXPECT_EQ(fileBytes(paymentjournalpath()), documentLine(payments[0]) + documentLine(payments[1]));
        EXPECT_EQ(readpaymentjournal(), payments);
    }
    removepaymentjournal();
}

// Hashes the file as it is on disk, independently of what an appender kept. A missing file gives
// the digest of no bytes, not an empty result.
QByteArray journalFileDigest()
{
    return QCryptographicHash::hash(fileBytes(paymentjournalpath()), QCryptographicHash::Sha256).toHex();
}

// The digest a run keeps of its journal as it appends is the file's own, hashed apart from it; where
// the file held bytes before the first append, or an append failed, none is claimed.
TEST_F(PaymentRun, AJournalsDigestKeptFromItsAppendsIsTheFilesOwnOrNone)
{
    // Mixes escapes, a control character and characters of several bytes, so that a digest taken
    // of the text before encoding would not match the file's.
    const QString odd = QStringLiteral("Zoë \"q\" \\ \r\n\t\x01 \U0001F600");
    const AppliedPayment first{QStringLiteral("R1"),
                               {{QStringLiteral("ST-Current & Recent"), QStringLiteral("ST-Paid via PayPal"), QStringLiteral("1"),
                                 QStringLiteral("31"), {{QStringLiteral("Item Notes"), odd}}, odd, odd, {}}},
                               {}};
    const AppliedPayment second{QStringLiteral("R2"), {}, {{QStringLiteral("ST-Paid via PayPal"), {{QStringLiteral("Key"), odd}}, true, {}, {}}}};
    // The digest can be kept from the appends alone when the file held nothing before them, so an
    // empty file counts the same as none. With earlier bytes in it, or after an append that
    // failed, what was hashed need not be what the file holds.
    const struct {
        const char* name;
        // No value means that there is no file at all, which differs from an empty array, for
        // which an empty file is written.
        std::optional<QByteArray> before;   // the file before the first append, when there is one
        bool refused;                       // the disk refuses the second append
        bool known;
    } cases[] = {
        {"a new journal", std::nullopt, false, true},
        {"an empty file", QByteArray(), false, true},
        {"an earlier payment's line", documentLine(first), false, false},
        {"a line an earlier run left cut short", documentLine(first).left(20), false, false},
        {"an append the disk refused", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removepaymentjournal();
        if (c.before)
            writeFileAtomically(paymentjournalpath(), *c.before);
        // Made after the earlier bytes are written, so the appender meets them at its first
        // append.
        PaymentJournalAppender journal;
        journal.append(first);
        if (c.refused) {
            // The first payment is already in the file when the disk starts to refuse, and the
            // guard ends with this block, before the digest is asked for.
            const test::FailureGuard full = test::failingSaves(SaveStep::Write);
            EXPECT_THROW(journal.append(second), TableFileError);
        } else {
            journal.append(second);
        }
        const QByteArray kept = journal.digest();
        if (c.known) {
            EXPECT_EQ(kept, journalFileDigest());
            // SHA-256 gives 32 bytes, which are 64 characters in hex. A kept digest in raw form
            // would fail here.
            EXPECT_EQ(kept.size(), 64);
        } else {
            // An empty digest is how the appender says that it knows none; the file then has to be
            // hashed itself.
            EXPECT_TRUE(kept.isEmpty()) << kept.toStdString();
        }
    }
    removepaymentjournal();
}

// The note of the folders finished names the journal by the file's digest, also when the run kept
// it from its appends: a later finish that reads the file meets the same digest and writes those
// folders no second time.
TEST_F(PaymentRun, TheNoteOfFinishedFoldersNamesTheJournalByTheFilesDigest)
{
    // Two source folders, so that the run reports a written folder more than once and the note can
    // be caught in between.
    folder(kCurrent, {{{"Item #", "31"}, {"UserID", "bob"}, {"Current Bid", "20.00"}, {"Key", "1"}}});
    folder(kNotPaid, {{{"Item #", "42"}, {"UserID", "ann"}, {"Current Bid", "20.00"}, {"Key", "6"}}});
    payment({{"REF", "N1"}, {"Item#", "31"}, {"UserID", "bob"}, {"Price", "20.00"}, {"Amount", "20.00"}});
    payment({{"REF", "N2"}, {"Item#", "42"}, {"UserID", "ann"}, {"Price", "20.00"}, {"Amount", "20.00"}});
    // The note lies beside the journal under the same name with an ending of its own.
    const QString note = paymentjournalpath() + QStringLiteral(".finished");
    std::vector<std::pair<QByteArray, QByteArray>> seen;   // the note's digest, the file's
    // The lambda holds references to locals of this test, so it is cleared right after the run and
    // before they go out of scope.
    setPaymentRunProbe([&](const QString& step) {
        // The first line of the note is the digest it was written with. The file is hashed at the
        // same moment, because neither is left once the run is done.
        if (step.startsWith(QStringLiteral("written ")) && QFile::exists(note))
            seen.emplace_back(fileBytes(note).split('\n').front(), journalFileDigest());
    });
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    setPaymentRunProbe({});
    ASSERT_EQ(seen.size(), 1u) << "the note is there when the second folder is written";
    EXPECT_EQ(seen[0].first, seen[0].second);
    EXPECT_EQ(records(kPaid).size(), 2u);
    // The note has to go with the journal it names; it has no meaning without one.
    EXPECT_FALSE(QFile::exists(note));
}

// How many of this program's open files are `path`.
int openDescriptorsOf(const QString& path)
{
    // The links in /proc/self/fd name the real file, so the path is resolved in the same way. A
    // file that is not there resolves to an empty path, which the check in the loop keeps from
    // matching anything.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // Linux lists a process's open descriptors here as links, one for each, so a file opened twice
    // is counted twice.
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (!wanted.isEmpty() && fd.symLinkTarget() == wanted)
            ++count;
    }
    return count;
}

// A run opens its journal once and holds it from one payment to the next: opened and closed a
// payment, a thousand payments cost a thousand opens.
TEST_F(PaymentRun, ARunHoldsItsJournalOpenFromOnePaymentToTheNext)
{
    folder(kCurrent, {{{"Item #", "31"}, {"UserID", "bob"}, {"Current Bid", "20.00"}, {"Key", "1"}},
                      {{"Item #", "32"}, {"UserID", "carl"}, {"Current Bid", "30.00"}, {"Key", "2"}}});
    payment({{"REF", "H1"}, {"Item#", "31"}, {"UserID", "bob"}, {"Price", "20.00"}, {"Amount", "20.00"}});
    payment({{"REF", "H2"}, {"Item#", "32"}, {"UserID", "carl"}, {"Price", "30.00"}, {"Amount", "30.00"}});
    // Gets one entry per recorded payment, taken while the run is still between its payments.
    std::vector<int> open;
    // The probe keeps a reference to the local vector and is therefore removed as soon as the run
    // returns.
    setPaymentRunProbe([&open](const QString& step) {
        if (step.startsWith(QStringLiteral("recorded ")))
            open.push_back(openDescriptorsOf(paymentjournalpath()));
    });
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    setPaymentRunProbe({});
    // Two payments, and the journal open exactly once after each: 0 would mean that it was closed
    // in between, 2 that another open had been added. A file closed and opened anew before the
    // probe would also read 1.
    EXPECT_EQ(open, (std::vector<int>{1, 1}));
    EXPECT_EQ(records(kPaid).size(), 2u);
    EXPECT_FALSE(QFile::exists(paymentjournalpath()));
}

// A journal that is there but cannot be read is not taken for one holding nothing: it stays for the
// next run, and the seller is told which file it is.
TEST_F(PaymentRun, AJournalThatCannotBeReadIsKeptAndTold)
{
    removepaymentjournal();
    // A directory at the journal's path exists but does not open as a file, which sets this apart
    // from having no journal, where there is simply nothing to finish.
    ASSERT_TRUE(QDir().mkpath(paymentjournalpath())); // there, and no file that reads
    const JournalFinish finish = finishpaymentjournal();
    EXPECT_FALSE(finish.finished);
    // An ASSERT, because the lines after it read the failure through the pointer-like value.
    ASSERT_TRUE(finish.failure);
    EXPECT_EQ(finish.failure->title, QStringLiteral("Error Saving Data"));
    EXPECT_TRUE(finish.failure->text.contains(QStringLiteral("ppp_applying.journal"))) << finish.failure->text.toStdString();
    // Still there after the failed finish: replacing or deleting it would lose payments recorded
    // in it.
    EXPECT_TRUE(QFileInfo(paymentjournalpath()).exists());
    // Removed as a directory here, since removing the journal as a file would not take it away.
    ASSERT_TRUE(QDir(paymentjournalpath()).removeRecursively());
}

} // namespace
} // namespace bm::paymentrun_test
