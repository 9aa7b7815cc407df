#pragma once

#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "platform/twips.h"

#include <QByteArrayView>
#include <QString>

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace bm {

class Grid;

// The archive: completed records kept in one table file per calendar month of their "Status Date",
// \Archive\<year>\<Mmm>_Archive.dat, row 0 the 56 record keys in the order the file was saved in,
// every further row one record with all 56 cells as they stood in the record store. Readers find
// every column by its key. A month file holds at most one row per record key.

// The grid of the archive view (shown in the record grid's place while an archive month is open).
Grid& archivegrid();

// One column of a fresh archive grid: its key and default width (0 hides it).
struct ArchiveColumn {
    QString key;
    Twips width;
};
// ArchiveColumnOrder: the 56 columns of a fresh archive, "Status Date" first.
const std::vector<ArchiveColumn>& archivecolumns();

// \Config\Archive_Set.cfg, the archive grid's column layout (the full column layout file).
QString archivesetpath();

// A damaged Archive_Set.cfg: it has been kept aside (its name says where), so the next load of an
// archive goes on with the default layout.
class ArchiveLayoutError : public std::runtime_error
{
public:
    ArchiveLayoutError(const QString& path, const QString& keptAs, const QString& detail);
    // One sentence for the seller.
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The "Error #" number and description a failed archive step shows (a table file that cannot be read
// or written, a damaged layout, a column a grid lacks).
struct ArchiveFailure {
    int number = 5;
    QString description;
};
ArchiveFailure archivefailure(const std::exception& e);

// Each acts on the grid given (the archive grid, or the month grid archiving fills while the
// archive view keeps its own) and passes every failure on to its caller.

// An empty archive: the key row alone, with the default columns, widths, types and alignments, no
// frozen columns, the key row 450 twips high.
void initarchivegrid(Grid& grid);
// The 56 keys of ArchiveColumnOrder into the key row, then setarchivecolkeys.
void setarchivecolumns(Grid& grid);
// Every column's key from its key-row text.
void setarchivecolkeys(Grid& grid);
// The default width of every column, found by key; order and alignments stay.
void setarchivewidths(Grid& grid);

// Fills the grid from a month file (a missing file gives an empty archive), applies the archive's
// column layout (loadarchivecolumns) and keys the columns. When the month holds records the status
// line says "Archive Data - <n> Records". Lets the event loop run once. Answers the left column
// the layout asks for. Throws TableFileError for a file that is no whole table file (the grid is
// then an empty archive) or whose columns the archive's layout does not fit (the layout stays),
// ArchiveLayoutError for a damaged layout.
int loadarchive(Grid& grid, const QString& path);
// A month file's rows as the file holds them (row 0 its keys), for readers that only look at its
// records: no grid, no layout. Throws TableFileError for a file that is no whole table file.
TableData readarchivemonth(const QString& path);
// Writes the grid whole to `path`, atomically; a read-only file is replaced and writable afterwards.
// The year folder must exist. Throws TableFileError.
void savearchive(const Grid& grid, const QString& path);
// Applies Archive_Set.cfg to the grid when it exists, and answers the left column it gives (0
// without one); a blank key row gets the default keys; the columns are keyed from the key row.
// Throws ArchiveLayoutError when the file is damaged (kept aside), and ColumnLayoutError when a
// layout that fits a fresh archive does not fit the grid's columns (the file stays).
int loadarchivecolumns(Grid& grid);
// Writes Archive_Set.cfg from the grid: its columns in order with widths and alignments, its frozen
// columns and `leftCol`. A grid whose key row is blank writes nothing and gets the default keys.
void savearchivecolumns(Grid& grid, int leftCol);

// Copies records of a record grid into an archive grid, all 56 cells by key (the two grids' column
// orders may differ), nothing trimmed or converted. A record whose "Key" an archive row already
// holds (letters compared without regard to case) overwrites that row in its place; any other is
// appended. A record without a key is always appended: an empty key names no record. Throws
// std::runtime_error when either grid lacks a record column.
class ArchiveRowCopy
{
public:
    ArchiveRowCopy(const Grid& from, Grid& to);
    // Copies the record at `row` of the source grid; answers the archive row it went to.
    int copy(int row);
    // The same for many records, in their order (a month's records at once): their cells are
    // moved as the lines hold them, into one block for all of them.
    void copy(const std::vector<int>& rows);

private:
    // Source columns first..last, next to each other in the source and in the archive.
    struct Run {
        int first = 0;
        int last = 0;
    };
    // The run's cells as the source line holds them, with the tabs between them.
    static QByteArrayView stretchOf(const std::vector<tableline::CellSpan>& cells, const Run& run);
    int targetRow(QByteArrayView key, int& appended);

    const Grid& m_from;
    Grid& m_to;
    std::vector<int> m_sourceOf; // per archive column: the source column of its key, -1 for none
    std::vector<Run> m_runs;     // the archive's columns in order, as runs of source columns
    bool m_onlyRecordColumns = true;
    int m_fromKey = -1;
    std::unordered_map<std::string, int> m_rowOfKey; // case-folded key -> the first archive row holding it
};

// copyarchiverow: the record at `row` of togrid into the archive grid.
void copyarchiverow(int row);

} // namespace bm
