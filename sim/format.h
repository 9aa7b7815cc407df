#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

namespace bm::sim {

// Texts of the simulated sites' pages.

// "1,234.50": whole cents with a thousands comma, as the sites show amounts.
QString moneyText(std::int64_t cents);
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
