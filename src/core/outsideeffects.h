#pragma once

#include "platform/grid.h"
#include "platform/savefile.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <concepts>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace bm {

// The journals of what a run makes happen outside the program (a letter or an offer sent, feedback
// left, an item listed, a payment applied): each effect is written down durably before the run's
// next step, so that a run stopped at any moment and started again never does it twice. Every
// journal keeps the file its first version wrote, byte for byte; a codec reads and writes it.

// Where one effect stands.
enum class EffectState {
    Planned,    // about to be asked of the service: nothing can have happened yet
    Sent,       // asked of the service, its answer not known: it may have happened
    Confirmed,  // the service did it (or the program applied it)
};

// How a journal's file is written.
enum class EffectFile {
    Table,         // a table file, one row an entry and one entry a key, replaced in place; written whole, atomically
    RewrittenLog,  // lines added at the end, the last of a key holds; the file written whole, atomically
    AppendedLog,   // lines added at the end, the last of a key holds; each line appended and synced
};

// What a table journal does with a file that is no journal of its kind.
enum class DamagedJournal {
    KeptAside,  // kept aside under a new name (never written over), and the journal starts empty
    Refused,    // TableFileError(Damaged): the caller decides
};

// A codec describes one journal's file: its entry, the file's kind, an entry's key (an empty one
// matches nothing) and state; a log's codec writes one entry as a line ending in its line end and
// reads the entries of a file's whole lines; a table's names its columns (the key row), an entry's
// cells in their order and the entry of such cells, and what is done with a file that is no
// journal of its kind.
template <class Codec>
concept EffectCodecBase = requires(const typename Codec::Entry& entry) {
    { Codec::kFile } -> std::convertible_to<EffectFile>;
    { Codec::key(entry) } -> std::convertible_to<QString>;
    { Codec::state(entry) } -> std::convertible_to<EffectState>;
};
template <class Codec>
concept EffectLogCodec = EffectCodecBase<Codec> && (Codec::kFile != EffectFile::Table)
                         && requires(const typename Codec::Entry& entry, const QByteArray& bytes) {
                                { Codec::line(entry) } -> std::convertible_to<QByteArray>;
                                { Codec::parse(bytes) } -> std::convertible_to<std::vector<typename Codec::Entry>>;
                            };
template <class Codec>
concept EffectTableCodec = EffectCodecBase<Codec> && (Codec::kFile == EffectFile::Table)
                           && requires(const typename Codec::Entry& entry, const QStringList& cells) {
                                  { Codec::kDamaged } -> std::convertible_to<DamagedJournal>;
                                  { Codec::columns() } -> std::convertible_to<QStringList>;
                                  { Codec::cells(entry) } -> std::convertible_to<QStringList>;
                                  { Codec::entry(cells) } -> std::convertible_to<typename Codec::Entry>;
                              };
template <class Codec>
concept EffectCodec = EffectLogCodec<Codec> || EffectTableCodec<Codec>;

namespace outsideeffects_detail {
// The file's bytes; none when there is no file. Throws TableFileError(Unreadable).
QByteArray readJournalBytes(const QString& path);
// Written whole and atomically, its folder made first. Throws TableFileError(Unwritable).
void writeJournalBytes(const QString& path, const QByteArray& bytes);
// The file opened for appending (its folder made first); a last line an earlier program left
// unfinished is ended first, so that it stays a line of its own and never swallows the next one.
std::unique_ptr<AppendFile> openJournalLog(const QString& path);
// Removed, and its folder synced so that the removal lasts. Throws TableFileError(Unwritable).
void removeJournalFile(const QString& path);
// The table journal's grid: its key row alone when there is no file. A file without the columns
// (or no table file) is kept aside or refused as `damaged` says.
void loadJournalTable(const QString& path, const QStringList& columns, DamagedJournal damaged, Grid& grid);
void saveJournalTable(const QString& path, const Grid& grid);
} // namespace outsideeffects_detail

template <EffectCodec Codec>
class EffectJournal
{
public:
    using Entry = typename Codec::Entry;

    explicit EffectJournal(QString path)
        : m_path(std::move(path))
    {
    }

    const QString& path() const { return m_path; }

    // Every entry, in file order; none when there is no file. Throws TableFileError.
    std::vector<Entry> entries() const
    {
        if constexpr (Codec::kFile == EffectFile::Table) {
            Grid grid;
            loadTable(grid);
            std::vector<Entry> out;
            for (int row = 1; row < grid.Rows(); ++row)
                out.push_back(Codec::entry(rowCells(grid, row)));
            return out;
        } else {
            return Codec::parse(outsideeffects_detail::readJournalBytes(m_path));
        }
    }

    // The entry of the key that holds (a log's last); none for an empty key.
    std::optional<Entry> find(const QString& key) const
    {
        std::optional<Entry> found;
        if (key.isEmpty())
            return found;
        for (Entry& e : entries())
            if (Codec::key(e) == key)
                found = std::move(e);
        return found;
    }

    // The recovery step: the entry that holds of every key that was sent and not confirmed, for
    // the caller to settle (ask the service, or send the same request again).
    std::vector<Entry> unsettled() const { return unsettledOf(entries()); }
    static std::vector<Entry> unsettledOf(const std::vector<Entry>& all)
    {
        std::vector<Entry> open;
        for (const Entry& e : all) {
            const QString key = Codec::key(e);
            if (!key.isEmpty())
                std::erase_if(open, [&key](const Entry& o) { return Codec::key(o) == key; });
            if (Codec::state(e) == EffectState::Sent)
                open.push_back(e);
        }
        return open;
    }

    // Records an entry, on the disk before this returns (an appended log's as `sync` says). A table
    // replaces the entry of the same key. Throws TableFileError.
    void record(const Entry& entry, AppendFile::Sync sync = AppendFile::Sync::Now)
    {
        if constexpr (Codec::kFile == EffectFile::Table) {
            Grid grid;
            loadTable(grid);
            const QString key = Codec::key(entry);
            int row = 1;
            while (row < grid.Rows() && (key.isEmpty() || Codec::key(Codec::entry(rowCells(grid, row))) != key))
                ++row;
            if (row == grid.Rows())
                grid.setRows(row + 1);
            const QStringList cells = Codec::cells(entry);
            const QStringList columns = Codec::columns();
            for (int c = 0; c < columns.size(); ++c)
                grid.setText(row, columns.at(c), cells.at(c));
            outsideeffects_detail::saveJournalTable(m_path, grid);
        } else if constexpr (Codec::kFile == EffectFile::RewrittenLog) {
            const QByteArray line = Codec::line(entry);
            outsideeffects_detail::writeJournalBytes(m_path, outsideeffects_detail::readJournalBytes(m_path) + line);
        } else {
            const QByteArray line = Codec::line(entry);
            if (!m_log)
                m_log = outsideeffects_detail::openJournalLog(m_path);
            m_log->append(line.constData(), line.size(), sync);
        }
    }

    // The appends of an appended log on the disk (a sync running beside waited for, a line that
    // waits for the next one synced); nothing when there is no file. Throws TableFileError.
    void sync()
    {
        if (!m_log) {
            if (!QFileInfo::exists(m_path))
                return;
            m_log = std::make_unique<AppendFile>(m_path);
        }
        m_log->append(nullptr, 0, AppendFile::Sync::Now);
    }

    // Waits for an appended log's sync running beside; throws TableFileError when it failed.
    void settle()
    {
        if (m_log)
            m_log->settle();
    }

    // Forgets the entries `forget` answers true for (a table's other rows stay as the file holds
    // them); nothing is written when none. Throws TableFileError.
    template <class Pred>
    void forget(Pred forget)
    {
        if (!QFileInfo::exists(m_path))
            return;
        if constexpr (Codec::kFile == EffectFile::Table) {
            Grid grid;
            loadTable(grid);
            bool removed = false;
            for (int row = grid.Rows() - 1; row >= 1; --row) {
                if (forget(Codec::entry(rowCells(grid, row)))) {
                    grid.RemoveItem(row);
                    removed = true;
                }
            }
            if (removed)
                outsideeffects_detail::saveJournalTable(m_path, grid);
        } else {
            std::vector<Entry> all = entries();
            if (std::erase_if(all, forget) > 0)
                rewrite(all);
        }
    }

    // A log written again with exactly these entries, or removed when none is left. Throws
    // TableFileError.
    void rewrite(const std::vector<Entry>& kept)
    {
        static_assert(Codec::kFile != EffectFile::Table, "a table changes row by row");
        m_log.reset();
        if (kept.empty()) {
            outsideeffects_detail::removeJournalFile(m_path);
            return;
        }
        QByteArray bytes;
        for (const Entry& e : kept)
            bytes += Codec::line(e);
        outsideeffects_detail::writeJournalBytes(m_path, bytes);
    }

private:
    void loadTable(Grid& grid) const
    {
        outsideeffects_detail::loadJournalTable(m_path, Codec::columns(), Codec::kDamaged, grid);
    }
    static QStringList rowCells(const Grid& grid, int row)
    {
        QStringList cells;
        for (const QString& column : Codec::columns())
            cells.append(grid.text(row, column));
        return cells;
    }

    QString m_path;
    std::unique_ptr<AppendFile> m_log;   // an appended log's file, open from its first record on
};

} // namespace bm
