#include "print/ui/invoicewindowprint.h"
#include "print/ui/labelcommand.h"

#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "print/printjobs.h"

namespace bm {

void printlabel(invoiceform& window)
{
    const QString userid = window.shownuserid().trimmed();
    if (userid.isEmpty() || window.addresstext().trimmed().isEmpty()) {
        msgbox(QStringLiteral("Please Enter the Address for this User"), MsgButtons::OkOnly,
               QStringLiteral("No Address Supplied"), MsgIcon::Exclamation);
        window.focusaddress();
        return;
    }
    const QString kind = invoiceg().labeltype;
    if (kind.isEmpty()) {
        msgbox(QStringLiteral("Select Label Type from Print Label Drop-down Menu"), MsgButtons::OkOnly,
               QStringLiteral("Label Type Not Set"), MsgIcon::Exclamation);
        return;
    }
    if (kind == QLatin1String("PriorityII")) {
        priorityIIprint(window);
        return;
    }
    if (kind == QLatin1String("Dazzle")) {
        sendtodazzle(window);
        return;
    }
    queueprintjob(kind, userid);
}

void queueprintjob(const QString& kind, const QString& text)
{
    try {
        addprintjob(kind, text, false);
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Error Adding Print Job"));
    }
}

} // namespace bm
