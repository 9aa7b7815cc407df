#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>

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

// ---- the number at the start of a text ----
// Every number the program reads from text (cells, pages, typed boxes, settings files, sort keys) is
// read here, exactly as written: the digits are kept as digits and nothing passes through a double.
// The readers differ only in what they accept, and each variant is a named rule. Independent of the
// machine's locale.
enum class NumberRule {
    // Cells of records and amounts cut from pages: blanks (space, tab) before it, one sign, a "$"
    // before or after the sign ("-$5" and "$-5" alike), thousands commas only between groups of three
    // digits ("1,250.50"; "94,50" stops at the comma), a decimal point. A sign after a sign ends the
    // number ("+-3" holds none).
    Cell,
    // Text typed into a window's box, key cells and the small settings files: blanks (space, tab,
    // CR, LF) before it, one sign, digits and one decimal point; anything else ends it ("$5" holds
    // none, "1,250" is 1).
    Plain,
    // config.cfg and Screen.cfg lines, and plain-text columns sorted as numbers: Plain with an
    // exponent ("1.5E3", "2e-2").
    Scientific,
};

// How a value exactly halfway between two neighbours is rounded.
enum class Halves {
    AwayFromZero, // money, rates, twips: 0.005 is one cent, -0.005 minus one
    ToEven,       // whole numbers: 2.5 is 2, 3.5 is 4
};

// num / den rounded to a whole number by `halves`; den > 0.
std::int64_t divideRounded(std::int64_t num, std::int64_t den, Halves halves);

// A number as written: any number of digits, exact.
struct DecimalNumber {
    bool negative = false;
    std::string whole;    // integer digits without leading zeros; empty for zero
    std::string fraction; // the digits after the point as written
    qsizetype end = 0;    // where the number ends in the text read

    bool isZero() const;
    // The value times 10^decimals (0 to 18), rounded to a whole number by `halves`; empty when the
    // result is beyond what 64 bits hold.
    std::optional<std::int64_t> scaled(int decimals, Halves halves) const;
    // The value times `factor` (1 to 2^31 - 1), exactly, rounded to a whole number by `halves`; empty
    // when beyond 64 bits.
    std::optional<std::int64_t> times(std::int64_t factor, Halves halves) const;
    // The whole number, halves to the even neighbour; empty when beyond what 64 bits hold.
    std::optional<std::int64_t> rounded() const { return scaled(0, Halves::ToEven); }
    // The value itself when it is a whole number ("3", "3.00"); empty for "2.999" or beyond 64 bits.
    std::optional<std::int64_t> exactWhole() const;
    // Plain decimal form: no exponent, no leading or trailing zero beyond what the value needs
    // ("-12.5", "0.25", "100000", "0").
    QString plainText() const;
    // Beyond 64 bits a sort holds a number at the limit of its sign; this key orders the numbers held
    // there among themselves, compared character by character (QString::compare, case-sensitive): the
    // count of integer digits, then the digits (a shorter fraction counts as padded with zeros). For a
    // negative number both are reversed, so that the larger magnitude comes first.
    QString limitOrderKey() const;
};

// The number at the start of the text by `rule`; empty when the text does not start with one.
std::optional<DecimalNumber> leadingDecimal(QStringView text, NumberRule rule = NumberRule::Cell);
// The same read from a text's UTF-8 bytes (a cell as its line holds it), with no text made of
// them: the same number (`end` counts bytes).
std::optional<DecimalNumber> leadingDecimal(QByteArrayView utf8, NumberRule rule = NumberRule::Cell);
// The number when the text, apart from white space around it, is that one number by `rule` ("12abc"
// and "94,50" are no numbers).
std::optional<DecimalNumber> wholeDecimal(QStringView text, NumberRule rule = NumberRule::Cell);

// -1, 0 or 1 as a is below, equal to or above b, exactly (a negative zero is zero).
int comparenumbers(const DecimalNumber& a, const DecimalNumber& b);

// The invoice-number rule: one sign and digits at the very start, nothing else ("1001B" and
// "1001.5" are 1001, " 5" and "$5" hold none). Read straight into 64 bits for sorting a long
// folder: a longer number is held at the largest (or smallest) value there is, and a number at either
// limit carries its limitOrderKey to be ordered among the others held there.
struct WholeNumberAtStart {
    std::int64_t value = 0;
    qsizetype end = 0; // where the number ends in the text read; 0 when there is none
    QString limitKey;  // DecimalNumber::limitOrderKey when value is at a 64-bit limit; empty otherwise
};
WholeNumberAtStart leadingWholeNumber(QStringView text);

} // namespace bm
