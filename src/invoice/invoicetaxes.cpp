/*
 * Computes taxes with whole-number arithmetic, so no digit of the rate is lost before the one
 * rounding to cents. A rate comes from the stored setting or from typed text, and taxof applies it
 * to one base amount. The grid functions recompute the row totals, write a tax cell per item, and
 * recompute again so that the totals include the new tax.
 */
#include "invoice/invoicetaxes.h"

#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicetotals.h"

#include <limits>
#include <string>

namespace bm {
namespace invoicetaxes_detail {

// The significant digits of a rate and the power of ten they are divided by: 0.08125 is 8125 and 5.
struct ScaledDigits {
    std::string digits;
    int scale = 0;
};

ScaledDigits scaledDigits(const DecimalNumber& rate)
{
    std::string fraction = rate.fraction;
    // Trailing zeros would only use up digits and enlarge the divisor: a fraction of "0800"
    // becomes "08", which gives digits "8" and scale 2.
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string digits = rate.whole + fraction;
    // Leading zeros go as well. A rate of zero ends with no digits at all, which taxof reads as a
    // numerator of 0.
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    return {digits, static_cast<int>(fraction.size())};
}

// With at most 18 significant digits of rate and 19 of base the product stays below 10^37, well
// inside 128 bits.
constexpr size_t kMostRateDigits = 18;

} // namespace invoicetaxes_detail

namespace itxd = invoicetaxes_detail;

std::optional<Cents> taxof(Cents base, const DecimalNumber& rate)
{
    const itxd::ScaledDigits rateDigits = itxd::scaledDigits(rate);
    if (rateDigits.digits.size() > itxd::kMostRateDigits)
        return std::nullopt;
    unsigned __int128 numerator = 0;
    for (char d : rateDigits.digits)
        numerator = numerator * 10 + static_cast<unsigned>(d - '0');
    // The sign is settled apart from the size, so the rounding below works on magnitudes and
    // treats a refund like a charge.
    const bool negative = (base.count() < 0) != rate.negative;
    // Adding 1 before negating and again afterwards lets the smallest 64-bit value through, whose
    // direct negation would overflow.
    const unsigned __int128 magnitude = base.count() < 0 ? static_cast<unsigned __int128>(-(base.count() + 1)) + 1
                                                          : static_cast<unsigned __int128>(base.count());
    // Example: 19.99 at 0.0825 is 1999 * 825 = 1649175, divided by 10000. The quotient is 164 with
    // 9175 left over, and twice that reaches the divisor, so the tax is 1.65.
    const unsigned __int128 product = magnitude * numerator;
    unsigned __int128 divisor = 1;
    for (int i = 0; i < rateDigits.scale; ++i)
        divisor *= 10;
    unsigned __int128 quotient = product / divisor;
    if ((product % divisor) * 2 >= divisor)
        ++quotient;   // halves away from zero
    const auto limit = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    if (quotient > limit)
        return std::nullopt;
    const auto cents = static_cast<std::int64_t>(quotient);
    return Cents(negative ? -cents : cents);
}

DecimalNumber ratedecimal(Rate rate)
{
    // A setting that is no plain number becomes a default DecimalNumber instead of an error.
    return wholeDecimal(rate.text(), NumberRule::Plain).value_or(DecimalNumber{});
}

QString ratepresettext(const DecimalNumber& rate)
{
    QString text = rate.plainText();
    // Only a zero directly before the point goes: "0.0825" becomes ".0825" and "-0.5" becomes
    // "-.5", while "0" has no point and stays.
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

std::optional<DecimalNumber> typedrate(const QString& text)
{
    const std::optional<DecimalNumber> rate = wholeDecimal(text, NumberRule::Plain);
    // The same digit limit as in taxof, so a rate accepted here is not turned down there for its
    // length.
    if (!rate || itxd::scaledDigits(*rate).digits.size() > itxd::kMostRateDigits)
        return std::nullopt;
    return rate;
}

void applytax(Grid& invoicegrid, QStringView taxKey, const DecimalNumber& rate, bool onShippingAndPacking)
{
    // The base is the row's SubTotal as the row computes it now, not as it was stored.
    calculateinvoicegridtotals(invoicegrid);
    for (int row : itemrows(invoicegrid)) {
        std::optional<Cents> base = Cents::addendOfCell(invoicegrid.text(row, col::SubTotal));
        if (onShippingAndPacking) {
            for (QStringView key : {col::PackingCharge, col::Shipping}) {
                const std::optional<Cents> part = Cents::addendOfCell(invoicegrid.text(row, key));
                // Once one part is empty the base stays empty, and the row's tax cell is then left
                // alone.
                base = base && part ? base->plus(*part) : std::nullopt;
            }
        }
        if (const std::optional<Cents> tax = base ? taxof(*base, rate) : std::nullopt)
            invoicegrid.setText(row, taxKey, formatmoney(*tax));
    }
    // The tax cells have changed since the first computation, and the rows' totals depend on them.
    calculateinvoicegridtotals(invoicegrid);
}

void cleartax(Grid& invoicegrid, QStringView taxKey)
{
    for (int row : itemrows(invoicegrid))
        invoicegrid.setText(row, taxKey, formatmoney(Cents(0)));
    calculateinvoicegridtotals(invoicegrid);
}

} // namespace bm
