#pragma once

#include <QString>

#include <functional>

namespace bm {

// Invoices for sales made outside eBay, from the menu's "Create I&nvoice for Non-eBay Sale", only in
// the "Current & Recent" folder. A sale e-mail of another marketplace copied to the clipboard goes to
// its reader (saleemails.h); any other clipboard text makes a manual sale: one row with the
// placeholder item "N/A" for a buyer known by the e-mail address the seller types, with a new
// invoice number, whose invoice opens at once for the seller to fill in the items.
void createnonebayinvoice();

// Whether the seller's answer may stand for an e-mail address: it holds a dot and an at sign,
// anywhere. Nothing stricter is asked: a buyer outside eBay is known by whatever the seller has.
bool looksliketheemail(const QString& answer);

// The clipboard's text with every line end (CR LF, a lone LF or a lone CR) as CR LF, as the
// e-mail readers expect it whatever program the text was copied from.
QString withcrlflineends(const QString& text);

// Adds records to the shown folder through `add` as one change of its file, written down before
// the folder's views show them: a program stopped before the end has none of them, one stopped
// after has them all. False, with no record added, when the folder could not be saved (the seller
// told as for a failed save). A folder that takes no new rows, and whatever `add` throws, throw
// (no record added either).
bool addsavedrows(const std::function<void()>& add);

} // namespace bm
