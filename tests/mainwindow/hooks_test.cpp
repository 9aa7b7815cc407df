#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include "core/appfolders.h"
#include "core/hooks.h"
#include "mainwindow/mainform.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using bm::test::ScriptedDialogHost;
using bm::test::containing;
using namespace bm;

namespace {

// The program as it runs: the main window, which fills its own hooks and has the web engine fill
// its ones, then starts.
TEST(AssembledProgram, EveryRequiredHookOfTheBuiltSubsystemsIsFilledExactlyOnce)
{
    setDesktopFolderForTests(bm::test::dataHome() + QStringLiteral("/Desktop"));
    ScriptedDialogHost host;
    host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
    mainform window;
    ASSERT_TRUE(window.Form_Load());

    std::set<std::string> owners;
    for (const HookBase* hook : hooks().all()) {
        if (hook->required()) {
            EXPECT_EQ(hook->fills(), 1) << hook->fullName() << " is required";
            owners.insert(hook->owner());
        } else {
            EXPECT_LE(hook->fills(), 1) << hook->fullName();
        }
    }
    // The subsystems this program is built of; the others' hooks stay optional until they are.
    EXPECT_EQ(owners, (std::set<std::string>{"mainwindow", "web"}));
    // The optional hooks that the built subsystems answer: the invoice window's, the web engine's
    // answers to the invoice window, and the listing editor's (built in part).
    for (const HookBase* hook : {static_cast<const HookBase*>(&hooks().invoice.unloadinvoiceform),
                                 static_cast<const HookBase*>(&hooks().invoice.shippingform),
                                 static_cast<const HookBase*>(&hooks().web.feedbackrunning),
                                 static_cast<const HookBase*>(&hooks().web.invoicetransfersbusy),
                                 static_cast<const HookBase*>(&hooks().listing.removeoldspecifics),
                                 static_cast<const HookBase*>(&hooks().listing.unloadcatselectorform),
                                 static_cast<const HookBase*>(&hooks().listing.unloadcategorydata),
                                 static_cast<const HookBase*>(&hooks().listing.applyreturnpolicy),
                                 static_cast<const HookBase*>(&hooks().listing.buildadvshipfields),
                                 static_cast<const HookBase*>(&hooks().listing.buildshipcalcfields),
                                 static_cast<const HookBase*>(&hooks().listing.showstorecatlist),
                                 static_cast<const HookBase*>(&hooks().listing.showstatelist),
                                 static_cast<const HookBase*>(&hooks().listing.scheduleform),
                                 static_cast<const HookBase*>(&hooks().publication.massedititems)})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // The inventory's (built in part).
    const InventoryHooks& inv = hooks().inventory;
    for (const HookBase* hook :
         std::initializer_list<const HookBase*>{&inv.initinventorygrid, &inv.loadinventorygrid, &inv.loadcategorycolors,
                                                &inv.inventorygridvisible,
                                                &inv.showinventorygrid, &inv.hideinventorygrid, &inv.searchinventory,
                                                &inv.deleteinventoryitems, &inv.setinventorywidths,
                                                &inv.updateinventoryup, &inv.updateitemcosts, &inv.addtoinventory,
                                                &inv.sellinventoryitem, &inv.inventorysaleform, &inv.vendorform})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // The listing publication's (built in part): the poster's Post command, the mass edits the
    // "Mass Edit Inventory" dialog hands over to, the format conversion, the description and table
    // editors.
    const PublicationHooks& pub = hooks().publication;
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &pub.postcurrentitem, &pub.changetemplateselected, &pub.masseditreturnpolicy, &pub.masseditadvshipping,
             &pub.findreplaceform, &pub.convertselecteditems, &pub.biginputform, &pub.buildhtmltable})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // The FTP settings and picture upload, with what the description editor's HTML import asks of them.
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &pub.loadftpconfig, &pub.ftpsetupform, &pub.choosepicture, &pub.haspixestoupload,
             &pub.uploadpostpixes, &pub.ftpautorename, &pub.ftpownclient, &pub.makepixname,
             &pub.uploadpictures, &pub.copytouploadfolder})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // The letters: the default letters, the form-letter editor, sending a letter from the invoice
    // window with what its write-back tells them, and the e-mail set-up.
    const LettersHooks& letters = hooks().letters;
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &letters.createdefaultformletters, &letters.showformletterform,
             &letters.sendemailprocessing, &letters.invoicewrittenback, &hooks().communication.emailsetupform})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // Blocked bidders, package tracking, the address CSV and the mailing list.
    const CommunicationHooks& comm = hooks().communication;
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &comm.showblockedbidders, &comm.exportaddressbook, &comm.isaddressparsable, &comm.createmailinglist,
             &letters.trackpackage})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // Feedback and the <LISTOFITEMS> line.
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &comm.leavefeedbackselected, &comm.leavefeedbackfrominvoice, &comm.downloadfeedbackreceived,
             &comm.downloadfeedbackleft, &comm.unloadfeedbackform, &comm.listofitemsform, &letters.openfeedbackpage})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // Second-chance offers, with the inventory's stock they show.
    for (const HookBase* hook : std::initializer_list<const HookBase*>{&comm.secondchanceform, &hooks().inventory.stockofitem})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // The archive's: the tree, the archive view and the archiving command.
    const ArchiveHooks& arc = hooks().archive;
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &arc.buildarchivetree, &arc.archivegridvisible, &arc.hidearchivegrid, &arc.savearchivecolumns,
             &arc.openarchive, &arc.archivegrid, &arc.archivefileshown, &arc.savearchive,
             &arc.archivedata})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // The backups and the network exchange.
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &arc.backupdata, &arc.restoredata, &arc.backupaddressinfo, &arc.restoreaddressinfo, &arc.datasafebackup,
             &arc.importnetworkdata, &arc.exportnetworkdata, &arc.networksetupform, &arc.finishrestore,
             &arc.finishnetworkexport})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // Printing's (built in part): the print queue and its menu commands, the invoice set-up, the
    // invoice window's Print Invoice, condensed sheet and queued label jobs, the printer set-up, the
    // custom Priority Mail label, the quick labels and the browser page's printing.
    const PrintingHooks& print = hooks().printing;
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &print.loadprintjobs, &print.queueselectedavery, &print.queueselectedinvoices, &print.invoicesetupform,
             &print.printinvoice, &print.printcondensedinvoice, &print.addprintjob, &print.loadcustomlabel,
             &print.printersetupform, &print.printreturnaddresssheet, &print.quickaverylabel,
             &print.quickprioritylabel, &print.confirmprioritylabel, &print.printbrowserpage})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // The queue window and its runs, the shipping worksheet and list, the postal label with delivery
    // confirmation, the label program's hand-off and the label of the shown invoice.
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &print.queueform, &print.loadcsvaddressqueue, &print.queuebuyeraddress, &print.printworksheet,
             &print.createshippinglist, &print.printlabel, &print.priorityIIprint, &print.sendtodazzle,
             &print.checkdazzleop})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // PayPal's: the buyer's address from PayPal and the finish of a stopped processing run's journal.
    const PaypalHooks& paypal = hooks().paypal;
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &paypal.getpaypaladdress, &paypal.getitempaypaladdress, &hooks().mainwindow.imagelist3picture,
             &paypal.finishpaymentjournal})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // The report tool's: its window, the selected-records HTML report, the custom CSV layout, the two
    // CSV exports and the inventory report's chooser.
    const ReportsHooks& reports = hooks().reports;
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &reports.reportform, &reports.writeresearchreport, &reports.customcsvform, &reports.writedatacsv,
             &reports.writecustomcsv})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    // Accounting's: the eBay fee window, the sales report window (and its unload at the close), the
    // status summary and the PayPal fee window.
    for (const HookBase* hook : std::initializer_list<const HookBase*>{
             &hooks().fees.ebayfeesform, &hooks().fees.salesform,
             &hooks().fees.summaryform, &paypal.paypalform})
        EXPECT_EQ(hook->fills(), 1) << hook->fullName();
    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup")), MsgResult::No);
    window.close();
    setDesktopFolderForTests(QString());
}

} // namespace
