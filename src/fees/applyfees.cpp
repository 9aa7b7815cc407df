/*
 * Turns the ledger into one signed total per item and writes those totals over the fee cells of a
 * folder's records. The order is load, spread, save: the records grid must hold the folder before
 * the totals are applied. A total replaces the cell instead of adding to it, which is why a repeat
 * gives the same figures.
 */
#include "fees/applyfees.h"

#include "core/folderstore.h"
#include "core/helpers.h"
#include "core/recordgrids.h"
#include "core/recordcolumnkeys.h"
#include "core/recordtotals.h"
#include "fees/feeledger.h"
#include "platform/grid.h"
#include "platform/money.h"

#include <vector>

namespace bm {

std::map<QString, Cents> itemfeetotals(Grid& ledger)
{
    std::map<QString, Cents> totals;
    if (ledger.Rows() < 2)
        return totals;
    ledger.Sort(1, ledger.Rows() - 1, ledger.colIndexOf(feecol::ItemNumber), SortOrder::NumericAscending);
    for (int row = 1; row < ledger.Rows(); ++row) {
        const QString item = ledger.text(row, feecol::ItemNumber);
        if (item.size() <= 4)
            continue;
        Cents& total = totals[item];
        total = total.plus(signedamount(ledger, row)).value_or(total);
    }
    return totals;
}

int applyfeetotals(Grid& records, const std::map<QString, Cents>& totals)
{
    // Rows are gathered per item first because a share depends on how many records the item has:
    // with three records, its total is split three ways.
    std::map<QString, std::vector<int>> rowsOfItem;
    for (int row = 1; row < records.Rows(); ++row) {
        const QString item = records.text(row, col::ItemNumber);
        if (totals.contains(item))
            rowsOfItem[item].push_back(row);
    }
    int changed = 0;
    for (const auto& [item, rows] : rowsOfItem) {
        const std::vector<Cents> shares = spreadamount(totals.at(item), static_cast<int>(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            // The fee goes in before the recalculation, so that the record is worked out with the
            // new value.
            records.setText(rows[i], col::EBayFees, formatmoney(shares[i]));
            recalcRecordRow(records, rows[i]);
            ++changed;
        }
    }
    return changed;
}

bool applyfeestofolder(Grid& ledger, const QString& folderKey)
{
    if (!loadfolder(folderKey))
        return false;
    applyfeetotals(fromgrid(), itemfeetotals(ledger));
    return savefolder(folderKey);
}

} // namespace bm
