#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>
#include <vector>

namespace bm {

// Tables of eBay pages read cell by cell: the seller's list (10 cells a row) and the purchase and
// winner tables of a bid history (15 cells a row).

// A table row that cannot be read (a cell number outside its table, more cells than it has); the
// reader drops the row, or ends the table, as its caller decides.
class PageRowError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The cells of `row`: each from an occurrence of `start` up to and including the next `end`. The
// cutting ends where either is missing. More than `maxCells` cells throws PageRowError.
QStringList cutpagecells(const QString& row, const QString& start, const QString& end, int maxCells);

// The cell number in column `col` of the eBay variables key: 1 to `maxCells`, else PageRowError.
int pagecellnumber(const QString& key, int maxCells, int col = 1);

// The cell of that number, "" beyond the cells cut.
QString pagecell(const QStringList& cells, int number);

// Writes a cell of a record row by column key, unless it holds that text already: a refresh writes
// every merged row's cells, most of them as they were, and each write makes the row's line anew
// and marks the row for the folder's next save.
void setRecordCell(Grid& grid, int row, QStringView key, const QString& text);
// Writes cells of one record row by column key, each unless it holds that text already, the changed
// ones together (Grid::setRowTexts). Each key once.
using RecordCells = std::vector<std::pair<QStringView, QString>>;
void setrecordcells(Grid& grid, int row, const RecordCells& cells);

} // namespace bm
