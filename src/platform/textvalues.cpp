#include "platform/textvalues.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace bm {

namespace textvalues_detail {

constexpr std::array<const char*, 12> kEnglishMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isAsciiDigitChar(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Reads exactly `count` digits at pos; -1 when they are not there.
int readFixedDigits(QStringView text, qsizetype pos, int count)
{
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (!isAsciiDigitChar(c))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace textvalues_detail

namespace tvd = textvalues_detail;

QString englishMonthAbbrev(int month)
{
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(tvd::kEnglishMonths[static_cast<size_t>(month - 1)]);
}

int monthFromAbbrev(QStringView text)
{
    if (text.size() != 3)
        return 0;
    // Every record date is read through here: ASCII letters are folded by hand, which the general
    // case-insensitive compare below (kept for other letters, some of which fold to ASCII) is slow at.
    const char16_t a = text[0].unicode(), b = text[1].unicode(), c = text[2].unicode();
    if ((a | b | c) < 0x80) {
        const auto lower = [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch; };
        for (int i = 0; i < 12; ++i) {
            const char* const m = tvd::kEnglishMonths[static_cast<size_t>(i)];
            if (lower(a) == lower(char16_t(m[0])) && lower(b) == char16_t(m[1]) && lower(c) == char16_t(m[2]))
                return i + 1;
        }
        return 0;
    }
    for (int i = 0; i < 12; ++i) {
        if (text.compare(QLatin1String(tvd::kEnglishMonths[static_cast<size_t>(i)]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

namespace textvalues_detail {

// "Mmm-dd-yyyy" written at `out` for a year of four digits (a refresh writes one for every row it reads).
QChar* writeDateText(QChar* out, const QDate& date)
{
    const auto twoDigits = [](QChar* at, int value) {
        at[0] = QLatin1Char(char('0' + value / 10));
        at[1] = QLatin1Char(char('0' + value % 10));
    };
    const char* month = kEnglishMonths[static_cast<size_t>(date.month() - 1)];
    for (int i = 0; i < 3; ++i)
        *out++ = QLatin1Char(month[i]);
    *out++ = QLatin1Char('-');
    twoDigits(out, date.day());
    out[2] = QLatin1Char('-');
    twoDigits(out + 3, date.year() / 100);
    twoDigits(out + 5, date.year() % 100);
    return out + 7;
}

bool hasFourDigitYear(const QDate& date)
{
    return date.year() >= 1000 && date.year() <= 9999;
}

} // namespace textvalues_detail

QString formatDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    if (tvd::hasFourDigitYear(date)) {
        QString text(11, Qt::Uninitialized);
        tvd::writeDateText(text.data(), date);
        return text;
    }
    return QStringLiteral("%1-%2-%3")
        .arg(englishMonthAbbrev(date.month()))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString formatDateTimeText(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    const QDate d = when.date();
    const QTime t = when.time();
    if (tvd::hasFourDigitYear(d)) {
        QString text(20, Qt::Uninitialized);
        QChar* out = tvd::writeDateText(text.data(), d);
        char separator = ' ';
        for (const int part : {t.hour(), t.minute(), t.second()}) {
            *out++ = QLatin1Char(separator);
            *out++ = QLatin1Char(char('0' + part / 10));
            *out++ = QLatin1Char(char('0' + part % 10));
            separator = ':';
        }
        return text;
    }
    return QStringLiteral("%1 %2:%3:%4")
        .arg(formatDateText(d))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

namespace textvalues_detail {

struct DateTimeParts {
    QDate date;
    int secondsOfDay = 0;
};

std::optional<DateTimeParts> parseDateTimeParts(QStringView text)
{
    text = text.trimmed();
    if (text.size() < 10)
        return std::nullopt;
    const int month = monthFromAbbrev(text.first(3));
    if (month == 0 || text[3] != QLatin1Char('-'))
        return std::nullopt;
    // The day may have one or two digits.
    qsizetype pos = 4;
    int day = readFixedDigits(text, pos, 2);
    if (day >= 0) {
        pos += 2;
    } else {
        day = readFixedDigits(text, pos, 1);
        if (day < 0)
            return std::nullopt;
        pos += 1;
    }
    if (pos >= text.size() || text[pos] != QLatin1Char('-'))
        return std::nullopt;
    ++pos;
    const int year = readFixedDigits(text, pos, 4);
    if (year < 0)
        return std::nullopt;
    pos += 4;
    DateTimeParts parts;
    parts.date = QDate(year, month, day);
    if (!parts.date.isValid())
        return std::nullopt;
    const QStringView rest = text.sliced(pos).trimmed();
    if (!rest.isEmpty()) {
        const int h = readFixedDigits(rest, 0, 2);
        const int m = readFixedDigits(rest, 3, 2);
        if (h < 0 || m < 0 || rest[2] != QLatin1Char(':'))
            return std::nullopt;
        int sec = 0;
        if (rest.size() >= 8 && rest[5] == QLatin1Char(':'))
            sec = readFixedDigits(rest, 6, 2);
        else if (rest.size() != 5)
            return std::nullopt;
        if (sec < 0 || h > 23 || m > 59 || sec > 59)
            return std::nullopt;
        parts.secondsOfDay = h * 3600 + m * 60 + sec;
    }
    return parts;
}

} // namespace textvalues_detail

std::optional<QDateTime> parseDateTimeText(QStringView text)
{
    const auto parts = textvalues_detail::parseDateTimeParts(text);
    if (!parts)
        return std::nullopt;
    return QDateTime(parts->date, QTime::fromMSecsSinceStartOfDay(parts->secondsOfDay * 1000));
}

std::optional<std::int64_t> dateTimeTextSeconds(QStringView text)
{
    const auto parts = textvalues_detail::parseDateTimeParts(text);
    if (!parts)
        return std::nullopt;
    return parts->date.toJulianDay() * 86400 + parts->secondsOfDay;
}

std::optional<QDate> parseDateText(QStringView text)
{
    // The date as read: a date and time made in local time would cost a time zone look-up for a
    // date it never changes.
    const auto parts = textvalues_detail::parseDateTimeParts(text);
    if (!parts)
        return std::nullopt;
    return parts->date;
}

namespace textvalues_detail {

// The value of a run of ASCII digits; empty when it does not fit 64 bits without a sign.
std::optional<std::uint64_t> digitsValue(std::string_view digits)
{
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (__builtin_mul_overflow(value, std::uint64_t(10), &value)
            || __builtin_add_overflow(value, std::uint64_t(c - '0'), &value))
            return std::nullopt;
    }
    return value;
}

// A magnitude with its sign as a 64-bit value: down to -2^63, up to 2^63 - 1.
std::optional<std::int64_t> signedValue(bool negative, std::uint64_t magnitude)
{
    constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > kLargest + (negative ? 1 : 0))
        return std::nullopt;
    return negative ? static_cast<std::int64_t>(std::uint64_t(0) - magnitude) : static_cast<std::int64_t>(magnitude);
}

bool allZeros(std::string_view digits)
{
    return digits.find_first_not_of('0') == std::string_view::npos;
}

// Whether a magnitude whose last kept digit is `last` goes up by one: `next` is the first digit cut
// off, `sticky` whether any digit after that one is not zero.
bool roundsUp(Halves halves, int next, bool sticky, int last)
{
    if (next > 5 || (next == 5 && (sticky || halves == Halves::AwayFromZero)))
        return true;
    return next == 5 && last % 2 != 0;
}

bool isSignChar(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('+'); }

// An exponent moves the point; the digits stay exact. Beyond a few hundred places every reading
// of the number is out of range (or zero) anyway, so the shift is bounded.
void shiftPoint(DecimalNumber& number, long long exponent)
{
    constexpr long long kLargestShift = 400;
    exponent = std::clamp(exponent, -kLargestShift, kLargestShift);
    if (exponent > 0) {
        const auto moved = static_cast<size_t>(exponent);
        std::string digits = number.fraction.substr(0, moved);
        digits.resize(moved, '0');
        number.whole += digits;
        number.fraction.erase(0, std::min(moved, number.fraction.size()));
    } else if (exponent < 0) {
        const auto moved = static_cast<size_t>(-exponent);
        std::string digits = number.whole;
        if (digits.size() < moved)
            digits.insert(0, moved - digits.size(), '0');
        number.fraction.insert(0, digits.substr(digits.size() - moved));
        number.whole = digits.substr(0, digits.size() - moved);
    }
}

} // namespace textvalues_detail

std::int64_t divideRounded(std::int64_t num, std::int64_t den, Halves halves)
{
    // A floor division first, so that 0 <= r < den whatever the sign.
    std::int64_t q = num / den;
    std::int64_t r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    const bool negative = num < 0;
    if (2 * r > den)
        ++q;
    else if (2 * r == den) {
        // Exactly half: away from zero, or to the even neighbour of q and q + 1.
        if (halves == Halves::AwayFromZero ? !negative : q % 2 != 0)
            ++q;
    }
    return q;
}

int comparenumbers(const DecimalNumber& a, const DecimalNumber& b)
{
    const bool aNeg = a.negative && !a.isZero();
    const bool bNeg = b.negative && !b.isZero();
    if (aNeg != bNeg)
        return aNeg ? -1 : 1;
    int magnitude = 0;
    if (a.whole.size() != b.whole.size()) {
        magnitude = a.whole.size() < b.whole.size() ? -1 : 1;
    } else if (const int c = a.whole.compare(b.whole); c != 0) {
        magnitude = c < 0 ? -1 : 1;
    } else {
        const size_t n = std::max(a.fraction.size(), b.fraction.size());
        for (size_t i = 0; i < n && magnitude == 0; ++i) {
            const char da = i < a.fraction.size() ? a.fraction[i] : '0';
            const char db = i < b.fraction.size() ? b.fraction[i] : '0';
            if (da != db)
                magnitude = da < db ? -1 : 1;
        }
    }
    return aNeg ? -magnitude : magnitude;
}

namespace textvalues_detail {

// The code unit at `i` of a text: a UTF-16 unit, or a byte of UTF-8. Every character a number is
// made of is ASCII, which UTF-8 writes as the same single unit, and no byte of a longer character
// is one of them: a rule reads the bytes of a text exactly as it reads the text.
char16_t unitAt(QStringView text, qsizetype i) { return text[i].unicode(); }
char16_t unitAt(QByteArrayView text, qsizetype i) { return static_cast<unsigned char>(text[i]); }

bool isDigitUnit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isSignUnit(char16_t c) { return c == u'-' || c == u'+'; }

bool isRuleBlankUnit(char16_t c, NumberRule rule)
{
    if (c == u' ' || c == u'\t')
        return true;
    return rule != NumberRule::Cell && (c == u'\r' || c == u'\n');
}

template <typename View>
void appendDigitUnits(std::string& out, View text, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        out += static_cast<char>(unitAt(text, i));
}

template <typename View>
std::optional<DecimalNumber> leadingDecimalOf(View text, NumberRule rule)
{
    const qsizetype n = text.size();
    const auto at = [&text](qsizetype i) { return unitAt(text, i); };
    qsizetype i = 0;
    while (i < n && isRuleBlankUnit(at(i), rule))
        ++i;
    DecimalNumber number;
    bool signRead = false;
    if (i < n && isSignUnit(at(i))) {
        number.negative = at(i) == u'-';
        signRead = true;
        ++i;
    }
    if (rule == NumberRule::Cell && i < n && at(i) == u'$') {
        ++i;
        if (!signRead && i < n && isSignUnit(at(i))) { // "$-5.00"
            number.negative = at(i) == u'-';
            ++i;
        }
    }
    const qsizetype firstDigit = i;
    while (i < n && isDigitUnit(at(i)))
        ++i;
    std::string whole;
    appendDigitUnits(whole, text, firstDigit, i);
    // A comma separates thousands only after a first group of one to three digits and before exactly
    // three more; anywhere else it ends the number.
    if (rule == NumberRule::Cell && whole.size() >= 1 && whole.size() <= 3) {
        while (i + 3 < n && at(i) == u',' && isDigitUnit(at(i + 1)) && isDigitUnit(at(i + 2))
               && isDigitUnit(at(i + 3)) && (i + 4 >= n || !isDigitUnit(at(i + 4)))) {
            appendDigitUnits(whole, text, i + 1, i + 4);
            i += 4;
        }
    }
    if (i < n && at(i) == u'.') {
        const qsizetype firstDecimal = ++i;
        while (i < n && isDigitUnit(at(i)))
            ++i;
        appendDigitUnits(number.fraction, text, firstDecimal, i);
    }
    if (whole.empty() && number.fraction.empty())
        return std::nullopt;
    number.whole = std::move(whole);
    if (rule == NumberRule::Scientific && i + 1 < n && (at(i) == u'e' || at(i) == u'E')) {
        qsizetype j = i + 1;
        const bool negativeExponent = at(j) == u'-';
        if (isSignUnit(at(j)))
            ++j;
        if (j < n && isDigitUnit(at(j))) {
            long long exponent = 0;
            for (; j < n && isDigitUnit(at(j)); ++j)
                exponent = std::min(exponent * 10 + (at(j) - u'0'), 100000LL);
            shiftPoint(number, negativeExponent ? -exponent : exponent);
            i = j;
        }
    }
    const size_t zeros = std::min(number.whole.find_first_not_of('0'), number.whole.size());
    number.whole.erase(0, zeros);
    number.end = i;
    return number;
}

} // namespace textvalues_detail

std::optional<DecimalNumber> leadingDecimal(QStringView text, NumberRule rule)
{
    return tvd::leadingDecimalOf(text, rule);
}

std::optional<DecimalNumber> leadingDecimal(QByteArrayView utf8, NumberRule rule)
{
    return tvd::leadingDecimalOf(utf8, rule);
}

std::optional<DecimalNumber> wholeDecimal(QStringView text, NumberRule rule)
{
    text = text.trimmed();
    std::optional<DecimalNumber> number = leadingDecimal(text, rule);
    if (!number || number->end != text.size())
        return std::nullopt;
    return number;
}

WholeNumberAtStart leadingWholeNumber(QStringView text)
{
    qsizetype i = 0;
    DecimalNumber number;
    number.negative = !text.isEmpty() && text[0] == QLatin1Char('-');
    if (!text.isEmpty() && tvd::isSignChar(text[0]))
        ++i;
    const qsizetype firstDigit = i;
    while (i < text.size() && text[i] == QLatin1Char('0'))
        ++i;
    for (; i < text.size() && tvd::isAsciiDigitChar(text[i]); ++i)
        number.whole += static_cast<char>(text[i].unicode());
    if (i == firstDigit)
        return {};
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::int64_t value = number.rounded().value_or(number.negative ? kMin : kMax);
    return {value, i, value == kMin || value == kMax ? number.limitOrderKey() : QString()};
}

bool DecimalNumber::isZero() const
{
    return whole.empty() && textvalues_detail::allZeros(fraction);
}

std::optional<std::int64_t> DecimalNumber::scaled(int decimals, Halves halves) const
{
    const auto kept = static_cast<size_t>(std::clamp(decimals, 0, 18));
    std::optional<std::uint64_t> value = tvd::digitsValue(whole);
    if (!value)
        return std::nullopt;
    for (size_t i = 0; i < kept; ++i) {
        const int digit = i < fraction.size() ? fraction[i] - '0' : 0;
        if (__builtin_mul_overflow(*value, std::uint64_t(10), &*value)
            || __builtin_add_overflow(*value, std::uint64_t(digit), &*value))
            return std::nullopt;
    }
    const int next = kept < fraction.size() ? fraction[kept] - '0' : 0;
    const bool sticky = kept + 1 < fraction.size() && !tvd::allZeros(std::string_view(fraction).substr(kept + 1));
    if (tvd::roundsUp(halves, next, sticky, static_cast<int>(*value % 10))
        && __builtin_add_overflow(*value, std::uint64_t(1), &*value))
        return std::nullopt;
    return tvd::signedValue(negative, *value);
}

std::optional<std::int64_t> DecimalNumber::times(std::int64_t factor, Halves halves) const
{
    // Long multiplication of every digit by the factor; the point stays fraction.size() places from
    // the right.
    const std::string digits = whole + fraction;
    std::string product(digits.size() + 12, '0');
    std::int64_t carry = 0;
    for (size_t k = 0; k < product.size(); ++k) {
        const size_t i = digits.size() - 1 - k; // wraps past the first digit: only the carry is left
        const std::int64_t d = k < digits.size() ? digits[i] - '0' : 0;
        const std::int64_t v = d * factor + carry;
        product[product.size() - 1 - k] = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    const size_t point = product.size() - fraction.size();
    const std::string_view integer = std::string_view(product).substr(0, point);
    std::optional<std::uint64_t> value =
        tvd::digitsValue(integer.substr(std::min(integer.find_first_not_of('0'), integer.size())));
    if (!value)
        return std::nullopt;
    const int next = point < product.size() ? product[point] - '0' : 0;
    const bool sticky = point + 1 < product.size() && !tvd::allZeros(std::string_view(product).substr(point + 1));
    if (tvd::roundsUp(halves, next, sticky, static_cast<int>(*value % 10))
        && __builtin_add_overflow(*value, std::uint64_t(1), &*value))
        return std::nullopt;
    return tvd::signedValue(negative, *value);
}

std::optional<std::int64_t> DecimalNumber::exactWhole() const
{
    if (!tvd::allZeros(fraction))
        return std::nullopt;
    const std::optional<std::uint64_t> value = tvd::digitsValue(whole);
    if (!value)
        return std::nullopt;
    return tvd::signedValue(negative, *value);
}

QString DecimalNumber::plainText() const
{
    std::string decimals = fraction;
    decimals.erase(std::min(decimals.find_last_not_of('0') + 1, decimals.size()));
    if (whole.empty() && decimals.empty())
        return QStringLiteral("0");
    std::string text = negative ? "-" : "";
    text += whole.empty() ? "0" : whole;
    if (!decimals.empty())
        text += '.' + decimals;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString DecimalNumber::limitOrderKey() const
{
    const std::string_view decimals =
        std::string_view(fraction).substr(0, std::min(fraction.find_last_not_of('0') + 1, fraction.size()));
    // Below the surrogate range, so that every comparison is one of plain character codes.
    const auto count = static_cast<char16_t>(std::min<size_t>(whole.size(), 0x7FFF));
    QString key;
    key.reserve(static_cast<qsizetype>(whole.size() + decimals.size() + 2));
    key += QChar(negative ? char16_t(0x7FFF - count) : count);
    for (const std::string_view digits : {std::string_view(whole), decimals})
        for (const char d : digits)
            key += QLatin1Char(negative ? static_cast<char>('0' + '9' - d) : d);
    if (negative)
        key += QLatin1Char(':'); // after every reversed digit: the zeros that follow come last
    return key;
}

} // namespace bm
