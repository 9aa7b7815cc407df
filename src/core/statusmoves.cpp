#include "core/statusmoves.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/folderjournal.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/keptfolderkeys.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"

#include <QByteArrayView>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bm {
namespace statusmoves_detail {

const QString kCurrentAndRecent = QStringLiteral("Current & Recent");

// bulkupdating is set while rows are restamped and removed, so that the grid's selection handler
// does not total the selection row by row; whatever way the move ends it is cleared.
struct BulkUpdating {
    BulkUpdating() { g().bulkupdating = true; }
    ~BulkUpdating() { g().bulkupdating = false; }
    BulkUpdating(const BulkUpdating&) = delete;
    BulkUpdating& operator=(const BulkUpdating&) = delete;
};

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

    friend class MovedKeys;
    const Grid& m_grid;
    int m_keyCol;
    std::vector<Slot> m_slots;
    size_t m_removed = 0;
};

// The keys of the records a move takes, as the target's key index compares them: whether a key of
// the target is one of them, for a move that reads the target's keys without loading it.
class MovedKeys
{
public:
    // False when two of the records share a key: the second would then be written over the first.
    bool build(const Grid& grid, int keyCol, const std::vector<int>& rows)
    {
        m_keys.reserve(rows.size());
        for (int r : rows) {
            const QByteArrayView key = grid.cellView(r, keyCol);
            if (!key.isEmpty())   // an empty key matches nothing
                m_keys.push_back({TargetKeyIndex::hashOf(key), key});
        }
        std::sort(m_keys.begin(), m_keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 1; i < m_keys.size(); ++i) {
            if (m_keys[i].first == m_keys[i - 1].first && TargetKeyIndex::sameKey(m_keys[i].second, m_keys[i - 1].second))
                return false;
        }
        return true;
    }

    // Whether a folder whose keys are kept may hold one of them; and the kept keys made to include them.
    bool anyMayBeIn(const KeptFolderKeys& keys) const
    {
        return std::any_of(m_keys.begin(), m_keys.end(), [&keys](const auto& k) { return keys.mayHold(k.first); });
    }
    void addTo(KeptFolderKeys& keys) const
    {
        for (const auto& k : m_keys)
            keys.add(k.first);
    }
    static std::uint64_t hashOf(QByteArrayView key) { return TargetKeyIndex::hashOf(key); }

    bool holds(QByteArrayView key) const
    {
        if (key.isEmpty() || m_keys.empty())
            return false;
        const std::uint64_t hash = TargetKeyIndex::hashOf(key);
        auto it = std::lower_bound(m_keys.begin(), m_keys.end(), hash, [](const auto& k, std::uint64_t h) { return k.first < h; });
        for (; it != m_keys.end() && it->first == hash; ++it) {
            if (TargetKeyIndex::sameKey(it->second, key))
                return true;
        }
        return false;
    }

private:
    std::vector<std::pair<std::uint64_t, QByteArrayView>> m_keys;
};

// The key index of the folder togrid holds outlives a move: the next move into that folder (which
// loadtogrid finds still held) uses it instead of hashing every row of the folder again. It counts
// only while the grid has changed by nothing but the moves that kept it up to date, which the
// grid's content version tells; a new set of record grids (a start) never meets an old index.
struct KeptKeyIndex {
    std::unique_ptr<TargetKeyIndex> index;
    std::uint64_t gridSet = 0;
    std::uint64_t version = 0;
    bool current = false;
};

KeptKeyIndex& keptTargetIndex()
{
    static KeptKeyIndex kept;
    return kept;
}

// The index of `grid`'s keys with room for `rowsToCome` more rows. Until keepTargetIndex says the
// grid's changes are in it, it counts as out of date.
TargetKeyIndex& targetKeyIndex(const Grid& grid, int keyCol, int rowsToCome)
{
    KeptKeyIndex& kept = keptTargetIndex();
    if (!kept.index || !kept.current || &kept.index->grid() != &grid || kept.index->keyCol() != keyCol
        || kept.gridSet != recordGridSetNumber() || kept.version != grid.contentVersion()
        || !kept.index->fits(rowsToCome)) {
        // Room for as many rows again, so that a run of moves does not make it anew each time.
        kept.index = std::make_unique<TargetKeyIndex>(grid, keyCol, grid.Rows() + rowsToCome);
        kept.gridSet = recordGridSetNumber();
    }
    kept.current = false;
    return *kept.index;
}

// The grid's changes since targetKeyIndex are all in its index.
void keepTargetIndex(const Grid& grid)
{
    KeptKeyIndex& kept = keptTargetIndex();
    kept.version = grid.contentVersion();
    kept.current = kept.index && &kept.index->grid() == &grid;
}

// When a move is done with togrid: it stays loaded while it holds its folder's file as the store
// wrote it (the next move into that folder reads nothing), else it is emptied (it holds a whole
// folder, and one the store did not save).
struct ReleaseWorkGridAtEnd {
    ReleaseWorkGridAtEnd() = default;
    ReleaseWorkGridAtEnd(const ReleaseWorkGridAtEnd&) = delete;
    ReleaseWorkGridAtEnd& operator=(const ReleaseWorkGridAtEnd&) = delete;
    ~ReleaseWorkGridAtEnd()
    {
        Grid& to = togrid();
        if (to.Rows() > 1 && (!to.holdsUnchanged(to.tableFile()) || to.rowChanges().whole))
            to.setRows(1);
    }
};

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

int columnOf(const Grid& grid, QStringView key)
{
    const int col = grid.ColIndex(key);
    if (col < 0)
        throw MoveFailure(9, QStringLiteral("The folder has no column \"%1\"").arg(key));
    return col;
}

// Whether a text is nothing but blanks, as QString::trimmed sees blanks.
bool isBlank(QByteArrayView text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80)
            return QString::fromUtf8(text).trimmed().isEmpty();
        if (u != ' ' && (u < 0x09 || u > 0x0d))
            return false;
    }
    return true;
}

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The history rule on UTF-8 bytes (the same lines as the text's): `out` gets the new history. A
// move restamps thousands of records with it, each without a round trip through text.
void statusHistoryInto(QByteArrayView status, QByteArrayView date, QByteArrayView history, QByteArray& out)
{
    out.clear();
    if (isBlank(status)) {
        out.append(history);
        return;
    }
    const std::string_view wanted(status.data(), static_cast<size_t>(status.size()));
    const std::string_view all(history.data(), static_cast<size_t>(history.size()));
    const auto appendEntry = [&] {
        out.append(status);
        out.append(' ');
        out.append(date);
        out.append("\r\n", 2);
    };
    // A line is its status, one blank and the date; the status part is what precedes the last blank.
    // A line without a CR LF (not written by this rule) ends at the end of the history.
    const auto eachLine = [&all](const auto& visit) {
        for (size_t pos = 0; pos < all.size();) {
            const size_t lineEnd = all.find("\r\n", pos);
            const size_t textEnd = lineEnd == std::string_view::npos ? all.size() : lineEnd;
            const size_t next = lineEnd == std::string_view::npos ? all.size() : lineEnd + 2;
            if (!visit(all.substr(pos, textEnd - pos), all.substr(pos, next - pos)))
                return;
            pos = next;
        }
    };
    // The first line of the status is the one that is re-dated, together with any copy of it; a line
    // of the same status with another date is another event and stays.
    std::optional<std::string_view> first;
    eachLine([&](std::string_view text, std::string_view) {
        const size_t blank = text.rfind(' ');
        if ((blank == std::string_view::npos ? text : text.substr(0, blank)) == wanted)
            first = text;
        return !first;
    });
    out.reserve(history.size() + status.size() + date.size() + 3);
    if (!first) {
        appendEntry();
        out.append(history);
        return;
    }
    eachLine([&](std::string_view text, std::string_view whole) {
        if (text == *first)
            appendEntry();
        else
            out.append(whole.data(), static_cast<qsizetype>(whole.size()));
        return true;
    });
}

} // namespace statusmoves_detail

QString updatestatushistory(const QString& status, const QString& date, QString& history)
{
    if (status.trimmed().isEmpty())
        return history;
    QByteArray rewritten;
    statusmoves_detail::statusHistoryInto(status.toUtf8(), date.toUtf8(), history.toUtf8(), rewritten);
    history = QString::fromUtf8(rewritten);
    return history;
}

namespace statusmoves_detail {

// The cells of record row i of `grid` as the target status wants them.
class Restamp
{
public:
    Restamp(Grid& grid, const QString& status)
        : m_grid(grid)
        , m_status(status)
        , m_backToCurrent(status == kCurrentAndRecent)
        , m_statusBytes(m_status.toUtf8())
        , m_todayBytes(formatstatusdate(clock().today()).toUtf8())
        , m_statusCol(grid.ColIndex(col::Status))
        , m_dateCol(grid.ColIndex(col::StatusDate))
        , m_historyCol(grid.ColIndex(col::StatusHistory))
    {
        // The three cells in the order the line holds them.
        m_order = {{m_statusCol, Status}, {m_dateCol, Date}, {m_historyCol, History}};
        std::sort(m_order.begin(), m_order.end());
        for (const auto& [col, cell] : m_order)
            m_cols.push_back(col);
    }

    void operator()(int i) const
    {
        if (m_backToCurrent) {
            for (QStringView key : {col::Status, col::StatusDate, col::PaidVia, col::MiscFees, col::AmountPaid,
                                    col::ItemNotes, col::StatusHistory})
                m_grid.setTextMatrix(i, columnOf(m_grid, key), QString());
            recalcRecordRow(m_grid, i);
            return;
        }
        // A folder without one of the columns fails as a lookup of the missing one does.
        if (m_statusCol < 0)
            columnOf(m_grid, col::Status);
        // The three cells are found in one pass over the row's line (the status to compare among
        // them) and spliced into a copy of it; every other cell keeps its bytes unread: one new line
        // a record, made once.
        const RowBytes& line = m_grid.packedRow(i);
        const bool spliced = m_dateCol >= 0 && m_historyCol >= 0 && tableline::findCells(line, m_grid.Cols(), m_cols, m_spans);
        QByteArrayView oldStatus;
        if (spliced) {
            const tableline::CellSpan& span = m_spans[spanOf(Status)];
            oldStatus = span.escaped ? QByteArrayView(m_oldStatus = tableline::unescaped(span)) : span.written();
        } else {
            oldStatus = m_grid.cellView(i, m_statusCol);
        }
        if (oldStatus == m_statusBytes || (!isAscii(oldStatus) && QString::fromUtf8(oldStatus) == m_status))
            return;
        if (m_dateCol < 0)
            columnOf(m_grid, col::StatusDate);
        if (m_historyCol < 0)
            columnOf(m_grid, col::StatusHistory);
        QByteArrayView history;
        if (spliced) {
            const tableline::CellSpan& span = m_spans[spanOf(History)];
            history = span.escaped ? QByteArrayView(m_oldHistory = tableline::unescaped(span)) : span.written();
        } else {
            m_oldHistory = m_grid.cellBytes(i, m_historyCol);
            history = m_oldHistory;
        }
        if (!isAscii(history)) {
            // Read as text, as the rule has always read it (a byte that is no UTF-8 becomes U+FFFD).
            m_oldHistory = QString::fromUtf8(history).toUtf8();
            history = m_oldHistory;
        }
        statusHistoryInto(m_statusBytes, m_todayBytes, history, m_newHistory);
        if (spliced) {
            std::vector<QByteArrayView> texts(m_order.size());
            for (size_t k = 0; k < m_order.size(); ++k)
                texts[k] = textOf(m_order[k].second);
            m_grid.setPackedRow(i, tableline::withCells(line, m_spans, texts));
            return;
        }
        // A line the grid does not keep (too few tabs): every cell read and written anew.
        std::vector<QByteArrayView> cells(static_cast<size_t>(m_grid.Cols()));
        std::vector<QByteArray> kept(cells.size());
        for (int c = 0; c < m_grid.Cols(); ++c)
            cells[static_cast<size_t>(c)] = kept[static_cast<size_t>(c)] = m_grid.cellBytes(i, c);
        for (const auto& [col, cell] : m_order)
            cells[static_cast<size_t>(col)] = textOf(cell);
        m_grid.setRowCells(i, cells);
    }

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

// The one box of a move that stopped on `e` (`title` the move's own): a key no repair could issue
// is the key's own box, a record the copy could not take the copy's.
Failure failureOf(const std::exception& e, const QString& title, Failure::Box box = Failure::Box::ErrorBox)
{
    if (const auto* noKey = dynamic_cast<const RecordKeyError*>(&e))
        return noKey->failure();
    const auto* failure = dynamic_cast<const MoveFailure*>(&e);
    if (failure && failure->told)
        return *failure->told;
    const int number = failure ? failure->number : 5;
    return box == Failure::Box::FailureBox ? Failure::inFailureBox(number, QString::fromUtf8(e.what()), title)
                                           : Failure::inErrorBox(number, QString::fromUtf8(e.what()), title);
}

Failure failureOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureOf(e, QStringLiteral("Error Updating Records"));
    }
    return Failure::inErrorBox(5, QString(), QStringLiteral("Error Updating Records"));
}

// Another status whose folder is this very file ("Paid" and "paid"): the records are already where
// the target keeps them, so only their cells change and the one file is written once. Copying them
// over and saving the shown folder after would write the file twice, the second time without them.
std::optional<Failure> restampInPlace(const std::vector<int>& selected, const QString& status, const QString& shownKey)
{
    Grid& from = fromgrid();
    ProgressModel& progress = windowstate().progress;
    std::optional<Failure> told;
    try {
        Grid::UpdateGuard fromGuard(from);
        const Restamp restamp(from, status);
        int done = 0;
        for (int i : selected) {
            restamp(i);
            progress.setValue(++done);
        }
    } catch (const std::exception& e) {
        g().bulkupdating = false;
        // The records restamped before it are saved; a save that failed is what the seller hears of.
        if (savefolder(shownKey, told))
            told = failureOf(e, QStringLiteral("Error Updating Records"));
        return told;
    }
    progress.setValue(0);
    if (savefolder(shownKey, told))
        selectfoldernode();
    return told;
}

// Copies the selected rows into togrid (loaded with the target folder) and notes which rows of
// fromgrid went; throws on the first record that cannot go, after putting that record back as it was.
void copyIntoTarget(const std::vector<int>& selected, const QString& status, const QString& shownKey,
                    std::vector<int>& moved)
{
    Grid& from = fromgrid();
    Grid& to = togrid();
    Grid::UpdateGuard fromGuard(from);
    Grid::UpdateGuard toGuard(to);
    const Restamp restamp(from, status);
    const int keyFrom = columnOf(from, col::Key);
    const int itemFrom = columnOf(from, col::ItemNumber);
    const int keyTo = columnOf(to, col::Key);
    const int itemTo = columnOf(to, col::ItemNumber);
    // Every row a record can take: one appended per record, and one new key per record at most.
    TargetKeyIndex& index = targetKeyIndex(to, keyTo, 2 * static_cast<int>(selected.size()));
    const RecordRowCopy copier(from, to);
    ProgressModel& progress = windowstate().progress;

    int done = 0;
    for (size_t n = 0; n < selected.size(); ++n) {
        const int i = selected[n];
        // The records ahead are asked of the memory while this one is restamped.
        if (n + 2 < selected.size() && selected[n + 2] >= 0 && selected[n + 2] < from.Rows())
            prefetchRowBytes(from.packedRow(selected[n + 2]), 1024);
        // The row blocks share their bytes: keeping them to put back costs no copy.
        const RowBytes sourceBefore = from.packedRow(i);
        const auto putSourceBack = [&] { from.setPackedRow(i, sourceBefore); };
        restamp(i);

        const QByteArrayView key = from.cellView(i, keyFrom);
        int target = index.firstRow(key);
        RowBytes targetBefore;
        bool appended = false;
        if (target > 0 && to.cellView(target, itemTo) == from.cellView(i, itemFrom)) {
            targetBefore = to.packedRow(target);
        } else {
            if (target > 0) {
                // Another sale holds this key in the target: it gets a new one, both stay. When no
                // key can be issued the record stays where it was, as it was.
                QString newKey;
                try {
                    newKey = QString::number(getnextkey());
                } catch (...) {
                    putSourceBack();
                    throw;
                }
                index.remove(target);
                to.setTextMatrix(target, keyTo, newKey);
                index.add(to.cellView(target, keyTo), target);
            }
            to.setRows(to.Rows() + 1);
            target = to.Rows() - 1;
            appended = true;
        }

        if (!copier.problem().isEmpty()) {
            // Nothing was copied: a half-copied record must never reach a folder file. The record
            // stays where it was, as it was; the target loses the half-made copy.
            if (appended)
                to.setRows(to.Rows() - 1);
            else
                to.setPackedRow(target, targetBefore);
            const QString item = from.TextMatrix(i, itemFrom);
            const QString keyText = from.TextMatrix(i, keyFrom);
            putSourceBack();
            const QString stays = QStringLiteral("Item # %1 (record %2) could not be copied and stays in \"%3\"")
                                      .arg(item, keyText, shownKey.mid(3));
            throw MoveFailure(9, stays,
                              Failure::inErrorBox(381, copier.problem(),
                                                  QStringLiteral("Error Transfering Data. Transfer Incomplete"))
                                  .followedBy(stays + QLatin1Char('.')));
        }
        copier.copy(target, i);
        if (appended)
            index.add(to.cellView(target, keyTo), target);
        moved.push_back(i);
        progress.setValue(++done);
    }
    keepTargetIndex(to);
}

// Cell `col` of a row line of `cols` cells as the file writes it (not a RowBytes: a line of a read
// buffer), found from whichever end of the line is nearer; an empty line's cells are empty.
tableline::CellSpan cellOfLine(QByteArrayView line, int cols, int col)
{
    const char* begin = line.data();
    const char* end = line.data() + line.size();
    if (line.isEmpty())
        return {};
    if (2 * col >= cols) {
        for (int tabs = cols - 1 - col; tabs > 0 && end; --tabs)
            end = static_cast<const char*>(memrchr(begin, '\t', static_cast<size_t>(end - begin)));
        if (!end)
            return {};
        const char* tab = static_cast<const char*>(memrchr(begin, '\t', static_cast<size_t>(end - begin)));
        begin = tab ? tab + 1 : begin;
    } else {
        for (int tabs = col; tabs > 0 && begin; --tabs) {
            begin = static_cast<const char*>(std::memchr(begin, '\t', static_cast<size_t>(end - begin)));
            begin = begin ? begin + 1 : nullptr;
        }
        if (!begin)
            return {};
        const char* tab = static_cast<const char*>(std::memchr(begin, '\t', static_cast<size_t>(end - begin)));
        end = tab ? tab : end;
    }
    const qsizetype size = end - begin;
    return {begin, size, std::memchr(begin, '\\', static_cast<size_t>(size)) != nullptr};
}

// The keys of a folder file that no grid holds, read once from it with its key row and digest and
// kept for the moves after (keptfolderkeys.h). The file is read a piece at a time and only each
// row's key looked at: no block of the file's size, no row kept; its digest is worked out beside
// the reading, or taken from the store's last read or write of the same file. Nothing when it cannot
// be read whole, or when it has check boxes: only a whole save writes those, so such a folder is
// loaded to take the records.
std::optional<KeptFolderKeys> readFolderKeys(const QString& path)
{
    KeptFolderKeys keys;
    keys.stamp = fileStamp(path);
    keys.mark = folderJournalMark(path);
    keys.digest = writtenFolderFileDigest(path);
    int keyCol = -1;
    int cols = 0;
    std::vector<std::uint64_t> hashes;
    TableRowsScanned scanned;
    try {
        scanned = scanTableFileRows(path, [&](int row, QByteArrayView line) {
            if (row == 0) {
                keys.keyRow = RowBytes::copyOf(line);
                Grid keyRow;
                cols = static_cast<int>(line.count('\t')) + 1;
                keyRow.setCols(cols);
                keyRow.setRows(1);
                keyRow.setPackedRow(0, keys.keyRow);
                keyRow.setColKeysFromRow0();
                keyCol = keyRow.ColIndex(col::Key);
                return keyCol >= 0;
            }
            const tableline::CellSpan key = cellOfLine(line, cols, keyCol);
            const QByteArray unescaped = key.escaped ? tableline::unescaped(key) : QByteArray();
            const QByteArrayView bytes = key.escaped ? QByteArrayView(unescaped) : key.written();
            if (!bytes.isEmpty())   // an empty key matches nothing
                hashes.push_back(MovedKeys::hashOf(bytes));
            return true;
        }, keys.digest.isEmpty() ? &keys.digest : nullptr);
    } catch (const TableFileError&) {
        return std::nullopt;
    }
    if (scanned.stopped || !keys.stamp.exists || fileStamp(path) != keys.stamp || scanned.rows < 1 || scanned.cols != cols
        || scanned.checks)
        return std::nullopt;
    keys.cols = scanned.cols;
    keys.records = scanned.rows - 1;
    keys.reserve(hashes.size());
    for (const std::uint64_t hash : hashes)
        keys.add(hash);
    return keys;
}

// A move into a folder that no grid holds, without loading it: its keys are known from what was
// kept of them (read from its file by the first such move, with the journal's parts the moves
// added since), and the records are added to it by the change journal, in the entry that removes
// them from the shown folder. False, with nothing changed and no one told, when the move must load
// the target instead: a record's key may be there already (that record is written over, or its
// holder takes a new key), two records share a key, the file has journal parts the kept keys do not
// include, the file has check boxes, a record cannot be copied or restamped (the loading move tells
// why), or the journal cannot take the change.
bool appendToUnloadedFolder(const std::vector<int>& selected, const QString& status, const QString& targetKey,
                            const QString& shownKey)
{
    Grid& from = fromgrid();
    if (holdsfolder(togrid(), targetKey))
        return false;   // its kept key index answers without reading anything
    const QString path = storedfolderfile(targetKey);
    if (path.isEmpty())
        return false;
    const int keyFrom = from.ColIndex(col::Key);
    MovedKeys moving;
    if (keyFrom < 0 || !moving.build(from, keyFrom, selected))
        return false;
    std::optional<KeptFolderKeys> kept = takeFolderKeys(path);
    if (!kept && (folderFileHasJournal(path) || !(kept = readFolderKeys(path))))
        return false;
    // Kept again whatever way the move ends: unchanged when nothing went.
    struct KeepAtEnd {
        const QString& path;
        std::optional<KeptFolderKeys>& keys;
        ~KeepAtEnd()
        {
            if (keys)
                keepFolderKeys(path, std::move(*keys));
        }
    } keepAtEnd{path, kept};
    if (moving.anyMayBeIn(*kept))
        return false;
    Grid added;
    added.setCols(kept->cols);
    added.setRows(1);
    added.setPackedRow(0, kept->keyRow);
    added.setColKeysFromRow0();
    if (added.ColIndex(col::Key) < 0)
        return false;
    const RecordRowCopy copier(from, added);
    if (!copier.problem().isEmpty())
        return false;

    // A refusal is told by the loading move that follows: this one tells no one.
    std::optional<Failure> untold;
    FolderChange move(QStringLiteral("moving records to another status"), untold);
    if (!move.enlist(from, shownKey))
        return false;
    std::vector<int> moved;
    moved.reserve(selected.size());
    ProgressModel& progress = windowstate().progress;
    try {
        // Each record is restamped in its copy, not in the shown folder, which loses the row at
        // once: its line is spliced once, and the shown folder's kept counts see it leave once.
        added.setRows(1 + static_cast<int>(selected.size()));
        const Restamp restamp(added, status);
        for (int i : selected) {
            moved.push_back(i);
            const int row = static_cast<int>(moved.size());
            copier.copy(row, i);
            restamp(row);
            progress.setValue(row);
        }
    } catch (const std::exception&) {
        move.rollback();
        return false;
    }
    progress.setValue(0);
    from.removeRows(moved);
    const FileStamp stamp = kept->stamp;
    const QByteArray digest = kept->digest;
    if (!move.commitAdding({&added, path, stamp, digest})) {
        move.rollback();
        return false;
    }
    // The kept keys now include the moved ones and the part that added them. A change that
    // checkpointed the folder (its parts passed a quarter of it) wrote a file of exactly those
    // records: they go on to it, under the digest the checkpoint worked out as it wrote.
    moving.addTo(*kept);
    kept->records += static_cast<qsizetype>(moved.size());
    setnodecaption(targetKey, static_cast<int>(kept->records));
    if (fileStamp(path) != stamp) {
        kept->stamp = fileStamp(path);
        kept->digest = writtenFolderFileDigest(path);
        if (kept->digest.isEmpty() || folderFileHasJournal(path))
            kept.reset();
    }
    if (kept)
        kept->mark = folderJournalMark(path);
    selectfoldernode();
    return true;
}

// The move into another folder file, as one store transaction: the target gains the records and the
// shown folder loses them in both files or in neither. A record that cannot go stops the move there;
// the records before it still go.
std::optional<Failure> moveToOtherFolder(const std::vector<int>& selected, const QString& status,
                                         const QString& targetKey, const QString& shownKey)
{
    Grid& from = fromgrid();
    Grid& to = togrid();
    std::optional<Failure> told;
    if (!loadtogrid(targetKey, told))
        return told; // the load's failure; nothing was changed
    const ReleaseWorkGridAtEnd releaseWorkGrid;

    FolderChange move(QStringLiteral("moving records to another status"), told);
    if (!move.enlist(to, targetKey) || !move.enlist(from, shownKey))
        return told;
    std::vector<int> moved; // rows of fromgrid now copied into the target
    moved.reserve(selected.size());
    std::exception_ptr failure;
    try {
        copyIntoTarget(selected, status, shownKey, moved);
    } catch (const std::exception&) {
        failure = std::current_exception();
        g().bulkupdating = false;
    }
    if (failure && moved.empty()) {
        move.rollback(); // nothing went: nothing is written
        return failureOf(failure);
    }
    windowstate().progress.setValue(0);
    from.removeRows(moved);
    // A change that could not be written is the one failure: nothing moved, the record that
    // stopped the move included.
    if (!move.commit())
        return told;
    if (failure)
        return failureOf(failure);
    selectfoldernode();
    return std::nullopt;
}

std::optional<Failure> moveSelectedRows(const std::vector<int>& selected, const QString& targetKey, const QString& status)
{
    const QString shownKey = g().currentfolderkey;
    WindowState& ws = windowstate();
    ws.status.setText(QStringLiteral("Updating"));
    ws.pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
    doevents();
    ws.progress.setColors(QColor(50, 50, 250), QColor());
    ws.progress.setMaximum(static_cast<int>(selected.size()));
    ws.progress.setValue(0);
    if (samefolderfile(targetKey, shownKey))
        return restampInPlace(selected, status, shownKey);
    if (appendToUnloadedFolder(selected, status, targetKey, shownKey))
        return std::nullopt;
    return moveToOtherFolder(selected, status, targetKey, shownKey);
}

} // namespace statusmoves_detail

std::optional<Failure> updateselectedstatus(const QString& folderkey,
                                            const std::function<bool(const QString& status)>& confirm)
{
    namespace smd = statusmoves_detail;
    Globals& gl = g();
    if (folderkey == gl.currentfolderkey)
        return std::nullopt;
    StoreOperation operation(QStringLiteral("moving records to another status"));
    if (operation.refused())
        return std::nullopt;
    Grid& from = fromgrid();
    if (from.SelectedRows() == 0)
        return std::nullopt;
    // What moves is settled before anything can run in between (the confirmation's own event loop,
    // the yield after it): a click handled there must not change it.
    const std::vector<int> selected = from.selectedRowsTopDown();
    const QString status = folderkey.mid(3);
    if (!confirm(status))
        return std::nullopt;
    std::optional<Failure> told;
    {
        BusyScope busy(BusyScope::Commands::Keep);
        busy.setExitStatusText(QString());
        smd::BulkUpdating bulk;
        told = smd::moveSelectedRows(selected, folderkey, status);
    }
    doevents();
    return told;
}

// ---- moves by record key, and the moves a run of invoices owes ------------------------------------------

namespace statusmoves_detail {

// The owed moves whose record the shown folder still holds with a status of the move's folder.
QStringList stillowed(const QString& target, const std::vector<OwedMove>& moves)
{
    const Grid& from = fromgrid();
    const int keyCol = from.ColIndex(col::Key);
    const int statusCol = from.ColIndex(col::Status);
    if (keyCol < 0 || statusCol < 0)
        return {};
    const TargetKeyIndex rows(from, keyCol, 0);
    QStringList keys;
    for (const OwedMove& move : moves) {
        if (!samefolderfile(move.folderKey, target))
            continue;
        const int row = rows.firstRow(move.key.toUtf8());
        if (row > 0 && samefolderfile(QStringLiteral("ST-") + trimBlanks(from.TextMatrix(row, statusCol)), target))
            keys.append(move.key);
    }
    return keys;
}

} // namespace statusmoves_detail

bool moverecordstofolder(const QString& shownKey, const QString& targetKey, const QStringList& keys,
                         std::optional<Failure>& told)
{
    namespace smd = statusmoves_detail;
    Grid& from = fromgrid();
    if (keys.isEmpty() || samefolderfile(targetKey, shownKey))
        return true;
    if (!loadtogrid(targetKey, told))
        return false;   // the load's failure; nothing was changed
    Grid& to = togrid();
    const smd::ReleaseWorkGridAtEnd releaseWorkGrid;
    FolderChange change(QStringLiteral("moving records to their status folder"), told);
    if (!change.enlist(to, targetKey) || !change.enlist(from, shownKey))
        return false;
    const RecordRowCopy copier(from, to);
    if (!copier.problem().isEmpty()) {
        told = Failure::inFailureBox(381, copier.problem(), QStringLiteral("Error Transfering Data to Main Grid"));
        return false;   // the change puts both grids back
    }
    std::vector<int> leaving;
    try {
        const int keyFrom = smd::columnOf(from, col::Key);
        const int itemFrom = smd::columnOf(from, col::ItemNumber);
        const int keyTo = smd::columnOf(to, col::Key);
        const int itemTo = smd::columnOf(to, col::ItemNumber);
        const smd::TargetKeyIndex fromKeys(from, keyFrom, 0);
        smd::TargetKeyIndex& toKeys = smd::targetKeyIndex(to, keyTo, 2 * static_cast<int>(keys.size()));
        for (const QString& key : keys) {
            const int f = fromKeys.firstRow(key.toUtf8());
            if (f < 1 || std::find(leaving.begin(), leaving.end(), f) != leaving.end())
                continue;
            int t = toKeys.firstRow(from.cellView(f, keyFrom));
            if (t > 0 && to.TextMatrix(t, itemTo).trimmed() != from.TextMatrix(f, itemFrom).trimmed()) {
                // Another sale holds this key in the target: it takes a new one, and both stay.
                toKeys.remove(t);
                to.setTextMatrix(t, keyTo, QString::number(getnextkey()));
                toKeys.add(to.cellView(t, keyTo), t);
                t = -1;
            }
            if (t < 1) {
                // The same record already there is written over, never doubled.
                to.setRows(to.Rows() + 1);
                t = to.Rows() - 1;
                copier.copy(t, f);
                toKeys.add(to.cellView(t, keyTo), t);
            } else {
                copier.copy(t, f);
            }
            leaving.push_back(f);
        }
        smd::keepTargetIndex(to);
    } catch (const std::exception& e) {
        told = smd::failureOf(e, QStringLiteral("Error Applying Info from InvoiceGrid"), Failure::Box::FailureBox);
        return false;
    }
    std::sort(leaving.begin(), leaving.end());
    from.removeRows(leaving);
    return change.commit();
}

bool moverecordstofolder(const QString& shownKey, const QString& targetKey, const QStringList& keys)
{
    std::optional<Failure> told;
    const bool moved = moverecordstofolder(shownKey, targetKey, keys, told);
    // The form for the invoice run, which has not moved onto the one with `told` yet: it goes with it.
    if (told)
        msgbox(told->shownText(), MsgButtons::OkOnly, told->title, told->icon);
    return moved;
}

std::vector<Failure> finishowedmoves()
{
    namespace smd = statusmoves_detail;
    std::vector<Failure> told;
    std::optional<OwedMoves> owed;
    try {
        owed = readowedmoves();
    } catch (const TableFileError& e) {
        const QString aside = keepDamagedFileAside(owedmovespath());
        told.push_back(Failure::inFailureBox(
            62,
            e.message()
                + (aside.isEmpty() ? QString() : QStringLiteral(" It was kept as %1.").arg(QFileInfo(aside).fileName()))
                + QStringLiteral(" Records an invoice run gave a new status may still wait in the folder "
                                 "they were invoiced from."),
            QStringLiteral("Error Finishing Status Moves")));
        return told;
    }
    if (!owed)
        return told;
    const auto forget = [&told] {
        try {
            writeowedmoves({});
        } catch (const TableFileError& e) {
            told.push_back(Failure::inFailureBox(75, e.message(), QStringLiteral("Error Finishing Status Moves")));
        }
    };
    g().currentfolderkey = owed->shownKey;
    if (std::optional<Failure> loadTold; !loadfolder(owed->shownKey, loadTold)) {
        if (loadTold)
            told.push_back(*loadTold);
        forget();   // the records stay where they are
        return told;
    } else if (loadTold) {
        told.push_back(*loadTold);   // a damaged file kept aside: the folder starts empty
    }
    // Twins ("Paid" and "paid") are one folder: one load, one write.
    std::vector<QString> targets;
    for (const OwedMove& move : owed->moves) {
        if (std::none_of(targets.begin(), targets.end(),
                         [&move](const QString& target) { return samefolderfile(target, move.folderKey); }))
            targets.push_back(move.folderKey);
    }
    // A folder that cannot take its records has told the seller; they stay where they are, with
    // their new status, and nothing is owed any more.
    for (const QString& target : targets) {
        if (std::optional<Failure> moveTold;
            !moverecordstofolder(owed->shownKey, target, smd::stillowed(target, owed->moves), moveTold) && moveTold)
            told.push_back(*moveTold);
    }
    forget();
    return told;
}

} // namespace bm
