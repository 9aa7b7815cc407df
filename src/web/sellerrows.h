#pragma once

#include "platform/grid.h"

#include <QObject>

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace bm {

// The rows of the seller's list: each row is cut into its cells (at most 10), its fields go into
// curitem and curitem is merged into the shown folder (fromgrid, "Current & Recent" in a refresh).

// A row of the seller's list cut into its cells (at most 10) once: shortened at the list's trim
// marker first. The cutting throws only EbayVarsStop; a row that cannot be cut otherwise has no cells.
struct SellerRow {
    explicit SellerRow(QString row);
    // The item number the row shows; empty for none. Read once: the merge asks for it again.
    QString itemnumber() const;

    QString text;
    std::optional<QStringList> cells;

private:
    friend void parsesellerrow(const SellerRow& row, int pageHourOffset);
    // The item number as read, when one was read; a reading that failed or found none is made
    // again where the row is parsed (a look-up that fetched a fresh table answered none).
    mutable std::optional<QString> m_itemnumber;
};

// Reads the row's cells into curitem and merges it when it has an item number and an end date (the
// caller yields after it). A row that cannot be read is dropped quietly. `pageHourOffset`: the date-parse hour
// offset in force when the row's page was fetched, which its end date is read with (a checkout read
// since may have moved the seller to another site).
void parsesellerrow(const SellerRow& row, int pageHourOffset);
void parsesellerrow(QString& row, int pageHourOffset);
// Merges curitem into fromgrid: finds the item's listing row or appends one, writes its columns and
// end state, and hands store items, ended multi-quantity items and won auctions to their readers.
void mergesellerrow();

// Whether the refresh may read the seller's list of the selected site: a site other than the US one
// only when this sign-in's clock check read eBay's time page and so set that site's hour offset
// for that same site (without it every date read would be off by the site's hours).
bool refreshsiteallowed();

// Where the merge finds an item's rows: the record store's item index (core/itemrowindex.h), built
// once per refresh.
void beginsellerlistmerge();
// Steps that remove or move rows say so (the grid's signals would too; this keeps the rebuild explicit).
void itemrowschanged();

// The row mergesellerrow writes curitem into, -1 for none: the first row of the item that is not a
// sale of another listing. A sold row (a buyer and "ES" "3") is another listing's unless it ended
// when curitem ends; for a multi-quantity item every sold row is a winner's, never the listing's.
int findlistingrow(const Grid& grid, const std::vector<int>& itemRows);

} // namespace bm
