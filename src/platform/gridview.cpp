// The grid view: a table view over a Grid that raises the grid control's events, with the frozen
// columns laid over its left edge; its sort arrow, and where it stands (LeftCol, TopRow).
#include "platform/gridview.h"
#include "platform/gridviewdetail.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

namespace bm {

namespace gridview_detail {

// Whether an editor is a child of this view's viewport: the views share one delegate, so each one
// hears of the other's editors committing and closing.
bool ownsEditor(const QAbstractItemView& view, const QWidget* editor)
{
    return editor && view.viewport()->isAncestorOf(editor);
}

// The frozen columns: a view over the same grid laid over the left edge of its GridView. It never
// scrolls sideways; it follows the owner's vertical scroll, selection, look and layout, and raises
// the owner's events for what the seller does on it.
class FrozenColumns : public QTableView
{
public:
    explicit FrozenColumns(GridView& owner)
        : QTableView(&owner)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("frozencolumns"));
        // The keys stay with the owner: a click here, and an editor here that closes, hand the focus
        // to it (a view without a focus policy would pass it on to the window's next control).
        setFocusPolicy(Qt::ClickFocus);
        setFocusProxy(&owner);
        setFrameStyle(QFrame::NoFrame);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setWordWrap(false);
        setMouseTracking(true);
        verticalHeader()->setVisible(false);
        horizontalHeader()->setSectionsClickable(true);
        horizontalHeader()->setSectionsMovable(false);
        horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
        horizontalHeader()->setTextElideMode(Qt::ElideRight);
        hide();
    }

    // What the owner's users set on it after it was made: the delegate that paints the decoration,
    // the alternate rows, the edit triggers, the grid lines, the row height, the narrowest column.
    void followOwner()
    {
        if (itemDelegate() != m_owner.itemDelegate())
            setItemDelegate(m_owner.itemDelegate());
        if (alternatingRowColors() != m_owner.alternatingRowColors())
            setAlternatingRowColors(m_owner.alternatingRowColors());
        if (editTriggers() != m_owner.editTriggers())
            setEditTriggers(m_owner.editTriggers());
        setShowGrid(m_owner.showGrid());
        setGridStyle(m_owner.gridStyle());
        if (verticalScrollMode() != m_owner.verticalScrollMode())
            setVerticalScrollMode(m_owner.verticalScrollMode());
        const int rowHeight = m_owner.verticalHeader()->defaultSectionSize();
        if (verticalHeader()->defaultSectionSize() != rowHeight)
            verticalHeader()->setDefaultSectionSize(rowHeight);
        // A frozen column is as narrow as the owner lets its own be, shown and dragged.
        const int narrowest = m_owner.horizontalHeader()->minimumSectionSize();
        if (horizontalHeader()->minimumSectionSize() != narrowest)
            horizontalHeader()->setMinimumSectionSize(narrowest);
        // The same arrow of the last sort, where the sorted column is a frozen one.
        const QHeaderView* own = m_owner.horizontalHeader();
        QHeaderView* header = horizontalHeader();
        if (header->isSortIndicatorShown() != own->isSortIndicatorShown())
            header->setSortIndicatorShown(own->isSortIndicatorShown());
        if (header->sortIndicatorSection() != own->sortIndicatorSection()
            || header->sortIndicatorOrder() != own->sortIndicatorOrder())
            header->setSortIndicator(own->sortIndicatorSection(), own->sortIndicatorOrder());
    }

    // An edit the owner was asked for on a frozen cell: the editor opens here, over the cell the
    // seller sees, instead of under this view.
    bool editForOwner(const QModelIndex& index, EditTrigger trigger, QEvent* event)
    {
        return edit(index, trigger, event);
    }

    // Only the rows scroll: a frozen column is always in view sideways.
    void scrollTo(const QModelIndex& index, ScrollHint hint) override
    {
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(0);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        followOwner();
        QTableView::paintEvent(event);
    }

    QPoint inOwnerViewport(const QPointF& point) const
    {
        return m_owner.viewport()->mapFrom(&m_owner, viewport()->mapTo(&m_owner, point.toPoint()));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        m_owner.raiseMouse(*event, inOwnerViewport(event->position()), true);
        m_owner.armRowDrag(*this, *event);
        QTableView::mousePressEvent(event);
        m_owner.setFocus(Qt::MouseFocusReason);
        m_owner.followChosenRow(*event, m_owner);
        m_owner.raiseClick(indexAt(event->position().toPoint()));
    }

    // While the owner gives this view the row a selection extends from, nothing is selected.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        return m_owner.m_givingAnchor ? QItemSelectionModel::NoUpdate : QTableView::selectionCommand(index, event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTableView::mouseDoubleClickEvent(event);
        Q_EMIT m_owner.DblClick();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_owner.raiseMouse(*event, inOwnerViewport(event->position()), false);
        if (!m_owner.followRowDrag(*this, *event))
            QTableView::mouseMoveEvent(event);
    }

    // The wheel scrolls the owner, which this view follows.
    void wheelEvent(QWheelEvent* event) override { QCoreApplication::sendEvent(m_owner.viewport(), event); }

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        return m_owner.askBeforeEdit(index, trigger) && QTableView::edit(index, trigger, event);
    }

    void commitData(QWidget* editor) override
    {
        if (ownsEditor(*this, editor))
            QTableView::commitData(editor);
    }

    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        if (!ownsEditor(*this, editor))
            return;
        // As the owner does: the edit that ended is told before Tab opens the next one.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        m_owner.raiseAfterEdit(hint);
        QTableView::closeEditor(nullptr, hint);
    }

private:
    GridView& m_owner;
};

} // namespace gridview_detail

namespace gvd = gridview_detail;

const QString GridView::kRowsMimeType = QStringLiteral("application/x-brindlemark-rows");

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
    // A caption wider than its column loses its end, not its start and end.
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    // By pixels, so that the columns slide under the frozen ones instead of jumping past them.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &GridView::onHeaderClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &GridView::onSectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &GridView::onSectionMoved);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& at) { Q_EMIT HeaderRightClick(horizontalHeader()->logicalIndexAt(at)); });
    setMouseTracking(true);

    m_frozen = new gvd::FrozenColumns(*this);
    QHeaderView* frozenHeader = m_frozen->horizontalHeader();
    connect(frozenHeader, &QHeaderView::sectionClicked, this, &GridView::onHeaderClicked);
    connect(frozenHeader, &QHeaderView::sectionResized, this, &GridView::onSectionResized);
    connect(frozenHeader, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        Q_EMIT HeaderRightClick(m_frozen->horizontalHeader()->logicalIndexAt(at));
    });
    // One vertical scroll for both; a bar whose range changed takes the other's value again.
    QScrollBar* bar = verticalScrollBar();
    QScrollBar* frozenBar = m_frozen->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, frozenBar, &QScrollBar::setValue);
    connect(frozenBar, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    connect(frozenBar, &QScrollBar::rangeChanged, this, [this] {
        m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    });
}

GridView::~GridView()
{
    // Before the view it overlays: nothing may reach it while the base classes go.
    delete m_frozen;
    m_frozen = nullptr;
}

void GridView::setGrid(Grid* grid)
{
    if (m_grid)
        disconnect(m_grid, nullptr, this, nullptr);
    m_grid = grid;
    m_paintedLooks.clear();
    clearSortIndicator();
    setModel(grid);
    // The frozen columns share the model and the selection. Their own reset is connected before
    // this view's re-reading of the layout below, so that it does not undo what that sets.
    m_frozen->setModel(grid);
    QItemSelectionModel* own = m_frozen->selectionModel();
    if (own != selectionModel()) {
        m_frozen->setSelectionModel(selectionModel());
        delete own;
    }
    if (!grid) {
        m_frozen->hide();
        return;
    }
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &GridView::onViewSelectionChanged);
    connect(grid, &Grid::selectionChanged, this, &GridView::onGridSelectionChanged);
    connect(grid, &Grid::layoutSettingsChanged, this, &GridView::applyColumnLayout);
    connect(grid, &QAbstractItemModel::modelReset, this, [this] {
        clearSortIndicator();
        applyColumnLayout();
        onGridSelectionChanged();
    });
    connect(grid, &QAbstractItemModel::layoutChanged, this, [this] {
        if (!m_sorting)
            clearSortIndicator();
    });
    // Rows or columns that come, go or move put other cells where the kept looks were painted.
    const auto forgetLooks = [this] {
        m_paintedLooks.clear();
        m_changedCells.clear();
    };
    connect(grid, &QAbstractItemModel::modelReset, this, forgetLooks);
    connect(grid, &QAbstractItemModel::layoutChanged, this, forgetLooks);
    connect(grid, &QAbstractItemModel::rowsInserted, this, forgetLooks);
    connect(grid, &QAbstractItemModel::rowsRemoved, this, forgetLooks);
    connect(grid, &QAbstractItemModel::rowsMoved, this, forgetLooks);
    connect(grid, &QAbstractItemModel::columnsInserted, this, forgetLooks);
    connect(grid, &QAbstractItemModel::columnsRemoved, this, forgetLooks);
    connect(grid, &QAbstractItemModel::columnsMoved, this, forgetLooks);
    applyColumnLayout();
    onGridSelectionChanged();
}

void GridView::updateFrozenColumns()
{
    if (!m_frozen)
        return;
    if (!m_grid || frozenWidth() == 0) {
        m_frozen->hide();
        return;
    }
    m_frozen->followOwner();
    // Rows of their own height (or hidden) are rare: while the grid and the frozen view have none,
    // the walk over every row is spared (it costs as much as the view's own walk on a long folder).
    const bool rows = m_gridHasOwnRows || m_frozenHasOwnRows;
    gvd::applyGridLayout(*m_frozen, *this, *m_grid, frozenCount(), verticalHeader()->defaultSectionSize(), rows);
    m_frozenHasOwnRows = m_gridHasOwnRows;
    placeFrozenColumns();
}

void GridView::placeFrozenColumns()
{
    if (!m_frozen || !m_grid)
        return;
    const int width = frozenWidth();
    if (width == 0) {
        m_frozen->hide();
        return;
    }
    // Over the left edge of the header and the cells, exactly as high as they are.
    const QRect port = viewport()->geometry();
    const QHeaderView* header = horizontalHeader();
    const int headerHeight = header->isHidden() ? 0 : header->height();
    m_frozen->horizontalHeader()->setVisible(headerHeight > 0);
    if (headerHeight > 0)
        m_frozen->horizontalHeader()->setFixedHeight(headerHeight);
    m_frozen->setGeometry(port.x(), port.y() - headerHeight, std::min(width, port.width()), port.height() + headerHeight);
    if (m_frozen->isHidden())
        m_frozen->show();
    m_frozen->raise();
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void GridView::layOutPendingRows()
{
    // As the views' own turns would: a hidden view is laid out when it is shown. The frozen
    // columns' view shows the same rows and waits for a layout of its own.
    if (isVisible())
        executeDelayedItemsLayout();
    if (m_frozen && m_frozen->isVisible())
        m_frozen->doItemsLayout();
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    placeFrozenColumns();
}

void GridView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeFrozenColumns();
}

void GridView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    // A header takes the desktop's font for headers, not its view's, unless given this one.
    horizontalHeader()->setFont(font());
    if (m_frozen) {
        m_frozen->setFont(font());
        m_frozen->horizontalHeader()->setFont(font());
    }
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    applyColumnLayout();
}

bool GridView::viewportEvent(QEvent* event)
{
    // The pointer over the cells is the pointer over the frozen cells too.
    if (event->type() == QEvent::CursorChange && m_frozen)
        m_frozen->viewport()->setCursor(viewport()->cursor());
    return QTableView::viewportEvent(event);
}

void GridView::setRepaintsChangedCellsOnly(bool only)
{
    m_changedCellsOnly = only;
    m_paintedLooks.clear();
    m_changedCells.clear();
}

GridView::CellLook GridView::lookOf(const QModelIndex& index, const QRect& rect) const
{
    const QAbstractItemModel* m = model();
    CellLook look;
    look.rect = rect;
    look.text = m->data(index, Qt::DisplayRole);
    look.fore = m->data(index, Qt::ForegroundRole);
    look.back = m->data(index, Qt::BackgroundRole);
    look.font = m->data(index, Qt::FontRole);
    look.align = m->data(index, Qt::TextAlignmentRole);
    look.check = m->data(index, Qt::CheckStateRole);
    // A picture compares unequal to any other (QPixmap has no equality): its cell is always repainted.
    look.picture = m->data(index, Qt::DecorationRole);
    look.selected = selectionModel() && selectionModel()->isSelected(index);
    return look;
}

void GridView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (!m_changedCellsOnly || !model() || !selectionModel() || currentIndex().isValid()
        || event->reason() == Qt::MouseFocusReason)
        return;
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    const QModelIndex first = moveCursor(MoveNext, Qt::NoModifier);
    if (first.isValid() && (model()->flags(first) & Qt::ItemIsEnabled))
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
}

void GridView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (m_changedCellsOnly)
        notePaintedLooks(event->region());
}

void GridView::notePaintedLooks(const QRegion& region)
{
    if (!model() || region.isEmpty())
        return;
    // The cells the paint covered whole show what the model holds now; a cell it covered in part
    // shows something of an earlier paint too, and is repainted at its next change. Whole is all of
    // the cell that shows: the part of it under an opaque child widget (the region leaves it out)
    // shows the child, and is painted when the child moves away.
    const QRegion shown = viewport()->visibleRegion();
    const QRect bounds = region.boundingRect();
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* cols = horizontalHeader();
    int firstRow = rows->visualIndexAt(bounds.top());
    int lastRow = rows->visualIndexAt(bounds.bottom());
    if (firstRow < 0)
        firstRow = 0;
    if (lastRow < 0)
        lastRow = rows->count() - 1;
    int firstCol = cols->visualIndexAt(bounds.left());
    int lastCol = cols->visualIndexAt(bounds.right());
    if (firstCol < 0)
        firstCol = 0;
    if (lastCol < 0)
        lastCol = cols->count() - 1;
    for (int vr = firstRow; vr <= lastRow; ++vr) {
        const int row = rows->logicalIndex(vr);
        for (int vc = firstCol; vc <= lastCol; ++vc) {
            const int col = cols->logicalIndex(vc);
            const QModelIndex index = model()->index(row, col, rootIndex());
            const QRect rect = visualRect(index);
            if (rect.isEmpty() || !region.intersects(rect))
                continue;
            if (QRegion(rect).intersected(shown).subtracted(region).isEmpty())
                m_paintedLooks.insert(lookKey(row, col), lookOf(index, rect));
            else
                m_paintedLooks.remove(lookKey(row, col));
        }
    }
}

void GridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!m_changedCellsOnly || !topLeft.isValid() || !bottomRight.isValid() || !isVisible()
        || state() == QAbstractItemView::EditingState || QAccessible::isActive()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Only what is in view can need a repaint: the rows and columns the viewport shows. The cells are
    // looked at once the changes of this turn of the event loop are made, before the paint they call
    // for (a posted call of normal priority runs before the low-priority request to paint): a cell
    // emptied and filled again with what it showed is not painted again.
    const QRect port = viewport()->rect();
    int firstRow = rowAt(port.top());
    int lastRow = rowAt(port.bottom());
    if (firstRow < 0)
        firstRow = 0;
    if (lastRow < 0)
        lastRow = model()->rowCount(rootIndex()) - 1;
    firstRow = std::max(firstRow, topLeft.row());
    lastRow = std::min(lastRow, bottomRight.row());
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = topLeft.column(); col <= bottomRight.column(); ++col) {
            if (!isColumnHidden(col))
                m_changedCells.insert(lookKey(row, col));
        }
    }
    if (!m_changedCells.isEmpty() && !m_lookPosted) {
        m_lookPosted = true;
        QMetaObject::invokeMethod(this, &GridView::repaintChangedLooks, Qt::QueuedConnection);
    }
}

void GridView::repaintChangedLooks()
{
    m_lookPosted = false;
    const QSet<quint64> cells = std::exchange(m_changedCells, {});
    if (!model())
        return;
    const QRect port = viewport()->rect();
    const int rows = model()->rowCount(rootIndex());
    const int cols = model()->columnCount(rootIndex());
    for (const quint64 key : cells) {
        const int row = static_cast<int>(key >> 32);
        const int col = static_cast<int>(key & 0xffffffffu);
        if (row >= rows || col >= cols)
            continue;
        const QModelIndex index = model()->index(row, col, rootIndex());
        const QRect rect = visualRect(index);
        if (!rect.intersects(port))
            continue;
        const auto kept = m_paintedLooks.constFind(key);
        if (kept == m_paintedLooks.cend() || !(*kept == lookOf(index, rect)))
            viewport()->update(rect);
    }
}

QTableView* GridView::frozenColumnsView() const
{
    return m_frozen;
}

QList<QWidget*> GridView::inputWidgets() const
{
    QList<QWidget*> widgets{const_cast<GridView*>(this), viewport(), horizontalHeader()->viewport(),
                            verticalHeader()->viewport()};
    if (m_frozen)
        widgets << m_frozen << m_frozen->viewport() << m_frozen->horizontalHeader()->viewport();
    return widgets;
}

QModelIndex GridView::indexAt(const QPoint& point) const
{
    if (m_frozen && !m_frozen->isHidden() && point.x() >= 0 && point.x() < m_frozen->width())
        return m_frozen->indexAt(m_frozen->viewport()->mapFrom(this, viewport()->mapTo(this, point)));
    return QTableView::indexAt(point);
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || !m_frozen || m_frozen->isHidden()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar* bar = horizontalScrollBar();
    if (index.column() < frozenCount()) {
        // A frozen cell is always in view sideways: only the rows scroll.
        const int sideways = bar->value();
        QTableView::scrollTo(index, hint);
        bar->setValue(sideways);
        return;
    }
    QTableView::scrollTo(index, hint);
    // A column brought into view under the frozen ones is moved out from under them.
    const int covered = frozenWidth() - columnViewportPosition(index.column());
    if (covered > 0)
        bar->setValue(bar->value() - covered);
}

int GridView::LeftCol() const
{
    const int col = columnAt(frozenWidth());
    return col >= 0 ? col : frozenCount();
}

void GridView::setLeftCol(int col)
{
    const QHeaderView* header = horizontalHeader();
    if (col < 0 || col >= header->count())
        return;
    col = std::max(col, frozenCount());
    horizontalScrollBar()->setValue(header->sectionPosition(col) - frozenWidth());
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
    raiseMouse(*event, p, true);
    armRowDrag(*this, *event);
    QTableView::mousePressEvent(event);
    if (m_frozen)
        followChosenRow(*event, *m_frozen);
    raiseClick(indexAt(p));
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    QTableView::keyPressEvent(event);
    if (m_frozen)
        followChosenRow(*event, *m_frozen);
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A frozen cell is covered by the frozen columns here (F2 on the cell cursor, an edit the
    // program opens): its editor belongs to them.
    if (index.isValid() && index.column() < frozenCount() && m_frozen && !m_frozen->isHidden())
        return m_frozen->editForOwner(index, trigger, event);
    return askBeforeEdit(index, trigger) && QTableView::edit(index, trigger, event);
}

void GridView::showSortIndicator(int section, SortOrder order)
{
    bool descending = false;
    switch (order) {
    case SortOrder::GenericDescending:
    case SortOrder::NumericDescending:
    case SortOrder::StringNoCaseDescending:
    case SortOrder::StringDescending:
        descending = true;
        break;
    case SortOrder::None:
    case SortOrder::GenericAscending:
    case SortOrder::NumericAscending:
    case SortOrder::StringNoCaseAscending:
    case SortOrder::StringAscending:
        break;
    }
    QHeaderView* header = horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(section, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (m_frozen)
        m_frozen->followOwner();
}

void GridView::clearSortIndicator()
{
    QHeaderView* header = horizontalHeader();
    header->setSortIndicatorShown(false);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    if (m_frozen)
        m_frozen->followOwner();
}

} // namespace bm
