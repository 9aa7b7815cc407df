#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace bm::sim {

// Texts of the simulated sites' pages, written here and nowhere else: the simulator stands in for
// sites the program was not written with, so it shares none of the program's text code, and a
// fault in one side's dates or encoding cannot hide the same fault in the other's.

// "1,234.50": whole cents with a thousands comma, as the sites show amounts.
QString moneyText(std::int64_t cents);
// "1,250": a count as the sites show it, with a thousands comma.
QString countText(std::int64_t count);
// "Jan".."Dec" for 1..12.
QString monthAbbrev(int month);
// "Mar-04-2026 09:00:00": the form of eBay's time page, of scenario times, the control route's clock
// and the vendor's stamp.
QString dateTimeText(const QDateTime& when);
// Reads "mmm-dd-yyyy" with an optional " hh:mm:ss" (blanks around it allowed, the month in any
// letter case; midnight when the time is absent). Nothing for any other text or an impossible date.
std::optional<QDateTime> readDateTimeText(QStringView text);
// "Mar-04-26 08:00:00 PST" (PDT in summer): an eBay time as eBay's pages show it.
QString ebayDateText(const QDateTime& ebay);
// "Wednesday".
QString dayName(const QDate& date);
// The start of a site's page: its title, and a bar with the site's home link and its other links.
QString pageStart(const QString& title, const QString& home, const QString& links);
inline const char* const kPageEnd = "</body></html>\n";
// A page's text in Windows-1252, as the sites send their pages: each character it has becomes its
// byte, any other a numeric character reference ("&#8593;").
QByteArray windows1252Page(const QString& text);
// "2d 04h 10m" from now to the end; "Ended" once it is reached.
QString timeLeftText(const QDateTime& now, const QDateTime& end);

} // namespace bm::sim
