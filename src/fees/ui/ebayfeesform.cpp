/*
 * Runs the eBay fees window: a ledger grid and a report grid share one stack, and toolbar keys are
 * routed through Toolbar1_ButtonClick to the work. Downloaded rows enter m_ledger through
 * m_reader; applying and reporting read m_ledger, and a report built or loaded goes into m_report
 * by way of showreport. The period that reports are named by is the shared reportperiod().
 * webg().feesbusy and m_applybusy mark a run in progress, and they must be set before
 * setbusy(true) and cleared before setbusy(false), since the buttons' states are worked out from
 * them.
 */
#include "fees/ui/ebayfeesform.h"

#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "dialogs/ui/toolbarbuttons.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "fees/applyfees.h"
#include "fees/feedownload.h"
#include "fees/feeledger.h"
#include "fees/reportperiod.h"
#include "fees/reportprint.h"
#include "fees/salesgather.h"
#include "fees/ui/feesdialogs.h"
#include "fees/ui/feeswindowlayout.h"
#include "fees/ui/reportprintcommands.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "platform/twips.h"
#include "web/ebaysignin.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>

#include <cmath>
#include <utility>

namespace bm {

namespace ebayfeesform_detail {

// The first string of a button is its key: Toolbar1_ButtonClick compares it and m_buttons is
// looked up by it. Change a key in all these places together, because disablestuff and setbusy use
// the looked-up action without testing it for null.
constexpr ToolbarButton kButtons[] = {
    {"Download", "Download Fees", "download", "Retrieve Fees from eBay", QStyle::SP_ArrowDown},
    {"Apply", "Apply Fees", "refresh", "Apply Fees to Database", QStyle::SP_BrowserReload},
    {"Report", "Generate Report", "report", "Generate Report Summary", QStyle::SP_FileDialogDetailedView},
    {"Load", "Load Report", "update", "Load a Previously Saved Report", QStyle::SP_DialogOpenButton},
    {"Print", "Print Report", "printer", "Print Current Report", QStyle::SP_FileIcon},
    {"Stop", "Stop", "stop", "Stop the Download", QStyle::SP_BrowserStop},
    {"Close", "Close", "exit", "Close Window", QStyle::SP_DialogCloseButton},
};

} // namespace ebayfeesform_detail

namespace efd = ebayfeesform_detail;

ebayfeesform::ebayfeesform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // The panel has to exist before initializefeesgrid runs, as a ledger that cannot be read is
    // reported through setstatustext, which writes to it.
    m_panel1 = new QLabel(StatusBar1);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(m_panel1, 1);
    m_report.setCols(2);
    m_report.setRows(0);
    setupreportview(*reportgrid, m_report);
    // Fills m_buttons, which the disablestuff call at the end of the constructor depends on.
    initializetoolbar();
    initializefeesgrid();
    feesgrid->setGrid(&m_ledger);
    feesgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    feesgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // In this mode a click toggles a row and leaves the others selected, so the total in the
    // status bar can cover several fees without a modifier key.
    feesgrid->setSelectionMode(QAbstractItemView::MultiSelection);
    feesgrid->applyColumnLayout();
    // Lets eventFilter see the Delete key before the grid does.
    feesgrid->installEventFilter(this);
    connect(feesgrid, &GridView::SelChange, this, &ebayfeesform::feesgrid_AfterSelChange);
    // The tooltip is refreshed on a mouse press, so it follows a period changed since the last
    // one. QString::replace edits in place, hence the copy: "March_2024" is shown as "March 2024"
    // while reportperiod() keeps its underscore.
    connect(feesgrid, &GridView::MouseDown, this, [this](int, int, int, int) {
        if (!reportperiod().isEmpty())
            feesgrid->setToolTip(QStringLiteral("eBay Fees for ") + QString(reportperiod()).replace(QLatin1Char('_'), QLatin1Char(' ')));
    });
    // The layout changeover's notice shows as the download meets it, before the ledger is emptied.
    m_reader = std::make_unique<FeeRowReader>(m_ledger, showFailure);
    gridStack->setCurrentWidget(feesgrid);
    disablestuff();
}

ebayfeesform::~ebayfeesform() = default;

// Loads the ledger file into a grid that has been set up first. If the file cannot be read, it is
// put aside under another name, the grid is set up again and the window still opens, with the new
// name in the status bar.
void ebayfeesform::initializefeesgrid()
{
    setupfeesgrid(m_ledger);
    try {
        loadledger(m_ledger);
    } catch (const TableFileError& e) {
        const QString kept = keepDamagedFileAside(ledgerpath());
        setupfeesgrid(m_ledger);
        setstatustext(QStringLiteral("The fee ledger could not be read (%1); it was kept as %2").arg(e.detail(), kept));
    }
    setreportperiod();
}

void ebayfeesform::savereport(const std::vector<FeeReportLine>& lines)
{
    try {
        savefeereport(lines, reportperiod());
    } catch (const TableFileError& e) {
        setstatustext(QStringLiteral("The report could not be saved: ") + e.detail());
    }
}

void ebayfeesform::initializetoolbar()
{
    m_buttons = addtoolbarbuttons(*Toolbar1, efd::kButtons, [this](const QString& key) { Toolbar1_ButtonClick(key); });
}

bool ebayfeesform::reportshown() const
{
    return gridStack->currentWidget() == reportgrid;
}

QString ebayfeesform::statustext() const
{
    return m_panel1->text();
}

void ebayfeesform::setstatustext(const QString& text)
{
    m_panel1->setText(text);
}

// Works out the buttons from the two busy flags and the page shown, so call it after any of these
// changes. It enables as well as disables, but leaves Apply and Close alone; those are switched by
// setbusy.
void ebayfeesform::disablestuff()
{
    for (const char* key : {"Download", "Load", "Report"})
        m_buttons.value(QLatin1String(key))->setEnabled(!webg().feesbusy && !m_applybusy);
    // The report shown can be printed.
    m_buttons.value(QStringLiteral("Print"))->setEnabled(reportshown() && !webg().feesbusy && !m_applybusy);
    m_buttons.value(QStringLiteral("Stop"))->setEnabled(webg().feesbusy);
}

// While a download or the applying runs every button waits but Stop, which only a download heeds.
void ebayfeesform::setbusy(bool busy)
{
    for (QAction* action : std::as_const(m_buttons))
        action->setEnabled(!busy);
    // Must follow the loop, which has just disabled Stop along with the rest. During a download
    // feesbusy is true and Stop comes back; while fees are applied it stays off.
    m_buttons.value(QStringLiteral("Stop"))->setEnabled(busy && webg().feesbusy);
    feesgrid->setEnabled(!busy);
    // The loop has enabled all the buttons, Print and Stop included; disablestuff then takes back
    // those that do not fit the present state.
    if (!busy)
        disablestuff();
}

// The month of the ledger's first row is the period offered, as the ledger is when it was loaded
// or downloaded into; an empty ledger leaves the period as it is.
void ebayfeesform::setreportperiod()
{
    if (m_ledger.Rows() < 2)
        return;
    // Row 0 is the heading row, so row 1 is the first fee. A date that yields no period leaves the
    // earlier one standing.
    const QString period = periodofdate(m_ledger.text(1, feecol::ReferenceDate));
    if (!period.isEmpty())
        reportperiod() = period;
}

// Ends nothing by itself: it raises feesstop and cancels the fetch, and getfees then finishes on
// its own path and clears feesbusy.
void ebayfeesform::stopdownload()
{
    if (!webg().feesbusy)
        return;
    webg().feesstop = true;
    setstatustext(QStringLiteral("Stopping..."));
    // The page being fetched is given up at once rather than at its next progress notice.
    getnetform().Inet4->Cancel();
}

// Dispatches a toolbar key. Stop is handled ahead of the busy test, since it has to work during a
// download; any other key is dropped while a run is under way, even if it arrives by a direct call
// and not from an enabled button.
void ebayfeesform::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Stop")) {
        stopdownload();
        return;
    }
    if (webg().feesbusy || m_applybusy)
        return;
    try {
        if (key == QLatin1String("Download")) {
            getfees();
        } else if (key == QLatin1String("Apply")) {
            applytogrid();
        } else if (key == QLatin1String("Report")) {
            generatereport();
            disablestuff();
        } else if (key == QLatin1String("Load")) {
            loadreport();
            disablestuff();
        } else if (key == QLatin1String("Print")) {
            printreport(m_report, reportshown(), reportperiod(), feereporttwin());
        } else if (key == QLatin1String("Close")) {
            // reject() ends in done(), which does the closing work.
            webg().feesstop = true;
            reject();
        }
    } catch (const std::exception& e) {
        dialogs().message(QStringLiteral("Error #5 | ") + QString::fromUtf8(e.what()),
                          QStringLiteral("Error on FeesForm ButtonClick"), MsgButtons::OkOnly, MsgIcon::Critical);
    }
}

// Asks for the days, signs in, reads the pages into the ledger and reports how it ended. The busy
// flag and buttons are restored before any message box, and a failed sign-in returns before the
// ledger is cleaned or saved.
void ebayfeesform::getfees()
{
    const int days = askfeedays();
    if (days == 0)
        return;
    setstatustext(QStringLiteral("Signing in to Account Status Page..."));
    // Earlier downloads, and closing the window, leave feesstop true, so it is cleared here or the
    // new download would start out as already stopped.
    webg().feesstop = false;
    webg().feesbusy = true;
    setbusy(true);
    FeeDownloadResult result;
    bool signedIn = false;
    std::optional<Failure> signInTold;
    {
        // The scope covers the sign-in and the reading, and ends with this block, before the boxes
        // and sounds below.
        BusyScope busy(BusyScope::Commands::Keep);
        signedIn = signinaccountstatus(signInTold);
        if (signedIn) {
            FeeDownload download(*m_reader, *getnetform().Inet4, [this](const QString& text) { setstatustext(text); });
            result = download.readpages(days, readEnglishDateTime(updateebayclock()).date());
        }
    }
    // Cleared ahead of setbusy(false), which calls disablestuff; with the flag still set,
    // Download, Load and Report would stay disabled.
    webg().feesbusy = false;
    setbusy(false);
    if (!signedIn) {
        // What stopped the sign-in, when it said (eBay's maintenance, the account page unread with
        // its reason); the window's own box when it stopped without a word.
        showFailure(signInTold ? *signInTold
                               : Failure::inMessageBox(QStringLiteral("Couldn't Signin for Account Status Information"),
                                                       QStringLiteral("Account Status Signin Failed")));
        // eBay's answer to the account page's sign-in, for the seller to read, when one came: a
        // sign-in that stopped before it (maintenance, a page that did not answer) has none to show.
        const QString answer = troubleshootingPath(QStringLiteral("accountstatus_signinresult.htm"));
        if (QFileInfo::exists(answer))
            shellx(answer, QStringLiteral("open"));
        return;
    }
    webg().feesstop = true;
    // What was read reaches the file now, not only when the window closes.
    cleanoutold(m_ledger);
    // With nothing added, the period the seller last chose is kept.
    if (result.added > 0)
        setreportperiod();
    if (result.ending == FeeDownloadResult::Ending::Done) {
        setstatustext(QStringLiteral("Done"));
        playsound(QStringLiteral("done"));
        return;
    }
    // A stop is no failure: the fees read up to then stay in the ledger and no box is shown.
    if (result.ending == FeeDownloadResult::Ending::Stopped) {
        setstatustext(QStringLiteral("Stopped: %1 new fees kept").arg(result.added));
        return;
    }
    setstatustext(QStringLiteral("Download Incomplete"));
    const QString why = result.timedout ? QStringLiteral(" eBay did not answer within %1 seconds, %2 times: either eBay "
                                                         "is down or you're not online.")
                                              .arg(netform::kFeeTimeoutSeconds)
                                              .arg(FeeDownload::kTries)
                                        : QString();
    // QString::arg fills the lowest-numbered marker left, so the order of the calls is unread,
    // added, why, although %3 stands before %2 in the text. Without a timeout, why is empty and %3
    // vanishes.
    const QString incomplete = QStringLiteral("eBay's account status %1 could not be read.%3\r\nThe %2 new fees read "
                                              "before it are in the ledger; download again to read the rest.")
                                   .arg(result.unread)
                                   .arg(result.added)
                                   .arg(why);
    // A new sign-in part way that eBay stopped is the one box, with what it meant for the download.
    showFailure(result.signInTold ? result.signInTold->followedBy(incomplete)
                                  : Failure::inMessageBox(incomplete, QStringLiteral("Download Incomplete")));
}

// Applies the ledger to the records of a folder the seller picks. An empty ledger or an empty
// choice ends it before anything is touched.
void ebayfeesform::applytogrid()
{
    if (m_ledger.Rows() < 2)
        return;
    const QString folder = choosefeesfolder();
    if (folder.isEmpty())
        return;
    // doevents below lets clicks and a close request through while the work is half done; this
    // flag makes Toolbar1_ButtonClick and done() ignore them.
    m_applybusy = true;
    setbusy(true);
    bool saved = false;
    {
        BusyScope busy(BusyScope::Commands::Keep);
        // The shown folder's changes are kept before another folder takes the grid; a save that
        // failed (and told the seller) leaves the shown folder where it is.
        const bool shownSaved = saveshownfolder();
        setstatustext(QStringLiteral("Applying Fees to Database..."));
        doevents();
        if (shownSaved) {
            // The chosen folder becomes the current one even if applying the fees then fails, and
            // selectfoldernode runs in both cases.
            g().currentfolderkey = QStringLiteral("ST-") + folder;
            saved = applyfeestofolder(m_ledger, g().currentfolderkey);
            selectfoldernode();
        }
    }
    m_applybusy = false;
    setbusy(false);
    disablestuff();
    // Covers both failures: the shown folder could not be saved, so nothing was tried, or
    // applyfeestofolder returned false.
    if (!saved) {
        setstatustext(QStringLiteral("The fees were not applied"));
        return;
    }
    setstatustext(QStringLiteral("Done"));
    dialogs().message(QStringLiteral("Done Apply Fees!"), QStringLiteral("Fees Applied"), MsgButtons::OkOnly,
                      MsgIcon::Information);
}

// Asks for the period, builds that month's report from the ledger, saves it and shows it. The
// period is asked for even when the ledger is empty, so reportperiod() may change without a report
// being made.
void ebayfeesform::generatereport()
{
    getreportperiod(QStringLiteral("eBay Fees Report Period"));
    if (m_ledger.Rows() < 2)
        return;
    std::vector<FeeReportLine> lines;
    try {
        lines = buildfeereport(m_ledger, reportperiod());
    } catch (const std::exception& e) {
        hidereport();
        dialogs().message(QStringLiteral("Error #5 | ") + QString::fromUtf8(e.what()),
                          QStringLiteral("Error Generating Fees Report"), MsgButtons::OkOnly, MsgIcon::Critical);
        return;
    }
    // A single line holds no fees, so nothing is saved and the page shown stays as it is.
    if (lines.size() < 2) {
        setstatustext(QStringLiteral("No fees in ") + QString(reportperiod()).replace(QLatin1Char('_'), QLatin1Char(' ')));
        return;
    }
    // A failed save is told in the status bar and the report is still shown.
    savereport(lines);
    showreport(lines, Twips(700));
}

// Opens a saved fee report. Cancelling the file dialog, a file name that gives no period and a
// file that cannot be read all bring the ledger back to the front.
void ebayfeesform::loadreport()
{
    const QString folder = g().apppath + QStringLiteral("/Reports/Fees/");
    const QString path = dialogs().openFileName(QStringLiteral("Open"), folder, QStringLiteral("Fees Report Files (*.txt)"));
    // A file of another folder (a sales report picked by mistake) is no fee report: nothing changes.
    if (!path.isEmpty() && !isreportoffolder(path, folder))
        return;
    const QString period = periodoffilename(path);
    if (path.isEmpty() || period.isEmpty()) {
        hidereport();
        return;
    }
    try {
        const LoadedFeeReport loaded = loadfeereport(path);
        // Set after the load has succeeded, so a damaged file leaves the period alone. Printing
        // takes its period from here.
        reportperiod() = loaded.period;
        showreport(loaded.lines, Twips(500));
    } catch (const TableFileError&) {
        hidereport();
    }
}

void ebayfeesform::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void ebayfeesform::Form_Resize()
{
    layoutfeeswindow({*Toolbar1, *gridLayout, *gridStack, *reportgrid, m_report}, 0.7, 0.25);
}

// Replaces the contents of m_report and brings it to the front. The caller picks the heading
// height: 700 twips for a report just made, 500 for a loaded one.
void ebayfeesform::showreport(const std::vector<FeeReportLine>& lines, Twips headingHeight)
{
    m_report.setRows(0);
    for (const FeeReportLine& line : lines)
        m_report.AddItem({line.label, line.amount});
    // The title and the net stand out, taller and in bold (the grid has one type size for all cells).
    for (const int row : {0, m_report.Rows() - 1}) {
        if (row < 0)
            continue;
        m_report.setRowHeight(row, headingHeight);
        for (int col = 0; col < 2; ++col)
            m_report.setCellFontBold(row, col, true);
    }
    for (int col = 0; col < 2; ++col)
        m_report.setColAlignment(col, ColAlign::Right);
    Form_Resize();
    gridStack->setCurrentWidget(reportgrid);
    // Comes after the page switch, because Print is enabled according to reportshown().
    disablestuff();
}

void ebayfeesform::hidereport()
{
    gridStack->setCurrentWidget(feesgrid);
    disablestuff();
}

void ebayfeesform::feesgrid_AfterSelChange()
{
    // Without a total, the status bar keeps its last text.
    if (const std::optional<Cents> total = selectiontotal(m_ledger))
        setstatustext(QStringLiteral("Total Fees for Selected Items : ") + formatmoney(*total));
}

// Removes the selected fees from the ledger and its file once the seller answers Yes. The rows
// leave the grid first, so if the save fails they are gone from the window while the status bar
// tells of the failure.
void ebayfeesform::deleteselectedfees()
{
    if (m_ledger.SelectedRows() == 0)
        return;
    if (dialogs().message(QStringLiteral("Deleted Selected Items ?"), QStringLiteral("Confirm Delete Fee Items"),
                          MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // Keeps the heading row out of the deletion, even if it is part of the selection.
    std::vector<int> rows;
    for (const int row : m_ledger.selectedRowsTopDown()) {
        if (row >= 1)
            rows.push_back(row);
    }
    m_ledger.removeRows(rows);
    m_ledger.clearSelection();
    try {
        m_ledger.SaveGrid(ledgerpath());
    } catch (const TableFileError& e) {
        setstatustext(QStringLiteral("The ledger could not be saved: ") + e.detail());
    }
}

bool ebayfeesform::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == feesgrid && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        deleteselectedfees();
        // Returning true consumes the key, so the grid does not handle Delete as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog's accept, reject and the title bar's close button all come through here. During a
// download or an apply it returns without closing, so the window and the ledger being worked on
// outlive the run.
void ebayfeesform::done(int result)
{
    if (webg().feesbusy || m_applybusy)
        return;
    // The clean-up runs once, even if done() is called again. A ledger error is swallowed so that
    // it cannot keep the window open.
    if (!m_closed) {
        m_closed = true;
        try {
            cleanoutold(m_ledger);
        } catch (const TableFileError&) {
        }
        webg().feesstop = true;
        webg().feesbusy = false;
    }
    QDialog::done(result);
}

// The form lives for this call, so each opening loads the ledger file anew.
void showebayfeesform()
{
    ebayfeesform form;
    dialogs().exec(form);
}

} // namespace bm
