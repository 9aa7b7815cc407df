#pragma once

#include "core/globals.h"
#include "listing/listingkit.h"
#include "listing/listingglobals.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "listing/postercommands.h"
#include "listing/ui/postform.h"
#include "platform/grid.h"
#include "support/valueprinters.h"
#include "platform/eventloop.h"
#include "publish/posting.h"
#include "web/netform.h"

#include <QFile>

#include <QString>

#include <tuple>
#include <vector>

namespace bm::publish_test {

inline const QString kCurrent = QStringLiteral("ST-Current & Recent");

inline void resetPublishForTests()
{
    listing_test::resetListingForTests();
    resetPostingGlobals();
}

// A value (column 1), a code (column 2) or a ticked box (column 1's check state) of a listing row.
struct Cell {
    Cell(int row, QString value, QString code = QString(), bool ticked = false)
        : row(row)
        , value(std::move(value))
        , code(std::move(code))
        , ticked(ticked)
    {
    }
    int row;
    QString value;
    QString code;
    bool ticked = false;
};

// The listing in `grid`: the record's labels and the cells given.
inline void makeListing(Grid& grid, const std::vector<Cell>& cells)
{
    grid.setCols(3);
    grid.setRows(82);
    initpostgrid(grid);
    for (const Cell& cell : cells) {
        if (!cell.value.isNull())
            grid.setTextMatrix(cell.row, kValueCol, cell.value);
        if (!cell.code.isNull())
            grid.setTextMatrix(cell.row, kCodeCol, cell.code);
        if (cell.ticked)
            grid.setCellChecked(cell.row, kValueCol, CellCheck::Checked);
    }
}

// The form fields of a body, "&" by "&", without the template's own part before the first "&".
inline QStringList fieldsOf(const QString& body)
{
    QStringList fields = body.split(QLatin1Char('&'));
    fields.removeFirst();
    return fields;
}

// The seller's Stop, pressed once at the first yield after \Troubleshooting\<dump> is written: a
// dump written just before a request makes the stop come while that request is on its way.
// `pressed` tells whether it came; the probe stays until the test sets another.
inline void stopOnceWritten(const QString& dump, bool& pressed)
{
    QFile::remove(troubleshootingPath(dump));
    pressed = false;
    // Named at each look: a batch's copies on their way to the disk are written first.
    setYieldProbe([dump, &pressed] {
        if (!pressed && QFile::exists(troubleshootingPath(dump))) {
            pressed = true;
            g().dialogcancelled = true;
        }
    });
}

} // namespace bm::publish_test
