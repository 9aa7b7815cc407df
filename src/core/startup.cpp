#include "core/startup.h"

#include "platform/clock.h"

#include <cmath>

namespace bm {

QString maincaption()
{
    return QStringLiteral("Brindlemark - Copyright %1").arg(clock().today().year());
}

int startsplitposition(int innerHeightTwips, int stored)
{
    if (innerHeightTwips <= 1000)
        return stored;
    // Halves go to the even number, as every rounding of the program's whole numbers does.
    const double exact = innerHeightTwips / 2.6;
    return static_cast<int>(std::nearbyint(exact));
}

} // namespace bm
