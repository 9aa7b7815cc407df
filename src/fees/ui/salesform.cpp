/*
 * Gathers a month's sales into a grid and compiles them, together with that month's eBay and
 * PayPal fees, into a report that is shown, saved, reloaded or printed. The toolbar keys start
 * each path: gathering fills m_sales and notes its period, basis and skipped records, and the
 * report is computed from these. The report period is shared with code outside the window and can
 * change at other times, so it is compared with the gathered one before a report is made. The
 * sales and the report lie in one stack, and a single window exists at a time.
 */
#include "fees/ui/salesform.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "dialogs/ui/toolbarbuttons.h"
#include "dialogs/ui/modaldialogs.h"
#include "fees/reportperiod.h"
#include "fees/reportprint.h"
#include "fees/salesgrid.h"
#include "fees/salesreport.h"
#include "fees/ui/feesdialogs.h"
#include "fees/ui/feeswindowlayout.h"
#include "fees/ui/reportprintcommands.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "platform/tablefile.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QToolButton>

namespace bm {

namespace salesform_detail {

// The first text of each entry is the key that Toolbar1_ButtonClick() compares and m_buttons is
// looked up by, so it must change in all those places together.
constexpr ToolbarButton kButtons[] = {
    {"Load", "Gather Data", "loaddat", "Load Raw Sales Data", QStyle::SP_DialogOpenButton},
    {"Report", "Create Report", "report", "Create Sales Report with Current Data", QStyle::SP_FileDialogDetailedView},
    {"LoadReport", "Load Report", "update", "Load Existing Report", QStyle::SP_DirOpenIcon},
    {"Print", "Print Report", "printer", "Print Current Report", QStyle::SP_FileIcon},
    {"Close", "Close", "exit", "Close Window", QStyle::SP_DialogCloseButton},
};

// The pointer turns null by itself when the window is destroyed, so a window closed by the seller
// is not mistaken for an open one.
QPointer<salesform>& instance()
{
    static QPointer<salesform> form;
    return form;
}

// For display only: a period such as May_2023 reads "May 2023". The files and comparisons go on
// using the form with the underscore.
QString periodtext(const QString& period)
{
    return QString(period).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Begins with a space so it can be appended to a sentence; where it stands alone, the caller trims
// it. For 3 it gives " (3 records skipped: their dates could not be read)", and for 0 nothing, so
// callers append it without testing.
QString skippednote(int skipped)
{
    if (skipped == 0)
        return {};
    return skipped == 1 ? QStringLiteral(" (1 record skipped: its date could not be read)")
                        : QStringLiteral(" (%1 records skipped: their dates could not be read)").arg(skipped);
}

} // namespace salesform_detail

namespace sfd = salesform_detail;

salesform::salesform(QWidget* parent)
    : QWidget(parent)
{
    setupUi(this);
    setWindowFlag(Qt::Window);
    m_panel1 = new QLabel(StatusBar1);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(m_panel1, 1);
    initializetoolbar();
    initializesalesgrid(m_sales);
    salesgrid->setGrid(&m_sales);
    salesgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    salesgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    salesgrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Eight-point type, and the chosen rows in light blue with black text.
    QFont small = salesgrid->font();
    small.setPointSize(8);
    salesgrid->setFont(small);
    QPalette chosen = salesgrid->palette();
    chosen.setColor(QPalette::Highlight, QColor(200, 245, 255));
    chosen.setColor(QPalette::HighlightedText, Qt::black);
    salesgrid->setPalette(chosen);
    salesgrid->applyColumnLayout();
    // The widths were written for a smaller face than the one shown: a column whose width cannot
    // hold its caption is made just wide enough, the grid keeping its twips.
    std::vector<std::pair<QString, Twips>> columns;
    // Each width is paired with its column's key, so that the scales can be worked out against the
    // text the header has to hold.
    for (int c = 0; c < m_sales.Cols(); ++c)
        columns.emplace_back(m_sales.ColKey(c), m_sales.ColWidth(c));
    // A style may still change the font of a widget that has not been shown. Polishing it now
    // means the captions are measured in the face that will be seen.
    salesgrid->ensurePolished();
    salesgrid->setColumnScales(columnscalestohold(*salesgrid, columns));
    m_report.setCols(2);
    setupreportview(*reportgrid, m_report);
    initializereportgrid();
    hidereport();
}

salesform::~salesform() = default;

void salesform::initializetoolbar()
{
    m_buttons = addtoolbarbuttons(*Toolbar1, sfd::kButtons, [this](const QString& key) { Toolbar1_ButtonClick(key); });
    // "Print" carries a drop-down of one entry: the selected sales.
    m_printmenu = new QMenu(this);
    m_printmenu->setObjectName(QStringLiteral("PrintMenu"));
    QAction* selected = m_printmenu->addAction(QStringLiteral("Print Selected Items"));
    selected->setObjectName(QStringLiteral("PrintSelected"));
    connect(selected, &QAction::triggered, this, [this] { Toolbar1_ButtonMenuClick(QStringLiteral("PrintSelected")); });
    // The toolbar makes its own button widget for the action, and only that widget can carry a
    // menu. If it is of another kind, the drop-down is left off and the action still works.
    if (auto* print = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(m_buttons.value(QStringLiteral("Print"))))) {
        print->setMenu(m_printmenu);
        // The arrow opens the menu while the rest of the button still triggers "Print", so the
        // report and the selection each keep their own command.
        print->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

void salesform::initializereportgrid()
{
    m_report.setRows(0);
    m_report.setCols(2);
    for (int col = 0; col < 2; ++col)
        m_report.setColAlignment(col, ColAlign::Right);
}

bool salesform::reportshown() const
{
    return gridStack->currentWidget() == reportgrid;
}

QString salesform::statustext() const
{
    return m_panel1->text();
}

void salesform::setstatustext(const QString& text)
{
    m_panel1->setText(text);
}

void salesform::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Load")) {
        hidereport();
        loaddata();
    } else if (key == QLatin1String("Report")) {
        // Row 0 holds the column keys, so two rows mean at least one sale.
        if (m_sales.Rows() >= 2)
            processreport();
    } else if (key == QLatin1String("LoadReport")) {
        loadreport();
    } else if (key == QLatin1String("Close")) {
        close();
    } else if (key == QLatin1String("Print")) {
        printreport(m_report, reportshown(), reportperiod(), salesreporttwin());
    }
}

void salesform::Toolbar1_ButtonMenuClick(const QString& key)
{
    if (key == QLatin1String("PrintSelected"))
        printselected(m_sales, reportperiod());
}

// The period dialog changes the shared report period at once. If the seller then cancels the
// choice of basis, the grid still holds the earlier month; processreport() notices the difference
// and gathers again.
void salesform::loaddata()
{
    getreportperiod(QStringLiteral("Sales Report Period"));
    if (!isperiodvalid(reportperiod()))
        return;
    const QString choice = inputdialog(true, QStringLiteral("Select Accounting System"),
                                       QStringLiteral("Accounting System to Use"), getdefaultaccounting(),
                                       {kCashBasis, kAccrualBasis});
    if (choice.isEmpty())
        return;
    // Failing to store the default does not stop the work, because the gathering below uses the
    // choice itself and not the stored one.
    try {
        setdefaultaccounting(choice);
    } catch (const TableFileError& e) {
        setstatustext(QStringLiteral("The basis chosen could not be kept: ") + e.message());
    }
    gather(basisofchoice(choice));
}

bool salesform::gather(SalesBasis basis)
{
    // Taken as a copy, so that the grid, the messages, the raw file and m_gatheredperiod all speak
    // of one month even if the shared period changes while doevents() runs.
    const QString period = reportperiod();
    const QString shown = sfd::periodtext(period);
    // "Print" stays enabled: its drop-down prints the selected sales, which need no report, and the
    // button itself prints nothing while the report is hidden.
    hidereport();
    SalesGathering result;
    {
        BusyScope busy(BusyScope::Commands::Keep);
        setstatustext(basis == SalesBasis::Cash ? QStringLiteral("Gathering Sales Data for ") + shown
                                                : QStringLiteral("Loading Data..."));
        // The folder files are read as the seller last left them: the shown folder's edits first.
        saveshownfolder();
        doevents();
        result = gathersales(m_sales, basis, period, [](const QString&, const QString& why) {
            dialogs().message(QStringLiteral("Error #75 | ") + why, QStringLiteral("Error Loading Sales Data"),
                              MsgButtons::OkOnly, MsgIcon::Critical);
        });
    }
    // Item numbers and the other texts are shown whole: a column too narrow for what it holds is
    // widened, never narrowed.
    fitgridcolumns(*salesgrid, m_sales);
    // Noted even when nothing was found, so processreport() compares against the month last
    // gathered and not the one before it. The basis is kept for gathering again without asking,
    // the skipped count for the report.
    m_gatheredperiod = period;
    m_basis = basis;
    m_skipped = result.skipped;
    // Turns on again what processreport() turned off: new data may be reported on.
    m_buttons.value(QStringLiteral("Report"))->setEnabled(true);
    // Only the cash basis announces an empty month and stops before the raw file is written. On
    // the accrual basis an empty result still ends in "Done" and a raw file, and the caller learns
    // of it from the false returned at the end.
    if (basis == SalesBasis::Cash && result.found == 0) {
        setstatustext(sfd::skippednote(result.skipped).trimmed());
        dialogs().message(QStringLiteral("No Sales Data for ") + shown + sfd::skippednote(result.skipped),
                          QStringLiteral("No Data"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return false;
    }
    setstatustext((basis == SalesBasis::Cash ? QStringLiteral("Sales Data for ") + shown : QStringLiteral("Done"))
                  + sfd::skippednote(result.skipped));
    // The raw file is a by-product: when it cannot be written, the grid stays usable and the
    // answer to the caller is the same.
    try {
        saverawsales(m_sales, period);
    } catch (const TableFileError& e) {
        setstatustext(QStringLiteral("The raw sales file could not be written: ") + e.message());
    }
    return result.found > 0;
}

void salesform::processreport()
{
    // Repeated from the toolbar handler because this method can also be called directly.
    if (m_sales.Rows() < 2)
        return;
    // The report is of the month the grid holds: a period changed since (a report loaded, the fee
    // window's) is gathered first, on the basis the grid was gathered on.
    if (reportperiod() != m_gatheredperiod && !gather(m_basis))
        return;
    const QString period = reportperiod();
    setstatustext(QStringLiteral("Compiling Sales Report..."));
    // Stays off after the report is made, and also after the totals fail, until gather() brings
    // new data.
    m_buttons.value(QStringLiteral("Report"))->setEnabled(false);
    SalesTotals totals;
    // The totals come first, so when they fail no fee message appears and the report shown before
    // is left alone. The text "Overflow" selects error number 6; any other failure is shown as 5.
    try {
        totals = computesalestotals(m_sales);
    } catch (const std::exception& e) {
        const bool overflow = QLatin1String(e.what()) == QLatin1String("Overflow");
        showErrorBox(overflow ? 6 : 5, QString::fromUtf8(e.what()), QStringLiteral("Error Processing Report"));
        return;
    }
    // Neither a missing nor an unreadable fee total stops the report: the seller is told, and the
    // state goes on to salesreportrows() with the rest.
    const FeeTotal ebayfees = getebayfees(period);
    if (ebayfees.state == FeeTotal::State::Missing) {
        dialogs().message(QStringLiteral("Do an eBay Fees Report for ") + sfd::periodtext(period),
                          QStringLiteral("eBay Fees Unavailable for this Period"), MsgButtons::OkOnly,
                          MsgIcon::Information);
    } else if (ebayfees.state == FeeTotal::State::Unreadable) {
        dialogs().message(QStringLiteral("The eBay fee report for %1 could not be read: %2\r\nThe sales report shows "
                                         "\"unreadable\" for its eBay fees.")
                              .arg(sfd::periodtext(period), ebayfees.why),
                          QStringLiteral("eBay Fees Unreadable"), MsgButtons::OkOnly, MsgIcon::Exclamation);
    }
    // Unlike the eBay fees, a missing PayPal total brings up no message; only an unreadable file
    // does.
    const FeeTotal paypalfees = getpaypalfees(period);
    if (paypalfees.state == FeeTotal::State::Unreadable) {
        dialogs().message(QStringLiteral("The PayPal fee file for %1 could not be read: %2\r\nThe sales report shows "
                                         "\"unreadable\" for its PayPal fees.")
                              .arg(sfd::periodtext(period), paypalfees.why),
                          QStringLiteral("PayPal Fees Unreadable"), MsgButtons::OkOnly, MsgIcon::Exclamation);
    }
    const std::vector<FeeReportLine> rows = salesreportrows(totals, period, ebayfees, paypalfees, m_skipped);
    showreport(rows);
    QString status = QStringLiteral("Sales for ") + sfd::periodtext(period);
    // The report is already on the screen, so a failed save costs only the file. The status line
    // then gives the reason instead of the period, and is set once, after the outcome is known.
    try {
        savesalesreport(rows, period);
    } catch (const TableFileError& e) {
        status = QStringLiteral("The report could not be saved: ") + e.message();
    }
    m_buttons.value(QStringLiteral("Print"))->setEnabled(true);
    setstatustext(status);
}

void salesform::loadreport()
{
    const QString folder = g().apppath + QStringLiteral("/Reports/Sales/");
    const QString path = dialogs().openFileName(QStringLiteral("Open"), folder, QStringLiteral("Sales Report Files (*.txt)"));
    if (path.isEmpty()) {
        hidereport();
        return;
    }
    // Only a report of the sales report folder, named after its month, is a sales report.
    if (!isreportoffolder(path, folder))
        return;
    const QString period = periodoffilename(path);
    if (period.isEmpty()) {
        hidereport();
        return;
    }
    try {
        // Read before the grid or the shared period is touched, so a file that cannot be read
        // changes neither.
        const std::vector<FeeReportLine> rows = loadsalesreport(path);
        initializereportgrid();
        // From here on, printing names this month, and a later "Create Report" sees that it
        // differs from the gathered one.
        reportperiod() = period;
        showreport(rows);
        m_buttons.value(QStringLiteral("Print"))->setEnabled(true);
    } catch (const TableFileError&) {
        hidereport();
    }
}

void salesform::showreport(const std::vector<FeeReportLine>& rows)
{
    m_report.setRows(0);
    for (const FeeReportLine& row : rows)
        m_report.AddItem({row.label, row.amount});
    // An empty list has no title row to format.
    if (m_report.Rows() > 0) {
        // The title row stands out, taller and in bold (the grid has one type size for all cells).
        m_report.setRowHeight(0, Twips(500));
        for (int col = 0; col < 2; ++col)
            m_report.setCellFontBold(0, col, true);
    }
    for (int col = 0; col < 2; ++col)
        m_report.setColAlignment(col, ColAlign::Right);
    // The columns can be sized before the page is brought up, because their widths come from the
    // stack, which is laid out whichever page it shows.
    Form_Resize();
    gridStack->setCurrentWidget(reportgrid);
}

// Only turns the page: the report's rows stay in m_report, and it is reportshown() that keeps
// "Print" from printing them.
void salesform::hidereport()
{
    gridStack->setCurrentWidget(salesgrid);
}

void salesform::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void salesform::Form_Resize()
{
    // The label column takes 60 percent and the amount column 35, leaving 5 percent free: a stack
    // 600 pixels wide gives 360 and 210, with 30 over.
    layoutfeeswindow({*Toolbar1, *gridLayout, *gridStack, *reportgrid, m_report}, 0.6, 0.35);
}

void salesform::closeEvent(QCloseEvent* event)
{
    // Form_Unload: the grids emptied; every report was written when it was made, so nothing is saved.
    m_sales.setRows(1);
    m_report.setRows(0);
    QWidget::closeEvent(event);
}

void showsalesform()
{
    QPointer<salesform>& form = sfd::instance();
    if (!form) {
        // The gathering reads the folder files: the shown folder's edits reach its file first.
        saveshownfolder();
        // Made without a parent, so nothing else deletes it: the attribute set next ties its life
        // to its closing.
        form = new salesform();
        form->setAttribute(Qt::WA_DeleteOnClose);
    }
    form->show();
    form->raise();
    form->activateWindow();
}

salesform* opensalesform()
{
    return sfd::instance().data();
}

void unloadsalesform()
{
    QPointer<salesform>& form = sfd::instance();
    if (!form)
        return;
    form->close();
    // Closing a window with that attribute only schedules its deletion for the event loop.
    // Deleting it here makes sure it is gone on return, and a pointer already cleared is harmless
    // to delete.
    delete form.data();
}

} // namespace bm
