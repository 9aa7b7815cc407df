#pragma once

#include "platform/grid.h"

#include <QString>

#include <optional>

namespace bm {

// The rules of the invoice window's buyer panel that need no window. Addresses are kept as the
// address book keeps them: lines separated by CR LF, the buyer's name first.

// The text before its first NUL: the buyer files pad their fields with NULs.
QString trimnul(const QString& text);

// The longest address the address book holds.
inline constexpr int kAddressLength = 105;

// The address box's rule for what is typed or pasted: every run of blanks becomes one blank; an
// address longer than kAddressLength characters (CR LF counting two, blanks at its ends not counted),
// or one whose letters beyond the Latin alphabets take more than the address book's field holds, is
// cut at its first NUL and to as many of its first kAddressLength characters as the field holds,
// never between CR and LF.
struct AddressEdit {
    QString text;
    bool cut = false;   // the seller is told
    qsizetype kept = kAddressLength;   // the characters kept, for the message
};
AddressEdit cleanaddresstext(const QString& address);

// The address as the address book stores it: white space and line breaks at its ends dropped, cut at
// its first NUL; a text shorter than 10 characters is no address (empty).
QString storedaddress(const QString& address);

// The carrier whose tracking page shows the invoice's tracking number: "UPS" or "FEDEX" as the Ship
// Via box names one (letter case ignored, unlike the record grid's cell; FEDEX wins when both stand
// there), else "" (the postal service).
QString invoicetrackingcarrier(const QString& shipvia);

// The sale to ask PayPal about for the buyer's address: the first item sold on eBay by auction (its
// "Store" empty, its number neither "N/A", a sale made outside eBay, nor one holding "BV", another
// auction site's), else the last item; nothing when that item is itself no eBay sale.
struct PayPalItem {
    QString itemnumber;   // trimmed
    QString store;        // the "Store" cell, trimmed
    bool operator==(const PayPalItem&) const = default;
};
std::optional<PayPalItem> paypaladdressitem(const Grid& invoicegrid);

// What the address-book queue says of the invoice's items: the description of a one-item invoice,
// else "Multiple Items".
QString addressqueuedescription(const Grid& invoicegrid);

} // namespace bm
