#pragma once

#include "ui_alignmentform.h"

#include <QDialog>

namespace bm {

class Grid;

// The column alignment dialog: Frame1 "Select Alignment" with Option1 "Left", Option2 "Center",
// Option3 "Right"; Command1 "&Apply" ends it with the choice taken, Command2 "&Cancel" without.
class alignmentform : public QDialog, private Ui::alignmentform
{
    Q_OBJECT

public:
    explicit alignmentform(QWidget* parent = nullptr);

    void Command1_Click();
    void Command2_Click();
    // Ticks the option of an alignment code (codes other than left and right tick "Center").
    void showCode(int code);
    // The code of the ticked option: 1 left, 4 centre, 7 right.
    int chosenCode() const;
};

// The seller's right click on the key-row cell of a record-grid column: a column narrower than
// 400 twips is left alone; otherwise the dialog offers its alignment, and Apply gives the column
// the chosen one and writes the shown folder's layout file at once. Answers whether it changed.
bool setcolumnalignment(Grid& grid, int col, int leftCol);

// The menu command "Restore Default Column &Widths": asked first; Yes gives the record grid's
// columns their default widths. Nothing is written until the shown folder is next saved. Answers
// whether the seller said Yes.
bool restoredefaultcolumns(Grid& grid);
// The question alone: "Restore Default Column Widths ?"; true unless the answer is No.
bool askrestoredefaultwidths();

} // namespace bm
