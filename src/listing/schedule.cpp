/*
 * Makes the day and time texts offered for a listing's start and reads such texts back into ISO
 * form. The offering and reading functions share their English patterns, so a pattern changed on
 * one side has to change on the other too.
 */
#include "listing/schedule.h"

#include <QLocale>
#include <QTime>

namespace bm {

QStringList scheduledays(const QDate& today)
{
    // English names whatever the desktop's language: the day is read back from this text.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QStringList days;
    // Today is the first entry, so the last lies 21 days ahead.
    for (int i = 0; i < 22; ++i)
        days << english.toString(today.addDays(i), QStringLiteral("dddd, MMM-dd-yyyy"));
    return days;
}

QStringList scheduletimes(bool local)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QStringList times;
    for (int minutes = 0; minutes < 24 * 60; minutes += 15) {
        const QTime time(minutes / 60, minutes % 60);
        times << (local ? time.toString(QStringLiteral("HH:mm")) : english.toString(time, QStringLiteral("hh:mm AP")));
    }
    return times;
}

QString schedulestartday(const QString& dayText)
{
    const qsizetype comma = dayText.indexOf(QLatin1Char(','));
    const QString text = (comma < 0 ? dayText : dayText.mid(comma + 1)).trimmed();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate date = english.toDate(text, QStringLiteral("MMM-dd-yyyy"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString schedulestarttime(const QString& timeText)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString text = timeText.trimmed();
    // The first pattern that fits wins: "01:15 PM" fits the first and gives "13:15:00", while
    // "13:15" lacks the AM/PM part of the first two and is read by "HH:mm".
    for (const char* format : {"hh:mm AP", "h:mm AP", "HH:mm", "H:mm", "HH:mm:ss"}) {
        const QTime time = english.toTime(text, QLatin1String(format));
        if (time.isValid())
            return time.toString(QStringLiteral("HH:mm:ss"));
    }
    return QString();
}

} // namespace bm
