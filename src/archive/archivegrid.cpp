#include "archive/archivegrid.h"

#include "core/columnlayoutfile.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordcolumnmap.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/resourcetable.h"
#include "core/windowstate.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/rowbytes.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <string>

namespace bm {

namespace archivegrid_detail {

constexpr Twips kKeyRowHeight = Twips(450);
// How far ahead a copy asks for the rows' bytes, and how much of each: a record's line is some
// hundreds of bytes.
constexpr size_t kRowsAhead = 8;
constexpr qsizetype kPrefetchedBytes = 512;

std::vector<ArchiveColumn> readColumns()
{
    std::vector<ArchiveColumn> columns;
    for (const QStringList& row :
         readResourceTable(QStringLiteral(":/archive/archivecolumns.tsv"), 2, QStringLiteral("archive columns"))) {
        const std::optional<DecimalNumber> width = wholeDecimal(row[1], NumberRule::Plain);
        if (!width)
            throw std::runtime_error("the archive column table holds a width that is no number");
        columns.push_back({row[0], Twips(static_cast<int>(width->rounded().value_or(0)))});
    }
    if (columns.size() != static_cast<size_t>(kRecordColumnCount))
        throw std::runtime_error("the archive column table does not hold every record column");
    return columns;
}

// A file about to be replaced is made writable first: the atomic save gives the new file the old
// one's permissions, and a month file or layout made read-only by hand is still to be written.
void makeWritable(const QString& path)
{
    QFile file(path);
    if (file.exists())
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
}

bool keyRowBlank(const Grid& grid)
{
    return grid.Rows() < 1 || grid.Cols() < 1 || grid.TextMatrix(0, 0).trimmed().isEmpty();
}

// A record key as the archive finds it again: letters compared without regard to case. Keys are
// the counter's numbers, short enough to be held without an allocation each; a key of other
// letters goes through Unicode case folding.
std::string foldedKey(QByteArrayView key)
{
    std::string folded(key.data(), static_cast<size_t>(key.size()));
    for (char& c : folded) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            const QByteArray unicode = QString::fromUtf8(key).toCaseFolded().toUtf8();
            return std::string(unicode.constData(), static_cast<size_t>(unicode.size()));
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return folded;
}

bool fitsAFreshArchive(const QByteArray& layout)
{
    Grid fresh;
    initarchivegrid(fresh);
    try {
        applycolumnlayouttext(fresh, layout);
        return true;
    } catch (const ColumnLayoutError&) {
        return false;
    }
}

} // namespace archivegrid_detail

namespace agd = archivegrid_detail;

Grid& archivegrid()
{
    static Grid grid;
    return grid;
}

const std::vector<ArchiveColumn>& archivecolumns()
{
    static const std::vector<ArchiveColumn> columns = agd::readColumns();
    return columns;
}

QString archivesetpath()
{
    return g().apppath + QStringLiteral("/Config/Archive_Set.cfg");
}

ArchiveLayoutError::ArchiveLayoutError(const QString& path, const QString& keptAs, const QString& detail)
    : std::runtime_error(detail.toStdString())
    , m_message(keptAs.isEmpty()
                    ? QStringLiteral("The archive's column layout %1 cannot be read (%2).")
                          .arg(QDir::toNativeSeparators(path), detail)
                    : QStringLiteral("The archive's column layout %1 cannot be read (%2); it was kept as %3 and "
                                     "the archive opens with its default columns from now on.")
                          .arg(QDir::toNativeSeparators(path), detail, QFileInfo(keptAs).fileName()))
{
}

ArchiveFailure archivefailure(const std::exception& e)
{
    if (const auto* file = dynamic_cast<const TableFileError*>(&e))
        return {tablefileerrornumber(*file), file->message()};
    if (const auto* layout = dynamic_cast<const ArchiveLayoutError*>(&e))
        return {62, layout->message()};
    return {5, QString::fromUtf8(e.what())};
}

void initarchivegrid(Grid& grid)
{
    Grid::UpdateGuard guard(grid);
    grid.Clear();
    grid.setRows(1);
    grid.setCols(kRecordColumnCount);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    grid.setEditable(false);
    setarchivecolumns(grid);
    setarchivewidths(grid);
    // The record grid's sort types and alignments, found by key: the view sorts dates as dates and
    // shows amounts on the right.
    applyFromGridColumnTypes(grid);
    applyFromGridAlignment(grid);
    grid.setRowHeight(0, agd::kKeyRowHeight);
}

void setarchivecolumns(Grid& grid)
{
    const std::vector<ArchiveColumn>& columns = archivecolumns();
    if (grid.Cols() < static_cast<int>(columns.size()))
        grid.setCols(static_cast<int>(columns.size()));
    if (grid.Rows() < 1)
        grid.setRows(1);
    for (size_t c = 0; c < columns.size(); ++c)
        grid.setTextMatrix(0, static_cast<int>(c), columns[c].key);
    setarchivecolkeys(grid);
}

void setarchivecolkeys(Grid& grid)
{
    grid.setColKeysFromRow0();
}

void setarchivewidths(Grid& grid)
{
    for (const ArchiveColumn& column : archivecolumns()) {
        const int col = grid.ColIndex(column.key);
        if (col >= 0)
            grid.setColWidth(col, column.width);
    }
}

int loadarchive(Grid& grid, const QString& path)
{
    int leftCol = 0;
    {
        Grid::UpdateGuard guard(grid);
        initarchivegrid(grid);
        if (QFileInfo::exists(path))
            grid.LoadGrid(path);
        try {
            leftCol = loadarchivecolumns(grid);
        } catch (const ColumnLayoutError& e) {
            throw TableFileError(TableFileError::Kind::Damaged, path,
                                 QStringLiteral("its columns are not the archive's (%1)").arg(QString::fromUtf8(e.what())));
        }
        setarchivecolkeys(grid);
        grid.setRowHeight(0, agd::kKeyRowHeight);
    }
    if (grid.Rows() > 1)
        windowstate().status.setText(QStringLiteral("Archive Data - %1 Records").arg(grid.Rows() - 1));
    doevents();
    return leftCol;
}

TableData readarchivemonth(const QString& path)
{
    return readTableFile(path);
}

void savearchive(const Grid& grid, const QString& path)
{
    agd::makeWritable(path);
    saveTableFile(path, grid);
}

int loadarchivecolumns(Grid& grid)
{
    const QString path = archivesetpath();
    if (!QFileInfo::exists(path))
        return 0;
    QByteArray text;
    try {
        text = readWholeFile(path);
    } catch (const TableFileError& e) {
        throw ArchiveLayoutError(path, keepDamagedFileAside(path), e.detail());
    }
    int leftCol = 0;
    try {
        leftCol = applycolumnlayouttext(grid, text);
    } catch (const ColumnLayoutError& e) {
        // A layout that a fresh archive takes is sound: the grid's columns are the odd ones, and the
        // seller's layout stays for every other month.
        if (agd::fitsAFreshArchive(text))
            throw;
        throw ArchiveLayoutError(path, keepDamagedFileAside(path), QString::fromUtf8(e.what()));
    }
    if (agd::keyRowBlank(grid))
        setarchivecolumns(grid);
    setarchivecolkeys(grid);
    return leftCol;
}

void savearchivecolumns(Grid& grid, int leftCol)
{
    if (agd::keyRowBlank(grid)) {
        setarchivecolumns(grid);
        return;
    }
    const QString path = archivesetpath();
    agd::makeWritable(path);
    writeFileIfChanged(path, columnlayouttext(grid, leftCol));
}

ArchiveRowCopy::ArchiveRowCopy(const Grid& from, Grid& to)
    : m_from(from)
    , m_to(to)
{
    const RecordColumnMap map(from, to, QStringLiteral("folder"), QStringLiteral("archive"));
    if (!map.problem().isEmpty())
        throw std::runtime_error(map.problem().toStdString());
    m_sourceOf = map.sourceOf();
    m_onlyRecordColumns = map.onlyRecordColumns();
    // Archive columns whose sources are neighbours in the same order are copied as one stretch of
    // the source line, tabs and all.
    for (size_t t = 0; t < m_sourceOf.size(); ++t) {
        if (!m_runs.empty() && m_sourceOf[t] == m_runs.back().last + 1)
            ++m_runs.back().last;
        else
            m_runs.push_back({m_sourceOf[t], m_sourceOf[t]});
    }
    m_fromKey = from.colIndexOf(col::Key);
    const int toKey = to.colIndexOf(col::Key);
    // Row 0 holds the keys.
    for (int r = 1; r < to.Rows(); ++r) {
        const QByteArrayView key = to.cellView(r, toKey);
        if (!key.isEmpty())
            m_rowOfKey.try_emplace(agd::foldedKey(key), r);
    }
}

// The archive row of a record's key: its key's, or the next row appended (`appended` counts them).
int ArchiveRowCopy::targetRow(QByteArrayView key, int& appended)
{
    if (key.isEmpty())
        return m_to.Rows() + appended++;
    // One look-up for both: no record is in row 0 (it holds the keys), so 0 is a key not met yet.
    int& known = m_rowOfKey[agd::foldedKey(key)];
    if (known == 0)
        known = m_to.Rows() + appended++;
    return known;
}

QByteArrayView ArchiveRowCopy::stretchOf(const std::vector<tableline::CellSpan>& cells, const Run& run)
{
    const tableline::CellSpan& first = cells[static_cast<size_t>(run.first)];
    const tableline::CellSpan& last = cells[static_cast<size_t>(run.last)];
    return {first.begin, last.begin + last.size - first.begin};
}

int ArchiveRowCopy::copy(int row)
{
    copy(std::vector<int>{row});
    const auto found = m_rowOfKey.find(agd::foldedKey(m_from.cellView(row, m_fromKey)));
    return found == m_rowOfKey.end() ? m_to.Rows() - 1 : found->second;
}

void ArchiveRowCopy::copy(const std::vector<int>& rows)
{
    const int cols = m_to.Cols();
    std::vector<int> targets;
    targets.reserve(rows.size());
    int appended = 0;
    if (!m_onlyRecordColumns) {
        // An archive with columns of its own keeps them: cell by cell, the rare case.
        for (int row : rows)
            targets.push_back(targetRow(m_from.cellView(row, m_fromKey), appended));
        Grid::UpdateGuard guard(m_to);
        m_to.setRows(m_to.Rows() + appended);
        for (size_t i = 0; i < rows.size(); ++i) {
            for (int t = 0; t < cols; ++t) {
                if (const int s = m_sourceOf[static_cast<size_t>(t)]; s >= 0)
                    m_to.setTextMatrix(targets[i], t, m_from.TextMatrix(rows[i], s));
            }
        }
        return;
    }
    // Every cell is moved as its line holds it (escapes and all), so nothing is read or written
    // through a conversion, and the new lines of all the records go into one block, in one pass
    // over the records (each line is split once). The cells are the source line's in another order,
    // so the source lines' sizes give the room the block needs.
    qsizetype room = 1;
    for (const int row : rows)
        room += m_from.packedRow(row).size() + cols;
    RowBlock block(room);
    m_rowOfKey.reserve(m_rowOfKey.size() + rows.size());
    std::vector<tableline::CellSpan> cells;
    std::vector<std::pair<qsizetype, qsizetype>> lines; // offset and size in the block
    lines.reserve(rows.size());
    qsizetype used = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + agd::kRowsAhead < rows.size())
            prefetchRowBytes(m_from.packedRow(rows[i + agd::kRowsAhead]), agd::kPrefetchedBytes);
        const RowBytes& line = m_from.packedRow(rows[i]);
        tableline::cellsOf(line, m_from.Cols(), cells);
        const tableline::CellSpan& key = cells[static_cast<size_t>(m_fromKey)];
        targets.push_back(key.escaped ? targetRow(tableline::unescaped(key), appended)
                                      : targetRow(key.written(), appended));
        qsizetype size = static_cast<qsizetype>(m_runs.size()) - 1;
        for (const Run& run : m_runs)
            size += stretchOf(cells, run).size();
        // A row of empty cells is the empty line: its cells hold nothing but the tabs between them
        // (or, read from the empty line, not even those).
        if (line.isEmpty() || size == cols - 1) {
            lines.emplace_back(used, 0);
            continue;
        }
        if (used + size > block.capacity())
            block.grow(std::max(block.capacity() * 2, used + size));
        char* w = block.data() + used;
        for (size_t k = 0; k < m_runs.size(); ++k) {
            if (k > 0)
                *w++ = '\t';
            const QByteArrayView stretch = stretchOf(cells, m_runs[k]);
            std::memcpy(w, stretch.data(), static_cast<size_t>(stretch.size()));
            w += stretch.size();
        }
        lines.emplace_back(used, size);
        used += size;
    }
    Grid::UpdateGuard guard(m_to);
    m_to.setRows(m_to.Rows() + appended);
    for (size_t i = 0; i < rows.size(); ++i)
        m_to.setPackedRow(targets[i], lines[i].second > 0 ? block.slice(lines[i].first, lines[i].second) : RowBytes());
}

void copyarchiverow(int row)
{
    ArchiveRowCopy(togrid(), archivegrid()).copy(row);
}

} // namespace bm
