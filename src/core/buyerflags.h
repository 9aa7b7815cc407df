#pragma once

#include <QString>

namespace bm {

class Grid;

// `BuyerRecordFlags`: what a sale record's "AR", "UNR" and "CCR" say of its buyer, "1" where the
// buyer has a stored address, notes or card data, "" where not.
struct BuyerRecordFlags {
    QString address; // "AR"
    QString notes;   // "UNR"
    QString card;    // "CCR"
    bool operator==(const BuyerRecordFlags&) const = default;
};

// The buyer's flags as the buyer files hold them now, looked up only: nothing is stored or erased.
// All "" for an empty user ID. A new record that carries its buyer's flags, and a refresh of a buyer's
// rows, take all three from here, so that no record carries one flag and misses another.
BuyerRecordFlags lookUpBuyerFlags(const QString& userid);

// Writes the flags into the row's "AR", "UNR" and "CCR".
void setBuyerFlags(Grid& grid, int row, const BuyerRecordFlags& flags);

} // namespace bm
