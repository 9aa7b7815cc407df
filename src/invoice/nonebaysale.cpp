/*
 * Adds sale records to the shown folder and prepares the text a notice is read from. The manual
 * sale first obtains a record key and an invoice number, then hands the filling of its row to the
 * saving helper as a callback. That helper checks that the folder takes new rows, enlists the grid
 * in a change, runs the callback and commits, so the callback must do all its grid edits itself.
 */
#include "invoice/nonebaysale.h"

#include "core/buyerflags.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "invoice/invoicenumbers.h"
#include "platform/clock.h"

#include <stdexcept>

namespace bm {
bool addsavedrows(const std::function<void()>& add, std::optional<Failure>& told)
{
    Grid& from = fromgrid();
    if (!from.newRowsRefused().isEmpty())
        throw std::runtime_error(from.newRowsRefused().toStdString());
    // The change holds the folder's views back until its file is written.
    FolderChange change(QStringLiteral("adding a sale"), told);
    // Enlisting has to come before the callback: when it fails, the callback has not run and the
    // grid has gained no row.
    if (!change.enlist(from, g().currentfolderkey))
        return false;
    add();
    return change.commit();
}

bool looksliketheemail(const QString& answer)
{
    return answer.contains(QLatin1Char('.')) && answer.contains(QLatin1Char('@'));
}

QString withcrlflineends(const QString& text)
{
    QString normal = text;
    // Pairs are reduced first, or the CR and the LF of one line end would count as two.
    // "a\r\nb\rc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normal.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return normal;
}

bool addmanualsale(const QString& email, const StartingNumberAsker& ask, std::optional<Failure>& told)
{
    Grid& from = fromgrid();
    // A folder that was not read whole takes no row: refused before a key or a number is used up.
    if (!from.newRowsRefused().isEmpty())
        throw std::runtime_error(from.newRowsRefused().toStdString());
    const QString key = QString::number(getnextkey());
    IssuedInvoiceNumber issued = getnextinvoicenumber(ask);
    if (issued.number.isEmpty()) {
        told = std::move(issued.told);   // why there is no number, or nothing when he cancelled it
        return false;
    }
    const QString number = issued.number;
    const bool added = addsavedrows([&] {
        // Rows are numbered from 0, so a grid growing from 5 to 6 rows gets its new record in row
        // 5.
        from.setRows(from.Rows() + 1);
        int row = from.Rows() - 1;
        from.setText(row, col::ItemNumber, QStringLiteral("N/A"));
        from.setText(row, col::Qty, QStringLiteral("1"));
        from.setText(row, col::UserID, email);
        from.setText(row, col::Rating, QStringLiteral("N/A"));
        from.setText(row, col::Email, email);
        from.setText(row, col::CurrentBid, QStringLiteral(".00"));
        from.setText(row, col::SubTotal, QStringLiteral(".00"));
        from.setText(row, col::AuctionEnd, formatauctionend(clock().now()));
        from.setText(row, col::Key, key);
        from.setText(row, col::InvoiceNumber, number);
        from.setText(row, col::ItemNotes, QString());
        // The address fills both the user ID and the e-mail cell, so the buyer's flags are looked
        // up by it too.
        setBuyerFlags(from, row, lookUpBuyerFlags(email));
        from.setText(row, col::ES, QStringLiteral("3"));
        from.setText(row, col::StatusDate, formatstatusdate(clock().today()));
        recalcrow(row);
        from.setSelectedRows({row});
        from.setRow(row);
    }, told);
    return added;
}

} // namespace bm
