#include "mainwindow/columnlayout.h"

#include "core/columnlayoutfile.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordmodel.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>

namespace bm {

namespace columnlayout_detail {

void applyDefaults(Grid& grid)
{
    applydefaultwidths(grid);
    if (grid.Cols() > 2)
        grid.setFixedCols(2);
}

} // namespace columnlayout_detail

namespace cld = columnlayout_detail;

void applydefaultwidths(Grid& grid)
{
    try {
        applyFromGridWidths(grid);
    } catch (const std::exception&) {
        // a grid that lacks a record column keeps the widths it has
    }
}

QString columnlayoutpath(const QString& folderKey)
{
    const QString status = statusnameofkey(folderKey);
    // A status refused a folder file (named like one of the program's own files) has no layout file
    // either.
    if (!statusnameallowed(status, {}, nullptr))
        return {};
    QString name = safefilename(status);
    // "Archive" and "Inventory" would be the archive grid's and the inventory grid's own layouts. Such a
    // status keeps its layout under a name with a blank, which no status's safe file name holds.
    for (const char* grid : {"Archive", "Inventory"}) {
        if (name.compare(QLatin1String(grid), Qt::CaseInsensitive) == 0)
            name = QStringLiteral("Status ") + name;
    }
    return g().apppath + QStringLiteral("/Config/") + name + QStringLiteral("_Set.cfg");
}

void savecolumnsettings(const Grid& grid, const QString& folderKey, int leftCol)
{
    const QString path = columnlayoutpath(folderKey);
    if (path.isEmpty())
        return;
    try {
        // Saved at every save of the folder: a layout the file holds already is not written again.
        writeFileIfChanged(path, columnlayouttext(grid, leftCol));
    } catch (const TableFileError&) {
        QFile::remove(path);
    }
}

int loadcolumnsettings(Grid& grid, const QString& folderKey)
{
    const QString path = columnlayoutpath(folderKey);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        cld::applyDefaults(grid);
        return 0;
    }
    try {
        return applycolumnlayouttext(grid, readWholeFile(path));
    } catch (const ColumnLayoutError&) {
    } catch (const TableFileError&) {
    }
    QFile::remove(path);
    cld::applyDefaults(grid);
    return 0;
}

} // namespace bm
