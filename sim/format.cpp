#include "sim/format.h"

#include "platform/textvalues.h"
#include "platform/transfer.h"

#include <QHash>
#include <QTimeZone>

namespace bm::sim {

QString moneyText(std::int64_t cents)
{
    const bool negative = cents < 0;
    const std::int64_t whole = (negative ? -cents : cents) / 100;
    QString digits = QString::number(whole);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + digits + QLatin1Char('.')
           + QStringLiteral("%1").arg((negative ? -cents : cents) % 100, 2, 10, QLatin1Char('0'));
}

QString ebayDateText(const QDateTime& ebay)
{
    static const QTimeZone pacific(QByteArrayLiteral("America/Los_Angeles"));
    const bool summer = QDateTime(ebay.date(), ebay.time(), pacific).isDaylightTime();
    return englishMonthAbbrev(ebay.date().month()) + ebay.toString(QStringLiteral("-dd-yy hh:mm:ss "))
           + (summer ? QStringLiteral("PDT") : QStringLiteral("PST"));
}

QString dayName(const QDate& date)
{
    static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return QString::fromLatin1(days[date.dayOfWeek() - 1]);
}

QString pageStart(const QString& title, const QString& home, const QString& links)
{
    return QStringLiteral("<html><head><title>%1</title></head><body>\n"
                          "<table width=\"100%\"><tr><td><a href=\"/\">%2</a></td><td align=\"right\">%3</td></tr></table>\n")
        .arg(title.toHtmlEscaped(), home, links);
}

QByteArray windows1252Page(const QString& text)
{
    // Bytes 0x80 to 0x9F by the program's own reading of them; the rest of Latin-1 is itself.
    static const QHash<char32_t, char> high = [] {
        QHash<char32_t, char> map;
        for (int b = 0x80; b <= 0x9F; ++b)
            map.insert(decodeWindows1252(QByteArray(1, static_cast<char>(b))).at(0).unicode(), static_cast<char>(b));
        return map;
    }();
    QByteArray out;
    out.reserve(text.size());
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
    if (!end.isValid())
        return QStringLiteral("Good 'Til Cancelled");
    const qint64 secs = now.secsTo(end);
    if (secs <= 0)
        return QStringLiteral("Ended");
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
