#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class QProgressBar;

namespace bm {

// ---- money: whole cents, never floating point ----
// Cents of a cell's text: the number at its start, 0 when there is none.
std::int64_t cellCents(const QString& text);
// "#######.00": no thousands separator, no leading zero (".00", ".50", "-3.00").
QString formatmoney(std::int64_t cents);
// The text form: "" counts 0; text that is not a number gives ".00"; rounded half away from zero.
QString formatmoney(const QString& value);

// ---- dates ----
// "mmm-dd-yyyy"; today's date when the value is not a date.
QString formatstatusdate(const QDate& date);
QString formatstatusdate(const QString& value);
// "mmm-dd-yyyy hh:mm:ss".
QString formatauctionend(const QDateTime& when);

// ---- names ----
QString safefilename(const QString& text);
QString propercase(const QString& text);

// ---- shell, sounds, colours ----
// Opens an http(s) address in the browser or an existing local file in its program; anything else is
// refused with a message. Errors show "Error Executing ShellX".
void shellx(const QString& target, const QString& verb = QStringLiteral("open"));
void playsound(const QString& name);
// Progress bar colours; an invalid colour leaves that colour unchanged.
void setprogresscolors(QProgressBar* bar, const QColor& bar_colour, const QColor& back_colour);

// ---- eBay time ----
// Whole hours to add to local time to get eBay's (US Pacific) time at `when`, from the time-zone
// database.
int gettimezonebias(const QDateTime& when);
int gettimezonebias();

// ---- passwords left in older settings files ----
QString scramble(const QString& text);
QString unscramble(const QString& text);

void opencategorydownloadpage();

// The vendor's web site and eBay's fixed pages (build setting; tests override).
QString vendorsite();
QString ebayfixedsite();
void setSiteAddressesForTests(const QString& vendor, const QString& ebayFixed);

} // namespace bm
