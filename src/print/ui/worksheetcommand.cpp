#include "print/ui/worksheetcommand.h"

#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/dialogs.h"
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
    const std::optional<Failure> failure = printselectedworksheet([](const QString& offered) {
        return inputdialog(false, QStringLiteral("Enter Title for this Worksheet"), QStringLiteral("Worksheet Printout"),
                           offered);
    });
    if (failure)
        showFailure(*failure);
}

} // namespace bm
