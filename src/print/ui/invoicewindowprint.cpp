/*
 * Carries data between the invoice window and what is printed or labelled from it. The panel, item
 * grid and totals are copied into plain structures for the printed invoice or for DAZzle, and
 * numbers coming back go into the window, which is then marked changed. The DAZzle hand-over and
 * the later check of its log share window.dazzlepending and window.dazzledcc, so the check does
 * nothing unless a hand-over set the flag first.
 */
#include "print/ui/invoicewindowprint.h"

#include "core/recordcolumnkeys.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicetotals.h"
#include "invoice/ui/invoiceform.h"
#include "print/dazzle.h"
#include "print/ui/prioritylabelquestions.h"
#include "print/uspslabel.h"

#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace bm {

PrintedInvoice printedinvoice(const invoiceform& window)
{
    PrintedInvoice invoice;
    const InvoicePanel panel = window.panel();
    invoice.caption = window.windowTitle();
    invoice.statusdate = panel.statusdate;
    invoice.paidvia = panel.paidvia;
    invoice.shipvia = panel.shipvia;
    invoice.tracking = panel.tracking;
    invoice.cardnumber = panel.cardnumber;
    invoice.address = panel.address;
    invoice.notes = panel.notes;
    const Grid& items = window.items();
    // The buyer's e-mail and user ID are read from row 1 alone; a grid without that row leaves
    // both empty.
    if (items.Rows() > 1) {
        invoice.email = items.text(1, col::Email);
        invoice.userid = items.text(1, col::UserID);
    }
    for (const int row : itemrows(items)) {
        if (items.text(row, col::ItemNumber).isEmpty())
            continue;
        invoice.items.push_back({items.text(row, col::Qty), items.text(row, col::ItemNumber),
                                 items.text(row, col::Description), items.text(row, col::SubTotal),
                                 items.text(row, col::VendorID), items.text(row, col::StockID)});
    }
    const Grid& totals = window.totals();
    // Stops at the shorter of the two, so neither the fixed array nor the grid is read past its
    // end.
    for (int r = 0; r < static_cast<int>(invoice.totals.size()) && r < totals.Rows(); ++r)
        invoice.totals[static_cast<size_t>(r)] = {totals.TextMatrix(r, 0), totals.TextMatrix(r, 1)};
    return invoice;
}

void sendtodazzle(invoiceform& window)
{
    // The number DAZzle logs for this label is told apart from the last one there now; without
    // that baseline no number is taken for this invoice later.
    const std::optional<QString> baseline = getlastdcc(locateDazzle);
    // Without a baseline the flag is false and checkdazzleop returns at once. An empty baseline
    // still counts as one, so a first number logged later is taken as new.
    window.dazzlepending = baseline.has_value();
    window.dazzledcc = baseline.value_or(QString());

    const InvoicePanel panel = window.panel();
    DazzleInvoice invoice;
    invoice.invoicenumber = window.invoicenumber;
    invoice.shipvia = panel.shipvia;
    const std::vector<int> rows = itemrows(window.items());
    // Two or more item rows give "See List", one gives its own description, none gives an empty
    // text. Rows without an item number are not skipped here as they are in printedinvoice.
    invoice.description = rows.size() > 1 ? QStringLiteral("See List")
                          : rows.empty()  ? QString()
                                          : window.items().text(rows.front(), col::Description);
    invoice.totalcharges = window.totals().TextMatrix(totalchargesrow, 1);
    invoice.insurance = window.totals().TextMatrix(insurancerow, 1);
    invoice.selfinsured = window.selfinsuredticked();
    invoice.email = panel.email;
    invoice.address = window.addresstext();
    invoice.notes = panel.notes;
    if (const std::optional<Failure> failure = handtodazzle(invoice))
        showFailure(*failure);
}

void checkdazzleop(invoiceform& window)
{
    if (!window.dazzlepending)
        return;
    // Cleared before the log is read, so one hand-over gets one look, whether or not a number is
    // found.
    window.dazzlepending = false;
    const std::optional<QString> number = getlastdcc(locateDazzle);
    // A log that ends inside a record (caught while the program writes it) holds no number: that is
    // no label's number, and the invoice's Tracking # stays as it is.
    if (number && !number->isEmpty() && *number != window.dazzledcc) {
        // With "A" kept at the hand-over, a log still ending in "A" changes nothing, while "B" is
        // taken.
        window.settrackingnumber(*number);
        window.changed = true;
    }
}

QString locateDazzle()
{
    const QString programs = QStringLiteral("C:\\Program Files");
    return dialogs().openFileName(QStringLiteral("Locate Dazzle.exe"), QFileInfo::exists(programs) ? programs : QDir::homePath(),
                                  QStringLiteral("DAzzle.exe (Dazzle.exe)"));
}

void priorityIIprint(invoiceform& window)
{
    const QString day = inputdialog(true, QStringLiteral("Select Day you are Shipping"), QStringLiteral("Priority Mail Label"),
                                    priorityshipdaypreset(), priorityshipdays());
    // An empty day ends the command before readyForPriorityLabel can ask for the seller's address.
    if (day.isEmpty() || !readyForPriorityLabel())
        return;
    // The callback turns the toolbar off when told true and on again when told false.
    // showPriorityLabel reports the outcome and returns the number, which is empty when there is
    // none to record.
    const QString number = showPriorityLabel(priorityIIlabel(window.addresstext(), window.panel().invoicenumber, day,
                                                             windowPriorityLabelAsker(),
                                                             [&window](bool fetching) { window.settoolbarenabled(!fetching); }));
    if (!number.isEmpty()) {
        window.settrackingnumber(number);
        window.setshownshipvia(QStringLiteral("Priority Mail"));
        window.changed = true;
    }
}

} // namespace bm
