#pragma once

#include "platform/grid.h"
#include "ui_inventorysearchform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace bm {

// Finding records by a piece of text in one column, and sorting a block of selected rows.

// The columns the search offers, "Item" first.
const QStringList& inventorysearchkeys();

// Selects every record whose cell in the column `key` contains `text` (both upper-cased); rows that
// were selected stay selected. Answers the count of matches. Throws std::out_of_range when the grid
// has no such column.
int selectinventorymatches(Grid& grid, const QString& key, const QString& text);
// Moves every selected record to the top, one after another from the top down, so that they end up
// in the reverse of their order; the others keep theirs below them.
void moveselectedtotop(Grid& grid);
// Asks for the text and the column (inventorysearchform), selects the matches, moves the selected
// records to the top, scrolls to the first and tells the count (" matches") in the status line.
// Nothing without records; nothing after Cancel. A failure shows "Error Searching Inventory".
void searchinventory();

// Sorts the rows from the first to the last selected one (the unselected between them too) on the
// column, ascending and descending in turn (inventorysortorder), by the column's sort type.
void sortinventorygrid(Grid& grid, int col);
void sortinventorygrid(int col);

// The "Search Inventory" window: the text (Text1) and the column (Combo1, in the frame "Select
// Column to Search"). "Search" (Command1) only hides it, so the caller reads it; "Cancel"
// (Command2), Escape and the close box empty it as a fresh window is, so nothing is searched.
class inventorysearchform : public QDialog, private Ui::inventorysearchform
{
    Q_OBJECT

public:
    explicit inventorysearchform(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void reject() override;
    QString searchtext() const;
    QString searchkey() const;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace bm
