// What the seller does on the grid view: the mouse (MouseDown, Click, DblClick), the row a click
// chooses and a selection extends from, rows dragged to another window, edits asked for and ended
// (BeforeEdit, AfterEdit), scrolling, and the view's selection kept the same as the grid's.
#include "platform/gridview.h"
#include "platform/gridviewdetail.h"

#include "platform/eventloop.h"

#include <QApplication>
#include <QDrag>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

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

} // namespace bm
