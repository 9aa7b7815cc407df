#include "mainwindow/gridsetup.h"

#include "archive/archivegrid.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/recordcolumnkeys.h"
#include "core/refreshbook.h"
#include "mainwindow/iconset.h"
#include "mainwindow/recorddecoration.h"
#include "platform/grid.h"
#include "platform/gridview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QtMath>

#include <algorithm>
#include <utility>
#include <vector>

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

namespace gridsetup_detail {

// The widest of the pictures that mark a store, multi-quantity or second-chance item at the right of
// its item number: the number is read whole beside it.
int itemkindpicturewidth()
{
    int widest = 0;
    for (const char* key : {"stores", "dutchs", "2ndchance"})
        widest = std::max(widest, qCeil(drawIcon(QString::fromLatin1(key)).deviceIndependentSize().width()));
    return widest;
}

} // namespace gridsetup_detail

namespace gsd = gridsetup_detail;

QHash<QString, double> recordcolumnscales(const GridView& view)
{
    std::vector<std::pair<QString, Twips>> columns;
    for (const RecordColumn& column : recordColumns())
        columns.emplace_back(column.key, column.fromWidth);
    // The room the cells' delegate keeps beside a cell's text.
    const int cellMargin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    const int itemNumber = view.fontMetrics().horizontalAdvance(QStringLiteral("000000000000")) + cellMargin
                           + gsd::itemkindpicturewidth() + cellMargin / 2;
    return columnscalestohold(view, columns, {{col::ItemNumber.toString(), itemNumber}});
}

QHash<QString, double> archivecolumnscales(const GridView& view)
{
    std::vector<std::pair<QString, Twips>> columns;
    for (const ArchiveColumn& column : archivecolumns())
        columns.emplace_back(column.key, column.width);
    return columnscalestohold(view, columns, {});
}

} // namespace bm
