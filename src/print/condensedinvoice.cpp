#include "print/invoiceblocks.h"

#include "core/settings.h"
#include "invoice/invoicetotals.h"
#include "print/printdraw.h"

// The condensed sheet: the invoice twice on one page, the seller keeping the lower copy.

namespace bm {

namespace condensedinvoice_detail {

// Where the item lines of each half start and where the first text under them stands: the upper
// copy's totals and the lower copy's charges line.
constexpr int kUpperItems = 6120;
constexpr int kUpperTotals = 7344;
constexpr int kLowerItems = 12600;
constexpr int kLowerCharges = 14040;

// How many item lines both halves hold in the 10-point invoice font: a half never runs into the
// text under it, whatever the font's line height.
int itemsperhalf(Printer& printer)
{
    printer.setFontName(settings().invoicefont);
    printer.setFontSize(Twips::fromPoints(10));
    printer.setFontBold(false);
    const int h = std::max(1, lineheight(printer).count());
    return std::max(1, std::min((kUpperTotals - kUpperItems) / h, (kLowerCharges - kLowerItems) / h));
}

// "Continued on Next Page", ending where the totals of the last sheet end.
void continued(Printer& printer, int y)
{
    const PrintOffsets off = printoffsets();
    printer.setForeColor(qRgb(0, 0, 0));
    printer.setFontName(settings().invoicefont);
    printer.setFontSize(Twips::fromPoints(10));
    printer.setFontBold(false);
    drawrightaligned(printer, std::min(Twips(10080) + off.h, printableright(printer)), Twips(y) + off.v,
                     QStringLiteral("Continued on Next Page"));
}

void lowertotals(Printer& printer, const PrintedInvoice& invoice)
{
    const PrintOffsets off = printoffsets();
    const auto amount = [&invoice](int row) { return invoice.totals[static_cast<size_t>(row)].second; };
    const struct {
        int x;
        const char* label;
        int row;
    } charges[] = {{1440, "Shipping: ", shippingrow},
                   {3600, "Packing: ", packingrow},
                   {5760, "Insurance: ", insurancerow},
                   {7920, "SalesTax: ", salestaxrow},
                   {10080, "OtherTax: ", othertaxrow}},
      totals[] = {{2160, "Total Charges: ", totalchargesrow},
                  {5040, "Amount Paid: ", amountpaidrow},
                  {7920, "Amount Due: ", amountduerow}};
    // An entry that would pass the printable edge (narrower paper) ends on it instead.
    const auto entryat = [&](int x, int y, const QString& text) {
        printer.moveTo(std::min(Twips(x) + off.h, printableright(printer) - printer.TextWidth(text)), Twips(y) + off.v);
        printer.print(text, Printer::LineEnd::Stay);
    };
    for (const auto& entry : charges)
        entryat(entry.x, kLowerCharges, QString::fromLatin1(entry.label) + amount(entry.row));
    printer.setFontBold(true);
    for (const auto& entry : totals)
        entryat(entry.x, 14400, QString::fromLatin1(entry.label) + amount(entry.row));
    printer.setFontBold(false);
}

} // namespace condensedinvoice_detail

namespace cid = condensedinvoice_detail;

std::vector<Failure> printcondensedinvoice(Printer& printer, const PrintedInvoice& invoice)
{
    std::vector<Failure> told;
    printblock(QStringLiteral("Error Printing Condensed Invoice"), told, [&] {
        const PrintOffsets off = printoffsets();
        const int perhalf = cid::itemsperhalf(printer);
        const int count = static_cast<int>(invoice.items.size());
        const int sheets = std::max(1, (count + perhalf - 1) / perhalf);
        for (int sheet = 0; sheet < sheets; ++sheet) {
            const bool last = sheet + 1 == sheets;
            // The sheet's share of the items: each half lists the same ones.
            PrintedInvoice part = invoice;
            const auto from = invoice.items.begin() + std::min(count, sheet * perhalf);
            part.items.assign(from, from + std::min<int>(perhalf, static_cast<int>(invoice.items.end() - from)));
            if (sheet > 0)
                printer.NewPage();
            printer.setFontName(settings().invoicefont);
            printer.setFontBold(false);
            printer.setFontItalic(false);
            printer.setForeColor(qRgb(0, 0, 0));

            printinvoiceheader(printer, told);
            printinvoiceshipto(printer, part, false, told);
            printinvoiceinfo(printer, part, false, told);
            printinvoiceitems(printer, part, false, told);
            if (last) {
                printinvoicetotals(printer, part, told);
                printinvoicefooter(printer, part, true, told);
            } else {
                cid::continued(printer, cid::kUpperTotals);
            }
            if (sheets > 1) {
                printer.setForeColor(qRgb(0, 0, 0));
                printer.setFontName(settings().invoicefont);
                printer.setFontSize(Twips::fromPoints(10));
                printer.setFontBold(false);
                printinvoicepagelabel(printer, sheet + 1, sheets);
            }

            // The cut line runs across the printable width, whatever the font's underscore, and
            // ends inside it (a rule that reaches the paper's edge is cut off by the printer).
            printer.setForeColor(qRgb(0, 0, 0));
            printer.setFontName(settings().invoicefont);
            printer.setFontSize(Twips::fromPoints(10));
            printer.setFontBold(true);
            const Twips cutx = Twips(360) + off.h;
            drawtext(printer, cutx, Twips(9360) + off.v, underscoresupto(printer, printableright(printer) - cutx));
            printer.setFontBold(false);

            printinvoiceshipto(printer, part, true, told);
            printinvoiceinfo(printer, part, true, told);
            printinvoiceitems(printer, part, true, told);
            if (last)
                cid::lowertotals(printer, invoice);
            else
                cid::continued(printer, cid::kLowerCharges);
        }
    });
    return told;
}

} // namespace bm
