/*
 * Turns an item number into a page address and hands it to the desktop, showing a failure only
 * when the hand-over reports one.
 */
#include "web/ui/itempageopen.h"

#include "core/helpers.h"
#include "dialogs/failurebox.h"
#include "web/itempage.h"

#include <optional>

namespace bm {

void openItemPageOutside(const QString& itemnumber)
{
    const QString address = itempageaddress(itemnumber);
    if (address.isEmpty())
        return;
    if (std::optional<Failure> told; !shellx(address, QStringLiteral("open"), told))
        showFailure(*told);
}

} // namespace bm
