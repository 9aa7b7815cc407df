#include "core/startup.h"

#include "core/appfolders.h"
#include "core/configfile.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/shippers.h"
#include "core/statustable.h"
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
        gl.programversion = QStringLiteral("5.61");
        setapppath();
        hooks().setbrowsersilent();
        gl.autorefreshon = false;
        gl.ebayhouroffset = gettimezonebias();
        hooks().updateebayclock();
        createshortcuts();
        if (!showdisclaimer())
            return StartupResult::Declined;
        gl.inetdone = true;
        makefolders();
        gl.sortorder = 2;
        gl.groupsortorder = 1;
        hooks().setmaincaption(maincaption());
        hooks().loadselleraddress();
        hooks().browsertext(QString());
        hooks().hidebrowserpane();
        hooks().setmainwindowgeometry(defaultwindowgeometry(screentwips()));
        createdefaultshippers();
        createdefaultpaymethods();
        hooks().createdefaultformletters();
        hooks().loadicons();
        hooks().inittreeview();
        hooks().initbookmarks();
        hooks().inittoolbar();
        hooks().initgrids();
        initformletters();
        hooks().buildarchivetree();
        hooks().initinventorygrid();
        hooks().loadcsvaddressqueue();
        loadendedgrid();
        loadconfig();
        gl.viewmode = QStringLiteral("SPLIT");
        hooks().loadftpconfig();
        if (!settings().ebayuserid.isEmpty() && settings().rememberpassword == 0)
            hooks().showuseridform();
        gl.splitposition = Twips(startsplitposition(hooks().mainwindowinnerheight(), gl.splitposition.count()));
        hooks().setviewmode();
        hooks().showstartpage();
        hooks().applyinetsettings();
        gl.currentfolderkey = QStringLiteral("ST-Current & Recent");
        hooks().selectfoldernode(gl.currentfolderkey);
        loadfolder(gl.currentfolderkey);
        hooks().initprogressbar();
        hooks().applywallpaper();
        hooks().loadebayvars();
        if (gl.configversion != gl.programversion) {
            settings().ebayvarsstamp.clear();
            gl.configversion = gl.programversion;
            saveconfig();
        }
        cleartransgrid();
        hooks().initrelistgrid();
        cleartroubleshooting();
        hooks().loadcustomlabel();
        loadlistofitemscfg();
        hooks().loadcategorycolors();
        hooks().refreshfoldernodes();
        settings().ebayserver.clear();
        settings().viewonselectedserver = 0;
        settings().postselectedserver = 0;
        hooks().removeoldspecifics();
        return StartupResult::Ready;
    } catch (const std::exception& e) {
        showErrorBox(5, QString::fromStdString(e.what()), QStringLiteral("Error Initializing! Reboot"));
        return StartupResult::Failed;
    }
}

} // namespace bm
