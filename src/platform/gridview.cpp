#include "platform/gridview.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScreen>

namespace bm {

namespace {
double logicalDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}
} // namespace

int twipsToPixels(int twips)
{
    return static_cast<int>(twips * logicalDpi() / 1440.0 + 0.5);
}

int pixelsToTwips(int pixels)
{
    return static_cast<int>(pixels * 1440.0 / logicalDpi() + 0.5);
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
    connect(grid, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnLayout();
        onGridSelectionChanged();
    });
    applyColumnLayout();
}

void GridView::applyColumnLayout()
{
    if (!m_grid)
        return;
    m_applyingLayout = true;
    for (int c = 0; c < m_grid->Cols(); ++c) {
        const int width = m_grid->ColWidth(c);
        setColumnHidden(c, width == 0);
        if (width > 0)
            setColumnWidth(c, twipsToPixels(width));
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
    const int shift = (event->modifiers() & Qt::ShiftModifier ? 1 : 0)
        | (event->modifiers() & Qt::ControlModifier ? 2 : 0) | (event->modifiers() & Qt::AltModifier ? 4 : 0);
    const int button = event->button() == Qt::LeftButton ? 1 : (event->button() == Qt::RightButton ? 2 : 4);
    const QPoint p = event->position().toPoint();
    Q_EMIT MouseDown(button, shift, pixelsToTwips(p.x()), pixelsToTwips(p.y()));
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

void GridView::onViewSelectionChanged()
{
    if (!m_grid || m_syncing)
        return;
    m_syncing = true;
    const int fixed = m_grid->FixedRows();
    std::vector<char> wanted(static_cast<size_t>(m_grid->Rows()), 0);
    for (const QModelIndex& i : selectionModel()->selectedRows())
        wanted[static_cast<size_t>(i.row() + fixed)] = 1;
    {
        const QSignalBlocker block(m_grid);
        for (int r = fixed; r < m_grid->Rows(); ++r)
            m_grid->setIsSelected(r, wanted[static_cast<size_t>(r)] != 0);
    }
    const QModelIndex current = currentIndex();
    if (current.isValid())
        m_grid->setRow(current.row() + fixed);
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
    for (int r : m_grid->selectedRowsTopDown()) {
        if (r < fixed)
            continue;
        const QModelIndex left = model()->index(r - fixed, 0);
        const QModelIndex right = model()->index(r - fixed, model()->columnCount() - 1);
        selection.select(left, right);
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
    if (cancel)
        return;
    m_grid->Sort(section, static_cast<SortOrder>(order));
    m_lastSortCol = section;
    m_lastSortOrder = order;
    Q_EMIT AfterSort(section, order);
}

void GridView::onSectionResized(int section, int, int newSize)
{
    if (!m_grid || m_applyingLayout || section >= m_grid->Cols())
        return;
    m_grid->setColWidth(section, pixelsToTwips(newSize));
    Q_EMIT AfterUserResize(-1, section);
}

} // namespace bm
