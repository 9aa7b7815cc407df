#include "mainwindow/gridsetup.h"

#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/recordcolumnkeys.h"
#include "core/refreshbook.h"
#include "mainwindow/recorddecoration.h"
#include "platform/grid.h"
#include "platform/gridview.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>

namespace bm {

void initgrids()
{
    Grid& shown = fromgrid();
    shown.setFixedRows(1);
    setfromgridheaders();
    setfromgridcolwidths();
    setfromgridalignment();
    Grid& work = togrid();
    work.setFixedRows(1);
    setdefaultcolumns();
    setdefaultwidths();
    setdefaultalignments();
    loadstorewin();
    loadstatuscolors();
}

double recordcolumnscale(const GridView& view)
{
    const QHeaderView& header = *view.horizontalHeader();
    const Grid* grid = view.grid();
    if (!grid)
        return 0.0;
    // The room the cells' delegate keeps beside a cell's text.
    const int cellMargin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    double scale = 1.0;
    int measured = 0;
    for (const RecordColumn& column : recordColumns()) {
        const int col = grid->ColIndex(column.key);
        // The width in pixels of the screen, unrounded, so that the scaled width rounds to no less
        // than what is needed.
        const double available = column.fromWidth.count() * screenDpi() / 1440.0;
        if (col < 0 || available <= 0)
            continue;
        // The header's own measure of the section: its caption in bold (the header shows the cell
        // cursor's column so), or a picture column's picture, with the section's margins.
        int needed = header.sectionSizeHint(col);
        if (column.key == col::ItemNumber)
            needed = std::max(needed, view.fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + cellMargin);
        scale = std::max(scale, needed / available);
        ++measured;
    }
    return measured > 0 ? scale : 0.0;
}

} // namespace bm
