#pragma once

#include "platform/gridview.h"

namespace bm {

// The poster's grid view: a click into a value cell starts that row's edit, which the program
// asks for itself (the grid control it was made for edited on one click).
class PosterGridView : public GridView
{
    Q_OBJECT

public:
    using GridView::GridView;

    // Starts an edit of the cell as the seller's own gesture would; false when the edit handler
    // refused it (a list or a check box did the work instead).
    bool startEdit(const QModelIndex& index) { return edit(index, QAbstractItemView::AllEditTriggers, nullptr); }

protected:
    // The keys move between the values: the labels take no typing, so keys typed after Tab,
    // Shift+Tab or Left landed on a label would be lost. Tab and Shift+Tab go to the next or previous
    // row shown.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Tab or Shift+Tab in a cell's editor ends the edit and moves on; the next row's editor opens
    // only where it takes typing: a check box, a list or a chooser waits for the seller's click.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

} // namespace bm
