#include "core/startup.h"

#include "core/appfolders.h"
#include "core/configfile.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/refreshbook.h"
#include "core/selleraddress.h"
#include "core/settings.h"
#include "core/shippers.h"
#include "core/statusmoves.h"
#include "core/statustable.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <cmath>
#include <exception>
#include <stdexcept>

namespace bm {

QString maincaption()
{
    return QStringLiteral("Brindlemark - Copyright %1").arg(clock().today().year());
}

int startsplitposition(int innerHeightTwips, int stored)
{
    if (innerHeightTwips <= 1000)
        return stored;
    // Halves go to the even number, as every rounding of the program's whole numbers does.
    const double exact = innerHeightTwips / 2.6;
    return static_cast<int>(std::nearbyint(exact));
}

StartupResult initprogram()
{
    try {
        Globals& gl = g();
        Hooks& h = hooks();
        WindowState& ws = windowstate();
        gl.programversion = QStringLiteral("5.61");
        setapppath();
        h.mainwindow.setbrowsersilent();
        gl.autorefreshon = false;
        gl.ebayhouroffset = gettimezonebias();
        h.web.updateebayclock();
        createshortcuts();
        if (!showdisclaimer())
            return StartupResult::Declined;
        gl.inetdone = true;
        makefolders();
        installsounds();
        // A change of several folders that an earlier run left half done is finished or undone
        // before any folder is read, so that every record is in exactly one folder.
        recoverStoreTransaction();
        h.archive.finishrestore();
        // The changes the folders' journal holds reach their files before any folder is read (a
        // restore finished above switched in files the journal's parts no longer fit: those pass).
        recoverFolderJournal();
        h.archive.finishnetworkexport();
        // Items a batch post, relist or re-post listed on eBay before the program stopped get their
        // records and marks before anything is read, so that running the batch again lists nothing twice.
        h.publication.recoverlistedjournal();
        h.buyers.protectcardfiles();
        removeleftoversaves();
        removeleftoverundofiles();
        gl.sortorder = 2;
        gl.groupsortorder = 1;
        h.mainwindow.setmaincaption(maincaption());
        loadselleraddress();
        ws.status.setText(QString());
        h.mainwindow.hidebrowserpane();
        h.mainwindow.setmainwindowgeometry(defaultwindowgeometry(screentwips()));
        createdefaultshippers();
        createdefaultpaymethods();
        h.letters.createdefaultformletters();
        h.mainwindow.loadicons();
        inittreeview();
        h.mainwindow.initbookmarks();
        h.mainwindow.initgrids();
        h.printing.loadprintjobs();
        initformletters();
        h.archive.buildarchivetree();
        h.inventory.initinventorygrid();
        h.printing.loadcsvaddressqueue();
        loadendedgrid();
        loadconfig();
        gl.viewmode = QStringLiteral("SPLIT");
        h.publication.loadftpconfig();
        if (!settings().ebayuserid.isEmpty() && settings().rememberpassword == 0)
            h.web.showuseridform(QString());
        gl.splitposition = Twips(startsplitposition(h.mainwindow.mainwindowinnerheight(), gl.splitposition.count()));
        h.mainwindow.setviewmode();
        h.mainwindow.showstartpage();
        h.web.applyinetsettings();
        // The moves a run of invoices killed before its end still owed: its invoiced records leave
        // the folder they were invoiced from before any folder is shown.
        finishowedmoves();
        // The payments a processing run recorded before the program stopped reach their records.
        h.paypal.finishpaymentjournal();
        gl.currentfolderkey = QStringLiteral("ST-Current & Recent");
        ws.tree.select(gl.currentfolderkey);
        loadfolder(gl.currentfolderkey);
        ws.progress.setMinimum(0);
        ws.progress.setMaximum(6);
        ws.progress.setColors(QColor(150, 255, 150), QColor());
        h.mainwindow.applywallpaper();
        h.web.loadebayvars();
        if (gl.configversion != gl.programversion) {
            settings().ebayvarsstamp.clear();
            gl.configversion = gl.programversion;
            saveconfig();
        }
        cleartransgrid();
        h.publication.initrelistgrid();
        cleartroubleshooting();
        h.printing.loadcustomlabel();
        loadlistofitemscfg();
        h.inventory.loadcategorycolors();
        refreshfoldernodes();
        settings().ebayserver.clear();
        settings().viewonselectedserver = 0;
        settings().postselectedserver = 0;
        h.listing.removeoldspecifics();
        return StartupResult::Ready;
    } catch (const StartupStepEnded&) {
        return StartupResult::Failed;
    } catch (const std::exception& e) {
        showErrorBox(5, QString::fromStdString(e.what()), QStringLiteral("Error Initializing! Reboot"));
        return StartupResult::Failed;
    }
}

} // namespace bm
