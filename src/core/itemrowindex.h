#pragma once

#include "platform/grid.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

namespace bm {

// Where the refresh finds an item's rows: an index of a record grid's "Item #" column (fromgrid's),
// kept with the grid from one refresh to the next. It is built from the column's bytes (a hash of
// each cell, trimmed and without letter case; no text made per row) at the first look-up after a
// load, and then kept by the grid's own change signals: a cell of "Item #" written moves its row,
// rows appended or put between others join it, a row removed (RemoveItem) leaves it and the rows
// below are renumbered from the kept hashes (no cell read again); a sort, a load, a removal of
// several rows at once (removeRows, which tells views by a reset) or a column change makes it read
// the column again at the next look-up. So an edit, a sort or another folder loaded between
// two refreshes never leaves it answering rows that are not the item's, nor missing rows that are.
// While an UpdateGuard holds the grid's signals back it searches the grid instead.
class ItemRowIndex
{
    struct Slot;

public:
    ItemRowIndex() = default;
    ItemRowIndex(const ItemRowIndex&) = delete;
    ItemRowIndex& operator=(const ItemRowIndex&) = delete;

    // Rows of the item from row 1, in grid order (item numbers compared without letter case).
    std::vector<int> rowsOf(const Grid& grid, const QString& item);

    // The index of a grid's rows taken out, to be put back when the same rows come back into it (a
    // search shows other folders in the grid and ends on the first one again, as it held it): the
    // first look-up after that does not read the column again.
    struct Kept {
        std::vector<std::uint32_t> hashOfRow;
        std::vector<int> next;
        std::vector<Slot> slots;
        size_t used = 0;
        int itemCol = -1;
        bool valid = false;
    };
    // The index of `grid` as it stands (not valid when it is not built for that grid); the index
    // itself is read afresh at its next look-up.
    Kept take(const Grid& grid);
    // Puts `kept` back as the index of `grid`, which must hold the rows it was taken from, in the
    // same order, with its signals let out since they came back. False, and nothing put back, when
    // it does not fit the grid (another row count or "Item #" column).
    bool putBack(const Grid& grid, Kept kept);
    void invalidate() { m_valid = false; }
    bool valid() const { return m_valid; }
    // Tests: how often the column was read whole since the program started.
    int columnReads() const { return m_columnReads; }

private:
    // One slot of the open-addressed table: a hash and the first row holding it (-1: none now).
    struct Slot {
        std::uint32_t hash = 0;
        int head = kFree;
    };
    static constexpr int kFree = -2;

    void build(const Grid& grid);
    void buildTable();
    Slot& slotOf(std::uint32_t hash); // the hash's slot, taken when it has none
    int firstRowOf(std::uint32_t hash) const;
    bool roomFor(size_t hashes) const;
    void link(int row);
    void unlink(int row);
    void follow(const Grid& grid);
    void cellsChanged(int firstRow, int lastRow);
    void rowsInserted(int firstRow, int lastRow);
    void rowsRemoved(int firstRow, int lastRow);

    QPointer<const Grid> m_grid; // a grid gone reads as none, so another made where it stood is followed afresh
    QObject m_context; // the connections to the grid's signals live as long as the index
    std::vector<std::uint32_t> m_hashOfRow; // every row's cell hash (row 0 unused)
    std::vector<int> m_next;                // the next row of the same hash, in grid order; -1 ends
    std::vector<Slot> m_slots;              // a power of two, at most half used
    size_t m_used = 0;
    int m_itemCol = -1;
    bool m_valid = false;
    int m_columnReads = 0;
};
ItemRowIndex& itemrowindex();

} // namespace bm
