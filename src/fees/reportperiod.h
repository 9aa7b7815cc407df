#pragma once

#include <QDate>
#include <QString>

namespace bm {

// The report period: a full English month name, "_" and a four-digit year ("March_2005"). One value
// names every monthly file of the fee and sales reports; empty at start, never saved.
QString& reportperiod();
void resetreportperiod();

// The month (1 to 12) of a full English month name, letter case ignored; 0 for anything else.
int periodmonthnumber(const QString& monthName);
// The full English month name of 1 to 12; "" otherwise.
QString monthnameof(int month);
// The month (1 to 12) of a date that begins with a three-letter English month ("Mar-05-2005"),
// letter case ignored; 0 otherwise.
int monthofdate(const QString& date);
// Whether the period names one of the twelve month names (letter case ignored) and a four-digit
// year, "_" between them, blanks around either part allowed.
bool isperiodvalid(const QString& period);
// The number of the last day of the period's month as text ("28".."31"); "" for a period that is
// not valid.
QString lastdayofperiod(const QString& period);
// The first day of the period's month; a null date for a period that is not valid.
QDate firstdayofperiod(const QString& period);
// Whether a ledger date "mmm-dd-yyyy" lies in the period: its three-letter month is the period's
// month (letter case ignored) and its year the period's year.
bool dateinperiod(const QString& date, const QString& period);
// The period a ledger date "mmm-dd-yyyy" lies in ("Mar-05-2005" gives "March_2005"); "" when the
// date names no month.
QString periodofdate(const QString& date);
// The period named by a report file's name cut before its first "." (".../Reports/Fees/March_2005.txt"
// and "March_2005.old.txt" give "March_2005"); "" when that is not a valid period.
QString periodoffilename(const QString& path);
// Whether a chosen file stands in `folder` itself (the program's Reports/Fees or Reports/Sales), the
// folders compared as they are on disk, not as their paths are written.
bool isreportoffolder(const QString& path, const QString& folder);

} // namespace bm
