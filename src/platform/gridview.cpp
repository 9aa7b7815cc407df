#include "platform/gridview.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

namespace bm {

namespace gridview_detail {
int gridMouseButtonCode(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) | (buttons & Qt::MiddleButton ? 4 : 0);
}

int gridShiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
}
} // namespace gridview_detail

namespace gvd = gridview_detail;

int twipsToPixels(Twips length)
{
    return length.toPixels(screenDpi());
}

Twips pixelsToTwips(int pixels)
{
    return Twips::fromPixels(pixels, screenDpi());
}

GridView::GridView(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    setWordWrap(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &GridView::onHeaderClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &GridView::onSectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &GridView::onSectionMoved);
    setMouseTracking(true);
}

void GridView::setGrid(Grid* grid)
{
    if (m_grid)
        disconnect(m_grid, nullptr, this, nullptr);
    m_grid = grid;
    setModel(grid);
    if (!grid)
        return;
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &GridView::onViewSelectionChanged);
    connect(grid, &Grid::selectionChanged, this, &GridView::onGridSelectionChanged);
    connect(grid, &Grid::layoutSettingsChanged, this, &GridView::applyColumnLayout);
    connect(grid, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnLayout();
        onGridSelectionChanged();
    });
    applyColumnLayout();
    onGridSelectionChanged();
}

void GridView::applyColumnLayout()
{
    if (!m_grid)
        return;
    m_applyingLayout = true;
    for (int c = 0; c < m_grid->Cols(); ++c) {
        const Twips width = m_grid->ColWidth(c);
        if (isColumnHidden(c) != (width == Twips(0)))
            setColumnHidden(c, width == Twips(0));
        if (width > Twips(0) && columnWidth(c) != twipsToPixels(width))
            setColumnWidth(c, twipsToPixels(width));
    }
    const int fixed = m_grid->FixedRows();
    const int defaultHeight = verticalHeader()->defaultSectionSize();
    for (int r = fixed; r < m_grid->Rows(); ++r) {
        const Twips height = m_grid->RowHeight(r);
        const int viewRow = r - fixed;
        if (isRowHidden(viewRow) != (height == Twips(0)))
            setRowHidden(viewRow, height == Twips(0));
        const int pixels = height > Twips(0) ? twipsToPixels(height) : defaultHeight;
        if (height != Twips(0) && rowHeight(viewRow) != pixels)
            setRowHeight(viewRow, pixels);
    }
    m_applyingLayout = false;
}

int GridView::TopRow() const
{
    const int viewRow = rowAt(0);
    return m_grid ? (viewRow < 0 ? m_grid->FixedRows() : viewRow + m_grid->FixedRows()) : 0;
}

void GridView::setTopRow(int row)
{
    if (!m_grid)
        return;
    const QModelIndex i = model()->index(row - m_grid->FixedRows(), 0);
    if (i.isValid())
        scrollTo(i, QAbstractItemView::PositionAtTop);
}

int GridView::BottomRow() const
{
    int viewRow = rowAt(viewport()->height() - 1);
    if (viewRow < 0)
        viewRow = model() ? model()->rowCount() - 1 : 0;
    return m_grid ? viewRow + m_grid->FixedRows() : 0;
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    Q_EMIT MouseDown(gvd::gridMouseButtonCode(event->button()), gvd::gridShiftCode(event->modifiers()),
                     pixelsToTwips(p.x()).count(), pixelsToTwips(p.y()).count());
    QTableView::mousePressEvent(event);
    const QModelIndex i = indexAt(p);
    if (m_grid && i.isValid()) {
        m_grid->setCol(i.column());
    }
    Q_EMIT Click();
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    Q_EMIT DblClick();
}

void GridView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    Q_EMIT MouseMove(gvd::gridMouseButtonCode(event->buttons()), gvd::gridShiftCode(event->modifiers()),
                     pixelsToTwips(p.x()).count(), pixelsToTwips(p.y()).count());
    QTableView::mouseMoveEvent(event);
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!m_grid || !index.isValid() || !(m_grid->flags(index) & Qt::ItemIsEditable))
        return QTableView::edit(index, trigger, event);
    if (trigger == QAbstractItemView::NoEditTriggers || !(editTriggers() & trigger))
        return QTableView::edit(index, trigger, event);
    bool cancel = false;
    Q_EMIT BeforeEdit(index.row() + m_grid->FixedRows(), index.column(), cancel);
    if (cancel)
        return false;
    m_editing = index;
    return QTableView::edit(index, trigger, event);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    if (m_grid && m_editing.isValid()) {
        const QModelIndex done = m_editing;
        m_editing = {};
        Q_EMIT AfterEdit(done.row() + m_grid->FixedRows(), done.column());
    }
}

void GridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    Q_EMIT AfterScroll();
}

void GridView::onViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (!m_grid || m_syncing)
        return;
    m_syncing = true;
    const int fixed = m_grid->FixedRows();
    {
        // One selectionChanged from the grid for the whole change; this view ignores it (m_syncing).
        const Grid::UpdateGuard guard(*m_grid);
        for (const QItemSelectionRange& range : deselected) {
            for (int r = range.top(); r <= range.bottom(); ++r) {
                if (r + fixed < m_grid->Rows() && !selectionModel()->rowIntersectsSelection(r, {}))
                    m_grid->setIsSelected(r + fixed, false);
            }
        }
        // Rows newly selected are added in this order, so the grid keeps the order of the clicks.
        for (const QItemSelectionRange& range : selected) {
            for (int r = range.top(); r <= range.bottom(); ++r) {
                if (r + fixed < m_grid->Rows())
                    m_grid->setIsSelected(r + fixed, true);
            }
        }
        const QModelIndex current = currentIndex();
        if (current.isValid())
            m_grid->setRow(current.row() + fixed);
    }
    m_syncing = false;
    Q_EMIT SelChange();
}

void GridView::onGridSelectionChanged()
{
    if (!m_grid || m_syncing || !selectionModel())
        return;
    m_syncing = true;
    QItemSelection selection;
    const int fixed = m_grid->FixedRows();
    const int lastCol = model()->columnCount() - 1;
    const std::vector<int> rows = m_grid->selectedRowsTopDown();
    // Runs of neighbouring rows become one range: selecting all of 100,000 rows stays one range.
    for (size_t i = 0; i < rows.size() && lastCol >= 0;) {
        if (rows[i] < fixed) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(model()->index(rows[i] - fixed, 0), model()->index(rows[j] - fixed, lastCol));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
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
    // A handler may also answer with the order "none", which leaves the rows as they are.
    if (cancel || order == static_cast<int>(SortOrder::None))
        return;
    m_grid->setCol(section);
    m_grid->Sort(section, static_cast<SortOrder>(order));
    m_lastSortCol = section;
    m_lastSortOrder = order;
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
}

void GridView::onSectionResized(int section, int, int newSize)
{
    if (!m_grid || m_applyingLayout || section >= m_grid->Cols())
        return;
    m_grid->setColWidth(section, pixelsToTwips(newSize));
    Q_EMIT AfterUserResize(-1, section);
}

} // namespace bm
