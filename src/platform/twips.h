#pragma once

#include "platform/textvalues.h"

#include <QString>

#include <compare>
#include <optional>

namespace bm {

// A length on the screen or on paper in whole twips: 1440 to the inch, 20 to the point, so whole
// points and inch fractions down to 1/1440 are exact. Built through named constructors; device
// pixels appear only through fromPixels and toPixels, at a resolution the caller gives.
class Twips
{
public:
    constexpr Twips() = default;
    constexpr explicit Twips(int twips)
        : m_twips(twips)
    {
    }

    static constexpr Twips fromPoints(int points) { return Twips(points * 20); }
    static constexpr Twips fromInches(int inches) { return Twips(inches * 1440); }
    // Inches as written ("4.25"), rounded half away from zero to whole twips; empty when beyond
    // what an int holds.
    static std::optional<Twips> fromInches(const DecimalNumber& inches);
    // Device pixels at `dpi` dots per inch, rounded to the nearest twip.
    static Twips fromPixels(int pixels, double dpi);

    constexpr int count() const { return m_twips; }
    // Device pixels at `dpi` dots per inch, rounded to the nearest pixel: the one conversion to
    // device units.
    int toPixels(double dpi) const;
    // Inches in their shortest decimal form of at most four places ("4.25", "0.0007"), which reads
    // back as the same twips.
    QString inchesText() const;

    constexpr auto operator<=>(const Twips&) const = default;
    constexpr Twips operator+(Twips other) const { return Twips(m_twips + other.m_twips); }
    constexpr Twips operator-(Twips other) const { return Twips(m_twips - other.m_twips); }

private:
    int m_twips = 0;
};

// The logical resolution of the primary screen (96 when there is none): what the screen's
// conversions of twips use.
double screenDpi();

} // namespace bm
