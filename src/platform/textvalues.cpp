#include "platform/textvalues.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace bm {

namespace {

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

} // namespace

QString englishMonthAbbrev(int month)
{
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(kEnglishMonths[static_cast<size_t>(month - 1)]);
}

int monthFromAbbrev(QStringView text)
{
    if (text.size() != 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        if (text.compare(QLatin1String(kEnglishMonths[static_cast<size_t>(i)]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

QString formatDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(englishMonthAbbrev(date.month()))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString formatDateTimeText(const QDateTime& when)
{
    if (!when.isValid())
        return {};
    const QTime t = when.time();
    return QStringLiteral("%1 %2:%3:%4")
        .arg(formatDateText(when.date()))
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
    const auto when = parseDateTimeText(text);
    if (!when)
        return std::nullopt;
    return when->date();
}

namespace textvalues_detail {

// The value of a run of digits; empty when it does not fit 64 bits.
std::optional<std::int64_t> digitsValue(QStringView digits)
{
    std::int64_t value = 0;
    for (const QChar c : digits) {
        if (__builtin_mul_overflow(value, std::int64_t(10), &value)
            || __builtin_add_overflow(value, std::int64_t(c.unicode() - '0'), &value))
            return std::nullopt;
    }
    return value;
}

bool allZeros(QStringView digits)
{
    for (const QChar c : digits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// Adds one to a run of decimal digits ("199" -> "200", "99" -> "100").
QString incremented(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

bool isSignChar(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('+'); }

} // namespace textvalues_detail

std::optional<LeadingDecimal> leadingDecimal(QStringView text)
{
    using textvalues_detail::isSignChar;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    LeadingDecimal number;
    bool signRead = false;
    if (i < n && isSignChar(text[i])) {
        number.negative = text[i] == QLatin1Char('-');
        signRead = true;
        ++i;
    }
    if (i < n && text[i] == QLatin1Char('$')) {
        ++i;
        if (!signRead && i < n && isSignChar(text[i])) { // "$-5.00"
            number.negative = text[i] == QLatin1Char('-');
            ++i;
        }
    }
    const qsizetype firstDigit = i;
    while (i < n && isAsciiDigitChar(text[i]))
        ++i;
    QString whole = text.sliced(firstDigit, i - firstDigit).toString();
    // A comma separates thousands only after a first group of one to three digits and before exactly
    // three more; anywhere else it ends the number.
    if (whole.size() >= 1 && whole.size() <= 3) {
        while (i + 3 < n && text[i] == QLatin1Char(',') && isAsciiDigitChar(text[i + 1])
               && isAsciiDigitChar(text[i + 2]) && isAsciiDigitChar(text[i + 3])
               && (i + 4 >= n || !isAsciiDigitChar(text[i + 4]))) {
            whole += text.sliced(i + 1, 3);
            i += 4;
        }
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        const qsizetype firstDecimal = ++i;
        while (i < n && isAsciiDigitChar(text[i]))
            ++i;
        number.fraction = text.sliced(firstDecimal, i - firstDecimal).toString();
    }
    if (whole.isEmpty() && number.fraction.isEmpty())
        return std::nullopt;
    qsizetype zeros = 0;
    while (zeros < whole.size() && whole[zeros] == QLatin1Char('0'))
        ++zeros;
    number.whole = zeros == 0 ? std::move(whole) : whole.mid(zeros);
    number.end = i;
    return number;
}

std::optional<LeadingDecimal> wholeDecimal(QStringView text)
{
    text = text.trimmed();
    std::optional<LeadingDecimal> number = leadingDecimal(text);
    if (!number || number->end != text.size())
        return std::nullopt;
    return number;
}

bool LeadingDecimal::isZero() const
{
    return whole.isEmpty() && textvalues_detail::allZeros(fraction);
}

std::optional<std::int64_t> LeadingDecimal::cents() const
{
    std::optional<std::int64_t> value = textvalues_detail::digitsValue(whole);
    const int tenths = fraction.size() > 0 ? fraction[0].unicode() - '0' : 0;
    const int hundredths = fraction.size() > 1 ? fraction[1].unicode() - '0' : 0;
    if (!value || __builtin_mul_overflow(*value, std::int64_t(100), &*value)
        || __builtin_add_overflow(*value, std::int64_t(tenths * 10 + hundredths), &*value))
        return std::nullopt;
    // Half away from zero: whatever follows the third decimal cannot bring it below or above a half.
    if (fraction.size() > 2 && fraction[2] >= QLatin1Char('5') && __builtin_add_overflow(*value, std::int64_t(1), &*value))
        return std::nullopt;
    return negative ? -*value : *value;
}

std::optional<std::int64_t> LeadingDecimal::rounded() const
{
    std::optional<std::int64_t> value = textvalues_detail::digitsValue(whole);
    if (!value)
        return std::nullopt;
    bool up = false;
    if (!fraction.isEmpty()) {
        const QChar first = fraction[0];
        if (first > QLatin1Char('5'))
            up = true;
        else if (first == QLatin1Char('5'))
            up = !textvalues_detail::allZeros(QStringView(fraction).sliced(1)) || (*value % 2) != 0;
    }
    if (up && __builtin_add_overflow(*value, std::int64_t(1), &*value))
        return std::nullopt;
    return negative ? -*value : *value;
}

std::optional<std::int64_t> LeadingDecimal::exactWhole() const
{
    if (!textvalues_detail::allZeros(fraction))
        return std::nullopt;
    const std::optional<std::int64_t> value = textvalues_detail::digitsValue(whole);
    if (!value)
        return std::nullopt;
    return negative ? -*value : *value;
}

QString LeadingDecimal::moneyText() const
{
    QString digits = whole + (fraction + QStringLiteral("00")).left(2);
    if (fraction.size() > 2 && fraction[2] >= QLatin1Char('5'))
        digits = textvalues_detail::incremented(digits);
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits[zeros] == QLatin1Char('0'))
        ++zeros;
    digits = digits.mid(zeros);
    if (digits.isEmpty())
        return QStringLiteral(".00");
    digits = digits.rightJustified(2, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + digits.first(digits.size() - 2) + QLatin1Char('.')
           + digits.last(2);
}

double leadingNumber(QStringView text)
{
    const std::optional<LeadingDecimal> number = leadingDecimal(text);
    if (!number)
        return 0;
    bool ok = false;
    const double value = QString(QLatin1Char('0') + number->whole + QLatin1Char('.') + number->fraction + QLatin1Char('0')).toDouble(&ok);
    const double magnitude = ok && std::isfinite(value) ? value : std::numeric_limits<double>::max();
    return number->negative ? -magnitude : magnitude;
}

std::optional<std::int64_t> leadingCents(QStringView text)
{
    const std::optional<LeadingDecimal> number = leadingDecimal(text);
    if (!number)
        return std::nullopt;
    return number->cents();
}

} // namespace bm
