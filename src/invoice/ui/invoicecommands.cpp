#include "invoice/ui/invoicecommands.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "dialogs/ui/modaldialogs.h"
#include "invoice/invoicenumberops.h"
#include "invoice/nonebaysale.h"
#include "invoice/saleemails.h"
#include "invoice/ui/showinvoices.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/grid.h"

#include <exception>

namespace bm {
namespace invoicecommands_detail {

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
    if (addmanualsale(email))
        showinvoices();
}

} // namespace invoicecommands_detail

namespace icd = invoicecommands_detail;

void voidinvoice()
{
    try {
        const QString number =
            inputdialog(false, QStringLiteral("Enter Invoice Number"), QStringLiteral("VOID INVOICE"), voidinvoicepreset());
        voidinvoicenumber(number);
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Voiding Invoice"));
    }
}

void addtoexistinginvoice()
{
    if (windowstate().workarea.shows(WorkAreaGrid::Archive) || fromgrid().SelectedRows() == 0)
        return;
    try {
        const QString number = inputdialog(false, QStringLiteral("Enter Invoice Number to Add Items to"),
                                           QStringLiteral("Add to Existing Invoice"), QString());
        addselectedtoinvoice(number.trimmed());
    } catch (const std::exception& e) {
        windowstate().status.setText(QString());
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Adding to Existing Invoice"));
    }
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
        const QString text = withcrlflineends(clipboardText());
        if (readsaleemail(text))
            return;
        icd::manualsale();
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Creating NoneBay Invoice"));
    }
}

} // namespace bm
