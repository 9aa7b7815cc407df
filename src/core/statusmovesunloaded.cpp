#include "core/statusmoves.h"
#include "core/statusmovesdetail.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/keptfolderkeys.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace bm {
namespace statusmoves_detail {

// The keys of the records a move takes, as the target's key index compares them: whether a key of
// the target is one of them, for a move that reads the target's keys without loading it.
class MovedKeys
{
public:
    void reserve(size_t count) { m_keys.reserve(count); }
    // A moved record's key as the target will hold it; an empty key matches nothing and is left out.
    void add(QByteArrayView key)
    {
        if (!key.isEmpty())
            m_keys.push_back({TargetKeyIndex::hashOf(key), key});
    }
    // Once every key is added; false when two of the records share a key: the second would then be
    // written over the first.
    bool settle()
    {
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
        keys.reserve(keys.count() + m_keys.size());
        for (const auto& k : m_keys)
            keys.add(k.first);
    }
    static std::uint64_t hashOf(QByteArrayView key) { return TargetKeyIndex::hashOf(key); }

private:
    std::vector<std::pair<std::uint64_t, QByteArrayView>> m_keys;
};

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
// loaded to take the records. The keys have room for `adding` more, the records of the move reading them.
std::optional<KeptFolderKeys> readFolderKeys(const QString& path, size_t adding)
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
    keys.reserve(hashes.size() + adding);
    for (const std::uint64_t hash : hashes)
        keys.add(hash);
    return keys;
}

bool appendToUnloadedFolder(const std::vector<int>& selected, const QString& status, const QString& targetKey,
                            const QString& shownKey)
{
    Grid& from = fromgrid();
    if (holdsfolder(togrid(), targetKey))
        return false;   // its kept key index answers without reading anything
    const QString path = storedfolderfile(targetKey);
    if (path.isEmpty())
        return false;
    if (from.ColIndex(col::Key) < 0)
        return false;
    std::optional<KeptFolderKeys> kept = takeFolderKeys(path);
    if (!kept && (folderFileHasJournal(path) || !(kept = readFolderKeys(path, selected.size()))))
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
    Grid added;
    added.setCols(kept->cols);
    added.setRows(1);
    added.setPackedRow(0, kept->keyRow);
    added.setColKeysFromRow0();
    const int keyAdded = added.ColIndex(col::Key);
    if (keyAdded < 0)
        return false;
    const RecordRowCopy copier(from, added);
    if (!copier.problem().isEmpty())
        return false;

    // The records are copied and restamped before anything is enlisted: only their copies change,
    // so a move refused below leaves the shown folder as it was. Each copy's key is read while its
    // line is still in the cache from the restamp (a pass of its own over the moved rows met each
    // line cold), and the shown folder's followers (its kept totals, manual items and keys) count
    // each record out while the copy has just read its line: the removal would meet every line cold
    // again. Records counted out that stay (a move refused or failed) are counted in again.
    std::vector<int> moved;
    moved.reserve(selected.size());
    struct CountedOut {
        const Grid& from;
        const std::vector<int>& rows;
        bool removed = false;
        ~CountedOut()
        {
            if (!removed)
                from.rowsStayed(rows);
        }
    } countedOut{from, moved};
    MovedKeys moving;
    moving.reserve(selected.size());
    ProgressModel& progress = windowstate().progress;
    try {
        // Each record is restamped in its copy, not in the shown folder, which loses the row at
        // once: its line is spliced once, and the shown folder's kept counts see it leave once.
        added.setRows(1 + static_cast<int>(selected.size()));
        tableline::LineBlocks newLines;
        const Restamp restamp(added, status, &newLines);
        ProgressCount count(progress, static_cast<int>(selected.size()));
        for (size_t n = 0; n < selected.size(); ++n) {
            // The records ahead are asked of the memory while this one is copied and restamped.
            if (n + 2 < selected.size() && selected[n + 2] > 0 && selected[n + 2] < from.Rows())
                prefetchRowBytes(from.packedRow(selected[n + 2]), 1024);
            const int i = selected[n];
            const int row = static_cast<int>(moved.size()) + 1;
            copier.copy(row, i);
            restamp(row);
            moving.add(added.cellView(row, keyAdded));
            from.tellRowLeaving(i);
            moved.push_back(i);
            count.tell(row);
        }
    } catch (const std::exception&) {
        return false;
    }
    // Where this move gives way below, the loading move counts the same records again: the bar
    // stays where this one left it (ProgressCount) and empties once, before the move that goes ends.
    if (!moving.settle() || moving.anyMayBeIn(*kept))
        return false;

    // A refusal is told by the loading move that follows: this one tells no one.
    std::optional<Failure> untold;
    FolderChange move(QStringLiteral("moving records to another status"), untold);
    if (!move.enlist(from, shownKey))
        return false;
    from.removeRowsToldOf(moved);
    countedOut.removed = true;
    const FileStamp stamp = kept->stamp;
    const QByteArray digest = kept->digest;
    if (!move.commitAdding({&added, path, stamp, digest})) {
        move.rollback();
        return false;
    }
    progress.setValue(0);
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

} // namespace statusmoves_detail
} // namespace bm
