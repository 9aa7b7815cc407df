/*
 * Works out how a grid's cells are painted, laying the looks its rules give over the grid's own
 * formatting. look() starts from the grid's colours, picture and bold, then asks rowLook(), which
 * runs the rules over a row once and keeps the result in m_rows. The grid's change signals and
 * changes to the rules drop the kept looks and emit rowsChanged() or allChanged(), so a view that
 * repaints on them gets fresh ones.
 */
#include "mainwindow/griddecoration.h"

#include "platform/grid.h"

#include <exception>

namespace bm {

namespace griddecoration_detail {

// Looks kept at most: scrolling through a large folder must not keep a look for every row it passed.
constexpr int kMaxKeptRows = 2048;

} // namespace griddecoration_detail

// Searches without adding, where cell() would create an entry. The pointer goes into the hash, so
// it holds only until cell() next adds a column.
const CellLook* RowLook::cellAt(int col) const
{
    const auto it = m_cells.constFind(col);
    return it == m_cells.cend() ? nullptr : &*it;
}

GridDecoration::GridDecoration(Grid& grid, QObject* parent)
    : QObject(parent)
    , m_grid(grid)
{
    // Every way the grid tells its views about a change. A change of one cell can change the look
    // of its whole row; anything that moves, adds or removes rows or columns changes them all.
    connect(&grid, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Model rows leave out the fixed rows that grid rows count: with one fixed row,
                // model row 0 is grid row 1.
                forgetRows(topLeft.row() + m_grid.FixedRows(), bottomRight.row() + m_grid.FixedRows());
            });
    connect(&grid, &QAbstractItemModel::modelReset, this, &GridDecoration::forgetAll);
    connect(&grid, &QAbstractItemModel::layoutChanged, this, &GridDecoration::forgetAll);
    connect(&grid, &QAbstractItemModel::rowsInserted, this, &GridDecoration::forgetAll);
    connect(&grid, &QAbstractItemModel::rowsRemoved, this, &GridDecoration::forgetAll);
    connect(&grid, &QAbstractItemModel::rowsMoved, this, &GridDecoration::forgetAll);
    connect(&grid, &QAbstractItemModel::columnsInserted, this, &GridDecoration::forgetAll);
    connect(&grid, &QAbstractItemModel::columnsRemoved, this, &GridDecoration::forgetAll);
    connect(&grid, &QAbstractItemModel::columnsMoved, this, &GridDecoration::forgetAll);
}

void GridDecoration::addRule(const QString& name, DecorationRule rule)
{
    for (auto& [existing, r] : m_rules) {
        if (existing == name) {
            r = std::move(rule);
            invalidate();
            return;
        }
    }
    m_rules.emplace_back(name, std::move(rule));
    invalidate();
}

void GridDecoration::removeRule(const QString& name)
{
    std::erase_if(m_rules, [&](const auto& r) { return r.first == name; });
    invalidate();
}

QStringList GridDecoration::ruleNames() const
{
    QStringList names;
    for (const auto& r : m_rules)
        names.append(r.first);
    return names;
}

void GridDecoration::invalidate()
{
    forgetAll();
}

void GridDecoration::forgetRows(int first, int last)
{
    // Removed before the signal, so that a slot calling look() at once does not get the old look.
    for (int row = first; row <= last; ++row)
        m_rows.remove(row);
    Q_EMIT rowsChanged(first, last);
}

void GridDecoration::forgetAll()
{
    m_rows.clear();
    Q_EMIT allChanged();
}

const RowLook& GridDecoration::rowLook(int row) const
{
    const auto it = m_rows.constFind(row);
    if (it != m_rows.cend())
        return *it;
    // At the limit the whole store is emptied, not just its oldest row: the 2049th look starts it
    // afresh, and other rows are worked out again when next asked for.
    if (m_rows.size() >= griddecoration_detail::kMaxKeptRows)
        m_rows.clear();
    RowLook look;
    for (const auto& [name, rule] : m_rules) {
        // A rule that fails (a missing column key, a cell that is not a number) leaves the row as
        // the earlier rules made it, and the others still run.
        try {
            rule(m_grid, row, look);
        } catch (const std::exception&) {
        }
    }
    ++m_rowsWorkedOut;
    // The reference points into m_rows, so it holds only until the next insert or clear.
    return *m_rows.insert(row, std::move(look));
}

CellLook GridDecoration::look(int row, int col) const
{
    CellLook out;
    if (row < 0 || col < 0 || row >= m_grid.Rows() || col >= m_grid.Cols())
        return out;
    if (m_grid.hasCellExtras(row)) {
        out.fore = m_grid.CellForeColor(row, col);
        out.back = m_grid.CellBackColor(row, col);
        out.picture = m_grid.CellPicture(row, col);
        if (m_grid.CellFontBold(row, col))
            out.bold = true;
    }
    if (row < m_grid.FixedRows() || m_rules.empty())
        return out;
    const RowLook& rowLook = this->rowLook(row);
    if (rowLook.back.isValid())
        out.back = rowLook.back;
    if (const CellLook* cell = rowLook.cellAt(col)) {
        if (cell->fore.isValid())
            out.fore = cell->fore;
        if (cell->back.isValid())
            out.back = cell->back;
        if (!cell->picture.isNull()) {
            out.picture = cell->picture;
            out.place = cell->place;
        }
        // A rule may set false here and so undo the grid's bold; an empty value leaves it.
        if (cell->bold)
            out.bold = cell->bold;
    }
    return out;
}

QRect pictureRect(const QRect& cell, QSize picture, PicturePlace place, bool cellHasText)
{
    if (picture.isEmpty() || cell.isEmpty())
        return {};
    // A 32x16 picture in a 20x20 cell is bounded to 20x16, which differs, so it is scaled to
    // 20x10; one that fits is not enlarged.
    const QSize size =
        picture.boundedTo(cell.size()) == picture ? picture : picture.scaled(cell.size(), Qt::KeepAspectRatio);
    if (place == PicturePlace::Auto)
        place = cellHasText ? PicturePlace::Right : PicturePlace::Centre;
    const int top = cell.top() + (cell.height() - size.height()) / 2;
    // right() is the last pixel inside the cell, hence the + 1: with left 0 and width 100, a
    // picture 16 wide covers 84 to 99.
    const int left = place == PicturePlace::Right ? cell.right() + 1 - size.width()
                                                  : cell.left() + (cell.width() - size.width()) / 2;
    return {QPoint(left, top), size};
}

} // namespace bm
