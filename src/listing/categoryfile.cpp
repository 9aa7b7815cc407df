/*
 * Turns a category file into a tree held as a flat list in file order, with a hash from node key
 * to index and a set of the keys that have children. A file is measured in bytes, then in rows and
 * columns, before its cells are read and walked once from row 1. A row's parent has to be among
 * the rows already taken, which lets pathOf climb by ever smaller indexes. The "upto" readers keep
 * the rows before the first bad one and report it in `problem`; the two others throw that same
 * error instead.
 */
#include "listing/categoryfile.h"

#include "platform/grid.h"

#include <QFileInfo>

namespace bm {

namespace categoryfile_detail {

TableFileError refusal(const QString& name, int row, const QString& why)
{
    // The grid counts rows from 0 and the message from 1, so grid row 4 is reported as "row 5".
    // `why` goes in last because it can carry text from the file, where a "%1" must not be taken
    // for a placeholder.
    return TableFileError(TableFileError::Kind::Damaged, name, QStringLiteral("row %1 %2").arg(row + 1).arg(why));
}

// Empty text passes, which is how a header without a number gets through; a sign, a space or a
// non-ASCII digit fails.
bool digitsOnly(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace categoryfile_detail

namespace cfd = categoryfile_detail;

// The comparison counts letter case, and a key the table does not know also comes out as a leaf.
bool CategoryTable::isLeaf(const QString& nodeKey) const
{
    return !parentKeys.contains(nodeKey);
}

// For "Silver" under "Antiques" the climb prepends "Silver", then "Antiques", and gives
// "Antiques\Silver". An index outside the entries gives an empty string.
QString CategoryTable::pathOf(int entry) const
{
    QStringList names;
    // Parents come before their children, so the walk up always ends.
    for (int at = entry; at >= 0 && at < static_cast<int>(entries.size());) {
        names.prepend(entries[static_cast<size_t>(at)].name);
        const QString& parent = entries[static_cast<size_t>(at)].parent;
        if (parent.trimmed().isEmpty())
            break;
        // An unknown parent gives -1, which ends the loop with the names gathered so far.
        const int next = indexOfKey.value(parent, -1);
        // Each step must go to a smaller index; a parent at the same or a later one could send the
        // climb round in a circle.
        if (next >= at)
            break;
        at = next;
    }
    return names.join(QLatin1Char('\\'));
}

CategoryTable categorytablefromdata(TableData&& data, const QString& name)
{
    std::optional<TableFileError> problem;
    CategoryTable table = categorytableupto(std::move(data), name, problem);
    if (problem)
        throw *problem;
    return table;
}

CategoryTable categorytableupto(TableData&& data, const QString& name, std::optional<TableFileError>& problem)
{
    Grid grid;
    grid.replaceAll(data.rows, data.cols, std::move(data.packedRows));
    if (grid.Rows() < 1)
        throw TableFileError(TableFileError::Kind::Damaged, name, QStringLiteral("it has no key row"));
    grid.setColKeysFromRow0();
    const int nameCol = grid.ColIndex(u"Name");
    const int parentCol = grid.ColIndex(u"Parent");
    const int numberCol = grid.ColIndex(u"CatNumber");
    // This column is optional: without it the entries get an empty parentNumber.
    const int parentNumberCol = grid.ColIndex(u"ParentNumber");
    if (nameCol < 0 || parentCol < 0 || numberCol < 0)
        throw TableFileError(TableFileError::Kind::Damaged, name,
                             QStringLiteral("its key row lacks \"Name\", \"Parent\" or \"CatNumber\""));
    CategoryTable table;
    table.entries.reserve(static_cast<size_t>(grid.Rows() - 1));
    // Returns a copy of the entries taken so far. The refused row is not among them, because the
    // checks all run before anything is inserted.
    const auto refuse = [&](int row, const QString& why) {
        problem = cfd::refusal(name, row, why);
        return table;
    };
    for (int row = 1; row < grid.Rows(); ++row) {
        CategoryEntry entry{grid.TextMatrix(row, nameCol), grid.TextMatrix(row, parentCol),
                            grid.TextMatrix(row, numberCol),
                            parentNumberCol >= 0 ? grid.TextMatrix(row, parentNumberCol) : QString()};
        if (entry.name.isEmpty())
            return refuse(row, QStringLiteral("has no name"));
        if (entry.name.contains(QLatin1Char('|')) || entry.name.contains(QLatin1Char('\\')))
            return refuse(row, QStringLiteral("has a name with \"|\" or \"\\\": %1").arg(entry.name));
        if (!cfd::digitsOnly(entry.catNumber))
            return refuse(row, QStringLiteral("has a category number that is not a number: %1").arg(entry.catNumber));
        // A blank parent means the top level. A row naming itself is refused too, as its own key
        // is not in the hash yet.
        if (!entry.parent.trimmed().isEmpty() && !table.indexOfKey.contains(entry.parent))
            return refuse(row, QStringLiteral("names a parent no earlier row is: %1").arg(entry.parent));
        const QString key = entry.nodeKey();
        // Entry 0 stands in grid row 1 and is reported as row 2, hence the 2 added to the index of
        // the earlier entry.
        if (table.indexOfKey.contains(key))
            return refuse(row, QStringLiteral("repeats the category %1 of row %2")
                                   .arg(key)
                                   .arg(table.indexOfKey.value(key) + 2));
        // The size before the push is the index the entry is about to get, so this has to come
        // before push_back.
        table.indexOfKey.insert(key, static_cast<int>(table.entries.size()));
        if (!entry.parent.trimmed().isEmpty())
            table.parentKeys.insert(entry.parent);
        table.entries.push_back(std::move(entry));
    }
    return table;
}

CategoryTable readcategorytable(const QString& path)
{
    std::optional<TableFileError> problem;
    CategoryTable table = readcategorytableupto(path, problem);
    if (problem)
        throw *problem;
    return table;
}

CategoryTable readcategorytableupto(const QString& path, std::optional<TableFileError>& problem)
{
    const QFileInfo info(path);
    // A missing file passes this check and is left to the reading below.
    if (info.exists() && info.size() > kMaxCategoryFileBytes)
        throw TableFileError(TableFileError::Kind::Damaged, path,
                             QStringLiteral("it is larger than any category file (%1 bytes)").arg(info.size()));
    const auto [rows, cols] = readTableFileSize(path);
    // One row more than the category limit is allowed for the key row. The cells are read in full
    // only after this check.
    if (rows > kMaxCategoryRows + 1 || cols > 64)
        throw TableFileError(TableFileError::Kind::Damaged, path,
                             QStringLiteral("it holds %1 rows of %2 cells, more than any category file")
                                 .arg(rows)
                                 .arg(cols));
    return categorytableupto(readTableFile(path), path, problem);
}

} // namespace bm
