/*
 * Cuts the store categories out of a page, turns them into lines, and keeps those lines in a text
 * file from which the offers are made. A category's number is its line's position, counted from 1,
 * so empty lines stand for unused numbers and must survive writing and reading. A page beyond the
 * category limit throws StoreCategoryError, while file trouble is told by the return value.
 */
#include "listing/storecategories.h"

#include "core/globals.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "web/ebayvars.h"
#include "web/pagetext.h"

#include <QFile>

namespace bm {

namespace storecategories_detail {

// One marker group cut out of a text, with where the cut ends, so that the next entry is looked for
// behind this one (the cleaned value need not occur in the page as it stands).
struct Cut {
    QString value;
    // An offset into the searched text, just behind the closing marker m4.
    qsizetype end = -1;
};

// m1 and m2 bound a region and m3 and m4 bound the value inside it; an empty m1 or m3 means the
// start, but m2 and m4 are required. With "[", "]", "k=" and ";", the text "[k=5;]" gives the
// value "5" and the end 5.
std::optional<Cut> cutfrom(const QString& text, const QString& m1, const QString& m2, const QString& m3,
                           const QString& m4)
{
    if (text.isEmpty() || m2.isEmpty() || m4.isEmpty())
        return std::nullopt;
    const qsizetype a = m1.isEmpty() ? 0 : text.indexOf(m1);
    if (a < 0)
        return std::nullopt;
    const qsizetype s1 = a + m1.size();
    const qsizetype b = text.indexOf(m2, s1);
    if (b < 0)
        return std::nullopt;
    const QString region = text.mid(s1, b - s1);
    const qsizetype c = m3.isEmpty() ? 0 : region.indexOf(m3);
    if (c < 0)
        return std::nullopt;
    const qsizetype s3 = c + m3.size();
    const qsizetype d = region.indexOf(m4, s3);
    if (d < 0)
        return std::nullopt;
    // d counts from the region's start, so s1 turns it back into an offset in the text.
    return Cut{region.mid(s3, d - s3), s1 + d + m4.size()};
}

} // namespace storecategories_detail

namespace scs = storecategories_detail;

QString storecatsfile()
{
    return g().apppath + QStringLiteral("/Post/Config/storecats.txt");
}

QStringList storecategoryentries(const QString& page)
{
    QString region = parsepagevalue(page, QStringLiteral("storecats_trim"));
    QStringList markers;
    getebayvarlist(markers, QStringLiteral("storecats"));
    QStringList entries;
    while (true) {
        std::optional<scs::Cut> first;
        // The markers come in groups of four and an incomplete last group is ignored. The first
        // group that matches wins, even if a later one would match nearer the start.
        for (int i = 0; i + 3 < markers.size(); i += 4) {
            first = scs::cutfrom(region, markers[i], markers[i + 1], markers[i + 2], markers[i + 3]);
            if (first)
                break;
        }
        if (!first)
            break;
        const QString entry = cleanpagetext(first->value).trimmed();
        // Cut before the empty entry is skipped; as m4 is never empty, the region shrinks in each
        // round and the loop ends.
        region = region.mid(first->end);
        if (entry.isEmpty())
            continue;
        if (entries.size() == kMaxStoreCategories)
            throw StoreCategoryError(
                QStringLiteral("The page lists more than %1 store categories.").arg(kMaxStoreCategories));
        entries << entry;
    }
    return entries;
}

// An entry counts only if it starts with ASCII digits followed by a double quote; its name is what
// follows the first closing angle bracket, or the whole entry without one. A lone entry numbered 3
// gives two empty lines and then its name.
QStringList storecategorylines(const QStringList& entries)
{
    QStringList lines;
    std::vector<bool> named;
    for (const QString& entry : entries) {
        qsizetype digits = 0;
        while (digits < entry.size() && entry[digits].isDigit() && entry[digits].unicode() < 128)
            ++digits;
        if (digits == 0 || digits >= entry.size() || entry[digits] != QLatin1Char('"'))
            continue;
        bool ok = false;
        // At most six digits are converted, so the number cannot overflow; a longer one is refused
        // below, leading zeros included.
        const int number = entry.left(std::min<qsizetype>(digits, 6)).toInt(&ok);
        if (!ok || digits > 6 || number > kMaxStoreCategories)
            throw StoreCategoryError(QStringLiteral("The page names store category %1; a store has at most %2.")
                                         .arg(entry.left(digits))
                                         .arg(kMaxStoreCategories));
        // Numbers start at 1, and 0 would index before the first line.
        if (number == 0)
            continue;
        const qsizetype close = entry.indexOf(QLatin1Char('>'));
        const QString name = (close < 0 ? entry : entry.mid(close + 1)).trimmed();
        // Both lists grow together, since they are indexed by the same number.
        while (lines.size() < number) {
            lines << QString();
            named.push_back(false);
        }
        // A repeated number keeps the name the page gave it first.
        if (!named[static_cast<size_t>(number - 1)]) {
            // The flag, not the text, marks a number as taken, so an empty first name is kept as
            // well.
            lines[number - 1] = name;
            named[static_cast<size_t>(number - 1)] = true;
        }
    }
    return lines;
}

std::optional<QStringList> readstorecategories()
{
    QFile file(storecatsfile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Drops only the piece behind the final line break; empty lines before it hold their numbers.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writestorecategories(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    try {
        // eBay's whole list, nothing of the old file in it: one that cannot be read is replaced too
        // (the choosers took it for none and sent the seller here), not refused as a table file is.
        SaveFile file(storecatsfile());
        file.write(bytes.constData(), bytes.size());
        file.commit();
        return true;
    } catch (const TableFileError&) {
        return false;
    }
}

// Empty lines are left out but still counted: an empty line followed by "Vases" gives one offer,
// with number 2.
std::vector<StoreCategoryOffer> storecategoryoffers(const QStringList& lines)
{
    std::vector<StoreCategoryOffer> offers;
    for (int i = 0; i < lines.size() && i < kMaxStoreCategories; ++i) {
        if (!lines[i].trimmed().isEmpty())
            offers.push_back({lines[i], i + 1});
    }
    return offers;
}

} // namespace bm
