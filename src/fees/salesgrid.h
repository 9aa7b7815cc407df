#pragma once

#include <QStringView>

#include <array>

namespace bm {

class Grid;

// The sales grid of the sales report window: one row per gathered sale, 23 columns taken from the
// record by key, row 0 their keys. Every reader finds a column by its key.
inline constexpr int kSalesGridCols = 23;
const std::array<QStringView, kSalesGridCols>& salesgridkeys();

// The money columns of the grid that a record that did not sell ("ES" not 3) enters with ".00";
// "Commission" and "Item Cost" it enters empty.
bool issalesmoneycolumn(QStringView key);
bool issalescostcolumn(QStringView key);

// Sets the grid up: the key row alone, its keys, widths, alignments and sort types (dates by date,
// money by amount, "Qty" by number), "Key" hidden, the key row 450 twips high.
void initializesalesgrid(Grid& grid);

} // namespace bm
