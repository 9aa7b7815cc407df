#pragma once

#include "platform/grid.h"

#include <QTableView>

namespace bm {

// Shows a Grid and raises the grid control's events. Column widths come from the grid (twips);
// selection is kept in the grid so that logic reads it without the view.
class GridView : public QTableView
{
    Q_OBJECT

public:
    explicit GridView(QWidget* parent = nullptr);

    void setGrid(Grid* grid);
    Grid* grid() const { return m_grid; }
    // Re-reads column widths (0 hides a column) and row heights (0 hides a row) from the grid.
    void applyColumnLayout();
    int TopRow() const;
    void setTopRow(int row);
    int BottomRow() const;

Q_SIGNALS:
    void Click();
    void DblClick();
    void BeforeEdit(int row, int col, bool& cancel);
    void AfterEdit(int row, int col);
    void SelChange();
    void BeforeSort(int col, int& order, bool& cancel);
    void AfterSort(int col, int order);
    void AfterUserResize(int row, int col);
    // Button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y in twips.
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void AfterScroll();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void onViewSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onGridSelectionChanged();
    void onHeaderClicked(int section);
    void onSectionResized(int section, int oldSize, int newSize);
    void onSectionMoved(int logical, int oldVisual, int newVisual);

    Grid* m_grid = nullptr;
    QModelIndex m_editing;
    bool m_syncing = false;
    bool m_applyingLayout = false;
    bool m_movingSection = false;
    int m_lastSortCol = -1;
    int m_lastSortOrder = 0;
};

// Twips to pixels of the screen (at screenDpi()), and back.
int twipsToPixels(Twips length);
Twips pixelsToTwips(int pixels);

} // namespace bm
