/*
 * Prints reports and selected sales to a recording backend and checks the operations it received,
 * so no real printer is needed. printreport asks for confirmation and puts a whole report on one
 * portrait page. printselected asks for a title and lays out the selected rows on landscape pages
 * of forty. The metrics given to the backend make each text's width a simple product, so the
 * expected positions can be worked out by hand in twips, 1440 to the inch and 20 to the point.
 * Both functions leave the printer's state alone until the user has agreed.
 */
#include "saleskit.h"

#include "support/scripteddialoghost.h"

#include "core/recordcolumnkeys.h"
#include "core/settings.h"
#include "fees/reportprint.h"
#include "fees/ui/reportprintcommands.h"
#include "platform/printer.h"

namespace bm::reportprint_test {
namespace {

using salestest::SalesTest;
using test::ScriptedDialogHost;

// A character half the em wide and a text one em high: every position is a sum one can check.
TextExtent emMetrics(const PrintFont& font, const QString& text)
{
    // Four characters at 14 points (280 twips) are 4 * 280 / 2 = 560 twips wide and 280 high. The
    // expected x positions below rest on this, so a change here moves them.
    return {Twips(static_cast<int>(text.size()) * font.size.count() / 2), font.size};
}

// The recording printer with two printers, the second the seller's report printer.
class ReportPrint : public SalesTest
{
protected:
    // The backend is a member and so exists before SetUp runs. The configured printer differs from
    // the backend's current one, "Label Writer", so a test can tell whether printing switched to
    // the setting. The quality value is likewise looked for in the printed document.
    void SetUp() override
    {
        SalesTest::SetUp();
        resetPrinter();
        settings().defaultprinter = QStringLiteral("Office Laser");
        settings().printquality = -4;
    }
    // The fee report of March 2005: the title row, four type and total lines with blanks, the net.
    void writeFeeReport()
    {
        // The amounts sit in the second column. The last row is the one printed apart, as the
        // closing line at the foot of the page.
        report.setCols(2);
        for (const auto& [label, amount] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"eBay Fees Report for ", "March 2005"},
                 {"Final Value Fee Credits", "1.25"},
                 {"Final Value Fees", "3.75"},
                 {"", ""},
                 {"Total Fees", "3.75"},
                 {"Total Credits", "1.25"},
                 {"", ""},
                 {"Net eBay Fees", "2.50"}})
            report.AddItem({QLatin1String(label), QLatin1String(amount)});
    }
    QStringList printedListing() const
    {
        // With no document, front() would be undefined; with several, the wrong one might be
        // compared. One line giving the count makes the comparison fail with a readable reason
        // instead.
        if (backend.printed().size() != 1)
            return {QStringLiteral("%1 documents").arg(backend.printed().size())};
        return RecordingPrinterBackend::listing(backend.printed().front());
    }

    // The last argument is the printer in use at the start, and tests where nothing may print
    // expect to find it unchanged.
    RecordingPrinterBackend backend{emMetrics, {QStringLiteral("Label Writer"), QStringLiteral("Office Laser")},
                                    QStringLiteral("Label Writer")};
    Grid report;
};

TEST_F(ReportPrint, TheFeeReportPrintsTitleRuleBodyAndNetOnOnePageAfterTheQuestion)
{
    writeFeeReport();
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Report", "Print Report for March 2005 ?", MsgResult::Yes);
    printreport(report, true, QStringLiteral("March_2005"), feereporttwin());

    // 24 pt (480 twips), 8 pt (160), 14 pt (280, the line step): each text as wide as half its
    // characters' ems. The blank lines take their step and print nothing.
    EXPECT_EQ(printedListing(), QStringList({
                                    "1\ttext\t3240\t2880\tTimes New Roman 24pt bold\t#000000\teBay Fees for March 2005",
                                    "1\ttext\t4120\t3600\tTimes New Roman 8pt bold\t#000000\t" + QString(50, '_'),
                                    "1\ttext\t2900\t5760\tTimes New Roman 14pt\t#000000\tFinal Value Fee Credits",
                                    "1\ttext\t8440\t5760\tTimes New Roman 14pt\t#000000\t1.25",
                                    "1\ttext\t3880\t6040\tTimes New Roman 14pt\t#000000\tFinal Value Fees",
                                    "1\ttext\t8440\t6040\tTimes New Roman 14pt\t#000000\t3.75",
                                    "1\ttext\t4720\t6600\tTimes New Roman 14pt\t#000000\tTotal Fees",
                                    "1\ttext\t8440\t6600\tTimes New Roman 14pt\t#000000\t3.75",
                                    "1\ttext\t4300\t6880\tTimes New Roman 14pt\t#000000\tTotal Credits",
                                    "1\ttext\t8440\t6880\tTimes New Roman 14pt\t#000000\t1.25",
                                    "1\ttext\t3840\t11520\tTimes New Roman 24pt bold\t#000000\tNet eBay Fees  2.50",
                                }));
    ASSERT_EQ(backend.printed().size(), 1u);
    EXPECT_EQ(backend.printed().front().deviceName, "Office Laser");
    EXPECT_EQ(backend.printed().front().quality, -4);
}

TEST_F(ReportPrint, TheOffsetsMoveEveryPositionAndTheSalesReportsLabelsEndAQuarterInchFurtherLeft)
{
    writeFeeReport();
    struct Case {
        int v;
        int h;
        bool sales;
    };
    // The first two cases move one axis each, the third changes only the report kind, and the last
    // combines all three, to show that the shifts simply add up.
    for (const Case& c : {Case{360, 0, false}, Case{0, -144, false}, Case{0, 0, true}, Case{360, 72, true}}) {
        SCOPED_TRACE(testing::Message() << c.v << " " << c.h << " " << c.sales);
        settings().printvoffset = Twips(c.v);
        settings().printhoffset = Twips(c.h);
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Report", "Print Report for March 2005 ?", MsgResult::Yes);
        printreport(report, true, QStringLiteral("March_2005"), c.sales ? salesreporttwin() : feereporttwin());
        // The backend keeps the documents of the earlier cases, so the newest is the last one.
        const PrintDocument& doc = backend.printed().back();
        // Finds the first operation with exactly this text. "3.75" is printed twice, and the
        // first, beside "Final Value Fees" at 6040, is the one compared. A text that was not
        // printed gives -1 and -1, which no expected position equals.
        const auto at = [&doc](const char* text) {
            for (const PrintOp& op : doc.pages.front()) {
                if (op.text == QLatin1String(text))
                    return std::make_pair(op.x.count(), op.y.count());
            }
            return std::make_pair(-1, -1);
        };
        const int title = c.sales ? 3120 : 3240; // "eBay Sales for " is one character longer
        // The grid is the fee report in every case, yet the printed title changes with the last
        // argument: its wording comes from there, not from the label in the title row.
        EXPECT_EQ(at(c.sales ? "eBay Sales for March 2005" : "eBay Fees for March 2005"),
                  std::make_pair(title + c.h, 2880 + c.v));
        // The label is 1400 wide: in the fee report it ends at 6120, in the sales report at 5760,
        // which is 360 twips or a quarter inch less. Amounts and the net line do not take part in
        // this shift.
        EXPECT_EQ(at("Total Fees"), std::make_pair((c.sales ? 4360 : 4720) + c.h, 6600 + c.v));
        EXPECT_EQ(at("3.75"), std::make_pair(8440 + c.h, 6040 + c.v));
        EXPECT_EQ(at("Net eBay Fees  2.50"), std::make_pair(3840 + c.h, 11520 + c.v));
    }
}

TEST_F(ReportPrint, NothingIsAskedOrPrintedForAHiddenOrEmptyReportOrAfterNo)
{
    writeFeeReport();
    {
        // No expectation is set here, since neither the hidden report nor the one with nothing but
        // its title row may ask a question.
        ScriptedDialogHost host;
        printreport(report, false, QStringLiteral("March_2005"), feereporttwin());
        Grid title;
        title.setCols(2);
        title.AddItem({QStringLiteral("Sales Report for"), QStringLiteral("March 2005")});
        printreport(title, true, QStringLiteral("March_2005"), salesreporttwin());
    }
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Report", "Print Report for March 2005 ?", MsgResult::No);
    printreport(report, true, QStringLiteral("March_2005"), feereporttwin());
    EXPECT_TRUE(backend.printed().empty());
    // The configured printer is chosen only after a Yes, so a No leaves the current one in place.
    EXPECT_EQ(printer().DeviceName(), "Label Writer");
}

TEST_F(ReportPrint, ManyRowsAllStandOnTheOnePageAndAFailureIsTold)
{
    report.setCols(2);
    report.AddItem({QStringLiteral("Sales Report for"), QStringLiteral("May 2005")});
    // At 14 points the 5760 twips between the first row and the closing line hold 20 rows of 280,
    // so thirty force the smaller size.
    for (int i = 0; i < 30; ++i)
        report.AddItem({QStringLiteral("Type %1").arg(i), QStringLiteral("1.00")});
    report.AddItem({QString(), QString()});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Report", "Print Report for May 2005 ?", MsgResult::Yes);
        printreport(report, true, QStringLiteral("May_2005"), salesreporttwin());
    }
    ASSERT_EQ(backend.printed().size(), 1u);
    const PrintDocument& doc = backend.printed().front();
    ASSERT_EQ(doc.pages.size(), 1u);
    // Title, rule, thirty label and amount pairs; the closing line of the blank last row is blanks
    // only and leaves no mark.
    EXPECT_EQ(doc.pages.front().size(), 2u + 60u);
    // Thirty 14-point rows would run over the closing line at 8 inches: they print smaller, above it.
    const PrintOp& lastrow = doc.pages.front()[60];
    EXPECT_LT(lastrow.font.size, Twips::fromPoints(14));
    // The row step equals the font size, so the last row lies 29 steps below the first. Ending
    // above 11520 means 30 sizes within 5760 twips, at most 192 twips or 9.6 points.
    EXPECT_EQ(lastrow.y, Twips(5760 + 29 * lastrow.font.size.count()));
    EXPECT_LE(lastrow.y + lastrow.font.size, Twips(11520)) << "the last row ends above the closing line";

    // The failure applies to the next output, so the question is still asked and answered first
    // and the error message follows. pending() must be 0 afterwards, or the failure was not
    // reported.
    backend.failNextOutput(482, QStringLiteral("Printer error"));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Report", "Print Report for May 2005 ?", MsgResult::Yes);
    host.expectMessage("Error Printing Report", "Error #482 | Printer error", MsgResult::Ok);
    printreport(report, true, QStringLiteral("May_2005"), salesreporttwin());
    EXPECT_EQ(host.pending(), 0);
}

using PrintSelected = ReportPrint;

// `count` sales of the grid, the n-th with "Item #" n.
void addSales(Grid& sales, int count)
{
    for (int i = 1; i <= count; ++i) {
        // The numbering starts at 1 on each call while the rows are appended, so an item number
        // equals its row only if the grid held nothing but its key row before.
        sales.setRows(sales.Rows() + 1);
        sales.setText(sales.Rows() - 1, col::ItemNumber, QString::number(i));
    }
}

TEST_F(PrintSelected, FortyRowsMakeAPageAndThePageCountFollowsTheTitle)
{
    struct Case {
        int rows;
        std::vector<size_t> perPage; // data rows a page
    };
    // 40 fills a page exactly and must not open an empty second one; 41 and 81 each put a single
    // row on a further page.
    for (const Case& c : {Case{40, {40}}, Case{41, {40, 1}}, Case{81, {40, 40, 1}}}) {
        SCOPED_TRACE(c.rows);
        // Sets the grid up anew for each case. With the forty rows of the first case left in
        // place, row 41 would hold item 1 and the check of the last page's first row would fail.
        initializesalesgrid(sales);
        addSales(sales, c.rows);
        std::vector<int> rows;
        for (int r = 1; r <= c.rows; ++r)
            rows.push_back(r);
        sales.setSelectedRows(rows);
        ScriptedDialogHost host;
        host.expectInput("Print Selected Items", QStringLiteral("Sales May 2005"));
        printselected(sales, QStringLiteral("May_2005"));
        const PrintDocument& doc = backend.printed().back();
        ASSERT_EQ(doc.pages.size(), c.perPage.size());
        EXPECT_EQ(doc.orientation, PrintOrientation::Landscape);
        for (size_t p = 0; p < doc.pages.size(); ++p) {
            // The title line, eleven headings and the rule, then a row's nine cells that hold text (no
            // description or end date).
            EXPECT_EQ(doc.pages[p].size(), 13u + 9u * c.perPage[p]) << p;
            EXPECT_EQ(doc.pages[p].front().text,
                      QStringLiteral("Sales May 2005      (Page %1 of %2)").arg(p + 1).arg(c.perPage.size()));
        }
        // The last page's first row is the row after the last full page.
        EXPECT_EQ(doc.pages.back()[13 + 1].text, QString::number(40 * int(c.perPage.size() - 1) + 1));
    }
    // Landscape is for this printout only: later reports are laid out for an upright page.
    EXPECT_EQ(printer().Orientation(), PrintOrientation::Portrait);
}

TEST_F(PrintSelected, EachRowsCellsStandInTheirColumns)
{
    sales.setRows(2);
    // The cells are chosen for their conversion: a quantity of 0 prints as 1, the end date loses
    // its time, "24.5" gains its second decimal and an empty amount prints as .00.
    for (const auto& [key, text] : std::initializer_list<std::pair<QStringView, const char*>>{
             {col::Qty, "0"}, {col::ItemNumber, "110245770201"}, {col::Description, "Brass clock"},
             {col::AuctionEnd, "Mar-05-2005 17:32:10"}, {col::SubTotal, "24.5"}, {col::Shipping, ".5"},
             {col::PackingCharge, "1.00"}, {col::Insurance, ""}, {col::SalesTax, "2.00"},
             {col::OtherCharge, ".00"}, {col::Commission, ""}})
        sales.setText(1, key, QLatin1String(text));
    sales.setSelectedRows({1});
    ScriptedDialogHost host;
    host.expectInput("Print Selected Items", QStringLiteral("T"));
    printselected(sales, QStringLiteral("May_2005"));
    ASSERT_EQ(backend.printed().size(), 1u);
    const std::vector<PrintOp>& page = backend.printed().front().pages.front();
    // Thirteen operations of the page head and one for each of the eleven columns, as no cell of
    // this row prints blank.
    ASSERT_EQ(page.size(), 24u);
    // 10 pt: 200 twips an em, 100 a character; H is one em high (14 pt: 280).
    const int headings = 100 + 2 * 280;
    EXPECT_EQ(page[0].font.name, settings().invoicefont);
    EXPECT_EQ(page[12].y, Twips(headings + 200)); // the rule
    // As long as the printable width of landscape letter lets it be (11 inches less the margins).
    const int printablewidth = 15840 - 2 * kPrintableMargin.count();
    EXPECT_LE(144 + page[12].text.size() * 100, printablewidth);
    // One more character would pass the margin, so the two checks together fix the length of the
    // rule exactly.
    EXPECT_GT(144 + (page[12].text.size() + 1) * 100, printablewidth);
    const int y = headings + 2 * 200;
    QStringList cells;
    for (size_t i = 13; i < page.size(); ++i) {
        EXPECT_EQ(page[i].y, Twips(y));
        cells.append(QStringLiteral("%1 %2").arg(page[i].x.count()).arg(page[i].text));
    }
    // The first four columns are left-aligned at fixed positions, the amounts right-aligned:
    // "24.50" starts at 8860 and ends 500 further at 9360, ".50" ends at 9780 + 300 = 10080, 720
    // or half an inch on. The last two columns are 864 wide.
    EXPECT_EQ(cells, QStringList({"144 1", "650 110245770201", "2160 Brass clock", "7200 Mar-05-2005", "8860 24.50",
                                  "9780 .50", "10400 1.00", "11220 .00", "11840 2.00", "12804 .00", "13668 .00"}));
}

TEST_F(PrintSelected, NothingSelectedIsToldAndACancelledTitleLeavesThePrinterAlone)
{
    {
        ScriptedDialogHost host;
        printselected(sales, QStringLiteral("May_2005")); // the key row alone: nothing at all
    }
    addSales(sales, 2);
    {
        ScriptedDialogHost host;
        host.expectMessage("Nothing Selected", "Select Items to Print", MsgResult::Ok);
        printselected(sales, QStringLiteral("May_2005"));
    }
    sales.setSelectedRows({2});
    // Landscape is set on purpose, so that a printout that begins and then restores portrait would
    // show in the last check.
    printer().setOrientation(PrintOrientation::Landscape);
    // No value stands for a cancelled input box, an empty text for one confirmed without a title.
    // Both end the printing before the printer is touched.
    for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>(QString())}) {
        ScriptedDialogHost host;
        host.expectInput("Print Selected Items", answer, QStringLiteral("Enter Title for this Printout"));
        printselected(sales, QStringLiteral("May_2005"));
    }
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_EQ(printer().DeviceName(), "Label Writer");
    EXPECT_EQ(printer().Orientation(), PrintOrientation::Landscape);
}

} // namespace
} // namespace bm::reportprint_test
