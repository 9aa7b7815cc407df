#pragma once

#include "platform/grid.h"

#include <QHash>
#include <QInputEvent>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace bm {

namespace gridview_detail {
class FrozenColumns;
}

// Shows a Grid and raises the grid control's events. Column widths come from the grid (twips);
// selection is kept in the grid so that logic reads it without the view.
// The grid's fixed columns are frozen: a second view over the same grid, laid over the left edge,
// shows them while the rest scrolls sideways beneath it. It shares the selection, the vertical
// scroll, the widths, row heights and header, and raises this view's events, so users of the view
// never see two.
class GridView : public QTableView
{
    Q_OBJECT

public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    void setGrid(Grid* grid);
    Grid* grid() const { return m_grid; }
    // Column widths are twips of the grid's own measure: a twip of a column's width is the column's
    // scale times a twip of the screen (1 unless set). A column whose width was written for a smaller
    // face than the one shown is made to hold what it held by a larger scale of its own; the grid
    // keeps its twips, and a column the seller drags is written back in the same measure. Scales go by
    // column key (Grid::ColKey), so they follow a column the seller moved; a column without one is at 1.
    void setColumnScales(const QHash<QString, double>& scales);
    double columnScale(int col) const;
    int columnPixels(int col, Twips width) const;
    Twips columnTwips(int col, int pixels) const;
    // Re-reads column widths (0 hides a column), row heights (0 hides a row) and the frozen columns
    // from the grid.
    void applyColumnLayout();
    // Lays out now what a refill of the grid left for the event loop (the scroll bars' ranges, the
    // frozen columns' place): a command drawn once it returns is then drawn once. Left to its own
    // turn, that layout comes after the window's paint and repaints the cells and the scroll bars,
    // a second paint of the whole window where it holds the browser.
    void layOutPendingRows();
    int TopRow() const;
    void setTopRow(int row);
    int BottomRow() const;
    // The first scrollable column shown at the left, just right of the frozen ones; setting it
    // scrolls sideways so that the column stands there.
    int LeftCol() const;
    void setLeftCol(int col);

    // The view of the frozen columns (hidden while the grid has none).
    QTableView* frozenColumnsView() const;
    // Every widget of the view that takes the seller's input, the frozen columns' too.
    QList<QWidget*> inputWidgets() const;
    // What is shown at a point of the viewport: over the frozen columns, their cell.
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Dragging the selected rows: a press on a selected row (without Shift or Ctrl) that moves on
    // drags the selection out of the grid instead of selecting anew; a press on another row still
    // drags a selection over the rows. Off until set. The drag carries kRowsMimeType with the number
    // of rows; whoever takes the drop takes the rows from the grid's selection, so it must take only
    // a drag whose source is this view.
    static const QString kRowsMimeType;
    void setDragsSelectedRows(bool drags) { m_dragsRows = drags; }
    bool dragsSelectedRows() const { return m_dragsRows; }

    // Of the cells the grid says changed, repaints only those that look different from when they were
    // last painted whole: their text, colours, font, alignment, check, picture, selection or place.
    // For a small grid filled anew for each record a window shows (most cells keep their look from
    // one record to the next); the looks of the painted cells are kept while this is on. While an
    // edit is open or assistive technology listens, every change is repainted as Qt does.
    void setRepaintsChangedCellsOnly(bool only);

    // Whether the edit that AfterEdit reports was let go with Escape: its cell kept its text, and a
    // handler that acts on the typed value has nothing to act on.
    bool editReverted() const { return m_editReverted; }

Q_SIGNALS:
    void Click();
    void DblClick();
    void BeforeEdit(int row, int col, bool& cancel);
    void AfterEdit(int row, int col);
    void SelChange();
    void BeforeSort(int col, int& order, bool& cancel);
    void AfterSort(int col, int order);
    void AfterUserResize(int row, int col);
    // The seller dragged a column's header to another place: the grid's column `from` is now at `to`.
    void AfterMoveColumn(int from, int to);
    // Button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y in twips.
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void AfterScroll();
    // A right click on the key row (the header), on the column `col`.
    void HeaderRightClick(int col);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    // The view's font is the grid's: its header and the frozen columns show it too, and a row is as
    // high as its text needs.
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void paintEvent(QPaintEvent* event) override;
    // A grid refilled in place keeps its view, and with it the view's memory that a current cell
    // was once set: a view reset forgets that and, given the focus by the keyboard without a current
    // cell, makes its first cell current, so that keys such as F2 have a cell to act on. A view that
    // repaints changed cells only does the same whenever it has no current cell.
    void focusInEvent(QFocusEvent* event) override;

private:
    // What a cell showed when it was last painted whole (setRepaintsChangedCellsOnly).
    struct CellLook {
        QRect rect;
        QVariant text, fore, back, font, align, check, picture;
        bool selected = false;
        bool operator==(const CellLook&) const = default;
    };
    CellLook lookOf(const QModelIndex& index, const QRect& rect) const;
    static quint64 lookKey(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
    void notePaintedLooks(const QRegion& region);
    // Repaints the cells told changed since the last look whose look now differs from their last paint.
    void repaintChangedLooks();
    friend class gridview_detail::FrozenColumns;

    void onViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onGridSelectionChanged();
    void onHeaderClicked(int section);
    // The header's arrow of the last sort by a header click; any other order of the rows (a load, a
    // sort of the program's own) takes it away.
    void showSortIndicator(int section, SortOrder order);
    void clearSortIndicator();
    void onSectionResized(int section, int oldSize, int newSize);
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    // The grid control's events, raised for this view and for the frozen columns alike; a point is
    // in this view's viewport.
    void raiseMouse(const QMouseEvent& event, const QPoint& point, bool press);
    void raiseClick(const QModelIndex& index);
    bool askBeforeEdit(const QModelIndex& index, EditTrigger trigger);
    void raiseAfterEdit(QAbstractItemDelegate::EndEditHint hint);
    // After a click or key in one view: the other view extends a Shift-selection from the same row.
    void followChosenRow(const QInputEvent& event, QAbstractItemView& other);
    // A press on a selected row of either view may begin a drag of the rows; a move of that press
    // far enough starts it. True while the move belongs to the drag (no selection is dragged then).
    void armRowDrag(const QAbstractItemView& view, const QMouseEvent& event);
    bool followRowDrag(const QAbstractItemView& view, const QMouseEvent& event);
    void startRowDrag();
    int frozenCount() const;
    // The frozen columns' width in pixels; 0 while none is shown.
    int frozenWidth() const;
    void updateFrozenColumns();
    void placeFrozenColumns();

    // The grid may go before the view (a window's grid member, a grid owned by another object): the
    // view then shows nothing and reads nothing of it, whatever still reaches the view as it goes.
    QPointer<Grid> m_grid;
    gridview_detail::FrozenColumns* m_frozen = nullptr;
    QModelIndex m_editing;
    bool m_editReverted = false;
    bool m_syncing = false;
    bool m_applyingLayout = false;
    bool m_movingSection = false;
    bool m_givingAnchor = false;      // followChosenRow at work: setting the current cell selects nothing
    bool m_gridHasOwnRows = false;    // a row hidden or of its own height at the last layout
    bool m_frozenHasOwnRows = false;  // such rows were given to the frozen columns
    bool m_dragsRows = false;
    std::optional<QPoint> m_rowDragFrom;            // the press that may become a drag, in its view
    const QAbstractItemView* m_rowDragView = nullptr; // the view that took it
    int m_lastSortCol = -1;
    int m_lastSortOrder = 0;
    bool m_sorting = false; // a header click's own sort is under way
    QHash<QString, double> m_columnScales; // by column key
    bool m_changedCellsOnly = false;
    QHash<quint64, CellLook> m_paintedLooks; // by view row and column
    QSet<quint64> m_changedCells;            // told changed, not yet looked at
    bool m_lookPosted = false;
};

// Twips to pixels of the screen (at screenDpi()), and back.
int twipsToPixels(Twips length);
Twips pixelsToTwips(int pixels);

// The scales (GridView::setColumnScales) of the columns given (key, width as written) whose width
// cannot hold what they need: the header section's own measure (Qt's sectionSizeHint: the caption in
// bold, as the header shows the cell cursor's column, or a picture; the caption wrapped at its blanks
// when the header wraps), or the least width given for a key. Each such column is made just wide
// enough; every other one keeps its width, and a column hidden now keeps the scale it has.
QHash<QString, double> columnscalestohold(const GridView& view, const std::vector<std::pair<QString, Twips>>& columns,
                                          const QHash<QString, int>& leastWidths = {});

// Each shown column of a grid widened to its header and its texts (a bold cell in the bold font,
// beside its picture) where its set width is too narrow for them in the view's font, never narrowed.
void fitgridcolumns(GridView& view, Grid& grid);

} // namespace bm
