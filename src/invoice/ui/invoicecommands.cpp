/*
 * Runs the invoice commands as short dialogues: test what is shown or selected, ask the seller,
 * hand the work to the invoice functions, then show what they report. Expected failures come back
 * as Failure values and go to showFailure or showFailures; in the commands with a try block,
 * exceptions end in a failure box under a title of their own. Leaving a command early at a guard
 * or a declined question changes no records. The e-mail readers and the manual sale ask through
 * the same functions, passed in as callbacks.
 */
#include "invoice/ui/invoicecommands.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "invoice/invoicenumberops.h"
#include "invoice/nonebaysale.h"
#include "invoice/saleemails.h"
#include "invoice/ui/showinvoices.h"
#include "invoice/ui/startingnumber.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/grid.h"

#include <exception>

namespace bm {
namespace invoicecommands_detail {

const QString kCurrentAndRecent = QStringLiteral("ST-Current & Recent");

// Any result other than Yes counts as a refusal, so callers can return on false without telling
// the answers apart.
bool yes(const QString& question, const QString& title)
{
    return msgbox(question, MsgButtons::YesNo, title, MsgIcon::Question) == MsgResult::Yes;
}

// The record grid is the one shown (neither an archive month nor the inventory in its place), with
// rows selected.
bool recordsSelected()
{
    return windowstate().workarea.shows(WorkAreaGrid::Folder) && fromgrid().SelectedRows() > 0;
}

// The sale e-mail readers' questions, in the window.
SaleEmailAsker windowAsker()
{
    // The initializers go by position: the yes/no question first, the starting number second.
    return {yes, askStartingInvoiceNumber};
}

void manualsale()
{
    if (msgbox(QStringLiteral("Create Invoice for Non-eBay Sale ?"), MsgButtons::YesNo, QStringLiteral("Confirm Create Invoice"),
               MsgIcon::Question)
        != MsgResult::Yes)
        return;
    const QString email =
        inputdialog(false, QStringLiteral("Enter Email Address for this Customer"), QStringLiteral("Buyer's Email Address"), QString());
    // An empty entry ends the command silently, while text that doesn't look like an address gets
    // a message first.
    if (email.isEmpty())
        return;
    if (!looksliketheemail(email)) {
        msgbox(QStringLiteral("You must supply an email address"), MsgButtons::OkOnly, QStringLiteral("Invalid Email Address"),
               MsgIcon::Exclamation);
        return;
    }
    std::optional<Failure> told;
    // The result and the failure are independent: a failure may be told and the invoice still
    // opens if the sale was added.
    const bool added = addmanualsale(email, askStartingInvoiceNumber, told);
    if (told)
        showFailure(*told);
    if (added)
        showinvoices();
}

} // namespace invoicecommands_detail

namespace icd = invoicecommands_detail;

void voidinvoice()
{
    try {
        const QString number =
            inputdialog(false, QStringLiteral("Enter Invoice Number"), QStringLiteral("VOID INVOICE"), voidinvoicepreset());
        // The empty test comes first, so no question appears without a number. Entering 1042 asks
        // "Void Invoice #1042 ?".
        if (number.isEmpty() || !icd::yes(QStringLiteral("Void Invoice #") + number + QStringLiteral(" ?"), QStringLiteral("Confirm Void Invoice")))
            return;
        if (const std::optional<Failure> told = voidinvoicenumber(number))
            showFailure(*told);
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Voiding Invoice"));
    }
}

void addtoexistinginvoice()
{
    if (windowstate().workarea.shows(WorkAreaGrid::Archive) || fromgrid().SelectedRows() == 0)
        return;
    try {
        // Trimming comes before the empty test and the question: " 1042 " is used as "1042", and
        // an entry of blanks alone ends the command.
        const QString number = inputdialog(false, QStringLiteral("Enter Invoice Number to Add Items to"),
                                           QStringLiteral("Add to Existing Invoice"), QString())
                                   .trimmed();
        if (number.isEmpty()
            || !icd::yes(QStringLiteral("Add Selected items to Invoice # ") + number + QStringLiteral(" ?"),
                         QStringLiteral("Confirm Add to Existing Invoice")))
            return;
        const AddedToInvoice added = addselectedtoinvoice(number);
        // Failures are shown before the window opens, and they don't prevent it: joined alone
        // decides that.
        showFailures(added.told);
        if (added.joined)
            showinvoices();
    } catch (const std::exception& e) {
        // An exception may leave a progress text standing in the status line, so it is emptied
        // before the box appears.
        windowstate().status.setText(QString());
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Adding to Existing Invoice"));
    }
}

void clearinvoicenumbers()
{
    if (!icd::recordsSelected()
        || !icd::yes(QStringLiteral("Clear Invoice # on Selected Items?"), QStringLiteral("Confirm Remove Selected Invoice Items")))
        return;
    if (const std::optional<Failure> told = clearSelectedInvoiceNumbers())
        showFailure(*told);
}

void combineinvoices()
{
    if (!icd::recordsSelected())
        return;
    // Tested before the confirmation, so the seller isn't asked to approve a selection that is
    // then refused.
    if (const std::optional<Failure> different = differentbuyersselected(fromgrid())) {
        showFailure(*different);
        return;
    }
    if (!icd::yes(QStringLiteral("Combine Selected Invoices into One Invoice?"), QStringLiteral("Confirm Combine Invoices")))
        return;
    if (const std::optional<Failure> told = combineSelectedInvoices()) {
        // The combined rows were not written: the invoice's window would write them again as it
        // closes and meet the same refusal, so the command stops at its one box.
        showFailure(*told);
        return;
    }
    openCombinedInvoice();
}

void createnonebayinvoice()
{
    if (!windowstate().workarea.shows(WorkAreaGrid::Folder))
        return;
    if (!samefolderfile(g().currentfolderkey, icd::kCurrentAndRecent)) {
        msgbox(QStringLiteral("You can only Create Invoices in Current & Recent Folder"), MsgButtons::OkOnly,
               QStringLiteral("Create Invoice Failed"), MsgIcon::Exclamation);
        return;
    }
    try {
        // The reader gets the clipboard text with CR LF line ends, whatever ends the copying
        // program used.
        const QString text = withcrlflineends(clipboardText());
        std::optional<Failure> told;
        const bool read = readsaleemail(text, icd::windowAsker(), told);
        if (told)
            showFailure(*told);
        // True ends the command here, even after a failure was told; only false goes on to the
        // manual sale, whose exceptions the same catch takes.
        if (read)
            return;
        icd::manualsale();
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Creating NoneBay Invoice"));
    }
}

void createEbayInvoice()
{
    if (const std::optional<Failure> told = ebayemailinvoice(icd::windowAsker()))
        showFailure(*told);
}

} // namespace bm
