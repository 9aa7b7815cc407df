#include "invoice/nonebaysale.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "dialogs/modaldialogs.h"
#include "invoice/invoicenumbers.h"
#include "invoice/saleemails.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"

#include <exception>

namespace bm {
namespace nonebaysale_detail {

const QString kCurrentAndRecent = QStringLiteral("ST-Current & Recent");

void manualsale()
{
    if (msgbox(QStringLiteral("Create Invoice for Non-eBay Sale ?"), MsgButtons::YesNo, QStringLiteral("Confirm Create Invoice"),
               MsgIcon::Question)
        != MsgResult::Yes)
        return;
    const QString email =
        inputdialog(false, QStringLiteral("Enter Email Address for this Customer"), QStringLiteral("Buyer's Email Address"), QString());
    if (email.isEmpty())
        return;
    if (!looksliketheemail(email)) {
        msgbox(QStringLiteral("You must supply an email address"), MsgButtons::OkOnly, QStringLiteral("Invalid Email Address"),
               MsgIcon::Exclamation);
        return;
    }
    Grid& from = fromgrid();
    // A folder that was not read whole takes no row: refused before a key or a number is used up.
    if (!from.newRowsRefused().isEmpty())
        throw std::runtime_error(from.newRowsRefused().toStdString());
    const QString key = QString::number(getnextkey());
    const QString number = getnextinvoicenumber();
    if (number.isEmpty())
        return;   // no number (the seller was told why, or cancelled it): no invoice
    const BuyersHooks& buyers = hooks().buyers;
    const bool added = addsavedrows([&] {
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
        from.setText(row, col::AR, buyers.addressmagic(email, QString(), false));
        from.setText(row, col::CCR, buyers.creditcardmagic(email, QString(), false));
        from.setText(row, col::UNR, buyers.usernotesmagic(email, QString(), false));
        from.setText(row, col::ES, QStringLiteral("3"));
        from.setText(row, col::StatusDate, formatstatusdate(clock().today()));
        recalcrow(row);
        from.setSelectedRows({row});
        from.setRow(row);
    });
    if (added)
        hooks().invoicerecords.showinvoices();
}

} // namespace nonebaysale_detail

namespace nsd = nonebaysale_detail;

bool addsavedrows(const std::function<void()>& add)
{
    Grid& from = fromgrid();
    if (!from.newRowsRefused().isEmpty())
        throw std::runtime_error(from.newRowsRefused().toStdString());
    // The change holds the folder's views back until its file is written.
    FolderChange change(QStringLiteral("adding a sale"));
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
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normal.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return normal;
}

void createnonebayinvoice()
{
    if (hooks().archive.archivegridvisible() || hooks().inventory.inventorygridvisible())
        return;
    if (!samefolderfile(g().currentfolderkey, nsd::kCurrentAndRecent)) {
        msgbox(QStringLiteral("You can only Create Invoices in Current & Recent Folder"), MsgButtons::OkOnly,
               QStringLiteral("Create Invoice Failed"), MsgIcon::Exclamation);
        return;
    }
    try {
        const QString text = withcrlflineends(clipboardText());
        if (readsaleemail(text))
            return;
        nsd::manualsale();
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Creating NoneBay Invoice"));
    }
}

} // namespace bm
