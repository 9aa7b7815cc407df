#include "platform/gridview.h"

#include "platform/eventloop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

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
    applyColumnLayout();
    onGridSelectionChanged();
}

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

void GridView::raiseMouse(const QMouseEvent& event, const QPoint& point, bool press)
{
    const int x = pixelsToTwips(point.x()).count();
    const int y = pixelsToTwips(point.y()).count();
    const int shift = gvd::gridShiftCode(event.modifiers());
    if (press)
        Q_EMIT MouseDown(gvd::gridMouseButtonCode(event.button()), shift, x, y);
    else
        Q_EMIT MouseMove(gvd::gridMouseButtonCode(event.buttons()), shift, x, y);
}

void GridView::raiseClick(const QModelIndex& index)
{
    if (m_grid && index.isValid())
        m_grid->setCol(index.column());
    Q_EMIT Click();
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

QItemSelectionModel::SelectionFlags GridView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    return m_givingAnchor ? QItemSelectionModel::NoUpdate : QTableView::selectionCommand(index, event);
}

void GridView::followChosenRow(const QInputEvent& event, QAbstractItemView& other)
{
    // Each view keeps the cell a Shift-extended selection starts from, set by its own clicks and
    // keys. A click or key without Shift in one view chooses that cell for the other as well, so a
    // Shift-click or Shift+arrow that follows in either extends from the row last chosen.
    // An editor the key just opened stays open: moving the cell cursor away and back would close it.
    if ((event.modifiers() & Qt::ShiftModifier) || state() == QAbstractItemView::EditingState)
        return;
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !m_grid)
        return;
    // The other view finds the cell where it shows it: the frozen columns show only theirs.
    int col = current.column();
    if (auto* table = qobject_cast<QTableView*>(&other); table && table->isColumnHidden(col)) {
        col = -1;
        for (int c = 0; c < m_grid->Cols() && col < 0; ++c)
            if (!table->isColumnHidden(c))
                col = c;
        if (col < 0)
            return;
    }
    // setCurrentIndex sets the cell a selection extends from when it selects nothing; the cell
    // cursor is then put back, and neither view scrolls meanwhile.
    const bool ownScroll = hasAutoScroll();
    const bool otherScroll = other.hasAutoScroll();
    setAutoScroll(false);
    other.setAutoScroll(false);
    m_givingAnchor = true;
    other.setCurrentIndex(m_grid->index(current.row(), col));
    if (col != current.column())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    m_givingAnchor = false;
    setAutoScroll(ownScroll);
    other.setAutoScroll(otherScroll);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    Q_EMIT DblClick();
}

void GridView::mouseMoveEvent(QMouseEvent* event)
{
    raiseMouse(*event, event->position().toPoint(), false);
    if (!followRowDrag(*this, *event))
        QTableView::mouseMoveEvent(event);
}

void GridView::armRowDrag(const QAbstractItemView& view, const QMouseEvent& event)
{
    m_rowDragFrom.reset();
    m_rowDragView = nullptr;
    if (!m_dragsRows || !m_grid || event.button() != Qt::LeftButton
        || (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        return;
    // The view's own press leaves a selected row's selection as it is (a release without a move
    // then chooses that row alone), so the rows are still selected when the drag starts.
    const QPoint at = event.position().toPoint();
    const QModelIndex index = view.indexAt(at);
    if (!index.isValid() || !selectionModel() || !selectionModel()->isRowSelected(index.row(), {}))
        return;
    m_rowDragFrom = at;
    m_rowDragView = &view;
}

bool GridView::followRowDrag(const QAbstractItemView& view, const QMouseEvent& event)
{
    if (!m_rowDragFrom || m_rowDragView != &view)
        return false;
    if (!(event.buttons() & Qt::LeftButton)) {
        m_rowDragFrom.reset();
        return false;
    }
    if ((event.position().toPoint() - *m_rowDragFrom).manhattanLength() < QApplication::startDragDistance())
        return true;
    m_rowDragFrom.reset();
    startRowDrag();
    return true;
}

void GridView::startRowDrag()
{
    const int rows = static_cast<int>(m_grid->selectedRowsTopDown().size());
    if (rows == 0)
        return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(kRowsMimeType, QByteArray::number(rows));
    drag->setMimeData(mime);
    {
        // The drag runs an event loop of its own until the rows are dropped.
        YieldScope nested;
        drag->exec(Qt::MoveAction, Qt::MoveAction);
    }
    drag->deleteLater();
    // The press that began it was let go inside the drag: the view hears of no release.
    setState(QAbstractItemView::NoState);
}

bool GridView::askBeforeEdit(const QModelIndex& index, EditTrigger trigger)
{
    // Only an edit the seller opens on an editable cell is announced (and may be refused).
    if (!m_grid || !index.isValid() || !(m_grid->flags(index) & Qt::ItemIsEditable))
        return true;
    if (trigger == QAbstractItemView::NoEditTriggers || !(editTriggers() & trigger))
        return true;
    bool cancel = false;
    Q_EMIT BeforeEdit(index.row() + m_grid->FixedRows(), index.column(), cancel);
    if (cancel)
        return false;
    m_editing = index;
    return true;
}

void GridView::raiseAfterEdit(QAbstractItemDelegate::EndEditHint hint)
{
    if (m_grid && m_editing.isValid()) {
        const QModelIndex done = m_editing;
        m_editing = {};
        m_editReverted = hint == QAbstractItemDelegate::RevertModelCache;
        Q_EMIT AfterEdit(done.row() + m_grid->FixedRows(), done.column());
        m_editReverted = false;
    }
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A frozen cell is covered by the frozen columns here (F2 on the cell cursor, an edit the
    // program opens): its editor belongs to them.
    if (index.isValid() && index.column() < frozenCount() && m_frozen && !m_frozen->isHidden())
        return m_frozen->editForOwner(index, trigger, event);
    return askBeforeEdit(index, trigger) && QTableView::edit(index, trigger, event);
}

void GridView::commitData(QWidget* editor)
{
    if (gvd::ownsEditor(*this, editor))
        QTableView::commitData(editor);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!gvd::ownsEditor(*this, editor))
        return;
    // The editor closes first and its AfterEdit is raised; only then does the hint run (Tab and
    // Backtab move to the next cell and open its editor, with its own BeforeEdit). Run in one go, the
    // next cell's BeforeEdit would come first and AfterEdit would name the next cell.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    raiseAfterEdit(hint);
    QTableView::closeEditor(nullptr, hint);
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
