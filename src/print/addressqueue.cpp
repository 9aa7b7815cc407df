#include "print/addressqueue.h"

#include "buyers/addressexport.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "platform/tablefile.h"
#include "print/keyedgrid.h"

#include <QFileInfo>

namespace bm {

namespace addressqueue_detail {

const QStringList& keys()
{
    static const QStringList list{QStringLiteral("UserID"), QStringLiteral("Invoice #"), QStringLiteral("Ship Via"),
                                  QStringLiteral("Email"), QStringLiteral("Description")};
    return list;
}

void setupgrid(Grid& grid)
{
    setupkeyedgrid(grid, keys());
}

} // namespace addressqueue_detail

namespace aqd = addressqueue_detail;

Grid& addressbookgrid()
{
    static Grid grid;
    return grid;
}

void loadcsvaddressqueue()
{
    Grid& grid = addressbookgrid();
    aqd::setupgrid(grid);
    const QString path = csvaddressqueuepath();
    if (QFileInfo::exists(path)) {
        // A file that is no queue starts the queue empty without a word, but is kept aside rather
        // than written over by the next buyer queued: the buyers it held can still be found.
        bool queue = true;
        try {
            grid.LoadGrid(path);
            // A table of other columns is no queue: it would export the wrong cells.
            queue = grid.Rows() >= 1 && grid.Cols() == aqd::keys().size() && grid.TextMatrix(0, 0) == aqd::keys().front();
        } catch (const TableFileError&) {
            queue = false;
        }
        if (!queue) {
            keepDamagedFileAside(path);
            aqd::setupgrid(grid);
        }
    }
    grid.setColKeysFromRow0();
}

void savecsvaddressqueue()
{
    try {
        addressbookgrid().SaveGrid(csvaddressqueuepath());
    } catch (const TableFileError&) {
        // The old file stays; the queue in memory is written again with the next change.
    }
}

void queuebuyeraddress(const QString& userid, const QString& invoicenumber, const QString& shipvia,
                       const QString& email, const QString& description)
{
    Grid& grid = addressbookgrid();
    if (grid.Cols() != aqd::keys().size())
        loadcsvaddressqueue();
    for (int r = 1; r < grid.Rows(); ++r) {
        if (grid.TextMatrix(r, 0) == userid)
            return;
    }
    const int row = grid.Rows();
    grid.setRows(row + 1);
    const QStringList cells{userid, invoicenumber, shipvia, email, description};
    for (int c = 0; c < cells.size(); ++c)
        grid.setTextMatrix(row, c, cells[c]);
    try {
        grid.SaveGrid(csvaddressqueuepath());
    } catch (const TableFileError&) {
        // A buyer shown as queued but not in the file would be gone at the next start.
        grid.setRows(row);
        throw;
    }
}

int queuedaddresses()
{
    return std::max(0, addressbookgrid().Rows() - 1);
}

} // namespace bm
