/*
 * Compares the live menu bar with a written-out table and checks that menu items, toolbar buttons
 * and the command table fit together. The same key leads through the binder to a QAction and
 * through the command table to a procedure name and the code to run, and the tests follow both
 * ways. The menus are flattened into the row format of the expected table, so a change of place,
 * caption or shortcut shows up as one differing row. Further tests run the commands themselves,
 * watch that they do not go through hooks, and check tips, check marks and what a screen reader is
 * told.
 */
#include "mainwindow/windowkit.h"

#include "core/commandtable.h"
#include "core/configfile.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/mainwindowcommands.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"
#include "platform/grid.h"

#include <QAccessible>
#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolTip>

#include <map>
#include <set>

namespace bm::menutable_test {
namespace {

using test::AnsweringHost;
using test::LoadedWindow;

// The menu bar as the seller sees it: per top menu, depth first, "level|name|caption|shortcut";
// a separator is "level|-", a submenu "level|name|caption|>". Captions keep their trailing blanks.
const char* const kMenuBar[] = {
    "Filemain|1|filesetup|&Setup|>",
    "Filemain|2|setupuserid|&UserID and Password|",
    "Filemain|2|setupprinter|&Printer - Label Setup|",
    "Filemain|2|internetaccess|&Internet Access Settings|",
    "Filemain|2|ebayrefresh|&eBay Refresh Preferences|",
    "Filemain|2|setupftp|&FTP Setup|",
    "Filemain|2|keepsame|&Keep Data in Same Folder|",
    "Filemain|2|promotebm|&Help Brindlemark Succeed|",
    "Filemain|2|enteraddress|Enter Your &Address (Seller's Address)|",
    "Filemain|2|setupinvoice|I&nvoice Preferences|",
    "Filemain|2|defaultcharges|&Default Charges|",
    "Filemain|2|emailprefs|E&mail Preferences|",
    "Filemain|2|paypalsetup|PayPal Preferences|",
    "Filemain|2|enablesound|&Sound Enabled|",
    "Filemain|2|configloi|Configure <LISTOFITEMS> Code|",
    "Filemain|2|statfolderorder|Reorder Status Folders|",
    "Filemain|2|tod|Enable &Tip of the Day Feature|",
    "Filemain|2|showinvmodal|Show Invoice Form Modally|",
    "Filemain|2|dazzlepremium|Dazzle Premium Service|",
    "Filemain|2|autosort|Auto-Sort|>",
    "Filemain|3|asendstatus|by End Status|",
    "Filemain|3|asenddate|by Auction End Date|>",
    "Filemain|4|asorta|Ascending Order |",
    "Filemain|4|asortd|Descending Order|",
    "Filemain|3|asbid|by Current Bid|",
    "Filemain|3|asdisable|Disable Auto-Sort|",
    "Filemain|3|-",
    "Filemain|3|statusfoldersort|Status Folders|>",
    "Filemain|4|invnums|Sort by Invoice Number|>",
    "Filemain|5|invascs|Ascending Order|",
    "Filemain|5|invdescs|Descending Order|",
    "Filemain|4|statusdates|Sort by Status Date|>",
    "Filemain|5|statdateascs|Ascending Order|",
    "Filemain|5|statdatedescs|Descending Order|",
    "Filemain|4|statusenddates|Sort by Auction End Date|>",
    "Filemain|5|enddatesorts|Ascending Order|",
    "Filemain|5|enddatesortdescs|Descending Order|",
    "Filemain|4|statussortdisable|Disable Status Sorting|",
    "Filemain|2|restoredefaultcolwidths|Restore Default Column &Widths|",
    "Filemain|2|wmain|&Wallpaper|>",
    "Filemain|3|wallpapersel|&Select Wallpaper|",
    "Filemain|3|wallpapercentered|&Centered|",
    "Filemain|3|nowallp|&No WallPaper|",
    "Filemain|2|pmwl|Priority Mail Web Label Preferences|>",
    "Filemain|3|pmheight|Reduce Label Height by 20% |",
    "Filemain|3|pmreceipt|Do Not Include Receipt Portion|",
    "Filemain|3|previewprioritylabel|Preview Label before Printing|",
    "Filemain|3|printups|Print to UPS Label Sheet (2 per sheet)|",
    "Filemain|2|-",
    "Filemain|2|checkupdate|Check for Updates Automatically|",
    "Filemain|2|-",
    "Filemain|1|-",
    "Filemain|1|refr|Refresh &Data|F2",
    "Filemain|1|undoit|Undo Last Refresh|",
    "Filemain|1|-",
    "Filemain|1|quickprintmain|&Quick Print|>",
    "Filemain|2|quickpriority|&Priority Mail Label|",
    "Filemain|2|quickavery|&Avery Label|",
    "Filemain|2|printreturnaddy|&Sheet of Return Address Labels|",
    "Filemain|1|-",
    "Filemain|1|backupmain|&Backup|>",
    "Filemain|2|backdata|&Data Folders and Posting Inventory|",
    "Filemain|2|backaddress|&Address Info|",
    "Filemain|1|restoremain|&Restore|>",
    "Filemain|2|restoredata|&Data Folders and Posting Inventory|",
    "Filemain|2|restoreaddress|&Address Info|",
    "Filemain|1|-",
    "Filemain|1|archivedata|&Archive Data|",
    "Filemain|1|-",
    "Filemain|1|retrievefeedback|Retrieve &Feedback|>",
    "Filemain|2|fbr|Retrieve Feedback &Received|",
    "Filemain|2|fbl|Retrieve Feedback &Left|",
    "Filemain|2|autodownloadfeedback|Auto Download Feedback after Refreshing Data|",
    "Filemain|2|rememberlastfb|Remember Last Feedback Received|",
    "Filemain|1|-",
    "Filemain|1|createmailinglist|&Update Mailing List|",
    "Filemain|1|-",
    "Filemain|1|delitems|&Delete Selected Items|",
    "Filemain|1|-",
    "Filemain|1|printstuff|&Print|>",
    "Filemain|2|printweb|&WebBrowser Document|Ctrl+P",
    "Filemain|2|printselectedstuff|&Selected Items (WorkSheet)|Ctrl+S",
    "Filemain|2|-",
    "Filemain|2|printaveryselected|&Avery Label for Selected Items|",
    "Filemain|2|printinvsel|&Invoice for Selected Items|",
    "Filemain|1|searchbrowser|Search &WebBrowser Document|",
    "Filemain|1|-",
    "Filemain|1|cebyinv|Create &eBay Invoice|F12",
    "Filemain|1|createinv|Create I&nvoice for Non-eBay Sale|",
    "Filemain|1|-",
    "Filemain|1|calcsh|&Calculate USPS Shipping Charge|",
    "Filemain|1|-",
    "Filemain|1|wcsv|Write to CSV File|>",
    "Filemain|2|wsv|Write Selected Items to addressbook.csv |Ctrl+A",
    "Filemain|2|wsvd|Write Selected Items to data.csv  |",
    "Filemain|2|wcustomcsv|Write Selected Items to custom.csv|",
    "Filemain|2|-",
    "Filemain|2|definecsv|Define Custom CSV Layout|",
    "Filemain|2|-",
    "Filemain|2|wsvhelp|&Help|",
    "Filemain|1|-",
    "Filemain|1|fileclose|&Close|",
    "editmain|1|editstatus|S&tatus Folders (Add/Remove)|",
    "editmain|1|editformltr|&FormLetters|",
    "editmain|1|-",
    "editmain|1|search|&Search Database|F5",
    "editmain|1|-",
    "editmain|1|manualadd|&Manually Add Item(s) by Item Number|",
    "editmain|1|-",
    "editmain|1|refreshselect|Re&fresh Selected Items|",
    "editmain|1|-",
    "editmain|1|leavefeed|&Leave Feedback for Selected Item(s)|",
    "editmain|1|-",
    "editmain|1|rel|&ReList|>",
    "editmain|2|relistwithchanges|Relist Current Item and Make Changes|",
    "editmain|2|relistnoprompting|Relist Selected Items Without Making Changes|Ctrl+R",
    "editmain|2|dontrelist|Do Not Relist if ReList Credit Not Available|",
    "editmain|2|-",
    "editmain|2|rpsi|Re-Post Selected Items|",
    "editmain|1|-",
    "editmain|1|adde|Add Selected Items to &Existing Invoice|",
    "editmain|1|ritemz|Remove Selected Items from Invoice|",
    "editmain|1|citemz|Combine Selected Invoices into One Invoice|",
    "editmain|1|void|&Void Invoice|",
    "reportsmain|1|feemain|&Fees|>",
    "reportsmain|2|ebayfees|&eBay Fees|",
    "reportsmain|2|paypalfees|&PayPal Fees|",
    "reportsmain|1|salesreport|&Sales|",
    "reportsmain|1|-",
    "reportsmain|1|anal|&Report Tool|F9",
    "reportsmain|1|-",
    "reportsmain|1|showsummary|S&tatus Summary|F3",
    "reportsmain|1|-",
    "reportsmain|1|htmlreport|&HTML Table for Selected Items|",
    "reportsmain|1|-",
    "reportsmain|1|csl|&Create Shipping List|",
    "special|1|ppp|&PayPal Payments Processor|F11",
    "special|1|-",
    "special|1|bidhist|&Make Second Chance Offers|",
    "special|1|-",
    "special|1|vdc|View Dispute Console|",
    "special|1|iupd|Initiate UnPaid Dispute for Selected Item|",
    "special|1|-",
    "special|1|endselecteditem|&End Auction and Cancel All Bids for Selected Auctions|",
    "special|1|cancelbidonitem|C&ancel High Bidder's Bid on Selected Auctions|",
    "special|1|-",
    "special|1|addtoblocked|&Blocked Bidder List|",
    "special|1|-",
    "special|1|viewemaillog|View eBay Email &Log|",
    "helpmain|1|helpcontents|&Help Contents|F1",
    "helpmain|1|-",
    "helpmain|1|aboutbrind|&About Brindle Mark|",
    "helpmain|1|-",
    "helpmain|1|userdb|&Discussion Board|",
    "helpmain|1|-",
    "helpmain|1|sbug|&Submit Bug Report|",
    "helpmain|1|-",
    "helpmain|1|vnews|&News Page|",
    "networkmain|1|impnetdat|&Import Network Data|",
    "networkmain|1|expnetdat|&Export Network Data|",
    "networkmain|1|netset|&Setup|",
};

// Appends one row per action, with a submenu's own row ahead of the rows of its items, which are
// one level deeper. The Setup submenu gives "Filemain|1|filesetup|&Setup|>", and its first item
// follows as "Filemain|2|setupuserid|&UserID and Password|".
void flatten(const QString& top, const QMenu& menu, int level, QStringList& out)
{
    for (QAction* action : menu.actions()) {
        const QString prefix = top + QLatin1Char('|') + QString::number(level) + QLatin1Char('|');
        // A separator has neither name nor caption in the table, so it is handled first and gives
        // a short row such as "Filemain|1|-".
        if (action->isSeparator()) {
            out.append(prefix + QLatin1Char('-'));
        } else if (QMenu* sub = action->menu()) {
            // The name comes from the QMenu, not from the action that opens it, so the menu object
            // has to carry the key as its object name.
            out.append(prefix + sub->objectName() + QLatin1Char('|') + action->text() + QStringLiteral("|>"));
            flatten(top, *sub, level + 1, out);
        } else {
            // toString() gives the portable form of the shortcut, such as Ctrl+P. Without a
            // shortcut it is empty and the row ends in a bar, as many rows of the table do.
            out.append(prefix + action->objectName() + QLatin1Char('|') + action->text() + QLatin1Char('|')
                       + action->shortcut().toString());
        }
    }
}

using MenuTable = LoadedWindow;

// A new, moved or renamed menu item needs the same change in kMenuBar, in the same position,
// because the rows are compared by index.
TEST_F(MenuTable, TheMenuBarHoldsEveryItemInItsPlaceWithItsCaptionAndShortcut)
{
    const CommandsBinder& binder = window->commandsBinder();
    QStringList shown;
    // In the order of topMenuKeys(), since both are read with the same index. A further top menu
    // needs its caption added here.
    const QStringList captions = {"&File", "&Edit", "&Reports", "&Special", "&Help", "&Network"};
    for (int i = 0; i < topMenuKeys().size(); ++i) {
        QAction* top = binder.menuAction(topMenuKeys()[i]);
        // Stops the test before the null action would be used in the next lines.
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->text(), captions[i]);
        flatten(topMenuKeys()[i], *top->menu(), 1, shown);
    }
    QStringList expected;
    for (const char* row : kMenuBar)
        expected.append(QString::fromUtf8(row));
    // The sizes are asserted first because the loop indexes both lists by the expected size and
    // would run past the end of a shorter one.
    ASSERT_EQ(shown.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(shown[i].toStdString(), expected[i].toStdString());

    // At creation "&No WallPaper" is checked; "Check for Updates Automatically" follows its setting.
    EXPECT_TRUE(binder.menuAction(QStringLiteral("nowallp"))->isChecked());
    EXPECT_TRUE(binder.menuAction(QStringLiteral("checkupdate"))->isChecked());
}

// Works in two passes. The first covers the keys of the whole table and looks at how they are
// wired, the second runs the main window's own commands one after the other in the same window.
TEST_F(MenuTable, EveryCommandReachesItsProcedure)
{
    CommandsBinder& binder = window->commandsBinder();
    CommandTable& table = commandtable();

    // Every command has its control, and none ends in a hook: the main window links every owner.
    for (const QString& key : table.keys()) {
        SCOPED_TRACE(key.toStdString());
        const Command& command = table.command(key);
        // A command may sit in the menus, on the toolbar or in both. The menu is asked first, and
        // the toolbar supplies the action when the menu has none.
        QAction* action = binder.menuAction(key) ? binder.menuAction(key) : binder.toolbarAction(key);
        ASSERT_NE(action, nullptr) << "a command without a control";
        // A command that still ended in a hook would carry the hook's full name as its procedure,
        // so each hook's name is compared with it.
        for (const HookBase* hook : hooks().all())
            EXPECT_NE(QString::fromStdString(hook->fullName()), command.procedure) << "ends in a hook";
    }

    // Every command runs to its end (their effects have tests of their own);
    // closing the window is left out, and so is the browser pane's sign-in to eBay (Sign In, View
    // Dispute Console): it waits for eBay's pages, which its own tests serve.
    for (const QString& key : table.keysOf(kMainWindowCommands)) {
        // These keys are passed over by name, so a new command that closes the window or waits for
        // an outside page has to be added here or the loop would not get through.
        if (key == QLatin1String("fileclose") || key == commandkeys::Close || key == QLatin1String("internetaccess")
            || key == commandkeys::Signin || key == QLatin1String("vdc"))
            continue;
        SCOPED_TRACE(key.toStdString());
        // A fresh host for each command answers its dialogs, so none is left waiting for a user.
        // With No as the answer, a command that asks before acting is declined and still has to
        // come back as Ran.
        AnsweringHost answers;
        answers.answer = MsgResult::No;
        EXPECT_EQ(table.run(key), CommandResult::Ran);
        // If a command has left auto refresh on, Stop is run before the next key, so that the
        // refresh does not reach into the commands that follow.
        if (g().autorefreshon)
            table.run(commandkeys::Stop);
    }
}

// A command whose owner the main window links calls it, and names that function as its procedure:
// the hooks these commands once ended in are not asked.
TEST_F(MenuTable, ACommandCallsItsOwnerDirectlyAndNamesItAsItsProcedure)
{
    // Pairs of a command key and the procedure name the table must give for it. Not all keys have
    // a row in the menu bar: Invoice and the view keys are missing there. The three view keys
    // share one procedure.
    const struct { const char* key; const char* procedure; } cases[] = {
        {"defaultcharges", "showdefaultsform"}, {"restoredata", "restoredata"},
        {"fbr", "fbr_Click"}, {"editformltr", "editformletter"},
        {"helpcontents", "helpcontents_Click"}, {"userdb", "userdb_Click"},
        {"sbug", "sbug_Click"}, {"vnews", "vnews_Click"},
        {"Invoice", "showinvoices"}, {"View Mode", "viewmodecommand"},
        {"BrowserView", "chooseviewmode"}, {"GridView", "chooseviewmode"}, {"SplitView", "chooseviewmode"},
    };
    QStringList asked;
    QStringList loaded;
    // Notes the path of each page the browser pane is about to load. It is the evidence that the
    // help, board, bug report and news commands reach the pane without the navigate hook.
    QObject::connect(&WorkArea::current()->WebBrowser(), &Browser::BeforeNavigate, window.get(),
                     [&](const QUrl& url) { loaded << url.path(); });
    Hooks& h = hooks();
    // The replacements do nothing but note that they were asked. A command that still went through
    // one of them would leave its name in the list, which has to stay empty.
    h.invoice.showinvoices.replaceForTests([&] { asked << "showinvoices"; });
    h.archive.restoredata.replaceForTests([&] { asked << "restoredata"; });
    h.mainwindow.navigate.replaceForTests([&](const QString&) { asked << "navigate"; });
    CommandTable& table = commandtable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(table.command(key).procedure, QString::fromUtf8(c.procedure));
        AnsweringHost answers;
        answers.answer = MsgResult::No;
        // Set again for each case, because the view commands in the table can change it for the
        // cases after them.
        g().viewmode = QStringLiteral("SPLIT");
        EXPECT_EQ(table.run(key), CommandResult::Ran);
    }
    EXPECT_EQ(asked, QStringList());
    // Checks that each page is among those loaded. Order and further loads are left open, since a
    // view change may load a page of its own.
    for (const char* page : {"/Help/help.htm", "/cgi-bin/yabb/YaBB.cgi", "/support.asp", "/news.htm"})
        EXPECT_TRUE(loaded.contains(QLatin1String(page))) << page;
}

// Sends the tip event straight to the widget, so the test does not depend on the real pointer or
// on the delay before a tip appears.
TEST_F(MenuTable, AButtonShowsItsTipWhenThePointerRestsOnItAndAMenuItemNone)
{
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    CommandsBinder& binder = window->commandsBinder();
    // The tip the widget shows for the pointer resting at `at`. A tip being hidden lingers a moment,
    // so a marker tip stands before: still there, the widget showed none.
    const auto tipAt = [](QWidget& widget, const QPoint& at) {
        const QString marker = QStringLiteral("(no tip)");
        QToolTip::showText(widget.mapToGlobal(at), marker, &widget);
        // The event carries the same point twice, in the widget's own coordinates and in screen
        // coordinates. Widgets look up what lies under the pointer by the first and place the tip
        // by the second.
        QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
        QCoreApplication::sendEvent(&widget, &help);
        // A marker still in place is turned into an empty string, so callers can compare with the
        // expected tip or with nothing.
        return QToolTip::text() == marker ? QString() : QToolTip::text();
    };

    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    QAction* close = binder.toolbarAction(commandkeys::Close);
    // An action has no geometry of its own, so the event goes to the button that the toolbar made
    // for it. The point (3,3) lies just inside the button's corner.
    EXPECT_EQ(tipAt(*toolbar->widgetForAction(close), QPoint(3, 3)), QStringLiteral("Close"));

    QMenu* file = binder.menuAction(QStringLiteral("Filemain"))->menu();
    // popup() returns at once, unlike exec(), so the test goes on while the menu stays open.
    file->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    QAction* undo = binder.menuAction(QStringLiteral("undoit"));
    // An enabled item is needed here, so that a missing tip cannot be put down to the item being
    // greyed out.
    ASSERT_TRUE(undo->isEnabled());
    EXPECT_EQ(tipAt(*file, file->actionGeometry(undo).center()), QString());
    // Closed by hand, so that the open popup does not hold on to mouse and keyboard afterwards.
    file->close();
}

// An item must be checkable in both states. One that became a toggle just while ticked would look
// like a plain command when it is off.
TEST_F(MenuTable, ItemsThatCarryACheckMarkAreTogglesWhetherTickedOrNot)
{
    CommandsBinder& binder = window->commandsBinder();
    QStringList marked{QStringLiteral("nowallp")};
    // The names come from the function that supplies the option marks, so an option added there is
    // tested without a change here. The wallpaper item is put in by hand.
    for (const MenuCheck& check : optionmenuchecks(settings()))
        marked.append(check.item);
    for (const QString& name : marked) {
        SCOPED_TRACE(name.toStdString());
        QAction* item = binder.menuAction(name);
        ASSERT_NE(item, nullptr);
        // Ticked comes first and unticked second, so the second round catches an item that loses
        // its checkable state together with its mark.
        for (const bool ticked : {true, false}) {
            // The mark is set in the shared window state and read from the action, which also
            // tests that the one reaches the other.
            windowstate().menus.setChecked(name, ticked);
            EXPECT_TRUE(item->isCheckable());
            EXPECT_EQ(item->isChecked(), ticked);
        }
    }
    // An item that carries no mark is no toggle.
    for (const char* name : {"refr", "undoit", "delitems"})
        EXPECT_FALSE(binder.menuAction(QLatin1String(name))->isCheckable()) << name;

    // A screen reader hears the unticked option as a toggle that is off.
    QMenu* file = binder.menuAction(QStringLiteral("Filemain"))->menu();
    QMenu* setup = binder.menuAction(QStringLiteral("filesetup"))->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_NE(setup, nullptr);
    // The loop above set marks alone. Here the setting itself is put to off, so the state read
    // below is known whatever the default is.
    setSetting(&Settings::soundenabled, false);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(setup);
    ASSERT_NE(menu, nullptr);
    // The accessible menu numbers its children like the menu's action list, with separators
    // counted, so the action's index there finds the matching child.
    const int index = static_cast<int>(setup->actions().indexOf(binder.menuAction(QStringLiteral("enablesound"))));
    QAccessibleInterface* sound = menu->child(index);
    ASSERT_NE(sound, nullptr);
    // The accessible name leaves out the ampersand that marks the access key, so "&Sound Enabled"
    // is read as "Sound Enabled".
    EXPECT_EQ(sound->text(QAccessible::Name), QStringLiteral("Sound Enabled"));
    // Both flags are needed: checkable tells the reader that this is a toggle, and checked being
    // false tells that it is off.
    EXPECT_TRUE(sound->state().checkable);
    EXPECT_FALSE(sound->state().checked);
}

} // namespace
} // namespace bm::menutable_test
