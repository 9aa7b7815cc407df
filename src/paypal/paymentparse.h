#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace bm {

class Grid;

// A payment's detail page into rows of the detail table. Every value is cut with the marker groups
// of the eBay variables table (keys "paypal_..."); a value not found is "" (a money cell ".00"), and
// nothing here reports an error or yields to the event loop.

// Parses one detail page (already normalised, line feeds removed and cut to its details part) of
// the payment `ref`: one row for the payment and one more for each further item line; a
// shopping-cart page goes to parsecartpayment. A payment without a status, or refunded, gives no row.
// Answers whether the page carried a status at all: one without is not a payment's page as the
// eBay variables table reads it.
bool parsedetails(Grid& details, const QString& ref, QString page);
// The item lines of a page: the first into the payment's row `row`, each further one into a row of
// its own with "REF" and "UserID"; `row` ends as the last row written.
void parseitemstable(Grid& details, int& row, const QString& ref, QString page, const QString& userid);
// The buyer's shipping address cut from a page ("paypaladdress"), or with `notesmode` the buyer's
// note given as `text`, tidied: lines separated by CR LF, no line end at the end, the country line
// dropped unless "Do Not Filter Buyer's Address" is on.
QString parsetheaddress(const QString& text, bool notesmode);
// The money text "#######.00" of an amount as a page writes it ("$1,234.50 USD", "£3.20"); also
// left in `price`. Never empty: anything that is no amount is ".00".
QString cleanprice(QString& price);
QString cleanprice(const QString& price);
// A page's date ("Jan. 5, 2005") as "mmm-dd-yyyy" ("Jan-05-2005"); a text that is not a date of a
// month name, a day and a four-digit year stays as the dots, commas and blanks left it ("" stays "").
QString paypaldate(const QString& text);

// What the two page parsers share.
// The lines of an address or note: TABs removed, cut at "&nbsp;", doubled blanks halved once, each
// "<BR>" (with a blank before it, when `blankBeforeBreak`) a CR LF, no CR LF at the end, cut at
// "<span", and, with `dropCountry`, cut at "United States".
QString tidyaddresslines(QString value, bool blankBeforeBreak, bool dropCountry);
// Removes every script block ("<script" to "/script>") from a page.
void removescriptblocks(QString& page);
// The next table row of `text` from `rowStart` to the end of the first `rowEnd` after it; the text
// is cut to what follows the row. Empty when either marker is empty or missing.
QString nexttablerow(QString& text, const QString& rowStart, const QString& rowEnd);
// The cells of a row, each from "<TD" to the end of "/TD>", at most 15.
QStringList tablerowcells(QString row);
// Each row of a table between the row markers of "paypal_table" (columns 3 and 4), with its place
// among them (from 1) and its cells.
void eachtablerow(QString table, const std::function<void(int place, const QStringList& cells)>& visit);
// A row for a further line of the payment `ref`, with the reference and the buyer; answers its index.
int appendlinerow(Grid& details, const QString& ref, const QString& userid);
// Cell `number` (counted from 1) of a row, when `number` is a cell number of 1 to 15 and the row has
// that cell; "" otherwise.
QString rowcell(const QStringList& cells, const QString& number);
// The value of a key as the page holds it: cut with the key's marker groups, not decoded; "" when no
// group matches.
QString rawpagevalue(const QString& page, const QString& key);
// The detail table's cell "Confirmed": "1" when the page carries the key's marker text.
QString confirmedflag(const QString& page);

} // namespace bm
