#include "print/invoiceblocks.h"

#include "core/settings.h"
#include "invoice/invoicetotals.h"
#include "print/printdraw.h"

// The condensed sheet: the invoice twice on one page, the seller keeping the lower copy.

namespace bm {

void printcondensedinvoice(Printer& printer, const PrintedInvoice& invoice)
{
    printblock(QStringLiteral("Error Printing Condensed Invoice"), [&] {
        const PrintOffsets off = printoffsets();
        printer.setFontName(settings().invoicefont);
        printer.setFontBold(false);
        printer.setFontItalic(false);
        printer.setForeColor(qRgb(0, 0, 0));

        printinvoiceheader(printer);
        printinvoiceshipto(printer, invoice, false);
        printinvoiceinfo(printer, invoice, false);
        printinvoiceitems(printer, invoice, false);
        printinvoicetotals(printer, invoice);
        printinvoicefooter(printer, invoice, true);

        // The cut line runs across the printable width, whatever the font's underscore, and ends
        // inside it (a rule that reaches the paper's edge is cut off by the printer).
        printer.setForeColor(qRgb(0, 0, 0));
        printer.setFontName(settings().invoicefont);
        printer.setFontSize(Twips::fromPoints(10));
        printer.setFontBold(true);
        const Twips cutx = Twips(360) + off.h;
        drawtext(printer, cutx, Twips(9360) + off.v, underscoresupto(printer, printableright(printer) - cutx));
        printer.setFontBold(false);

        printinvoiceshipto(printer, invoice, true);
        printinvoiceinfo(printer, invoice, true);
        printinvoiceitems(printer, invoice, true);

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
            entryat(entry.x, 14040, QString::fromLatin1(entry.label) + amount(entry.row));
        printer.setFontBold(true);
        for (const auto& entry : totals)
            entryat(entry.x, 14400, QString::fromLatin1(entry.label) + amount(entry.row));
        printer.setFontBold(false);
    });
}

} // namespace bm
