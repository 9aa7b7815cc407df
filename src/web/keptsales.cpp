/*
 * Decides per item whether its sale rows may be dropped, and gathers the refused ones for one
 * closing message. The item's rows in the shown folder are checked afresh on each question; only
 * when none of them settles it are the other status folders consulted, whose answer is read once
 * and kept in the object. One instance therefore has to serve a whole command, with the notice
 * asked for after the last skip.
 */
#include "web/keptsales.h"

#include "core/globals.h"
#include "core/itemrowindex.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "platform/grid.h"
#include "platform/money.h"

namespace bm {

namespace keptsales_detail {

bool hasText(const Grid& grid, int row, QStringView key)
{
    return !grid.text(row, key).trimmed().isEmpty();
}

// An invoice, a status or a payment on the row: work of the seller's that a rebuilt row would lack.
bool workedon(const Grid& grid, int row)
{
    // An amount of 0.00 counts as unpaid, while 12.50 alone is enough to keep the row.
    const QString paid = grid.text(row, col::AmountPaid);
    return hasText(grid, row, col::InvoiceNumber) || hasText(grid, row, col::Status) || hasText(grid, row, col::PaidVia)
           || (!paid.trimmed().isEmpty() && Cents::ofCell(paid) != Cents(0));
}

} // namespace keptsales_detail

namespace ksd = keptsales_detail;

bool KeptSales::mustkeep(const QString& item)
{
    Grid& from = fromgrid();
    for (int row : itemrowindex().rowsOf(from, item.trimmed()))
        if (ksd::workedon(from, row))
            return true;
    readotherfolders();
    // One unreadable folder makes this true for every later item too, since the flag is never
    // cleared.
    return m_unreadable || m_soldElsewhere.contains(item.trimmed().toCaseFolded());
}

void KeptSales::readotherfolders()
{
    if (m_read)
        return;
    m_read = true;
    // The shown folder is fromgrid, looked at by its rows above.
    m_soldElsewhere = itemssoldinotherfolders(&m_unreadable);
}

QSet<QString> itemssoldinotherfolders(bool* unreadable)
{
    QSet<QString> items;
    readotherstatusfolders(
        [&items](const Grid& folder) {
            const int itemCol = folder.colIndexOf(col::ItemNumber);
            const int userCol = folder.colIndexOf(col::UserID);
            // A folder without either column adds no items and is not reported as unreadable.
            if (itemCol < 0 || userCol < 0)
                return;
            // Row 0 holds the headings, so records start at 1.
            for (int r = 1; r < folder.Rows(); ++r)
                if (!folder.TextMatrix(r, userCol).trimmed().isEmpty())
                    items.insert(folder.TextMatrix(r, itemCol).trimmed().toCaseFolded());
        },
        [unreadable](const QString&) {
            if (unreadable)
                *unreadable = true;
        });
    return items;
}

void KeptSales::skip(const QString& item)
{
    // Compared trimmed, so "123 " after "123" adds nothing.
    if (!m_skipped.contains(item.trimmed()))
        m_skipped << item.trimmed();
}

std::optional<Failure> KeptSales::notice(const QString& notDone, const QString& title) const
{
    if (m_skipped.isEmpty())
        return std::nullopt;
    return Failure::inMessageBox(
        QStringLiteral("These Store or Multiple Quantity Items were ") + notDone
            + QStringLiteral(", as their Sales were Invoiced, Paid, given a Status or Moved to another Folder:\n")
            + m_skipped.join(QStringLiteral(", ")),
        title);
}

} // namespace bm
