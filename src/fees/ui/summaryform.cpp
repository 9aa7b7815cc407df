/*
 * Shows one line per status with its number of items and its bids, and lets the seller open a
 * status's folder by double-clicking it. showsummaryform() asks first, saves the shown folder,
 * builds the lines and fills the window before running it. The window does not open the folder
 * itself: it keeps the chosen key and closes, and the caller's function is run afterwards.
 */
#include "fees/ui/summaryform.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/windowstate.h"
#include "fees/salesgather.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"

#include <QLabel>
#include <QPalette>

namespace bm {

namespace summaryform_detail {

constexpr int kSummaryError = 5; // a folder that could not be read

} // namespace summaryform_detail

namespace sumfd = summaryform_detail;

summaryform::summaryform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    auto* panel1 = new QLabel(QStringLiteral("Double Click Status to View Folder"), StatusBar1);
    panel1->setObjectName(QStringLiteral("Panel1"));
    StatusBar1->addWidget(panel1, 1);
    m_grid.setCols(3);
    m_grid.setRows(1);
    const char* headings[] = {"Status", "Items", "Bids"};
    const int widths[] = {3500, 1000, 1000};
    for (int col = 0; col < 3; ++col) {
        m_grid.setTextMatrix(0, col, QLatin1String(headings[col]));
        m_grid.setColWidth(col, Twips(widths[col]));
        m_grid.setColAlignment(col, col == 0 ? ColAlign::Left : ColAlign::Right);
    }
    m_grid.setFixedRows(1);
    m_grid.setRowHeight(0, Twips(500));
    summarygrid->setGrid(&m_grid);
    summarygrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summarygrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette colours = summarygrid->palette();
    colours.setColor(QPalette::Highlight, QColor(200, 250, 200));
    colours.setColor(QPalette::HighlightedText, Qt::black);
    summarygrid->setPalette(colours);
    connect(summarygrid, &GridView::DblClick, this, &summaryform::summarygrid_DblClick);
}

// The lines are kept beside the grid in the same order, which is what lets a double click find its
// line by row number. Cutting the grid back to its heading first makes a second fill replace the
// first.
void summaryform::fill(const std::vector<SummaryLine>& lines)
{
    m_lines = lines;
    m_grid.setRows(1);
    for (const SummaryLine& l : lines)
        m_grid.AddItem({l.name, QString::number(l.items), l.subtotal.text()});
    summarygrid->applyColumnLayout();
}

void summaryform::summarygrid_DblClick()
{
    const int row = m_grid.Row();
    // The heading takes row 0, so grid row 3 belongs to m_lines[2]. A click on the heading, or on
    // a line that yields no folder key, leaves the choice empty and the window open.
    m_chosen = row >= 1 ? summarylinefolderkey(m_lines, row - 1) : QString();
    if (!m_chosen.isEmpty())
        accept();
}

void showsummaryform(const std::function<bool(const QString&)>& showfolder)
{
    if (dialogs().message(QStringLiteral("Display Summary of All Statuses ?"), QStringLiteral("Confirm Summary Report"),
                          MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // The summary reads the folder files: the shown folder's edits reach its file first.
    saveshownfolder();
    summaryform form;
    try {
        windowstate().status.setText(QStringLiteral("Gathering Data for Summary Report..."));
        // Lets the status text be painted before the folders are read, which holds up the event
        // loop until it is done.
        doevents();
        form.fill(buildstatussummary());
        windowstate().status.setText(QStringLiteral("Done!"));
    } catch (const std::exception& e) {
        // The number and the description stand together, as this box has always shown them.
        dialogs().message(QStringLiteral("Error #%1%2").arg(sumfd::kSummaryError).arg(QString::fromUtf8(e.what())),
                          QStringLiteral("Error with Summary Report"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        // The window is never shown after a failure, so the seller does not see a partly filled
        // summary.
        return;
    }
    dialogs().exec(form);
    // The choice is empty when the seller closed the window without picking a status. The function
    // is tested as well, since calling an empty std::function throws.
    if (!form.chosenfolder().isEmpty() && showfolder)
        showfolder(form.chosenfolder());
}

} // namespace bm
