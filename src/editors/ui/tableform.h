#pragma once

#include "editors/htmltable.h"
#include "ui_tableform.h"

#include <QDialog>
#include <QString>

namespace bm {

// "Table Editor": the cells of a <MISC> field's table (tablegrid, three columns by 50 rows) and its
// background colour (Combo1). "Apply" (Command2) only hides the window, so that its caller reads
// it; "Cancel" (Command3) and the close box set `dialogcancelled`. "Save as Defaults" (Command1)
// writes the cells to the field's defaults file.
class tableform : public QDialog, private Ui::tableform
{
    Q_OBJECT

public:
    // The window over a field's text (tabletext) and its number (1 to 5).
    tableform(const QString& tabletext, int miscnumber, QWidget* parent = nullptr);

    HtmlTable table() const;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void reject() override;

private:
    void initialize(const QString& tabletext);
    void initializecombo();
    void initializegrid(const QString& tabletext);
    void showtable(const HtmlTable& table);

    int m_miscnumber = 1;
};

// The table editor over a <MISC> field's text: the new table's HTML, "" when the seller cancelled or
// left the first cell empty.
QString buildhtmltable(const QString& text, int miscnumber);

} // namespace bm
