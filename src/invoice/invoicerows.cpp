/*
 * Decides which grid rows count as items, and finds, counts or makes room for them. The functions
 * share the one test in isitemrow and keep nothing between calls, so each answer reflects the grid
 * as it stands. Growing the row count is the only change made here.
 */
#include "invoice/invoicerows.h"

#include "core/recordcolumnkeys.h"

#include <algorithm>

namespace bm {

bool isitemrow(const Grid& invoicegrid, int row)
{
    return row >= 1 && row < invoicegrid.Rows() && !invoicegrid.text(row, col::Key).trimmed().isEmpty();
}

std::vector<int> itemrows(const Grid& invoicegrid)
{
    std::vector<int> rows;
    for (int r = 1; r < invoicegrid.Rows(); ++r) {
        if (isitemrow(invoicegrid, r))
            rows.push_back(r);
    }
    return rows;
}

int itemsininvoice(const Grid& invoicegrid)
{
    return static_cast<int>(itemrows(invoicegrid).size());
}

int firstitemrow(const Grid& invoicegrid)
{
    for (int r = 1; r < invoicegrid.Rows(); ++r) {
        if (isitemrow(invoicegrid, r))
            return r;
    }
    return 0;
}

int lastitemrow(const Grid& invoicegrid)
{
    for (int r = invoicegrid.Rows() - 1; r >= 1; --r) {
        if (isitemrow(invoicegrid, r))
            return r;
    }
    return 0;
}

int firstfreeitemrow(Grid& invoicegrid)
{
    for (int r = 1; r < invoicegrid.Rows(); ++r) {
        if (!isitemrow(invoicegrid, r))
            return r;
    }
    // Counting at least the key row means that even a grid of no rows gets row 1 as its free row,
    // never row 0.
    invoicegrid.setRows(std::max(invoicegrid.Rows(), 1) + 1);
    return invoicegrid.Rows() - 1;
}

void keepfreerowafteritems(Grid& invoicegrid)
{
    if (invoicegrid.Rows() < 7)
        invoicegrid.setRows(7);
    if (isitemrow(invoicegrid, invoicegrid.Rows() - 1))
        invoicegrid.setRows(invoicegrid.Rows() + 1);
}

} // namespace bm
