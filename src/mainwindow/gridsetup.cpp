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

// The header section's measure of a caption wrapped onto lines of its words: the section's own
// measure of it on one line, less that line, plus its widest word.
int wrappedcaptionwidth(const QHeaderView& header, int col, const QString& caption)
{
    QFont bold = header.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return header.sectionSizeHint(col) - metrics.horizontalAdvance(caption) + widest;
}

// The scales of the columns given (key, default width) whose default width cannot hold what they
// need: the header section's own measure (of the caption wrapped at its blanks when the header
// wraps), or the least width given for a key.
QHash<QString, double> scalestohold(const GridView& view, const std::vector<std::pair<QString, Twips>>& columns,
                                    const QHash<QString, int>& leastWidths)
{
    const bool wraps = (int(view.horizontalHeader()->defaultAlignment()) & Qt::TextWordWrap) != 0;
    QHash<QString, double> scales;
    const QHeaderView& header = *view.horizontalHeader();
    const Grid* grid = view.grid();
    if (!grid)
        return scales;
    for (const auto& [key, width] : columns) {
        const int col = grid->ColIndex(key);
        // The width in pixels of the screen, unrounded, so that the scaled width rounds to no less
        // than what is needed.
        const double available = width.count() * screenDpi() / 1440.0;
        if (col < 0 || available <= 0)
            continue;
        // The header's own measure of the section: its caption in bold (the header shows the cell
        // cursor's column so), or a picture column's picture, with the section's margins. A hidden
        // section measures nothing.
        if (header.isSectionHidden(col)) {
            if (const double kept = view.columnScale(col); kept > 1.0)
                scales.insert(key, kept);
            continue;
        }
        const int caption = wraps ? wrappedcaptionwidth(header, col, grid->TextMatrix(0, col))
                                  : header.sectionSizeHint(col);
        const int needed = std::max(caption, leastWidths.value(key));
        if (needed > available)
            scales.insert(key, needed / available);
    }
    return scales;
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
    return gsd::scalestohold(view, columns, {{col::ItemNumber.toString(), itemNumber}});
}

QHash<QString, double> archivecolumnscales(const GridView& view)
{
    std::vector<std::pair<QString, Twips>> columns;
    for (const ArchiveColumn& column : archivecolumns())
        columns.emplace_back(column.key, column.width);
    return gsd::scalestohold(view, columns, {});
}

} // namespace bm
