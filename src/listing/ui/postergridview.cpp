/*
 * Keeps the grid's cursor in the value column and carries an edit from row to row. Closing an
 * editor with Tab or Shift+Tab asks moveCursor for the next shown row, makes it current, and opens
 * an editor there only for typed and title rows.
 */
#include "listing/ui/postergridview.h"

#include "listing/posteredits.h"
#include "listing/postertable.h"

namespace bm {

QModelIndex PosterGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if ((action == MoveNext || action == MovePrevious) && current.isValid() && model()) {
        const int step = action == MoveNext ? 1 : -1;
        for (int row = current.row() + step; row >= 0 && row < model()->rowCount(); row += step) {
            if (!isRowHidden(row))
                return model()->index(row, kValueCol);
        }
        // No shown row is left in that direction: the cursor stays on its row instead of wrapping
        // round, and closeEditor then opens nothing.
        return current.siblingAtColumn(kValueCol);
    }
    const QModelIndex next = GridView::moveCursor(action, modifiers);
    if (next.isValid() && next.column() != kValueCol)
        return next.siblingAtColumn(kValueCol);
    return next;
}

void PosterGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        GridView::closeEditor(editor, hint);
        return;
    }
    // NoHint keeps the base class from moving on and opening an editor itself; the lines below
    // decide that.
    GridView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex next = moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, {});
    if (!next.isValid() || next == currentIndex())
        return;
    setCurrentIndex(next);
    const PosterEditor::Kind kind = postereditor(model()->index(next.row(), kLabelCol).data().toString()).kind;
    if ((kind == PosterEditor::Kind::Typed || kind == PosterEditor::Kind::Title) && isEnabled())
        startEdit(next);
}

} // namespace bm
