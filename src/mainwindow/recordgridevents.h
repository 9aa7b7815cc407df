#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace bm {

class Grid;
class GridView;

// What the record grid's cells do when the seller works in them, apart from the view.

// The selection totals of the status line, over the selected rows in the order they were selected:
// "Won=" (rows whose "ES" is exactly "3") "   Running=" ("ES" exactly "0") "   Qty=" (the quantities
// added, the running sum rounded after each row, halves to even) "   Bids=" (the SubTotals added,
// in money form). Worked out from the grid model once per selection change.
struct SelectionTotals {
    int won = 0;
    int running = 0;
    std::int64_t qty = 0;
    std::int64_t bidCents = 0;
};
SelectionTotals selectiontotals(const Grid& grid);
QString selectiontotalstext(const SelectionTotals& totals);

// The carrier a "Tracking #" cell is looked up with: "UPS" when "Ship Via" holds "UPS" (exact case),
// "FEDEX" when it holds "FEDEX" in any case (which wins), else empty (the postal service).
QString trackingcarrier(const QString& shipVia);

// Why a typed text cannot go into a money cell ("$1,250.50" can; "abc" and "12abc" cannot); empty
// when it can. Columns that are not money take any text.
QString amountrefusal(QStringView key, const QString& typed);

// Column widths the seller drags below 50 twips are hidden or put back to 250 twips, as the seller
// answers "Confirm Hide Column".
void afteruserresize(Grid& grid, int col);

// The record grid's events (click, double-click, mouse, selection, sort, resize, edit): each cell
// that acts as a button opens its viewer or editor, edited cells reach the mass edit, and the
// selection totals follow the selection. Cells whose editor belongs to a part of the program not
// built yet call its hook; while the hook is empty the cell says so in the status line.
class RecordGridEvents : public QObject
{
    Q_OBJECT

public:
    RecordGridEvents(GridView& view, Grid& grid, QObject* parent = nullptr);

    void Click();
    void DblClick();
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void SelChange();
    void AfterSort(int col, int order);
    void AfterUserResize(int row, int col);
    void BeforeEdit(int row, int col, bool& cancel);
    void AfterEdit(int row, int col);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The cell cursor: the view's current cell in grid rows (the key row is 0); -1 when none.
    int currentRow() const;
    int currentCol() const;
    void copyCurrentItemNumber();

    GridView& m_view;
    Grid& m_grid;
    int m_lastButton = 0;
    int m_pendingResize = -1;
    // The text a cell held when its edit began, put back when the typed text is refused.
    int m_editRow = -1;
    int m_editCol = -1;
    QString m_editOld;
};

} // namespace bm
