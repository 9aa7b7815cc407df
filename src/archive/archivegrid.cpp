#include "archive/archivegrid.h"

#include "core/columnlayoutfile.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/resourcetable.h"
#include "core/windowstate.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bm {

namespace archivegrid_detail {

constexpr Twips kKeyRowHeight = Twips(450);

std::vector<ArchiveColumn> readColumns()
{
    std::vector<ArchiveColumn> columns;
    for (const QStringList& row : readResourceTable(QStringLiteral(":/archive/archivecolumns.tsv"), 2,
                                                    QStringLiteral("archive columns"))) {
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
        leftCol = loadarchivecolumns(grid);
        setarchivecolkeys(grid);
        grid.setRowHeight(0, agd::kKeyRowHeight);
    }
    if (grid.Rows() > 1)
        windowstate().status.setText(QStringLiteral("Archive Data - %1 Records").arg(grid.Rows() - 1));
    doevents();
    return leftCol;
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
    int leftCol = 0;
    try {
        leftCol = applycolumnlayouttext(grid, readWholeFile(path));
    } catch (const ColumnLayoutError& e) {
        throw ArchiveLayoutError(path, keepDamagedFileAside(path), QString::fromUtf8(e.what()));
    } catch (const TableFileError& e) {
        throw ArchiveLayoutError(path, keepDamagedFileAside(path), e.detail());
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
    , m_sourceOf(static_cast<size_t>(std::max(to.Cols(), 0)), -1)
    , m_cells(m_sourceOf.size())
{
    for (const QString& key : SaleRecordKeys()) {
        const int t = to.ColIndex(key);
        const int s = from.ColIndex(key);
        if (t < 0 || s < 0)
            throw std::runtime_error(QStringLiteral("The %1 has no column \"%2\".")
                                         .arg(t < 0 ? QStringLiteral("archive") : QStringLiteral("folder"), key)
                                         .toStdString());
        m_sourceOf[static_cast<size_t>(t)] = s;
    }
    m_fromKey = from.colIndexOf(col::Key);
    const int toKey = to.colIndexOf(col::Key);
    // Row 0 holds the keys.
    for (int r = 1; r < to.Rows(); ++r) {
        const QString key = to.TextMatrix(r, toKey);
        if (!key.isEmpty() && !m_rowOfKey.contains(key.toCaseFolded()))
            m_rowOfKey.insert(key.toCaseFolded(), r);
    }
}

int ArchiveRowCopy::copy(int row)
{
    const QString key = m_from.TextMatrix(row, m_fromKey);
    int target = -1;
    if (!key.isEmpty())
        target = m_rowOfKey.value(key.toCaseFolded(), -1);
    if (target < 0) {
        m_to.setRows(m_to.Rows() + 1);
        target = m_to.Rows() - 1;
        if (!key.isEmpty())
            m_rowOfKey.insert(key.toCaseFolded(), target);
    }
    for (size_t t = 0; t < m_cells.size(); ++t) {
        const int s = m_sourceOf[t];
        // A column of the archive that is no record column keeps what its row holds.
        m_cells[t] = s < 0 ? m_to.cellView(target, static_cast<int>(t)) : m_from.cellView(row, s);
    }
    m_to.setRowCells(target, m_cells);
    return target;
}

void copyarchiverow(int row)
{
    ArchiveRowCopy(togrid(), archivegrid()).copy(row);
}

} // namespace bm
