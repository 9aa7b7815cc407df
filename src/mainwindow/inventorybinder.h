#pragma once

#include <QObject>
#include <QPointer>

class QHelpEvent;
class QWidget;

namespace bm {

class GridBinder;
class GridDecoration;
class GridView;
class ImageList;
class WorkArea;

// Registers the inventory's marks on a decoration of the inventory grid, as three named rules:
// "prepost" (the whole row light green or light red by its "PostNumber"), "typepicture" (the
// picture of a store, fixed-price or Dutch listing at the right of the "Item" cell, from
// ImageList2) and "categorycolor" (the "Category" text in the colour the seller chose for it).
void addInventoryDecoration(GridDecoration& decoration, const ImageList& pictures);

// The inventory grid in the main window's work area: a view `inventorygrid` over the inventory's
// grid, in the record grid's place, shown in its stead exactly while the inventory view is chosen
// (inventoryview()), decorated and taking input like the record grid. Its events run the inventory's
// procedures: starting an edit of an "Item" cell opens the item's listing in the poster; a header
// click with two or more rows selected sorts only the block from the first to the last of them
// (with fewer the grid sorts every row itself); a right click on a "Category" cell chooses the
// category's colour; a column moved or resized by the seller is saved in the column order file.
// Cells are typed into by the rules of inventoryedit.h: "Vendor" and "Vendor Phone" open the vendor
// window, "Qty In" and "Unit Cost" the restock window first (one row selected); a right click on the
// header sorts the pre-posted items to the top; the status line counts the selected items; an "Item"
// cell's tip shows its whole title.
class InventoryBinder : public QObject
{
    Q_OBJECT

public:
    InventoryBinder(QWidget& frame, GridView& fromgridView, WorkArea& workArea, const ImageList& pictures,
                    QObject* parent = nullptr);

    GridView& view() const { return *m_view; }
    GridDecoration& decoration() const;

    // The grid's events.
    void BeforeEdit(int row, int col, bool& cancel);
    void AfterEdit(int row, int col);
    void SelChange();
    void HeaderRightClick(int col);
    void BeforeSort(int col, int& order, bool& cancel);
    void MouseDown(int button, int shift, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(bool shown);
    bool showItemTip(const QHelpEvent& event);

    GridView* m_view = nullptr;
    GridBinder* m_binder = nullptr;
    QPointer<GridView> m_fromgridView;
    bool m_resizePending = false;
};

} // namespace bm
