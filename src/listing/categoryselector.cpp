/*
 * Does the category selector's work on tables, grids and bytes, apart from its window. It decides
 * whether a node can be chosen and builds the choice text, either from a table entry or from a
 * favourites row, in the same form. The parent keys are folded once per table and then passed to
 * categoryproblem for each node asked about. The favourites grid must have been set up by
 * initfavoritesgrid, which loadfavorites does itself, before entries are added.
 */
#include "listing/categoryselector.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"

#include <QFileInfo>
#include <QStringList>

namespace bm {

QString categoryfilepath(const QString& postsite)
{
    // Only the exact text "UK" picks the UK file; any other site, an empty one too, gets the
    // default file.
    return casefile(g().apppath, postsite == QLatin1String("UK") ? QStringLiteral("Post/Config/ebaycats_UK.dat")
                                                                 : QStringLiteral("Post/Config/ebaycats.dat"));
}

QString favoritesfilepath()
{
    return casefile(g().apppath, QStringLiteral("Post/Data/ebayfavs.dat"));
}

QString catselectorconfigpath()
{
    return casefile(g().apppath, QStringLiteral("Post/Config/CatSelector.cfg"));
}

QSet<QString> foldedparentkeys(const CategoryTable& table)
{
    QSet<QString> folded;
    folded.reserve(table.parentKeys.size());
    for (const QString& key : table.parentKeys)
        folded.insert(key.toCaseFolded());
    return folded;
}

QString categoryproblem(const QString& nodeKey, const QSet<QString>& foldedParents)
{
    const qsizetype bar = nodeKey.indexOf(QLatin1Char('|'));
    // In "Silver|" the bar is at 6 and the size is 7, so it is a header; "Flatware|10496" goes on
    // to the parent check. A key without a bar counts as a header as well.
    if (bar < 0 || bar == nodeKey.size() - 1)
        return QStringLiteral("This isn't a Category, just a Header");
    if (foldedParents.contains(nodeKey.toCaseFolded()))
        return QStringLiteral("This isn't a Leaf Category");
    return QString();
}

QString categorychoice(const CategoryTable& table, int entry)
{
    // The entry must be a valid index: pathOf tolerates a bad one, but the access to the entries
    // here does not.
    return table.pathOf(entry) + QLatin1Char('|') + table.entries[static_cast<size_t>(entry)].catNumber;
}

void initfavoritesgrid(Grid& favorites)
{
    favorites.Clear();
    favorites.setRows(0);
    favorites.setCols(2);
    favorites.setFixedRows(0);
    favorites.setFixedCols(0);
    favorites.setEditable(false);
    favorites.setColWidth(0, Twips(5000));
    // Zero width keeps the number in the row without showing it; addfavorite and favoritechoice
    // read it from there.
    favorites.setColWidth(1, Twips(0));
}

void loadfavorites(Grid& favorites, const QString& path)
{
    // Emptied before anything can fail, so a missing file or an exception does not leave the
    // previous list standing.
    initfavoritesgrid(favorites);
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (info.size() > kMaxFavoritesFileBytes)
        throw TableFileError(TableFileError::Kind::Damaged, path,
                             QStringLiteral("it is larger than any favourites file (%1 bytes)").arg(info.size()));
    TableData data = readTableFile(path);
    // Read into a grid of its own so that only two columns are taken over and the column setup of
    // the favourites stays. A file of one column gives empty numbers.
    Grid loaded;
    loaded.replaceAll(data.rows, data.cols, std::move(data.packedRows));
    for (int row = 0; row < loaded.Rows(); ++row)
        favorites.AddItem({loaded.TextMatrix(row, 0), loaded.Cols() > 1 ? loaded.TextMatrix(row, 1) : QString()});
}

bool addfavorite(Grid& favorites, const CategoryTable& table, int entry)
{
    const CategoryEntry& category = table.entries[static_cast<size_t>(entry)];
    // A header has no number: it is no favourite, and its empty number must not match a row's.
    if (category.catNumber.isEmpty() || favorites.FindRow(category.catNumber, 0, 1, true, true) >= 0)
        return false;
    favorites.AddItem({table.pathOf(entry), category.catNumber});
    // Sorting after the append moves rows, so a row number held from before the call may now mean
    // another favourite.
    favorites.Sort(0, SortOrder::StringAscending);
    return true;
}

void removefavorites(Grid& favorites, const std::vector<int>& rows)
{
    favorites.removeRows(rows);
}

QString favoritechoice(const Grid& favorites, int row)
{
    return favorites.TextMatrix(row, 0) + QLatin1Char('|') + favorites.TextMatrix(row, 1);
}

WindowPlace parsecatselectorconfig(const QByteArray& bytes)
{
    // A file with CRLF line ends, as catselectorconfigbytes writes, leaves a carriage return at
    // the end of each piece handed to windowmeasure.
    const QStringList lines = decodeUtf8OrWindows1252(bytes).split(QLatin1Char('\n'));
    WindowPlace place;
    // The order of these pointers is the order of the lines in the file and must match
    // catselectorconfigbytes.
    std::optional<Twips>* measures[] = {&place.top, &place.left, &place.height, &place.width};
    for (int i = 0; i < 4 && i < lines.size(); ++i)
        *measures[i] = windowmeasure(lines[i]);
    return place;
}

QByteArray catselectorconfigbytes(const WindowGeometry& place)
{
    QStringList lines = {QString::number(place.top.count()), QString::number(place.left.count()),
                         QString::number(place.height.count()), QString::number(place.width.count())};
    for (int i = 0; i < 4; ++i)
        lines << QString();
    // The join puts breaks only between the eight lines; the last line gets its own here.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace bm
