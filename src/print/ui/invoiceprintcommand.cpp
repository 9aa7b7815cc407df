/*
 * Prints an invoice from its window, either as the full layout in several copies or as one
 * condensed sheet. Both commands turn the window into a PrintedInvoice, check that its ship-to
 * block fits the printer, and hand a drawing function to printdocument, which sends the job and
 * shows a failure. printinvoice has more to settle first: an invoice number, the seller's address,
 * the queue and the question.
 */
#include "print/ui/invoicewindowprint.h"
#include "print/ui/invoiceprintcommand.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "invoice/ui/invoiceform.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "print/invoiceblocks.h"
#include "print/printdraw.h"
#include "print/ui/printersetupform.h"
#include "print/ui/labelcommand.h"

namespace bm {

namespace invoiceprintcommand_detail {

const QString kErrorTitle = QStringLiteral("Error Adding Print Job");

// Draws and sends one document; a failure anywhere abandons it whole and is told.
template <typename Draw>
void printdocument(const QString& name, Draw draw)
{
    senddocument(name, draw, [](int number, const QString& description) {
        showFailureBox(number, description, kErrorTitle);
    });
    // The footer's colour belongs to the invoice: a label printed next is black.
    printer().setForeColor(qRgb(0, 0, 0));
}

} // namespace invoiceprintcommand_detail

namespace ipc = invoiceprintcommand_detail;

QString trimmedselleraddress(const QString& address)
{
    QString text = trimBlanks(address);
    // A NUL at the very start leaves an empty text, which printinvoice then treats as a missing
    // address.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

void printinvoice(invoiceform& window)
{
    const QString number = window.invoicenumber;
    if (number.isEmpty()) {
        msgbox(QStringLiteral("First you Must Update Status or Send Email to Create an Invoice."), MsgButtons::OkOnly,
               QStringLiteral("Invoice Not Created"), MsgIcon::Exclamation);
        return;
    }
    Globals& gl = g();
    // Written back to the shared value, so the length test and later readers work on the same
    // text. Nine characters open the editor, ten do not.
    gl.selleraddress = trimmedselleraddress(gl.selleraddress);
    if (gl.selleraddress.size() < 10) {
        editselleraddress();
        // Only the length of the address decides below, so a cancel mark left by the editor is
        // cleared.
        gl.dialogcancelled = false;
        if (trimBlanks(gl.selleraddress).size() < 10)
            return;
    }
    // A queued invoice ends here, before the question and the choice of a printer below.
    if (settings().queueinvoices != 0) {
        queueprintjob(QStringLiteral("Invoice"), number);
        return;
    }
    const int copies = settings().invoicecopies;
    const QString question = copies <= 1 ? QStringLiteral("Print Invoice ?")
                                         : QStringLiteral("Print Invoice (%1 copies) ?").arg(copies);
    if (msgbox(question, MsgButtons::YesNo, QStringLiteral("Confirm Print Invoice"), MsgIcon::Question) != MsgResult::Yes)
        return;
    // The drawing loop reads the setting again, so a stored 0 must become 1 or it would draw no
    // copy.
    if (copies < 1)
        setSetting(&Settings::invoicecopies, std::int16_t(1));
    choosePrinter(settings().defaultprinter);
    printer().setOrientation(PrintOrientation::Portrait);
    const PrintedInvoice invoice = printedinvoice(window);
    // The fit is tested before a document is begun, and a refusal must fill `told`, which is read
    // without a test.
    if (std::optional<Failure> told; !invoiceShipToFits(printer(), invoice, settings().condensedinvoice != 0, told)) {
        showFailure(*told);
        return;
    }
    ipc::printdocument(QStringLiteral("Invoice ") + number, [&invoice](Printer& p) {
        if (settings().condensedinvoice != 0) {
            p.setPrintQuality(settings().printquality);
            showFailures(printcondensedinvoice(p, invoice));
            return;
        }
        for (int copy = 0; copy < settings().invoicecopies; ++copy) {
            p.setPrintQuality(settings().printquality);
            // Plain black text, whatever the label printed before left on the printer.
            p.setFontBold(false);
            p.setFontItalic(false);
            p.setForeColor(qRgb(0, 0, 0));
            showFailures(printfullinvoice(p, invoice));
            p.NewPage();
        }
    });
}

void printcondensedinvoicecommand(invoiceform& window)
{
    const PrintedInvoice invoice = printedinvoice(window);
    const QString number = window.invoicenumber;
    // The printer and its quality stay as they are, but the sheet is laid out upright: a Priority
    // Mail label printed across the paper leaves the printer that way.
    printer().setOrientation(PrintOrientation::Portrait);
    if (std::optional<Failure> told; !invoiceShipToFits(printer(), invoice, true, told)) {
        showFailure(*told);
        return;
    }
    // Unlike printinvoice, this command accepts a window without an invoice number, so the job's
    // name must do without it.
    ipc::printdocument(number.isEmpty() ? QStringLiteral("Invoice") : QStringLiteral("Invoice ") + number,
                       [&invoice](Printer& p) { showFailures(printcondensedinvoice(p, invoice)); });
}

} // namespace bm
