#include "mainwindow/folderswitch.h"

#include "archive/archiveview.h"
#include "core/busyscope.h"
#include "core/folderstore.h"
#include "dialogs/failurebox.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "mainwindow/workarea.h"
#include "platform/grid.h"
#include "platform/gridview.h"

#include <algorithm>

namespace bm {

void showfromgrid()
{
    WorkArea* area = WorkArea::current();
    if (!area)
        return;
    windowstate().workarea.show(WorkAreaGrid::Folder);
    area->fromgridView().setVisible(true);
}

bool showfolder(const QString& folderKey)
{
    // The folder's records take the work area from the inventory or an archive month: a right press
    // or Delete then acts on the records the seller sees.
    showfromgrid();
    if (g().viewmode == QLatin1String("BROWSER")) {
        g().viewmode = QStringLiteral("SPLIT");
        setviewmode();
    }
    if (folderKey == g().currentfolderkey) {
        windowstate().status.setText(folderstatustext(statusnameofkey(folderKey), std::max(fromgrid().Rows() - 1, 0)));
        return true;
    }
    // The save and the load are one store operation: between them the grid still holds the shown
    // folder while the current key already names the new one, so a click taken in a yield there
    // would save these records as the new folder's.
    StoreOperation operation(QStringLiteral("switching folders"));
    if (operation.refused())
        return false;
    // A folder whose save failed stays shown: loading over it would lose what it holds. A grid whose
    // load failed holds nothing of its folder and is never saved, so it does not hold the seller there.
    // A folder that holds its file unchanged is not written again: a switch then costs a load.
    std::optional<Failure> told;
    if (gridloadedwhole(fromgrid()) && !saveFolderIfChanged(g().currentfolderkey, told)) {
        if (told)
            showFailure(*told);
        return false;
    }
    g().currentfolderkey = folderKey;
    // Drawn once, with the tree's new selection, when the switch returns (a paint of the whole
    // window each: one before the read and one after it showed nothing the seller acts on).
    // Its rows laid out before it returns, for the same one paint (GridView::layOutPendingRows).
    const bool loaded = loadFolderDrawnOnReturn(folderKey, told);
    if (WorkArea* area = WorkArea::current())
        area->fromgridView().layOutPendingRows();
    if (told)
        showFailure(*told);   // the failure, or a damaged file kept aside on a load that went on
    return loaded;
}

} // namespace bm
