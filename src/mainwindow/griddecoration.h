#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace bm {

class Grid;

// Where a cell's picture sits: centred (cells that exist for their picture), at the right edge and
// vertically centred (cells that also hold text), or chosen by the cell (centred when it holds no
// text, else at the right).
enum class PicturePlace { Auto, Centre, Right };

// How one cell is drawn. An invalid colour, a null picture or an empty bold leaves what lies under it.
struct CellLook {
    QColor fore;
    QColor back;
    QPixmap picture;
    PicturePlace place = PicturePlace::Auto;
    std::optional<bool> bold;
};

// What the decoration rules say about one record row: a background for the whole row and looks
// for single cells, which go over the row's background.
class RowLook
{
public:
    QColor back;
    CellLook& cell(int col) { return m_cells[col]; }
    const CellLook* cellAt(int col) const;
    bool isEmpty() const { return !back.isValid() && m_cells.isEmpty(); }

private:
    QHash<int, CellLook> m_cells;
};

// One rule of the record grid's decoration: reads the row's cells (and whatever else it needs) and
// says how the row looks. A rule never writes to the grid: decoration is worked out when a row is
// painted, so it follows every change of the grid without anyone asking for a redraw.
using DecorationRule = std::function<void(const Grid& grid, int row, RowLook& look)>;

// The decoration of a record grid: its rules, and the look of each row worked out from them once
// and kept until the grid says the row changed (a cell's data changed, or a reset, which is what a
// Grid::UpdateGuard turns a batch of changes into). Only the rows that are painted are worked out,
// so the cost follows the rows in view, not the size of the folder.
class GridDecoration : public QObject
{
    Q_OBJECT

public:
    explicit GridDecoration(Grid& grid, QObject* parent = nullptr);

    Grid& grid() const { return m_grid; }
    // Rules run in the order added; a later rule's look goes over an earlier one's. Adding a rule
    // under a name already there replaces it in its place.
    void addRule(const QString& name, DecorationRule rule);
    void removeRule(const QString& name);
    QStringList ruleNames() const;

    // The cell as it is painted: the grid's own formatting of the cell (colours, picture, bold), the
    // rules' row background over it, then the rules' look of the cell. Rows above the fixed rows
    // (the key row) and cells outside the grid have the grid's own formatting only.
    CellLook look(int row, int col) const;
    // Something a rule reads outside the grid changed (a colour table): every row is worked out again.
    void invalidate();

    // How many row looks were worked out since the decoration was made (a row is worked out again
    // only after the grid changed it).
    int rowsWorkedOut() const { return m_rowsWorkedOut; }

Q_SIGNALS:
    // The look of grid rows first..last may have changed: a view repaints the whole rows, since a
    // rule may colour the whole row for a change in one cell.
    void rowsChanged(int first, int last);
    // The look of any row may have changed.
    void allChanged();

private:
    const RowLook& rowLook(int row) const;
    void forgetRows(int first, int last);
    void forgetAll();

    Grid& m_grid;
    std::vector<std::pair<QString, DecorationRule>> m_rules;
    mutable QHash<int, RowLook> m_rows;
    mutable int m_rowsWorkedOut = 0;
};

// Where a picture of this size is drawn in a cell; a picture larger than the cell is scaled down
// to fit, keeping its proportions.
QRect pictureRect(const QRect& cell, QSize picture, PicturePlace place, bool cellHasText);

} // namespace bm
