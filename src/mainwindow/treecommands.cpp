#include "mainwindow/treecommands.h"

#include "archive/archivegrid.h"
#include "archive/archivetree.h"
#include "archive/ui/archivecommands.h"
#include "archive/archiveview.h"
#include "core/appfolders.h"
#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/formletters.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/statusmoves.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "inventory/inventorydelete.h"
#include "inventory/inventorygrid.h"
#include "inventory/ui/directsale.h"
#include "inventory/ui/inventorycommands.h"
#include "inventory/ui/inventoryeditform.h"
#include "inventory/ui/inventoryioform.h"
#include "inventory/ui/inventorysearchform.h"
#include "inventory/ui/vendorform.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "listing/ui/postform.h"
#include "listing/ui/storecatform.h"
#include "listing/ui/posterprefsform.h"
#include "mainwindow/bookmarks.h"
#include "mainwindow/folderswitch.h"
#include "mainwindow/recordcommands.h"
#include "mainwindow/workarea.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "publish/convertformat.h"
#include "publish/ui/inventorypostcommands.h"
#include "publish/ui/masseditcommands.h"

#include <QColor>

#include <utility>

namespace bm {

namespace treecommands_detail {

bool busyNow()
{
    return g().busy || isBusy();
}

void setviewmode(const QString& mode)
{
    g().viewmode = mode;
    bm::setviewmode();
}

QString selectedNodeKey()
{
    return windowstate().tree.selectedKey().value_or(QString());
}

void updateCategories()
{
    if (dialogs().message(QStringLiteral("Download Latest eBay Categories ?"),
                          QStringLiteral("Confirm Download eBay Categories"), MsgButtons::YesNo, MsgIcon::Question)
        == MsgResult::No)
        return;
    StatusLineModel& status = windowstate().status;
    status.setText(QStringLiteral("Unloading Category Data..."));
    doevents();
    unloadcategorydata();
    status.setText(QString());
    if (const std::optional<Failure> told = opencategorydownloadpage())
        showFailure(*told);
}


} // namespace treecommands_detail

namespace tcd = treecommands_detail;

QString vendorhelppage()
{
    return vendorsite() + QStringLiteral("/Help/createauction.htm");
}

QString vendoritemspecificspage()
{
    return vendorsite() + QStringLiteral("/itemspecs.htm");
}

void treeview_NodeClick(const QString& clicked)
{
    if (tcd::busyNow())
        return;
    windowstate().tree.select(clicked);
    {
        // Until the node is shown, the tree's selection names a node whose records, month or page are
        // not the ones on screen: a command taken in this yield (Delete acting on the selected node's
        // kind) would act on the one shown under the chosen one's name.
        BusyScope scope(BusyScope::Commands::Keep);
        if (windowstate().workarea.shows(WorkAreaGrid::Archive))
            saveshownarchivecolumns();
        doevents();
    }
    if (tcd::busyNow())
        return;
    const QString key = tcd::selectedNodeKey();
    switch (nodekind(key)) {
    case NodeKind::StatusFolder:
        showfolder(key);
        break;
    case NodeKind::Bookmark:
        // The key comes from bookmark.dat: "http" at its start makes a bookmark, not a web address
        // ("httpx:", "http-run:" would hand the page to whatever program claims that scheme).
        if (isWebAddress(key))
            showbrowser(key);
        break;
    case NodeKind::FormLetter: {
        QString letter = key;
        if (const std::optional<Failure> told = editformletter(letter))
            showFailure(*told);
        break;
    }
    case NodeKind::ArchiveMonth:
        openarchive(windowstate().tree.caption(windowstate().tree.parentKey(key)), key);
        break;
    case NodeKind::PostingCommand:
        runpostingcommand(key);
        break;
    case NodeKind::ArchiveYear:
    case NodeKind::Group:
        break;
    }
}

void runpostingcommand(const QString& key)
{
    if (key == QLatin1String("AP-Help")) {
        if (std::optional<Failure> told; !shellx(vendorhelppage(), QStringLiteral("open"), told))
            showFailure(*told);
    } else if (key == QLatin1String("AP-Inventory")) {
        if (g().viewmode == QLatin1String("BROWSER"))
            tcd::setviewmode(QStringLiteral("SPLIT"));
        windowstate().workarea.show(WorkAreaGrid::Inventory);
    } else if (key == QLatin1String("AP-Search Inventory")) {
        // The search moves its matches to the top of the inventory grid: the seller sees them there.
        if (g().viewmode == QLatin1String("BROWSER"))
            tcd::setviewmode(QStringLiteral("SPLIT"));
        windowstate().workarea.show(WorkAreaGrid::Inventory);
        searchinventory();
    } else if (key == QLatin1String("AP-Post")) {
        loadpostform();
        enablepostertoolbar();
        // A listing tied to no inventory row.
        listingg().editinventoryrow = 0;
        showpostform();
    } else if (key == QLatin1String("AP-Sale")) {
        if (windowstate().workarea.shows(WorkAreaGrid::Inventory) && inventorygrid().SelectedRows() > 0)
            showinventorysaleform();
    } else if (key == QLatin1String("AP-Vendors")) {
        showvendorform(QString());
    } else if (key == QLatin1String("AP-Post Selected")) {
        postselecteditems();
    } else if (key == QLatin1String("AP-Pre-Post Selected")) {
        prepostselecteditems();
    } else if (key == QLatin1String("AP-Clear Prepost")) {
        clearprepost();
    } else if (key == QLatin1String("AP-Update Cats")) {
        tcd::updateCategories();
    } else if (key == QLatin1String("AP-Update Store")) {
        retrievestorecategories();
    } else if (key == QLatin1String("AP-Edit Inventory")) {
        massedititems();
    } else if (key == QLatin1String("AP-Convert")) {
        convertselecteditems();
    } else if (key == QLatin1String("AP-Preferences")) {
        showposterprefsform();
    } else if (key == QLatin1String("AP-IO")) {
        showinventoryioform();
    } else if (key == QLatin1String("AP-Item Specifics")) {
        if (std::optional<Failure> told; !shellx(vendoritemspecificspage(), QStringLiteral("open"), told))
            showFailure(*told);
    }
}

void treeview_MouseDown(int button, const QString& key)
{
    if (tcd::busyNow() || button != 2)
        return;
    dropontostatusfolder(key);
}

void treeview_DragDrop(const QString& key)
{
    if (tcd::busyNow()) {
        windowstate().tree.clearDropHighlight();
        return;
    }
    dropontostatusfolder(key);
}

void dropontostatusfolder(const QString& folderkey)
{
    // The mark goes whatever follows: a drop refused here must not leave a node marked.
    windowstate().tree.clearDropHighlight();
    // Records move only from the folder view.
    if (!windowstate().workarea.shows(WorkAreaGrid::Folder))
        return;
    if (nodekind(folderkey) == NodeKind::StatusFolder)
        updateselectedstatus(folderkey);
}

void deleteselected()
{
    const QString key = tcd::selectedNodeKey();
    switch (nodekind(key)) {
    case NodeKind::Bookmark:
        deletebookmark();
        break;
    case NodeKind::StatusFolder:
        deleteselectedrecords();
        break;
    case NodeKind::PostingCommand:
        deleteinventoryitems();
        break;
    case NodeKind::ArchiveMonth:
        deletearchiverecords();
        break;
    case NodeKind::ArchiveYear:
    case NodeKind::FormLetter:
    case NodeKind::Group:
        break;
    }
}

void deletearchiverecords()
{
    if (Grid* grid = shownarchivegrid())
        deletearchiverecords(*grid);
}

void deletearchiverecords(Grid& archivegrid)
{
    const QString key = tcd::selectedNodeKey();
    if (nodekind(key) != NodeKind::ArchiveMonth || !key.contains(QLatin1String("Archive.dat")))
        return;
    const QString path =
        g().apppath + QStringLiteral("/Archive/") + archiveyearofkey(key) + QLatin1Char('/') + archivefileofkey(key);
    // The grid holds the month chosen, whole: a node that opened nothing (its file gone) or a month
    // that failed to load leaves other rows, or fewer, in the grid, and none of them is saved
    // under this month's name.
    const auto holdsChosenMonth = [&key, &path] {
        return tcd::selectedNodeKey() == key && shownarchivefile() == path;
    };
    if (!holdsChosenMonth())
        return;
    if (dialogs().message(QStringLiteral("Delete Selected Archive Records ?"), QStringLiteral("Confirm Delete Records"),
                          MsgButtons::YesNo, MsgIcon::Question, kNoByDefault)
        == MsgResult::No)
        return;
    // Another month opened while the question was up holds other rows in the same grid: nothing of
    // it is deleted under this month's name.
    if (!holdsChosenMonth())
        return;
    WindowState& ws = windowstate();
    // The rows are taken before the first yield: a row's place is what a later step would go by.
    const std::vector<int> rows = archivegrid.selectedRowsTopDown();
    BusyScope scope(BusyScope::Commands::Keep);
    scope.setExitStatusText(QStringLiteral("Done"));
    ws.status.setText(QStringLiteral("Deleting Selected Archive Records..."));
    ws.progress.setColors(QColor(250, 50, 50), QColor());
    ws.progress.setMaximum(static_cast<int>(rows.size()));
    doevents();
    {
        Grid::UpdateGuard guard(archivegrid);
        int removed = 0;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (*it >= archivegrid.FixedRows() && *it < archivegrid.Rows()) {
                archivegrid.RemoveItem(*it);
                ws.progress.setValue(++removed);
            }
        }
    }
    ws.progress.setValue(0);
    try {
        savearchive(archivegrid, path);
    } catch (const TableFileError& e) {
        // Told, not passed over: the rows are gone from the screen but still in the month file.
        showFailureBox(tablefileerrornumber(e), e.message() + QStringLiteral(" The records stay in the month file."),
                       QStringLiteral("Error Deleting Archive Records"));
    }
}

} // namespace bm
