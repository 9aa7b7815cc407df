/*
 * Runs the window that lists underbidders and sends them second chance offers. A retrieval fills
 * m_grid through downloadunderbidders; makeoffers then copies the selected rows into OfferRow
 * values, hands them to sendoffers and saves Current & Recent. Both report through say while
 * events are still handled, so other clicks can arrive in the middle of a run. m_running keeps a
 * second run from starting, m_offersbusy tells Command2_Click whether to stop or to close, and the
 * stop itself travels through g().dialogcancelled.
 */
#include "buyers/ui/secondchanceform.h"

#include "buyers/ui/feedbackforms.h"
#include "buyers/secondchance.h"
#include "buyers/underbidders.h"
#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "web/ebayvars.h"

#include <QApplication>
#include <QStyle>

namespace bm {

namespace secondchanceform_detail {

// underbidders.cpp holds its own copy of this key for currentandrecentshown and the retrieval's
// load, so the two must stay equal.
const QString kCurrentKey = QStringLiteral("ST-Current & Recent");

// The picture a row gets once its offer was sent.
QPixmap goodpicture()
{
    return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16);
}

} // namespace secondchanceform_detail

namespace scfd = secondchanceform_detail;

secondchanceform::secondchanceform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    offersgrid->setGrid(&m_grid);
    offersgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    offersgrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    offersgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(Command1, &QPushButton::clicked, this, &secondchanceform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &secondchanceform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &secondchanceform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &secondchanceform::Command4_Click);
    connect(offersgrid, &GridView::DblClick, this, &secondchanceform::offersgrid_DblClick);
    initialize();
}

secondchanceform::~secondchanceform() = default;

QString secondchanceform::status() const
{
    return Label2->text();
}

void secondchanceform::say(const QString& text)
{
    Label2->setText(text);
}

void secondchanceform::initialize()
{
    Combo1->clear();
    // makeoffers passes the chosen text itself to offerdays, so a reworded entry must still be one
    // that offerdays can read.
    Combo1->addItems({QStringLiteral("1 Day"), QStringLiteral("3 Days"), QStringLiteral("5 Days"), QStringLiteral("7 Days")});
    Combo1->setCurrentText(QStringLiteral("3 Days"));
    initializeoffersgrid(m_grid);
    fitgridcolumns(*offersgrid, m_grid);
    Combo1->setEnabled(false);
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    // downloadunderbidders reads this flag after signing in and after each record; a value left
    // over from elsewhere would count as a stop.
    g().dialogcancelled = false;
    // Counts every selected row, also records that the retrieval later passes over because their
    // auction does not qualify.
    say(QString::number(fromgrid().SelectedRows()) + QStringLiteral(" Items Selected in ")
        + statusnameofkey(g().currentfolderkey) + QStringLiteral(" Folder\r\n")
        + QStringLiteral("Click Retrieve UnderBidders to Download UnderBidders"));
}

void secondchanceform::Command3_Click()
{
    // Tests m_running and not m_offersbusy, which a stop clears while the stopped run is still on
    // the stack.
    if (m_running)
        return;
    m_offersbusy = true;
    m_running = true;
    Command3->setEnabled(false);
    Command2->setEnabled(true);
    try {
        const auto tell = [this](const QString& text) { say(text); };
        // Rows are added to those already listed; notaddedalready skips a bidder the grid has for
        // the same item, so a repeated retrieval makes no duplicates.
        const UnderbidderRun run = downloadunderbidders(m_grid, tell);
        fitgridcolumns(*offersgrid, m_grid);
        // Offers a stopped sending left unrecorded: eBay no longer lists their bidders, so no
        // sending would come to them.
        if (run.signedin && !loggedoffers().empty()) {
            BusyScope scope;
            // settleoffers writes its progress over the retrieval's summary, so the summary is
            // kept here and put back afterwards.
            const QString found = status();
            if (settleoffers(currentandrecent(), tell) > 0 && !saveofferrecords(currentandrecent()))
                say(found + QStringLiteral("\r\nIncomplete: Current & Recent could not be saved; the offers sent earlier are kept"));
            else
                say(found);
        }
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Retrieving UnderBidders"));
    }
    // Reached after an exception too; with either flag left set, done would refuse to close the
    // window.
    m_offersbusy = false;
    m_running = false;
    Command2->setEnabled(false);
    Command1->setEnabled(true);
    Combo1->setEnabled(true);
}

void secondchanceform::Command1_Click()
{
    // makeoffers does not test m_running itself, so this check is what stops a second sending.
    if (!m_running)
        makeoffers();
}

void secondchanceform::makeoffers()
{
    // Row 0 is the header: a grid of one row has no candidates.
    if (m_grid.Rows() < 2)
        return;
    const std::vector<int> selected = m_grid.selectedRowsTopDown();
    if (selected.empty()) {
        msgbox(QStringLiteral("You must select items you want to make offers on"), MsgButtons::OkOnly,
               QStringLiteral("No Items Selected"), MsgIcon::Exclamation);
        return;
    }
    if (msgbox(QStringLiteral("Send Second Chance Offers to ") + QString::number(selected.size())
                   + QStringLiteral(" Selected Users?"),
               MsgButtons::YesNo, QStringLiteral("Confirm Send Offers"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    Command1->setEnabled(false);
    Command3->setEnabled(false);
    Command2->setEnabled(true);
    m_offersbusy = true;
    m_running = true;
    // sendoffers reports a position in this list, not a grid row: with rows 2 and 5 selected,
    // index 1 means the offer copied from row 5.
    std::vector<OfferRow> rows;
    for (int row : selected)
        rows.push_back({m_grid.text(row, offercol::Item), m_grid.text(row, offercol::Description),
                        m_grid.text(row, offercol::UserID)});
    try {
        BusyScope scope;
        const bool shown = currentandrecentshown();
        // The work copy the retrieval loaded; a window that retrieved nothing loads it now.
        if (!shown && togrid().ColIndex(col::Key) < 0 && !loadtogrid(scfd::kCurrentKey))
            throw TableFileError(TableFileError::Kind::Unreadable, folderfilepath(scfd::kCurrentKey),
                                 QStringLiteral("Current & Recent could not be loaded"));
        Grid& current = currentandrecent();
        const OfferTally tally = sendoffers(
            rows, offerdays(Combo1->currentText()), current,
            [&](int index) {
                // A header click while the pages came may have sorted the rows: the offer's row is
                // found by its item and bidder, not by where it stood at the start.
                const OfferRow& sent = rows.at(static_cast<size_t>(index));
                for (int row = 1; row < m_grid.Rows(); ++row)
                    if (m_grid.text(row, offercol::Item) == sent.item && m_grid.text(row, offercol::UserID) == sent.userid)
                        m_grid.setCellPicture(row, m_grid.colIndexOf(offercol::Description), scfd::goodpicture());
            },
            [this](const QString& text) { say(text); });
        QString summary = QString::number(tally.sent) + QStringLiteral(" of ") + QString::number(rows.size())
                          + QStringLiteral(" Second Chance Offers Sent");
        // Saved before the failure is looked at, so a sending that broke off still has its records
        // saved, and both Incomplete lines can appear.
        if (!saveofferrecords(current))
            summary += QStringLiteral("\r\nIncomplete: Current & Recent could not be saved; the offers are kept for the next sending");
        if (!tally.failure.isEmpty())
            summary += QStringLiteral("\r\nIncomplete: ") + tally.failure;
        say(summary);
        fitgridcolumns(*offersgrid, m_grid);
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Error Sending Second Chance Offers"));
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Sending Second Chance Offers"));
    }
    Command1->setEnabled(true);
    // Stays enabled after a sending; with m_offersbusy cleared, the button now closes the window.
    Command2->setEnabled(true);
    Command3->setEnabled(true);
    m_offersbusy = false;
    m_running = false;
}

void secondchanceform::Command2_Click()
{
    g().dialogcancelled = true;
    // During a run the first click only clears m_offersbusy. A second click gets to reject, but
    // done still refuses until m_running is cleared.
    if (m_offersbusy)
        m_offersbusy = false;
    else
        reject();
}

void secondchanceform::Command4_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/newsecondchance.htm"), QStringLiteral("open"));
}

void secondchanceform::offersgrid_DblClick()
{
    const int row = m_grid.Row();
    // Leaves out the header row and a current row outside the grid.
    if (row < 1 || row >= m_grid.Rows())
        return;
    shellx(getebayvar(QStringLiteral("pageurl"), 1) + m_grid.text(row, offercol::Item), QStringLiteral("open"));
}

// Cancel, Escape and the close box all end here through QDialog::reject, so this one check covers
// them.
void secondchanceform::done(int result)
{
    // A retrieval or a sending waits inside this window: it ends first.
    if (m_offersbusy || m_running)
        return;
    g().dialogcancelled = false;
    // Empties the shared work copy but keeps its header: 200 rows become 1, and 0 stay 0. It must
    // follow the check above, since a run may still be using that grid.
    togrid().setRows(std::min(togrid().Rows(), 1));
    QDialog::done(result);
}

void showsecondchanceform()
{
    secondchanceform form;
    dialogs().exec(form);
}

} // namespace bm
