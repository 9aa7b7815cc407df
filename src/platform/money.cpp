/*
 * Turns text into money held as whole cents, calculates with it and writes it back as text; rates
 * go the same way in millionths. Readers parse a DecimalNumber first, and fromDecimal rounds it to
 * an integer that the checked arithmetic then works on. Cents::text() builds its digits itself in
 * writeText(), while settingsText() and moneyText() share writeMoney(), which takes a string of
 * digits and so is not bound to 64 bits. The spread functions divide a total and leave the
 * rounding difference to the last share.
 */
#include "platform/money.h"

#include <limits>
#include <string>

namespace bm {
namespace money_detail {

// The forms the program writes money in.
enum class MoneyForm {
    Record,       // "#######.00": ".50", no zero before the point
    SettingsLine, // "0.50"
};

// The one writer of money: `centsDigits` are the magnitude in cents as decimal digits (any number,
// leading zeros allowed).
QString writeMoney(bool negative, std::string centsDigits, MoneyForm form)
{
    // When every digit is zero the search finds nothing and the min falls back to the size, so the
    // whole string goes; the padding below then makes it "000".
    centsDigits.erase(0, std::min(centsDigits.find_first_not_of('0'), centsDigits.size()));
    // Three digits leave at least one for the units: "5" becomes "005", written ".05" as a record
    // and "0.05" in the settings.
    if (centsDigits.size() < 3)
        centsDigits.insert(0, 3 - centsDigits.size(), '0');
    std::string units = centsDigits.substr(0, centsDigits.size() - 2);
    if (form == MoneyForm::Record && units == "0")
        units.clear();
    // An amount that rounded to nothing gets no minus sign: -0.004 arrives as "000" with
    // `negative` set and is written ".00" as a record.
    const bool zero = centsDigits.find_first_not_of('0') == std::string::npos;
    const std::string text = (negative && !zero ? "-" : "") + units + '.' + centsDigits.substr(centsDigits.size() - 2);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString writeMoney(Cents amount, MoneyForm form)
{
    // The magnitude as unsigned, so that even the most negative amount has one.
    const std::int64_t cents = amount.count();
    const std::uint64_t magnitude =
        cents < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    return writeMoney(cents < 0, std::to_string(magnitude), form);
}

// Adds one to a run of decimal digits ("199" -> "200", "99" -> "100").
std::string incremented(std::string digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    // Reached only when no digit was below 9, so the number grows by one place.
    return '1' + digits;
}

} // namespace money_detail

namespace mnd = money_detail;

std::optional<Cents> Cents::fromDecimal(const DecimalNumber& number)
{
    const std::optional<std::int64_t> cents = number.scaled(2, Halves::AwayFromZero);
    return cents ? std::optional<Cents>(Cents(*cents)) : std::nullopt;
}

Cents Cents::ofCell(QStringView text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Cell);
    if (!number)
        return Cents(0);
    if (const std::optional<Cents> cents = fromDecimal(*number))
        return *cents;
    return Cents(number->negative ? std::numeric_limits<std::int64_t>::min()
                                  : std::numeric_limits<std::int64_t>::max());
}

namespace money_detail {

std::optional<Cents> addendOf(const std::optional<DecimalNumber>& number)
{
    return number ? Cents::fromDecimal(*number) : std::optional<Cents>(Cents(0));
}

} // namespace money_detail

std::optional<Cents> Cents::addendOfCell(QStringView text)
{
    return mnd::addendOf(leadingDecimal(text, NumberRule::Cell));
}

std::optional<Cents> Cents::addendOfCell(QByteArrayView utf8)
{
    return mnd::addendOf(leadingDecimal(utf8, NumberRule::Cell));
}

std::optional<Cents> Cents::ofMoneyText(QStringView text)
{
    const std::optional<DecimalNumber> number = wholeDecimal(text, NumberRule::Cell);
    return number ? fromDecimal(*number) : std::nullopt;
}

std::optional<Cents> Cents::plus(Cents other) const
{
    std::int64_t out = 0;
    // The builtin reports a result that does not fit instead of running into signed overflow,
    // which is undefined in C++; minus() and times() rely on the same.
    if (__builtin_add_overflow(m_cents, other.m_cents, &out))
        return std::nullopt;
    return Cents(out);
}

std::optional<Cents> Cents::minus(Cents other) const
{
    std::int64_t out = 0;
    if (__builtin_sub_overflow(m_cents, other.m_cents, &out))
        return std::nullopt;
    return Cents(out);
}

std::optional<Cents> Cents::times(std::int64_t factor) const
{
    std::int64_t out = 0;
    if (__builtin_mul_overflow(m_cents, factor, &out))
        return std::nullopt;
    return Cents(out);
}

std::optional<Cents> Cents::at(Rate rate) const
{
    // The product of two 64-bit values is at most 2^126 in size, so 128 bits hold it and the half
    // added below.
    __int128 scaled = static_cast<__int128>(m_cents) * rate.millionths();
    const bool negative = scaled < 0;
    // Rounds the magnitude, because integer division cuts towards zero: -50 cents at 0.05 is
    // 2,500,000 here, with the half 3,000,000, so -3 cents. Adding the half to the negative value
    // would give -2.
    if (negative)
        scaled = -scaled;
    __int128 cents = (scaled + 500000) / 1000000; // half away from zero
    if (negative)
        cents = -cents;
    if (cents > std::numeric_limits<std::int64_t>::max() || cents < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Cents(static_cast<std::int64_t>(cents));
}

QString Cents::text() const
{
    // The longest text, that of the most negative amount, takes 21 bytes: a minus, 19 digits and
    // the point. No terminator is written, so the length goes along.
    char bytes[kTextRoom];
    return QString::fromLatin1(bytes, writeText(bytes));
}

qsizetype Cents::writeText(char* out) const
{
    // The magnitude as unsigned, so that even the most negative amount has one; its digits from the
    // last, at least three (".05").
    const std::uint64_t magnitude =
        m_cents < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(m_cents) : static_cast<std::uint64_t>(m_cents);
    char digits[20];
    int count = 0;
    // Small amounts are filled up with zeros: 5 cents is stored as 5, 0, 0, last digit first.
    for (std::uint64_t rest = magnitude; rest > 0 || count < 3; rest /= 10)
        digits[count++] = static_cast<char>('0' + rest % 10);
    char* w = out;
    if (m_cents < 0)
        *w++ = '-';
    // No units written where there are none: ".50", not "0.50".
    if (count > 3 || digits[2] != '0') {
        // The count is tested as well because 1000 cents has a 0 in digits[2] and still needs its
        // "10".
        for (int i = count - 1; i >= 2; --i)
            *w++ = digits[i];
    }
    *w++ = '.';
    *w++ = digits[1];
    *w++ = digits[0];
    return w - out;
}

QString Cents::settingsText() const
{
    return mnd::writeMoney(*this, mnd::MoneyForm::SettingsLine);
}

std::optional<Rate> Rate::fromDecimal(const DecimalNumber& number)
{
    const std::optional<std::int64_t> millionths = number.scaled(6, Halves::AwayFromZero);
    return millionths ? std::optional<Rate>(Rate(*millionths)) : std::nullopt;
}

QString Rate::text() const
{
    DecimalNumber number;
    number.negative = m_millionths < 0;
    const std::uint64_t magnitude = m_millionths < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(m_millionths)
                                                     : static_cast<std::uint64_t>(m_millionths);
    number.whole = magnitude / 1000000 == 0 ? std::string() : std::to_string(magnitude / 1000000);
    number.fraction = std::to_string(magnitude % 1000000);
    // Puts back the leading zeros that to_string drops: 50,000 millionths gives "50000", which
    // must be "050000" to mean 0.05.
    number.fraction.insert(0, 6 - number.fraction.size(), '0');
    return number.plainText();
}

QString moneyText(const DecimalNumber& number)
{
    std::string digits = number.whole + (number.fraction + "00").substr(0, 2);
    if (number.fraction.size() > 2 && number.fraction[2] >= '5')
        digits = mnd::incremented(digits);
    return mnd::writeMoney(number.negative, std::move(digits), mnd::MoneyForm::Record);
}

QString cellMoneyText(QStringView cell)
{
    const std::optional<DecimalNumber> number = leadingDecimal(cell, NumberRule::Cell);
    return number ? moneyText(*number) : QStringLiteral(".00");
}

QString typedAmountText(QStringView typed)
{
    return typed.toString().remove(QLatin1Char('$'));
}

// 100 cents over 3 gives 33, 33 and a last share of 34; 3 cents over 5 gives four shares of 1 and
// a last one of -1. With a count of 1 the last share is the whole total.
std::optional<SpreadShares> spreadshares(Cents total, std::int64_t count)
{
    if (count < 1)
        return std::nullopt;
    const Cents each(divideRounded(total.count(), count, Halves::AwayFromZero));
    // Calculated in 128 bits, since shares that were rounded up can together pass the 64-bit
    // range.
    const __int128 last = static_cast<__int128>(total.count()) - static_cast<__int128>(each.count()) * (count - 1);
    if (last < std::numeric_limits<std::int64_t>::min() || last > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return SpreadShares{each, Cents(static_cast<std::int64_t>(last))};
}

std::vector<Cents> spreadamount(Cents total, int n)
{
    // With at most 2^31 parts the last share stays within 64 bits: each share * (n - 1) is at most
    // the total's size and (n - 1) / 2 cents more.
    const std::optional<SpreadShares> shares = spreadshares(total, n);
    if (!shares)
        return {};
    std::vector<Cents> parts(static_cast<size_t>(n), shares->each);
    parts.back() = shares->last;
    return parts;
}

} // namespace bm
