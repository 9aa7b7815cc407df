/*
 * Reads a text table of label sheets into LabelSheet records and finds where each label lies on
 * the paper. parselabelsheets collects a section's values as raw text with their line numbers, and
 * sheetofvalues converts them once the section is complete. The first thing that does not read
 * throws a LabelSheetError with its line, so a table is taken whole or not at all. The built-in
 * table is read on first use and kept, and lookups return pointers into it.
 */
#include "print/labelsheets.h"

#include "platform/textvalues.h"

#include <QFile>
#include <QStringList>

#include <limits>
#include <map>
#include <optional>

namespace bm {

namespace labelsheets_detail {

const QString& resourcepath()
{
    static const QString path = QStringLiteral(":/resources/labelsheets.txt");
    return path;
}

// One length: a decimal number and its unit, "2.625in", "25.4mm" or "7pt". Millimetres are rounded
// to twips once, here (half away from zero, as inches are).
Twips length(int line, const QString& text)
{
    const QString trimmed = text.trimmed();
    // Walks back over the trailing letters, so "2.625in" splits into "2.625" and "in". A blank
    // between number and unit is allowed; the unit must be in lower case.
    qsizetype split = trimmed.size();
    while (split > 0 && trimmed[split - 1].isLetter())
        --split;
    const QString unit = trimmed.mid(split);
    const QString digits = trimmed.left(split).trimmed();
    if (unit.isEmpty())
        throw LabelSheetError(line, QStringLiteral("the length \"%1\" has no unit (in, mm or pt)").arg(trimmed));
    // The check for empty digits refuses a unit standing alone, such as "in".
    const std::optional<DecimalNumber> number = wholeDecimal(digits, NumberRule::Plain);
    if (!number || digits.isEmpty())
        throw LabelSheetError(line, QStringLiteral("\"%1\" is no length").arg(trimmed));
    std::optional<std::int64_t> twips;
    if (unit == QLatin1String("in")) {
        // For example, 2.625in becomes 3780 twips, and 7pt below becomes 140.
        twips = number->times(1440, Halves::AwayFromZero);
    } else if (unit == QLatin1String("pt")) {
        twips = number->times(20, Halves::AwayFromZero);
    } else if (unit == QLatin1String("mm")) {
        // 1440 twips to 25.4 mm: 7200 to 127.
        const std::optional<std::int64_t> micro = number->scaled(6, Halves::AwayFromZero);
        // The bound of 2^40 keeps the product with 7200 inside 64 bits; beyond it `twips` stays
        // empty and is reported as too large. 25.4mm is 25400000 millionths, times 7200 over
        // 127000000, which gives 1440.
        if (micro && *micro < std::int64_t(1) << 40 && *micro > -(std::int64_t(1) << 40))
            twips = divideRounded(*micro * 7200, std::int64_t(127) * 1000000, Halves::AwayFromZero);
    } else {
        throw LabelSheetError(line, QStringLiteral("\"%1\" is no unit of length (in, mm or pt)").arg(unit));
    }
    if (!twips || *twips > std::numeric_limits<int>::max() || *twips < std::numeric_limits<int>::min())
        throw LabelSheetError(line, QStringLiteral("the length \"%1\" is too large").arg(trimmed));
    return Twips(static_cast<int>(*twips));
}

Twips positivelength(int line, const QString& text)
{
    const Twips value = length(line, text);
    // Checked after rounding, so a length that rounds to 0 twips, such as 0.0001in, is refused
    // too.
    if (value <= Twips())
        throw LabelSheetError(line, QStringLiteral("the length \"%1\" is not above 0").arg(text.trimmed()));
    return value;
}

// "8.5in x 11in"
PaperSize size(int line, const QString& text)
{
    // Splits at each lower-case "x", so a third part is refused as well. "8.5in x 11in" becomes
    // 12240 by 15840 twips.
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        throw LabelSheetError(line, QStringLiteral("a size is \"<width> x <height>\""));
    return {positivelength(line, parts[0]), positivelength(line, parts[1])};
}

// "0.1875in, 0.5in"
TwipsPoint pair(int line, const QString& text, bool positive)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        throw LabelSheetError(line, QStringLiteral("a position is \"<across>, <down>\""));
    // The pitch must be above 0 both ways, while an origin may be 0 or negative.
    if (positive)
        return {positivelength(line, parts[0]), positivelength(line, parts[1])};
    return {length(line, parts[0]), length(line, parts[1])};
}

int count(int line, const QString& text, int most)
{
    const std::optional<DecimalNumber> number = wholeDecimal(text.trimmed(), NumberRule::Plain);
    // A text that is no number and a number that is not whole both end up without a value here and
    // get the same message.
    const std::optional<std::int64_t> whole = number ? number->exactWhole() : std::nullopt;
    if (!whole || *whole < 1 || *whole > most)
        throw LabelSheetError(line, QStringLiteral("\"%1\" is no whole number from 1 to %2").arg(text.trimmed()).arg(most));
    return static_cast<int>(*whole);
}

LabelLayout layout(int line, const QString& text)
{
    const QString word = text.trimmed();
    if (word == QLatin1String("centred"))
        return LabelLayout::Centred;
    if (word == QLatin1String("shipto"))
        return LabelLayout::ShipTo;
    if (word == QLatin1String("parcel"))
        return LabelLayout::Parcel;
    throw LabelSheetError(line, QStringLiteral("\"%1\" is no layout (centred, shipto, parcel)").arg(word));
}

// Serves as both the allowed and the required keys: the parser refuses any other, and
// sheetofvalues demands each one. A new key has to be added here and read there.
const QStringList& keys()
{
    static const QStringList list{QStringLiteral("type"),   QStringLiteral("page"),   QStringLiteral("label"),
                                  QStringLiteral("across"), QStringLiteral("down"),   QStringLiteral("origin"),
                                  QStringLiteral("pitch"),  QStringLiteral("font"),   QStringLiteral("lines"),
                                  QStringLiteral("layout")};
    return list;
}

// A sheet's lines, read once its section is complete.
LabelSheet sheetofvalues(int headerline, const QString& code, const std::map<QString, std::pair<int, QString>>& values)
{
    // Checked before any value is read, so each lookup below finds its key. A missing key has no
    // line of its own, so the error names the section's header line.
    for (const QString& key : keys()) {
        if (!values.contains(key))
            throw LabelSheetError(headerline, QStringLiteral("sheet %1 has no \"%2\"").arg(code, key));
    }
    // Gives the line number and the raw text together, so that an error in a value points at the
    // line it came from.
    const auto at = [&values](const char* key) -> const std::pair<int, QString>& {
        return values.at(QString::fromLatin1(key));
    };
    LabelSheet sheet;
    sheet.code = code;
    sheet.type = at("type").second.trimmed();
    if (sheet.type.isEmpty())
        throw LabelSheetError(at("type").first, QStringLiteral("sheet %1 has an empty type").arg(code));
    sheet.page = size(at("page").first, at("page").second);
    sheet.label = size(at("label").first, at("label").second);
    sheet.across = count(at("across").first, at("across").second, 100);
    sheet.down = count(at("down").first, at("down").second, 100);
    sheet.origin = pair(at("origin").first, at("origin").second, false);
    sheet.pitch = pair(at("pitch").first, at("pitch").second, true);
    const QString font = at("font").second;
    // Cuts at the last comma, so a face name may itself contain one. The test below catches a
    // missing comma (-1) as well as an empty face.
    const qsizetype comma = font.lastIndexOf(QLatin1Char(','));
    if (comma <= 0 || font.left(comma).trimmed().isEmpty())
        throw LabelSheetError(at("font").first, QStringLiteral("a font is \"<face>, <size>\""));
    sheet.fontname = font.left(comma).trimmed();
    // The size is a length like the others and needs its unit: "7pt" is stored as 140 twips.
    sheet.fontsize = positivelength(at("font").first, font.mid(comma + 1));
    sheet.lines = count(at("lines").first, at("lines").second, 6);
    sheet.layout = layout(at("layout").first, at("layout").second);
    return sheet;
}

} // namespace labelsheets_detail

namespace lsd = labelsheets_detail;

// The line goes into the message text and is also kept as a number for line().
LabelSheetError::LabelSheetError(int line, const QString& what)
    : std::runtime_error(QStringLiteral("label sheets, line %1: %2").arg(line).arg(what).toStdString())
    , m_line(line)
{
}

std::vector<LabelSheet> parselabelsheets(const QByteArray& text)
{
    std::vector<LabelSheet> sheets;
    QString code;
    int headerline = 0;
    std::map<QString, std::pair<int, QString>> values;
    // Turns the section collected so far into a sheet. It runs at each new header and once after
    // the last line; before the first header `code` is still empty and there is nothing to do.
    const auto finish = [&] {
        if (code.isEmpty())
            return;
        LabelSheet sheet = lsd::sheetofvalues(headerline, code, values);
        for (const LabelSheet& other : sheets) {
            // The type must be unique because labelsheet() finds a sheet by it and would only ever
            // return the first of two.
            if (other.type == sheet.type || other.code == sheet.code)
                throw LabelSheetError(headerline, QStringLiteral("sheet %1 is in the table twice").arg(code));
        }
        sheets.push_back(std::move(sheet));
    };
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        // Trimming also removes the carriage return that stays after splitting a file with Windows
        // line ends.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Must come before `code`, `headerline` and `values` are replaced, since it reads them
            // for the section that ends here.
            finish();
            code = line.mid(1, line.size() - 2).trimmed();
            if (code.isEmpty())
                throw LabelSheetError(number, QStringLiteral("a sheet without its code"));
            headerline = number;
            values.clear();
            continue;
        }
        // Only the first equals sign separates, so a value may contain more of them.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            throw LabelSheetError(number, QStringLiteral("\"%1\" is neither a sheet nor \"key = value\"").arg(line));
        if (code.isEmpty())
            throw LabelSheetError(number, QStringLiteral("a value before the first sheet"));
        const QString key = line.left(equals).trimmed();
        if (!lsd::keys().contains(key))
            throw LabelSheetError(number, QStringLiteral("\"%1\" is no key of a sheet").arg(key));
        if (values.contains(key))
            throw LabelSheetError(number, QStringLiteral("\"%1\" is given twice").arg(key));
        // The value is stored untrimmed; the functions that convert it trim it themselves.
        values[key] = {number, line.mid(equals + 1)};
    }
    // No header follows the last section, so without this call its sheet would be lost.
    finish();
    if (sheets.empty())
        throw LabelSheetError(static_cast<int>(lines.size()), QStringLiteral("no sheet"));
    return sheets;
}

const std::vector<LabelSheet>& labelsheets()
{
    // Filled on the first call and unchanged afterwards, so the pointers labelsheet() returns stay
    // valid while the program runs. If reading throws, the static stays unset and the next call
    // tries again.
    static const std::vector<LabelSheet> sheets = [] {
        QFile file(lsd::resourcepath());
        if (!file.open(QIODevice::ReadOnly))
            throw LabelSheetError(0, QStringLiteral("the program holds no label sheets"));
        return parselabelsheets(file.readAll());
    }();
    return sheets;
}

const LabelSheet* labelsheet(const QString& labeltype)
{
    for (const LabelSheet& sheet : labelsheets()) {
        if (sheet.type == labeltype)
            return &sheet;
    }
    return nullptr;
}

// Needs a position from 1 to sheet.count(). With 3 labels across, position 5 gives row 4 / 3 = 1
// and column 4 - 3 = 1: one pitch right of and one below the first label.
TwipsPoint labelorigin(const LabelSheet& sheet, int position)
{
    const int row = (position - 1) / sheet.across;
    const int column = (position - 1) - row * sheet.across;
    return {sheet.origin.x + Twips(column * sheet.pitch.x.count()), sheet.origin.y + Twips(row * sheet.pitch.y.count())};
}

} // namespace bm
