#pragma once

#include "core/failure.h"
#include "platform/money.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>


namespace bm {

class Grid;

// ---- money: whole cents (Cents, platform/money.h), never floating point ----
// "#######.00": no thousands separator, no leading zero (".00", ".50", "-3.00"), "." as the decimal
// point whatever the locale.
QString formatmoney(Cents amount);
// The text form: "" counts 0; text that is not wholly a number gives ".00"; rounded half away from
// zero; every integer digit is kept. Blanks around the number, a "$" and thousands commas between
// groups of three are accepted ("$1,234.50").
QString formatmoney(const QString& value);
// The value of a cell that holds a whole number ("0", "3", "3.00", "3 sold"; text without a number
// counts 0); empty when its number has a fraction ("0.001", "2.999") or is beyond 64 bits. Code
// cells such as "ES" are compared by it.
std::optional<std::int64_t> cellExactWhole(const QString& text);

// ---- dates (fixed English month names) ----
// "mmm-dd-yyyy"; today's date (bm::clock()) when the value is not a date.
QString formatstatusdate(const QDate& date);
// Reads "mmm-dd-yyyy" (with or without " hh:mm:ss") and ISO "yyyy-mm-dd[Thh:mm:ss]".
QString formatstatusdate(const QString& value);
// "mmm-dd-yyyy hh:mm:ss"; "" for an invalid date and time.
QString formatauctionend(const QDateTime& when);

// ---- names ----
// Trimmed of spaces; \ / : * ? < > | space, " and every control character (NUL, tab, line breaks,
// DEL, C1) become "_". The result keeps the trimmed length.
QString safefilename(const QString& text);
// Trimmed of spaces, lower case, upper case at the start and after every space (only a space starts
// a word).
QString propercase(const QString& text);
// Only blanks (spaces) trimmed at both ends: a tab or a line break there is part of the text.
QString trimBlanks(const QString& text);
// Renames a damaged file to "<file>.damaged-<mmm-dd-yyyy>" (then "-2", "-3"...) so that nothing
// written in its place can destroy what the seller may still recover from it; answers the new
// path, or an empty text when it could not be renamed. A file that cannot be opened for reading
// (a permission problem) is not damaged: it keeps its name and the answer is empty.
QString keepDamagedFileAside(const QString& path);
// The same name given to a copy of the file (synced, as a save is), for a file that stays in use
// (a journal still written): answers the copy's path, or an empty text when it could not be made.
QString keepDamagedCopyAside(const QString& path);
// When a file exists but cannot be read (a permission problem), tells the seller so under `title`
// and that it is left as it is, and answers true; nothing for a file that is not there or can be read.
// The form with `told` puts that box there instead of showing it.
bool tellunreadablefile(const QString& path, const QString& title);
bool tellunreadablefile(const QString& path, const QString& title, std::optional<Failure>& told);
// Reads a colour table of the seller's (a key column and a colour column) into `grid`, set up by
// `setUp` first. A missing file leaves the set-up table; a damaged one is kept aside quietly (the
// table is only a matter of looks) and the set-up table stays, so the next save loses nothing.
void loadcolortable(Grid& grid, const QString& path, const std::function<void(Grid&)>& setUp);

// ---- shell, sounds, colours ----
// Opens an http(s) address in the browser or an existing local file in its program (every verb,
// "edit" included, opens it in the file's program); anything else is refused with a message. A page
// or a text file (.txt) the desktop cannot open shows in the main window's browser pane; what opens
// nowhere is told in a box titled "Could Not Open Page" or, for a file that is no page, "Could Not
// Open File", naming the page or the file, and the file's folder.
// The form with `told` answers whether it opened and puts that box there instead of showing it.
void shellx(const QString& target, const QString& verb = QStringLiteral("open"));
bool shellx(const QString& target, const QString& verb, std::optional<Failure>& told);
// Plays \Sounds\<name>.wav under apppath to its end, only while sound is on and the file exists.
void playsound(const QString& name);// A colour as the colour tables write it: red + 256 x green + 65536 x blue.
qint64 colorNumber(const QColor& color);
// The colour of such a number written in a table's cell (blanks around it allowed); invalid when
// the cell holds anything else or a number beyond 24 bits.
QColor colorOfNumber(const QString& cell);

// ---- eBay time ----
// Whole hours to add to local time (bm::clock().localZone()) to get eBay's (US Pacific) time at
// `when`, both offsets from the time-zone database. The local offset is rounded to whole hours
// halves to even (UTC+5:30 counts as 6 hours), eBay's is always whole.
int gettimezonebias(const QDateTime& when);
int gettimezonebias(); // at bm::clock().now()

// ---- passwords left in older settings files ----
// One character for one character, the same length; unscramble(scramble(t)) == t. Only printable
// ASCII other than the space changes, and only into printable ASCII other than the space, so a
// scrambled value stays on one line and keeps its ends.
QString scramble(const QString& text);
QString unscramble(const QString& text);

// Opens the vendor's category download page (shellx); answers why it could not, for the command.
std::optional<Failure> opencategorydownloadpage();

// The vendor's web site, eBay's fixed pages, the postal service's site and UPS's, without a trailing
// slash (build settings; tests override). Empty texts put the build settings back.
QString vendorsite();
QString ebayfixedsite();
QString postalsite();
QString upssite();
void setSiteAddressesForTests(const QString& vendor, const QString& ebayFixed);
void setPostalSiteForTests(const QString& postal);
void setUpsSiteForTests(const QString& ups);

// Test seam: what playsound plays with; an empty function puts bm::playWavFile back. (shellx hands
// its target to bm::openUrlOrFile, whose desktop opener tests replace with bm::setUrlOpener.)
using SoundPlayer = std::function<void(const QString& path)>;
void setSoundPlayerForTests(SoundPlayer player);

} // namespace bm
