#include "print/ui/worksheetcommand.h"

#include "core/settings.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/dialogs.h"
#include "print/printerchoice.h"
#include "print/worksheet.h"

namespace bm {

void printworksheet()
{
    if (!worksheetHasSelection())
        return;
    if (msgbox(QStringLiteral("Print WorkSheet for Selected Items ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Print Selected Items"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // The saved printer first: one that cannot be chosen is told, and the worksheet goes out on the
    // printer in use, as the seller who said Yes expects.
    if (!settings().defaultprinter.isEmpty()) {
        std::optional<Failure> chosen;
        setprinter(settings().defaultprinter, chosen);
        if (chosen)
            showFailure(*chosen);
    }
    const std::optional<Failure> failure = printselectedworksheet([](const QString& offered) {
        return inputdialog(false, QStringLiteral("Enter Title for this Worksheet"), QStringLiteral("Worksheet Printout"),
                           offered);
    });
    if (failure)
        showFailure(*failure);
}

} // namespace bm
