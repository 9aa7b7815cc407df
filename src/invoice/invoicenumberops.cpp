#include "invoice/invoicenumberops.h"

#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "invoice/invoiceglobals.h"

namespace bm {
namespace invoicenumberops_detail {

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
// when the change could not be written (`told` says why).
bool joininvoiceinfolder(const QString& target, int found, const QString& number, std::optional<Failure>& told)
{
    Grid& from = fromgrid();
    Grid& to = togrid();
    const InvoiceFields fields = InvoiceFields::of(to, found);
    const std::vector<int> rows = selectedrecords(from);
    FolderChange change(QStringLiteral("adding to an existing invoice"), told);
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

AddedToInvoice addselectedtoinvoice(const QString& number)
{
    Grid& from = fromgrid();
    if (number.isEmpty())
        return {};
    StatusLineModel& status = windowstate().status;
    status.setText(QStringLiteral("Searching for Invoice # ") + number);

    const int here = nod::findinvoicerow(from, number);
    if (here > 0) {
        const nod::InvoiceFields fields = nod::InvoiceFields::of(from, here);
        for (int r : nod::selectedrecords(from))
            fields.writeto(from, r, number);
        status.setText(QString());
        return {{}, true};
    }

    AddedToInvoice added;
    std::vector<Failure>& said = added.told;
    std::optional<Failure> told;
    // What the seller hears: the notices met on the way (a damaged folder kept aside), then why the
    // rows were not joined, if they were not.
    const auto telling = [&added, &told] {
        if (told)
            added.told.push_back(std::move(*told));
        told.reset();
        return added;
    };
    const QString shown = g().currentfolderkey;
    QString target;
    int found = -1;
    for (const QString& key : statusfoldernodekeys()) {
        // A folder whose file is the shown folder's own (a twin spelt another way) is the shown one.
        if (!key.contains(QLatin1String("ST-"), Qt::CaseInsensitive) || samefolderfile(key, shown))
            continue;
        if (!loadtogrid(key, told)) {
            // An unreadable folder might hold the invoice, so the search does not go on to report it
            // missing: the load's failure is the seller's one box.
            togrid().setRows(1);
            status.setText(QString());
            return telling();
        }
        telling();   // a damaged file kept aside: the folder starts empty and holds no invoice
        found = nod::findinvoicerow(togrid(), number);
        if (found > 0) {
            target = key;
            break;
        }
    }
    status.setText(QString());
    if (found < 1) {
        togrid().setRows(1);
        said.push_back(Failure::inMessageBox(QStringLiteral("Invoice # ") + number + QStringLiteral(" not found"),
                                             QStringLiteral("Unable to Find Invoice")));
        return added;
    }
    const bool moved = nod::joininvoiceinfolder(target, found, number, told);
    togrid().setRows(1);
    if (!moved)
        return telling();
    g().currentfolderkey = target;
    selectfoldernode();
    const bool loaded = loadfolder(target, told);
    telling();
    if (!loaded)
        return added;
    const int first = nod::findinvoicerow(fromgrid(), number);
    if (first < 1)
        return added;
    fromgrid().setSelectedRows({first});
    fromgrid().setRow(first);
    added.joined = true;
    return added;
}

QString voidinvoicepreset()
{
    const Grid& from = fromgrid();
    const int cursor = from.Row();
    return from.SelectedRows() > 0 && cursor >= 1 && cursor < from.Rows() ? from.text(cursor, col::InvoiceNumber)
                                                                          : QString();
}

std::optional<Failure> voidinvoicenumber(const QString& number)
{
    Grid& from = fromgrid();
    if (number.isEmpty())
        return std::nullopt;
    bool blanked = false;
    for (int r = nod::findinvoicerow(from, number); r > 0; r = nod::findinvoicerow(from, number, r + 1)) {
        from.setText(r, col::InvoiceNumber, QString());
        blanked = true;
    }
    if (!blanked)
        return Failure::inMessageBox(QStringLiteral("Invoice #") + number + QStringLiteral(" Not Found"),
                                     QStringLiteral("Invoice Not Found"));
    // Called voided only once the folder holds it: a failed save is told instead.
    std::optional<Failure> told;
    if (!saveFolderIfChanged(g().currentfolderkey, told))
        return told;
    return Failure::inMessageBox(QStringLiteral("Invoice #") + number + QStringLiteral(" Voided"),
                                 QStringLiteral("Invoice Voided"), MsgIcon::Information);
}

std::optional<Failure> clearSelectedInvoiceNumbers()
{
    Grid& from = fromgrid();
    for (int r : nod::selectedrecords(from))
        from.setText(r, col::InvoiceNumber, QString());
    // A folder whose load failed holds no records to change; the load told it.
    std::optional<Failure> told;
    if (gridloadedwhole(from))
        saveFolderIfChanged(g().currentfolderkey, told);
    return told;
}

std::optional<Failure> differentbuyersselected(const Grid& grid)
{
    const std::vector<int> rows = nod::selectedrecords(grid);
    if (rows.empty())
        return std::nullopt;
    const QString first = grid.text(rows.front(), col::UserID);
    for (int r : rows) {
        if (grid.text(r, col::UserID) != first)
            return Failure::inMessageBox(QStringLiteral("One or more Selected Items are for Different Buyers!"),
                                         QStringLiteral("Cannot Combine Different Buyers"));
    }
    return std::nullopt;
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

std::optional<Failure> combineSelectedInvoices()
{
    Grid& from = fromgrid();
    const QString number = lowestselectedinvoice();
    for (int r : nod::selectedrecords(from))
        from.setText(r, col::InvoiceNumber, number);
    std::optional<Failure> told;
    if (gridloadedwhole(from))
        saveFolderIfChanged(g().currentfolderkey, told);
    return told;
}

void openCombinedInvoice()
{
    nod::opencombined();
}

} // namespace bm
