/*
 * Fills the command table with the menu bar's and toolbar's commands and holds the click handlers
 * that are too long for a lambda. Registration runs once through four functions that share one
 * Registrar, which stamps the owner and procedure name on each entry; from then on the table holds
 * the handlers. A handler first checks what the shared state allows, such as the grid shown in the
 * work area, the view mode in g() or the selected rows. It then asks the user where a question is
 * due and hands the work to a function of another module. Failures come back as values and are
 * shown here.
 */
#include "mainwindow/menucommands.h"

#include "archive/addressbackup.h"
#include "archive/archivegrid.h"
#include "archive/backup.h"
#include "archive/ui/archivesetupform.h"
#include "archive/ui/backupcommands.h"
#include "buyers/addressexport.h"
#include "buyers/mailinglist.h"
#include "buyers/mailroutes.h"
#include "buyers/ui/blockedbidderform.h"
#include "buyers/ui/emailsetupform.h"
#include "buyers/ui/feedbackdownload.h"
#include "buyers/ui/leavefeedback.h"
#include "buyers/ui/listofitemsform.h"
#include "buyers/ui/secondchanceform.h"
#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/formletters.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "fees/ui/ebayfeesform.h"
#include "fees/ui/paypalform.h"
#include "fees/ui/salesform.h"
#include "fees/ui/summaryform.h"
#include "dialogs/failurebox.h"
#include "dialogs/recordquestions.h"
#include "dialogs/ui/modaldialogs.h"
#include "dialogs/ui/statusconfigform.h"
#include "dialogs/ui/statusform.h"
#include "ftp/ui/ftpsetupform.h"
#include "inventory/inventorygrid.h"
#include "invoice/invoicenumberops.h"
#include "invoice/saleemails.h"
#include "invoice/ui/defaultsform.h"
#include "invoice/ui/invoicecommands.h"
#include "invoice/ui/shippingform.h"
#include "invoice/ui/showinvoices.h"
#include "mainwindow/alignmentform.h"
#include "mainwindow/bookmarks.h"
#include "mainwindow/folderswitch.h"
#include "mainwindow/mainwindowcommands.h"
#include "mainwindow/menuoptions.h"
#include "mainwindow/recordsearch.h"
#include "mainwindow/toolbarcommands.h"
#include "mainwindow/treecommands.h"
#include "mainwindow/workarea.h"
#include "netexchange/ui/networksetupform.h"
#include "paypal/ui/paypalprefsform.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "print/ui/browserpageprint.h"
#include "print/ui/queueselected.h"
#include "print/ui/invoicesetupform.h"
#include "print/ui/printersetupform.h"
#include "print/ui/quicklabels.h"
#include "print/ui/shippinglist.h"
#include "print/ui/worksheetcommand.h"
#include "publish/ui/relistcommands.h"
#include "refresh/ui/ebayprefsform.h"
#include "refresh/ui/refreshcommand.h"
#include "reports/csvexports.h"
#include "reports/ui/customcsvform.h"
#include "reports/ui/inventoryreportform.h"
#include "reports/ui/reportform.h"
#include "reports/ui/selectedreport.h"
#include "web/browsersignin.h"
#include "web/enditems.h"
#include "web/manualadd.h"
#include "web/refreshdriver.h"
#include "web/refreshselected.h"
#include "web/ui/signinforms.h"
#include "web/ui/webcommands.h"

#include <QFile>
#include <QKeySequence>

#include <functional>

namespace bm {

namespace menucommands_detail {

// Registers the main window's commands, each naming the function it calls as its procedure.
class Registrar
{
public:
    explicit Registrar(CommandTable& table)
        : m_table(table)
    {
    }

    // Every entry gets the same owner, kMainWindowCommands, which is what
    // unregisterMainWindowCommands removes by; an entry added past this method with another owner
    // would stay in the table. `procedure` is a plain text beside the handler and need not match
    // its name: "backdata" runs backdata_Click but records "backupdata". The compiler cannot check
    // it, so a renamed function needs its text changed by hand. An empty `runsWhileBusy` gives the
    // command no predicate of its own for the busy state.
    void own(const QString& key, const QString& caption, const QKeySequence& shortcut, std::function<void()> handler,
             const QString& procedure, std::function<bool()> runsWhileBusy = {})
    {
        // The fields are filled by position, so this order must follow the command struct's. Both
        // functions are moved into the entry, which leaves the table holding them after the
        // Registrar is gone.
        m_table.add(
            {key, caption, shortcut, std::move(handler), std::move(runsWhileBusy), kMainWindowCommands, procedure});
    }

private:
    // Held by reference, so the table has to outlive the Registrar; registerMenuAndToolbarCommands
    // keeps the Registrar only for the length of one call.
    CommandTable& m_table;
};

// Keeps the long lists below readable. Unlike QStringLiteral, it converts the text at run time,
// each time it is called.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Handlers that work on the record grid's selection use this as a guard, because the record grid
// keeps its rows and selection underneath while another grid is shown in the work area.
bool archiveShown()
{
    return windowstate().workarea.shows(WorkAreaGrid::Archive);
}

bool inventoryShown()
{
    return windowstate().workarea.shows(WorkAreaGrid::Inventory);
}

// setviewmode takes no argument, so the mode has to be stored in g() before the call; in the other
// order the window would be laid out for the mode being left.
void applyviewmode(const QString& mode)
{
    g().viewmode = mode;
    setviewmode();
}

// Only an explicit No declines: any other result the message box may give counts as consent.
// iupd_Click does not use this helper, as it goes ahead on nothing but Yes.
bool asked(const QString& text, const QString& title)
{
    return dialogs().message(text, title, MsgButtons::YesNo, MsgIcon::Question) != MsgResult::No;
}

// The keys are the names the entries are found by, and captions do not tell them apart: "Ascending
// Order" appears under several keys, and "&Address Info" stands for both the backup and the
// restore. A function that needs no argument is passed directly, while a lambda supplies arguments
// or shows the returned failures. No key sequence is given to two commands, since Qt runs neither
// of two actions whose shortcuts clash in the same context.
void registerFileMenu(Registrar& r)
{
    const QKeySequence none;
    r.own(s("setupuserid"), s("&UserID and Password"), none, [] { showuseridform(); }, s("showuseridform"));
    r.own(s("setupprinter"), s("&Printer - Label Setup"), none, showprintersetupform, s("showprintersetupform"));
    r.own(s("ebayrefresh"), s("&eBay Refresh Preferences"), none, showebayprefsform, s("showebayprefsform"));
    r.own(s("setupftp"), s("&FTP Setup"), none, showftpsetupform, s("showftpsetupform"));
    r.own(s("keepsame"), s("&Keep Data in Same Folder"), none, keepsame_Click, s("keepsame_Click"));
    r.own(s("promotebm"), s("&Help Brindlemark Succeed"), none, promotebm_Click, s("promotebm_Click"));
    r.own(s("enteraddress"), s("Enter Your &Address (Seller's Address)"), none, editselleraddress,
          s("editselleraddress"));
    r.own(s("setupinvoice"), s("I&nvoice Preferences"), none, setupinvoice_Click, s("setupinvoice_Click"));
    r.own(s("defaultcharges"), s("&Default Charges"), none, showdefaultsform, s("showdefaultsform"));
    r.own(s("emailprefs"), s("E&mail Preferences"), none, showemailsetupform, s("showemailsetupform"));
    r.own(s("paypalsetup"), s("PayPal Preferences"), none, showpaypalprefsform, s("showpaypalprefsform"));
    r.own(s("enablesound"), s("&Sound Enabled"), none, enablesound_Click, s("enablesound_Click"));
    r.own(s("configloi"), s("Configure <LISTOFITEMS> Code"), none, showlistofitemsform, s("showlistofitemsform"));
    r.own(s("statfolderorder"), s("Reorder Status Folders"), none, showstatusconfigform, s("showstatusconfigform"));
    r.own(s("tod"), s("Enable &Tip of the Day Feature"), none, tod_Click, s("tod_Click"));
    r.own(s("showinvmodal"), s("Show Invoice Form Modally"), none, showinvmodal_Click, s("showinvmodal_Click"));
    r.own(s("dazzlepremium"), s("Dazzle Premium Service"), none, dazzlepremium_Click, s("dazzlepremium_Click"));
    // The number passed to chooseautosort is a code and does not follow the order of the entries:
    // end status is 0, ascending 1, current bid 2, disable 3 and descending 4. Reordering the
    // entries must leave the numbers with their keys.
    r.own(
        s("asendstatus"), s("by End Status"), none, [] { chooseautosort(0); }, s("asendstatus_Click"));
    r.own(
        s("asorta"), s("Ascending Order "), none, [] { chooseautosort(1); }, s("asorta_Click"));
    r.own(
        s("asortd"), s("Descending Order"), none, [] { chooseautosort(4); }, s("asortd_Click"));
    r.own(
        s("asbid"), s("by Current Bid"), none, [] { chooseautosort(2); }, s("asbid_Click"));
    r.own(
        s("asdisable"), s("Disable Auto-Sort"), none, [] { chooseautosort(3); }, s("asdisable_Click"));
    // The codes of togglefoldersort run in pairs, odd for ascending and even for descending: 1 and
    // 2 for the `inv` keys, 3 and 4 for `statdate`, 5 and 6 for `enddate`. For example,
    // "enddatesortdescs" passes 6. The captions repeat from pair to pair, so the key and its
    // number are what tie an entry to its sort.
    r.own(
        s("invascs"), s("Ascending Order"), none, [] { togglefoldersort(1); }, s("invascs_Click"));
    r.own(
        s("invdescs"), s("Descending Order"), none, [] { togglefoldersort(2); }, s("invdescs_Click"));
    r.own(
        s("statdateascs"), s("Ascending Order"), none, [] { togglefoldersort(3); }, s("statdateascs_Click"));
    r.own(
        s("statdatedescs"), s("Descending Order"), none, [] { togglefoldersort(4); }, s("statdatedescs_Click"));
    r.own(
        s("enddatesorts"), s("Ascending Order"), none, [] { togglefoldersort(5); }, s("enddatesorts_Click"));
    r.own(
        s("enddatesortdescs"), s("Descending Order"), none, [] { togglefoldersort(6); }, s("enddatesortdescs_Click"));
    r.own(s("statussortdisable"), s("Disable Status Sorting"), none, statussortdisable_Click,
          s("statussortdisable_Click"));
    r.own(s("restoredefaultcolwidths"), s("Restore Default Column &Widths"), none, restoredefaultcolwidths_Click,
          s("restoredefaultcolumns"));
    r.own(s("wallpapersel"), s("&Select Wallpaper"), none, choosewallpaper, s("choosewallpaper"));
    r.own(s("wallpapercentered"), s("&Centered"), none, wallpapercentered_Click, s("wallpapercentered_Click"));
    r.own(s("nowallp"), s("&No WallPaper"), none, nowallp_Click, s("nowallp_Click"));
    r.own(s("pmheight"), s("Reduce Label Height by 20% "), none, pmheight_Click, s("pmheight_Click"));
    r.own(s("pmreceipt"), s("Do Not Include Receipt Portion"), none, pmreceipt_Click, s("pmreceipt_Click"));
    r.own(s("previewprioritylabel"), s("Preview Label before Printing"), none, previewprioritylabel_Click,
          s("previewprioritylabel_Click"));
    r.own(s("printups"), s("Print to UPS Label Sheet (2 per sheet)"), none, printups_Click, s("printups_Click"));
    r.own(s("checkupdate"), s("Check for Updates Automatically"), none, checkupdate_Click, s("checkupdate_Click"));
    r.own(s("refr"), s("Refresh &Data"), QKeySequence(Qt::Key_F2), refreshdata, s("refreshdata"));
    // undorefresh gets the question as a function, so it decides itself whether and when to ask;
    // whatever failures it returns are shown together afterwards.
    r.own(
        s("undoit"), s("Undo Last Refresh"), none, [] { showFailures(undorefresh(askUndoRefresh)); }, s("undorefresh"));
    r.own(s("quickpriority"), s("&Priority Mail Label"), none, quickpriority_Click, s("quickpriority_Click"));
    r.own(s("quickavery"), s("&Avery Label"), none, quickavery_Click, s("quickavery_Click"));
    r.own(s("printreturnaddy"), s("&Sheet of Return Address Labels"), none, printreturnaddresssheet,
          s("printreturnaddresssheet"));
    r.own(s("backdata"), s("&Data Folders and Posting Inventory"), none, backdata_Click, s("backupdata"));
    r.own(s("backaddress"), s("&Address Info"), none, offerAddressBackup, s("backupaddressinfo"));
    r.own(s("restoredata"), s("&Data Folders and Posting Inventory"), none, offerRestore, s("restoredata"));
    r.own(s("restoreaddress"), s("&Address Info"), none, offerAddressRestore, s("restoreaddressinfo"));
    r.own(s("archivedata"), s("&Archive Data"), none, archivedata, s("archivedata"));
    r.own(s("fbr"), s("Retrieve Feedback &Received"), none, fbr_Click, s("fbr_Click"));
    r.own(s("fbl"), s("Retrieve Feedback &Left"), none, fbl_Click, s("fbl_Click"));
    r.own(s("autodownloadfeedback"), s("Auto Download Feedback after Refreshing Data"), none,
          autodownloadfeedback_Click, s("autodownloadfeedback_Click"));
    r.own(s("rememberlastfb"), s("Remember Last Feedback Received"), none, rememberlastfb_Click,
          s("rememberlastfb_Click"));
    r.own(s("createmailinglist"), s("&Update Mailing List"), none, createmailinglist_Click, s("createmailinglist"));
    r.own(s("delitems"), s("&Delete Selected Items"), none, deleteselected, s("deleteselected"));
    // browserPane() is called when the command runs and not at registration, so the page printed
    // is that of the pane as it is at that moment.
    r.own(s("printweb"), s("&WebBrowser Document"), QKeySequence(Qt::CTRL | Qt::Key_P),
          [] { printbrowserpage(browserPane()); }, s("printbrowserpage"));
    r.own(s("printselectedstuff"), s("&Selected Items (WorkSheet)"), QKeySequence(Qt::CTRL | Qt::Key_S), printworksheet,
          s("printworksheet"));
    r.own(s("printaveryselected"), s("&Avery Label for Selected Items"), none, queueselectedavery,
          s("queueselectedavery"));
    r.own(s("printinvsel"), s("&Invoice for Selected Items"), none, queueselectedinvoices, s("queueselectedinvoices"));
    r.own(s("searchbrowser"), s("Search &WebBrowser Document"), none, searchbrowser_Click, s("browserfind"));
    r.own(s("cebyinv"), s("Create &eBay Invoice"), QKeySequence(Qt::Key_F12), createEbayInvoice, s("createEbayInvoice"));
    r.own(s("createinv"), s("Create I&nvoice for Non-eBay Sale"), none, createnonebayinvoice, s("createnonebayinvoice"));
    r.own(s("calcsh"), s("&Calculate USPS Shipping Charge"), none, showshippingform, s("showshippingform"));
    r.own(s("wsv"), s("Write Selected Items to addressbook.csv "), QKeySequence(Qt::CTRL | Qt::Key_A),
          [] { showFailures(exportaddressbook()); }, s("exportaddressbook"));
    r.own(s("wsvd"), s("Write Selected Items to data.csv  "), none, writedatacsv, s("writedatacsv"));
    r.own(s("wcustomcsv"), s("Write Selected Items to custom.csv"), none, writeCustomCsvCommand,
          s("writeCustomCsvCommand"));
    r.own(s("definecsv"), s("Define Custom CSV Layout"), none, showcustomcsvform, s("showcustomcsvform"));
    r.own(s("wsvhelp"), s("&Help"), none, wsvhelp_Click, s("wsvhelp_Click"));
}

void registerEditMenu(Registrar& r)
{
    const QKeySequence none;
    r.own(s("editstatus"), s("S&tatus Folders (Add/Remove)"), none, editstatusfolders, s("editstatusfolders"));
    // The inner `none` is a QString that hides the key sequence of the same name outside; the
    // lambda captures nothing, so the two never mix. editformletter returns a failure only when
    // there is something to tell.
    r.own(
        s("editformltr"), s("&FormLetters"), none,
        [] {
            QString none;
            if (const std::optional<Failure> told = editformletter(none))
                showFailure(*told);
        },
        s("editformletter"));
    r.own(s("search"), s("&Search Database"), QKeySequence(Qt::Key_F5), searchentry, s("searchentry"));
    r.own(
        s("manualadd"), s("&Manually Add Item(s) by Item Number"), none,
        [] {
            // The test stands inside the handler because the grid shown changes while the program
            // runs; a test at registration would freeze the answer. With the archive grid shown
            // the command ends without a message. The refresh and feedback entries below keep the
            // same rule.
            if (!archiveShown())
                manuallyaddauctions();
        },
        s("manuallyaddauctions"));
    r.own(
        s("refreshselect"), s("Re&fresh Selected Items"), none,
        [] {
            if (!archiveShown())
                refreshselecteditems();
        },
        s("refreshselecteditems"));
    r.own(
        s("leavefeed"), s("&Leave Feedback for Selected Item(s)"), none,
        [] {
            if (!archiveShown())
                leavefeedbackselected();
        },
        s("leavefeedbackselected"));
    r.own(s("relistwithchanges"), s("Relist Current Item and Make Changes"), none, relistwithchanges, s("relistwithchanges"));
    r.own(s("relistnoprompting"), s("Relist Selected Items Without Making Changes"), QKeySequence(Qt::CTRL | Qt::Key_R),
          relistselecteditems, s("relistselecteditems"));
    r.own(s("dontrelist"), s("Do Not Relist if ReList Credit Not Available"), none, dontrelist_Click,
          s("dontrelist_Click"));
    r.own(s("rpsi"), s("Re-Post Selected Items"), none, repostselecteditems, s("repostselecteditems"));
    r.own(s("adde"), s("Add Selected Items to &Existing Invoice"), none, addtoexistinginvoice, s("addtoexistinginvoice"));
    r.own(s("ritemz"), s("Remove Selected Items from Invoice"), none, clearinvoicenumbers, s("clearinvoicenumbers"));
    r.own(s("citemz"), s("Combine Selected Invoices into One Invoice"), none, combineinvoices, s("combineinvoices"));
    r.own(s("void"), s("&Void Invoice"), none, voidinvoice, s("voidinvoice"));
}

// Gathers the reports, the auction and payment tools, the help pages and the network data entries.
// These handlers are plain functions but for the summary, where a lambda is needed to pass
// showfolder on to the form.
void registerOtherMenus(Registrar& r)
{
    const QKeySequence none;
    r.own(s("ebayfees"), s("&eBay Fees"), none, showebayfeesform, s("showebayfeesform"));
    r.own(s("paypalfees"), s("&PayPal Fees"), none, showpaypalfeeform, s("showpaypalfeeform"));
    r.own(s("salesreport"), s("&Sales"), none, showsalesform, s("showsalesform"));
    r.own(s("anal"), s("&Report Tool"), QKeySequence(Qt::Key_F9), showreportform, s("showreportform"));
    r.own(s("showsummary"), s("S&tatus Summary"), QKeySequence(Qt::Key_F3), [] { showsummaryform(showfolder); },
          s("showsummaryform"));
    r.own(s("htmlreport"), s("&HTML Table for Selected Items"), none, htmlreport_Click, s("htmlreport_Click"));
    r.own(s("csl"), s("&Create Shipping List"), none, createshippinglist, s("createshippinglist"));

    r.own(s("ppp"), s("&PayPal Payments Processor"), QKeySequence(Qt::Key_F11), launchppp, s("launchppp"));
    r.own(s("bidhist"), s("&Make Second Chance Offers"), none, bidhist_Click, s("bidhist_Click"));
    r.own(s("vdc"), s("View Dispute Console"), none, openunpaidpage, s("openunpaidpage"));
    r.own(s("iupd"), s("Initiate UnPaid Dispute for Selected Item"), none, iupd_Click, s("openunpaiditem"));
    r.own(s("endselecteditem"), s("&End Auction and Cancel All Bids for Selected Auctions"), none,
          endselectedauctions, s("endselectedauctions"));
    r.own(s("cancelbidonitem"), s("C&ancel High Bidder's Bid on Selected Auctions"), none, cancelselectedbids,
          s("cancelselectedbids"));
    r.own(s("addtoblocked"), s("&Blocked Bidder List"), none, showblockedbidders, s("showblockedbidders"));
    r.own(s("viewemaillog"), s("View eBay Email &Log"), none, viewemaillog_Click, s("viewemaillog_Click"));

    r.own(s("helpcontents"), s("&Help Contents"), QKeySequence(Qt::Key_F1), helpcontents_Click,
          s("helpcontents_Click"));
    r.own(s("aboutbrind"), s("&About Brindle Mark"), none, aboutbrind_Click, s("aboutbrind_Click"));
    r.own(s("userdb"), s("&Discussion Board"), none, userdb_Click, s("userdb_Click"));
    r.own(s("sbug"), s("&Submit Bug Report"), none, sbug_Click, s("sbug_Click"));
    r.own(s("vnews"), s("&News Page"), none, vnews_Click, s("vnews_Click"));

    r.own(s("impnetdat"), s("&Import Network Data"), none, importNetworkCommand, s("importnetworkdata"));
    r.own(s("expnetdat"), s("&Export Network Data"), none, exportNetworkCommand, s("exportnetworkdata"));
    r.own(s("netset"), s("&Setup"), none, shownetworksetupform, s("shownetworksetupform"));
}

// Toolbar entries have no caption and no shortcut. Where a menu item does the same work, the key
// sequence belongs to the menu item alone: F2 is on "refr" and not on RefreshData, F11 on "ppp"
// and not on PPP. Close and Stop are registered by registerMainWindowCommands.
void registerToolbar(Registrar& r)
{
    namespace k = commandkeys;
    const QKeySequence none;
    // The only entry here with a busy predicate. It is asked anew each time, so the button can be
    // used in the busy state exactly as long as auto-refresh is on, which lets the user reach it
    // during the countdown.
    r.own(k::AutoRefresh, QString(), none, autorefreshcommand, s("autorefreshcommand"),
          [] { return g().autorefreshon; });
    r.own(k::RefreshData, QString(), none, refreshdatacommand, s("refreshdata"));
    r.own(k::PPP, QString(), none, launchppp, s("launchppp"));
    r.own(k::Delete, QString(), none, deleteselected, s("deleteselected"));
    r.own(k::Print, QString(), none, printcommand, s("printcommand"));
    r.own(k::Invoice, QString(), none, showinvoices, s("showinvoices"));
    r.own(k::ViewMode, QString(), none, viewmodecommand, s("viewmodecommand"));
    // These three keys are written out as text, not taken from commandkeys, so a change to one
    // must be repeated wherever it is looked up. The mode words are the same ones g().viewmode is
    // compared with in the handlers below.
    r.own(s("BrowserView"), QString(), none, [] { chooseviewmode(s("BROWSER")); }, s("chooseviewmode"));
    r.own(s("GridView"), QString(), none, [] { chooseviewmode(s("GRID")); }, s("chooseviewmode"));
    r.own(s("SplitView"), QString(), none, [] { chooseviewmode(s("SPLIT")); }, s("chooseviewmode"));
    r.own(k::Back, QString(), none, browserback, s("browserback"));
    r.own(k::Forward, QString(), none, browserforward, s("browserforward"));
    r.own(k::Refresh, QString(), none, browserrefresh, s("browserrefresh"));
    r.own(k::Bookmark, QString(), none, addbookmark, s("addbookmark"));
    r.own(k::Signin, QString(), none, [] { webbrowsersignin(); }, s("webbrowsersignin"));
    r.own(k::Search, QString(), none, searchcommand, s("searchentry"));
}

} // namespace menucommands_detail

namespace mcd = menucommands_detail;

// Called by registerMainWindowCommands after it has added its own entries. The Registrar may die
// at the end of this call because the handlers registered here capture nothing and the table owns
// them.
void registerMenuAndToolbarCommands()
{
    mcd::Registrar r(commandtable());
    mcd::registerFileMenu(r);
    mcd::registerEditMenu(r);
    mcd::registerOtherMenus(r);
    mcd::registerToolbar(r);
}

void setupinvoice_Click()
{
    windowstate().status.setText(QStringLiteral("Loading Printer Fonts..."));
    // Pending events are run here so that the status bar can paint the new text before the form
    // starts to load; otherwise the text could wait until the loading is over.
    doevents();
    showinvoicesetupform();
}

void quickpriority_Click()
{
    // The setup form is offered only while the printer setup is not marked as done. The flag is
    // not read again afterwards, so the label step follows whatever was chosen in the form.
    if (!settings().printersetupdone)
        showprintersetupform();
    quickprioritylabel(QString());
}

void quickavery_Click()
{
    if (!settings().printersetupdone)
        showprintersetupform();
    quickaverylabel();
}

// Brings the files on disk up to date before the backup is offered, in a fixed order: the folder
// in the grid is saved, then the folder files are checkpointed, then the backup copies them. A
// failure in either of the first two steps is shown and ends the command before the offer.
void backdata_Click()
{
    // A folder whose load failed holds nothing to save: the seller heard of it at the load. A save
    // refused ends the command: the backup would hold the folder without the change just told as
    // not saved, and the disk that refused it would refuse the copies too.
    if (std::optional<Failure> told; gridloadedwhole(fromgrid()) && !savefolder(g().currentfolderkey, told) && told) {
        showFailure(*told);
        return;
    }
    // The backup copies the folder files: each with every change saved of it.
    try {
        // Must come after savefolder, so that the change just saved is among those written into
        // the folder files.
        checkpointFolderFiles();
    } catch (const TableFileError& e) {
        showErrorBox(tablefileerrornumber(e), e.message(), QStringLiteral("Error Saving Data"));
        return;
    }
    offerBackup(false);
}

void fbr_Click()
{
    // The request goes out only after the question, so a slip in the menu does not start a
    // download.
    if (mcd::asked(QStringLiteral("Download Feedback Received ?"), QStringLiteral("Confirm Download Feedback")))
        downloadfeedbackreceived();
}

void fbl_Click()
{
    if (mcd::asked(QStringLiteral("Download Feedback Left ?"), QStringLiteral("Confirm Download Feedback")))
        downloadfeedbackleft();
}

void createmailinglist_Click()
{
    if (mcd::asked(QStringLiteral("Update Mailing List ?"), QStringLiteral("Confirm Update Mailing List")))
        showFailures(createmailinglist());
}

void searchbrowser_Click()
{
    // In GRID mode the browser pane is not visible, so a match could not be seen. The command asks
    // the user to change the view and does not switch it itself, unlike helpcontents_Click.
    if (g().viewmode == QLatin1String("GRID")) {
        dialogs().message(QStringLiteral("Browser Must be Visible To Search. Change View Mode"),
                          QStringLiteral("Browser Not Visible"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    browserfind();
}

void htmlreport_Click()
{
    // Only the inventory grid has a form of its own here; the record grid and the archive grid
    // both lead to writeresearchreport.
    if (mcd::inventoryShown())
        showinventoryreportform();
    else
        writeresearchreport();
}

void bidhist_Click()
{
    // The offers are made for rows of the record grid, so the command ends silently while another
    // grid covers it or when no row is selected.
    if (mcd::archiveShown() || mcd::inventoryShown() || fromgrid().selectedRowsTopDown().empty())
        return;
    showsecondchanceform();
}

void iupd_Click()
{
    const Grid& grid = fromgrid();
    // The rows come in grid order from the top, whatever order they were clicked in. With rows 7
    // and 3 selected, front() is row 3, and the dispute concerns that item alone.
    const std::vector<int> rows = grid.selectedRowsTopDown();
    if (rows.empty())
        return;
    // The item number is read before the question and kept as a copy, so the page opened is for
    // the same item the user confirmed, even if the selection changes meanwhile.
    const QString item = grid.text(rows.front(), col::ItemNumber);
    if (dialogs().message(QStringLiteral("Initiate UnPaid Dispute for Item# ") + item + QStringLiteral(" ?"),
                          QStringLiteral("Confirm Initiate Dispute"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    openunpaiditem(item);
}

void viewemaillog_Click()
{
    if (QFile::exists(emaillogpath())) {
        // A log that cannot be read is told here: the program it would open in could only show nothing.
        std::optional<Failure> told;
        // tellunreadablefile answers true when the log cannot be read, and shellx is then not
        // called. shellx answers false when the log could not be opened. Either way `told` must
        // have been filled, because it is dereferenced without a further test.
        if (tellunreadablefile(emaillogpath(), QStringLiteral("Error Reading eBay Mail Log"), told)
            || !shellx(emaillogpath(), QStringLiteral("open"), told))
            showFailure(*told);
    } else {
        dialogs().message(QStringLiteral("No Log File Present"), QStringLiteral("eBay Mail Log"), MsgButtons::OkOnly,
                          MsgIcon::Exclamation);
    }
}

void helpcontents_Click()
{
    // Only GRID needs a change, as SPLIT and BROWSER already show the pane. SPLIT is chosen so
    // that the grid stays in view beside the help page, and the events are run so that the new
    // layout takes effect before the page is loaded.
    if (g().viewmode == QLatin1String("GRID")) {
        mcd::applyviewmode(QStringLiteral("SPLIT"));
        doevents();
    }
    navigatebrowser(vendorsite() + QStringLiteral("/Help/help.htm"));
}

QString abouttext()
{
    return QStringLiteral("      Brindlemark Version ") + g().programversion
           + QStringLiteral("\nCopyright 2002-%1 Brindlemark. All rights reserved.").arg(clock().today().year())
           + QStringLiteral("\nRecord grids by the program's own grid kit.");
}

void aboutbrind_Click()
{
    dialogs().message(abouttext(), QStringLiteral("About Brindlemark"), MsgButtons::OkOnly, MsgIcon::Information);
}

// Sets the view mode even when it is already BROWSER, so the layout is applied again on each call;
// sbug_Click and vnews_Click skip that step when nothing would change.
void userdb_Click()
{
    mcd::applyviewmode(QStringLiteral("BROWSER"));
    navigatebrowser(vendorsite() + QStringLiteral("/cgi-bin/yabb/YaBB.cgi"));
    doevents();
}

void sbug_Click()
{
    if (g().viewmode != QLatin1String("BROWSER"))
        mcd::applyviewmode(QStringLiteral("BROWSER"));
    navigatebrowser(vendorsite() + QStringLiteral("/support.asp"));
}

void vnews_Click()
{
    if (g().viewmode != QLatin1String("BROWSER"))
        mcd::applyviewmode(QStringLiteral("BROWSER"));
    navigatebrowser(vendorsite() + QStringLiteral("/news.htm"));
}

// The page is opened through shellx and not in the browser pane, so the view mode stays as it is.
// A failure that shellx reports is shown, while a thrown std::exception ends the command without a
// message.
void wsvhelp_Click()
{
    try {
        const QString page = vendorsite() + QStringLiteral("/Help/writecsv.htm");
        if (std::optional<Failure> told; !shellx(page, QStringLiteral("open"), told))
            showFailure(*told);
    } catch (const std::exception&) {
    }
}

void restoredefaultcolwidths_Click()
{
    // The archive view gives the month grid its default widths, its column order kept; the record
    // grid underneath keeps the seller's.
    if (mcd::archiveShown()) {
        // The archive branch asks its own question, whereas restoredefaultcolumns below reports by
        // its result whether the defaults were restored.
        if (askrestoredefaultwidths())
            setarchivewidths(archivegrid());
        // Returns whatever the answer was: a No for the archive grid must not fall through to
        // resetting the record grid.
        return;
    }
    // The inventory grid's widths follow the record grid's: they are set only when the record
    // grid's columns were restored, and this happens whether or not the inventory grid is the one
    // shown.
    if (restoredefaultcolumns(fromgrid()))
        setinventorywidths();
}

} // namespace bm
