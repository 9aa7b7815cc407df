#pragma once

#include "ui_inventorysearchform.h"

#include <QDialog>
#include <QString>

namespace bm {

// Asks for the text and the column (inventorysearchform), selects the matches, moves the selected
// records to the top, scrolls to the first and tells the count (" matches") in the status line.
// Nothing without records; nothing after Cancel. A failure shows "Error Searching Inventory".
void searchinventory();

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
