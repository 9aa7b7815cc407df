#include "mainwindow/gridsetup.h"

#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/recordcolumnkeys.h"
#include "core/refreshbook.h"
#include "mainwindow/iconset.h"
#include "mainwindow/recorddecoration.h"
#include "platform/grid.h"
#include "platform/gridview.h"

#include <QHeaderView>
#include <QStyle>
#include <QtMath>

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

namespace {

// The widest of the pictures that mark a store, multi-quantity or second-chance item at the right of
// its item number: the number is read whole beside it.
int itemkindpicturewidth()
{
    int widest = 0;
    for (const char* key : {"stores", "dutchs", "2ndchance"})
        widest = std::max(widest, qCeil(drawIcon(QString::fromLatin1(key)).deviceIndependentSize().width()));
    return widest;
}

} // namespace

QHash<QString, double> recordcolumnscales(const GridView& view)
{
    QHash<QString, double> scales;
    const QHeaderView& header = *view.horizontalHeader();
    const Grid* grid = view.grid();
    if (!grid)
        return scales;
    // The room the cells' delegate keeps beside a cell's text.
    const int cellMargin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    for (const RecordColumn& column : recordColumns()) {
        const int col = grid->ColIndex(column.key);
        // The width in pixels of the screen, unrounded, so that the scaled width rounds to no less
        // than what is needed.
        const double available = column.fromWidth.count() * screenDpi() / 1440.0;
        if (col < 0 || available <= 0)
            continue;
        // The header's own measure of the section: its caption in bold (the header shows the cell
        // cursor's column so), or a picture column's picture, with the section's margins. A hidden
        // section measures nothing.
        if (header.isSectionHidden(col)) {
            if (const double kept = view.columnScale(col); kept > 1.0)
                scales.insert(column.key, kept);
            continue;
        }
        int needed = header.sectionSizeHint(col);
        if (column.key == col::ItemNumber)
            needed = std::max(needed, view.fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + cellMargin
                                          + itemkindpicturewidth() + cellMargin / 2);
        if (needed > available)
            scales.insert(column.key, needed / available);
    }
    return scales;
}

} // namespace bm
