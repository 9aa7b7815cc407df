#pragma once

#include "core/failure.h"
#include "platform/printer.h"

#include <QImage>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace bm {

// The printed invoice, drawn block by block on the printer. Positions are twips from the top-left of
// the printable area, before the print offsets (settings().printvoffset, printhoffset), which every
// block adds to every position but the logo's. A text stands by its top-left corner; a block's line
// height is the height of "A" in its font. No block starts or ends the document: the run that calls
// them does, and begins a new page for each copy.
//
// Each block catches its own failure, tells it under its own title ("Error #" number " | " text) and
// returns; what it drew stays, and its caller goes on with the next block.

// What the blocks read of the invoice window, taken once so that the layouts run without it.
struct PrintedItem {
    QString qty;
    QString itemnumber;
    QString description;
    QString subtotal;
    QString vendorid;
    QString stockid;
};

struct PrintedInvoice {
    QString caption;     // the window's caption, "Invoice # 1001"
    QString statusdate;  // Label10
    QString paidvia;     // Combo1
    QString shipvia;     // Combo2
    QString tracking;    // Text1
    QString cardnumber;  // Label12
    QString address;     // Text2, CR LF between lines
    QString notes;       // Text3, CR LF between lines
    QString email;       // "Email" of the first item row
    QString userid;      // "UserID" of the first item row
    // The item rows that have an "Item #", in grid order; the others are neither printed nor counted.
    std::vector<PrintedItem> items;
    // The totals grid's nine rows: label and amount as the grid holds them.
    std::array<std::pair<QString, QString>, 9> totals;
};

// Each block of the printed invoice draws itself alone: a failure inside one (the printer's, a footer
// that cannot be cut into its lines) ends that block only, the rest drawn, and is added to `told` as
// what the seller must hear, under the block's title ("Error Printer Invoice Footer" …). The whole
// pages answer what their blocks told, in order; the command that printed them shows it.

// ---- the top of the page --------------------------------------------------------------------------
// Logo, the seller's name (18 points) and address, e-mail and phone (10 points), centred on 6120.
void printinvoiceheader(Printer& printer, std::vector<Failure>& told);
// "Ship to:" and the address lines at x 2160, from y 2880 (9720 in the lower half), as
// invoiceShipToLines sets them. An address they do not hold is a failure of the block: told under its
// title, nothing of the address drawn (the runs check it before they draw anything).
void printinvoiceshipto(Printer& printer, const PrintedInvoice& invoice, bool lowerhalf, std::vector<Failure>& told);
// The address lines of the ship-to block, in the invoice font at 12 points (the printer is left so):
// each of its six lines whole where it ends a blank short of the information block beside it, else
// wrapped at its blanks (a word wider than the room broken between its characters), the lines after
// it moving down; empty lines at the end left out. None when they would reach the column heads under
// the block (invoiceHeadsTop).
std::optional<std::vector<QString>> invoiceShipToLines(Printer& printer, const QString& address, bool lowerhalf);
// Whether the invoice's address stands in the ship-to block of the full layout and, with `condensed`,
// of the condensed sheet's lower copy too, which has less room. When it does not, `told` says whose
// address and which invoice, and what to do ("Print Invoice Error"). Every run that prints an invoice
// asks it before anything of that invoice is drawn.
bool invoiceShipToFits(const Printer& printer, const PrintedInvoice& invoice, bool condensed, std::optional<Failure>& told);
// The labels right-aligned to 7920 and their values after it, from y 2880 (9720 in the lower half,
// without the UserID row).
void printinvoiceinfo(Printer& printer, const PrintedInvoice& invoice, bool lowerhalf, std::vector<Failure>& told);
// The picture of settings().invoicelogo, held for the header; a file that does not load empties the
// setting without a word (the header is drawn without a logo).
void loadinvoicelogo();
const QImage& invoicelogoimage();

// ---- items, totals, footer ------------------------------------------------------------------------
// The rule and the column heads over the item lines (at 5760, or 12240 in the lower half).
void printinvoicecontinuation(Printer& printer, bool lowerhalf);
// The top of the column heads, before the offsets: the ship-to block above them ends there.
Twips invoiceHeadsTop(bool lowerhalf);
// The item lines, 20 to a page: a full page ends with its rule, "Continued on Next Page" and its page
// label, and the next begins with the header, ship-to, information and column heads again.
void printinvoiceitems(Printer& printer, const PrintedInvoice& invoice, bool lowerhalf, std::vector<Failure>& told);
// "(Page n of m)" at the top right of the page, where every page label of an invoice stands.
void printinvoicepagelabel(Printer& printer, int page, int pages);
// One line for each totals row whose amount is above 0, amounts right-aligned to 10080.
void printinvoicetotals(Printer& printer, const PrintedInvoice& invoice, std::vector<Failure>& told);
// The text after "PRINT:" in the notes, else the seller's footer, wrapped into at most 8 lines of at
// most 50 characters at blanks, in the footer colour.
void printinvoicefooter(Printer& printer, const PrintedInvoice& invoice, bool condensedlayout, std::vector<Failure>& told);

// The footer's lines as they are drawn; nothing when the text cannot be cut into 8 lines of at most
// 50 characters at blanks.
std::optional<std::vector<QString>> invoicefooterlines(const QString& notes, const QString& footer);

// ---- whole pages ----------------------------------------------------------------------------------
// One copy of the full layout: the six blocks in their order.
[[nodiscard]] std::vector<Failure> printfullinvoice(Printer& printer, const PrintedInvoice& invoice);
// Two copies on one sheet, the lower one without header and footer, a cut line between them and the
// lower copy's charges and totals lines. Each half holds as many item lines as its font lets stand
// above its totals; more items go on further sheets of the same layout, each labelled "(Page n of m)",
// every sheet but the last saying "Continued on Next Page" where its totals would stand.
[[nodiscard]] std::vector<Failure> printcondensedinvoice(Printer& printer, const PrintedInvoice& invoice);

// A run of underscores, from two on, just wide enough to reach `width` in the printer's font.
QString underscorerule(const Printer& printer, Twips width);
// The longest run of underscores, two at least, whose printed width stays within `width`.
QString underscoresupto(const Printer& printer, Twips width);

} // namespace bm
