#pragma once

#include <QString>

#include <array>

namespace bm {

// An address text cut into its lines, as labels, invoices and the postal hand-offs read it.
struct AddressLines {
    std::array<QString, 6> line;   // addressline1 .. addressline6
    int count = 0;                 // addresslinecount: the lines stored, 1 to 6
};

// No-break spaces become blanks; the text loses the blanks at both ends and is cut before its first
// NUL, then split at CR LF into at most six lines (a seventh and more are dropped), each without the
// blanks at its ends. A text without a line break is one line; an empty line inside counts.
AddressLines splitaddress(const QString& address);

// The buyer's ZIP code for the shipping calculator: the last word of the address's third line (of
// its fourth when the third has none), cut to five characters; failing that, the five characters
// after "ZipCode=" in the notes (the refresh notes the checkout's ZIP code there).
QString shippingcalculatorzip(const QString& address, const QString& notes);

} // namespace bm
