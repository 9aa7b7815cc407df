/*
 * Supplies the choices of the poster's fixed-value rows and writes the one picked back into the
 * grid. posterlist turns a list and its context into entries: the gallery list is built from the
 * row pictures, the others are looked up by name in a table read from a resource. The caller shows
 * the entries and hands the chosen result to applylistresult, which splits it over the row's two
 * columns. The table is loaded once and shared; the context is passed in anew with each call.
 */
#include "listing/valuelists.h"

#include "core/resourcetable.h"
#include "listing/posteredits.h"
#include "listing/postertable.h"

#include <QHash>

namespace bm {

namespace valuelists_detail {

using Table = QHash<QString, std::vector<std::pair<QString, QString>>>;

const Table& table()
{
    // Built on the first call and kept for the rest of the run. Rows with the same first cell form
    // one list, and entries keep their file order, which is the order shown.
    static const Table lists = [] {
        Table out;
        for (const QStringList& cells :
             readResourceTable(QStringLiteral(":/listing/valuelists.tsv"), 3, QStringLiteral("poster's value lists")))
            out[cells[0]].emplace_back(cells[1], cells[2]);
        return out;
    }();
    return lists;
}

// The order must match PosterList: posterlistnamed turns a position here into the enum value, and
// tableName uses the enum value as the position. A new list needs its place in both.
const char* const kNames[] = {"duration", "gallery", "counter",  "auctiontype", "insurance",
                              "escrow",   "region",  "country", "shipto",      "gifticon"};

QString tableName(PosterList list, const PosterListContext& context)
{
    // Three lists vary with the context; the rest use their plain name from kNames.
    switch (list) {
    case PosterList::Duration:
        return context.auctiontype == QLatin1String("Store") ? QStringLiteral("duration-Store")
                                                            : QStringLiteral("duration");
    case PosterList::Region:
        return regionlistname(context.ebayserver, context.postselectedserver);
    case PosterList::ShipTo:
        return context.postsite == QLatin1String("UK") ? QStringLiteral("shipto-UK") : QStringLiteral("shipto");
    default:
        return QString::fromLatin1(kNames[static_cast<int>(list)]);
    }
}

std::vector<PosterListEntry> galleryEntries(const PosterListContext& context)
{
    std::vector<PosterListEntry> entries;
    // Empty pictures are skipped but keep their number: with only the first and third filled, the
    // entries are "Use Image 1" and "Use Image 3". The closing "|" leaves the code part empty.
    for (size_t i = 0; i < context.images.size(); ++i) {
        if (!context.images[i].isEmpty())
            entries.push_back({QStringLiteral("Use Image %1").arg(i + 1), context.images[i] + QLatin1Char('|')});
    }
    entries.push_back({QStringLiteral("Select Gallery Image"), QString(), true});
    entries.push_back({QStringLiteral("No Gallery Image"), QString()});
    return entries;
}

} // namespace valuelists_detail

namespace vld = valuelists_detail;

std::optional<PosterList> posterlistnamed(const QString& name)
{
    for (int i = 0; i < static_cast<int>(std::size(vld::kNames)); ++i) {
        if (name == QLatin1String(vld::kNames[i]))
            return static_cast<PosterList>(i);
    }
    return std::nullopt;
}

QString regionlistname(const QString& ebayserver, int postselectedserver)
{
    // Both conditions are needed: "UK" with postselectedserver 0 still gives "region-US", as does
    // a site without a list of its own here.
    if (postselectedserver == 1
        && (ebayserver == QLatin1String("UK") || ebayserver == QLatin1String("CA") || ebayserver == QLatin1String("AU")))
        return QStringLiteral("region-") + ebayserver;
    return QStringLiteral("region-US");
}

std::vector<std::pair<QString, QString>> valuelistentries(const QString& name)
{
    // An unknown name gives an empty list, not an error.
    return vld::table().value(name);
}

QStringList valuelisttexts(const QString& name)
{
    QStringList out;
    for (const auto& [text, code] : valuelistentries(name))
        out << text;
    return out;
}

PosterListChoice posterlist(PosterList list, const PosterListContext& context)
{
    PosterListChoice choice;
    if (list == PosterList::Gallery) {
        choice.entries = vld::galleryEntries(context);
        return choice;
    }
    for (const auto& [text, code] : valuelistentries(vld::tableName(list, context)))
        choice.entries.push_back({text, code.isEmpty() ? text : text + QLatin1Char('|') + code});
    // Without a match, selected stays 0.
    for (size_t i = 0; i < choice.entries.size(); ++i) {
        if (choice.entries[i].text == context.current) {
            choice.selected = static_cast<int>(i);
            break;
        }
    }
    return choice;
}

void applylistresult(Grid& grid, int row, PosterList list, const QString& result)
{
    if (list == PosterList::Duration) {
        // The code is cut from the result as it came, before trimming, and this path does not
        // split at "|".
        const qsizetype blank = result.indexOf(QLatin1Char(' '));
        grid.setTextMatrix(row, kValueCol, result.trimmed());
        grid.setTextMatrix(row, kCodeCol, blank < 0 ? result : result.left(blank));
        return;
    }
    splitintorow(grid, row, result);
    // The trim reads back the code that splitintorow has just written, so it must come second.
    if (list == PosterList::AuctionType)
        grid.setTextMatrix(row, kCodeCol, grid.TextMatrix(row, kCodeCol).trimmed());
}

} // namespace bm
