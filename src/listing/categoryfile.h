#pragma once

#include "platform/tablefile.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace bm {

// The vendor's eBay category file (\Post\Config\ebaycats.dat, ebaycats_UK.dat for the UK site): a
// table file whose first row holds the column keys "Name", "Parent", "CatNumber" (and
// "ParentNumber", which nothing reads), one category a row. A category's node key is its name, "|"
// and its number; a header (a grouping nothing can be listed in) has no number, so its key ends in
// "|". A category's Parent is its parent's node key, empty at the top level.
struct CategoryEntry {
    QString name;
    QString parent;
    QString catNumber;
    QString parentNumber;
    QString nodeKey() const { return name + QLatin1Char('|') + catNumber; }
};

struct CategoryTable {
    std::vector<CategoryEntry> entries; // in file order: every parent before its children
    QHash<QString, int> indexOfKey;     // node key -> entry
    QSet<QString> parentKeys;           // every key some entry names as its parent
    // True when no entry names the key as its parent: a category that can be listed in.
    bool isLeaf(const QString& nodeKey) const;
    // The names from the top level down to the entry, joined by "\".
    QString pathOf(int entry) const;
};

inline constexpr qint64 kMaxCategoryFileBytes = qint64(64) << 20;
inline constexpr int kMaxCategoryRows = 200000;

// Reads a category file. Throws TableFileError: Unreadable, or Damaged (naming the row) for a file
// that is not a table file, lacks a key column, or that no tree can be built from whole: an empty
// name, a name with "|" or "\" (which would cut its key or path apart), a number that is not
// digits, a key met twice (two headers of one name), or a parent that is not an earlier entry's key.
CategoryTable readcategorytable(const QString& path);
// The same checks on a table already read (`name` names it in the error).
CategoryTable categorytablefromdata(TableData&& data, const QString& name);
// The same, but a row that breaks the tree ends the reading there: the entries before it are kept
// and `problem` names the row. A file that cannot be read at all, or is no category file, still
// throws.
CategoryTable readcategorytableupto(const QString& path, std::optional<TableFileError>& problem);
CategoryTable categorytableupto(TableData&& data, const QString& name, std::optional<TableFileError>& problem);

} // namespace bm
