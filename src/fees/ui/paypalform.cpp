/*
 * Loads a PayPal history file into one grid and turns it into monthly fee totals in a second grid,
 * with the two sharing one stack so that one shows at a time. The toolbar keys drive it: an import
 * fills m_history, checks that the needed columns are there and moves them to fixed places, and
 * only then can a report be made from it. The report reads m_history, writes m_summary and saves
 * the months. The status bar carries progress, failures and, while the history is shown, the
 * totals of the selected rows.
 */
#include "fees/ui/paypalform.h"

#include "core/busyscope.h"
#include "core/helpers.h"
#include "dialogs/ui/toolbarbuttons.h"
#include "fees/paypalfeereport.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>

namespace bm {

namespace paypalform_detail {

constexpr ToolbarButton kButtons[] = {
    {"Load", "Load CSV", "update", "Load PayPal CSV Text", QStyle::SP_DialogOpenButton, Qt::Key_L},
    {"Report", "Generate Report", "report", "Generate Report Summary", QStyle::SP_FileDialogDetailedView, Qt::Key_G},
    {"Help", "Help", "help", "Help on Importing PayPal Data", QStyle::SP_DialogHelpButton, Qt::Key_H},
    {"Close", "Close", "exit", "Close Window", QStyle::SP_DialogCloseButton, Qt::Key_C},
};

const char* const kReadsText = "Reads Comma-delimited text file which you downloaded from PayPal";

// The columns the report and the totals read, and where the grid shows them.
struct Placed {
    // The column's key in the history grid, which is looked up by name because the file may order
    // its columns differently.
    const char* key;
    int position;
};
// These four are the same names importpaypalcsv() requires before it moves anything, so a key
// added here must be added to that check too.
constexpr Placed kPlaced[] = {{"Fee", 1}, {"Net", 2}, {"Gross", 3}, {"Type", 5}};

} // namespace paypalform_detail

namespace ppd = paypalform_detail;

paypalform::paypalform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    m_panel1 = new QLabel(StatusBar1);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(m_panel1, 1);
    m_buttons = addtoolbarbuttons(*Toolbar1, ppd::kButtons, [this](const QString& key) { Toolbar1_ButtonClick(key); });
    // There is nothing to report on until an import has brought at least one row below the header.
    m_buttons.value(QStringLiteral("Report"))->setEnabled(false);
    palgrid->setGrid(&m_history);
    palgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    palgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    palgrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    palgrid->horizontalHeader()->setSectionsMovable(true);
    QPalette selected = palgrid->palette();
    selected.setColor(QPalette::Highlight, QColor(250, 220, 220));
    selected.setColor(QPalette::HighlightedText, Qt::black);
    palgrid->setPalette(selected);
    connect(palgrid, &GridView::SelChange, this, &paypalform::palgrid_SelChange);
    summarygrid->setGrid(&m_summary);
    summarygrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A selection is not shown in the report.
    QPalette plain = summarygrid->palette();
    plain.setColor(QPalette::Highlight, plain.color(QPalette::Base));
    plain.setColor(QPalette::HighlightedText, plain.color(QPalette::Text));
    summarygrid->setPalette(plain);
    initializepalgrid();
    initializesummarygrid();
    gridStack->setCurrentWidget(palgrid);
}

// Leaves the history without even a header row, the state importpaypalcsv() tests for after
// loading to see that the file gave nothing.
void paypalform::initializepalgrid()
{
    m_history.Clear();
    m_history.setRows(0);
    m_history.setCols(0);
    palgrid->applyColumnLayout();
}

// Clearing drops the earlier report's rows and formats, so the widths and alignments have to be
// set again each time.
void paypalform::initializesummarygrid()
{
    m_summary.Clear();
    m_summary.setCols(3);
    m_summary.setRows(1);
    m_summary.setColWidth(0, Twips(3000));
    m_summary.setColWidth(1, Twips(1500));
    m_summary.setColAlignment(0, ColAlign::Right);
    m_summary.setColAlignment(1, ColAlign::Right);
    summarygrid->applyColumnLayout();
}

bool paypalform::summaryshown() const
{
    return gridStack->currentWidget() == summarygrid;
}

QString paypalform::statustext() const
{
    return m_panel1->text();
}

void paypalform::setstatustext(const QString& text)
{
    m_panel1->setText(text);
}

// Set on showing rather than in the constructor, so the hint replaces whatever status was there
// before the window appeared.
void paypalform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setstatustext(QLatin1String(ppd::kReadsText));
}

// The toolbar stands at the right, a fifth of the window wide; the grids take the rest.
void paypalform::resizeEvent(QResizeEvent* event)
{
    // A window 1000 pixels wide gives a toolbar of 200; below 5 pixels the division yields 0,
    // which the lower bound raises to 1.
    Toolbar1->setFixedWidth(std::max(1, event->size().width() / 5));
    QDialog::resizeEvent(event);
}

// The keys compared here are those of kButtons, and a key that matches none does nothing. The
// summary page is brought up after makereports() has filled it, even when there were no months to
// list.
void paypalform::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Load")) {
        importpaypalcsv();
    } else if (key == QLatin1String("Report")) {
        makereports();
        gridStack->setCurrentWidget(summarygrid);
    } else if (key == QLatin1String("Help")) {
        shellx(vendorsite() + QStringLiteral("/Help/paypalfees.htm"), QStringLiteral("open"));
    } else if (key == QLatin1String("Close")) {
        reject();
    }
}

void paypalform::importpaypalcsv()
{
    // Both grids are emptied before the file is asked for, so rows of an earlier file never mix
    // with the new ones, and a cancelled dialog leaves the grids empty.
    initializepalgrid();
    initializesummarygrid();
    gridStack->setCurrentWidget(palgrid);
    doevents();
    const QString path = dialogs().openFileName(QStringLiteral("Open"), QString(),
                                                QStringLiteral("PayPal CSV file (*.csv.txt *.csv *.txt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs().message(file.errorString(), QString(), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    {
        // The inner block ends the busy state as soon as the file is loaded, before any message
        // box below can open.
        BusyScope busy;
        loadpaypalhistory(m_history, file.readAll());
    }
    // Row 0 holds the column names, so one row means a file without records and two rows mean the
    // first record is there.
    m_buttons.value(QStringLiteral("Report"))->setEnabled(m_history.Rows() > 1);
    if (m_history.Rows() == 0) {
        palgrid->applyColumnLayout();
        return;
    }
    setstatustext(QStringLiteral("Processing..."));
    doevents();
    // Checked before the dates are fixed or a column is moved, so a file lacking one is shown just
    // as it was loaded. The loop stops at the first missing name: a file without Gross and Type is
    // reported for Gross alone.
    for (const char* needed : {"Fee", "Gross", "Net", "Type"}) {
        if (m_history.ColIndex(QString::fromLatin1(needed)) < 0) {
            palgrid->applyColumnLayout();
            // Undoes the enabling above, which looked only at the number of rows; without these
            // columns the report cannot be made.
            m_buttons.value(QStringLiteral("Report"))->setEnabled(false);
            setstatustext(QString());
            dialogs().message(QStringLiteral("Error #9 | The history has no \"%1\" column").arg(QLatin1String(needed)),
                              QStringLiteral("Error Importing PayPal CSV"), MsgButtons::OkOnly, MsgIcon::Exclamation);
            return;
        }
    }
    {
        BusyScope busy;
        fixpaypaldates(m_history);
        for (const ppd::Placed& p : ppd::kPlaced) {
            // Looked up afresh on each pass, because the move before it may have shifted this
            // column.
            const int at = m_history.colIndexOf(QString::fromLatin1(p.key));
            // A narrow file may not have the position at all. With just the four needed columns
            // the positions run from 0 to 3, so Type, meant for 5, stays where it is.
            if (p.position < m_history.Cols())
                m_history.moveCol(at, p.position);
        }
    }
    palgrid->applyColumnLayout();
    palgrid->resizeColumnsToContents();
    setstatustext(QString());
}

// Starts from a reset summary, so pressing the button twice does not list the months twice. Three
// rows are set first: the title in row 0 and two blank ones, so the first month added lands in row
// 3.
void paypalform::makereports()
{
    initializesummarygrid();
    m_summary.setRows(3);
    m_summary.setTextMatrix(0, 0, QStringLiteral("PayPal"));
    m_summary.setTextMatrix(0, 1, QStringLiteral("Fees"));
    m_summary.setRowHeight(0, Twips(600));
    m_summary.setCellFontBold(0, 0, true);
    m_summary.setCellFontBold(0, 1, true);
    setstatustext(QStringLiteral("Creating Report..."));
    const std::vector<PayPalFeeMonth> months = paypalfeemonths(m_history);
    for (const PayPalFeeMonth& month : months)
        m_summary.AddItem({month.label, formatmoney(month.fee), QString()});
    summarygrid->applyColumnLayout();
    // Cleared before the saving starts, so a failure message set below stays readable.
    setstatustext(QString());
    // With no months the title alone is shown and no file is written.
    if (months.empty())
        return;
    try {
        savepaypalfeereports(months);
    } catch (const TableFileError& e) {
        // The months before it were written; the seller learns which file failed.
        setstatustext(QStringLiteral("The report could not be saved: ") + e.detail());
    }
}

// Without totals for the selection, the status bar keeps the text it had.
void paypalform::palgrid_SelChange()
{
    if (const std::optional<PayPalSelectionTotals> totals = paypalselectiontotals(m_history))
        setstatustext(paypalselectiontext(*totals));
}

void showpaypalfeeform()
{
    paypalform form;
    dialogs().exec(form);
}

} // namespace bm
