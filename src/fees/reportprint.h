#pragma once

#include "core/failure.h"
#include "fees/feereport.h"
#include "platform/twips.h"

#include <QString>

#include <optional>
#include <vector>

namespace bm {

class Grid;
class Printer;

// The one-page layout both accounting windows print their report in (Times New Roman throughout,
// positions from the printable area's top left plus the print offsets): the title and the period
// centred at 2 inches, a rule of fifty "_", the body rows from 4 inches down, each label ending at
// `labelEdge` and its amount at 9000 twips, one "A" apart, and the closing line (the last row's
// label, two blanks, its amount) centred at 8 inches. No page break, however many rows.
struct ReportPrintTwin {
    QString title;      // before the period: "eBay Fees for " or "eBay Sales for "
    Twips labelEdge;    // 6120 for the fee report, 5760 for the sales report
    QString document;   // the print job's name (and the PDF file a preview suggests)
};
ReportPrintTwin feereporttwin();
ReportPrintTwin salesreporttwin();
// Draws the layout of the rows (row 0 the title row, the last the closing row) for `period` on the
// printer's open document.
void drawreportlayout(Printer& printer, const std::vector<FeeReportLine>& rows, const QString& period,
                      const ReportPrintTwin& twin);

// The period as the seller reads it ("March 2005" for "March_2005").
QString reportPeriodText(const QString& period);
// What the window's "Print" (fees/ui/reportprintcommands.h) runs once the seller confirmed: the
// layout of the report on the default printer at the print quality set. A failure abandons the
// document and is answered in "Error Printing Report".
std::optional<Failure> printReportLayout(const Grid& report, const QString& period, const ReportPrintTwin& twin);

// The rows of the sales grid selected to print, top down; none for a grid of its key row alone.
std::vector<int> selectedSalesRows(const Grid& sales);
// The rows of the sales grid as a landscape list of 40 rows a page under `title`, each page headed
// by the title and its page count, the column headings and a rule, in the invoice font. A failure
// abandons the document and is answered in "Error Printing Selected Items".
std::optional<Failure> printSelectedSales(const Grid& sales, const std::vector<int>& rows, const QString& title);
// The drawing of it on an open document, for the rows given in their order.
void drawselectedsales(Printer& printer, const Grid& sales, const std::vector<int>& rows, const QString& title);

} // namespace bm
