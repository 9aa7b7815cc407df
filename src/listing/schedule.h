#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace bm {

// A scheduled listing's start: the days offered (from today on the computer's clock, 22 of them,
// "Sunday, Dec-13-2026") and the times (every quarter hour: "12:00 AM" ... "11:45 PM" in eBay's
// time, or "00:00" ... "23:45" in local time when listings go to a chosen eBay site).
QStringList scheduledays(const QDate& today);
QStringList scheduletimes(bool local);
// The day's text after its first comma as "yyyy-mm-dd", "" when it is no date.
QString schedulestartday(const QString& dayText);
// The time's text ("01:15 PM", "13:15") as "hh:mm:ss", "" when it is no time.
QString schedulestarttime(const QString& timeText);

} // namespace bm
