#include "platform/textvalues.h"

#include <array>
#include <cmath>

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

double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    double value = 0;
    bool any = false;
    while (i < text.size() && isAsciiDigitChar(text[i])) {
        value = value * 10 + (text[i].unicode() - '0');
        ++i;
        any = true;
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        double scale = 0.1;
        while (i < text.size() && isAsciiDigitChar(text[i])) {
            value += (text[i].unicode() - '0') * scale;
            scale /= 10;
            ++i;
            any = true;
        }
    }
    if (!any)
        return 0;
    return negative ? -value : value;
}

std::optional<std::int64_t> leadingCents(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i < text.size() && text[i] == QLatin1Char('$'))
        ++i;
    if (!negative && i < text.size() && text[i] == QLatin1Char('-')) { // "$-5.00"
        negative = true;
        ++i;
    }
    std::int64_t whole = 0;
    bool any = false;
    int digits = 0;
    while (i < text.size() && (isAsciiDigitChar(text[i]) || (any && text[i] == QLatin1Char(',')))) {
        if (text[i] != QLatin1Char(',')) {
            if (++digits > 16)
                return std::nullopt; // beyond any amount the program can hold
            whole = whole * 10 + (text[i].unicode() - '0');
            any = true;
        }
        ++i;
    }
    int fraction = 0;
    bool roundUp = false;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        int place = 0;
        while (i < text.size() && isAsciiDigitChar(text[i])) {
            const int d = text[i].unicode() - '0';
            if (place == 0)
                fraction += d * 10;
            else if (place == 1)
                fraction += d;
            else if (place == 2)
                roundUp = d >= 5; // half away from zero: the digits after the third don't matter
            ++place;
            ++i;
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    std::int64_t cents = whole * 100 + fraction + (roundUp ? 1 : 0);
    return negative ? -cents : cents;
}

} // namespace bm
