#pragma once

#include "platform/twips.h"
#include "ui_printerform.h"

#include <QDialog>
#include <QString>

namespace bm {

// "Brindlemark Label Printer": the current Avery sheet as a grid of cells, one a label, the cell of
// the next label (settings().labelposition) coloured. The seller clicks (or moves with the arrow keys
// to) the first free label of a part-used sheet and presses Print; Cancel, Escape and the close box
// print nothing.
class printerform : public QDialog, private Ui::printerform
{
    Q_OBJECT

public:
    explicit printerform(QWidget* parent = nullptr);

    // Lays the grid out for settings().averylabeltype and marks the position to print next.
    void initialize();
    // Colours the cell of settings().labelposition and makes it the grid's current cell.
    void showprintposition();
    // The position of the coloured cell.
    int getprintposition() const;
    void labelgrid_Click(int row, int column);
    void Command1_Click(); // &Print
    void Command2_Click(); // &Cancel
    void reject() override;

private:
    int m_columns = 2;
};

// The chooser's rules without the window.
struct LabelGridLayout {
    int rows = 0;
    int columns = 0;
    Twips columnwidth; // the grid's width shared out, less 50
    Twips rowheight;   // the grid's height shared out, less 10
};
// The grid of a sheet type; a type of no sheet has no rows, no columns and cells of no size.
LabelGridLayout labelgridlayout(const QString& labeltype);
// The cell of a position (rows and columns from 0) and back, by the number of columns.
struct LabelCell {
    int row = 0;
    int column = 0;
    bool operator==(const LabelCell&) const = default;
};
LabelCell cellofposition(int position, int columns);
int positionofcell(LabelCell cell, int columns);
// Where the chooser starts on a sheet of `labels` labels: the position, or 1 when it is 0 or past the
// sheet (a sheet changed to a smaller one).
int startposition(int labelposition, int labels);

// Shows the chooser for the current sheet type; false when the seller cancelled. On true
// settings().labelposition holds the chosen position.
bool chooselabelposition();

} // namespace bm
