/*
 * Checks status texts and writes the effects of a status into the invoice grid. Most writes go
 * through the item rows, but the history text is set in the free rows too. Statuses are compared
 * as given except where the list check trims them, so a caller passes typed text through
 * cleanstatus first.
 */
#include "invoice/invoicestatus.h"

#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/statusmoves.h"
#include "invoice/invoicerows.h"

namespace bm {

QString cleanstatus(const QString& typed)
{
    return trimBlanks(typed);
}

bool isliststatus(const QStringList& statuses, const QString& status)
{
    const QString clean = cleanstatus(status);
    return !clean.isEmpty() && statuses.contains(clean, Qt::CaseSensitive);
}

bool ispaidstatus(const QString& status)
{
    return status == kPaymentReceivedStatus || status.toUpper() == QLatin1String("PAID VIA PAYPAL");
}

void updatetowinningstatus(Grid& invoicegrid, const QString& status)
{
    // An exact comparison: "completed" or a text with blanks around it would still mark the items.
    if (status == kCompletedStatus)
        return;
    setitemcells(invoicegrid, col::ES, QStringLiteral("3"));
}

void setstatushistory(Grid& invoicegrid, const QString& history)
{
    for (int r = 1; r < invoicegrid.Rows(); ++r)
        invoicegrid.setText(r, col::StatusHistory, history);
}

void setstatusdate(Grid& invoicegrid, const QString& status, const QString& date)
{
    for (int r : itemrows(invoicegrid)) {
        invoicegrid.setText(r, col::StatusDate, date);
        // Each row's own history is read and updated, so items with different histories keep their
        // differences.
        QString history = invoicegrid.text(r, col::StatusHistory);
        invoicegrid.setText(r, col::StatusHistory, updatestatushistory(status, date, history));
    }
}

void setitemcells(Grid& invoicegrid, QStringView key, const QString& text)
{
    for (int r : itemrows(invoicegrid))
        invoicegrid.setText(r, key, text);
}

bool hasrunningitem(const Grid& invoicegrid)
{
    for (int r = 1; r < invoicegrid.Rows(); ++r) {
        // Free rows are looked at as well; an empty cell is not "0", so they do not count as
        // running.
        if (invoicegrid.text(r, col::ES) == QLatin1String("0"))
            return true;
    }
    return false;
}

} // namespace bm
