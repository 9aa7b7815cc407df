#pragma once

#include <QDateTime>
#include <QString>

namespace bm {

// Pages are read as plain text: normalised once, then each value is cut out with the marker groups
// of the eBay variables table and cleaned into one of a few forms. All searches are exact and
// letter-case sensitive, and find the first occurrence.

// The 24 plain replacements that make eBay's tag spelling uniform (upper-case TD, TR, B, A, ...).
QString normalizehtml(const QString& page);

// The value named `key` in a normalised page: a date "mmm-dd-yyyy hh:mm:ss" (isdate), money
// "#######.00" (ismoney), "True"/"False" for the key "ended", "1"/"" for "reserve", otherwise the
// cleaned text. Not found: "False" for "ended", "ERROR|" for "description", "" otherwise. A key that
// is missing from the table forces a table download and gives "".
QString parsepagevalue(const QString& page, const QString& key, bool isdate = false, bool ismoney = false);

// One marker group applied to a page: the cut text, or nothing when a marker is not found.
struct CutResult {
    bool found = false;
    QString value;
};
CutResult cutpagevalue(const QString& page, const QString& m1, const QString& m2, const QString& m3,
                       const QString& m4);

// Trimmed, then percent-encoded for an address or a form body.
QString urlencode(const QString& text);
QString cleanpagetext(const QString& text);
QString parsemoney(const QString& text);
// Uses webg().dateparsehouroffset; an unreadable text gives the computer's current time.
QString parseebaydate(const QString& text);

// Reads the date and time texts eBay and the vendor write ("Dec-10-2005 14:30:00",
// "December 10, 2005 2:30 PM", "12/10/2005 14:30", ...), always with English month names.
// The time may be absent (midnight). Invalid when the text is not a date.
QDateTime readEnglishDateTime(const QString& text);

} // namespace bm
