/*
 * Leaves feedback for a batch of items, either the rows selected in the shown folder or those of
 * the open invoice, and writes the state reported for an item into its FGS column. Both commands
 * take the same path: choice, confirmation, sign-in, getebaypass when ebaypass is empty, then
 * leavefeedbackfor with a callback that receives the states. The folder command copies its rows
 * first and looks each one up again when its state arrives, while the invoice command goes by row
 * position. A tally comes back, and text in its failure member marks the run as incomplete.
 */
#include "buyers/ui/leavefeedback.h"

#include "buyers/ui/feedbackforms.h"
#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "invoice/ui/invoiceform.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "web/ebaysignin.h"
#include "web/webglobals.h"

#include <QRandomGenerator>

namespace bm {

namespace leavefeedback_detail {

bool asked(const QString& text, MsgIcon icon)
{
    return msgbox(text, MsgButtons::YesNo, QStringLiteral("Confirm Leave Feedback"), icon) == MsgResult::Yes;
}

// The seller's yes to the choice, once for positive feedback, twice for the others.
bool confirmed(const FeedbackChoice& choice, const QString& buyer)
{
    const QString type = propercase(choice.type);
    if (!asked(QStringLiteral("Leave ") + type + QStringLiteral(" Feedback for ") + buyer + QStringLiteral(" ?"),
               MsgIcon::Question))
        return false;
    // The type is compared as it came, not in the propercased form the question shows. The test is
    // case-sensitive, so any other spelling gets the second question as well.
    if (choice.type == QLatin1String("positive"))
        return true;
    return asked(QStringLiteral("Are you sure you want to leave ") + type + QStringLiteral(" Feedback for ") + buyer
                     + QStringLiteral(" ?"),
                 MsgIcon::Critical);
}

// The selector's choice, or nothing when the seller cancelled or left type or comment empty.
std::optional<FeedbackChoice> choice()
{
    std::optional<FeedbackChoice> chosen = choosefeedback();
    if (!chosen || chosen->type.isEmpty() || chosen->comment.isEmpty())
        return std::nullopt;
    return chosen;
}

// Gives a number from 0 up to but not including 1; both commands hand this function to
// leavefeedbackfor as its source of chance.
double randomdraw()
{
    return QRandomGenerator::global()->generateDouble();
}

// The row of the shown folder that holds the record feedback was left for: the one with its key. A
// record without a key (an older file's) is the row without one of its buyer and item: an empty key
// is no record's key, and would find the first other record without one.
int rowofitem(const Grid& shown, const QString& key, const LeaveItem& item)
{
    const int keyCol = shown.colIndexOf(col::Key);
    if (keyCol < 0)
        return -1;
    if (!key.isEmpty())
        return shown.FindRow(key, 1, keyCol, true);
    // The search starts at row 1, as a caller takes any result below 1 to mean that there is no
    // row to write to.
    for (int row = 1; row < shown.Rows(); ++row) {
        if (shown.TextMatrix(row, keyCol).isEmpty() && shown.text(row, col::UserID) == item.userid
            && shown.text(row, col::ItemNumber) == item.itemnumber)
            return row;
    }
    return -1;
}

} // namespace leavefeedback_detail

namespace lfd = leavefeedback_detail;

void leavefeedbackselected()
{
    Grid& grid = fromgrid();
    if (grid.SelectedRows() == 0)
        return;
    const std::optional<FeedbackChoice> chosen = lfd::choice();
    // The selection is counted again once the selector has closed, so one that has become empty
    // ends the command before the seller is asked to confirm.
    if (!chosen || grid.SelectedRows() == 0 || !lfd::confirmed(*chosen, QStringLiteral("Selected Users")))
        return;
    BusyScope scope;
    // The records by key, as selected now: the grid may be sorted while the pages come.
    const QString current = g().currentfolderkey;
    // The two lists run in parallel: entry i of both describes the same selected row, and the
    // callback's index serves for both. With rows 4 and 9 selected in that order, index 1 means
    // row 9 as it was at this moment.
    QStringList keys;
    QList<LeaveItem> items;
    for (int i = 0; i < grid.SelectedRows(); ++i) {
        const int row = grid.SelectedRow(i);
        keys.append(grid.text(row, col::Key));
        items.append({grid.text(row, col::UserID), grid.text(row, col::ItemNumber), grid.text(row, col::FGS)});
    }
    try {
        if (!ebaysignin())
            return;
        if (webg().ebaypass.isEmpty())
            getebaypass();
        const LeaveTally tally = leavefeedbackfor(
            items, *chosen,
            [&](int index, const QString& state) {
                // The grid is fetched and searched anew for each state, because doevents below
                // lets the seller sort it or open another folder between two items. A row number
                // kept from the start could by then belong to another record.
                Grid& shown = fromgrid();
                const int row = lfd::rowofitem(shown, keys.at(index), items.at(index));
                if (row >= 1)
                    shown.setText(row, col::FGS, state);
                // Lets waiting window events run, so the new state can be painted before the next
                // item is handled.
                doevents();
            },
            lfd::randomdraw);
        windowstate().progress.setValue(0);
        windowstate().status.setText(QString());
        std::optional<Failure> unsaved;
        // The save happens only while the folder the run began in is still the current one.
        // Otherwise unsaved stays empty and the result is told by one of the two plain boxes
        // below.
        if (g().currentfolderkey == current)
            saveFolderIfChanged(current, unsaved);
        // With 3 left out of 5 selected, this reads "Feedback Left for 3 of 5 Selected Items".
        const QString text = QStringLiteral("Feedback Left for ") + QString::number(tally.left) + QStringLiteral(" of ")
                             + QString::number(items.size()) + QStringLiteral(" Selected Items");
        // The feedback left stays left: a folder that could not be saved says so in its one box,
        // with the tally after it.
        if (unsaved)
            showFailure(unsaved->followedBy(tally.failure.isEmpty() ? text
                                                                    : text + QStringLiteral("\r\nIncomplete: ") + tally.failure));
        else if (tally.failure.isEmpty())
            msgbox(text, MsgButtons::OkOnly, QStringLiteral("Feedback Left"), MsgIcon::Exclamation);
        else
            msgbox(text + QStringLiteral("\r\nIncomplete: ") + tally.failure, MsgButtons::OkOnly,
                   QStringLiteral("Feedback Incomplete"), MsgIcon::Exclamation);
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Error Leaving Feedback"));
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Leaving Feedback"));
    }
}

void leavefeedbackfrominvoice()
{
    if (!invoiceformloaded())
        return;
    invoiceform& form = getinvoiceform();
    const std::optional<FeedbackChoice> chosen = lfd::choice();
    if (!chosen || !lfd::confirmed(*chosen, form.shownuserid()))
        return;
    BusyScope scope;
    WebGlobals& wg = webg();
    // From here on there is no early return: a refused sign-in only skips the work inside the try,
    // so the lines at the end still enable the grids and toolbar and set feedbackidle again. Keep
    // it that way when adding a step.
    wg.feedbackidle = false;
    form.settoolbarenabled(false);
    // The grids are found by object name, and a name that is not found is passed over. While
    // disabled they take no mouse or key input, so the seller cannot edit rows that the run is
    // writing to by position.
    const auto setgrids = [&form](bool enabled) {
        for (const char* name : {"invoicegrid", "totalsgrid"})
            if (QWidget* w = form.findChild<QWidget*>(QLatin1String(name)))
                w->setEnabled(enabled);
    };
    setgrids(false);
    LeaveTally tally;
    bool signedin = false;
    try {
        signedin = ebaysignin();
        if (signedin) {
            if (wg.ebaypass.isEmpty())
                getebaypass();
            Grid& rows = form.items();
            QList<LeaveItem> items;
            // Every row from 1 on is taken without a gap, so row r becomes index r - 1 and the
            // callback adds the 1 back: index 0 writes to row 1. Skipping a row here would shift
            // the states of those after it.
            for (int row = 1; row < rows.Rows(); ++row)
                items.append({rows.text(row, col::UserID), rows.text(row, col::ItemNumber), rows.text(row, col::FGS)});
            tally = leavefeedbackfor(
                items, *chosen, [&rows](int index, const QString& state) { rows.setText(index + 1, col::FGS, state); },
                lfd::randomdraw);
        }
    } catch (const std::exception& e) {
        // The exception's text becomes the tally's failure, so a run broken off after sign-in is
        // told in the same box as one that reports a failure itself.
        tally.failure = QString::fromUtf8(e.what());
    }
    // A failure is told ahead of the count: 2 items left and then a failure still reads as
    // incomplete.
    if (signedin) {
        if (!tally.failure.isEmpty())
            msgbox(QStringLiteral("Feedback Incomplete: ") + tally.failure, MsgButtons::OkOnly,
                   QStringLiteral("Feedback Failed"), MsgIcon::Exclamation);
        else if (tally.left > 0)
            msgbox(QStringLiteral("Feedback Left!"), MsgButtons::OkOnly, QStringLiteral("Feedback Left"), MsgIcon::Exclamation);
        else
            msgbox(QStringLiteral("Couldn't Leave Feedback!"), MsgButtons::OkOnly, QStringLiteral("Feedback Failed"),
                   MsgIcon::Information);
    }
    setgrids(true);
    form.settoolbarenabled(true);
    form.feedbackstatus();
    wg.feedbackidle = true;
}

} // namespace bm
