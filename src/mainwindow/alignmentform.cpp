/*
 * Lets the seller change a grid column's alignment through a small dialog, and puts default column
 * widths back after a question. setcolumnalignment loads the dialog from the column, runs it, then
 * reads the choice back and saves the layout. Cancelling is reported through the shared
 * dialogcancelled flag as well as the dialog's result.
 */
#include "mainwindow/alignmentform.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "mainwindow/columnlayout.h"
#include "platform/dialogs.h"
#include "platform/grid.h"

namespace bm {

alignmentform::alignmentform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &alignmentform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &alignmentform::Command2_Click);
}

void alignmentform::Command1_Click()
{
    accept();
}

void alignmentform::Command2_Click()
{
    g().dialogcancelled = true;
    reject();
}

void alignmentform::showCode(int code)
{
    (code == 1 ? Option1 : code == 7 ? Option3 : Option2)->setChecked(true);
}

int alignmentform::chosenCode() const
{
    return Option1->isChecked() ? 1 : Option2->isChecked() ? 4 : 7;
}

bool setcolumnalignment(Grid& grid, int col, int leftCol)
{
    // The row test is needed because the window title reads the column's caption from row 0.
    if (col < 0 || col >= grid.Cols() || grid.ColWidth(col) < Twips(400) || grid.Rows() < 1)
        return false;
    alignmentform form;
    form.showCode(static_cast<int>(grid.ColAlignment(col)));
    form.setWindowTitle(QStringLiteral("Set Column Alignment for \"") + grid.TextMatrix(0, col)
                        + QStringLiteral("\" Column"));
    // Cleared before the dialog runs: a flag left set by an earlier cancel would make Apply look
    // cancelled.
    g().dialogcancelled = false;
    dialogs().exec(form);
    // Closed through its frame the dialog counts as cancelled: only Apply changes the column.
    if (g().dialogcancelled || form.result() != QDialog::Accepted)
        return false;
    // The form outlives its closing, so its options can still be read here.
    const int code = form.chosenCode();
    grid.setColAlignment(col, code == 1 ? ColAlign::Left : code == 4 ? ColAlign::Center : ColAlign::Right);
    // A grid whose load failed holds none of its folder's columns: its layout would replace the
    // folder's own with one of keyless columns.
    if (gridloadedwhole(grid))
        savecolumnsettings(grid, g().currentfolderkey, leftCol);
    // True even when the save was skipped, since the column on screen has changed.
    return true;
}

bool askrestoredefaultwidths()
{
    return dialogs().message(QStringLiteral("Restore Default Column Widths ?"),
                             QStringLiteral("Confirm Restore Defaults"), MsgButtons::YesNo, MsgIcon::Question)
           != MsgResult::No;
}

bool restoredefaultcolumns(Grid& grid)
{
    if (!askrestoredefaultwidths())
        return false;
    // Changes the grid only; no layout is saved here.
    applydefaultwidths(grid);
    return true;
}

} // namespace bm
