#pragma once

#include "core/failure.h"
#include "invoice/invoicenumbers.h"

#include <QString>

#include <functional>
#include <optional>

namespace bm {

// Sales made outside eBay (the menu's "Create I&nvoice for Non-eBay Sale", ui/invoicecommands.h).

// A manual sale: one row in the shown folder with the placeholder item "N/A" for a buyer known by
// the e-mail address `email`, with a new key and invoice number (the first asked of `ask`), selected
// for its invoice to open. False when no invoice number was issued (the seller cancelled the first
// number, or `told` says why) or the folder could not be saved (`told`); a folder that takes no new
// rows throws, before a key or a number is used up.
bool addmanualsale(const QString& email, const StartingNumberAsker& ask, std::optional<Failure>& told);

// Whether the seller's answer may stand for an e-mail address: it holds a dot and an at sign,
// anywhere. Nothing stricter is asked: a buyer outside eBay is known by whatever the seller has.
bool looksliketheemail(const QString& answer);

// The clipboard's text with every line end (CR LF, a lone LF or a lone CR) as CR LF, as the
// e-mail readers expect it whatever program the text was copied from.
QString withcrlflineends(const QString& text);

// Adds records to the shown folder through `add` as one change of its file, written down before
// the folder's views show them: a program stopped before the end has none of them, one stopped
// after has them all. False, with no record added, when the folder could not be saved (`told` says
// why, as for a failed save). A folder that takes no new rows, and whatever `add` throws, throw
// (no record added either).
bool addsavedrows(const std::function<void()>& add, std::optional<Failure>& told);

} // namespace bm
