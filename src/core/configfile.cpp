#include "core/configfile.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/windowstate.h"
#include "core/resourcetable.h"
#include "core/settingfields.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/secrets.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace bm {
namespace configfile_detail {

const QString kEbayPasswordSecret = QStringLiteral("ebay-password");
const QString kPaypalPasswordSecret = QStringLiteral("paypal-password");
// What the seller sees as the error number of a settings file that could not be written: the
// program's number for a path or file access error.
constexpr int kFileAccessError = 75;

// ---- the line table ----

[[noreturn]] void refuseTable(const QString& where, const QString& why)
{
    throw std::runtime_error(("the settings line table, " + where + ": " + why).toStdString());
}

ConfigKind configKindFrom(const QString& text, const QString& where)
{
    static const QHash<QString, ConfigKind> kinds = {
        {QStringLiteral("integer"), ConfigKind::Integer}, {QStringLiteral("long"), ConfigKind::Long},
        {QStringLiteral("single"), ConfigKind::Single},   {QStringLiteral("text"), ConfigKind::Text},
        {QStringLiteral("yesno"), ConfigKind::YesNo},     {QStringLiteral("password"), ConfigKind::Password},
        {QStringLiteral("empty"), ConfigKind::Empty},
    };
    const auto it = kinds.find(text);
    if (it == kinds.end())
        refuseTable(where, QStringLiteral("unknown kind \"%1\"").arg(text));
    return *it;
}

bool isNumberKind(ConfigKind kind)
{
    return kind == ConfigKind::Integer || kind == ConfigKind::Long || kind == ConfigKind::Single;
}

bool fieldFitsKind(const SettingField& field, ConfigKind kind)
{
    switch (kind) {
    case ConfigKind::Integer:
    case ConfigKind::Long:
        return std::holds_alternative<std::int16_t*>(field) || std::holds_alternative<int*>(field)
               || std::holds_alternative<Twips*>(field);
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

// Whether the line's value is a whole number (the only values the number corrections work on).
bool holdsWholeNumber(const ConfigLine& line)
{
    if (!line.registered)
        return line.kind == ConfigKind::Integer || line.kind == ConfigKind::Long;
    const SettingField& field = line.registered->field;
    return std::holds_alternative<std::int16_t*>(field) || std::holds_alternative<int*>(field)
           || std::holds_alternative<Twips*>(field);
}

// Every word a rule of the table may use, where, with which arguments ('W' a whole number, 'T' a
// text) and on which lines. A word the table has that is not here refuses the whole table.
enum class StepPlace { Read, Correct };
enum class StepLines { Any, Text, YesNo, WholeNumber };
struct StepWord {
    const char* word;
    ConfigStep::Word id;
    StepPlace place;
    const char* arguments;
    StepLines lines;
};

constexpr StepWord kStepWords[] = {
    {"trim", ConfigStep::Word::Trim, StepPlace::Read, "", StepLines::Any},
    {"lower", ConfigStep::Word::Lower, StepPlace::Read, "", StepLines::Text},
    {"trueonly", ConfigStep::Word::TrueOnly, StepPlace::Read, "", StepLines::YesNo},
    {"empty", ConfigStep::Word::Empty, StepPlace::Read, "T", StepLines::Any},
    {"blank", ConfigStep::Word::Blank, StepPlace::Read, "T", StepLines::Any},
    {"below", ConfigStep::Word::Below, StepPlace::Correct, "WW", StepLines::WholeNumber},
    {"outside", ConfigStep::Word::Outside, StepPlace::Correct, "WWW", StepLines::WholeNumber},
    {"zero", ConfigStep::Word::Zero, StepPlace::Correct, "W", StepLines::WholeNumber},
    {"shorter", ConfigStep::Word::Shorter, StepPlace::Correct, "W", StepLines::Text},
    {"longer", ConfigStep::Word::Longer, StepPlace::Correct, "WT", StepLines::Text},
    {"ifempty", ConfigStep::Word::IfEmpty, StepPlace::Correct, "T", StepLines::Text},
    {"replace", ConfigStep::Word::Replace, StepPlace::Correct, "TT", StepLines::Text},
    {"splitposition", ConfigStep::Word::SplitPosition, StepPlace::Correct, "", StepLines::Any},
    {"defaultprinter", ConfigStep::Word::DefaultPrinter, StepPlace::Correct, "", StepLines::Any},
    {"labelprinter", ConfigStep::Word::LabelPrinter, StepPlace::Correct, "", StepLines::Any},
};

bool stepFitsLine(StepLines lines, const ConfigLine& line)
{
    switch (lines) {
    case StepLines::Any:
        return true;
    case StepLines::Text:
        return line.kind == ConfigKind::Text;
    case StepLines::YesNo:
        return line.kind == ConfigKind::YesNo;
    case StepLines::WholeNumber:
        return holdsWholeNumber(line);
    }
    return false;
}

ConfigStep parseStep(const QString& rule, StepPlace place, const ConfigLine& line, const QString& where)
{
    const QStringList parts = rule.split(QLatin1Char('|'));
    const auto word = std::find_if(std::begin(kStepWords), std::end(kStepWords), [&](const StepWord& w) {
        return w.place == place && parts[0] == QLatin1String(w.word);
    });
    if (word == std::end(kStepWords))
        refuseTable(where,
                    QStringLiteral("unknown %1 rule \"%2\"")
                        .arg(place == StepPlace::Read ? QStringLiteral("read") : QStringLiteral("correct"), rule));
    const QLatin1String arguments(word->arguments);
    if (parts.size() - 1 != arguments.size())
        refuseTable(where, QStringLiteral("the rule \"%1\" takes %2 arguments").arg(rule).arg(arguments.size()));
    if (!stepFitsLine(word->lines, line))
        refuseTable(where, QStringLiteral("the rule \"%1\" does not apply to this line").arg(rule));
    ConfigStep step;
    step.word = word->id;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1Char('T')) {
            step.texts.append(parts[i + 1]);
            continue;
        }
        const std::optional<DecimalNumber> number = wholeDecimal(parts[i + 1], NumberRule::Plain);
        const std::optional<std::int64_t> value = number ? number->exactWhole() : std::nullopt;
        if (!value)
            refuseTable(where, QStringLiteral("the rule \"%1\" wants a whole number").arg(rule));
        step.numbers.push_back(*value);
    }
    return step;
}

const QStringList& computedAbsentWords()
{
    static const QStringList words = {QStringLiteral("=innerwidth/5"), QStringLiteral("=gridheight/2"),
                                      QStringLiteral("=printer")};
    return words;
}

void checkAbsent(const ConfigLine& line, const QString& where)
{
    const QString& absent = line.absent;
    if (absent.isEmpty())
        return;
    bool fits = false;
    switch (line.kind) {
    case ConfigKind::Integer:
    case ConfigKind::Long:
    case ConfigKind::Single:
        fits = (absent.startsWith(QLatin1Char('=')) && absent != QLatin1String("=printer")
                && computedAbsentWords().contains(absent))
               || wholeDecimal(absent, NumberRule::Scientific).has_value();
        break;
    case ConfigKind::Text:
        fits = !absent.startsWith(QLatin1Char('=')) || absent == QLatin1String("=printer");
        break;
    case ConfigKind::YesNo:
        fits = absent == QLatin1String("True") || absent == QLatin1String("False");
        break;
    case ConfigKind::Password:
    case ConfigKind::Empty:
        break;
    }
    if (!fits)
        refuseTable(where, QStringLiteral("the value without a file \"%1\" does not fit the line").arg(absent));
}

std::vector<ConfigLine> buildConfigLineTable(const std::vector<QStringList>& rows)
{
    const auto cell = [](const QString& text) { return text == QLatin1String("-") ? QString() : text; };
    const auto rules = [&](const QString& text) {
        return cell(text).isEmpty() ? QStringList() : text.split(QLatin1Char(';'));
    };
    std::vector<ConfigLine> lines;
    QSet<QString> named;
    for (const QStringList& f : rows) {
        const QString where = QStringLiteral("line %1").arg(f.value(0));
        if (f.size() != 6)
            refuseTable(where, QStringLiteral("a row of %1 cells instead of 6").arg(f.size()));
        ConfigLine line;
        const std::optional<DecimalNumber> number = wholeDecimal(f[0], NumberRule::Plain);
        line.line = static_cast<int>(number ? number->exactWhole().value_or(0) : 0);
        if (line.line != static_cast<int>(lines.size()) + 1)
            refuseTable(where, QStringLiteral("out of order"));
        line.kind = configKindFrom(f[1], where);
        line.setting = cell(f[2]);
        line.read = rules(f[3]);
        line.correct = rules(f[4]);
        line.absent = cell(f[5]);
        if (line.kind == ConfigKind::Empty) {
            if (!line.setting.isEmpty() || !line.read.isEmpty() || !line.correct.isEmpty())
                refuseTable(where, QStringLiteral("an empty line holds no setting and no rules"));
        } else if (!line.isPassthrough()) {
            line.registered = findRegisteredSetting(line.setting);
            if (!line.registered || !line.registered->inConfigFile)
                refuseTable(where, QStringLiteral("\"%1\" is no setting the program holds").arg(line.setting));
            if (!fieldFitsKind(line.registered->field, line.kind))
                refuseTable(where, QStringLiteral("\"%1\" cannot hold a line of this kind").arg(line.setting));
            if (named.contains(line.setting))
                refuseTable(where, QStringLiteral("\"%1\" is named on two lines").arg(line.setting));
            named.insert(line.setting);
        } else if (line.kind == ConfigKind::Password) {
            refuseTable(where, QStringLiteral("a password line names its setting"));
        }
        for (const QString& rule : line.read)
            line.readSteps.push_back(parseStep(rule, StepPlace::Read, line, where));
        for (const QString& rule : line.correct)
            line.corrections.push_back(parseStep(rule, StepPlace::Correct, line, where));
        checkAbsent(line, where);
        lines.push_back(line);
    }
    if (lines.size() != kConfigValueLines)
        refuseTable(QStringLiteral("the end"), QStringLiteral("%1 lines instead of %2").arg(lines.size()).arg(kConfigValueLines));
    for (const RegisteredSetting& setting : registeredSettings()) {
        if (setting.inConfigFile && !named.contains(setting.name))
            refuseTable(QStringLiteral("the end"), QStringLiteral("no line holds \"%1\"").arg(setting.name));
    }
    return lines;
}

// ---- values as the file writes them ----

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

// A yes/no line: "True", or (unless only "True" counts) a number other than 0.
bool yesNoValue(const QString& text, bool trueOnly)
{
    if (text == QLatin1String("True"))
        return true;
    if (trueOnly || text == QLatin1String("False"))
        return false;
    const std::optional<DecimalNumber> number = wholeDecimal(text, NumberRule::Scientific);
    return number && !number->isZero();
}

// The largest value a single-precision line holds (3.4E38); a larger one reads as 0.
bool fitsSingle(const DecimalNumber& number)
{
    static const std::string kLargest = "340282346638528859811704183484516925440";
    return number.whole.size() < kLargest.size()
           || (number.whole.size() == kLargest.size() && number.whole <= kLargest);
}

struct LoadState
{
    // Lines 29 and 85 as the file held them, when an older version kept a password there.
    QString ebayPasswordRead;
    QString paypalPasswordRead;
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
    return printer().DeviceName();
}

QString computedAbsent(const QString& absent)
{
    if (absent == QLatin1String("=innerwidth/5"))
        return QString::number(divideRounded(windowstate().mainwindow.state().innerWidth.count(), 5, Halves::ToEven));
    if (absent == QLatin1String("=gridheight/2"))
        return QString::number(divideRounded(windowstate().mainwindow.state().gridHeight.count(), 2, Halves::ToEven));
    if (absent == QLatin1String("=printer"))
        return currentPrinterForConfig();
    return absent;
}

void applyConfigActions(const ConfigLine& line)
{
    for (const ConfigStep& step : line.corrections) {
        if (step.word == ConfigStep::Word::DefaultPrinter)
            settings().defaultprinter = currentPrinterForConfig();
        else if (step.word == ConfigStep::Word::LabelPrinter && settings().labelprinter.isEmpty())
            settings().labelprinter = currentPrinterForConfig();
    }
}

// The whole numbers just below and just above the number as written (the number itself when whole).
// Only for a number whose rounding fits the line, so its whole digits fit 64 bits.
std::pair<std::int64_t, std::int64_t> floorAndCeiling(const DecimalNumber& number)
{
    const bool fraction = number.fraction.find_first_not_of('0') != std::string::npos;
    std::int64_t truncated = 0;
    for (const char digit : number.whole)
        truncated = truncated * 10 + (digit - '0');
    if (number.negative)
        truncated = -truncated;
    if (!fraction)
        return {truncated, truncated};
    return number.negative ? std::pair{truncated - 1, truncated} : std::pair{truncated, truncated + 1};
}

// The tree width, written as a single, is bounded as written, before it is rounded to whole twips:
// 1499.5 is below 1500 though it would be stored as 1500. An integer or long line is bounded as it is
// stored, rounded halves to even as every whole-number line is read: a page size of 49.5 is 50. A
// number too large for the line (stored as 0) is compared as stored.
void correctNumber(const ConfigLine& line, std::int64_t& value, const std::optional<DecimalNumber>& written)
{
    const bool asWritten = line.kind == ConfigKind::Single && written && written->rounded() == value;
    for (const ConfigStep& step : line.corrections) {
        const std::vector<std::int64_t>& n = step.numbers;
        const auto [low, high] = asWritten ? floorAndCeiling(*written) : std::pair{value, value};
        if (step.word == ConfigStep::Word::Below && low < n[0])
            value = n[1];
        else if (step.word == ConfigStep::Word::Outside && (low < n[0] || high > n[1]))
            value = n[2];
        else if (step.word == ConfigStep::Word::Zero && value == 0)
            value = n[0];
    }
}

void correctText(const ConfigLine& line, QString& value)
{
    for (const ConfigStep& step : line.corrections) {
        switch (step.word) {
        case ConfigStep::Word::Replace:
            if (value == step.texts[0])
                value = step.texts[1];
            break;
        case ConfigStep::Word::Shorter:
            if (value.size() < step.numbers[0])
                value.clear();
            break;
        case ConfigStep::Word::Longer:
            if (value.size() > step.numbers[0])
                value = step.texts[0];
            break;
        case ConfigStep::Word::IfEmpty:
            if (value.isEmpty())
                value = step.texts[0] == QLatin1String("=absent") ? line.absent : step.texts[0];
            break;
        default:
            break;
        }
    }
}

// The split view keeps room for both panes: line 3 is read after the split position of line 2.
void correctSplitPosition()
{
    Globals& gl = g();
    if (gl.splitposition < Twips(1000))
        gl.splitposition = Twips(1000);
    if (gl.viewmode == QLatin1String("SPLIT") && gl.splitposition > Twips(5800))
        gl.splitposition = Twips(5000);
}

template <typename Int>
bool fitsInteger(std::int64_t value)
{
    return value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max();
}

// A whole number too large for its line, or for the setting that holds it, leaves the setting at the
// value it has before the file is read, 0, and the line's corrections then run on that value as on
// any other (so a huge "days of fees" still becomes 7, and a huge pass-through line is written back 0).
std::int64_t wholeNumberOfLine(const ConfigLine& line, const std::optional<DecimalNumber>& number)
{
    const std::optional<std::int64_t> value = number ? number->rounded() : std::optional<std::int64_t>(0);
    bool fits =
        value
        && (line.kind == ConfigKind::Integer ? fitsInteger<std::int16_t>(*value) : fitsInteger<std::int32_t>(*value));
    if (fits && line.registered && std::holds_alternative<std::int16_t*>(line.registered->field))
        fits = fitsInteger<std::int16_t>(*value);
    return fits ? *value : 0;
}

// Reads a number line: the number at its start by the settings-file rule (0 when there is none),
// exactly; amounts to cents, rates to millionths, inches to twips (each rounded half away from zero,
// 0 when out of range), whole numbers halves to even.
void storeNumber(const ConfigLine& line, const QString& text, bool corrections)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Scientific);
    if (!line.registered && line.kind == ConfigKind::Single) {
        settings().passthrough[line.line] = number && fitsSingle(*number) ? number->plainText() : QStringLiteral("0");
        return;
    }
    const SettingField* field = line.registered ? &line.registered->field : nullptr;
    if (field) {
        if (auto p = std::get_if<Cents*>(field)) {
            **p = number ? Cents::fromDecimal(*number).value_or(Cents(0)) : Cents(0);
            return;
        }
        if (auto p = std::get_if<Rate*>(field)) {
            **p = number ? Rate::fromDecimal(*number).value_or(Rate()) : Rate();
            return;
        }
        if (auto p = std::get_if<InchesField>(field)) {
            *p->length = number ? Twips::fromInches(*number).value_or(Twips(0)) : Twips(0);
            return;
        }
    }
    std::int64_t value = wholeNumberOfLine(line, number);
    if (corrections)
        correctNumber(line, value, number);
    if (!field)
        settings().passthrough[line.line] = QString::number(value);
    else if (auto p = std::get_if<std::int16_t*>(field))
        **p = static_cast<std::int16_t>(value);
    else if (auto p = std::get_if<int*>(field))
        **p = static_cast<int>(value);
    else if (auto p = std::get_if<Twips*>(field))
        **p = Twips(static_cast<int>(value));
}

// Reads one line into its setting. `fromFile` is false for the values given without a file, which
// take no read rules and no corrections.
void readConfigLine(const ConfigLine& line, const QString& raw, bool fromFile, LoadState& state)
{
    QString text = raw;
    bool trueOnly = false;
    if (fromFile) {
        for (const ConfigStep& step : line.readSteps) {
            switch (step.word) {
            case ConfigStep::Word::Trim:
                text = text.trimmed();
                break;
            case ConfigStep::Word::Lower:
                text = text.toLower();
                break;
            case ConfigStep::Word::TrueOnly:
                trueOnly = true;
                break;
            case ConfigStep::Word::Empty:
                if (text.isEmpty())
                    text = step.texts[0];
                break;
            case ConfigStep::Word::Blank:
                if (text.trimmed().isEmpty())
                    text = step.texts[0];
                break;
            default:
                break;
            }
        }
    }
    const SettingField* field = line.registered ? &line.registered->field : nullptr;
    switch (line.kind) {
    case ConfigKind::Empty:
        return;
    case ConfigKind::Password:
        // Older versions kept the password here, scrambled. It moves to the secret store.
        if (fromFile && !raw.isEmpty())
            (line.setting == QLatin1String("ebaypassword") ? state.ebayPasswordRead : state.paypalPasswordRead) = raw;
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
        storeNumber(line, text, fromFile);
        break;
    }
    if (fromFile && std::any_of(line.corrections.begin(), line.corrections.end(), [](const ConfigStep& step) {
            return step.word == ConfigStep::Word::SplitPosition;
        }))
        correctSplitPosition();
    applyConfigActions(line);
}

QString writtenLine(const ConfigLine& line)
{
    if (line.kind == ConfigKind::Empty)
        return QString();
    // Passwords live in the secret store, never in this file; only the scrambled line of an older
    // version stays as it was while the store refuses its password.
    if (line.kind == ConfigKind::Password)
        return line.setting == QLatin1String("ebaypassword") ? settings().ebaypasswordline
                                                              : settings().paypalpasswordline;
    if (!line.registered) {
        const auto it = settings().passthrough.find(line.line);
        if (it != settings().passthrough.end())
            return oneLine(it->second);
        // A number line that holds nothing yet is still written as a number.
        return isNumberKind(line.kind) && line.absent.isEmpty() ? QStringLiteral("0") : line.absent;
    }
    const SettingField& field = line.registered->field;
    if (auto p = std::get_if<std::int16_t*>(&field))
        return QString::number(**p);
    if (auto p = std::get_if<int*>(&field))
        return QString::number(**p);
    if (auto p = std::get_if<Twips*>(&field))
        return QString::number((*p)->count());
    if (auto p = std::get_if<InchesField>(&field))
        return p->length->inchesText();
    if (auto p = std::get_if<Cents*>(&field))
        return (*p)->settingsText();
    if (auto p = std::get_if<Rate*>(&field))
        return (*p)->text();
    if (auto p = std::get_if<bool*>(&field))
        return yesNoText(**p);
    return oneLine(*std::get<QString*>(field));
}

bool writeConfigFileNow(std::vector<Failure>& told)
{
    const QString path = configfilepath();
    const QByteArray bytes = configfilebytes();
    // Saved at every close and after many commands: a file that holds these settings already is
    // neither written nor synced again.
    if (fileHolds(path, bytes))
        return true;
    // A read-only file is rewritten all the same, as the seller expects their change to stick.
    if (QFile::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        writeFileAtomically(path, bytes);
    } catch (const TableFileError& e) {
        // The previous file stays whole: a half-written or deleted config.cfg would lose every setting.
        told.push_back(Failure::inErrorBox(kFileAccessError, e.message(), QStringLiteral("Error Saving Config File")));
        return false;
    }
    return true;
}

// An emptied password leaves the store too: kept, it would be filled in again at the next start
// as if the seller had never removed it. A password the program never knew (the store did not
// answer, or it was not filled in) was not emptied by the seller: the store keeps it.
void storeSecretIfChanged(const PasswordSlot& slot, std::vector<Failure>& told)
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
    told.push_back(Failure::inMessageBox(
        QStringLiteral("The %1 password could not be %2 the desktop's secret store (it did not answer or refused), "
                       "so the next start fills in %3. Brindlemark tries again when it next saves its settings.")
            .arg(QString::fromLatin1(slot.label),
                 value.isEmpty() ? QStringLiteral("removed from") : QStringLiteral("saved in"),
                 value.isEmpty() ? QStringLiteral("the password it holds again")
                                 : QStringLiteral("the password it held before, if any")),
        QStringLiteral("Password Storage"), MsgIcon::Exclamation));
}

// Older passwords the store would not take stay in config.cfg as they were; the seller is told.
void tellPasswordsKeptInFile(const QStringList& kept, std::vector<Failure>& told)
{
    if (kept.isEmpty())
        return;
    const QString which = kept.join(QStringLiteral(" and "));
    told.push_back(Failure::inMessageBox(
        QStringLiteral("The %1 password%2 saved by an earlier version could not be moved into the desktop's secret "
                       "store, so config.cfg keeps %3 as before. Brindlemark tries again when it next saves its "
                       "settings.")
            .arg(which, kept.size() > 1 ? QStringLiteral("s") : QString(),
                 kept.size() > 1 ? QStringLiteral("them") : QStringLiteral("it")),
        QStringLiteral("Password Storage"), MsgIcon::Exclamation));
}

} // namespace configfile_detail

std::vector<ConfigLine> configLineTable(const std::vector<QStringList>& rows)
{
    return configfile_detail::buildConfigLineTable(rows);
}

const std::vector<ConfigLine>& configlines()
{
    static const std::vector<ConfigLine> table = configLineTable(
        readResourceTable(QStringLiteral(":/core/configlines.tsv"), 6, QStringLiteral("settings line table")));
    return table;
}

QString configfilepath()
{
    return g().apppath + QStringLiteral("/Config/config.cfg");
}

QByteArray configfilebytes()
{
    namespace cfd = configfile_detail;
    QString text;
    for (const ConfigLine& line : configlines())
        text += cfd::writtenLine(line) + QStringLiteral("\r\n");
    for (int i = kConfigValueLines; i < kConfigFileLines; ++i)
        text += QStringLiteral("\r\n");
    return text.toUtf8();
}

bool saveconfig(std::vector<Failure>& told)
{
    namespace cfd = configfile_detail;
    if (windowstate().mainwindow.state().minimised)
        return false;
    for (const cfd::PasswordSlot& slot : cfd::passwordSlots())
        cfd::storeSecretIfChanged(slot, told);
    if (!cfd::writeConfigFileNow(told))
        return false;
    savescreencfg();
    return true;
}

bool saveconfig()
{
    std::vector<Failure> told;
    const bool saved = saveconfig(told);
    // Stays a stage: this form is called from every window's close and after many commands in every
    // folder, which move onto the form with `told` as their commands do.
    for (const Failure& failure : told)
        msgbox(failure.shownText(), MsgButtons::OkOnly, failure.title, failure.icon);
    return saved;
}

std::vector<Failure> loadconfig()
{
    std::vector<Failure> told;
    namespace cfd = configfile_detail;
    const QString path = configfilepath();
    cfd::LoadState state;
    if (!QFile::exists(path)) {
        for (const ConfigLine& line : configlines())
            cfd::readConfigLine(line, cfd::computedAbsent(line.absent), false, state);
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
            cfd::readConfigLine(line, lines.value(line.line - 1), true, state);
    }

    Settings& s = settings();
    setSellerPaper(paperNamed(s.printpaper));
    bool movedAny = false;
    QStringList keptInFile;
    for (const cfd::PasswordSlot& slot : cfd::passwordSlots()) {
        const QString& line = slot.onlyWhenRemembered ? state.ebayPasswordRead : state.paypalPasswordRead;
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
    cfd::tellPasswordsKeptInFile(keptInFile, told);

    // Only a password known to be empty turns Remember Password off: one the store did not give
    // says nothing about what the seller chose.
    if (s.ebaypassword.isEmpty() && !(s.rememberpassword != 0 && s.ebaypasswordunknown))
        s.rememberpassword = 0;
    g().configloaded = true;
    if (s.refreshperiod.isEmpty())
        s.refreshperiod = QStringLiteral("14");

    // The scrambled passwords must not stay on disk now that the secret store holds them.
    if (movedAny)
        cfd::writeConfigFileNow(told);

    Q_EMIT settingChanges().reloaded();
    return told;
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
