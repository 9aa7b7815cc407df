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

        // The cut line, as wide as the sheet's printable width, whatever the font's underscore.
        printer.setForeColor(qRgb(0, 0, 0));
        printer.setFontName(settings().invoicefont);
        printer.setFontSize(Twips::fromPoints(10));
        printer.setFontBold(true);
        drawtext(printer, Twips(360) + off.h, Twips(9360) + off.v, underscorerule(printer, Twips(11880)));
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
        for (const auto& entry : charges) {
            printer.moveTo(Twips(entry.x) + off.h, Twips(14040) + off.v);
            printer.print(QString::fromLatin1(entry.label) + amount(entry.row), Printer::LineEnd::Stay);
        }
        printer.setFontBold(true);
        for (const auto& entry : totals) {
            printer.moveTo(Twips(entry.x) + off.h, Twips(14400) + off.v);
            printer.print(QString::fromLatin1(entry.label) + amount(entry.row), Printer::LineEnd::Stay);
        }
        printer.setFontBold(false);
    });
}

} // namespace bm
