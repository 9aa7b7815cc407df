#include "core/helpers.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <exception>

namespace bm {
namespace helpers_detail {

// What tests put in place of the build settings and of the sound output; empty means the real one.
struct HelperOverrides {
    QString vendorSiteOverride;
    QString postalSiteOverride;
    QString upsSiteOverride;
    QString ebayFixedSiteOverride;
    SoundPlayer soundPlayer;
};

HelperOverrides& overrides()
{
    static HelperOverrides values;
    return values;
}

// Only blanks count: a tab or a line break is part of the text.
QStringView withoutBlankEnds(QStringView text)
{
    while (!text.isEmpty() && text.front() == QLatin1Char(' '))
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

// Scrambling works on printable ASCII without the space, so that a scrambled value never holds a
// line break, a control character or a blank that a line reader would trim.
constexpr char16_t kScrambleFirst = 33;
constexpr char16_t kScrambleLast = 126;
constexpr int kScrambleSpan = kScrambleLast - kScrambleFirst + 1;

int scrambleShift(qsizetype position)
{
    return static_cast<int>((position * 7 + 29) % kScrambleSpan);
}

QString shiftPrintable(const QString& text, int direction)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        if (c < kScrambleFirst || c > kScrambleLast)
            continue;
        int index = (c - kScrambleFirst + direction * scrambleShift(i)) % kScrambleSpan;
        if (index < 0)
            index += kScrambleSpan;
        out[i] = QChar(static_cast<char16_t>(kScrambleFirst + index));
    }
    return out;
}

} // namespace helpers_detail

QString formatmoney(Cents amount)
{
    return amount.text();
}

QString formatmoney(const QString& value)
{
    // "" and text that is no amount both give ".00".
    const std::optional<DecimalNumber> number = wholeDecimal(value, NumberRule::Cell);
    return number ? moneyText(*number) : QStringLiteral(".00");
}

std::optional<std::int64_t> cellExactWhole(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Cell);
    return number ? number->exactWhole() : std::optional<std::int64_t>(0);
}

QString formatstatusdate(const QDate& date)
{
    return formatDateText(date.isValid() ? date : clock().today());
}

QString formatstatusdate(const QString& value)
{
    if (const auto date = parseDateText(value))
        return formatDateText(*date);
    const QString trimmed = value.trimmed();
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(trimmed, Qt::ISODate).date();
    return formatstatusdate(date);
}

QString formatauctionend(const QDateTime& when)
{
    return formatDateTimeText(when);
}

QString safefilename(const QString& text)
{
    QString out = helpers_detail::withoutBlankEnds(text).toString();
    static const QString unsafe = QStringLiteral("\\/:*?<>| \"");
    for (QChar& c : out) {
        // Control characters too: a NUL ends a name where the file system reads it, and line breaks
        // and escapes have no place in one.
        if (unsafe.contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return out;
}

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString propercase(const QString& text)
{
    QString out = helpers_detail::withoutBlankEnds(text).toString().toLower();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i == 0 || out[i - 1] == QLatin1Char(' '))
            out[i] = out[i].toUpper();
    }
    return out;
}

namespace helpers_detail {

// "<file>.damaged-<mmm-dd-yyyy>", or with "-2", "-3"... the first name no file has.
QString damagedNameFor(const QString& path)
{
    const QString stem = path + QStringLiteral(".damaged-") + formatstatusdate(clock().today());
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return aside;
}

} // namespace helpers_detail

QString keepDamagedFileAside(const QString& path)
{
    if (whyFileCannotBeRead(path))
        return QString();
    const QString aside = helpers_detail::damagedNameFor(path);
    return QFile::rename(path, aside) ? aside : QString();
}

QString keepDamagedCopyAside(const QString& path)
{
    if (whyFileCannotBeRead(path))
        return QString();
    const QString aside = helpers_detail::damagedNameFor(path);
    try {
        copyFileAtomically(aside, path);
    } catch (const TableFileError&) {
        return QString();
    }
    return aside;
}

namespace helpers_detail {

// The box of the forms without `told`, kept for the callers in the feature folders that have not
// moved onto the forms with it; it goes with the last of them.
void tellAtOnce(const std::optional<Failure>& told)
{
    if (told)
        msgbox(told->shownText(), MsgButtons::OkOnly, told->title, told->icon);
}

} // namespace helpers_detail

bool tellunreadablefile(const QString& path, const QString& title, std::optional<Failure>& told)
{
    const std::optional<QString> why = whyFileCannotBeRead(path);
    if (!why)
        return false;
    told = Failure::inMessageBox(QStringLiteral("Error #75 | ")
                                     + TableFileError(TableFileError::Kind::Unreadable, path, *why).message()
                                     + QStringLiteral(" It is left as it is."),
                                 title, MsgIcon::Exclamation);
    return true;
}

bool tellunreadablefile(const QString& path, const QString& title)
{
    std::optional<Failure> told;
    const bool unreadable = tellunreadablefile(path, title, told);
    helpers_detail::tellAtOnce(told);
    return unreadable;
}

void loadcolortable(Grid& grid, const QString& path, const std::function<void(Grid&)>& setUp)
{
    setUp(grid);
    if (QFileInfo::exists(path)) {
        try {
            grid.LoadGrid(path);
            if (grid.Cols() < 2 || grid.Rows() < 1)
                throw TableFileError(TableFileError::Kind::Damaged, path, QStringLiteral("too few columns"));
        } catch (const TableFileError&) {
            keepDamagedFileAside(path);
            setUp(grid);
        }
    }
    grid.setColKeysFromRow0();
}

void shellx(const QString& target, const QString& verb)
{
    std::optional<Failure> told;
    shellx(target, verb, told);
    helpers_detail::tellAtOnce(told);
}

bool shellx(const QString& target, const QString& verb, std::optional<Failure>& told)
{
    // Every verb the program uses ("open", and "edit" for the poster's files) comes down to opening
    // the target in its program; the desktop has no separate editing verb.
    Q_UNUSED(verb);
    // A path names a file, and one that is no .htm/.html file is no page; anything else is taken
    // for a page (a web address, or a text that is none and is refused).
    const QString text = target.trimmed();
    const QString suffix = QFileInfo(text).suffix().toLower();
    const bool file = (QDir::isAbsolutePath(text) || text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) &&
                      suffix != QLatin1String("htm") && suffix != QLatin1String("html");
    const QString title = file ? QStringLiteral("Could Not Open File") : QStringLiteral("Could Not Open Page");
    try {
        QString why;
        if (!openUrlOrFile(target, &why)) {
            // Only web addresses and existing files are opened: any other text handed to the shell
            // could run a command or a script.
            QString message = file ? QStringLiteral("Brindlemark could not open the file \"%1\".").arg(target)
                                   : QStringLiteral("Brindlemark could not show the page \"%1\".").arg(target);
            if (!why.isEmpty())
                message += QLatin1Char('\n') + why;
            told = Failure::inMessageBox(message, title, MsgIcon::Exclamation);
            return false;
        }
    } catch (const std::exception& e) {
        told = Failure::inErrorBox(5, QString::fromLocal8Bit(e.what()), title);
        return false;
    }
    return true;
}

void playsound(const QString& name)
{
    if (!settings().soundenabled)
        return;
    // Found whatever the letter case of the file's name, as the program's other files are.
    const QString path = casefile(g().apppath, QStringLiteral("Sounds/") + name + QStringLiteral(".wav"));
    if (!QFileInfo(path).isFile())
        return;
    const SoundPlayer& player = helpers_detail::overrides().soundPlayer;
    if (player)
        player(path);
    else
        playWavFile(path);
}

qint64 colorNumber(const QColor& color)
{
    return qint64(color.red()) + 256 * qint64(color.green()) + 65536 * qint64(color.blue());
}

QColor colorOfNumber(const QString& cell)
{
    bool ok = false;
    const qint64 n = cell.trimmed().toLongLong(&ok);
    if (!ok || n < 0 || n > 0xFFFFFF)
        return {};
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

int gettimezonebias(const QDateTime& when)
{
    const QDateTime at = when.isValid() ? when : clock().now();
    const QTimeZone local = clock().localZone();
    const QTimeZone ebay(QByteArrayLiteral("America/Los_Angeles"));
    // Without zone data the local zone counts as UTC and eBay's as eight hours behind it.
    const qint64 localOffset = local.isValid() ? local.offsetFromUtc(at) : 0;
    const qint64 ebayOffset = ebay.isValid() ? ebay.offsetFromUtc(at) : -8 * 3600;
    // Half hours first, then hours, both halves to even: a zone at UTC+5:30 counts as UTC+6.
    const qint64 localHours = divideRounded(divideRounded(localOffset, 1800, Halves::ToEven), 2, Halves::ToEven);
    const qint64 ebayHours = divideRounded(ebayOffset, 3600, Halves::ToEven);
    return static_cast<int>(ebayHours - localHours);
}

int gettimezonebias()
{
    return gettimezonebias(clock().now());
}

QString scramble(const QString& text)
{
    return helpers_detail::shiftPrintable(text, 1);
}

QString unscramble(const QString& text)
{
    return helpers_detail::shiftPrintable(text, -1);
}

std::optional<Failure> opencategorydownloadpage()
{
    std::optional<Failure> told;
    shellx(vendorsite() + QStringLiteral("/downloadebaycats.htm"), QStringLiteral("open"), told);
    return told;
}

QString vendorsite()
{
    const QString& value = helpers_detail::overrides().vendorSiteOverride;
    return helpers_detail::withoutTrailingSlash(value.isEmpty() ? QStringLiteral(BM_VENDOR_SITE) : value);
}

QString ebayfixedsite()
{
    const QString& value = helpers_detail::overrides().ebayFixedSiteOverride;
    return helpers_detail::withoutTrailingSlash(value.isEmpty() ? QStringLiteral(BM_EBAY_FIXED_SITE) : value);
}

QString postalsite()
{
    const QString& value = helpers_detail::overrides().postalSiteOverride;
    return helpers_detail::withoutTrailingSlash(value.isEmpty() ? QStringLiteral(BM_POSTAL_SITE) : value);
}

QString upssite()
{
    const QString& value = helpers_detail::overrides().upsSiteOverride;
    return helpers_detail::withoutTrailingSlash(value.isEmpty() ? QStringLiteral(BM_UPS_SITE) : value);
}

void setSiteAddressesForTests(const QString& vendor, const QString& ebayFixed)
{
    helpers_detail::overrides().vendorSiteOverride = vendor;
    helpers_detail::overrides().ebayFixedSiteOverride = ebayFixed;
}

void setPostalSiteForTests(const QString& postal)
{
    helpers_detail::overrides().postalSiteOverride = postal;
}

void setUpsSiteForTests(const QString& ups)
{
    helpers_detail::overrides().upsSiteOverride = ups;
}

void setSoundPlayerForTests(SoundPlayer player)
{
    helpers_detail::overrides().soundPlayer = std::move(player);
}

} // namespace bm
