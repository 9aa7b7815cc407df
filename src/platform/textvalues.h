#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace bm {

// Values read from and written to cell text. Fixed English month names and "." as the decimal
// point whatever the machine's locale: folder files, archives and eBay's pages must read alike
// everywhere.

// "Jan".."Dec" for 1..12; empty for anything else.
QString englishMonthAbbrev(int month);
// 1..12 for "Jan".."Dec" (letter case ignored), 0 otherwise.
int monthFromAbbrev(QStringView text);

// "mmm-dd-yyyy" and "mmm-dd-yyyy hh:mm:ss".
QString formatDateText(const QDate& date);
QString formatDateTimeText(const QDateTime& when);
// Reads "mmm-dd-yyyy" with an optional " hh:mm:ss" (blanks around it allowed). The time is
// midnight when absent.
std::optional<QDateTime> parseDateTimeText(QStringView text);
std::optional<QDate> parseDateText(QStringView text);
// The same text as seconds counted from a fixed day, with no time zone involved: for ordering dates
// quickly (a QDateTime in local time costs a time-zone look-up each).
std::optional<std::int64_t> dateTimeTextSeconds(QStringView text);

// The number at the start of the text (blanks before it skipped), 0 when there is none.
double leadingNumber(QStringView text);
// The same as whole cents, rounded half away from zero, for money. A "$" and thousands commas are
// allowed. Empty when the text does not start with a number.
std::optional<std::int64_t> leadingCents(QStringView text);

} // namespace bm
