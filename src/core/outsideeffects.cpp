/*
 * Gives the journals their file access: logs pass as raw bytes or through an append handle, tables
 * through a grid the caller owns. Nothing is remembered between calls, so each answer comes from
 * the disk as it then stands. Writers make the folder first, while a missing file reads as an
 * empty journal.
 */
#include "core/outsideeffects.h"

#include "core/helpers.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>

namespace bm::outsideeffects_detail {

namespace {

// Made to last: a journal of effects outside the program is no record at all if a power cut loses
// its folder.
void makeFolderOf(const QString& path)
{
    makeLastingFolder(QFileInfo(path).absolutePath());
}

void freshTable(const QStringList& columns, Grid& grid)
{
    grid.Clear();
    grid.setCols(static_cast<int>(columns.size()));
    grid.setRows(1);
    for (int c = 0; c < columns.size(); ++c)
        grid.setTextMatrix(0, c, columns.at(c));
    grid.setColKeysFromRow0();
}

bool holdsColumns(const Grid& grid, const QStringList& columns)
{
    // Only presence counts: extra columns or another order pass, as cells are reached by column
    // name.
    return std::all_of(columns.begin(), columns.end(), [&grid](const QString& c) { return grid.ColIndex(c) >= 0; });
}

} // namespace

QByteArray readJournalBytes(const QString& path)
{
    return QFileInfo::exists(path) ? readWholeFile(path) : QByteArray();
}

void writeJournalBytes(const QString& path, const QByteArray& bytes)
{
    makeFolderOf(path);
    writeFileAtomically(path, bytes);
}

std::unique_ptr<AppendFile> openJournalLog(const QString& path)
{
    makeFolderOf(path);
    bool unfinished = false;
    QFile before(path);
    // Checked before the append handle opens; a missing or empty file needs no line end. A file
    // ending in "ab" gets one, so the next record starts its own line.
    if (before.open(QIODevice::ReadOnly) && before.size() > 0 && before.seek(before.size() - 1)) {
        char last = 0;
        unfinished = before.getChar(&last) && last != '\n';
    }
    auto file = std::make_unique<AppendFile>(path);
    if (unfinished)
        file->append("\n", 1);
    return file;
}

void removeJournalFile(const QString& path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw TableFileError(TableFileError::Kind::Unwritable, path, QStringLiteral("the journal could not be removed"));
    syncFolder(QFileInfo(path).absolutePath());
}

void loadJournalTable(const QString& path, const QStringList& columns, DamagedJournal damaged, Grid& grid)
{
    freshTable(columns, grid);
    if (!QFileInfo::exists(path))
        return;
    try {
        grid.LoadGrid(path);
        grid.setColKeysFromRow0();
        if (grid.Rows() >= 1 && holdsColumns(grid, columns))
            return;
        // Caught just below and thrown on, since Refused holds there too.
        if (damaged == DamagedJournal::Refused)
            throw TableFileError(TableFileError::Kind::Damaged, path, QStringLiteral("the journal's columns are missing"));
    } catch (const TableFileError& e) {
        // An unreadable file is not a damaged one: going on would start an empty journal and
        // forget effects already sent.
        if (e.kind() != TableFileError::Kind::Damaged || damaged == DamagedJournal::Refused)
            throw;
    }
    // Never written over: what it holds may still be recovered by hand.
    keepDamagedFileAside(path);
    // The grid may still hold rows of the rejected file.
    freshTable(columns, grid);
}

void saveJournalTable(const QString& path, const Grid& grid)
{
    makeFolderOf(path);
    saveTableFile(path, grid);
}

} // namespace bm::outsideeffects_detail
