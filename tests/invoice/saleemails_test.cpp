#include "recordskit.h"

#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "invoice/ui/invoicecommands.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoicenumbers.h"
#include "invoice/invoicerows.h"
#include "invoice/nonebaysale.h"
#include "invoice/saleemails.h"
#include "platform/desktop.h"
#include "platform/money.h"
#include "platform/savefile.h"
#include "support/scripteddialoghost.h"

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

namespace bm::saleemails_test {
namespace {

using invoicekit::Cells;
using invoicekit::cell;
using recordskit::keysOf;
using test::ScriptedDialogHost;
using test::TextMatch;

// A sample sale e-mail as a mail program copies it: LF line ends, or CR LF with `crlf`.
QString sample(const char* name, bool crlf = false)
{
    // These checks are EXPECT and not ASSERT because the function returns a value, and ASSERT may
    // only be used where the function returns void. A file that cannot be opened therefore fails
    // the test but still gives back an empty text.
    QFile file(QStringLiteral(BM_SALE_EMAILS_DIR "/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    QString text = QString::fromUtf8(file.readAll());
    // The samples must hold bare LF line ends. With a CR already in the file, the replacement
    // below would make CR CR LF, and the "CR LF" runs would no longer test what they say.
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    if (crlf)
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// The seller in "Current & Recent" with the clipboard holding a sale e-mail. The address book is
// a stand-in that notes what the readers store and answers "1" for a buyer it holds; the invoices
// the readers open are noted and closed.
class SaleEmails : public ::testing::Test
{
protected:
    // Puts one old row with the key "1" in the folder and the invoice counter at 1499. Tests rely
    // on both: a key list of just "1" means that nothing was added, and the first number given out
    // is 1500.
    void SetUp() override
    {
        recordskit::freshRecords();
        settings().showinvoicemodal = 0;
        settings().pppnofilter = 0;
        // With no counter file the program asks for a starting number in an input window, which
        // the other tests do not script. Writing one here keeps that question out of their runs;
        // the last test removes the file to get it back.
        SaveFile counter(invoicecounterpath());
        const QByteArray bytes = invoicecounterbytes(1499);
        counter.write(bytes.constData(), bytes.size());
        counter.commit();
        recordskit::showFolder(QStringLiteral("Current & Recent"),
                               {{{"Key", "1"}, {"UserID", "old"}, {"Item #", "77"}, {"Qty", "1"}}});
        // The address is stored before the lookup, so a call that stores a buyer already answers
        // "1" for that buyer. Without `store` the call changes nothing, and an unknown buyer gives
        // an empty text.
        hooks().buyers.addressmagic.fill([this](const QString& user, const QString& address, bool store) {
            if (store)
                stored[user] = address;
            return stored.contains(user) ? QStringLiteral("1") : QString();
        });
        // The buyer's notes and card are answered as not on file for everyone. A test that needs
        // them puts its own answers in with replaceForTests.
        hooks().buyers.usernotesmagic.fill([](const QString&, const QString&, bool) { return QString(); });
        hooks().buyers.creditcardmagic.fill([](const QString&, const QString&, bool) { return QString(); });
    }
    // The invoice window is a program-wide one reached through getinvoiceform, so it is unloaded
    // here and not left standing for the next test.
    void TearDown() override { unloadinvoiceform(); }

    // Runs the menu's command on the clipboard text; the keys of each invoice it opened.
    std::vector<QStringList> paste(const QString& text, void (*command)() = createnonebayinvoice)
    {
        // The clipboard must be filled before the command runs, since the command takes its text
        // from there. The clipboard is not emptied afterwards, so tests can check whether the
        // reader cleared the notice or kept it.
        setClipboardText(text);
        // The result has one entry per invoice window answered, each with the keys of that
        // window's item rows. An empty result thus means no window was opened. It is declared
        // before the timer whose handler refers to it, so it outlives the timer.
        std::vector<QStringList> opened;
        QTimer seller;
        // The timer has to be running before the command is called: the command waits inside the
        // invoice window, and only a timeout in that wait can press "Close". Started afterwards,
        // it would never get the chance.
        recordskit::answerInvoiceWindows(seller, [&opened](invoiceform& form) {
            QStringList keys;
            for (int r : itemrows(form.items()))
                keys.append(form.items().text(r, QStringLiteral("Key")));
            opened.push_back(keys);
            return "Close";
        });
        command();
        return opened;
    }
    // The search starts at row 1 because row 0 holds the column titles. Callers treat a result
    // that is not above 0 as no such row.
    static int rowOfItem(const char* item)
    {
        return fromgrid().FindRow(QString::fromUtf8(item), 1, fromgrid().colIndexOf(u"Item #"));
    }
    static void expectCells(int row, std::initializer_list<std::pair<const char*, const char*>> cells)
    {
        // A row of 0 or less, as a failed search gives, stops the helper before it compares cells
        // with the title row. ASSERT leaves only this helper: the calling test goes on, with the
        // failure recorded.
        ASSERT_GT(row, 0);
        for (const auto& [key, text] : cells)
            EXPECT_EQ(cell(fromgrid(), row, key), QString::fromUtf8(text)) << key;
    }

    QHash<QString, QString> stored;
};

// The table also fixes the order of the kinds: a text that names both Amazon and Overstock counts
// as Amazon. An empty text, like one with the Amazon words in small letters, is no notice.
TEST(SaleEmailKind, AmazonIsKnownByItsExactCapitalsTheOthersInAnyCase)
{
    const std::pair<const char*, SaleEmailKind> cases[] = {
        {"Your Amazon Marketplace sale is official", SaleEmailKind::Amazon},
        {"your amazon marketplace sale", SaleEmailKind::None},
        {"bought by a bidville.com Member", SaleEmailKind::Bidville},
        {"OVERSTOCK.COM auctions", SaleEmailKind::Overstock},
        {"Overstock Auctions", SaleEmailKind::Overstock},
        {"Amazon Marketplace sale, and Overstock.com Auctions", SaleEmailKind::Amazon},
        {"", SaleEmailKind::None},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(saleemailkind(QString::fromUtf8(text)), kind) << text;
}

// Checks the small text rules that the notice readers build on, each apart from any folder or
// dialog, so that a failure here points to the rule and not to a reader.
TEST(SaleEmailRules, ALineValueAStrictLabelAndTheConversions)
{
    // The two labels show the two ways a value can end. "A:" has a line end after it and gives
    // "one two" with its blanks trimmed; "B:" runs to the end of the text.
    const QString text = QStringLiteral("A:  one two  \r\nB: tail");
    EXPECT_EQ(noticevalue(text, QStringLiteral("A:"))->text, QStringLiteral("one two"));
    EXPECT_FALSE(noticevalue(text, QStringLiteral("C:")).has_value());
    // With no line end after it, the value is the rest of the text with its leading blank kept,
    // and `wholeline` is false so a caller can tell that the line may have been cut. The strict
    // form, with true as third argument, throws for the same text.
    const std::optional<NoticeValue> tail = noticevalue(text, QStringLiteral("B:"));
    EXPECT_EQ(tail->text, QStringLiteral(" tail"));
    EXPECT_FALSE(tail->wholeline);
    EXPECT_THROW(noticevalue(text, QStringLiteral("B:"), true), SaleEmailError);

    // All readable forms end as month-day-year with a 24-hour time: 9:15:00 PM becomes 21:15:00
    // and the year 05 becomes 2005. The zone name is dropped without shifting the hour, so
    // 14:30:00 PST stays 14:30:00.
    const std::pair<const char*, const char*> dates[] = {
        {"12/10/2005 14:30:00 PST", "Dec-10-2005 14:30:00"}, {"Dec-10-05 14:30:00 PDT", "Dec-10-2005 14:30:00"},
        {"12/10/2005 9:15:00 PM", "Dec-10-2005 21:15:00"},   {"December 10, 2005 2:30:00 AM", "Dec-10-2005 02:30:00"},
        {"soon", "soon"},
        // A year the rule does not read (a sign before it) makes no date: the text stays as it is.
        {"Dec-10--2005", "Dec-10--2005"}, {"Dec-10--2005 14:30:00", "Dec-10--2005 14:30:00"},
        {"Dec-10--05 14:30:00", "Dec-10--05 14:30:00"}, {"12/10/-2005", "12/10/-2005"},
        {"December 10, -2005", "December 10, -2005"}, {"Dec-10-+2005", "Dec-10-+2005"},
    };
    for (const auto& [text, when] : dates)
        EXPECT_EQ(noticedate(QString::fromUtf8(text)), QString::fromUtf8(when)) << text;
    // An amount is cut free of its currency marks and thousands comma and rounded to cents, so
    // 12.505 gives 12.51. Zero is written ".00" with no leading digit, the form the grid cells are
    // compared with later. Text without an amount is handed back as it came.
    const std::pair<const char*, const char*> money[] = {
        {"$24.50", "24.50"}, {"US $12.505", "12.51"}, {"$1,250", "1250.00"}, {"free", "free"}, {"0", ".00"},
    };
    for (const auto& [text, amount] : money)
        EXPECT_EQ(noticemoney(QString::fromUtf8(text)), QString::fromUtf8(amount)) << text;
    // Some mail programs copy a linked address twice, once plain and once as a mailto link; only
    // the plain one may remain.
    EXPECT_EQ(noticeemail(QStringLiteral("a@b.c <mailto:a@b.c>")), QStringLiteral("a@b.c"));
}

// Covers an address given on one line with commas, with and without a country at its end, and the
// flag that keeps the country.
TEST(FixCountryLine, StateAndZipJoinTheStreetSplitsOffAndTheCountryGoes)
{
    // In the second case the address has one part more, and the line break still falls directly
    // before the town: "Apt 4" stays with the street. An address with no commas, as in the last
    // case, comes through unchanged.
    const struct {
        const char* address;
        bool keep;
        const char* result;
    } cases[] = {
        {"12 Elm St, Springfield, IL, 62701, United States", false, "12 Elm St\r\nSpringfield, IL 62701"},
        {"12 Elm St, Apt 4, Springfield, IL, 62701, United States", false, "12 Elm St, Apt 4\r\nSpringfield, IL 62701"},
        {"12 Elm St, Springfield, IL, 62701, United States", true, "12 Elm St\r\nSpringfield, IL 62701, United States"},
        {"Springfield, IL, 62701", false, "Springfield IL, 62701"},
        {"12 Elm St", false, "12 Elm St"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        QString address = QString::fromUtf8(c.address);
        // The address is passed by reference and is both input and output. The call returns the
        // name, a CR LF and the tidied address, and leaves the tidied address without the name in
        // the variable, so both are checked.
        EXPECT_EQ(fixcountryline(QStringLiteral("Pat Doe"), address, c.keep),
                  QStringLiteral("Pat Doe\r\n") + QString::fromUtf8(c.result));
        EXPECT_EQ(address, QString::fromUtf8(c.result));
    }
}

// Follows a notice with two listings all the way into the grid: one item of the first, three of
// the second for 10.00 in total.
TEST_F(SaleEmails, AnAmazonNoticeGivesARowPerListingUnderOneNumberWithTheTotalsTheBuyerPaid)
{
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        // The folder is filled again for each kind of line end, so the second pass starts from one
        // old row and rows 1 to 3 are its own and not those of the pass before.
        recordskit::showFolder(QStringLiteral("Current & Recent"), {{{"Key", "1"}, {"UserID", "old"}, {"Item #", "77"}}});
        ScriptedDialogHost host;
        host.expectMessage("Amazon Invoice Detected", "Create Amazon Invoice?", MsgResult::Yes);
        const auto opened = paste(sample("amazon.txt", crlf));
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(clipboardText(), QString()) << "a notice is read once";
        ASSERT_EQ(opened.size(), 1u);
        // Two listings give three rows: the first makes one, and the second makes two because
        // 10.00 cannot be split evenly over three items. All three are shown in one invoice
        // window.
        EXPECT_EQ(opened[0].size(), 3);
        EXPECT_EQ(cell(fromgrid(), 1, "Item #"), QStringLiteral("AZ-BRD-17")) << "the last listing on top";
        EXPECT_EQ(cell(fromgrid(), 2, "Item #"), QStringLiteral("AZ-BRD-17"));
        EXPECT_EQ(cell(fromgrid(), 3, "Item #"), QStringLiteral("AZ-CMP-001"));
        // The top row belongs to the second listing and row 3 to the first, so equal numbers here
        // show that one notice makes one invoice, not one per listing.
        const QString number = cell(fromgrid(), 1, "Invoice #");
        EXPECT_EQ(cell(fromgrid(), 3, "Invoice #"), number);
        expectCells(3, {{"Description", "Vintage Brass Compass"}, {"Qty", "1"}, {"UserID", "pat.doe@example.com"},
                        {"Email", "pat.doe@example.com"}, {"Ship Via", "Standard Shipping"}, {"Paid Via", "Amazon.com"},
                        {"Current Bid", "24.50"}, {"SubTotal", "24.50"}, {"Amount Paid", "24.50"}, {"Amount Due", ".00"},
                        {"Auction End", "Dec-10-2005 14:30:00"}, {"ES", "3"}, {"AR", "1"},
                        {"Item Notes", "Order #102-3344556-7788990\r\nPrint:Invoice does not reflect Shipping Charge"}});
        // Three for 10.00: two at 3.33 and one at 3.34, what the buyer paid, and nothing is due.
        expectCells(2, {{"Qty", "2"}, {"Current Bid", "3.33"}, {"SubTotal", "6.66"}, {"Amount Paid", "6.66"},
                        {"Amount Due", ".00"}, {"Total Charges", "6.66"}});
        expectCells(1, {{"Qty", "1"}, {"Current Bid", "3.34"}, {"SubTotal", "3.34"}, {"Amount Paid", "3.34"},
                        {"Amount Due", ".00"}, {"Total Charges", "3.34"}});
        // The two rows share their item number and invoice number, so the key is what tells them
        // apart; it must be new for each row, even when both come from one listing.
        EXPECT_NE(cell(fromgrid(), 1, "Key"), cell(fromgrid(), 2, "Key"));
        // The address is stored in the form fixcountryline gives: name, street, then town with
        // state and ZIP code, joined by CR LF and without the country.
        EXPECT_EQ(stored.value(QStringLiteral("pat.doe@example.com")),
                  QStringLiteral("Pat Doe\r\n12 Elm St\r\nSpringfield, IL 62701"));
    }
}

// A total that does not divide by its quantity is shared out in whole cents, so that the rows
// still add up to what the buyer paid after any later recalculation of them.
TEST_F(SaleEmails, AnAmazonTotalThatDoesNotDivideByItsQuantityStaysWholeThroughRecalculation)
{
    // The unit price is the total divided by the quantity and rounded to cents; when that leaves a
    // remainder, one item is split off to take it. For 7 at 1.00 the unit is .14, six make .84,
    // and the last gets .16. For 4 at .02 the unit rounds up to .01, three make .03, and the last
    // must be -.01. A total that divides evenly, like 2 for 25.00, stays one row.
    const struct {
        const char* qty;
        const char* price;
        std::vector<std::pair<const char*, const char*>> parts;   // quantity, unit price
    } cases[] = {
        {"3", "$10.00", {{"2", "3.33"}, {"1", "3.34"}}},
        {"3", "$2.00", {{"2", ".67"}, {"1", ".66"}}},
        {"7", "$1.00", {{"6", ".14"}, {"1", ".16"}}},
        {"4", "$.02", {{"3", ".01"}, {"1", "-.01"}}},
        {"2", "$25.00", {{"2", "12.50"}}},
        {"6", "$100.01", {{"5", "16.67"}, {"1", "16.66"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qty) + " for " + c.price);
        recordskit::showFolder(QStringLiteral("Current & Recent"), {{{"Key", "1"}, {"UserID", "old"}, {"Item #", "77"}}});
        QString text = sample("amazon.txt");
        // Only the second listing of the sample has this quantity and price, so the first listing
        // keeps its own values and its row is passed over in the sums below.
        text.replace(QStringLiteral("Quantity: 3"), QStringLiteral("Quantity: ") + c.qty);
        text.replace(QStringLiteral("Buyer's Price: $10.00"), QStringLiteral("Buyer's Price: ") + c.price);
        ScriptedDialogHost host;
        host.expectMessage("Amazon Invoice Detected", TextMatch(), MsgResult::Yes);
        ASSERT_EQ(paste(text).size(), 1u);
        std::vector<std::pair<QString, QString>> parts;
        // Sums are kept in whole cents, so the comparison with the total is exact and needs no
        // tolerance.
        Cents subtotal(0), paid(0);
        for (int r = 1; r < fromgrid().Rows(); ++r) {
            if (cell(fromgrid(), r, "Item #") != QLatin1String("AZ-BRD-17"))
                continue;
            // A later recalculation of the row (an edit, the invoice window) computes its sub-total again.
            recalcRecordRow(fromgrid(), r);
            parts.push_back({cell(fromgrid(), r, "Qty"), cell(fromgrid(), r, "Current Bid")});
            subtotal = *subtotal.plus(Cents::ofCell(cell(fromgrid(), r, "SubTotal")));
            paid = *paid.plus(Cents::ofCell(cell(fromgrid(), r, "Amount Paid")));
            EXPECT_EQ(cell(fromgrid(), r, "Amount Due"), QStringLiteral(".00"));
        }
        std::reverse(parts.begin(), parts.end());   // made in order, each put on top
        std::vector<std::pair<QString, QString>> expected;
        for (const auto& [qty, unit] : c.parts)
            expected.push_back({QString::fromUtf8(qty), QString::fromUtf8(unit)});
        EXPECT_EQ(parts, expected);
        // The expected total goes through the same conversion as the notice's price, so "$.02" and
        // "$100.01" are compared as amounts and not as texts.
        const Cents total = Cents::ofCell(noticemoney(QString::fromUtf8(c.price)));
        EXPECT_EQ(subtotal, total);
        EXPECT_EQ(paid, total);
    }
}

// Mail programs copy with LF, CR LF, or bare CR line ends, and with blanks and tabs around values.
TEST_F(SaleEmails, PastedNoticesAreReadWhateverTheirLineEndsAndSpacing)
{
    // "mixed" has two CRs before the LF. A reader that takes CR LF as the only line end besides LF
    // would leave a stray CR on each value, and the exact cell comparisons below would fail.
    const struct {
        const char* name;
        const char* lineEnd;
    } ends[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}, {"mixed", "\r\r\n"}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        recordskit::showFolder(QStringLiteral("Current & Recent"), {{{"Key", "1"}, {"UserID", "old"}, {"Item #", "77"}}});
        QString text = sample("bidville.txt");
        // Blanks are put on both sides of the number. The cell must still be exactly "BV-884512",
        // the reader's prefix joined to the trimmed value.
        text.replace(QStringLiteral("Item Number: 884512"), QStringLiteral("Item Number:   884512   "));
        text.replace(QLatin1Char('\n'), QString::fromUtf8(e.lineEnd));
        ScriptedDialogHost host;
        host.expectMessage("Bidville Invoice Detected", TextMatch(), MsgResult::Yes);
        ASSERT_EQ(paste(text).size(), 1u);
        expectCells(1, {{"Item #", "BV-884512"}, {"Qty", "2"}, {"Description", "Antique Pocket Watch"},
                        {"Email", "sam@example.net"}, {"SubTotal", "15.00"}, {"Item Notes", "Zip Code: 62701"}});
    }
    // A price without a note after it is read as an amount to its line end, not as the rest of the
    // notice, whether a note in parentheses comes on a later line or not at all.
    for (const char* price : {"USD 7.50", "USD 7.50\nNote: (paid by card)"}) {
        SCOPED_TRACE(price);
        recordskit::showFolder(QStringLiteral("Current & Recent"), {{{"Key", "1"}, {"UserID", "old"}, {"Item #", "77"}}});
        QString text = sample("bidville.txt");
        // The sample's price is normally followed by a note in parentheses. Both variants take
        // that note off the price line, and 2 items at 7.50 must still come to 15.00.
        text.replace(QStringLiteral("$7.50 (each, shipping not included)"), QString::fromUtf8(price));
        ScriptedDialogHost host;
        host.expectMessage("Bidville Invoice Detected", TextMatch(), MsgResult::Yes);
        ASSERT_EQ(paste(text).size(), 1u);
        expectCells(1, {{"Current Bid", "7.50"}, {"SubTotal", "15.00"}});
    }
}

// The sample has a blank between the order number and the line end. This test takes the blank
// away, which is the case where cutting one character off the end would cost a digit.
TEST_F(SaleEmails, AnAmazonOrderNumberDirectlyBeforeTheLineEndKeepsItsLastCharacter)
{
    QString text = sample("amazon.txt");
    text.replace(QStringLiteral("7788990 \n"), QStringLiteral("7788990\n"));
    ScriptedDialogHost host;
    host.expectMessage("Amazon Invoice Detected", TextMatch(), MsgResult::Yes);
    paste(text);
    // The line break is part of the expected text. Without it, a number with extra characters
    // after it would pass as well.
    EXPECT_TRUE(cell(fromgrid(), 1, "Item Notes").startsWith(QStringLiteral("Order #102-3344556-7788990\r\n")));
}

// Goes through four damaged forms of the notice in turn. The blocks share one folder, and the
// first and third add rows, so later blocks compare with the state just before them and not with
// the starting one.
TEST_F(SaleEmails, AnAmazonNoticeWithoutALabelOrCutShortMakesNoRowAndKeepsTheStoredAddress)
{
    stored[QStringLiteral("pat.doe@example.com")] = QStringLiteral("on file");
    {
        // No shipping label: the address on file stays.
        QString text = sample("amazon.txt");
        text.replace(QStringLiteral("Shipping Label"), QStringLiteral("Label"));
        ScriptedDialogHost host;
        host.expectMessage("Amazon Invoice Detected", TextMatch(), MsgResult::Yes);
        EXPECT_EQ(paste(text).size(), 1u);
        EXPECT_EQ(stored.value(QStringLiteral("pat.doe@example.com")), QStringLiteral("on file"));
        EXPECT_EQ(cell(fromgrid(), 1, "AR"), QStringLiteral("1"));
    }
    // Counted only now, after the first block has added its rows, so the cut notice is measured
    // against the folder as it stands.
    const int rows = fromgrid().Rows();
    {
        // Cut before the end of the sale block: not taken for a notice, nothing asked.
        ScriptedDialogHost host;
        EXPECT_TRUE(paste(sample("amazon.txt").left(300)).empty());
        EXPECT_EQ(fromgrid().Rows(), rows);
    }
    {
        // A listing without a title makes no row; the next listing still does (its two rows).
        QString text = sample("amazon.txt");
        // The label stays and only its value goes, so the listing is still found but has no title
        // to make a row from.
        text.replace(QStringLiteral("Listing 1: Vintage Brass Compass [Hardcover] \n"), QStringLiteral("Listing 1:\n"));
        ScriptedDialogHost host;
        host.expectMessage("Amazon Invoice Detected", TextMatch(), MsgResult::Yes);
        const auto opened = paste(text);
        ASSERT_EQ(opened.size(), 1u);
        // The remaining listing is three for 10.00, which is shared out as two rows, one for 2
        // items and one for 1.
        EXPECT_EQ(opened[0].size(), 2);
        EXPECT_EQ(cell(fromgrid(), 1, "Item #"), QStringLiteral("AZ-BRD-17"));
    }
    {
        // A quantity of no items cannot share out the price: the reader stops with its message,
        // and the notice makes no row at all, the first listing's neither.
        QString text = sample("amazon.txt");
        text.replace(QStringLiteral("Quantity: 3"), QStringLiteral("Quantity: 0"));
        // The folder already holds rows from the blocks above, so the whole list of keys is kept
        // and compared. That also shows a row that was replaced, which a count of rows would miss.
        const QStringList before = keysOf(&fromgrid());
        ScriptedDialogHost host;
        host.expectMessage("Amazon Invoice Detected", TextMatch(), MsgResult::Yes);
        // The message comes after the seller has said Yes, because the quantity is read only once
        // the notice is accepted. The two expectations are scripted in that order.
        host.expectMessage("Amazon Invoice", "Error Parsing Amazon Email!", MsgResult::Ok);
        EXPECT_TRUE(paste(text).empty()) << "no invoice window";
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(keysOf(&fromgrid()), before);
    }
}

// The folder is not refilled between the two passes, so the second adds a row to the first's. Row
// 1 is the right one to check in both, as a new row goes on top.
TEST_F(SaleEmails, AnOverstockNoticeGivesOneRowAndStoresTheCleanedAddress)
{
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        ScriptedDialogHost host;
        host.expectMessage("Overstock.com Invoice Detected", "Create Overstock.com Invoice?", MsgResult::Yes);
        const auto opened = paste(sample("overstock.txt", crlf));
        EXPECT_EQ(host.pending(), 0);
        ASSERT_EQ(opened.size(), 1u);
        // Nothing is marked as paid for this kind of notice, so the amount due is the bid plus
        // shipping: 25.00 + 6.50 = 31.50. The auction end shows the notice's 9:15 PM as 21:15:00.
        expectCells(1, {{"Item #", "OS-55123"}, {"Qty", "1"}, {"Description", "Blue Glass Vase"}, {"UserID", "pat.doe@example.com"},
                        {"Current Bid", "25.00"}, {"SubTotal", "25.00"}, {"Shipping", "6.50"}, {"Bids", "4"},
                        {"Amount Paid", ".00"}, {"Amount Due", "31.50"}, {"Auction End", "Dec-10-2005 21:15:00"},
                        {"Item Notes", "Overstock.com Sale"}, {"AR", "1"}, {"ES", "3"}});
        EXPECT_EQ(stored.value(QStringLiteral("pat.doe@example.com")),
                  QStringLiteral("Pat Doe\r\n12 Elm St\r\nSpringfield, IL 62701"));
    }
}

// A notice that makes no row uses no invoice number: one that fails with its message, and one
// without its winning bid.
TEST_F(SaleEmails, AnOverstockNoticeThatFailsOrLacksItsBidMakesNoRowAndUsesNoNumber)
{
    {
        QString text = sample("overstock.txt");
        // "Blue Glass Vase" is 15 characters long, so the text ends exactly after the title, with
        // no line end and none of the values that follow it.
        text.truncate(text.indexOf(QStringLiteral("Blue Glass Vase")) + 15);
        ScriptedDialogHost host;
        host.expectMessage("Overstock.com Invoice Detected", TextMatch(), MsgResult::Yes);
        host.expectMessage("Overstock Invoice", test::containing("Error Parsing Overstock.com Email!"), MsgResult::Ok);
        EXPECT_TRUE(paste(text).empty());
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(keysOf(&fromgrid()), QStringList({"1"}));
    }
    {
        QString text = sample("overstock.txt");
        ASSERT_TRUE(text.contains(QStringLiteral("Winning Bid Amount:")));
        // Renaming the label hides the bid while the rest of the notice stays whole. This path
        // ends quietly: after the Yes no error message is scripted, and no window or row appears.
        text.replace(QStringLiteral("Winning Bid Amount:"), QStringLiteral("Bid:"));
        ScriptedDialogHost host;
        host.expectMessage("Overstock.com Invoice Detected", TextMatch(), MsgResult::Yes);
        EXPECT_TRUE(paste(text).empty());
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(keysOf(&fromgrid()), QStringList({"1"}));
    }
    ScriptedDialogHost host;
    host.expectMessage("Overstock.com Invoice Detected", TextMatch(), MsgResult::Yes);
    ASSERT_EQ(paste(sample("overstock.txt")).size(), 1u);
    // The counter stood at 1499 before the two failed notices. A number of 1500 here shows that
    // neither of them took one.
    EXPECT_EQ(cell(fromgrid(), 1, "Invoice #"), QStringLiteral("1500"));
}

// This buyer is already known, so the test watches what is looked up and that nothing on file is
// overwritten.
TEST_F(SaleEmails, ABidvilleNoticeMultipliesQuantityAndPriceAndLooksTheBuyerUp)
{
    stored[QStringLiteral("sam@example.net")] = QStringLiteral("on file");
    // The buyer's notes and card are on file too: the new row carries all three flags.
    const auto onFile = [](const QString& user, const QString&, bool) {
        return user == QLatin1String("sam@example.net") ? QStringLiteral("1") : QString();
    };
    // SetUp has already filled these two hooks with empty answers, so they are replaced here and
    // not filled. Both answer for this one buyer only.
    hooks().buyers.usernotesmagic.replaceForTests(onFile);
    hooks().buyers.creditcardmagic.replaceForTests(onFile);
    ScriptedDialogHost host;
    host.expectMessage("Bidville Invoice Detected", "Create Bidville Invoice?", MsgResult::Yes);
    const auto opened = paste(sample("bidville.txt"));
    ASSERT_EQ(opened.size(), 1u);
    // The notice gives a price per item, so the sub-total is 2 x 7.50 = 15.00, unlike an Amazon
    // notice, whose price is the total for the listing.
    expectCells(1, {{"Item #", "BV-884512"}, {"Qty", "2"}, {"Description", "Antique Pocket Watch"}, {"UserID", "sam@example.net"},
                    {"Current Bid", "7.50"}, {"SubTotal", "15.00"}, {"Auction End", "Dec-10-2005 14:30:00"},
                    {"Item Notes", "Zip Code: 62701"}, {"AR", "1"}, {"UNR", "1"}, {"CCR", "1"}, {"Invoice #", "1500"}});
    EXPECT_EQ(stored.value(QStringLiteral("sam@example.net")), QStringLiteral("on file"));
}

// Sets a missing value against a cut text: the first ends without a message, the second with one.
// One dialog host serves all three pastes, with each paste's answers scripted just before it.
TEST_F(SaleEmails, ABidvilleNoticeMissingAValueTakesNoNumberAndATruncatedOneFails)
{
    QString text = sample("bidville.txt");
    // The line goes together with its line end, so the lines around it stay whole and only the
    // buyer's address is missing.
    text.remove(QStringLiteral("Email: sam@example.net\n"));
    ScriptedDialogHost host;
    host.expectMessage("Bidville Invoice Detected", TextMatch(), MsgResult::Yes);
    EXPECT_TRUE(paste(text).empty());
    EXPECT_EQ(keysOf(&fromgrid()), QStringList({"1"}));

    text = sample("bidville.txt");
    // The title is 20 characters long, so the cut falls right behind it, where the reader expects
    // a line end and further values.
    text.truncate(text.indexOf(QStringLiteral("Antique Pocket Watch")) + 20);
    host.expectMessage("Bidville Invoice Detected", TextMatch(), MsgResult::Yes);
    host.expectMessage("Bidville.com Invoice", "Error Parsing Bidville Email!", MsgResult::Ok);
    EXPECT_TRUE(paste(text).empty());

    // The number the first notice did not take is the next one's.
    host.expectMessage("Bidville Invoice Detected", TextMatch(), MsgResult::Yes);
    paste(sample("bidville.txt"));
    EXPECT_EQ(cell(fromgrid(), 1, "Invoice #"), QStringLiteral("1500"));
    EXPECT_EQ(host.pending(), 0);
}

// Runs the same bad quantity through three readers. The blocks share one counter and are checked
// in order: the Bidville sale takes 1500, so the number the last block expects depends on the ones
// before it.
TEST_F(SaleEmails, ANoticeWhoseQuantityIsNotWholeIsRefusedNamingItAndMakesNoInvoice)
{
    const QString refusal = QStringLiteral("\"1.5\" is not a whole number of items");
    {
        QString text = sample("bidville.txt");
        // Guards the replacement below: if the sample's wording changed, nothing would be replaced
        // and the test would paste a good notice without saying why it failed. The same check
        // stands before the other changes of quantity here.
        ASSERT_TRUE(text.contains(QStringLiteral("Quantity desired: 2")));
        text.replace(QStringLiteral("Quantity desired: 2"), QStringLiteral("Quantity desired: 1.5"));
        ScriptedDialogHost host;
        host.expectMessage("Bidville Invoice Detected", TextMatch(), MsgResult::Yes);
        host.expectMessage("Not a Whole Quantity", test::containing(refusal), MsgResult::Ok);
        EXPECT_TRUE(paste(text).empty());
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(keysOf(&fromgrid()), QStringList({"1"}));
    }
    {
        QString text = sample("ebay.txt");
        ASSERT_TRUE(text.contains(QStringLiteral("Quantity: 1")));
        text.replace(QStringLiteral("Quantity: 1"), QStringLiteral("Quantity: 1.5"));
        ScriptedDialogHost host;
        // The eBay command reads the quantity before it asks for confirmation, so the refusal is
        // the only message scripted. The Bidville and Amazon notices are refused after the
        // seller's Yes.
        host.expectMessage("Not a Whole Quantity", test::containing(refusal), MsgResult::Ok);
        EXPECT_TRUE(paste(text, createEbayInvoice).empty());
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(keysOf(&fromgrid()), QStringList({"1"}));
        EXPECT_EQ(clipboardText(), text) << "kept to be tried again";
    }
    {
        // Neither used up a number.
        ScriptedDialogHost host;
        host.expectMessage("Bidville Invoice Detected", TextMatch(), MsgResult::Yes);
        paste(sample("bidville.txt"));
        EXPECT_EQ(cell(fromgrid(), 1, "Invoice #"), QStringLiteral("1500"));
    }
    {
        // An Amazon listing refused stops the notice whole: the listing before it, read already,
        // makes no row either, and no number is used up.
        QString text = sample("amazon.txt");
        ASSERT_TRUE(text.contains(QStringLiteral("Quantity: 3")));
        text.replace(QStringLiteral("Quantity: 3"), QStringLiteral("Quantity: 1.5"));
        // The Bidville row made in the block above is in the folder by now, so the comparison is
        // with these keys and not with the single old one.
        const QStringList before = keysOf(&fromgrid());
        ScriptedDialogHost host;
        host.expectMessage("Amazon Invoice Detected", TextMatch(), MsgResult::Yes);
        host.expectMessage("Not a Whole Quantity", test::containing(refusal), MsgResult::Ok);
        EXPECT_TRUE(paste(text).empty()) << "no invoice window";
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(keysOf(&fromgrid()), before);
    }
    {
        ScriptedDialogHost host;
        host.expectMessage("Amazon Invoice Detected", TextMatch(), MsgResult::Yes);
        paste(sample("amazon.txt"));
        // 1500 went to the good Bidville notice, so 1501 shows that the refused Amazon notice took
        // no number.
        EXPECT_EQ(cell(fromgrid(), 1, "Invoice #"), QStringLiteral("1501"));
    }
}

// The eBay command differs from the other notices in three ways checked here: it works in a folder
// other than "Current & Recent", opens no invoice window, and leaves the invoice number and status
// empty.
TEST_F(SaleEmails, AnEbayNoticeAddsARowToTheShownFolderWithoutANumber)
{
    recordskit::showFolder(QStringLiteral("Payment Received"), {});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Create eBay Invoice", "Create eBay Invoice for Item #4500123456", MsgResult::Yes);
    EXPECT_TRUE(paste(sample("ebay.txt"), createEbayInvoice).empty());
    EXPECT_EQ(host.pending(), 0);
    expectCells(1, {{"Item #", "4500123456"}, {"Description", "Brass Ship's Compass"}, {"UserID", "bidder99"},
                    {"Email", "bidder99@example.com"}, {"Qty", "1"}, {"Current Bid", "12.50"}, {"Bids", "3"},
                    {"Shipping", "4.00"}, {"Insurance", "1.20"}, {"Auction End", "Dec-10-2005 14:30:00"}, {"ES", "3"},
                    {"Item Notes", "ZipCode=62701"}, {"Invoice #", ""}, {"Status", ""}});
    // The row still needs a key of its own, even though it has no invoice number yet.
    EXPECT_FALSE(cell(fromgrid(), 1, "Key").isEmpty());
    // The clipboard is emptied once the sale is in the folder, so a second press of the command
    // does not add it again. A refused or declined notice stays there.
    EXPECT_EQ(clipboardText(), QString());
}

// The shipping charge runs to the insurance line, the insurance to its note: without them, each is
// the amount on its own line, never a number from further down the notice (the ZIP code).
TEST_F(SaleEmails, AnEbayNoticeWithoutTheMarksAfterItsChargesReadsEachOnItsOwnLine)
{
    // Each case swaps `from` for `to` in the sample and gives the two charges expected. In the
    // third case the only parenthesis left is the "(12)" on the buyer's line, and the insurance
    // must still end at 1.20 on its own line. A missing insurance line gives ".00".
    const struct {
        const char* what;
        const char* from;
        const char* to;
        const char* shipping;
        const char* insurance;
    } cases[] = {
        {"no insurance line", "Shipping insurance per item: $1.20 (optional)\n", "", "4.00", ".00"},
        {"insurance without its note", " (optional)", "", "4.00", "1.20"},
        {"a note only further down", " (optional)\nBuyer: bidder99: bidder99@example.com",
         "\nBuyer: bidder99 (12): bidder99@example.com", "4.00", "1.20"},
        {"the amount on the next line", "Shipping & handling: Standard Shipping: $4.00\nShipping insurance per item: $1.20 (optional)\n",
         "Shipping & handling:\n  Standard Shipping: $4.00\n", "4.00", ".00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied for each case, so row 1 can only be the sale just pasted.
        recordskit::showFolder(QStringLiteral("Payment Received"), {});
        QString text = sample("ebay.txt");
        // Without this check a `from` text that no longer matches the sample would leave the
        // notice whole, and some cases would then pass without testing anything.
        ASSERT_TRUE(text.contains(QString::fromUtf8(c.from)));
        text.replace(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        ScriptedDialogHost host;
        host.expectMessage("Confirm Create eBay Invoice", TextMatch(), MsgResult::Yes);
        paste(text, createEbayInvoice);
        EXPECT_EQ(host.pending(), 0);
        expectCells(1, {{"Shipping", c.shipping}, {"Insurance", c.insurance}, {"Item Notes", "ZipCode=62701"}});
    }
}

// Covers the two ways out that add no row: a text that is no eBay notice, and a real one that the
// seller declines.
TEST_F(SaleEmails, AnEbayNoticeWithoutItsKeyValuesOrAnsweredNoChangesNothing)
{
    ScriptedDialogHost host;
    host.expectMessage("eBay Invoice Failed", "No eBay Invoice Detected", MsgResult::Ok);
    paste(QStringLiteral("just a note"), createEbayInvoice);
    QString zeroBids = sample("ebay.txt");
    // Zero bids must not be taken for a missing value: the notice is still recognised, which shows
    // in the confirmation being asked at all.
    zeroBids.replace(QStringLiteral("Number of bids: 3"), QStringLiteral("Number of bids: 0"));
    host.expectMessage("Confirm Create eBay Invoice", TextMatch(), MsgResult::No);
    paste(zeroBids, createEbayInvoice);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(keysOf(&fromgrid()), QStringList({"1"}));
    EXPECT_EQ(clipboardText(), zeroBids) << "kept to be tried again";
}

// When the clipboard holds no known notice, the same command falls back to a sale entered by hand.
// Both an empty clipboard and an ordinary text lead there.
TEST_F(SaleEmails, AManualSaleAsksForTheBuyersAddressAndOpensItsInvoice)
{
    ScriptedDialogHost host;
    host.expectMessage("Confirm Create Invoice", "Create Invoice for Non-eBay Sale ?", MsgResult::Yes);
    // An address with an @ but no dot in its domain is refused with a message, and the command
    // ends without a row and without asking again.
    recordskit::expectInput(host, QStringLiteral("pat@nowhere"));
    host.expectMessage("Invalid Email Address", "You must supply an email address", MsgResult::Ok);
    EXPECT_TRUE(paste(QString()).empty());
    EXPECT_EQ(keysOf(&fromgrid()), QStringList({"1"}));

    host.expectMessage("Confirm Create Invoice", TextMatch(), MsgResult::Yes);
    recordskit::expectInput(host, QStringLiteral("pat.doe@example.com"));
    const auto opened = paste(QStringLiteral("not a sale e-mail"));
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(opened.size(), 1u);
    // A sale entered by hand goes to the bottom of the folder, while the rows of pasted notices go
    // on top, so the last row is the one to check.
    const int row = fromgrid().Rows() - 1;
    // The number is 1500, so the attempt with the refused address took none. With nothing read
    // from an e-mail, the item is "N/A" and the amounts start at .00.
    expectCells(row, {{"Item #", "N/A"}, {"Qty", "1"}, {"UserID", "pat.doe@example.com"}, {"Rating", "N/A"},
                      {"Current Bid", ".00"}, {"SubTotal", ".00"}, {"Invoice #", "1500"}, {"ES", "3"}});
    EXPECT_EQ(opened[0], QStringList({cell(fromgrid(), row, "Key")}));
}

// The folder is checked before the clipboard is read: a good Bidville notice brings the refusal
// and not its own question, and it stays on the clipboard for use in the right folder.
TEST_F(SaleEmails, InvoicesOutsideEbayAreMadeOnlyInCurrentAndRecent)
{
    recordskit::showFolder(QStringLiteral("Completed"), {});
    ScriptedDialogHost host;
    host.expectMessage("Create Invoice Failed", "You can only Create Invoices in Current & Recent Folder", MsgResult::Ok);
    paste(sample("bidville.txt"));
    EXPECT_EQ(host.pending(), 0);
    // One row means only the title row, as the folder was shown empty.
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_EQ(clipboardText(), sample("bidville.txt")) << "no reader ran";
}

// The first number of all is asked for in the middle of the pasted notice's run, in the input
// window, once: a cancel leaves no row and no counter; a number given is the invoice's.
TEST_F(SaleEmails, TheFirstInvoiceNumberIsAskedInThePasteAndACancelMakesNothing)
{
    // The cancelled pass comes first because it leaves the folder as it was, with the one old row
    // and no counter, so the answered pass starts from the same state.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "answered");
        // The missing counter file is what makes the program ask for a starting number; SetUp
        // wrote one, so it has to go first.
        QFile::remove(invoicecounterpath());
        ScriptedDialogHost host;
        host.expectMessage("Overstock.com Invoice Detected", TextMatch(), MsgResult::Yes);
        host.expectDialog("inputform", [cancel](QDialog& d) {
            EXPECT_EQ(test::control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Enter Starting Invoice #"));
            if (!cancel)
                test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("2000"));
            // Command2 cancels the input window and Command1 accepts it. The title was checked
            // before this, as the same window also asks for a buyer's address elsewhere.
            panelkit::press(d, cancel ? "Command2" : "Command1");
            return d.result();
        });
        const auto opened = paste(sample("overstock.txt"));
        EXPECT_EQ(host.pending(), 0) << "asked once";
        if (cancel) {
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(keysOf(&fromgrid()), QStringList({"1"}));
            EXPECT_FALSE(QFile::exists(invoicecounterpath())) << "no number given";
        } else {
            ASSERT_EQ(opened.size(), 1u);
            // The number typed in is given to this invoice itself, not the one after it, whereas a
            // counter file holding 1499 leads to 1500.
            EXPECT_EQ(cell(fromgrid(), rowOfItem("OS-55123"), "Invoice #"), QStringLiteral("2000"));
        }
    }
}

} // namespace
} // namespace bm::saleemails_test
