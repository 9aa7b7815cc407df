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
};

} // namespace bm
