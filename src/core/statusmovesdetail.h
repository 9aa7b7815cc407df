#pragma once

#include "core/failure.h"
#include "platform/grid.h"
#include "platform/rowbytes.h"
#include "platform/tableline.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// What the status moves' sources share: the moves themselves (`statusmoves.cpp`), the history rule
// and the restamp of a record's status cells (`statusmoveshistory.cpp`), the move into a folder no
// grid holds (`statusmovesunloaded.cpp`). Nothing but those includes it.
namespace bm {
namespace statusmoves_detail {

// Rows of the target folder by record key (letter case ignored, as the grid's search compares), so
// the first holder of a key is found without a scan per record. One open-addressing table of (hash,
// row) slots made once for the move, sized for every row it can gain: no allocation per key. Keys
// are compared on the grid's own bytes; only a key with letters beyond ASCII is folded as text.
class TargetKeyIndex
{
public:
    TargetKeyIndex(const Grid& grid, int keyCol, int rowsToCome)
        : m_grid(grid)
        , m_keyCol(keyCol)
    {
        size_t capacity = 16;
        while (capacity < 2 * static_cast<size_t>(grid.Rows() + std::max(rowsToCome, 0)))
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        for (int r = 1; r < grid.Rows(); ++r)
            add(grid.cellView(r, keyCol), r);
    }

    // Whether `rowsToCome` more rows still leave half the slots free (slots of removed keys count
    // as taken: a probe runs on over them).
    bool fits(int rowsToCome) const
    {
        return 2 * (static_cast<size_t>(m_grid.Rows() + std::max(rowsToCome, 0)) + m_removed) <= m_slots.size();
    }
    const Grid& grid() const { return m_grid; }
    int keyCol() const { return m_keyCol; }

    // An empty key is no record's key: it matches nothing, so a record without one is never taken
    // for another record without one.
    int firstRow(QByteArrayView key) const
    {
        if (key.isEmpty())
            return -1;
        const std::uint64_t hash = hashOf(key);
        int first = -1;
        for (size_t i = hash & mask(); m_slots[i].row != kEmpty; i = (i + 1) & mask()) {
            const Slot& slot = m_slots[i];
            if (slot.row > 0 && slot.hash == hash && (first < 0 || slot.row < first)
                && sameKey(m_grid.cellView(slot.row, m_keyCol), key))
                first = slot.row;
        }
        return first;
    }

    // Before the row's key cell changes: the slot is found by the key it still holds.
    void remove(int row)
    {
        const std::uint64_t hash = hashOf(m_grid.cellView(row, m_keyCol));
        for (size_t i = hash & mask(); m_slots[i].row != kEmpty; i = (i + 1) & mask()) {
            if (m_slots[i].row == row) {
                m_slots[i].row = kRemoved;
                ++m_removed;
                return;
            }
        }
    }

    void add(QByteArrayView key, int row)
    {
        size_t i = hashOf(key) & mask();
        while (m_slots[i].row > 0)
            i = (i + 1) & mask();
        m_slots[i] = Slot{hashOf(key), row};
    }

private:
    static constexpr int kEmpty = 0;      // row 0 is the key row, never a record
    static constexpr int kRemoved = -1;
    struct Slot {
        std::uint64_t hash = 0;
        int row = kEmpty;
    };

    size_t mask() const { return m_slots.size() - 1; }

    static bool isAscii(QByteArrayView key)
    {
        for (char c : key) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        }
        return true;
    }
    static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

public:
    // FNV-1a of the key with ASCII letters in lower case; a key beyond ASCII hashes its case-folded
    // text, so that every spelling the fold makes equal lands on one hash.
    static std::uint64_t hashOf(QByteArrayView key)
    {
        std::uint64_t hash = 1469598103934665603ULL;
        const auto mix = [&hash](char c) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ULL;
        };
        if (isAscii(key)) {
            for (char c : key)
                mix(lower(c));
        } else {
            for (char c : QString::fromUtf8(key).toCaseFolded().toUtf8())
                mix(c);
        }
        return hash;
    }
    // Two keys as the index compares them: letter case ignored.
    static bool sameKey(QByteArrayView a, QByteArrayView b)
    {
        if (isAscii(a) && isAscii(b)) {
            if (a.size() != b.size())
                return false;
            for (qsizetype i = 0; i < a.size(); ++i) {
                if (lower(a[i]) != lower(b[i]))
                    return false;
            }
            return true;
        }
        return QString::fromUtf8(a).toCaseFolded() == QString::fromUtf8(b).toCaseFolded();
    }

private:
    friend class MovedKeys;
    const Grid& m_grid;
    int m_keyCol;
    std::vector<Slot> m_slots;
    size_t m_removed = 0;
};

// The index of `grid`'s keys with room for `rowsToCome` more rows. Until keepTargetIndex says the
// grid's changes are in it, it counts as out of date.
TargetKeyIndex& targetKeyIndex(const Grid& grid, int keyCol, int rowsToCome);
// The grid's changes since targetKeyIndex are all in its index.
void keepTargetIndex(const Grid& grid);

// What a failed move reports; the rows moved before it stay moved. `told`: the box it is, when a
// step of the move said more than the description (a record the copy could not take).
struct MoveFailure : std::runtime_error {
    MoveFailure(int number, const QString& description, std::optional<Failure> said = std::nullopt)
        : std::runtime_error(description.toStdString()), number(number), told(std::move(said))
    {
    }
    int number;
    std::optional<Failure> told;
};

int columnOf(const Grid& grid, QStringView key);

// The history rule on UTF-8 bytes (the same lines as the text's): `out` gets the new history. A
// move restamps thousands of records with it, each without a round trip through text.
void statusHistoryInto(QByteArrayView status, QByteArrayView date, QByteArrayView history, QByteArray& out);

// The cells of record row i of `grid` as the target status wants them.
class Restamp
{
public:
    // `newLines`, when given, makes the restamped lines (the copies of a move into a folder no grid
    // holds, which go together into its journal entry).
    Restamp(Grid& grid, const QString& status, tableline::LineBlocks* newLines = nullptr);
    void operator()(int i) const;

private:
    enum Cell { Status, Date, History };

    size_t spanOf(Cell cell) const
    {
        return static_cast<size_t>(std::find_if(m_order.begin(), m_order.end(), [cell](const auto& o) { return o.second == cell; })
                                   - m_order.begin());
    }
    QByteArrayView textOf(Cell cell) const
    {
        return cell == Status ? QByteArrayView(m_statusBytes) : cell == Date ? QByteArrayView(m_todayBytes) : QByteArrayView(m_newHistory);
    }

    Grid& m_grid;
    tableline::LineBlocks* m_newLines;
    QString m_status;
    bool m_backToCurrent;
    QByteArray m_statusBytes;
    QByteArray m_todayBytes;     // the date formatted once for the whole move
    int m_statusCol;
    int m_dateCol;
    int m_historyCol;
    std::vector<std::pair<int, Cell>> m_order;
    std::vector<int> m_cols;
    // Kept from record to record: no allocation for them after the first few.
    mutable std::vector<tableline::CellSpan> m_spans;
    mutable QByteArray m_oldStatus;
    mutable QByteArray m_oldHistory;
    mutable QByteArray m_newHistory;
};

// A move into a folder that no grid holds, without loading it: its keys are known from what was
// kept of them (read from its file by the first such move, with the journal's parts the moves
// added since), and the records are added to it by the change journal, in the entry that removes
// them from the shown folder. False, with nothing changed and no one told, when the move must load
// the target instead: a record's key may be there already (that record is written over, or its
// holder takes a new key), two records share a key, the file has journal parts the kept keys do not
// include, the file has check boxes, a record cannot be copied or restamped (the loading move tells
// why), or the journal cannot take the change.
bool appendToUnloadedFolder(const std::vector<int>& selected, const QString& status, const QString& targetKey,
                            const QString& shownKey);

} // namespace statusmoves_detail
} // namespace bm
