#pragma once

#include <QString>
#include <QStringView>

#include <array>

namespace bm {

class Grid;

// The keys of the payment detail table, each its column's header: a payment is every row with the
// same "REF" (PayPal's transaction reference); cells are found by key, never by position.
namespace detailcol {
inline constexpr QStringView InvoiceNumber = u"Invoice#";
inline constexpr QStringView ItemNumber = u"Item#";
inline constexpr QStringView Amount = u"Amount";
inline constexpr QStringView Date = u"Date";
inline constexpr QStringView UserID = u"UserID";
inline constexpr QStringView Qty = u"Qty";
inline constexpr QStringView Price = u"Price";
inline constexpr QStringView Shipping = u"Shipping";
inline constexpr QStringView Insurance = u"Insurance";
inline constexpr QStringView Tax = u"Tax";
inline constexpr QStringView Address = u"Address";
inline constexpr QStringView REF = u"REF";
inline constexpr QStringView Status = u"Status";
inline constexpr QStringView Notes = u"Notes";
inline constexpr QStringView Discount = u"Discount";
inline constexpr QStringView ShipVia = u"Ship Via";
inline constexpr QStringView PayPalFee = u"PayPal Fee";
inline constexpr QStringView Confirmed = u"Confirmed";
inline constexpr QStringView Description = u"Description";
inline constexpr QStringView Options = u"Options";
inline constexpr QStringView Cart = u"Cart";
inline constexpr std::array<QStringView, 21> kAll = {
    InvoiceNumber, ItemNumber, Amount, Date,     UserID,    Qty,       Price,       Shipping, Insurance, Tax,  Address,
    REF,           Status,     Notes,  Discount, ShipVia,   PayPalFee, Confirmed, Description, Options,  Cart};
} // namespace detailcol

// The detail table as the processor window shows it: one header row, no fixed column, the 21
// columns with their keys, widths (REF and Notes hidden) and alignments. Empties the grid first.
void setupdetailsgrid(Grid& details);
// Appends a payment row and answers its index.
int appenddetailrow(Grid& details);

// Where the table is kept between two openings of the processor window, and from one run of the
// program to the next: \Data\_ppp_details.dat, so that a program that ends after a download keeps
// the payments it downloaded.
QString detailsfilepath();
// Saves the whole table (atomically). Throws TableFileError when it cannot be written.
void savedetailsfile(const Grid& details);
// The outcome of reading the saved table back.
enum class DetailsFileRead { Missing, Loaded, KeptAside };
// Replaces the table's rows with the saved file's; a file that is not a detail table of the 21 keys
// is kept aside (keepDamagedFileAside) and the table stays with its header row. `keptAs` names the
// file it was kept as.
DetailsFileRead loaddetailsfile(Grid& details, QString* keptAs = nullptr);

// The hidden one-column lists of the processor window, empty and without a fixed row or column: the
// references still to download, and the references of combined payments to renumber.
void setuplistgrid(Grid& list);

// The file name a payment reference gives its saved pages: the reference itself when it is made of
// letters, digits and "-" only, otherwise the safe-file-name rule's followed by "_" and a digest of
// the reference, so no two references share their pages.
QString referencefilename(const QString& ref);

} // namespace bm
