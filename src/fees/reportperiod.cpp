/*
 * Parses and builds the month-and-year names that tie reports and ledger dates to a month. partsof
 * takes a period apart, and the validity, first-day, last-day and date tests all rest on it, so
 * they agree on what a valid period is. periodofdate and periodoffilename go the other way and
 * return a period only if it passes that test. The one piece of state is the current period, which
 * reportperiod hands out by reference for callers to read or set.
 */
#include "fees/reportperiod.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <array>

namespace bm {

namespace reportperiod_detail {

const std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};

struct PeriodParts {
    int month = 0;
    int year = 0;
};

// Month and year of a valid period; month 0 otherwise.
PeriodParts partsof(const QString& period)
{
    const qsizetype bar = period.indexOf(QLatin1Char('_'));
    if (bar < 0)
        return {};
    const int month = periodmonthnumber(period.left(bar).trimmed());
    const QString year = period.mid(bar + 1).trimmed();
    if (month == 0 || year.size() != 4)
        return {};
    // Digits are tested one by one because toInt would also take a sign, as in the four characters
    // "+205".
    for (const QChar c : year) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    }
    return {month, year.toInt()};
}

} // namespace reportperiod_detail

namespace rpd = reportperiod_detail;

QString& reportperiod()
{
    static QString period;
    return period;
}

void resetreportperiod()
{
    reportperiod().clear();
}

int periodmonthnumber(const QString& monthName)
{
    for (size_t i = 0; i < rpd::kMonths.size(); ++i) {
        if (monthName.compare(QLatin1String(rpd::kMonths[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

QString monthnameof(int month)
{
    if (month < 1 || month > 12)
        return {};
    return QLatin1String(rpd::kMonths[static_cast<size_t>(month - 1)]);
}

bool isperiodvalid(const QString& period)
{
    return rpd::partsof(period).month != 0;
}

QString lastdayofperiod(const QString& period)
{
    const rpd::PeriodParts parts = rpd::partsof(period);
    if (parts.month == 0)
        return {};
    // The year matters for February: "February_2004" gives "29", "February_2005" gives "28".
    return QString::number(QDate(parts.year, parts.month, 1).daysInMonth());
}

QDate firstdayofperiod(const QString& period)
{
    const rpd::PeriodParts parts = rpd::partsof(period);
    return parts.month == 0 ? QDate() : QDate(parts.year, parts.month, 1);
}

int monthofdate(const QString& date)
{
    for (int month = 1; month <= 12; ++month) {
        // The first three letters differ for all twelve names, so "Mar" and "May" cannot be
        // confused. Text shorter than three letters matches none.
        if (date.left(3).compare(monthnameof(month).left(3), Qt::CaseInsensitive) == 0)
            return month;
    }
    return 0;
}

bool dateinperiod(const QString& date, const QString& period)
{
    const rpd::PeriodParts parts = rpd::partsof(period);
    // The year is read from the last four characters, so a date with a time after it does not
    // match. Padding lets the year 987, parsed from "0987", match its text again.
    return parts.month != 0 && date.size() >= 11 && monthofdate(date) == parts.month
           && date.right(4) == QString::number(parts.year).rightJustified(4, QLatin1Char('0'));
}

QString periodofdate(const QString& date)
{
    if (date.size() < 11 || monthofdate(date) == 0)
        return {};
    const QString period = monthnameof(monthofdate(date)) + QLatin1Char('_') + date.mid(7, 4);
    return isperiodvalid(period) ? period : QString();
}

QString periodoffilename(const QString& path)
{
    // Cut before the first ".": a copy kept as "May_2005.old.txt" still names May 2005.
    const QString base = QFileInfo(path).baseName();
    // The name is returned as the file spells it, letter case included.
    return isperiodvalid(base) ? base : QString();
}

bool isreportoffolder(const QString& path, const QString& folder)
{
    const QString dir = QFileInfo(path).absoluteDir().canonicalPath();
    // canonicalPath is empty for a folder that does not exist; without the first test, two missing
    // folders would count as the same one.
    return !dir.isEmpty() && dir == QDir(folder).canonicalPath();
}

} // namespace bm
