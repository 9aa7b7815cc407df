/*
 * Copies records from a folder's grid into free rows of the invoice grid, each marked with the key
 * of the folder it came from. The search takes the invoice number of the first item, finds the
 * folder's records with that number, and copies those whose key is not yet in the invoice. When an
 * invoice run is active, it supplies the matching rows for the from-grid and is told of rows taken
 * from it.
 */
#include "invoice/invoicetransfer.h"

#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "invoice/invoicegrid.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicerun.h"

#include <QSet>

#include <utility>
#include <vector>

namespace bm {

int copyrecordtoinvoicegrid(Grid& invoicegrid, const Grid& source, int row, const QString& folderKey,
                            bool trimItemNumber, const QString& title, std::optional<Failure>& told)
{
    const QStringList& keys = SaleRecordKeys();
    // All columns are checked before anything is written, so a folder that lacks one never leaves
    // a half-filled item row.
    for (const QString& key : keys) {
        if (source.ColIndex(key) < 0) {
            told = Failure::inFailureBox(
                9, QStringLiteral("The folder has no column \"%1\"; the record was not put into the invoice.").arg(key), title);
            return 0;
        }
    }
    // Row 0 is the key row. A row out of range returns 0 without setting told, so a caller can
    // tell it from a missing column.
    if (row < 1 || row >= source.Rows())
        return 0;
    const int target = firstfreeitemrow(invoicegrid);
    // The record's cells go into the row together: its line made once, the grid's view told once.
    std::vector<std::pair<int, QByteArray>> cells;
    // One place more than the record's keys, for the folder key added after the loop.
    cells.reserve(static_cast<size_t>(keys.size()) + 1);
    for (const QString& key : keys) {
        const QString text = source.text(row, key);
        cells.emplace_back(invoicegrid.colIndexOf(key),
                           (trimItemNumber && key == col::ItemNumber ? text.trimmed() : text).toUtf8());
    }
    cells.emplace_back(invoicegrid.colIndexOf(kFromGridKey), folderKey.toUtf8());
    invoicegrid.setRowTexts(target, std::move(cells));
    // The row number means something to the run only if the source is the from-grid itself,
    // compared by address, and the folder is the one the run has shown.
    if (InvoiceRun* run = InvoiceRun::current(); run && &source == &fromgrid() && folderKey == run->shownkey())
        run->tookRow(row);
    return target;
}

std::optional<Failure> searchmatchinginvoices(Grid& invoicegrid, const Grid& folder, const QString& folderKey)
{
    // The first item speaks for the whole invoice: its number is the one searched for, and without
    // an item there is nothing to match.
    const int first = firstitemrow(invoicegrid);
    if (first == 0)
        return std::nullopt;
    const QString number = invoicegrid.text(first, col::InvoiceNumber);
    const int numberCol = folder.ColIndex(col::InvoiceNumber);
    const int keyCol = folder.ColIndex(col::Key);
    if (number.isEmpty() || numberCol < 0 || keyCol < 0)
        return std::nullopt;
    std::vector<int> rows;
    if (InvoiceRun* run = InvoiceRun::current(); run && &folder == &fromgrid()) {
        rows = run->rowsofnumber(number);
    } else {
        // Each search resumes one row below the last hit, so all matches are collected, and a
        // result of 0 or less ends the loop.
        for (int r = folder.FindRow(number, 1, numberCol); r > 0; r = folder.FindRow(number, r + 1, numberCol))
            rows.push_back(r);
    }
    // Keys are folded on both sides of the comparison, so differences that folding removes do not
    // bring an item in twice.
    QSet<QString> inInvoice;
    for (int r : itemrows(invoicegrid))
        inInvoice.insert(RecordColumnIndex::folded(invoicegrid.text(r, col::Key)));
    for (int r : rows) {
        const QString key = RecordColumnIndex::folded(folder.TextMatrix(r, keyCol));
        // A record without a key can be none of the invoice's items: there is nothing to find it by.
        if (key.isEmpty() || inInvoice.contains(key))
            continue;
        std::optional<Failure> told;
        // The key joins the set once its record is copied: if two folder rows share a key, the
        // second is skipped.
        if (copyrecordtoinvoicegrid(invoicegrid, folder, r, folderKey, true,
                                    QStringLiteral("Error Transfering Data to Invoice Grid"), told)
            > 0)
            inInvoice.insert(key);
        if (told)
            return told;   // the folder lacks a column: no other record of it can be copied either
    }
    return std::nullopt;
}

} // namespace bm
