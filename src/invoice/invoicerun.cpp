/*
 * Looks up rows of the shown folder by a column's text and carries one run of invoices from its
 * first look-up to the writing of its moves. While the run lasts, plan collects where records go
 * and noteowedmoves puts those plans on disk; commit then groups them by target folder, moves the
 * records, saves the shown folder and empties the list. The indexes find candidates by hash and
 * check them against the grid, so a rewritten row must be reported through rowchanged to be found
 * under its new text.
 */
#include "invoice/invoicerun.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/statusmoves.h"
#include "core/windowstate.h"
#include "platform/tablefile.h"

#include <algorithm>

namespace bm {
namespace invoicerun_detail {

// Holds the innermost run. The constructor puts itself here and the destructor puts back the run
// it found, so nested runs must end in the reverse order of their start.
InvoiceRun*& currentrun()
{
    static InvoiceRun* run = nullptr;
    return run;
}

} // namespace invoicerun_detail

namespace ird = invoicerun_detail;

// ---- RecordColumnIndex -------------------------------------------------------------------------------

RecordColumnIndex::RecordColumnIndex(QStringView key)
    : m_key(key)
{
}

QString RecordColumnIndex::folded(QStringView text)
{
    return text.toString().toCaseFolded();
}

std::uint64_t RecordColumnIndex::hashOfFolded(QByteArrayView folded)
{
    std::uint64_t hash = 1469598103934665603ULL;   // FNV-1a
    for (const char c : folded) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Must give the same value as hashOfFolded gives for the folded text, or look-ups would miss the
// row. Capitals A to Z are shifted by 32, so "1001B" hashes as "1001b"; the first byte from 0x80
// up drops the hash so far and folds the whole cell as Unicode text.
std::uint64_t RecordColumnIndex::hashOfCell(QByteArrayView cell)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (const char c : cell) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return hashOfFolded(folded(QString::fromUtf8(cell)).toUtf8());
        hash ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

void RecordColumnIndex::reset()
{
    m_grid = nullptr;
    m_col = -1;
    m_indexedRows = 0;
    m_rows.clear();
    m_changed.clear();
}

void RecordColumnIndex::build(const Grid& grid)
{
    reset();
    m_grid = &grid;
    m_col = grid.ColIndex(m_key);
    m_indexedRows = grid.Rows();
    if (m_col < 0)
        return;
    m_rows.reserve(static_cast<size_t>(std::max(grid.Rows() - 1, 0)));
    for (int r = 1; r < grid.Rows(); ++r) {
        const QByteArrayView cell = grid.cellView(r, m_col);
        if (!cell.isEmpty())
            m_rows.emplace_back(hashOfCell(cell), r);
    }
    // Sorting the pairs puts equal hashes side by side, which the binary search in rows relies on.
    std::sort(m_rows.begin(), m_rows.end());
}

bool RecordColumnIndex::matches(const Grid& grid, int row, const QString& text) const
{
    return row >= 1 && row < grid.Rows() && folded(QString::fromUtf8(grid.cellView(row, m_col))) == text;
}

std::vector<int> RecordColumnIndex::rows(const Grid& grid, const QString& text)
{
    const QString wanted = folded(text);
    if (wanted.isEmpty())
        return {};
    // Rows removed (or another grid, or one whose columns moved) since the build: build again.
    if (m_grid != &grid || grid.Rows() < m_indexedRows || m_col != grid.ColIndex(m_key))
        build(grid);
    if (m_col < 0)
        return {};
    const std::uint64_t hash = hashOfFolded(wanted.toUtf8());
    std::vector<int> found;
    const auto candidate = [&](int r) {
        if (matches(grid, r, wanted))
            found.push_back(r);
    };
    // Indexed rows start at 1, so the pair (hash, 0) sorts before all entries of this hash and the
    // search lands on the first of them.
    const auto first = std::lower_bound(m_rows.begin(), m_rows.end(), std::pair<std::uint64_t, int>(hash, 0));
    for (auto it = first; it != m_rows.end() && it->first == hash; ++it)
        candidate(it->second);
    if (const auto changed = m_changed.constFind(hash); changed != m_changed.cend()) {
        for (int r : *changed)
            candidate(r);
    }
    // Rows appended since the build are in neither list, so they are compared one by one.
    for (int r = m_indexedRows; r < grid.Rows(); ++r)
        candidate(r);
    // A row rewritten with the same text stands both in the build and in m_changed; sorting and
    // removing doubles answers it once, in grid order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

int RecordColumnIndex::firstrow(const Grid& grid, const QString& text)
{
    const std::vector<int> found = rows(grid, text);
    return found.empty() ? -1 : found.front();
}

void RecordColumnIndex::rowchanged(const Grid& grid, int row)
{
    // Before the first build there is nothing to note, since the build reads the cells as they
    // then are, and rows past m_indexedRows are searched anyway. The entry for the old text stays
    // in m_rows, where matches turns it down.
    if (m_grid != &grid || m_col < 0 || row < 1 || row >= m_indexedRows || row >= grid.Rows())
        return;
    const QByteArrayView cell = grid.cellView(row, m_col);
    if (cell.isEmpty())
        return;
    std::vector<int>& rows = m_changed[hashOfCell(cell)];
    if (std::find(rows.begin(), rows.end(), row) == rows.end())
        rows.push_back(row);
}

// ---- InvoiceRun ----------------------------------------------------------------------------------------

InvoiceRun::InvoiceRun()
    : InvoiceRun(StopAsker())
{
}

InvoiceRun::InvoiceRun(StopAsker askStop)
    : m_shownKey(g().currentfolderkey)
    , m_keys(col::Key)
    , m_numbers(col::InvoiceNumber)
    , m_outer(ird::currentrun())
    , m_askStop(std::move(askStop))
{
    ird::currentrun() = this;
}

InvoiceRun::~InvoiceRun()
{
    ird::currentrun() = m_outer;
}

InvoiceRun* InvoiceRun::current()
{
    return ird::currentrun();
}

int InvoiceRun::rowofkey(const QString& key)
{
    const Grid& shown = fromgrid();
    const QString folded = RecordColumnIndex::folded(key);
    // The taken row is used only while its key cell still agrees; otherwise the index decides, and
    // is built at that point if need be. Where two rows hold the same key, the taken one answers
    // here, while the index would give the topmost.
    if (const auto taken = m_takenRows.constFind(folded); taken != m_takenRows.cend()) {
        const int row = *taken;
        const int keyCol = shown.ColIndex(col::Key);
        if (keyCol >= 0 && row >= 1 && row < shown.Rows()
            && RecordColumnIndex::folded(QString::fromUtf8(shown.cellView(row, keyCol))) == folded)
            return row;
    }
    return m_keys.firstrow(shown, key);
}

void InvoiceRun::tookRow(int row)
{
    const Grid& shown = fromgrid();
    const int keyCol = shown.ColIndex(col::Key);
    if (keyCol < 0 || row < 1 || row >= shown.Rows())
        return;
    const QString folded = RecordColumnIndex::folded(QString::fromUtf8(shown.cellView(row, keyCol)));
    if (!folded.isEmpty())
        m_takenRows.insert(folded, row);
}

std::vector<int> InvoiceRun::rowsofnumber(const QString& number)
{
    return m_numbers.rows(fromgrid(), number);
}

void InvoiceRun::rowchanged(int row)
{
    m_keys.rowchanged(fromgrid(), row);
    m_numbers.rowchanged(fromgrid(), row);
}

void InvoiceRun::plan(const QString& key, const QString& folderKey)
{
    const QString folded = RecordColumnIndex::folded(key);
    if (folded.isEmpty())
        return;
    const auto it = m_moveOfKey.constFind(folded);
    // A record without a plan that is to stay needs no entry. One planned earlier keeps its entry
    // with an empty folder, so that the list on disk can be corrected.
    if (it == m_moveOfKey.cend() && folderKey.isEmpty())
        return;
    const size_t index = it == m_moveOfKey.cend() ? m_moves.size() : *it;
    if (it == m_moveOfKey.cend()) {
        m_moveOfKey.insert(folded, index);
        m_moves.push_back({key, QString()});
    }
    Move& move = m_moves[index];
    if (move.folderKey == folderKey)
        return;
    // Counts the change only: a first folder adds 1, a change from one folder to another adds 0,
    // and going back to none takes 1 away.
    m_liveMoves += (folderKey.isEmpty() ? 0 : 1) - (move.folderKey.isEmpty() ? 0 : 1);
    move.folderKey = folderKey;
    // The flag keeps a move in m_unnoted once, however often its folder changes between two
    // writes.
    if (!move.unnoted) {
        move.unnoted = true;
        m_unnoted.push_back(index);
    }
}

QString InvoiceRun::plannedfolder(const QString& key) const
{
    const auto it = m_moveOfKey.constFind(RecordColumnIndex::folded(key));
    return it == m_moveOfKey.cend() ? QString() : m_moves[*it].folderKey;
}

bool InvoiceRun::noteowedmoves(QString& why)
{
    if (m_unnoted.empty())
        return true;
    try {
        if (m_liveMoves == 0) {
            writeowedmoves({});   // nothing is owed: no list
        } else if (m_owedWritten) {
            // Only what this invoice changed: a run's notes cost its invoices, not their square.
            std::vector<OwedMove> changed;
            // A record that now stays is appended too, with an empty folder, as its earlier entry
            // is already on disk.
            for (size_t index : m_unnoted)
                changed.push_back({m_moves[index].key, m_moves[index].folderKey});
            appendowedmoves(changed);
        } else {
            OwedMoves owed{m_shownKey, {}};
            for (const Move& move : m_moves) {
                if (!move.folderKey.isEmpty())
                    owed.moves.push_back({move.key, move.folderKey});
            }
            writeowedmoves(owed);
        }
    } catch (const TableFileError& e) {
        // Leaving before the flags are cleared keeps these moves unnoted, so the next call tries
        // them again.
        why = e.message();
        return false;
    }
    // After an emptied list this is false, so the next planned move writes a whole new list, with
    // the shown folder's key, instead of appending.
    m_owedWritten = m_liveMoves > 0;
    for (size_t index : m_unnoted)
        m_moves[index].unnoted = false;
    m_unnoted.clear();
    return true;
}

void InvoiceRun::savefailed(const QString& why)
{
    if (m_askedAfterFailure || m_ending)
        return;
    // Set before the question is put, so that another save failing while it is open does not ask a
    // second time.
    m_askedAfterFailure = true;
    if (m_askStop && m_askStop(why)) {
        m_stopped = true;
        g().dialogcancelled = true;
    }
}

std::optional<Failure> InvoiceRun::commit()
{
    if (m_committed)
        return std::nullopt;
    // Set before any work, so a second call does nothing and answers no failure, even when the
    // first one failed.
    m_committed = true;
    std::vector<std::pair<QString, QStringList>> targets;
    for (const Move& move : m_moves) {
        if (move.folderKey.isEmpty())
            continue;
        // Twins ("Paid" and "paid") are one folder: one load, one write.
        const auto same = std::find_if(targets.begin(), targets.end(), [&move](const auto& target) {
            return samefolderfile(target.first, move.folderKey);
        });
        if (same == targets.end())
            targets.push_back({move.folderKey, {move.key}});
        else
            same->second.append(move.key);
    }
    if (!targets.empty())
        windowstate().status.setText(QStringLiteral("Moving Records to their New Folders..."));
    // Each record leaves from the row its invoice wrote it back to: the folder is not indexed whole
    // for the run's few records.
    const auto rowOfKey = [this](const QString& key) { return rowofkey(key); };
    // Records leaving for one target shift the rows below them. The look-up stays right for the
    // next target because rowofkey checks the key in the cell and the index is built again once
    // the grid has fewer rows.
    for (const auto& [target, keys] : targets)
        moverecordstofolder(m_shownKey, target, keys, rowOfKey);
    // Row numbers gathered during the run no longer hold after the moves, so later look-ups must
    // start afresh.
    m_keys.reset();
    m_numbers.reset();
    m_takenRows.clear();
    // The caller tells a shown folder that cannot be written, once; whatever follows it (letters
    // forgotten as written back) must not take it for stored.
    std::optional<Failure> unsaved;
    // The shown folder has to be on disk before the list is emptied: returning here leaves the
    // list as it is, with its moves still to be finished.
    if (!saveFolderIfChanged(m_shownKey, unsaved)) {
        m_shownUnsaved = true;
        return unsaved;
    }
    // What could not move was told and stays in the shown folder: nothing is owed any more.
    if (m_owedWritten) {
        try {
            writeowedmoves({});
        } catch (const TableFileError& e) {
            return Failure::inFailureBox(75, e.message(), QStringLiteral("Error Saving Data"));
        }
    }
    return std::nullopt;
}

} // namespace bm
