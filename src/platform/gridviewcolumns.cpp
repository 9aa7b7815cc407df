// The grid view's columns: the grid's widths and heights laid on the view, the columns' scales, the
// header's clicks and its moved and resized sections, and columns fitted to their texts.
#include "platform/gridview.h"
#include "platform/gridviewdetail.h"

#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>
#include <cmath>

namespace bm {

namespace gridview_detail {

// Widths (0 hides a column) and row heights (0 hides a row) of the grid on one of its views;
// columns from `shownCols` on are hidden there. The rows are walked only when `rows` says so;
// answers whether any row is hidden or of its own height.
bool applyGridLayout(QTableView& view, const GridView& owner, const Grid& grid, int shownCols, int defaultHeight,
                     bool rows)
{
    for (int c = 0; c < grid.Cols(); ++c) {
        const Twips width = grid.ColWidth(c);
        const bool hidden = width == Twips(0) || c >= shownCols;
        if (view.isColumnHidden(c) != hidden)
            view.setColumnHidden(c, hidden);
        const int pixels = owner.columnPixels(c, width);
        if (!hidden && view.columnWidth(c) != pixels)
            view.setColumnWidth(c, pixels);
    }
    if (!rows)
        return false;
    bool ownRows = false;
    const int fixed = grid.FixedRows();
    for (int r = fixed; r < grid.Rows(); ++r) {
        const Twips height = grid.RowHeight(r);
        const int viewRow = r - fixed;
        ownRows = ownRows || height != Grid::kDefaultRowHeight;
        if (view.isRowHidden(viewRow) != (height == Twips(0)))
            view.setRowHidden(viewRow, height == Twips(0));
        const int pixels = height > Twips(0) ? twipsToPixels(height) : defaultHeight;
        if (height != Twips(0) && view.rowHeight(viewRow) != pixels)
            view.setRowHeight(viewRow, pixels);
    }
    return ownRows;
}

// The header section's measure of a caption wrapped onto lines of its words: the section's own
// measure of it on one line, less that line, plus its widest word.
int wrappedcaptionwidth(const QHeaderView& header, int col, const QString& caption)
{
    QFont bold = header.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return header.sectionSizeHint(col) - metrics.horizontalAdvance(caption) + widest;
}

} // namespace gridview_detail

namespace gvd = gridview_detail;

void GridView::applyColumnLayout()
{
    if (!m_grid)
        return;
    m_applyingLayout = true;
    m_gridHasOwnRows =
        gvd::applyGridLayout(*this, *this, *m_grid, m_grid->Cols(), verticalHeader()->defaultSectionSize(), true);
    updateFrozenColumns();
    m_applyingLayout = false;
}

void GridView::setColumnScales(const QHash<QString, double>& scales)
{
    if (scales == m_columnScales)
        return;
    m_columnScales = scales;
    applyColumnLayout();
}

double GridView::columnScale(int col) const
{
    const double scale = m_grid ? m_columnScales.value(m_grid->ColKey(col), 1.0) : 1.0;
    return scale > 0 ? scale : 1.0;
}

int GridView::columnPixels(int col, Twips width) const
{
    return static_cast<int>(std::lround(width.count() * screenDpi() * columnScale(col) / 1440.0));
}

Twips GridView::columnTwips(int col, int pixels) const
{
    return Twips(static_cast<int>(std::lround(pixels * 1440.0 / (screenDpi() * columnScale(col)))));
}

int GridView::frozenCount() const
{
    return m_grid ? std::clamp(m_grid->FixedCols(), 0, m_grid->Cols()) : 0;
}

int GridView::frozenWidth() const
{
    int width = 0;
    for (int c = 0; c < frozenCount(); ++c) {
        if (!isColumnHidden(c))
            width += columnWidth(c);
    }
    return width;
}

void GridView::onHeaderClicked(int section)
{
    if (!m_grid)
        return;
    int order = (m_lastSortCol == section && m_lastSortOrder == static_cast<int>(SortOrder::GenericAscending))
        ? static_cast<int>(SortOrder::GenericDescending)
        : static_cast<int>(SortOrder::GenericAscending);
    bool cancel = false;
    Q_EMIT BeforeSort(section, order, cancel);
    // A handler may also answer with the order "none", which leaves the rows as they are. Either
    // way no column is in the order the header's arrow (which the click itself turned) would say.
    if (cancel || order == static_cast<int>(SortOrder::None)) {
        clearSortIndicator();
        return;
    }
    m_grid->setCol(section);
    m_sorting = true;
    m_grid->Sort(section, static_cast<SortOrder>(order));
    m_sorting = false;
    m_lastSortCol = section;
    m_lastSortOrder = order;
    showSortIndicator(section, static_cast<SortOrder>(order));
    Q_EMIT AfterSort(section, order);
}

void GridView::onSectionMoved(int logical, int oldVisual, int newVisual)
{
    if (!m_grid || m_movingSection)
        return;
    // The grid's own column order is the truth (files are saved in it and cells are found by key),
    // so a dragged column moves in the grid and the header goes back to showing it in grid order.
    m_movingSection = true;
    horizontalHeader()->moveSection(newVisual, oldVisual);
    m_movingSection = false;
    m_grid->moveCol(logical, newVisual);
    Q_EMIT AfterMoveColumn(logical, newVisual);
}

void GridView::onSectionResized(int section, int, int newSize)
{
    if (!m_grid || m_applyingLayout || section >= m_grid->Cols())
        return;
    m_grid->setColWidth(section, columnTwips(section, newSize));
    Q_EMIT AfterUserResize(-1, section);
}

QHash<QString, double> columnscalestohold(const GridView& view, const std::vector<std::pair<QString, Twips>>& columns,
                                          const QHash<QString, int>& leastWidths)
{
    const bool wraps = (int(view.horizontalHeader()->defaultAlignment()) & Qt::TextWordWrap) != 0;
    QHash<QString, double> scales;
    const QHeaderView& header = *view.horizontalHeader();
    const Grid* grid = view.grid();
    if (!grid)
        return scales;
    for (const auto& [key, width] : columns) {
        const int col = grid->ColIndex(key);
        // The width in pixels of the screen, unrounded, so that the scaled width rounds to no less
        // than what is needed.
        const double available = width.count() * screenDpi() / 1440.0;
        if (col < 0 || available <= 0)
            continue;
        // The header's own measure of the section: its caption in bold (the header shows the cell
        // cursor's column so), or a picture column's picture, with the section's margins. A hidden
        // section measures nothing.
        if (header.isSectionHidden(col)) {
            if (const double kept = view.columnScale(col); kept > 1.0)
                scales.insert(key, kept);
            continue;
        }
        const int caption = wraps ? gvd::wrappedcaptionwidth(header, col, grid->TextMatrix(0, col))
                                  : header.sectionSizeHint(col);
        const int needed = std::max(caption, leastWidths.value(key));
        if (needed > available)
            scales.insert(key, needed / available);
    }
    return scales;
}

void fitgridcolumns(GridView& view, Grid& grid)
{
    QFont bold = view.font();
    bold.setBold(true);
    const QFontMetrics metrics(view.font());
    const QFontMetrics boldmetrics(bold);
    // The cell's margins and the header's sort indicator.
    const int spare = 2 * metrics.averageCharWidth() + 12;
    for (int c = 0; c < grid.Cols(); ++c) {
        if (grid.ColWidth(c).count() <= 0)
            continue;
        int widest = 0;
        for (int r = 0; r < grid.Rows(); ++r) {
            const QPixmap picture = grid.CellPicture(r, c);
            const int beside = picture.isNull() ? 0 : picture.width() + 4;
            widest = std::max(widest, beside + (grid.CellFontBold(r, c) ? boldmetrics : metrics).horizontalAdvance(grid.TextMatrix(r, c)));
        }
        if (widest + spare > view.columnPixels(c, grid.ColWidth(c)))
            grid.setColWidth(c, view.columnTwips(c, widest + spare));
    }
    view.applyColumnLayout();
}

} // namespace bm
