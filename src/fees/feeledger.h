#pragma once

#include "platform/money.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

class Grid;

// The fee ledger: one row per fee or credit eBay charged, \Data\_eBayFees.dat. Row 0 holds the
// headers, which are the column keys.
namespace feecol {
inline constexpr QStringView ReferenceNumber = u"Reference #";
inline constexpr QStringView ReferenceDate = u"Reference Date";
inline constexpr QStringView ItemNumber = u"Item #";
inline constexpr QStringView FeeCreditType = u"Fee/Credit Type";
inline constexpr QStringView Amount = u"Amount";
} // namespace feecol

inline constexpr int kLedgerRowLimit = 15000; // the header row included

QString ledgerpath();
// An empty ledger: the header row, keys, widths, alignments and cell types.
void setupfeesgrid(Grid& ledger);
// Loads the ledger file into the set-up grid; a missing file leaves the header row only. Throws
// TableFileError for a file that cannot be read (the window keeps it aside and says so).
void loadledger(Grid& ledger);
// Keeps the newest kLedgerRowLimit rows (header included), sorted newest first by Reference Date
// when rows had to go, then saves the ledger atomically.
void cleanoutold(Grid& ledger);

// The one rule telling a credit from a fee, used by the selection totals, the monthly report and
// the fees applied to records: a type ending in "credit", letter case ignored ("Final Value Fee
// Credit").
bool iscredittype(const QString& type);
// The amount of a ledger row signed by its kind: a credit counts negative.
Cents signedamount(const Grid& ledger, int row);
// The signed total of the selected ledger rows; nothing when none is selected.
std::optional<Cents> selectiontotal(const Grid& ledger);

// The texts of the "notafee" eBay variable: a fee type containing one of them (letter case
// ignored) is no fee.
bool isnotafee(const QString& type, const QStringList& notafeeTexts);

// A fee as read from a page, before it reaches the ledger.
struct FeeRow {
    QString date;     // "mmm-dd-yyyy"
    QString item;     // "***" when the row names no item
    QString type;     // proper case
    Cents amount;     // positive
};
// Adds the fee to the ledger unless it is no fee or the ledger holds it already (same item, letter
// case ignored, same date, type and amount). Normalises the item and type; answers whether a row
// was added.
bool handlefee(Grid& ledger, FeeRow fee, const QStringList& notafeeTexts);

} // namespace bm
