/*
 * Lets the seller pick the label to start on, using a grid shaped like the current sheet. The
 * chosen position lives in the colour of one cell: clicks and arrow keys repaint it, and Print
 * scans for it and stores the position in the settings. The form must be initialized before it is
 * shown, because the grid and the column count come from there. Cancelling is reported through
 * g().dialogcancelled, not through the dialog's result.
 */
#include "print/ui/printerform.h"

#include "core/globals.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/textvalues.h"
#include "print/labelsheets.h"

#include <QHeaderView>

namespace bm {

namespace printerform_detail {

// The sheet's picture: a letter page at a sixth of its size.
constexpr Twips kGridWidth{2172};
constexpr Twips kGridHeight{2808};
// Serves as a marker as well as a decoration: getprintposition finds the chosen cell by comparing
// with this colour.
const QColor& chosencolor()
{
    static const QColor cyan(0, 255, 255);
    return cyan;
}

} // namespace printerform_detail

namespace pfd = printerform_detail;

LabelGridLayout labelgridlayout(const QString& labeltype)
{
    const LabelSheet* sheet = labelsheet(labeltype);
    if (!sheet)
        return {};
    LabelGridLayout layout;
    layout.rows = sheet->down;
    layout.columns = sheet->across;
    // For a sheet 3 across and 10 down, the width is (2172 - 150) / 3 = 674 twips and the height
    // below is (2808 - 100) / 10 = 270.8, rounded to 271.
    layout.columnwidth =
        Twips(static_cast<int>(divideRounded(pfd::kGridWidth.count() - 50 * layout.columns, layout.columns, Halves::ToEven)));
    layout.rowheight =
        Twips(static_cast<int>(divideRounded(pfd::kGridHeight.count() - 10 * layout.rows, layout.rows, Halves::ToEven)));
    return layout;
}

LabelCell cellofposition(int position, int columns)
{
    // Positions count from 1 along each row: position 5 with 3 columns gives row 4 / 3 = 1 and
    // column 4 - 3 = 1, and positionofcell turns that back into 3 + 1 + 1 = 5. The number of
    // columns must not be 0.
    const int row = (position - 1) / columns;
    return {row, position - 1 - row * columns};
}

int positionofcell(LabelCell cell, int columns)
{
    return cell.row * columns + cell.column + 1;
}

int startposition(int labelposition, int labels)
{
    return labelposition < 1 || labelposition > labels ? 1 : labelposition;
}

printerform::printerform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    labelgrid->horizontalHeader()->hide();
    labelgrid->verticalHeader()->hide();
    // The headers' minimum section size would otherwise hold narrow columns and low rows above the
    // size asked for.
    labelgrid->horizontalHeader()->setMinimumSectionSize(1);
    labelgrid->verticalHeader()->setMinimumSectionSize(1);
    connect(labelgrid, &QTableWidget::cellClicked, this, &printerform::labelgrid_Click);
    // The arrow keys choose as a click does.
    connect(labelgrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // Row and column are -1 when the grid has no current cell. A mouse click may arrive by
        // both signals, which is harmless because painting the same cell twice gives the same
        // result.
        if (row >= 0 && column >= 0)
            labelgrid_Click(row, column);
    });
    connect(Command1, &QPushButton::clicked, this, &printerform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &printerform::Command2_Click);
}

void printerform::initialize()
{
    const QString& type = settings().averylabeltype;
    Frame1->setTitle(type);
    const LabelGridLayout layout = labelgridlayout(type);
    // The fallback keeps cellofposition from dividing by 0 when the type has no sheet.
    m_columns = layout.columns > 0 ? layout.columns : 2;
    {
        const QSignalBlocker quiet(labelgrid);
        labelgrid->clear();
        labelgrid->setRowCount(layout.rows);
        labelgrid->setColumnCount(layout.columns);
        const double dpi = screenDpi();
        for (int c = 0; c < layout.columns; ++c)
            labelgrid->setColumnWidth(c, layout.columnwidth.toPixels(dpi));
        for (int r = 0; r < layout.rows; ++r)
            labelgrid->setRowHeight(r, layout.rowheight.toPixels(dpi));
        for (int r = 0; r < layout.rows; ++r) {
            // Cells without an item cannot be coloured, so each gets an empty one, owned by the
            // grid.
            for (int c = 0; c < layout.columns; ++c)
                labelgrid->setItem(r, c, new QTableWidgetItem);
        }
        labelgrid->setFixedSize(layout.columnwidth.toPixels(dpi) * layout.columns,
                                layout.rowheight.toPixels(dpi) * layout.rows);
    }
    const int start = startposition(settings().labelposition, layout.rows * layout.columns);
    // The corrected position is stored before showprintposition reads it back, and it stays stored
    // even if the seller then cancels.
    if (start != settings().labelposition)
        setSetting(&Settings::labelposition, static_cast<std::int16_t>(start));
    showprintposition();
}

void printerform::showprintposition()
{
    const LabelCell cell = cellofposition(settings().labelposition, m_columns);
    if (QTableWidgetItem* item = labelgrid->item(cell.row, cell.column)) {
        item->setBackground(pfd::chosencolor());
        // Setting the current cell would otherwise emit currentCellChanged and run labelgrid_Click
        // for a choice the seller did not make.
        const QSignalBlocker quiet(labelgrid);
        labelgrid->setCurrentCell(cell.row, cell.column);
    }
}

int printerform::getprintposition() const
{
    for (int r = 0; r < labelgrid->rowCount(); ++r) {
        for (int c = 0; c < labelgrid->columnCount(); ++c) {
            const QTableWidgetItem* item = labelgrid->item(r, c);
            if (item && item->background().color() == pfd::chosencolor())
                return positionofcell({r, c}, m_columns);
        }
    }
    // With no coloured cell, as on a grid without cells, the stored position is kept.
    return settings().labelposition;
}

void printerform::labelgrid_Click(int row, int column)
{
    for (int r = 0; r < labelgrid->rowCount(); ++r) {
        for (int c = 0; c < labelgrid->columnCount(); ++c) {
            if (QTableWidgetItem* item = labelgrid->item(r, c))
                item->setBackground(r == row && c == column ? QBrush(pfd::chosencolor()) : QBrush());
        }
    }
}

void printerform::Command1_Click()
{
    setSetting(&Settings::labelposition, static_cast<std::int16_t>(getprintposition()));
    accept();
}

void printerform::Command2_Click()
{
    reject();
}

void printerform::reject()
{
    // The Cancel button, Escape and the close box all end in this override, so the flag is set
    // here once for all of them.
    g().dialogcancelled = true;
    QDialog::reject();
}

bool chooselabelposition()
{
    // Reset first, since the flag is global and may still be true from an earlier dialog.
    g().dialogcancelled = false;
    printerform form;
    form.initialize();
    dialogs().exec(form);
    return !g().dialogcancelled;
}

} // namespace bm
