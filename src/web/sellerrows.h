#pragma once

#include "platform/grid.h"

#include <QHash>
#include <QString>

#include <vector>

namespace bm {

// The rows of the seller's list: each row is cut into its cells (at most 10), its fields go into
// curitem and curitem is merged into the shown folder (fromgrid, "Current & Recent" in a refresh).

// Cuts the row (which the list's trim marker may shorten) into curitem and merges it when it has an
// item number and an end date, then yields once. A row that cannot be read is dropped quietly.
void parsesellerrow(QString& row);
// Merges curitem into fromgrid: finds the item's listing row or appends one, writes its columns and
// end state, and hands store items, ended multi-quantity items and won auctions to their readers.
void mergesellerrow();

// Whether the refresh may read the seller's list of the selected site: a site other than the US one
// only when this sign-in's clock check read eBay's time page and so set that site's hour offset
// (without it every date read would be off by the site's hours).
bool refreshsiteallowed();

// Where the merge finds an item's rows: an index of fromgrid's "Item #" column built once per
// refresh (beginsellerlistmerge) and kept up to date by every step of the merge that adds, removes
// or moves rows (itemrowschanged). A lookup checks what it answers against the grid, so an index
// that missed a change is rebuilt rather than followed.
void beginsellerlistmerge();
void itemrowschanged();

class ItemRowIndex
{
public:
    // Rows of the item from row 1, in grid order (item numbers compared without letter case).
    std::vector<int> rowsOf(const Grid& grid, const QString& item);
    void invalidate() { m_valid = false; }
    // A row appended at the end.
    void appended(const Grid& grid, int row);
    bool valid() const { return m_valid; }

private:
    void build(const Grid& grid);
    bool checks(const Grid& grid, const std::vector<int>& rows, const QString& item) const;

    QHash<QString, std::vector<int>> m_rows;
    int m_gridRows = -1;
    int m_itemCol = -1;
    bool m_valid = false;
};
ItemRowIndex& itemrowindex();

// The row mergesellerrow writes curitem into, -1 for none: the first row of the item that is not a
// sale of another listing. A sold row (a buyer and "ES" "3") is another listing's unless it ended
// when curitem ends; for a multi-quantity item every sold row is a winner's, never the listing's.
int findlistingrow(const Grid& grid, const std::vector<int>& itemRows);

} // namespace bm
