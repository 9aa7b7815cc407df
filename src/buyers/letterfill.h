#pragma once

#include "platform/grid.h"
#include "platform/money.h"

#include <QDate>
#include <QString>

#include <functional>

namespace bm {

// A form letter filled in for the buyer of one invoice: each code of the letter (<USERID>,
// <LISTOFITEMS>, <AMOUNTDUE>, ...) replaced by a value of the invoice window, the seller's settings or
// the clock. Codes match exactly and case-sensitively, every occurrence is replaced, and the codes
// are replaced one after the other in a fixed order over the whole text, so that a value holding a
// code is expanded when that code's turn comes later and stays as it is when it came before.

// What the fill-in reads of the invoice window.
struct LetterInvoice {
    const Grid* items = nullptr;    // the item grid: row 0 the column keys, rows 1 on the items
    const Grid* totals = nullptr;   // the totals grid: each total's money text in column 1
    QString userid;                 // the buyer's user ID (Label5)
    QString address;                // the address box, lines joined by CR LF
    QString paidvia;
    QString shipvia;
    QString tracking;
    QString invoicenumber;          // empty while the invoice has none
};

// What it reads of the seller's settings and the clock.
struct LetterSettings {
    QString selleraddress;          // name on the first line, CR LF between lines
    QString sellerphone;
    QString paypalemail;
    QString paypallinktemplate;     // with [EMAIL], [AMOUNT] and [INVOICE]
    QString currencysymbol;
    QString listofitemsline;        // the line of one item in <LISTOFITEMS>
    int listofitemsdesclen = 45;
    bool promote = false;           // append the promotional block (the mail-client route)
    QString promotetext;
    QDate today;
};

// The width of a text as the item list measures it, in twips.
using TextWidth = std::function<int(const QString& text)>;
// Arial, 11 point, on the screen.
TextWidth arialwidth();

// The address box as the fill-in leaves it: without its blanks at both ends, and without a line break
// it then starts with.
QString tidyaddressbox(const QString& box);
// The text of the seller's address before its first line break; empty without one.
QString sellername(const QString& selleraddress);
// The text of the address box before its first blank; empty without one.
QString buyername(const QString& address);
// The numeric value of a text as the letters read an amount: the number its text starts with
// (blanks skipped), in cents; 0 when it starts with none.
Cents lettervalue(const QString& text);
// The rows from 1 whose "Item #" is not empty, counted up to the first that is.
int singleitemcount(const Grid& items);
// eBay's item page of an item number.
QString letteritempage(const QString& itemnumber);

QString createitemtable(const LetterInvoice& invoice, const LetterSettings& settings, const TextWidth& width);
QString getdescription(const LetterInvoice& invoice);
QString getitemnumber(const LetterInvoice& invoice, bool numberonly);
// The body with its first "<ADDTOTOTAL+amount>" code, and each copy of that same code, replaced by
// the total charges plus the amount, to the cent.
QString addtototal(const QString& body, const LetterInvoice& invoice);
QString dayssinceend(const LetterInvoice& invoice, const QDate& today);
QString dayssincecontacted(const LetterInvoice& invoice, const QDate& today);
// The PayPal link of the template: [EMAIL] and [INVOICE] ("Invoice # " and the number) URL-encoded,
// [AMOUNT] the amount due as the totals show it.
QString paypallink(const LetterInvoice& invoice, const LetterSettings& settings);
// A promotional text with its active content taken out (scripts, styles, frames, embedded objects,
// forms, event handlers, script addresses), at most 500 characters.
QString withoutactivecontent(const QString& html);

// The body of a letter (as its file holds it) filled in.
QString fillletterbody(const QString& body, const LetterInvoice& invoice, const LetterSettings& settings,
                       const TextWidth& width);
// The subject of a letter (its template in the status table) filled in.
QString fillsubject(const QString& subject, const LetterInvoice& invoice, const LetterSettings& settings);

} // namespace bm
