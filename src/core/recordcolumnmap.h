#pragma once

#include <QString>

#include <vector>

namespace bm {

class Grid;

// The 56 record columns of one grid matched by key to another grid's, whose column orders may
// differ: what every copy of records between two grids (a folder into another, a folder into an
// archive month) reads for each column it writes.
class RecordColumnMap
{
public:
    // `sourceName` and `targetName` name the two grids in the problem ("folder", "archive").
    RecordColumnMap(const Grid& from, const Grid& to, const QString& sourceName, const QString& targetName);

    // Empty when both grids have every record column; else "The <grid> has no column "<key>".",
    // for the first key missing, and the rest of the map is not to be read.
    const QString& problem() const { return m_problem; }
    // Per target column: the source column of its key, or -1 for a column that is no record column.
    const std::vector<int>& sourceOf() const { return m_sourceOf; }
    // Every target column is a record column.
    bool onlyRecordColumns() const;
    // The two grids have the same columns in the same places: a source line is a target line as it is.
    bool sameColumns() const;

private:
    std::vector<int> m_sourceOf;
    int m_sourceCols = 0;
    QString m_problem;
};

} // namespace bm
