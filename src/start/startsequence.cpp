#include "start/startsequence.h"

#include "archive/archivetree.h"
#include "archive/backup.h"
#include "buyers/cardsecrets.h"
#include "buyers/formletterrows.h"
#include "core/appfolders.h"
#include "core/configfile.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/refreshbook.h"
#include "core/selleraddress.h"
#include "core/settings.h"
#include "core/shippers.h"
#include "core/statusmoves.h"
#include "core/statustable.h"
#include "core/storetransaction.h"
#include "core/version.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "ftp/ftpsettings.h"
#include "inventory/inventorycolors.h"
#include "inventory/inventoryfiles.h"
#include "listing/categoryfields.h"
#include "netexchange/networkexchange.h"
#include "paypal/paymentrun.h"
#include "platform/dialogs.h"
#include "print/addressqueue.h"
#include "print/customlabel.h"
#include "print/printjobs.h"
#include "publish/listedjournal.h"
#include "publish/relistdata.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <QColor>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace bm {

namespace startsequence_detail {

// Shows what the start's steps hand back, each failure once: two steps that meet the same file
// (the recovery of a payment run and the load of the shown folder, both finding "Current & Recent"
// unreadable) hand back the same failure, and the seller hears it, and is offered the restore, once.
class StartTeller
{
public:
    void operator()(const std::optional<Failure>& told)
    {
        if (!told || std::find(m_shown.begin(), m_shown.end(), *told) != m_shown.end())
            return;
        m_shown.push_back(*told);
        showFailure(*told);
    }
    void operator()(const std::vector<Failure>& told)
    {
        for (const Failure& failure : told)
            (*this)(failure);
    }

private:
    std::vector<Failure> m_shown;
};

} // namespace startsequence_detail

StartupOutcome initprogram(const WindowStartSteps& window)
{
    // A step of the main window's own, when there is a window to take it.
    const auto onWindow = [&window](WindowStartStep step) {
        if (window)
            window(step);
    };
    startsequence_detail::StartTeller tell;
    try {
        Globals& gl = g();
        WindowState& ws = windowstate();
        gl.programversion = kProgramVersion.toString();
        setapppath();
        onWindow(WindowStartStep::SilentBrowser);
        gl.autorefreshon = false;
        gl.ebayhouroffset = gettimezonebias();
        updateebayclock();
        createshortcuts();
        if (!showdisclaimer(askDisclaimer))
            return {StartupResult::Declined, {}};
        gl.inetdone = true;
        makefolders();
        installsounds();
        // A change of several folders that an earlier run left half done is finished or undone
        // before any folder is read, so that every record is in exactly one folder; a new file of
        // it that a power cut lost is named, and the start goes on.
        const StoreRecovery recovery = recoverStoreTransaction();
        if (const QString lost = storeRecoveryText(recovery); !lost.isEmpty())
            showErrorBox(53, lost, QStringLiteral("Error Loading Data :("));
        // A restore that a stopped program left after its switch is finished (told already when the
        // recovery above finished its switch without a lost file).
        std::optional<Failure> restoreTold;
        finishrestore(recovery, restoreTold);
        tell(restoreTold);
        removestalebackupcopies();
        // The changes the folders' journal holds reach their files before any folder is read (a
        // restore finished above switched in files the journal's parts no longer fit: those pass).
        tell(recoverFolderJournal().told);
        tell(finishnetworkexport());
        // Items a batch post, relist or re-post listed on eBay before the program stopped get their
        // records and marks before anything is read, so that running the batch again lists nothing twice.
        recoverlistedjournal();
        tell(protectcardfiles());
        removeleftoversaves();
        removeleftoverundofiles();
        gl.sortorder = 2;
        gl.groupsortorder = 1;
        onWindow(WindowStartStep::Caption);
        tell(loadselleraddress());
        ws.status.setText(QString());
        onWindow(WindowStartStep::DefaultPlace);
        createdefaultshippers();
        createdefaultpaymethods();
        tell(createdefaultformletters());
        onWindow(WindowStartStep::Pictures);
        inittreeview();
        onWindow(WindowStartStep::BookmarksAndGrids);
        tell(loadprintjobs());
        std::optional<Failure> tableTold;
        initformletters(tableTold);
        tell(tableTold);
        buildarchivetree();
        initinventorygrid();
        loadcsvaddressqueue();
        std::optional<Failure> endedTold;   // a list that could not be read, kept aside
        loadendedgrid(endedTold);
        tell(endedTold);
        tell(loadconfig());
        onWindow(WindowStartStep::SavedPlace);
        gl.viewmode = QStringLiteral("SPLIT");
        tell(loadftpconfig());
        onWindow(WindowStartStep::SignInAndView);
        applyinetsettings();
        // The moves a run of invoices killed before its end still owed: its invoiced records leave
        // the folder they were invoiced from before any folder is shown.
        tell(finishowedmoves());
        // The payments a processing run recorded before the program stopped reach their records.
        const JournalFinish payments = finishpaymentjournal();
        tell(payments.said);
        tell(payments.failure);
        gl.currentfolderkey = QStringLiteral("ST-Current & Recent");
        ws.tree.select(gl.currentfolderkey);
        // The failure, or a damaged file kept aside on a load that went on.
        std::optional<Failure> loadTold;
        loadShownFolderAtStart(gl.currentfolderkey, loadTold);
        tell(loadTold);
        ws.progress.setMinimum(0);
        ws.progress.setMaximum(6);
        ws.progress.setColors(QColor(150, 255, 150), QColor());
        onWindow(WindowStartStep::Wallpaper);
        loadebayvars();
        if (gl.configversion != gl.programversion) {
            settings().ebayvarsstamp.clear();
            gl.configversion = gl.programversion;
            std::vector<Failure> told;
            saveconfig(told);
            tell(told);
        }
        cleartransgrid();
        initrelistgrid();
        cleartroubleshooting();
        loadcustomlabel();
        loadlistofitemscfg();
        loadcategorycolors();
        refreshfoldernodes();
        settings().ebayserver.clear();
        settings().viewonselectedserver = 0;
        settings().postselectedserver = 0;
        removeoldspecifics();
        return {StartupResult::Ready, {}};
    } catch (const StartupStepEnded&) {
        return {StartupResult::Failed, {}};
    } catch (const std::exception& e) {
        return {StartupResult::Failed, QString::fromStdString(e.what())};
    }
}

bool askDisclaimer()
{
    // No is the default: Enter must not accept the disclaimer.
    return msgbox(disclaimertext(), MsgButtons::YesNo, QStringLiteral("Brindlemark Disclaimer"), MsgIcon::Critical,
                  kNoByDefault)
        == MsgResult::Yes;
}

} // namespace bm
