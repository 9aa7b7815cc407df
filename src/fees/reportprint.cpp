/*
 * Draws and prints the monthly report page and the list of selected sales. The draw functions work
 * on the Printer they are given, while the print functions select the default printer, set it up
 * and pass the drawing to printdocument. That sends the document and returns a failure for the
 * caller to show, or nothing on success. Positions are in twips, 1440 to the inch, and text is
 * measured in the font set at that moment, so each font change must come before the measuring or
 * drawing that depends on it.
 */
#include "fees/reportprint.h"

#include "core/recordcolumnkeys.h"
#include "core/settings.h"
#include "platform/grid.h"
#include "platform/money.h"
#include "platform/printer.h"
#include "platform/textvalues.h"
#include "print/printdraw.h"
#include "print/printerchoice.h"

#include <array>

namespace bm {

namespace reportprint_detail {

const QString kFont = QStringLiteral("Times New Roman");

QString periodtext(const QString& period)
{
    return QString(period).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Sends the document the drawing makes; a failure abandons it and is answered under `title`.
std::optional<Failure> printdocument(const QString& name, const QString& title,
                                     const std::function<void(Printer&)>& draw)
{
    std::optional<Failure> told;
    // The callback writes to locals by reference, so it must not be kept for use after
    // senddocument returns.
    senddocument(name, draw, [&title, &told](int number, const QString& description) {
        told = Failure::inErrorBox(number, description, title);
    });
    return told;
}

// The columns of the selected-sales list: heading, the cell by key, the edge the text is placed by.
struct SalesColumn {
    const char* heading;
    QStringView key;
    // In twips: where the text starts, or where it ends when `right` is set. "SubTotal" thus ends
    // at 9360, 6.5 inches across.
    int edge;
    bool right;
    bool money;
};
// Both the headings and the cells are drawn from this table, which keeps them lined up. The start
// of "Date Ended", 7200, is also the limit for clipping descriptions in drawcolumn; the two must
// change together.
const std::array<SalesColumn, 11> kSalesColumns = {{
    {"Qty", col::Qty, 144, false, false},
    {"Item #", col::ItemNumber, 650, false, false},
    {"Description", col::Description, 2160, false, false},
    {"Date Ended", col::AuctionEnd, 7200, false, false},
    {"SubTotal", col::SubTotal, 9360, true, true},
    {"Ship", col::Shipping, 10080, true, true},
    {"Pack", col::PackingCharge, 10800, true, true},
    {"Ins", col::Insurance, 11520, true, true},
    {"Tax", col::SalesTax, 12240, true, true},
    {"Other", col::OtherCharge, 13104, true, true},
    {"Comm", col::Commission, 13968, true, true},
}};
constexpr int kRowsPerPage = 40;
constexpr int kRuleWidth = 15264;

void drawcolumn(Printer& printer, const SalesColumn& column, Twips y, const QString& text)
{
    // A long title is cut with an ellipsis a blank short of the date after it.
    if (column.key == col::Description) {
        drawclipped(printer, Twips(column.edge), y, text, Twips(7200) - printer.TextWidth(QStringLiteral(" ")));
        return;
    }
    if (column.right)
        drawrightaligned(printer, Twips(column.edge), y, text);
    else
        drawtext(printer, Twips(column.edge), y, text);
}

QString cellofcolumn(const Grid& sales, int row, const SalesColumn& column)
{
    const QString text = sales.text(row, column.key);
    // Amounts go through Cents, so they print in one form however the cell was typed.
    if (column.money)
        return Cents::ofCell(text).text();
    if (column.key == col::Qty) {
        const std::optional<DecimalNumber> qty = leadingDecimal(text);
        // A quantity that is blank, unreadable or zero prints as 1.
        return !qty || qty->isZero() ? QStringLiteral("1") : qty->plainText();
    }
    if (column.key == col::AuctionEnd)
        return text.left(11);
    return text;
}

} // namespace reportprint_detail

namespace rpp = reportprint_detail;

ReportPrintTwin feereporttwin()
{
    return {QStringLiteral("eBay Fees for "), Twips(6120), QStringLiteral("eBay Fees Report")};
}

ReportPrintTwin salesreporttwin()
{
    return {QStringLiteral("eBay Sales for "), Twips(5760), QStringLiteral("eBay Sales Report")};
}

// `rows` must not be empty, since its last line is read as the closing line. The first line is not
// drawn: the heading comes from the twin's title and the period instead.
void drawreportlayout(Printer& printer, const std::vector<FeeReportLine>& rows, const QString& period,
                      const ReportPrintTwin& twin)
{
    const PrintOffsets off = printoffsets();
    // 6120 twips are 4.25 inches, the middle of a page 8.5 inches wide; the printer's offsets then
    // shift each position alike.
    const Twips centre = Twips(6120) + off.h;
    printer.setFontName(rpp::kFont);
    printer.setFontBold(true);
    printer.setFontItalic(false);
    printer.setFontSize(Twips::fromPoints(24));
    drawcentred(printer, centre, Twips(2880) + off.v, twin.title + rpp::periodtext(period));
    printer.setFontSize(Twips::fromPoints(8));
    drawcentred(printer, centre, Twips(3600) + off.v, QString(50, QLatin1Char('_')));
    // The body stands between 4 and 8 inches: a month of more rows than 14-point lines hold there
    // prints them smaller, never over the closing line.
    printer.setFontBold(false);
    // The title and closing lines are not body rows, so a report of 10 lines has 8. The floor of 0
    // covers a report of one line.
    const int bodyrows = std::max(0, static_cast<int>(rows.size()) - 2);
    for (int points = 14;; --points) {
        printer.setFontSize(Twips::fromPoints(points));
        // The body has 5760 twips, 4 inches. With 20 rows, a line may be at most 288 twips high,
        // and the size drops a point at a time until that holds. At 6 points it stops even if the
        // rows still do not fit.
        if (points <= 6 || lineheight(printer).count() * bodyrows <= 11520 - 5760)
            break;
    }
    // Measured after the loop, so the step is that of the size it settled on.
    const Twips step = lineheight(printer);
    Twips y = Twips(5760) + off.v;
    // Written as r + 1 < size because size - 1 would wrap around on an empty vector.
    for (size_t r = 1; r + 1 < rows.size(); ++r) {
        drawrightaligned(printer, twin.labelEdge + off.h, y, rows[r].label);
        drawrightaligned(printer, Twips(9000) + off.h, y, rows[r].amount);
        y = y + step;
    }
    printer.setFontSize(Twips::fromPoints(24));
    printer.setFontBold(true);
    const FeeReportLine& closing = rows.back();
    drawcentred(printer, centre, Twips(11520) + off.v, closing.label + QStringLiteral("  ") + closing.amount);
}

QString reportPeriodText(const QString& period)
{
    return rpp::periodtext(period);
}

std::optional<Failure> printReportLayout(const Grid& report, const QString& period, const ReportPrintTwin& twin)
{
    std::vector<FeeReportLine> rows;
    // Row 0 is copied too, as drawreportlayout expects the title line first and skips it.
    for (int r = 0; r < report.Rows(); ++r)
        rows.push_back({report.TextMatrix(r, 0), report.TextMatrix(r, 1)});
    // The printer is chosen before its quality is set, so the setting reaches the one that prints.
    setprinter(settings().defaultprinter);
    printer().setPrintQuality(settings().printquality);
    return rpp::printdocument(twin.document + QLatin1Char(' ') + rpp::periodtext(period),
                              QStringLiteral("Error Printing Report"),
                              [&](Printer& p) { drawreportlayout(p, rows, period, twin); });
}

void drawselectedsales(Printer& printer, const Grid& sales, const std::vector<int>& rows, const QString& title)
{
    printer.setFontName(settings().invoicefont);
    printer.setFontBold(false);
    printer.setFontItalic(false);
    printer.setFontSize(Twips::fromPoints(14));
    const Twips th14 = printer.TextHeight(QStringLiteral("H"));
    printer.setFontSize(Twips::fromPoints(10));
    const Twips th10 = printer.TextHeight(QStringLiteral("H"));
    // The title stands at 100; two 14-point lines down leave a blank line between it and the
    // headings.
    const Twips headings = Twips(100) + th14 + th14;
    // The rule ends inside the printable width of narrower paper.
    QString rule;
    // Underscores are added until the rule passes its full width, then taken off until it ends
    // within the paper, counted from its left edge at 144.
    while (printer.TextWidth(rule) <= Twips(rpp::kRuleWidth))
        rule += QLatin1Char('_');
    while (!rule.isEmpty() && Twips(144) + printer.TextWidth(rule) > printableright(printer))
        rule.chop(1);
    // Rounds up: 40 rows give 79 / 40 = 1 page, 41 rows give 80 / 40 = 2. No rows give 0, and
    // nothing is drawn.
    const int pages = (static_cast<int>(rows.size()) + rpp::kRowsPerPage - 1) / rpp::kRowsPerPage;
    int onPage = 0;
    int page = 1;
    for (const int row : rows) {
        // The page is turned when a further row is waiting, so exactly 40 rows leave no blank page
        // behind them.
        if (onPage == rpp::kRowsPerPage) {
            printer.NewPage();
            ++page;
            onPage = 0;
        }
        if (onPage == 0) {
            printer.setFontSize(Twips::fromPoints(14));
            drawcentred(printer, Twips(7200), Twips(100),
                        title + QStringLiteral("   ") + QStringLiteral("   (Page %1 of %2)").arg(page).arg(pages));
            // The title needs 14 points; the headings and the rows after them are placed by the
            // 10-point height, so the size goes back before they are drawn.
            printer.setFontSize(Twips::fromPoints(10));
            for (const rpp::SalesColumn& column : rpp::kSalesColumns)
                rpp::drawcolumn(printer, column, headings, QLatin1String(column.heading));
            drawtext(printer, Twips(144), headings + th10, rule);
        }
        ++onPage;
        // onPage is already 1 for the first row, which puts it two lines below the headings, with
        // the rule on the line between. Row 40 stands 41 lines below them.
        const Twips y = headings + Twips((onPage + 1) * th10.count());
        for (const rpp::SalesColumn& column : rpp::kSalesColumns)
            rpp::drawcolumn(printer, column, y, rpp::cellofcolumn(sales, row, column));
    }
}

std::vector<int> selectedSalesRows(const Grid& sales)
{
    std::vector<int> rows;
    if (sales.Rows() <= 1)
        return rows;
    for (const int row : sales.selectedRowsTopDown()) {
        // Row 0 holds the headings and is no sale, even when it is selected.
        if (row >= 1)
            rows.push_back(row);
    }
    return rows;
}

std::optional<Failure> printSelectedSales(const Grid& sales, const std::vector<int>& rows, const QString& title)
{
    setprinter(settings().defaultprinter);
    Printer& p = printer();
    // The last column ends at 13968 twips, 9.7 inches, which is wider than an upright page of 8.5
    // inches.
    p.setOrientation(PrintOrientation::Landscape);
    p.setPrintQuality(-3);
    std::optional<Failure> told =
        rpp::printdocument(QStringLiteral("Selected Items"), QStringLiteral("Error Printing Selected Items"),
                           [&](Printer& pr) { drawselectedsales(pr, sales, rows, title); });
    // Set back because printReportLayout sets no orientation of its own and would otherwise print
    // its page sideways.
    p.setOrientation(PrintOrientation::Portrait);
    return told;
}

} // namespace bm
