#include "invoice/ui/showinvoices.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "invoice/congratulated.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicenumberops.h"
#include "invoice/invoicenumbers.h"
#include "invoice/invoicerun.h"
#include "invoice/invoicetransfer.h"
#include "invoice/ui/openinvoice.h"
#include "invoice/nonebaysale.h"
#include "invoice/saleemails.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"

#include <QPointer>

#include <optional>

namespace bm {
namespace showinvoices_detail {

QStringList& numbers()
{
    static QStringList list;
    return list;
}

// The folders whose buyers may still be in "Congratulations Sent".
bool congratulatedfolder(const QString& folderKey)
{
    return folderKey == QLatin1String("ST-Current & Recent") || folderKey == QLatin1String("ST-Paid via PayPal");
}

// One invoice's turn in the window: completed from the folder, the warnings, the window filled,
// shown and waited for. False when the window is gone.
bool turn(const QPointer<invoiceform>& form)
{
    if (const std::optional<Failure> told = searchmatchinginvoices(form->items(), fromgrid(), g().currentfolderkey)) {
        form->emptyHeldBoxes();
        showFailure(*told);
    }
    if (!form)
        return false;
    form->seeifwinningotheritems();
    if (form)
        form->seeifincongrats();
    if (!form)
        return false;
    form->activatestuff();
    if (settings().showinvoicemodal == 1) {
        if (!form->isVisible())
            dialogs().exec(*form);
    } else {
        form->show();
        form->raise();
        form->activateWindow();
        doevents();
        doeventsUntil([&form] { return !form || invoiceg().invoicedone || g().dialogcancelled; });
    }
    return !form.isNull() && invoiceformloaded();
}

// What the window still holds unwritten when an invoice leaves it (a passed-over invoice that its
// opening changed, a write-back that failed) is written back before the next invoice replaces it.
void writebackleftover(const QPointer<invoiceform>& form)
{
    if (form && form->changed)
        applyinfofrominvoicegrid();
}

// The invoices of the run that begin at selected[from] and were not opened: each group of rows as
// the run makes them, counted once per number, less the numbers that had their turn.
int unopenedinvoices(const std::vector<int>& selected, size_t from)
{
    const Grid& grid = fromgrid();
    QStringList numbers;
    int unnumbered = 0;
    std::optional<QString> groupUser;
    QString groupNumber;
    for (size_t n = from; n < selected.size(); ++n) {
        const QString user = grid.text(selected[n], col::UserID);
        const QString number = grid.text(selected[n], col::InvoiceNumber);
        if (n > from && groupUser && user == *groupUser && number == groupNumber)
            continue;
        const QString trimmed = user.trimmed();
        groupUser = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        groupNumber = number;
        if (number.isEmpty())
            ++unnumbered;
        else if (!numbers.contains(number) && !shownnumbers().contains(number))
            numbers.append(number);
    }
    return unnumbered + static_cast<int>(numbers.size());
}

// A run the seller ended with Close (or the close box) before its last invoice says what it left.
void tellunopened(int unopened)
{
    if (unopened < 1)
        return;
    msgbox(unopened == 1 ? QStringLiteral("The run of invoices ended here: 1 invoice of it was not opened.")
                         : QStringLiteral("The run of invoices ended here: %1 invoices of it were not opened.").arg(unopened),
           MsgButtons::OkOnly, QStringLiteral("Invoices Not Opened"), MsgIcon::Information);
}

} // namespace showinvoices_detail

bool askStopAfterFailedSave(const QString& why)
{
    return msgbox(why + QStringLiteral("\n\nThe invoices stay as you left them and are saved again when the run ends. "
                                       "Stop the run of invoices now?"),
                  MsgButtons::YesNo, QStringLiteral("Invoices Not Saved"), MsgIcon::Question)
           == MsgResult::Yes;
}

namespace showinvoices_detail {

void run(const QPointer<invoiceform>& form)
{
    Grid& from = fromgrid();
    BusyScope busy;
    busy.setExitStatusText(QString());
    InvoiceRun invoices(askStopAfterFailedSave);
    // The selection is taken once: nothing that runs while a window waits may change what follows.
    const std::vector<int> selected = from.selectedRowsTopDown();
    std::optional<QString> groupUser;   // empty: the group's first row had no user ID, nobody joins
    QString groupNumber;
    bool open = false;
    bool windowGone = false;
    // A record the folder cannot give (it lacks a record column) was told: no other record of it can
    // be put into an invoice, so the run ends before any window opens and nothing more is said.
    bool transferTold = false;
    size_t n = 0;
    while (n < selected.size()) {
        invoiceg().invoicedone = false;
        g().dialogcancelled = false;
        const int row = selected[n];
        const QString user = from.text(row, col::UserID);
        const QString number = from.text(row, col::InvoiceNumber);
        if (!open || (groupUser && user == *groupUser && number == groupNumber)) {
            if (!open) {
                const QString trimmed = user.trimmed();
                groupUser = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
                groupNumber = number;
                open = true;
            }
            if (!transfertoinvoicegrid(row)) {
                transferTold = true;
                break;
            }
            ++n;
            continue;
        }
        // This row begins another invoice: the open one has its turn first.
        open = false;
        addinvoiceonce(groupNumber);
        if (!turn(form)) {
            windowGone = true;
            break;
        }
        writebackleftover(form);
        if (!form) {
            windowGone = true;
            break;
        }
        form->initialize2();
        groupUser.reset();
        groupNumber.clear();
        if (from.SelectedRows() == 0 || g().dialogcancelled)
            break;
    }
    size_t unopenedFrom = selected.size();
    if (windowGone || g().dialogcancelled)
        unopenedFrom = n;
    else if (open && from.SelectedRows() > 0 && !transferTold)
        turn(form);
    const int unopened =
        invoices.stoppedaftersavefailure() || transferTold ? 0 : unopenedinvoices(selected, unopenedFrom);
    // A run that ends between two buyers leaves nothing of the last buyer in the window it closes.
    if (form)
        form->emptyHeldBoxes();
    invoices.ending();
    unloadinvoiceform();
    // The moves of the run, and what the invoices changed in the shown folder, are written now.
    if (const std::optional<Failure> told = invoices.commit())
        showFailure(*told);
    tellunopened(unopened);
}

} // namespace showinvoices_detail

namespace sid = showinvoices_detail;

void addinvoiceonce(const QString& number)
{
    if (number.isEmpty())
        return;
    if (sid::numbers().contains(number)) {
        invoiceg().invoicedone = true;
        return;
    }
    sid::numbers().append(number);
}

const QStringList& shownnumbers()
{
    return sid::numbers();
}

void showinvoices()
{
    if (fromgrid().Rows() <= 1)
        return;
    sid::numbers().clear();
    try {
        const QPointer<invoiceform> form = &getinvoiceform();
        form->initialize();
        if (sid::congratulatedfolder(g().currentfolderkey))
            loadcongratssent();
        else
            emptycongratsgrid();
        invoiceg().emailtype.clear();
        g().dialogcancelled = false;
        doevents();
        sid::run(form);
        windowstate().status.setText(QString());
    } catch (const std::exception& e) {
        showErrorBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Showing Invoices"));
    }
    emptycongratsgrid();
    sid::numbers().clear();
}

void fillinvoicerecordshooks()
{
    InvoiceHooks& h = hooks().invoice;
    h.showinvoices.fill(showinvoices);
}

} // namespace bm
