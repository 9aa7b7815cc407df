/*
 * Checks how the HTML rows of an account status page become ledger rows. A FeeRowReader is built
 * over the fixture's ledger and a teller for its notices; parsefeesdata works through a page and
 * shortens it as it goes, while parsetabledata takes a single row and answers whether it gave a
 * fee. The eBay variables loaded by the base fixture say which cell holds which value and between
 * which markers it is cut. The reader also keeps track of the page layout, with a marker file on
 * disk for a ledger that holds old rows, so the order in which rows arrive matters.
 */
#include "fees/feeskit.h"

#include "support/scripteddialoghost.h"

#include "fees/feerowreader.h"

#include <QFileInfo>

namespace bm::feerowreader_test {

using feestest::FeesTest;
using test::ScriptedDialogHost;

// Adds a teller that records instead of showing. The two vectors grow together, so the same index
// in both belongs to the same notice. The teller holds the fixture's address, so a reader using it
// must not outlive the test.
class FeeRows : public FeesTest
{
protected:
    // The window's teller: what the reader tells, with the ledger's rows at that moment.
    FailureTeller teller()
    {
        return [this](const Failure& failure) {
            told.push_back(failure);
            ledgerRowsWhenTold.push_back(ledger.Rows());
        };
    }
    std::vector<Failure> told;
    // These counts include the header row: an empty ledger gives 1, and one fee gives 2.
    std::vector<int> ledgerRowsWhenTold;
};

// A row of the current layout: date, item link, type, amount.
QString newRow(const QString& date, const QString& item, const QString& type, const QString& amount)
{
    // Without an item the cell stays empty, with no link for the item markers to find. The cells
    // are date, item, type, reference and amount, in line with the column numbers 1, 2, 3 and 5 in
    // the base fixture's variables.
    const QString link = item.isEmpty() ? QString() : "<A HREF=\"/ws/ViewItem?item=" + item + "\">" + item + "</A>";
    return "<TR class=\"fee\"><TD class=\"d\">" + date + "</TD><TD>" + link + "</TD><TD>" + type
           + "</TD><TD>ref</TD><TD align=\"right\">" + amount + "</TD></TR>";
}

// A row of the old layout: seven cells, the item inside an "&item=" link, a credit shown in green.
QString oldRow(const QString& item, const QString& type, const QString& credit, const QString& fee)
{
    // Here the date is in cell 2, the type in 3, the item in 4, the credit in 5 and the fee in 6,
    // so the column numbers of the current layout do not fit this row.
    const QString link = item.isEmpty() ? QString() : "<A HREF=\"/ws/x?a=1&item=" + item + "\">" + item + "</A>";
    return "<TR class=\"fee\"><TD>1</TD><TD>Mar-05-2005 10:00:00 PST</TD><TD>" + type + "</TD><TD>" + link
           + "</TD><TD><FONT color=\"green\">" + credit + "</FONT></TD><TD>" + fee + "</TD><TD>x</TD></TR>";
}

TEST_F(FeeRows, APageGivesEveryFeeOnceACreditByItsSignAndKeepsTheTextAfterItsLastRow)
{
    FeeRowReader reader(ledger, teller());
    QString page = "<HTML><TABLE>"
                   + newRow("Mar-05-2005 10:15:00 PST", "1234567", "final value fee", "-$1.50")
                   + newRow("Mar-05-2005 10:15:00 PST", "1234567", "Insertion Fee", "$0.35")
                   + newRow("Mar-05-2005 10:15:00 PST", "1234567", "Insertion Fee", "$0.35")
                   + newRow("Mar-06-2005 11:00:00 PST", "1111111", "Payment received", "$20.00")
                   + newRow("Mar-07-2005 11:00:00 PST", "7654321", "Final Value Fee", "$1,234.50")
                   + newRow("Mar-07-2005 11:00:00 PST", "7654321", "Zero Fee", "$0.00")
                   + "</TABLE><A HREF=\"next\">Next</A>" + "<TR class=\"fee\"><TD>cut";
    // Six rows are complete, but three count: the repeated insertion fee is taken once, "Payment
    // received" matches a word of the notafee variable, and a zero amount is no fee.
    EXPECT_EQ(reader.parsefeesdata(page), 3);
    // The minus sign of "-$1.50" turns into the word Credit in the type, and the amount is kept
    // unsigned. Amounts lose the dollar sign, the thousands comma and a leading zero, so
    // "$1,234.50" becomes 1234.50 and "$0.35" becomes .35.
    EXPECT_EQ(ledgerRows(), QStringList({"Mar-05-2005|1234567|Final Value Fee Credit|1.50",
                                         "Mar-05-2005|1234567|Insertion Fee|.35",
                                         "Mar-07-2005|7654321|Final Value Fee|1234.50"}));
    // The page is cut just after its last complete row. The row without its closing tag stays in
    // the text unread, together with the link to the next page.
    EXPECT_EQ(page, "</TABLE><A HREF=\"next\">Next</A><TR class=\"fee\"><TD>cut");
    EXPECT_FALSE(reader.oldlayout());
}

TEST_F(FeeRows, ARowOfMoreThanEightCellsOrWithoutItemIsPassedOver)
{
    FeeRowReader reader(ledger, teller());
    QString nine = newRow("Mar-05-2005 10:15:00 PST", "1234567", "Insertion Fee", "$0.35");
    // newRow makes five cells; four more bring the row to nine, one over the limit.
    nine.replace("</TR>", "<TD>6</TD><TD>7</TD><TD>8</TD><TD>9</TD></TR>");
    EXPECT_FALSE(reader.parsetabledata(nine));
    EXPECT_FALSE(reader.parsetabledata(newRow("Mar-05-2005 10:15:00 PST", "", "Insertion Fee", "$0.35")));
    // One row is the header alone, so neither refused row left anything behind.
    EXPECT_EQ(ledger.Rows(), 1);
}

TEST_F(FeeRows, AnOldLayoutRowReadsItsFixedCellsAndAGreenCreditWhenItsFeeIsZero)
{
    FeeRowReader reader(ledger, teller());
    EXPECT_TRUE(reader.parsetabledata(oldRow("4444444", "Final Value Fee", "", "$2.25")));
    // With a fee of $0.00 the reader falls back on the green credit cell and takes its $2.00. The
    // missing item is stored as "***".
    EXPECT_TRUE(reader.parsetabledata(oldRow("", "Final Value Fee Credit", "$2.00", "$0.00")));
    EXPECT_TRUE(reader.oldlayout());
    EXPECT_EQ(ledgerRows(), QStringList({"Mar-05-2005|4444444|Final Value Fee|2.25",
                                         "Mar-05-2005|***|Final Value Fee Credit|2.00"}));
    // The ledger holds rows of the old layout from now on.
    EXPECT_TRUE(QFileInfo::exists(oldfeetypepath()));
}

TEST_F(FeeRows, TheFirstRowOfTheNewLayoutAfterOldRowsEmptiesTheLedgerOnceWithTheChangeoverMessage)
{
    {
        // Opening for writing is enough to create the file, since its presence is what counts. The
        // inner block closes it before the reader is built.
        QFile marker(oldfeetypepath());
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    addFee("Jan-01-2005", "4444444", "Final Value Fee", "2.25");
    ScriptedDialogHost dialogs;   // nothing shown here: the notice goes to the fee window's teller
    FeeRowReader reader(ledger, teller());
    EXPECT_TRUE(reader.parsetabledata(newRow("Mar-05-2005 10:15:00 PST", "1234567", "Insertion Fee", "$0.35")));
    // The second row of the new layout must neither tell again nor empty the ledger again, or the
    // first new fee would be lost.
    EXPECT_TRUE(reader.parsetabledata(newRow("Mar-06-2005 10:15:00 PST", "1234567", "Insertion Fee", "$0.35")));
    ASSERT_EQ(told.size(), 1u) << "told once";
    EXPECT_EQ(told[0],
              Failure::inMessageBox(
                  QStringLiteral("Account Status Page on New System.\r\nDeleting existing fees data due to imcompatibility."),
                  QStringLiteral("Account Status Page Changeover"), MsgIcon::Information));
    // The 2 stands for the header and the old fee, which was therefore still there when the teller
    // ran.
    EXPECT_EQ(ledgerRowsWhenTold, std::vector<int>{2}) << "told before the old fee was deleted";
    EXPECT_EQ(ledgerRows(), QStringList({"Mar-05-2005|1234567|Insertion Fee|.35", "Mar-06-2005|1234567|Insertion Fee|.35"}));
    EXPECT_FALSE(QFileInfo::exists(oldfeetypepath()));
}

TEST_F(FeeRows, AStoreSubscriptionRowIsRepairedBeforeItsValuesAreCut)
{
    // The subscription row's name spans two cells; repaired, its centred copy stands in the fourth
    // cell, "N/A" in the third, and its amount moves one cell on.
    setVar("astatus_table_itemnumber", 1, "4");
    // The fourth cell carries no link, so the item is now cut from a whole cell, starting after
    // its align="center"> and ending at the "<" that the variable still has in its last column.
    setVar("astatus_itemnumber", 1, "<TD");
    setVar("astatus_itemnumber", 2, "/TD>");
    setVar("astatus_itemnumber", 3, "align=\"center\">");
    FeeRowReader reader(ledger, teller());
    // As received, the row has four cells with the amount in the fourth, while the fee is read
    // from the fifth; without the repair the amount would be missed.
    const QString row = "<TR class=\"fee\"><TD>Mar-05-2005 10:15:00 PST</TD><TD colspan=\"2\">eBay Stores Subscription Fee</TD>"
                        "<TD>x</TD><TD>$15.95</TD></TR>";
    EXPECT_TRUE(reader.parsetabledata(row));
    // The type passes through the same capitalising that made "Final Value Fee" of lower-case
    // text, which is why "N/A" is stored as "N/a".
    EXPECT_EQ(ledgerRows(), QStringList({"Mar-05-2005|eBay Stores Subscription Fee|N/a|15.95"}));
}

TEST_F(FeeRows, AUkRowIsWrittenToTheDumpAndReadFromItsRearrangedCells)
{
    FeeRowReader reader(ledger, teller());
    // This row has seven cells, just as many as one of the old layout, yet it must not switch the
    // reader to that layout. Its amount is in the last cell, and the minus before GBP makes it a
    // credit.
    const QString row = "<TR class=\"fee\"><TD>Mar-05-2005 10:15:00 GMT</TD><TD><A HREF=\"x\">5555555</A></TD>"
                        "<TD>Insertion Fee</TD><TD>ignored</TD><TD>x</TD><TD>y</TD><TD>-GBP 0.40</TD></TR>";
    EXPECT_TRUE(reader.parsetabledata(row));
    EXPECT_EQ(ledgerRows(), QStringList({"Mar-05-2005|5555555|Insertion Fee Credit|.40"}));
    EXPECT_FALSE(reader.oldlayout());
    QFile dump(ukfeedumppath());
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly | QIODevice::Text));
    // The whole file is counted, so reading this one row must have written ten lines.
    EXPECT_EQ(dump.readAll().count('\n'), 10);
}

} // namespace bm::feerowreader_test
