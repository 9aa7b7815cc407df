#pragma once

class QBoxLayout;
class QStackedWidget;
class QToolBar;

namespace bm {

class Grid;
class GridView;

// The parts of an accounting window that its layout places: the toolbar at the right, a fifth of
// the window's width, the grids' stack beside it, and the report grid whose two columns take
// their shares of its width.
struct FeesWindowParts {
    QToolBar& toolbar;
    QBoxLayout& layout;
    QStackedWidget& stack;
    GridView& reportview;
    Grid& report;
};
void layoutfeeswindow(const FeesWindowParts& parts, double labelShare, double amountShare);

// Shows `report` in `view` as a report reads: no header, nothing editable, and a selection that
// looks like any other cell, since a click on the report marks nothing in it.
void setupreportview(GridView& view, Grid& report);

} // namespace bm
