#include "print/worksheet.h"

#include "buyers/buyerfiles.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/addresslines.h"
#include "platform/clock.h"
#include "platform/money.h"
#include "platform/textvalues.h"
#include "print/invoiceblocks.h"
#include "print/printdraw.h"
#include "print/printerchoice.h"

#include <array>
#include <stdexcept>

namespace bm {

namespace worksheet_detail {

const QString kFont = QStringLiteral("Times New Roman");
const QString kErrorTitle = QStringLiteral("Error Printing Selected Items");
constexpr int kBlocksPerPage = 7;

// A cell of a summed column that holds no amount stops the printout before that record.
class NotAnAmount : public std::runtime_error
{
public:
    NotAnAmount(const QString& key, const QString& text)
        : std::runtime_error("not an amount")
        , message(QStringLiteral("Type mismatch: the %1 cell \"%2\" is no amount").arg(key, text))
    {
    }
    QString message;
};

// The summed columns, in the order of the totals line.
constexpr std::array<QStringView, 6> kSummed{col::CurrentBid, col::Shipping, col::PackingCharge, col::Insurance,
                                             col::SalesTax, col::OtherCharge};

// An empty cell counts as no charge; any other text must be an amount.
Cents amountof(const Grid& grid, int row, QStringView key)
{
    const QString text = grid.text(row, key);
    if (trimBlanks(text).isEmpty())
        return Cents(0);
    const std::optional<Cents> amount = Cents::ofMoneyText(text);
    if (!amount)
        throw NotAnAmount(key.toString(), text);
    return *amount;
}

QString dateof(const QString& auctionend)
{
    if (const std::optional<QDateTime> when = parseDateTimeText(auctionend))
        return formatDateText(when->date());
    const qsizetype blank = auctionend.indexOf(QLatin1Char(' '));
    return blank < 0 ? auctionend : auctionend.left(blank);
}

void setfont(Printer& p, int points, bool bold)
{
    p.setFontName(kFont);
    p.setFontSize(Twips::fromPoints(points));
    p.setFontBold(bold);
}

// The label ending at `x`, and the cell after it as one text, cut at the printable edge.
void labelled(Printer& p, Twips x, Twips y, const QString& label, const QString& cell)
{
    drawclipped(p, x - p.TextWidth(label), y, label + cell, printableright(p));
}

// A rule across the line at the print position, within the printable width.
void rule(Printer& p)
{
    p.print(underscoresupto(p, printableright(p) - p.CurrentX()));
}

// The gap a cut text keeps from the column after it.
Twips gap(const Printer& p)
{
    return p.TextWidth(QStringLiteral(" "));
}

// The row order of a range, to put back: each row by its cells.
struct RowOrder {
    int first = 0;
    std::vector<QStringList> rows;
    std::vector<int> selected;
    RowOrder(const Grid& grid, int first_, int last)
        : first(first_)
        , selected(grid.selectedRowsTopDown())
    {
        for (int r = first; r <= last; ++r)
            rows.push_back(grid.rowTexts(r));
    }
    void restore(Grid& grid) const
    {
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            for (int r = first + i; r < first + static_cast<int>(rows.size()); ++r) {
                if (grid.rowTexts(r) == rows[i]) {
                    if (r != first + i)
                        grid.moveRow(r, first + i);
                    break;
                }
            }
        }
        grid.setSelectedRows(selected);
    }
};

} // namespace worksheet_detail

namespace wsd = worksheet_detail;

Twips printworksheetheader(Printer& p, QString& title, int page)
{
    const PrintOffsets off = printoffsets();
    wsd::setfont(p, 12, true);
    const qsizetype cut = title.indexOf(QStringLiteral(" ( Page"));
    if (cut >= 0)
        title.truncate(cut);
    title += QStringLiteral(" ( Page %1)").arg(page);
    // Centred on the middle of a letter page, and no wider than that centre leaves on either side.
    const Twips centre = Twips(6120) + off.h;
    const Twips room = std::min(centre, printableright(p) - centre);
    drawcentred(p, centre, off.v + Twips(720), elided(p, title, room + room));
    p.setFontSize(Twips::fromPoints(10));
    const Twips h = p.TextHeight(QStringLiteral("H"));
    p.setFontBold(false);
    wsd::rule(p);
    return off.v + Twips(720) + h + h;
}

bool worksheetHasSelection()
{
    return windowstate().workarea.shows(WorkAreaGrid::Folder) && fromgrid().SelectedRows() > 0;
}

std::optional<Failure> printselectedworksheet(const WorksheetTitle& asktitle)
{
    Grid& grid = fromgrid();
    if (!worksheetHasSelection())
        return std::nullopt;
    const PrintOffsets off = printoffsets();
    Printer& p = printer();
    if (settings().defaultprinter.isEmpty())
        setSetting(&Settings::defaultprinter, p.DeviceName());
    // The saved printer is chosen by the command before the title is asked (printworksheet).
    const PrintOrientation orientation = p.Orientation();
    p.setOrientation(PrintOrientation::Portrait);

    const QString folder = g().currentfolderkey.mid(3);
    const QString offered = settings().ebayuserid.toUpper() + QStringLiteral(" - ") + folder + QStringLiteral(" for ")
                            + formatDateText(clock().today());
    QString title = asktitle(offered);

    const int first = grid.SelectedRow(0);
    const int last = grid.SelectedRow(grid.SelectedRows() - 1);
    const wsd::RowOrder before(grid, first, last);
    try {
        p.setDocumentName(QStringLiteral("WorkSheet"));
        int page = 1;
        Twips y = printworksheetheader(p, title, page);
        p.setFontSize(Twips::fromPoints(10));
        Twips lh = p.TextHeight(QStringLiteral("H"));
        const Twips right = printableright(p);
        const Twips bottom = p.printableArea().height;
        grid.Sort(first, last, grid.colIndexOf(col::UserID), SortOrder::GenericAscending);

        std::array<Cents, 6> totals{};
        int onpage = 0;
        const int count = grid.SelectedRows();
        for (int i = 0; i < count; ++i) {
            const int row = grid.SelectedRow(i);
            for (size_t k = 0; k < wsd::kSummed.size(); ++k) {
                const std::optional<Cents> sum = totals[k].plus(wsd::amountof(grid, row, wsd::kSummed[k]));
                if (!sum)
                    throw wsd::NotAnAmount(wsd::kSummed[k].toString(), grid.text(row, wsd::kSummed[k]));
                totals[k] = *sum;
            }
            const auto cell = [&grid, row](QStringView key) { return grid.text(row, key); };

            struct Line {
                QString label;
                QStringView key;
                QString rightlabel;
                QString right;
                bool joined;
            };
            const std::array<Line, 6> block{{
                {QStringLiteral("Qty : "), col::Qty, QStringLiteral("Sales Tax : "),
                 Cents::ofCell(cell(col::SalesTax)).text(), false},
                {QStringLiteral("Bid : "), col::CurrentBid, QStringLiteral("Other Tax : "),
                 Cents::ofCell(cell(col::OtherCharge)).text(), false},
                {QStringLiteral("Shipping : "), col::Shipping, QStringLiteral("Ship Via : "), cell(col::ShipVia), true},
                {QStringLiteral("Packing : "), col::PackingCharge, QStringLiteral("Paid Via : "), cell(col::PaidVia), true},
                {QStringLiteral("Insurance : "), col::Insurance, QStringLiteral("Status : "), cell(col::Status), true},
                {QStringLiteral("Total Charges : "), col::TotalCharges, QStringLiteral("UserID : "), cell(col::UserID), true},
            }};
            // Every line of the buyer's address, a line too long for the address column wrapped onto
            // the next (between characters where a word alone is wider: a person reads it whole).
            const std::optional<QString> address = buyeraddresstext(cell(col::UserID));
            const AddressLines lines = splitaddress(address.value_or(QString()));
            // The address column ends a gap before the widest label of the lines it shares.
            Twips addressright = Twips(5760);
            for (int n = 0; n < 5; ++n)
                addressright = std::min(addressright, Twips(5760) - p.TextWidth(block[static_cast<size_t>(n)].label));
            addressright = addressright - wsd::gap(p);
            std::vector<QString> shown;
            for (int n = 0; n < lines.count; ++n) {
                const std::vector<QString> wrapped =
                    wrappedLines(p, lines.line[static_cast<size_t>(n)].trimmed(), addressright - Twips(360), true)
                        .value_or(std::vector<QString>{});
                shown.insert(shown.end(), wrapped.begin(), wrapped.end());
            }
            // Address lines past the fifth stand on lines of their own before the e-mail's.
            const int extra = std::max(0, static_cast<int>(shown.size()) - 5);

            // A page holds seven blocks, and fewer where the font's lines are taller than the
            // layout's or the addresses longer: the block and the continuation line after it must
            // stand above the bottom.
            if (onpage > 0
                && (onpage == wsd::kBlocksPerPage || y + Twips(lh.count() * (12 + extra)) > bottom)) {
                y = y + lh + lh + lh;
                p.setFontBold(true);
                drawcentred(p, Twips(6120) + off.h, y, QStringLiteral("Continued on Next Page"));
                p.setFontBold(false);
                p.NewPage();
                ++page;
                y = printworksheetheader(p, title, page);
                onpage = 0;
                p.setFontSize(Twips::fromPoints(10));
                lh = p.TextHeight(QStringLiteral("H"));
            }
            ++onpage;

            p.setFontBold(true);
            y = y + lh;
            const QString invoiceno = QStringLiteral("Inv # ") + cell(col::InvoiceNumber);
            const Twips invx = std::min(off.h + Twips(10656), right - p.TextWidth(invoiceno));
            // The item number and end date are what the seller finds a parcel by: they stand whole,
            // and the title takes the room between them, cut where it runs short.
            const QString itemno = QStringLiteral("Item # : ") + cell(col::ItemNumber);
            const QString ended = QStringLiteral("Ended : ") + wsd::dateof(cell(col::AuctionEnd));
            const Twips itemx = off.h + Twips(360);
            const Twips endedx = std::min(off.h + Twips(8640), invx - wsd::gap(p) - p.TextWidth(ended));
            const Twips titlex = std::max(off.h + Twips(2304), itemx + p.TextWidth(itemno) + wsd::gap(p));
            drawtext(p, itemx, y, itemno);
            drawclipped(p, titlex, y, cell(col::Description), endedx - wsd::gap(p));
            drawtext(p, endedx, y, ended);
            drawtext(p, invx, y, invoiceno);
            p.setFontBold(false);

            for (int n = 0; n < 6; ++n) {
                const Line& line = block[n];
                y = y + lh;
                const Twips labelx = Twips(5760) - p.TextWidth(line.label);
                if (n < 5) {
                    if (n < static_cast<int>(shown.size()))
                        drawtext(p, Twips(360), y, shown[static_cast<size_t>(n)]);
                } else {
                    for (int k = 5; k < 5 + extra; ++k) {
                        drawtext(p, Twips(360), y, shown[static_cast<size_t>(k)]);
                        y = y + lh;
                    }
                    drawclipped(p, off.h + Twips(360), y, cell(col::Email), labelx - wsd::gap(p));
                }
                drawtext(p, labelx, y, line.label);
                drawrightaligned(p, Twips(6840), y, cell(line.key));
                if (line.joined) {
                    wsd::labelled(p, Twips(8640), y, line.rightlabel, line.right);
                } else {
                    drawrightaligned(p, Twips(8640), y, line.rightlabel);
                    drawrightaligned(p, Twips(9360), y, line.right);
                }
            }
            y = y + lh;
            p.moveTo(Twips(), y);
            wsd::rule(p);
        }

        wsd::setfont(p, 10, false);
        const QString line = QStringLiteral("Bids=%1  Shipping=%2  Packing=%3  Insurance=%4  Sales Tax=%5   Other Tax=%6")
                                 .arg(totals[0].text(), totals[1].text(), totals[2].text(), totals[3].text(),
                                      totals[4].text(), totals[5].text());
        const Twips width = p.TextWidth(line);
        // The totals follow the last block, on a page of their own when it is full.
        y = y + lh + lh;
        if (y + lh > bottom) {
            p.NewPage();
            y = printworksheetheader(p, title, page + 1) + lh;
            wsd::setfont(p, 10, false);
        }
        p.setFontBold(true);
        const Twips x = Twips(6120) + off.h - Twips((width.count() + 1) / 2);
        drawtext(p, x, y, line);
        p.setFontBold(false);
        p.EndDoc();
        p.setOrientation(PrintOrientation::Portrait);
        return std::nullopt;
    } catch (const std::exception& e) {
        p.KillDoc();
        p.setOrientation(orientation);
        before.restore(grid);
        if (const auto* amount = dynamic_cast<const wsd::NotAnAmount*>(&e))
            return Failure::inFailureBox(13, amount->message, wsd::kErrorTitle);
        if (const auto* printerror = dynamic_cast<const PrinterError*>(&e))
            return Failure::inFailureBox(printerror->number(), printerror->description(), wsd::kErrorTitle);
        return Failure::inFailureBox(5, QString::fromStdString(e.what()), wsd::kErrorTitle);
    }
}

} // namespace bm
