// What the views show of the grid: the cells' colours, bold type, pictures and check boxes, and the
// grid as a Qt item model (its data, edits, headers and flags).
#include "platform/grid.h"

#include <QFont>

#include <algorithm>

namespace bm {

// ---- display state and check boxes ---------------------------------------------------------

const Grid::CellExtra* Grid::extraAt(int row, int col) const
{
    if (row < 0 || row >= Rows())
        return nullptr;
    const auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        return nullptr;
    for (const auto& [c, extra] : side->extras) {
        if (c == col)
            return &extra;
    }
    return nullptr;
}

Grid::CellExtra& Grid::extraFor(int row, int col)
{
    checkCell(row, col);
    auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        side = std::make_unique<RowSide>();
    for (auto& [c, extra] : side->extras) {
        if (c == col)
            return extra;
    }
    return side->extras.emplace_back(col, CellExtra()).second;
}

QColor Grid::CellForeColor(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->fore : QColor();
}

void Grid::setCellForeColor(int row, int col, const QColor& color)
{
    checkCell(row, col);
    recordOther();
    extraFor(row, col).fore = color;
    changed(row, col);
}

QColor Grid::CellBackColor(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->back : QColor();
}

void Grid::setCellBackColor(int row, int col, const QColor& color)
{
    // A colour the cell has already is no change: clearing a column's colours (the refresh clears
    // every changed-bid mark) then makes no record of display state for each row that had none.
    checkCell(row, col);
    if (CellBackColor(row, col) == color)
        return;
    recordOther();
    extraFor(row, col).back = color;
    changed(row, col);
}

bool Grid::CellFontBold(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e && e->bold;
}

void Grid::setCellFontBold(int row, int col, bool bold)
{
    checkCell(row, col);
    recordOther();
    extraFor(row, col).bold = bold;
    changed(row, col);
}

QPixmap Grid::CellPicture(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->picture : QPixmap();
}

void Grid::setCellPicture(int row, int col, const QPixmap& picture)
{
    checkCell(row, col);
    recordOther();
    extraFor(row, col).picture = picture;
    changed(row, col);
}

void Grid::clearRowDecoration(int row)
{
    checkRow(row);
    auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        return;
    if (!side->extras.empty())
        recordOther();
    for (auto it = side->extras.begin(); it != side->extras.end();) {
        if (it->second.check == CellCheck::None) {
            it = side->extras.erase(it);
        } else {
            it->second.fore = QColor();
            it->second.back = QColor();
            it->second.picture = QPixmap();
            it->second.bold = false;
            ++it;
        }
    }
    structureChanged();
}

CellCheck Grid::CellChecked(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->check : CellCheck::None;
}

void Grid::setCellChecked(int row, int col, CellCheck state)
{
    recordOther();
    extraFor(row, col).check = state;
    contentChanged();
    // The file says where its check boxes are by row: a row list cannot move them.
    changesWhole();
    m_hasChecks = true;
    changed(row, col);
}

// ---- model ---------------------------------------------------------------------------------

int Grid::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max(Rows() - m_fixedRows, 0);
}

int Grid::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant Grid::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + m_fixedRows;
    const int col = index.column();
    if (row >= Rows() || col >= m_cols)
        return {};
    const CellExtra* e = extraAt(row, col);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return TextMatrix(row, col);
    case Qt::ForegroundRole:
        return (e && e->fore.isValid()) ? QVariant(e->fore) : QVariant();
    case Qt::BackgroundRole:
        return (e && e->back.isValid()) ? QVariant(e->back) : QVariant();
    case Qt::DecorationRole:
        return (e && !e->picture.isNull()) ? QVariant(e->picture) : QVariant();
    case Qt::FontRole:
        if (e && e->bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::CheckStateRole:
        if (!e || e->check == CellCheck::None)
            return {};
        return e->check == CellCheck::Checked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        const int code = static_cast<int>(m_colData[static_cast<size_t>(col)].align);
        if (code >= 0 && code <= 2)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (code >= 3 && code <= 5)
            return int(Qt::AlignCenter);
        if (code >= 6 && code <= 8)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

bool Grid::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const int row = index.row() + m_fixedRows;
    if (role == Qt::EditRole) {
        setTextMatrix(row, index.column(), value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole) {
        setCellChecked(row, index.column(),
                       value.toInt() == Qt::Checked ? CellCheck::Checked : CellCheck::Unchecked);
        return true;
    }
    return false;
}

QVariant Grid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || m_fixedRows <= 0 || Rows() <= 0 || section < 0 || section >= m_cols)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A column that shows a picture in its key row shows the picture alone: its key beside it
        // would take the narrow column's room and push the picture out of view.
        return CellPicture(0, section).isNull() ? TextMatrix(0, section) : QString();
    case Qt::DecorationRole: {
        // A key-row picture stands for a column that exists for its pictures.
        const QPixmap picture = CellPicture(0, section);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    case Qt::ForegroundRole: {
        const QColor fore = CellForeColor(0, section);
        return fore.isValid() ? QVariant(fore) : QVariant();
    }
    default:
        return {};
    }
}

Qt::ItemFlags Grid::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable)
        f |= Qt::ItemIsEditable;
    if (CellChecked(index.row() + m_fixedRows, index.column()) != CellCheck::None)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace bm
