#pragma once

#include <QStyledItemDelegate>

class QPainter;

namespace bm {

// Draws a cell that shows one line of plain text (no check box, picture, wrapping, focus frame or
// open editor; in a view that highlights the whole cell, as a table does) with the pixels the
// view's style would draw for it, its text laid out and shaped once: the style lays a cell's text
// out three times to paint it (a measure of its size the paint does not use, a layout to see whether
// it must be cut, the layout it draws) and once more to cut it. Only for the styles whose view item
// this repeats exactly; a cell of any other kind, or under any other style (a style sheet's too),
// is left to the style. `option` is the delegate's, filled by initStyleOption. Returns false, having
// drawn nothing, for a cell it leaves to the style.
bool drawTextCell(QPainter& painter, const QStyleOptionViewItem& option);

// A delegate whose cells of one line of plain text are drawn by drawTextCell; every other cell as
// its base draws it. For a small grid whose cells often show new texts (a window filled anew for
// each record).
class TextCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace bm
