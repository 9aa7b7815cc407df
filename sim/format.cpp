/*
 * Turns amounts, counts, dates and page text into the forms the simulated sites show, and reads
 * one date form back. moneyText builds on countText, and dateTimeText and ebayDateText share
 * dateAndTime. Nothing is remembered between calls apart from constant tables and objects built on
 * first use. Dates are handled as wall-clock readings, and no function here converts one from one
 * zone to another.
 */
#include "sim/format.h"

#include <QHash>
#include <QTimeZone>

#include <array>

namespace bm::sim {

namespace format_detail {

// Indexed by month - 1, both for writing a date and for the match in readDateTimeText.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The characters Windows-1252 puts on bytes 0x80 to 0x9F, where Latin-1 has control codes; 0 where
// it puts none (0x81, 0x8D, 0x8F, 0x90, 0x9D).
constexpr std::array<char16_t, 32> kHighBytes = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The digits of text[from, from + count) as a number; -1 when any is not a digit.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    // Nothing here checks the range, so the caller makes sure that text reaches from + count.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "Mar-04-2026 09:00:00", or "Mar-04-26 09:00:00" with a two-digit year.
QString dateAndTime(const QDate& d, const QTime& t, bool fourDigitYear)
{
    // Both values must be valid: an invalid date has month 0 and would index before the table. The
    // year 2005 is written 2005 or, through % 100 and the zero fill, 05.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(QLatin1String(kMonths[d.month() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(fourDigitYear ? d.year() : d.year() % 100, fourDigitYear ? 4 : 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

} // namespace format_detail

namespace fmd = format_detail;

QString countText(std::int64_t count)
{
    QString digits = QString::number(count < 0 ? -count : count);
    // Commas go in from the right so that the positions still to come do not shift: 1234567 has 7
    // digits, so one goes in at 4 and the next at 1, giving 1,234,567. With 123 the loop starts at
    // 0 and adds none.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return (count < 0 ? QStringLiteral("-") : QString()) + digits;
}

QString moneyText(std::int64_t cents)
{
    // The sign is written apart because the whole part can be 0 and would lose it: -5 cents
    // becomes "-", "0" and ".05".
    const bool negative = cents < 0;
    return (negative ? QStringLiteral("-") : QString()) + countText((negative ? -cents : cents) / 100) + QLatin1Char('.')
           + QStringLiteral("%1").arg((negative ? -cents : cents) % 100, 2, 10, QLatin1Char('0'));
}

QString monthAbbrev(int month)
{
    return month >= 1 && month <= 12 ? QLatin1String(fmd::kMonths[month - 1]) : QString();
}

QString dateTimeText(const QDateTime& when)
{
    return fmd::dateAndTime(when.date(), when.time(), true);
}

std::optional<QDateTime> readDateTimeText(QStringView text)
{
    const QStringView s = text.trimmed();
    // 11 characters are "Mar-04-2026", 20 the same with " 09:00:00" after it. This check also
    // keeps the fixed positions read below inside the text.
    if (s.size() != 11 && s.size() != 20)
        return std::nullopt;
    int month = 0;
    for (int m = 1; m <= 12 && month == 0; ++m)
        if (s.left(3).compare(QLatin1String(fmd::kMonths[m - 1]), Qt::CaseInsensitive) == 0)
            month = m;
    if (month == 0 || s[3] != u'-' || s[6] != u'-')
        return std::nullopt;
    const int day = fmd::digitsAt(s, 4, 2);
    const int year = fmd::digitsAt(s, 7, 4);
    int hour = 0, minute = 0, second = 0;
    if (s.size() == 20) {
        if (s[11] != u' ' || s[14] != u':' || s[17] != u':')
            return std::nullopt;
        hour = fmd::digitsAt(s, 12, 2);
        minute = fmd::digitsAt(s, 15, 2);
        second = fmd::digitsAt(s, 18, 2);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // digitsAt gives -1 for a non-digit, and the year needs its own test because QDate accepts
    // negative years, so -1 could pass isValid. The validity checks turn down Feb-30-2026 and an
    // hour of 24.
    if (day < 0 || year < 1 || !date.isValid() || hour < 0 || minute < 0 || second < 0 || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString ebayDateText(const QDateTime& ebay)
{
    static const QTimeZone pacific(QByteArrayLiteral("America/Los_Angeles"));
    // The world's times are Pacific wall-clock times already: the zone only says which of its names.
    const bool summer = QDateTime(ebay.date(), ebay.time(), pacific).isDaylightTime();
    return fmd::dateAndTime(ebay.date(), ebay.time(), false) + (summer ? QStringLiteral(" PDT") : QStringLiteral(" PST"));
}

QString dayName(const QDate& date)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday; it is 0 for an invalid date, which must
    // not get here.
    static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return QString::fromLatin1(days[date.dayOfWeek() - 1]);
}

QString pageStart(const QString& title, const QString& home, const QString& links)
{
    // Only the title is escaped: home and links go in as markup. The body stays open for the
    // page's content and kPageEnd.
    return QStringLiteral("<html><head><title>%1</title></head><body>\n"
                          "<table width=\"100%\"><tr><td><a href=\"/\">%2</a></td><td align=\"right\">%3</td></tr></table>\n")
        .arg(title.toHtmlEscaped(), home, links);
}

QByteArray windows1252Page(const QString& text)
{
    // Latin-1's other characters are their own bytes.
    static const QHash<char32_t, char> high = [] {
        QHash<char32_t, char> map;
        for (size_t i = 0; i < fmd::kHighBytes.size(); ++i)
            if (fmd::kHighBytes[i] != 0)
                map.insert(fmd::kHighBytes[i], static_cast<char>(0x80 + i));
        return map;
    }();
    QByteArray out;
    out.reserve(text.size());
    // Whole code points are needed, not UTF-16 units: a character above U+FFFF is a pair of units
    // but has to give one reference, as U+1F600 gives &#128512;. ASCII is copied, so the page's
    // markup passes through unchanged.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            out.append(static_cast<char>(c));
        else if (const auto it = high.constFind(c); it != high.constEnd())
            out.append(*it);
        else
            out.append("&#" + QByteArray::number(static_cast<quint32>(c)) + ';');
    }
    return out;
}

QString timeLeftText(const QDateTime& now, const QDateTime& end)
{
    // An invalid end stands for a listing without one, so it has to be caught before the
    // subtraction.
    if (!end.isValid())
        return QStringLiteral("Good 'Til Cancelled");
    const qint64 secs = now.secsTo(end);
    if (secs <= 0)
        return QStringLiteral("Ended");
    // The two largest units that matter decide the form: 187800 seconds are 2 days, 4 hours and 10
    // minutes, "2d 04h 10m", while 3725 seconds give "1h 02m 05s" and 59 give "0m 59s".
    const qint64 days = secs / 86400;
    const qint64 hours = secs % 86400 / 3600;
    const qint64 minutes = secs % 3600 / 60;
    if (days > 0)
        return QStringLiteral("%1d %2h %3m").arg(days).arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1h %2m %3s").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1m %2s").arg(minutes).arg(secs % 60, 2, 10, QLatin1Char('0'));
}

} // namespace bm::sim
