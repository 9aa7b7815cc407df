#pragma once

#include <QDateTime>
#include <QString>

namespace bm {

// Compares the program's eBay clock with eBay's official time page and sets the hour offsets of the
// selected site (dateparsehouroffset, siteoffsethours). A page that cannot be read changes nothing
// but the date offset (0) and shows nothing. When the clocks are more than a calendar day apart the
// seller is told, the shown folder is saved and the program ends: the answer is then false. It is
// false too when the eBay variables table could not give a key (EbayVarsStop; the seller was told):
// the sign-in that called it stops, and the program goes on.
bool checkebaytime();

// Boundaries of whole units of the clock (60 seconds: minutes, 3600: hours) passed from `from` to
// `to`, both read as wall-clock times whatever their zones (negative when `to` is earlier).
qint64 clockBoundaries(const QDateTime& from, const QDateTime& to, qint64 unitSeconds);
// Hour boundaries from `from` to `to` (negative when `to` is earlier).
qint64 hourBoundaries(const QDateTime& from, const QDateTime& to);

} // namespace bm
