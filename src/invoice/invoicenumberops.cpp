#include "invoice/invoicenumberops.h"

#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "invoice/invoiceglobals.h"
#include "platform/dialogs.h"

namespace bm {
namespace invoicenumberops_detail {

bool yes(const QString& question, const QString& title)
{
    return msgbox(question, MsgButtons::YesNo, title, MsgIcon::Question) == MsgResult::Yes;
}

// The record grid is the one shown: neither an archive month nor the inventory stands in its place.
bool recordgridshown()
{
    return windowstate().workarea.shows(WorkAreaGrid::Folder);
}

// The first row from `from` whose whole "Invoice #" equals the number, letter case ignored; -1 for
// none. An empty number matches nothing, so a blank cell is never taken for an invoice.
int findinvoicerow(const Grid& grid, const QString& number, int from = 1)
{
    if (number.isEmpty() || grid.Rows() <= from)
        return -1;
    return grid.FindRow(number, from, grid.colIndexOf(col::InvoiceNumber), false, true);
}

// What the rows that join an invoice take from it besides the number.
struct InvoiceFields {
    QString status, statusDate, notes, history;

    static InvoiceFields of(const Grid& grid, int row)
    {
        return {grid.text(row, col::Status), grid.text(row, col::StatusDate), grid.text(row, col::ItemNotes),
                grid.text(row, col::StatusHistory)};
    }
    void writeto(Grid& grid, int row, const QString& number) const
    {
        grid.setText(row, col::InvoiceNumber, number);
        grid.setText(row, col::Status, status);
        grid.setText(row, col::StatusDate, statusDate);
        grid.setText(row, col::ItemNotes, notes);
        grid.setText(row, col::StatusHistory, history);
    }
};

// The selected rows that are records of the shown folder, in the order they were selected.
std::vector<int> selectedrecords(const Grid& grid)
{
    std::vector<int> rows;
    for (int r : grid.selectionOrder()) {
        if (r >= 1 && r < grid.Rows())
            rows.push_back(r);
    }
    return rows;
}

void opencombined()
{
    invoiceg().combininginvoices = true;
    try {
        hooks().invoice.showinvoices();
    } catch (...) {
        invoiceg().combininginvoices = false;
        throw;
    }
    invoiceg().combininginvoices = false;
}

// Moves the selected rows into the invoice found in folder `target` (loaded in togrid, row `found`).
// Both folders are written in one change, the target first; false, with both grids as they were,
// when the change could not be written (the seller has been told).
bool joininvoiceinfolder(const QString& target, int found, const QString& number)
{
    Grid& from = fromgrid();
    Grid& to = togrid();
    const InvoiceFields fields = InvoiceFields::of(to, found);
    const std::vector<int> rows = selectedrecords(from);
    FolderChange change(QStringLiteral("adding to an existing invoice"));
    if (!change.enlist(to, target) || !change.enlist(from, g().currentfolderkey))
        return false;
    for (int r : rows) {
        fields.writeto(from, r, number);
        to.setRows(to.Rows() + 1);
        if (!copyrecordrow(to.Rows() - 1, r))
            return false;   // the change puts both grids back
    }
    from.removeRows(rows);
    return change.commit();
}

} // namespace invoicenumberops_detail

namespace nod = invoicenumberops_detail;

void addselectedtoinvoice(const QString& number)
{
    Grid& from = fromgrid();
    if (number.isEmpty())
        return;
    if (!nod::yes(QStringLiteral("Add Selected items to Invoice # ") + number + QStringLiteral(" ?"),
             QStringLiteral("Confirm Add to Existing Invoice")))
        return;
    StatusLineModel& status = windowstate().status;
    status.setText(QStringLiteral("Searching for Invoice # ") + number);

    const int here = nod::findinvoicerow(from, number);
    if (here > 0) {
        const nod::InvoiceFields fields = nod::InvoiceFields::of(from, here);
        for (int r : nod::selectedrecords(from))
            fields.writeto(from, r, number);
        status.setText(QString());
        hooks().invoice.showinvoices();
        return;
    }

    const QString shown = g().currentfolderkey;
    QString target;
    int found = -1;
    for (const QString& key : statusfoldernodekeys()) {
        // A folder whose file is the shown folder's own (a twin spelt another way) is the shown one.
        if (!key.contains(QLatin1String("ST-"), Qt::CaseInsensitive) || samefolderfile(key, shown))
            continue;
        if (!loadtogrid(key)) {
            // The seller has been told; an unreadable folder might hold the invoice, so the search
            // does not go on to report it missing.
            togrid().setRows(1);
            status.setText(QString());
            return;
        }
        found = nod::findinvoicerow(togrid(), number);
        if (found > 0) {
            target = key;
            break;
        }
    }
    status.setText(QString());
    if (found < 1) {
        togrid().setRows(1);
        msgbox(QStringLiteral("Invoice # ") + number + QStringLiteral(" not found"), MsgButtons::OkOnly,
               QStringLiteral("Unable to Find Invoice"), MsgIcon::Exclamation);
        return;
    }
    const bool moved = nod::joininvoiceinfolder(target, found, number);
    togrid().setRows(1);
    if (!moved)
        return;
    g().currentfolderkey = target;
    selectfoldernode();
    if (!loadfolder(target))
        return;
    const int first = nod::findinvoicerow(fromgrid(), number);
    if (first < 1)
        return;
    fromgrid().setSelectedRows({first});
    fromgrid().setRow(first);
    hooks().invoice.showinvoices();
}

QString voidinvoicepreset()
{
    const Grid& from = fromgrid();
    const int cursor = from.Row();
    return from.SelectedRows() > 0 && cursor >= 1 && cursor < from.Rows() ? from.text(cursor, col::InvoiceNumber)
                                                                          : QString();
}

void voidinvoicenumber(const QString& number)
{
    Grid& from = fromgrid();
    if (number.isEmpty())
        return;
    if (!nod::yes(QStringLiteral("Void Invoice #") + number + QStringLiteral(" ?"), QStringLiteral("Confirm Void Invoice")))
        return;
    bool blanked = false;
    for (int r = nod::findinvoicerow(from, number); r > 0; r = nod::findinvoicerow(from, number, r + 1)) {
        from.setText(r, col::InvoiceNumber, QString());
        blanked = true;
    }
    if (!blanked) {
        msgbox(QStringLiteral("Invoice #") + number + QStringLiteral(" Not Found"), MsgButtons::OkOnly,
               QStringLiteral("Invoice Not Found"), MsgIcon::Exclamation);
        return;
    }
    // Called voided only once the folder holds it: a failed save has told the seller instead.
    if (!savefolder(g().currentfolderkey))
        return;
    msgbox(QStringLiteral("Invoice #") + number + QStringLiteral(" Voided"), MsgButtons::OkOnly,
           QStringLiteral("Invoice Voided"), MsgIcon::Information);
}

void clearinvoicenumbers()
{
    Grid& from = fromgrid();
    if (!nod::recordgridshown() || from.SelectedRows() == 0)
        return;
    if (!nod::yes(QStringLiteral("Clear Invoice # on Selected Items?"), QStringLiteral("Confirm Remove Selected Invoice Items")))
        return;
    for (int r : nod::selectedrecords(from))
        from.setText(r, col::InvoiceNumber, QString());
    savefolder(g().currentfolderkey);
}

bool differentbuyersselected(const Grid& grid)
{
    const std::vector<int> rows = nod::selectedrecords(grid);
    if (rows.empty())
        return false;
    const QString first = grid.text(rows.front(), col::UserID);
    for (int r : rows) {
        if (grid.text(r, col::UserID) != first) {
            msgbox(QStringLiteral("One or more Selected Items are for Different Buyers!"), MsgButtons::OkOnly,
                   QStringLiteral("Cannot Combine Different Buyers"), MsgIcon::Exclamation);
            return true;
        }
    }
    return false;
}

QString lowestinvoice(const Grid& grid, const std::vector<int>& rows)
{
    QString lowest;
    for (int r : rows) {
        const QString number = grid.text(r, col::InvoiceNumber);
        // By character codes, as the numbers were always compared: not as numbers.
        if (!number.isEmpty() && (lowest.isEmpty() || QString::compare(number, lowest, Qt::CaseSensitive) < 0))
            lowest = number;
    }
    return lowest;
}

QString lowestselectedinvoice()
{
    return lowestinvoice(fromgrid(), nod::selectedrecords(fromgrid()));
}

void combineinvoices()
{
    Grid& from = fromgrid();
    if (!nod::recordgridshown() || from.SelectedRows() == 0)
        return;
    if (differentbuyersselected(from))
        return;
    const QString number = lowestselectedinvoice();
    if (!nod::yes(QStringLiteral("Combine Selected Invoices into One Invoice?"), QStringLiteral("Confirm Combine Invoices")))
        return;
    for (int r : nod::selectedrecords(from))
        from.setText(r, col::InvoiceNumber, number);
    savefolder(g().currentfolderkey);
    nod::opencombined();
}

} // namespace bm
