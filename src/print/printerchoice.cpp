#include "print/printerchoice.h"

#include "platform/dialogs.h"
#include "platform/printer.h"

namespace bm {

void setprinter(const QString& devicename)
{
    try {
        for (const QString& name : printer().printerNames()) {
            if (name == devicename) {
                printer().setDeviceName(name);
                return;
            }
        }
    } catch (const std::exception& e) {
        showErrorBox(482, QString::fromStdString(e.what()), QStringLiteral("Error Setting Printer"));
    }
}

} // namespace bm
