#include "print/ui/browserpageprint.h"

#include "core/settings.h"
#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/qtprinting.h"
#include "print/ui/printersetupform.h"

#include <QPrintDialog>
#include <QPrinter>

namespace bm {

void printbrowserpage(Browser* pane)
{
    const QString title = QStringLiteral("Error Printing WebBrowser Document");
    choosePrinter(settings().defaultprinter);
    if (msgbox(QStringLiteral("Print Current WebBrowser Document ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Print WebBrowser Document"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // The browser prints only a page it has: none before the first one came, none while one loads.
    if (!pane || pane->LocationURL().isEmpty() || pane->Busy()) {
        msgbox(QStringLiteral("The Print command is currently disabled."), MsgButtons::OkOnly,
               QStringLiteral("Unable to Print WebBrowser Document"), MsgIcon::Exclamation);
        return;
    }
    QPrinter qprinter(QPrinter::HighResolution);
    PrintDocument document;
    document.deviceName = printer().DeviceName();
    document.name = QStringLiteral("WebBrowser Document");
    configurePrinter(qprinter, document);
    QPrintDialog dialog(&qprinter);
    dialog.setObjectName(QStringLiteral("printdialog"));
    if (dialogs().exec(dialog) != QDialog::Accepted)
        return;
    // A file chosen in the dialog gets the page as the browser writes it to PDF, its text kept as
    // text; a printer gets it through the browser's printing.
    const bool tofile = qprinter.outputFormat() == QPrinter::PdfFormat && !qprinter.outputFileName().isEmpty();
    if (!(tofile ? pane->printToPdf(qprinter.outputFileName()) : pane->print(qprinter)))
        showErrorBox(482, QStringLiteral("The page could not be printed"), title);
}

} // namespace bm
