#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace bm {

// One column of a sale record, with its defaults in the shown grid (fromgrid) and the work grid
// (togrid). A width of 0 hides the column.
struct RecordColumn {
    QString key;
    Twips fromWidth;
    Twips toWidth;
    ColAlign fromAlign = ColAlign::General;
    ColAlign toAlign = ColAlign::General;
    ColDataType sortType = ColDataType::Text;
};

inline constexpr int kRecordColumnCount = 56;

// The 56 columns in default order.
const std::vector<RecordColumn>& recordColumns();
// SaleRecordKeys: the 56 keys in default order.
const QStringList& SaleRecordKeys();

// Key-row procedures on a given grid; the parameterless forms act on fromgrid / togrid.
void writeDefaultKeyRow(Grid& grid);           // 56 columns, keys in row 0, ColKey from row 0
void applyFromGridWidths(Grid& grid);
void applyToGridWidths(Grid& grid);
void applyFromGridAlignment(Grid& grid);
void applyToGridAlignment(Grid& grid);
void applyFromGridColumnTypes(Grid& grid);     // all text, then the four typed columns
void applyToGridColumnTypes(Grid& grid);       // the two date columns only

void setfromgridheaders();
void setcolkeys();
void setdefaultcolumns();
void setfromgridcolwidths();
void setdefaultwidths();
void setfromgridalignment();
void setdefaultalignments();
void setcolumntypes();

} // namespace bm
