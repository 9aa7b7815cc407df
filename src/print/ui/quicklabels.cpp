#include "print/ui/quicklabels.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/textvalues.h"
#include "print/averylabels.h"
#include "print/labelsheets.h"
#include "print/ui/printersetupform.h"
#include "print/ui/customlabelform.h"
#include "print/ui/printerform.h"

#include <optional>

namespace bm {

namespace quicklabels_detail {

// The address typed into the multi-line window under `title`; none when it was cancelled or left
// blank. The flag is read while the window still stands: its going sets it.
std::optional<QString> typedaddress(const QString& title, const QString& preset)
{
    multientryform form;
    form.setWindowTitle(title);
    form.setFrameCaption(QStringLiteral("Enter Address to Print"));
    form.setApplyCaption(QStringLiteral("&Print"));
    form.setEntryText(preset);
    g().dialogcancelled = false;
    dialogs().exec(form);
    if (g().dialogcancelled)
        return std::nullopt;
    const QString text = form.entryText();
    if (trimBlanks(text).isEmpty())
        return std::nullopt;
    return text;
}

// A failure of the command itself (not of one label, which printaverylabel answers): told under the
// command's title; the document is abandoned, so no half sheet goes out later with another job.
template <typename Run>
void guarded(const QString& title, Run run)
{
    try {
        run();
    } catch (const PrinterError& e) {
        printer().KillDoc();
        showErrorBox(e.number(), e.description(), title);
    } catch (const std::exception& e) {
        printer().KillDoc();
        showErrorBox(5, QString::fromStdString(e.what()), title);
    }
}

// Sends the labels drawn from `start` on. A document that does not go out (it failed, or the seller
// closed its preview without printing) used no label of the sheet: the position goes back to
// `start`, so the seller feeds the same sheet again from there.
void endlabels(std::int16_t start)
{
    bool sent = false;
    try {
        sent = printer().EndDoc();
    } catch (...) {
        setSetting(&Settings::labelposition, start);
        throw;
    }
    if (!sent)
        setSetting(&Settings::labelposition, start);
}

} // namespace quicklabels_detail

namespace qld = quicklabels_detail;

void printreturnaddresssheet()
{
    // An address of line breaks only would fill a sheet with empty labels.
    const auto noaddress = [] {
        msgbox(QStringLiteral("Enter your Address in File - Setup"), MsgButtons::OkOnly,
               QStringLiteral("Seller Address not Entered"), MsgIcon::Exclamation);
    };
    if (!isvisibletext(g().selleraddress))
        return noaddress();
    // The two sheets whose labels are small enough for a return address.
    const LabelSheet& first = labelsheets().at(0);
    const LabelSheet& second = labelsheets().at(1);
    const QString type = inputdialog(true, QStringLiteral("Select Label Type"), QStringLiteral("Print Return Address Sheet"),
                                     first.type, {first.type, second.type});
    const LabelSheet* sheet = type == first.type || type == second.type ? labelsheet(type) : nullptr;
    if (!sheet)
        return;
    if (!labelshowsaddress(*sheet, g().selleraddress))
        return noaddress();
    if (msgbox(QStringLiteral("Print Sheet of Return Address Labels ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Print Return Address Sheet"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    qld::guarded(QStringLiteral("Error Printing Return Address Sheet. Check Printer"), [sheet] {
        BusyScope busy;
        const std::int16_t before = settings().labelposition;
        setSetting(&Settings::labelposition, std::int16_t(1));
        printer().setDocumentName(QStringLiteral("Return Address Labels"));
        const QString address = g().selleraddress;
        // One address on every label: told once, before anything is printed, when it does not fit.
        std::optional<Failure> told;
        if (averylabelfits(printer(), sheet->type, address, told) != LabelFit::Fits) {
            setSetting(&Settings::labelposition, before);
            if (told)
                showFailure(*told);
            return;
        }
        // The same label each time: one that failed would fail again, so it is told once.
        for (int n = 0; n < sheet->count() && !told; ++n)
            printaverylabel(printer(), sheet->type, address, told);
        if (told)
            showFailure(*told);
        qld::endlabels(before);
    });
}

void quickaverylabel()
{
    qld::guarded(QStringLiteral("Error with Manually Entered Address"), [] {
        const std::optional<QString> address = qld::typedaddress(QStringLiteral("Uses Current Avery Type"), QString());
        if (!address)
            return;
        const QString type = settings().averylabeltype;
        if (!labelsheet(type)) {
            showFailure(noLabelSheet(type));
            return;
        }
        if (!chooselabelposition()) {
            g().dialogcancelled = false;
            return;
        }
        printer().setDocumentName(QStringLiteral("Avery Label"));
        const std::int16_t chosen = settings().labelposition;
        std::optional<Failure> told;
        if (printaverylabel(printer(), type, *address, told))
            qld::endlabels(chosen);
        else
            printer().KillDoc();
        if (told)
            showFailure(*told);
    });
}

void quickprioritylabel(const QString& preset)
{
    qld::guarded(QStringLiteral("Error with Manually Entered Address"), [&preset] {
        const std::optional<QString> address = qld::typedaddress(QStringLiteral("Quick Print Priority Mail Label"), preset);
        if (!address)
            return;
        if (printer().DeviceName() != settings().defaultprinter)
            choosePrinter(settings().defaultprinter);
        printer().setOrientation(settings().prioritylabellandscape == 1 ? PrintOrientation::Landscape
                                                                        : PrintOrientation::Portrait);
        printlabelorsetup(printer(), kPriorityMailLabel, *address);
        printer().setOrientation(PrintOrientation::Portrait);
    });
}

} // namespace bm
