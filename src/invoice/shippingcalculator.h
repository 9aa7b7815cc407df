#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace bm {

// The postal service's domestic postage calculator, as the Shipping Calculator asks it: a query of
// its page "/speed.asp" on the postal service's site. The program computes no postage itself.

// The package sizes in the order the calculator lists them.
QStringList packagesizes();
// The code the postal service takes for the package size at `index` of packagesizes(): "2", "3" and
// "7"; "1" when none is chosen.
QString packagesizecode(int index);

// The state names the destination box offers as short cuts, and the ZIP code each stands for; "" for
// any other text.
QStringList destinationstates();
QString destinationstatezip(const QString& state);

// The calculator's query: `site` (the postal service's address, without a trailing slash) and
// "/speed.asp?length=&height=&width=&MT=" followed by the size code, "&M=0&P=" and the pounds, "&O="
// and the ounces, "&OZ=" and the origin ZIP code, "&DZ=" and the destination, then "&x=28&y=8". The
// values are percent-encoded as typed (blanks and letters included), so nothing typed can add or
// change a key of the query.
QUrl shippingcalculatoraddress(const QString& site, const QString& sizecode, const QString& pounds,
                               const QString& ounces, const QString& origin, const QString& destination);

// Whether the calculator may be opened at that address: https only, or this computer (the simulator).
bool shippingcalculatorallowed(const QUrl& address);

} // namespace bm
