#include "print/printerchoice.h"

#include "dialogs/failurebox.h"
#include "platform/printer.h"

namespace bm {

void setprinter(const QString& devicename, std::optional<Failure>& told)
{
    try {
        for (const QString& name : printer().printerNames()) {
            if (name == devicename) {
                printer().setDeviceName(name);
                return;
            }
        }
    } catch (const std::exception& e) {
        told = Failure::inErrorBox(482, QString::fromStdString(e.what()), QStringLiteral("Error Setting Printer"));
    }
}

void setprinter(const QString& devicename)
{
    std::optional<Failure> told;
    setprinter(devicename, told);
    // Kept for the fee reports' printing (src/fees), which has not moved to the form above yet.
    if (told)
        showFailure(*told);
}

} // namespace bm
