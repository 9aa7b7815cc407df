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

// The number at the start of a cell's text exactly as written, for money and quantities: blanks
// before it skipped, one sign, a "$" ("-$5" and "$-5" alike), thousands commas only between groups
// of three digits ("1,250.50"; "94,50" stops at the comma), a decimal point. A sign after a sign
// ends the number ("+-3" holds none). Any number of digits is kept; nothing passes through a double.
struct LeadingDecimal {
    bool negative = false;
    QString whole;       // integer digits without leading zeros; empty for zero
    QString fraction;    // the digits after the point as written
    qsizetype end = 0;   // where the number ends in the text

    bool isZero() const;
    // Whole cents, rounded half away from zero; empty when beyond what 64 bits hold.
    std::optional<std::int64_t> cents() const;
    // The whole number, halves to the even neighbour; empty when beyond what 64 bits hold.
    std::optional<std::int64_t> rounded() const;
    // The value itself when it is a whole number ("3", "3.00"); empty for "2.999" or beyond 64 bits.
    std::optional<std::int64_t> exactWhole() const;
    // "#######.00" rounded half away from zero, every integer digit kept (no leading zero, ".50",
    // "-3.00"; a value that rounds to zero is ".00").
    QString moneyText() const;
};
// Empty when the text does not start with a number.
std::optional<LeadingDecimal> leadingDecimal(QStringView text);
// The number when the text, apart from white space around it, is that one number ("12abc" and
// "94,50" are not numbers).
std::optional<LeadingDecimal> wholeDecimal(QStringView text);

// The number at the start of the text read as above, 0 when there is none; for ordering and counts
// that are neither money nor quantities.
double leadingNumber(QStringView text);
// The same as whole cents, rounded half away from zero, for money. Empty when the text does not
// start with a number or the amount is beyond what 64-bit cents hold.
std::optional<std::int64_t> leadingCents(QStringView text);

} // namespace bm
