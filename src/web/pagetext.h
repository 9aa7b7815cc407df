#pragma once

#include <QDateTime>
#include <QString>

namespace bm {

// Pages are read as plain text: normalised once, then each value is cut out with the marker groups
// of the eBay variables table and cleaned into one of a few forms. All searches are exact and
// letter-case sensitive, and find the first occurrence.

// Where `marker` first stands in `text` at or after `from`, -1 for nowhere: what QString::indexOf
// answers (a negative `from` counts from the end; an empty marker stands at `from`). The marker is
// looked for by one of its characters that pages hold less often than the tags' punctuation (an
// upper-case letter or a digit first), with the vector search of a single character, and compared
// whole where that character stands: a row's cells and the list's rows are cut by markers that
// begin with '<', which stands at every tag.
qsizetype findMarker(QStringView text, QStringView marker, qsizetype from = 0);

// The 24 plain replacements that make eBay's tag spelling uniform (upper-case TD, TR, B, A, ...).
QString normalizehtml(const QString& page);
// Whether a received page is whole: it holds the end of its HTML document. A page cut short on the
// way, or bytes that are no page at all, do not; what they seem to hold or lack says nothing.
bool pageiswhole(const QString& page);

// The value named `key` in a normalised page: a date "mmm-dd-yyyy hh:mm:ss" (isdate), money
// "#######.00" (ismoney), "True"/"False" for the key "ended", "1"/"" for "reserve", otherwise the
// cleaned text. Not found: "False" for "ended", "ERROR|" for "description", "" otherwise. A key that
// is missing from the table raises EbayVarsStop as getebayvarlist does; a key with more rows than a
// list holds forces a table download and gives "", or raises EbayVarsStop when none could be had.
QString parsepagevalue(const QString& page, const QString& key, bool isdate = false, bool ismoney = false);

// One marker group applied to a page: the cut text, or nothing when a marker is not found.
struct CutResult {
    bool found = false;
    QString value;
};
CutResult cutpagevalue(const QString& page, const QString& m1, const QString& m2, const QString& m3,
                       const QString& m4);

// The text functions below trim blanks (U+0020) only: a tab or a line break at either end stays.
// Each changes the caller's variable as its reference argument says; the const forms leave a value
// that cannot be changed alone and answer the same.

// The cleaned text, also left in `text`.
QString cleanpagetext(QString& text);
QString cleanpagetext(const QString& text);
// An HTML attribute value as the text it stands for: its entities and numeric character references
// decoded once, left to right, and its line breaks gone; a percent escape stays as written (an
// address decodes it, once).
QString htmlreferencesdecoded(const QString& text);
// A count as a page writes it ("1,443", "12 bids"): the number at its start as the records keep the
// numbers they compute with, without thousands separators ("1443", "12"); a text that does not
// start with a number as it is.
QString pagecount(const QString& text);
// Money "#######.00" (every digit kept) when the cleaned text is a number, else the cleaned text;
// also left in `text`.
QString parsemoney(QString& text);
QString parsemoney(const QString& text);
// The date form "mmm-dd-yyyy hh:mm:ss" shifted by webg().dateparsehouroffset. Only a date part
// before the first blank ("Dec-10-2005", "Dec-10-05", "10-Dec-2005", US "12/10/2005") and a time
// part after it ("14:30", "14:30:00", "2:30 AM") are read; anything else (doubled separators, a time
// elsewhere in the text, "10.12.2005") gives the computer's current time, not a guess. `text` is
// left as the zone letters were cut from it.
QString parseebaydate(QString& text);
QString parseebaydate(const QString& text);

// Reads the date and time texts eBay and the vendor write ("Dec-10-2005 14:30:00",
// "December 10, 2005 2:30 PM", "12/10/2005 14:30", ...), always with English month names.
// The time may be absent (midnight). Invalid when the text is not a date.
QDateTime readEnglishDateTime(const QString& text);

} // namespace bm
