#pragma once

class QAbstractItemView;
class QTableView;
class QWidget;

// What the grid view's sources share: the grid's widths and heights laid on one of its views (the
// view itself or its frozen columns), and which of them an editor belongs to.
namespace bm {

class Grid;
class GridView;

namespace gridview_detail {

bool applyGridLayout(QTableView& view, const GridView& owner, const Grid& grid, int shownCols, int defaultHeight,
                     bool rows);
bool ownsEditor(const QAbstractItemView& view, const QWidget* editor);

} // namespace gridview_detail

} // namespace bm
