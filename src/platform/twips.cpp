/*
 * Converts lengths kept as whole twips to and from inches and device pixels, rounding halves away
 * from zero, and finds the resolution for screen conversions.
 */
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

namespace bm {

std::optional<Twips> Twips::fromInches(const DecimalNumber& inches)
{
    const std::optional<std::int64_t> twips = inches.times(1440, Halves::AwayFromZero);
    // The range is checked in 64 bits, before narrowing: 1491308 inches still fit an int, 1491309
    // do not.
    if (!twips || *twips < std::numeric_limits<int>::min() || *twips > std::numeric_limits<int>::max())
        return std::nullopt;
    return Twips(static_cast<int>(*twips));
}

Twips Twips::fromPixels(int pixels, double dpi)
{
    // At 96 dpi one pixel gives 15 twips; `dpi` divides here, so it must not be zero.
    return Twips(static_cast<int>(std::lround(pixels * 1440.0 / dpi)));
}

int Twips::toPixels(double dpi) const
{
    return static_cast<int>(std::lround(m_twips * dpi / 1440.0));
}

QString Twips::inchesText() const
{
    // Ten-thousandths of an inch are finer than half a twip, so four places always read back as the
    // same twips.
    DecimalNumber inches;
    inches.negative = m_twips < 0;
    // Widened first, so neither the lowest int's magnitude nor the product overflows. One twip
    // gives 10000 / 1440 = 6.94, rounded to 7.
    const std::int64_t tenThousandths =
        divideRounded(std::abs(static_cast<std::int64_t>(m_twips)) * 10000, 1440, Halves::AwayFromZero);
    inches.whole = tenThousandths / 10000 == 0 ? std::string() : std::to_string(tenThousandths / 10000);
    inches.fraction = std::to_string(tenThousandths % 10000);
    // Restores the leading zeros the number lost: 7 becomes "0007", not seven tenths.
    inches.fraction.insert(0, 4 - inches.fraction.size(), '0');
    return inches.plainText();
}

double screenDpi()
{
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen && screen->logicalDotsPerInchX() > 0 ? screen->logicalDotsPerInchX() : 96.0;
}

} // namespace bm
