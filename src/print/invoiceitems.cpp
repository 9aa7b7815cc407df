/*
 * Draws the invoice from its column heads down: item lines spread over pages, the totals and the
 * footer. Each of the last three runs inside printblock, so a failure ends that block and lands in
 * the shared `told` list while the next block still draws. The blocks share the printer's current
 * font, bold and colour, so what one leaves set reaches the next unless that one sets it again.
 * Fixed positions are in twips, 1440 to the inch, with the print offsets added when drawing. Text
 * widths depend on the current font, so the font must be set before anything is measured.
 */
#include "print/invoiceblocks.h"

#include "core/settings.h"
#include "platform/textvalues.h"
#include "print/printdraw.h"

// The lower part of the printed invoice: column heads, item lines and their pages, totals, footer.

namespace bm {

namespace invoiceitems_detail {

constexpr int kItemsPerPage = 20;
constexpr int kLeft = 1440;       // the item area's left edge
constexpr int kItemWidth = 9648;  // and its width (6.7 inches)
// The two footer limits count lines and characters, not twips; invoicefooterlines cuts by them
// without measuring the font.
constexpr int kFooterLines = 8;
constexpr int kFooterWidth = 50;

// The closing rule, "Continued on Next Page" and the label of a full page.
void pagelabel(Printer& printer, int page, int pages)
{
    const PrintOffsets off = printoffsets();
    // Every label starts where the widest one of a short invoice would.
    const Twips x = std::min(Twips(11520) + off.h, printableright(printer)) - printer.TextWidth(QStringLiteral("(Page 1 of 10)"));
    drawtext(printer, x, Twips(144) + off.v,
             QStringLiteral("(Page %1 of %2)").arg(page).arg(pages));
}

void closingrule(Printer& printer)
{
    const PrintOffsets off = printoffsets();
    // Bold goes on before underscorerule measures, because the number of underscores depends on
    // the current font. It stays on afterwards, and printinvoiceitems switches it off.
    printer.setFontBold(true);
    drawtext(printer, Twips(kLeft) + off.h, Twips(11808) + off.v, underscorerule(printer, Twips(kItemWidth)));
}

// The item field the seller chose to print with each item (7 characters at most), and the item
// number: an item outside eBay ("N/A") may show the field in its place.
void itemline(Printer& printer, const PrintedItem& item, Twips y)
{
    const Twips x0 = Twips(kLeft) + printoffsets().h;
    const Settings& s = settings();
    drawtext(printer, x0, y, item.qty);
    QString field;
    // Any setting other than 1 or 2 leaves the field empty, and then nothing is printed in
    // parentheses.
    if (s.invoiceinventoryfield == 1)
        field = item.vendorid.trimmed();
    else if (s.invoiceinventoryfield == 2)
        field = item.stockid.trimmed();
    QString number = item.itemnumber;
    // Clearing the field after the swap keeps it from being printed a second time. In the number's
    // place it appears whole, not cut to 7 characters.
    if (s.inventoryasitemno == 1 && number == QLatin1String("N/A") && !field.isEmpty()) {
        number = field;
        field.clear();
    }
    drawtext(printer, x0 + Twips(720), y, number);
    if (!field.isEmpty()) {
        // The size must be back at 10 points before the subtotal is measured below, or its width
        // and the title's right limit would come out too small.
        printer.setFontSize(Twips::fromPoints(8));
        drawtext(printer, x0 + Twips(2016), y, QLatin1Char('(') + field.left(7) + QLatin1Char(')'));
        printer.setFontSize(Twips::fromPoints(10));
    }
    // A long title stops a few blanks short of its subtotal.
    const Twips subtotalx = x0 + Twips(kItemWidth) - printer.TextWidth(item.subtotal);
    drawclipped(printer, x0 + Twips(2880), y, item.description, subtotalx - printer.TextWidth(QStringLiteral("   ")));
    drawrightaligned(printer, x0 + Twips(kItemWidth), y, item.subtotal);
}

// The leading number of an amount text is above 0 ("" and "abc" are 0).
bool abovezero(const QString& amount)
{
    // A text without a leading number, a zero and a negative amount all give false.
    const std::optional<DecimalNumber> number = leadingDecimal(amount, NumberRule::Cell);
    return number && !number->negative && !number->isZero();
}

} // namespace invoiceitems_detail

namespace iid = invoiceitems_detail;

void printinvoicepagelabel(Printer& printer, int page, int pages)
{
    iid::pagelabel(printer, page, pages);
}

QString underscorerule(const Printer& printer, Twips width)
{
    // Grows one underscore at a time until the rule is at least `width` wide in the current font,
    // so it may pass the width by part of a character. It never has fewer than two underscores.
    QString rule = QStringLiteral("__");
    while (printer.TextWidth(rule) < width)
        rule += QLatin1Char('_');
    return rule;
}

QString underscoresupto(const Printer& printer, Twips width)
{
    // Starts from the rule that reaches the width and drops underscores until it no longer passes
    // it. Two always remain, even where they are wider than `width`.
    QString rule = underscorerule(printer, width);
    while (rule.size() > 2 && printer.TextWidth(rule) > width)
        rule.chop(1);
    return rule;
}

// Gives 5710 (5760 - 50) or, for the lower half, 12190 (12240 - 50). The print offset is not
// included; printinvoicecontinuation adds it.
Twips invoiceHeadsTop(bool lowerhalf)
{
    // The heads stand just above the rule, which underlines them.
    return Twips(lowerhalf ? 12240 : 5760) - Twips(50);
}

void printinvoicecontinuation(Printer& printer, bool lowerhalf)
{
    const PrintOffsets off = printoffsets();
    // Sets the whole font itself because it also runs after the header blocks on a new page. The
    // item lines that follow there rely on the 10-point regular font it leaves.
    printer.setFontName(settings().invoicefont);
    printer.setFontSize(Twips::fromPoints(10));
    printer.setFontBold(false);
    const Twips x = Twips(iid::kLeft) + off.h;
    Twips y = Twips(lowerhalf ? 12240 : 5760) + off.v;
    drawtext(printer, x, y, underscorerule(printer, Twips(iid::kItemWidth)));
    y = invoiceHeadsTop(lowerhalf) + off.v;
    drawtext(printer, x, y, QStringLiteral("Qty"));
    drawtext(printer, x + Twips(720), y, QStringLiteral("Item #"));
    drawtext(printer, x + Twips(2880), y, QStringLiteral("Description"));
    drawrightaligned(printer, x + Twips(iid::kItemWidth), y, QStringLiteral("Subtotal"));
}

void printinvoiceitems(Printer& printer, const PrintedInvoice& invoice, bool lowerhalf, std::vector<Failure>& told)
{
    printblock(QStringLiteral("Error Printer Invoice Data"), told, [&] {
        const PrintOffsets off = printoffsets();
        const int count = static_cast<int>(invoice.items.size());
        printer.setFontName(settings().invoicefont);
        printer.setFontBold(false);
        printinvoicecontinuation(printer, lowerhalf);
        printer.setFontSize(Twips::fromPoints(10));
        // Measured once the font is set, since it decides how many lines fit. The 5688 twips from
        // 6120 to 11808 hold 23 lines of 240, which is capped to 20, or 18 lines of 300.
        const Twips h = lineheight(printer);
        // As many lines as the font lets stand between the heads and the closing rule, twenty at most.
        const int perpage = std::clamp((11808 - 6120) / std::max(1, h.count()), 1, iid::kItemsPerPage);
        // Rounds up: 41 items at 20 a page give (41 + 19) / 20 = 3. An invoice without items still
        // counts as one page.
        const int pages = std::max(1, (count + perpage - 1) / perpage);
        // In both places the first item stands 360 twips below the rule under the heads.
        Twips y = Twips(lowerhalf ? 12600 : 6120) + off.v;
        int line = 0;
        int done = 0;
        for (const PrintedItem& item : invoice.items) {
            // The page is turned only when a further item needs room, so exactly 20 items at 20 a
            // page open no second page. `done` counts the pages already closed and so numbers the
            // label of the one being left.
            if (++line > perpage) {
                ++done;
                iid::closingrule(printer);
                drawcentred(printer, Twips(6120) + off.h, Twips(12960) + off.v, QStringLiteral("Continued on Next Page"));
                printer.setFontBold(false);
                iid::pagelabel(printer, done, pages);
                printer.NewPage();
                printer.setForeColor(qRgb(0, 0, 0));
                printinvoiceheader(printer, told);
                printinvoiceshipto(printer, invoice, false, told);
                printinvoiceinfo(printer, invoice, false, told);
                // Later pages use the upper position for heads and items, even where the first
                // page began in the lower half.
                printinvoicecontinuation(printer, false);
                line = 1;
                y = Twips(6120) + off.v;
            }
            iid::itemline(printer, item, y);
            y = y + h;
        }
        // The setting drops the rule on the last page only; a full page gets its rule in the loop
        // above.
        if (settings().condensedinvoice != 1)
            iid::closingrule(printer);
        printer.setFontBold(false);
        // A single page carries no label. Otherwise the last page is one more than the pages
        // closed in the loop.
        if (pages > 1)
            iid::pagelabel(printer, done + 1, pages);
    });
}

void printinvoicetotals(Printer& printer, const PrintedInvoice& invoice, std::vector<Failure>& told)
{
    printblock(QStringLiteral("Error Printer Invoice Summary"), told, [&] {
        const PrintOffsets off = printoffsets();
        printer.setFontName(settings().invoicefont);
        printer.setFontSize(Twips::fromPoints(12));
        printer.setFontBold(false);
        // The step stays the 12-point line's, also where the condensed sheet prints smaller.
        const Twips h = lineheight(printer);
        Twips y = Twips(12168) + off.v;
        if (settings().condensedinvoice != 0) {
            printer.setFontSize(Twips::fromPoints(10));
            y = Twips(7344) + off.v;
        }
        const Twips x = Twips(10080) + off.h;
        for (const auto& [label, amount] : invoice.totals) {
            // A skipped amount takes up no line, so the totals after it move up.
            if (!iid::abovezero(amount))
                continue;
            // Labels end 1000 twips left of the amounts' right edge, so both columns align on the
            // right whatever their widths.
            drawrightaligned(printer, x - Twips(1000), y, label + QStringLiteral(" : "));
            drawrightaligned(printer, x, y, amount);
            y = y + h;
        }
    });
}

std::optional<std::vector<QString>> invoicefooterlines(const QString& notes, const QString& footer)
{
    QString text;
    // A print note replaces the standard footer entirely, and the notes before the marker are not
    // printed. The 6 added below is the length of "PRINT:".
    const qsizetype marker = notes.indexOf(QLatin1String("PRINT:"), 0, Qt::CaseInsensitive);
    if (marker >= 0)
        text = notes.mid(marker + 6);
    else
        text = QString(footer).replace(QLatin1String("\r\n"), QLatin1String(" "));
    std::vector<QString> lines;
    // The rest must fit within 50 characters by the eighth pass at the latest; a longer text ends
    // in no value.
    for (int i = 0; i < iid::kFooterLines; ++i) {
        if (text.size() <= iid::kFooterWidth) {
            lines.push_back(text);
            // A short last line joins the one before it.
            if (lines.size() >= 2 && text.size() < 15) {
                // The joined line may pass the 50 characters: a full line of 50 and a rest of 14
                // make 64.
                lines[lines.size() - 2] += text;
                lines.pop_back();
            }
            // An empty text thus gives an empty list, which means nothing to draw, unlike the
            // missing value for a text that cannot be cut.
            while (!lines.empty() && lines.back().isEmpty())
                lines.pop_back();
            return lines;
        }
        // The blank stays at the end of its line: with the last one at index 47, the line takes 48
        // characters and the rest begins at index 48.
        const qsizetype blank = text.left(iid::kFooterWidth).lastIndexOf(QLatin1Char(' '));
        if (blank < 0)
            return std::nullopt;
        lines.push_back(text.left(blank + 1));
        text = text.mid(blank + 1);
    }
    return std::nullopt;
}

void printinvoicefooter(Printer& printer, const PrintedInvoice& invoice, bool condensedlayout, std::vector<Failure>& told)
{
    printblock(QStringLiteral("Error Printer Invoice Footer"), told, [&] {
        // The text is cut before anything is drawn, so a footer that does not fit is reported
        // through printblock and no part of it is printed.
        const std::optional<std::vector<QString>> lines = invoicefooterlines(invoice.notes, settings().invoicefooter);
        if (!lines)
            throw PrinterError(9, QStringLiteral("Subscript out of range: the footer does not go into %1 lines of at "
                                                 "most %2 characters cut at blanks")
                                      .arg(iid::kFooterLines)
                                      .arg(iid::kFooterWidth));
        const PrintOffsets off = printoffsets();
        printer.setFontName(settings().invoicefont);
        printer.setFontSize(Twips::fromPoints(10));
        printer.setForeColor(settingscolor(settings().footercolor));
        const Twips h = lineheight(printer);
        Twips y = Twips(condensedlayout ? 7200 : 12024) + off.v;
        for (const QString& line : *lines) {
            if (line.isEmpty())
                break;
            // Stepping down before drawing puts the first line one line height below the starting
            // position.
            y = y + h;
            // A line break the seller typed in a print note stands as a blank within its line.
            drawtext(printer, Twips(iid::kLeft) + off.h, y, QString(line).replace(QLatin1String("\r\n"), QLatin1String(" ")));
        }
    });
}

// The order matters: the items block leaves the printer on the last page, so totals and footer
// land there. The footer does not set bold itself and relies on the totals having switched it off.
// The returned list may hold failures of several blocks.
std::vector<Failure> printfullinvoice(Printer& printer, const PrintedInvoice& invoice)
{
    std::vector<Failure> told;
    printinvoiceheader(printer, told);
    printinvoiceshipto(printer, invoice, false, told);
    printinvoiceinfo(printer, invoice, false, told);
    printinvoiceitems(printer, invoice, false, told);
    printinvoicetotals(printer, invoice, told);
    printinvoicefooter(printer, invoice, false, told);
    return told;
}

} // namespace bm
