#include "core/configfile.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/resourcetable.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/secrets.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <variant>

namespace bm {
namespace configfile_detail {

const QString kEbayPasswordSecret = QStringLiteral("ebay-password");
const QString kPaypalPasswordSecret = QStringLiteral("paypal-password");
// What the seller sees as the error number of a settings file that could not be written: the
// program's number for a path or file access error.
constexpr int kFileAccessError = 75;

// Where a line's value lives. Whole numbers of 16 and 32 bits, cents (std::int64_t), fractions and
// inches (double), texts and yes/no flags.
using FieldPtr = std::variant<std::int16_t*, int*, std::int64_t*, double*, QString*, bool*>;

QHash<QString, FieldPtr> configFieldPointers()
{
    Settings& s = settings();
    Globals& gl = g();
    QHash<QString, FieldPtr> f;
#define BM_CONFIG_FIELD(owner, name) f.insert(QStringLiteral(#name), &owner.name)
    BM_CONFIG_FIELD(s, treewidth);
    BM_CONFIG_FIELD(gl, splitposition);
    BM_CONFIG_FIELD(gl, viewmode);
    BM_CONFIG_FIELD(s, printvoffset);
    BM_CONFIG_FIELD(s, printhoffset);
    BM_CONFIG_FIELD(s, labelprinter);
    BM_CONFIG_FIELD(s, averylabeltype);
    BM_CONFIG_FIELD(s, labelreturnaddress);
    BM_CONFIG_FIELD(s, labelposition);
    BM_CONFIG_FIELD(s, prioritylabellandscape);
    BM_CONFIG_FIELD(s, inetaccesstype);
    BM_CONFIG_FIELD(s, inettimeout);
    BM_CONFIG_FIELD(s, refreshperiod);
    BM_CONFIG_FIELD(s, defaultinsurance);
    BM_CONFIG_FIELD(s, othertaxrate);
    BM_CONFIG_FIELD(s, salestaxrate);
    BM_CONFIG_FIELD(s, defaultpacking);
    BM_CONFIG_FIELD(s, defaultshipping);
    BM_CONFIG_FIELD(s, defaultshipper);
    BM_CONFIG_FIELD(s, reservepriceinfo);
    BM_CONFIG_FIELD(s, invoicelogo);
    BM_CONFIG_FIELD(s, printquality);
    BM_CONFIG_FIELD(s, invoicecopies);
    BM_CONFIG_FIELD(s, sellerphone);
    BM_CONFIG_FIELD(s, selleremail);
    BM_CONFIG_FIELD(s, invoicefooter);
    BM_CONFIG_FIELD(s, printersetupdone);
    BM_CONFIG_FIELD(s, ebayuserid);
    BM_CONFIG_FIELD(s, ebaypassword);
    BM_CONFIG_FIELD(s, rememberpassword);
    BM_CONFIG_FIELD(s, storeqtyone);
    BM_CONFIG_FIELD(s, showmailclient);
    BM_CONFIG_FIELD(s, refreshprefsset);
    BM_CONFIG_FIELD(s, commissionrate);
    BM_CONFIG_FIELD(s, defaultsset);
    BM_CONFIG_FIELD(s, emailsetupdone);
    BM_CONFIG_FIELD(s, soundenabled);
    BM_CONFIG_FIELD(s, autosortmode);
    BM_CONFIG_FIELD(s, autorefreshinterval);
    BM_CONFIG_FIELD(s, useebaymail);
    BM_CONFIG_FIELD(s, taxshipping);
    BM_CONFIG_FIELD(s, lastpixpath);
    BM_CONFIG_FIELD(s, promotead);
    BM_CONFIG_FIELD(s, keepsamefolder);
    BM_CONFIG_FIELD(s, promptfortaxrate);
    BM_CONFIG_FIELD(s, invoicefont);
    BM_CONFIG_FIELD(s, checkupdate);
    BM_CONFIG_FIELD(s, originzip);
    BM_CONFIG_FIELD(s, adultsigninenabled);
    BM_CONFIG_FIELD(s, ebayserver);
    BM_CONFIG_FIELD(s, wallpaperpath);
    BM_CONFIG_FIELD(s, wallpapercentered);
    BM_CONFIG_FIELD(s, blockedlistdownloaded);
    BM_CONFIG_FIELD(s, pmheight);
    BM_CONFIG_FIELD(s, pmreceipt);
    BM_CONFIG_FIELD(s, ebayvarsstamp);
    BM_CONFIG_FIELD(gl, configversion);
    BM_CONFIG_FIELD(s, updatecheckdate);
    BM_CONFIG_FIELD(s, queueinvoices);
    BM_CONFIG_FIELD(s, dontqueueprioritylabels);
    BM_CONFIG_FIELD(s, autocheckout);
    BM_CONFIG_FIELD(s, viewonselectedserver);
    BM_CONFIG_FIELD(s, footercolor);
    BM_CONFIG_FIELD(s, paypalemail);
    BM_CONFIG_FIELD(s, currencysymbol);
    BM_CONFIG_FIELD(s, postselectedserver);
    BM_CONFIG_FIELD(s, postcurrency);
    BM_CONFIG_FIELD(s, defaultselfinsured);
    BM_CONFIG_FIELD(s, defaultfoldersort);
    BM_CONFIG_FIELD(s, autofeedbackdownload);
    BM_CONFIG_FIELD(s, previewprioritylabel);
    BM_CONFIG_FIELD(s, paypallinktemplate);
    BM_CONFIG_FIELD(s, paypalpassword);
    BM_CONFIG_FIELD(s, paypalgetaddress);
    BM_CONFIG_FIELD(s, nopromptnonebay);
    BM_CONFIG_FIELD(s, tod);
    BM_CONFIG_FIELD(s, tipnumber);
    BM_CONFIG_FIELD(s, sellerlistchunk);
    BM_CONFIG_FIELD(s, dazzlepremium);
    BM_CONFIG_FIELD(s, printups);
    BM_CONFIG_FIELD(s, condensedinvoice);
    BM_CONFIG_FIELD(s, invoiceinventoryfield);
    BM_CONFIG_FIELD(s, refreshdisabled);
    BM_CONFIG_FIELD(s, networkemail);
    BM_CONFIG_FIELD(s, invoiceprefix);
    BM_CONFIG_FIELD(s, networksetupdone);
    BM_CONFIG_FIELD(s, networkautotransfer);
    BM_CONFIG_FIELD(s, keepsearchopen);
    BM_CONFIG_FIELD(s, searchallfolders);
    BM_CONFIG_FIELD(s, rememberlastfeedback);
    BM_CONFIG_FIELD(s, manualcategory);
    BM_CONFIG_FIELD(s, manualimagenames);
    BM_CONFIG_FIELD(s, reportfontsize);
    BM_CONFIG_FIELD(s, shiprulefirstitem);
    BM_CONFIG_FIELD(s, shipruleadditem);
    BM_CONFIG_FIELD(s, shipruleminsubtotal);
    BM_CONFIG_FIELD(s, shiprulecharge);
    BM_CONFIG_FIELD(s, shiprulesenabled);
    BM_CONFIG_FIELD(s, csvheader);
    BM_CONFIG_FIELD(s, pppmarkuncleared);
    BM_CONFIG_FIELD(s, pppapplyfees);
    BM_CONFIG_FIELD(s, randomfeedback);
    BM_CONFIG_FIELD(s, pppremember);
    BM_CONFIG_FIELD(s, dontrelistwithoutcredit);
    BM_CONFIG_FIELD(s, posttaxonshipping);
    BM_CONFIG_FIELD(s, feesdays);
    BM_CONFIG_FIELD(s, noinsurancecheckout);
    BM_CONFIG_FIELD(s, pppperiod);
    BM_CONFIG_FIELD(s, pppnofilter);
    BM_CONFIG_FIELD(s, showinvoicemodal);
    BM_CONFIG_FIELD(s, pppapplydiscount);
    BM_CONFIG_FIELD(s, ignoreauctiontype);
    BM_CONFIG_FIELD(s, convertusebin);
    BM_CONFIG_FIELD(s, failifnotinstock);
    BM_CONFIG_FIELD(s, inventoryasitemno);
    BM_CONFIG_FIELD(s, failifalreadyup);
    BM_CONFIG_FIELD(s, postsite);
#undef BM_CONFIG_FIELD
    return f;
}

ConfigKind configKindFrom(const QString& text)
{
    static const QHash<QString, ConfigKind> kinds = {
        {QStringLiteral("integer"), ConfigKind::Integer}, {QStringLiteral("long"), ConfigKind::Long},
        {QStringLiteral("single"), ConfigKind::Single},   {QStringLiteral("text"), ConfigKind::Text},
        {QStringLiteral("yesno"), ConfigKind::YesNo},     {QStringLiteral("password"), ConfigKind::Password},
        {QStringLiteral("empty"), ConfigKind::Empty},
    };
    const auto it = kinds.find(text);
    if (it == kinds.end())
        throw std::runtime_error("the settings line table names an unknown kind: " + text.toStdString());
    return *it;
}

bool fieldFitsKind(const FieldPtr& field, ConfigKind kind)
{
    switch (kind) {
    case ConfigKind::Integer:
    case ConfigKind::Long:
    case ConfigKind::Single:
        return !std::holds_alternative<QString*>(field) && !std::holds_alternative<bool*>(field);
    case ConfigKind::Text:
    case ConfigKind::Password:
        return std::holds_alternative<QString*>(field);
    case ConfigKind::YesNo:
        return std::holds_alternative<bool*>(field);
    case ConfigKind::Empty:
        return false;
    }
    return false;
}

std::vector<ConfigLine> loadConfigLineTable()
{
    const QHash<QString, FieldPtr> fields = configFieldPointers();
    const auto cell = [](const QString& text) { return text == QLatin1String("-") ? QString() : text; };
    const auto rules = [&](const QString& text) {
        return cell(text).isEmpty() ? QStringList() : text.split(QLatin1Char(';'));
    };
    std::vector<ConfigLine> lines;
    for (const QStringList& f :
         readResourceTable(QStringLiteral(":/core/configlines.tsv"), 6, QStringLiteral("settings line table"))) {
        ConfigLine line;
        line.line = f[0].toInt();
        line.kind = configKindFrom(f[1]);
        line.setting = cell(f[2]);
        line.read = rules(f[3]);
        line.correct = rules(f[4]);
        line.absent = cell(f[5]);
        if (line.line != static_cast<int>(lines.size()) + 1)
            throw std::runtime_error("the settings line table is out of order at line " + f[0].toStdString());
        if (line.kind == ConfigKind::Empty ? !line.setting.isEmpty()
                                           : !line.isPassthrough()
                                                 && !(fields.contains(line.setting)
                                                      && fieldFitsKind(fields.value(line.setting), line.kind)))
            throw std::runtime_error("the settings line table names a setting the program does not hold: "
                                     + line.setting.toStdString());
        lines.push_back(line);
    }
    if (lines.size() != kConfigValueLines)
        throw std::runtime_error("the settings line table does not hold 130 lines");
    return lines;
}

// ---- values as the file writes them ----

// Whole numbers round halves to the even neighbour, as the file's numbers always have.
double roundHalfEven(double value)
{
    const double down = std::floor(value);
    const double diff = value - down;
    if (diff < 0.5)
        return down;
    if (diff > 0.5)
        return down + 1;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

// The number at the start of a line (blanks before it skipped), as text; empty when the line
// does not start with one.
QString leadingNumberText(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[ \\t]*([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// A line's number written with an exponent ("1.5E+03", as single-precision values are written
// when large or small) in plain decimal form, the point moved on the digits themselves. A number
// too small to reach a thousandth gives "0". Numbers without an exponent come back as they are.
QString withoutExponent(const QString& number)
{
    static const QRegularExpression form(QStringLiteral("^([+-]?)([0-9]*)\\.?([0-9]*)[eE]([+-]?[0-9]+)$"));
    const QRegularExpressionMatch m = form.match(number);
    if (!m.hasMatch())
        return number;
    QString digits = m.captured(2) + m.captured(3);
    qint64 point = m.captured(2).size();
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits[zeros] == QLatin1Char('0'))
        ++zeros;
    digits.remove(0, zeros);
    point -= zeros;
    bool ok = false;
    const int exponent = m.captured(4).toInt(&ok);
    if (digits.isEmpty() || !ok || exponent < -1000 || exponent > 1000)
        return QStringLiteral("0"); // a zero, or a value the caller's range check has refused already
    point += exponent;
    if (point < -2)
        return QStringLiteral("0");
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    if (digits.size() < point)
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    return m.captured(1) + digits.left(point) + QLatin1Char('.') + digits.mid(point);
}

QString singleText(double value)
{
    return QString::number(value, 'g', 15);
}

QString centsText(std::int64_t cents)
{
    const bool negative = cents < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.')
           + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString yesNoText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// A text setting stays on its line: a line break inside it would shift every later line.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool yesNoValue(const QString& text, bool trueOnly)
{
    if (text == QLatin1String("True"))
        return true;
    if (trueOnly || text == QLatin1String("False"))
        return false;
    bool isNumber = false;
    const double number = text.trimmed().toDouble(&isNumber);
    return isNumber && number != 0;
}

QString ruleArgument(const QStringList& parts, int index)
{
    return index < parts.size() ? parts[index] : QString();
}

struct LoadState
{
    // Lines 29 and 85 as the file held them, when an older version kept a password there.
    QString ebayPasswordLine;
    QString paypalPasswordLine;
};

// One password: its name in the secret store and where the settings keep it.
struct PasswordSlot
{
    const QString& secret;
    const char* label;               // for the seller: "eBay", "PayPal"
    bool onlyWhenRemembered;         // filled in at start-up only while Remember Password is on
    QString Settings::*value;
    bool Settings::*unknown;
    QString Settings::*keptLine;
    std::optional<QString> Settings::*refused;
};

const std::array<PasswordSlot, 2>& passwordSlots()
{
    static const std::array<PasswordSlot, 2> slots{{
        {kEbayPasswordSecret, "eBay", true, &Settings::ebaypassword, &Settings::ebaypasswordunknown,
         &Settings::ebaypasswordline, &Settings::ebaypasswordrefused},
        {kPaypalPasswordSecret, "PayPal", false, &Settings::paypalpassword, &Settings::paypalpasswordunknown,
         &Settings::paypalpasswordline, &Settings::paypalpasswordrefused},
    }};
    return slots;
}

// Puts a password into the secret store for good. A store that does not answer is not written to
// (it would keep the password for this session only): the caller keeps its older copy instead.
bool storeForGood(const QString& secret, const QString& password)
{
    SecretStore& store = secrets();
    if (store.lookup(secret).found == SecretStore::Found::NoAnswer)
        return false;
    return store.write(secret, password) && store.keepsAcrossSessions();
}

QString currentPrinterForConfig()
{
    return hooks().mainwindow.currentprintername();
}

QString computedAbsent(const QString& absent)
{
    if (absent == QLatin1String("=innerwidth/5"))
        return QString::number(roundHalfEven(hooks().mainwindow.mainwindowinnerwidth() / 5.0));
    if (absent == QLatin1String("=gridheight/2"))
        return QString::number(roundHalfEven(hooks().mainwindow.fromgridheight() / 2.0));
    if (absent == QLatin1String("=printer"))
        return currentPrinterForConfig();
    return absent;
}

void applyConfigActions(const ConfigLine& line)
{
    for (const QString& rule : line.correct) {
        if (rule == QLatin1String("defaultprinter"))
            settings().defaultprinter = currentPrinterForConfig();
        else if (rule == QLatin1String("labelprinter") && settings().labelprinter.isEmpty())
            settings().labelprinter = currentPrinterForConfig();
    }
}

void correctNumber(const ConfigLine& line, double& value)
{
    for (const QString& rule : line.correct) {
        const QStringList p = rule.split(QLatin1Char('|'));
        if (p[0] == QLatin1String("below") && value < ruleArgument(p, 1).toDouble())
            value = ruleArgument(p, 2).toDouble();
        else if (p[0] == QLatin1String("outside")
                 && (value < ruleArgument(p, 1).toDouble() || value > ruleArgument(p, 2).toDouble()))
            value = ruleArgument(p, 3).toDouble();
        else if (p[0] == QLatin1String("zero") && value == 0)
            value = ruleArgument(p, 1).toDouble();
    }
}

void correctText(const ConfigLine& line, QString& value)
{
    for (const QString& rule : line.correct) {
        const QStringList p = rule.split(QLatin1Char('|'));
        if (p[0] == QLatin1String("replace") && value == ruleArgument(p, 1))
            value = ruleArgument(p, 2);
        else if (p[0] == QLatin1String("shorter") && value.size() < ruleArgument(p, 1).toInt())
            value.clear();
        else if (p[0] == QLatin1String("longer") && value.size() > ruleArgument(p, 1).toInt())
            value = ruleArgument(p, 2);
        else if (p[0] == QLatin1String("ifempty") && value.isEmpty())
            value = ruleArgument(p, 1) == QLatin1String("=absent") ? line.absent : ruleArgument(p, 1);
    }
}

// The split view keeps room for both panes: line 3 is read after the split position of line 2.
void correctSplitPosition()
{
    Globals& gl = g();
    if (gl.splitposition < 1000)
        gl.splitposition = 1000;
    if (gl.viewmode == QLatin1String("SPLIT") && gl.splitposition > 5800)
        gl.splitposition = 5000;
}

template <typename Int>
bool fitsInteger(double value)
{
    return value >= static_cast<double>(std::numeric_limits<Int>::min())
           && value <= static_cast<double>(std::numeric_limits<Int>::max());
}

// A number too large for its line, or for the setting that holds it, leaves the setting at the value
// it has before the file is read, 0, and the line's corrections then run on that value as on any
// other (so a huge "days of fees" still becomes 7, and a huge pass-through line is written back 0).
void storeNumber(const ConfigLine& line, const FieldPtr* field, const QString& text, bool corrections)
{
    const QString digits = leadingNumberText(text);
    if (field && std::holds_alternative<std::int64_t*>(*field)) {
        // Amounts stay exact: cents straight from the digits, never through a floating-point value
        // (which serves only to see whether the number fits the single-precision line at all).
        std::int64_t cents = 0;
        if (!digits.isEmpty()) {
            const double value = digits.toDouble();
            if (std::isfinite(value) && std::fabs(value) <= FLT_MAX)
                cents = leadingCents(withoutExponent(digits)).value_or(0);
        }
        *std::get<std::int64_t*>(*field) = cents;
        return;
    }
    double value = digits.isEmpty() ? 0 : digits.toDouble();
    const bool wholeNumber = line.kind == ConfigKind::Integer || line.kind == ConfigKind::Long
                             || (field && !std::holds_alternative<double*>(*field));
    bool fits = std::isfinite(value);
    if (fits && wholeNumber) {
        value = roundHalfEven(value);
        fits = line.kind == ConfigKind::Integer ? fitsInteger<std::int16_t>(value) : fitsInteger<std::int32_t>(value);
        if (field && std::holds_alternative<std::int16_t*>(*field))
            fits = fits && fitsInteger<std::int16_t>(value);
    } else if (fits) {
        fits = std::fabs(value) <= FLT_MAX;
    }
    if (!fits)
        value = 0;
    if (corrections)
        correctNumber(line, value);
    if (!field) {
        settings().passthrough[line.line] = line.kind == ConfigKind::Single
                                                ? singleText(value)
                                                : QString::number(static_cast<qint64>(value));
        return;
    }
    if (auto p = std::get_if<std::int16_t*>(field))
        **p = static_cast<std::int16_t>(value);
    else if (auto p = std::get_if<int*>(field))
        **p = static_cast<int>(value);
    else if (auto p = std::get_if<double*>(field))
        **p = value;
}

// Reads one line into its setting. `fromFile` is false for the values given without a file, which
// take no read rules and no corrections.
void readConfigLine(const ConfigLine& line, const QString& raw, bool fromFile, const QHash<QString, FieldPtr>& fields,
                    LoadState& state)
{
    QString text = raw;
    bool trueOnly = false;
    if (fromFile) {
        for (const QString& rule : line.read) {
            const QStringList p = rule.split(QLatin1Char('|'));
            if (p[0] == QLatin1String("trim"))
                text = text.trimmed();
            else if (p[0] == QLatin1String("lower"))
                text = text.toLower();
            else if (p[0] == QLatin1String("trueonly"))
                trueOnly = true;
            else if (p[0] == QLatin1String("empty") && text.isEmpty())
                text = ruleArgument(p, 1);
            else if (p[0] == QLatin1String("blank") && text.trimmed().isEmpty())
                text = ruleArgument(p, 1);
        }
    }
    const FieldPtr* field = line.isPassthrough() || line.setting.isEmpty() ? nullptr : &*fields.constFind(line.setting);
    switch (line.kind) {
    case ConfigKind::Empty:
        return;
    case ConfigKind::Password:
        // Older versions kept the password here, scrambled. It moves to the secret store.
        if (fromFile && !raw.isEmpty())
            (line.setting == QLatin1String("ebaypassword") ? state.ebayPasswordLine : state.paypalPasswordLine) = raw;
        return;
    case ConfigKind::YesNo: {
        const bool value = yesNoValue(text, trueOnly);
        if (field)
            *std::get<bool*>(*field) = value;
        else
            settings().passthrough[line.line] = yesNoText(value);
        break;
    }
    case ConfigKind::Text:
        if (fromFile)
            correctText(line, text);
        if (field)
            *std::get<QString*>(*field) = text;
        else
            settings().passthrough[line.line] = text;
        break;
    case ConfigKind::Integer:
    case ConfigKind::Long:
    case ConfigKind::Single:
        storeNumber(line, field, text, fromFile);
        break;
    }
    if (fromFile && line.correct.contains(QStringLiteral("splitposition")))
        correctSplitPosition();
    applyConfigActions(line);
}

QString writtenLine(const ConfigLine& line, const QHash<QString, FieldPtr>& fields)
{
    if (line.kind == ConfigKind::Empty)
        return QString();
    // Passwords live in the secret store, never in this file; only the scrambled line of an older
    // version stays as it was while the store refuses its password.
    if (line.kind == ConfigKind::Password)
        return line.setting == QLatin1String("ebaypassword") ? settings().ebaypasswordline
                                                              : settings().paypalpasswordline;
    if (line.isPassthrough()) {
        const auto it = settings().passthrough.find(line.line);
        if (it != settings().passthrough.end())
            return oneLine(it->second);
        // A number line that holds nothing yet is still written as a number.
        const bool number = line.kind == ConfigKind::Integer || line.kind == ConfigKind::Long
                            || line.kind == ConfigKind::Single;
        return number && line.absent.isEmpty() ? QStringLiteral("0") : line.absent;
    }
    const FieldPtr& field = *fields.constFind(line.setting);
    if (auto p = std::get_if<std::int16_t*>(&field))
        return QString::number(**p);
    if (auto p = std::get_if<int*>(&field))
        return QString::number(**p);
    if (auto p = std::get_if<std::int64_t*>(&field))
        return centsText(**p);
    if (auto p = std::get_if<double*>(&field))
        return singleText(**p);
    if (auto p = std::get_if<bool*>(&field))
        return yesNoText(**p);
    return oneLine(*std::get<QString*>(field));
}

bool writeConfigFileNow()
{
    const QString path = configfilepath();
    // A read-only file is rewritten all the same, as the seller expects their change to stick.
    if (QFile::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        writeFileAtomically(path, configfilebytes());
    } catch (const TableFileError& e) {
        // The previous file stays whole: a half-written or deleted config.cfg would lose every setting.
        showErrorBox(kFileAccessError, e.message(), QStringLiteral("Error Saving Config File"));
        return false;
    }
    return true;
}

// An emptied password leaves the store too: kept, it would be filled in again at the next start
// as if the seller had never removed it. A password the program never knew (the store did not
// answer, or it was not filled in) was not emptied by the seller: the store keeps it.
void storeSecretIfChanged(const PasswordSlot& slot)
{
    Settings& s = settings();
    const QString& value = s.*slot.value;
    QString& keptLine = s.*slot.keptLine;
    if (!keptLine.isEmpty()) {
        // The older file's password, not yet in the store: it moves now if the store takes it; a
        // password the seller changed or cleared since replaces it.
        const QString old = unscramble(keptLine);
        if ((value.isEmpty() && s.*slot.unknown) || value == old) {
            if (storeForGood(slot.secret, old))
                keptLine.clear();
            return;
        }
        keptLine.clear();
    }
    if (value.isEmpty() && s.*slot.unknown)
        return;
    SecretStore& store = secrets();
    const SecretStore::Lookup stored = store.lookup(slot.secret);
    bool done = true;
    if (value.isEmpty())
        done = stored.found != SecretStore::Found::Value || store.remove(slot.secret);
    else if (stored.found != SecretStore::Found::Value || stored.value != value)
        done = store.write(slot.secret, value);
    s.*slot.unknown = false;   // known now: from here on an empty one was cleared by the seller
    // A store that did not take the change keeps what it held, which the next start fills in: the
    // seller is told, once for each value, as every change of a setting saves again.
    std::optional<QString>& refused = s.*slot.refused;
    if (done) {
        refused.reset();
        return;
    }
    if (refused == value)
        return;
    refused = value;
    msgbox(QStringLiteral("The %1 password could not be %2 the desktop's secret store (it did not answer or refused), "
                          "so the next start fills in %3. Brindlemark tries again when it next saves its settings.")
               .arg(QString::fromLatin1(slot.label),
                    value.isEmpty() ? QStringLiteral("removed from") : QStringLiteral("saved in"),
                    value.isEmpty() ? QStringLiteral("the password it holds again")
                                    : QStringLiteral("the password it held before, if any")),
           MsgButtons::OkOnly, QStringLiteral("Password Storage"), MsgIcon::Exclamation);
}

// Older passwords the store would not take stay in config.cfg as they were; the seller is told.
void tellPasswordsKeptInFile(const QStringList& kept)
{
    if (kept.isEmpty())
        return;
    const QString which = kept.join(QStringLiteral(" and "));
    msgbox(QStringLiteral("The %1 password%2 saved by an earlier version could not be moved into the desktop's secret "
                          "store, so config.cfg keeps %3 as before. Brindlemark tries again when it next saves its "
                          "settings.")
               .arg(which, kept.size() > 1 ? QStringLiteral("s") : QString(),
                    kept.size() > 1 ? QStringLiteral("them") : QStringLiteral("it")),
           MsgButtons::OkOnly, QStringLiteral("Password Storage"), MsgIcon::Exclamation);
}

} // namespace configfile_detail

const std::vector<ConfigLine>& configlines()
{
    static const std::vector<ConfigLine> table = configfile_detail::loadConfigLineTable();
    return table;
}

QString configfilepath()
{
    return g().apppath + QStringLiteral("/Config/config.cfg");
}

QByteArray configfilebytes()
{
    namespace cfd = configfile_detail;
    const QHash<QString, cfd::FieldPtr> fields = cfd::configFieldPointers();
    QString text;
    for (const ConfigLine& line : configlines())
        text += cfd::writtenLine(line, fields) + QStringLiteral("\r\n");
    for (int i = kConfigValueLines; i < kConfigFileLines; ++i)
        text += QStringLiteral("\r\n");
    return text.toUtf8();
}

bool saveconfig()
{
    namespace cfd = configfile_detail;
    if (hooks().mainwindow.mainwindowminimised())
        return false;
    for (const cfd::PasswordSlot& slot : cfd::passwordSlots())
        cfd::storeSecretIfChanged(slot);
    if (!cfd::writeConfigFileNow())
        return false;
    savescreencfg();
    return true;
}

void loadconfig()
{
    namespace cfd = configfile_detail;
    const QHash<QString, cfd::FieldPtr> fields = cfd::configFieldPointers();
    const QString path = configfilepath();
    cfd::LoadState state;
    if (!QFile::exists(path)) {
        for (const ConfigLine& line : configlines())
            cfd::readConfigLine(line, cfd::computedAbsent(line.absent), false, fields, state);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("config.cfg cannot be read: " + file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw std::runtime_error("config.cfg cannot be read: " + file.errorString().toStdString());
        static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
        // An older version wrote the file as 8-bit Windows text.
        const QStringList lines = decodeUtf8OrWindows1252(bytes).split(lineEnd);
        // A file that ends early is damaged; its missing lines read as empty lines, so the read rules
        // give them their values for an empty line.
        for (const ConfigLine& line : configlines())
            cfd::readConfigLine(line, lines.value(line.line - 1), true, fields, state);
    }

    Settings& s = settings();
    bool movedAny = false;
    QStringList keptInFile;
    for (const cfd::PasswordSlot& slot : cfd::passwordSlots()) {
        const QString& line = slot.onlyWhenRemembered ? state.ebayPasswordLine : state.paypalPasswordLine;
        // Remember Password only decides whether the stored eBay password is filled in at start-up.
        const bool fillIn = !slot.onlyWhenRemembered || s.rememberpassword != 0;
        s.*slot.value = QString();
        s.*slot.unknown = !fillIn;
        s.*slot.keptLine = QString();
        if (!line.isEmpty()) {
            const QString password = unscramble(line);
            if (cfd::storeForGood(slot.secret, password)) {
                movedAny = true;
            } else {
                s.*slot.keptLine = line;
                keptInFile.append(QString::fromLatin1(slot.label));
            }
            if (fillIn)
                s.*slot.value = password;
            continue;
        }
        if (!fillIn)
            continue;
        const SecretStore::Lookup stored = secrets().lookup(slot.secret);
        s.*slot.value = stored.value;
        s.*slot.unknown = stored.found == SecretStore::Found::NoAnswer;
    }
    cfd::tellPasswordsKeptInFile(keptInFile);

    // Only a password known to be empty turns Remember Password off: one the store did not give
    // says nothing about what the seller chose.
    if (s.ebaypassword.isEmpty() && !(s.rememberpassword != 0 && s.ebaypasswordunknown))
        s.rememberpassword = 0;
    g().configloaded = true;
    if (s.refreshperiod.isEmpty())
        s.refreshperiod = QStringLiteral("14");

    // The scrambled passwords must not stay on disk now that the secret store holds them.
    if (movedAny)
        cfd::writeConfigFileNow();

    loadscreencfg();
}

std::vector<MenuCheck> optionmenuchecks(const Settings& s)
{
    std::vector<MenuCheck> checks = {
        {QStringLiteral("enablesound"), s.soundenabled},
        {QStringLiteral("promotebm"), s.promotead},
        {QStringLiteral("keepsame"), s.keepsamefolder},
        {QStringLiteral("autodownloadfeedback"), s.autofeedbackdownload == 1},
        {QStringLiteral("rememberlastfb"), s.rememberlastfeedback},
        {QStringLiteral("dontrelist"), s.dontrelistwithoutcredit != 0},
        {QStringLiteral("showinvmodal"), s.showinvoicemodal == 1},
        {QStringLiteral("checkupdate"), s.checkupdate},
        {QStringLiteral("wallpapercentered"), s.wallpapercentered},
        {QStringLiteral("pmheight"), s.pmheight},
        {QStringLiteral("pmreceipt"), s.pmreceipt},
        {QStringLiteral("previewprioritylabel"), s.previewprioritylabel},
        {QStringLiteral("tod"), s.tod},
        {QStringLiteral("dazzlepremium"), s.dazzlepremium},
        {QStringLiteral("printups"), s.printups},
    };
    // The auto-sort and folder-sort groups check the item of their mode; an unknown mode checks none.
    const char* const autosort[] = {"asendstatus", "asorta", "asbid", "asdisable", "asortd"};
    for (int i = 0; i < 5; ++i)
        checks.push_back({QString::fromLatin1(autosort[i]), s.autosortmode == i});
    const char* const foldersort[] = {"statussortdisable", "invascs",       "invdescs",        "statdateascs",
                                      "statdatedescs",     "enddatesorts", "enddatesortdescs"};
    for (int i = 0; i < 7; ++i)
        checks.push_back({QString::fromLatin1(foldersort[i]), s.defaultfoldersort == i});
    return checks;
}

} // namespace bm
