#include "print/ui/worksheetcommand.h"

#include "dialogs/ui/modaldialogs.h"
#include "print/worksheet.h"

namespace bm {

void printworksheet()
{
    printselectedworksheet([](const QString& offered) {
        return inputdialog(false, QStringLiteral("Enter Title for this Worksheet"), QStringLiteral("Worksheet Printout"),
                           offered);
    });
}

} // namespace bm
