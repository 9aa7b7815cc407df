/*
 * Sends a label request down one of three paths, chosen by invoiceg().labeltype: the postal
 * service's label, DAZzle, or the print queue. The buyer's user ID and address must be present
 * before the kind is even looked at, and queueing passes through a Yes/No question that counts the
 * jobs already waiting.
 */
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
    // Any kind other than the two handled above is queued as it stands, under the trimmed user ID.
    queueprintjob(kind, userid);
}

bool confirmPrintJob(const QString& kind, const QString& text)
{
    const int count = countPrintJobs(kind, text);
    // The count fills %1 first; kind and text then go in together, in one pass, so a "%1" inside
    // the text is not taken for a place marker.
    if (count > 0)
        return msgbox(QStringLiteral("There are already %1 %2 Print Tasks for \r\n%3\r\n\r\nAdd another ?")
                          .arg(count)
                          .arg(kind, text),
                      MsgButtons::YesNo, QStringLiteral("Confirm Print Job"), MsgIcon::Question)
               == MsgResult::Yes;
    return msgbox(QStringLiteral("Add %1 Print Task for \r\n%2 ?").arg(kind, text), MsgButtons::YesNo,
                  QStringLiteral("Confirm Print Task"), MsgIcon::Question)
           == MsgResult::Yes;
}

void queueprintjob(const QString& kind, const QString& text)
{
    if (!confirmPrintJob(kind, text))
        return;
    // A No has already returned, so the queue is touched only after a Yes. Only TableFileError is
    // told here; any other exception passes to the caller.
    try {
        addprintjob(kind, text, false);
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Error Adding Print Job"));
    }
}

} // namespace bm
