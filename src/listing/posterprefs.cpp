/*
 * Reads and writes the poster window's small settings file, in which only the order of the lines
 * gives them meaning. parseposterprefs() decodes the bytes, checks the line count, then passes two
 * lines to flagOf() and four to windowmeasure(). A bad flag line rejects the whole file with
 * PosterPrefsError, while a bad measure only leaves that measure out. posterprefsbytes() writes
 * the same order back.
 */
#include "listing/posterprefs.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "platform/textdecoding.h"
#include "platform/textvalues.h"

#include <QStringList>

namespace bm {

namespace posterprefs_detail {

bool flagOf(const QString& line, int number)
{
    // Trimming also drops the CR that splitting at LF leaves at the end of a line.
    const QString text = line.trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<DecimalNumber> value = wholeDecimal(text, NumberRule::Plain))
        return !value->isZero();
    throw PosterPrefsError(QStringLiteral("line %1 of post.cfg is no yes or no: %2").arg(number).arg(text));
}

} // namespace posterprefs_detail

namespace ppd = posterprefs_detail;

std::optional<Twips> windowmeasure(const QString& line)
{
    const std::optional<DecimalNumber> value = leadingDecimal(line, NumberRule::Plain);
    if (!value || value->negative || value->isZero())
        return std::nullopt;
    const std::optional<std::int64_t> twips = value->rounded();
    // Rounding can bring a small fraction such as 0.2 down to 0, so the lower bound is tested
    // again; the upper one keeps the cast within int.
    if (!twips || *twips <= 0 || *twips > 1000000)
        return std::nullopt;
    return Twips(static_cast<int>(*twips));
}

QString posterprefsfile()
{
    return casefile(g().apppath, QStringLiteral("Post/Config/post.cfg"));
}

PosterPrefs parseposterprefs(const QByteArray& bytes)
{
    QStringList lines = decodeUtf8OrWindows1252(bytes).split(QLatin1Char('\n'));
    // A closing line break gives one empty last entry. If it stayed, five lines ending in a break
    // would count as six and pass the check below.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 6)
        throw PosterPrefsError(QStringLiteral("post.cfg holds %1 of its 6 lines").arg(lines.size()));
    PosterPrefs prefs;
    prefs.flag1 = ppd::flagOf(lines[0], 1);
    prefs.flag2 = ppd::flagOf(lines[1], 2);
    prefs.top = windowmeasure(lines[2]);
    prefs.left = windowmeasure(lines[3]);
    prefs.height = windowmeasure(lines[4]);
    prefs.width = windowmeasure(lines[5]);
    return prefs;
}

QByteArray posterprefsbytes(bool flag1, bool flag2, const WindowGeometry& place)
{
    const auto yesNo = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
    QStringList lines = {yesNo(flag1),
                         yesNo(flag2),
                         QString::number(place.top.count()),
                         QString::number(place.left.count()),
                         QString::number(place.height.count()),
                         QString::number(place.width.count())};
    // These bring the file to sixteen lines; parseposterprefs() uses only the first six.
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("False");
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

bool posterplacekept(const WindowGeometry& place, bool normalState)
{
    return normalState && place.top <= Twips(3000) && place.left <= Twips(3000) && place.height >= Twips(3000)
           && place.width >= Twips(3000);
}

} // namespace bm
