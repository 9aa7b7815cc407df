/*
 * Triggers the option items of the main window's menus and checks that three places agree: the
 * settings in memory, the check marks and the numbered lines of config.cfg. Some choices are
 * written to the file at once and others wait for the next save, so the tests read the file both
 * before and after a restart of the window. Items that ask a question or need something set up
 * first are run under a dialog host that expects the exact messages. The last tests follow the
 * guards of single commands and record the view that is applied when a dialog opens or a page
 * loads.
 */
#include "mainwindow/windowkit.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/version.h"
#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/menucommands.h"
#include "mainwindow/menuoptions.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"
#include "platform/grid.h"

#include <QAction>
#include <QImage>

namespace bm::menuoptions_test {
namespace {

using test::AnsweringHost;
using test::containing;
using test::LoadedWindow;
using test::ScriptedDialogHost;

// Line n (from 1) of config.cfg as written.
QString configLine(int n)
{
    QFile f(configfilepath());
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file>");
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")).value(n - 1);
}

class MenuOptions : public LoadedWindow
{
protected:
    // The action is looked up through the window at each call, so no pointer is kept across a
    // restart().
    QAction* item(const QString& name) const { return window->commandsBinder().menuAction(name); }
    bool checked(const char* name) const { return item(QString::fromLatin1(name))->isChecked(); }
    // QAction::trigger() flips the mark of a checkable action before its handler runs. An item
    // that must stay ticked when chosen again therefore needs its mark put back by the handler.
    void choose(const char* name) { item(QString::fromLatin1(name))->trigger(); }
    // The checked items among these, in their order.
    QStringList checkedOf(const QStringList& names) const
    {
        QStringList out;
        for (const QString& name : names) {
            if (item(name)->isChecked())
                out << name;
        }
        return out;
    }
};

// The position in the list is the number the setting stores: asbid at index 2 is autosortmode 2.
// Reordering the names would break the loops below.
const QStringList kAutoSort = {"asendstatus", "asorta", "asbid", "asdisable", "asortd"};
// Here index 0 is the disabled state, while in the list above asdisable sits at 3. For example,
// statdatedescs at index 4 is defaultfoldersort 4.
const QStringList kFolderSort = {"statussortdisable", "invascs",      "invdescs",        "statdateascs",
                                 "statdatedescs",     "enddatesorts", "enddatesortdescs"};

// The first two checks pin the default marks. After that each choice must leave exactly one mark
// in its group, both in the menu and after the settings are loaded again.
TEST_F(MenuOptions, EachSortItemMovesItsCheckMarkAndPersistsThroughARestart)
{
    EXPECT_EQ(checkedOf(kAutoSort), QStringList{"asendstatus"});
    EXPECT_EQ(checkedOf(kFolderSort), QStringList{"statussortdisable"});
    for (int mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(kAutoSort[mode].toStdString());
        // Mode 0 is already active in the first pass, so that pass also covers choosing the
        // current auto-sort item again, which must keep it.
        item(kAutoSort[mode])->trigger();
        restart();
        EXPECT_EQ(settings().autosortmode, mode);
        EXPECT_EQ(checkedOf(kAutoSort), QStringList{kAutoSort[mode]});
        EXPECT_EQ(configLine(39), QString::number(mode));
    }
    // Index 0 is left for the end, where it is chosen while mode 6 is active, so that going back
    // to the disabled state is a real change.
    for (int mode = 1; mode < 7; ++mode) {
        SCOPED_TRACE(kFolderSort[mode].toStdString());
        item(kFolderSort[mode])->trigger();
        // The restart comes before the file is read because a folder sort choice is not written
        // when it is made.
        restart();
        EXPECT_EQ(settings().defaultfoldersort, mode);
        EXPECT_EQ(checkedOf(kFolderSort), QStringList{kFolderSort[mode]});
        EXPECT_EQ(configLine(81), QString::number(mode));
    }
    choose("statussortdisable");
    restart();
    EXPECT_EQ(settings().defaultfoldersort, 0);
    EXPECT_EQ(checkedOf(kFolderSort), QStringList{"statussortdisable"});
}

// Folder sort and auto-sort treat a repeated choice differently. The folder sort drops back to 0
// with the disable item ticked, while the auto-sort keeps its mode.
TEST_F(MenuOptions, AFolderSortChosenAgainDisablesItAndNothingIsResortedOrSaved)
{
    const QString before = configLine(81);
    Grid& grid = fromgrid();
    grid.setRows(3);
    // The keys stand in descending order, b before a, so an ascending sort on this column would
    // swap them and show up in the last check.
    grid.setText(1, QStringLiteral("Key"), QStringLiteral("b"));
    grid.setText(2, QStringLiteral("Key"), QStringLiteral("a"));
    choose("invascs");
    choose("statdatedescs");
    EXPECT_EQ(settings().defaultfoldersort, 4);
    EXPECT_EQ(checkedOf(kFolderSort), QStringList{"statdatedescs"});
    choose("statdatedescs");
    EXPECT_EQ(settings().defaultfoldersort, 0);
    EXPECT_EQ(checkedOf(kFolderSort), QStringList{"statussortdisable"});
    // Choosing the disable item while it is already ticked must not leave the group without a
    // mark.
    choose("statussortdisable");
    EXPECT_EQ(checkedOf(kFolderSort), QStringList{"statussortdisable"});
    choose("asbid");
    choose("asbid");
    EXPECT_EQ(checkedOf(kAutoSort), QStringList{"asbid"});
    EXPECT_EQ(settings().autosortmode, 2);
    EXPECT_EQ(configLine(81), before) << "saved with the other settings, not at once";
    EXPECT_EQ(grid.text(1, QStringLiteral("Key")), QStringLiteral("b")) << "the shown folder keeps its order";
}

// Each row of the table is tested in two rounds. The first looks at the mark and the file right
// after the choice, the second at the file after a restart, when the choices that were held back
// must be there too.
TEST_F(MenuOptions, EachOptionItemKeepsItsSettingInConfigCfg)
{
    struct Option {
        const char* item;
        // Counted from 1, as configLine expects.
        int line;
        const char* after; // the line's text once chosen
        bool atOnce;
    };
    // The text differs by setting: True or False for some, 1 for showinvmodal and
    // autodownloadfeedback, -1 for dontrelist. The items promotebm, tod and checkupdate start
    // switched on, so choosing them leads to False.
    const Option options[] = {
        {"enablesound", 38, "True", false},
        {"keepsame", 48, "True", false},
        {"promotebm", 47, "False", false},
        {"tod", 89, "False", false},
        {"showinvmodal", 123, "1", false},
        {"dazzlepremium", 92, "True", false},
        {"checkupdate", 53, "False", false},
        {"wallpapercentered", 61, "True", false},
        {"pmheight", 63, "True", true},
        {"pmreceipt", 64, "True", true},
        {"previewprioritylabel", 83, "True", true},
        {"autodownloadfeedback", 82, "1", true},
        {"rememberlastfb", 103, "True", false},
        {"dontrelist", 117, "-1", false},
    };
    // Writes the starting values, so that the lines read below are real ones and not the
    // missing-file marker.
    ASSERT_TRUE(saveconfig());
    AnsweringHost answers; // Yes to "Keep All Data in the Same Folder ?", OK to the ad's message
    for (const Option& o : options) {
        SCOPED_TRACE(o.item);
        // Read anew for each option, because an earlier item that saves at once may have rewritten
        // the file in between.
        const QString before = configLine(o.line);
        // Guards the table itself: if the line already held its final text, the checks below could
        // not tell a change from no change.
        ASSERT_NE(before, QString::fromLatin1(o.after));
        const bool wasChecked = checked(o.item);
        choose(o.item);
        EXPECT_NE(checked(o.item), wasChecked);
        EXPECT_EQ(configLine(o.line), o.atOnce ? QString::fromLatin1(o.after) : before);
    }
    restart();
    for (const Option& o : options) {
        SCOPED_TRACE(o.item);
        EXPECT_EQ(configLine(o.line), QString::fromLatin1(o.after));
    }
    // After the restart the check marks show what was chosen.
    for (const char* on : {"enablesound", "keepsame", "showinvmodal", "dazzlepremium", "wallpapercentered", "pmheight",
                           "pmreceipt", "previewprioritylabel", "autodownloadfeedback", "rememberlastfb", "dontrelist"})
        EXPECT_TRUE(checked(on)) << on;
    for (const char* off : {"promotebm", "tod", "checkupdate"})
        EXPECT_FALSE(checked(off)) << off;
    EXPECT_EQ(settings().showinvoicemodal, 1);
    // This setting is a number whose switched-on value is -1, so a test for 1 would miss it.
    EXPECT_EQ(settings().dontrelistwithoutcredit, -1);
}

// Goes through the three cases in turn: the question refused, the question accepted, and the
// option switched off again.
TEST_F(MenuOptions, KeepSameFolderAnsweredNoStaysOffAndSwitchingOffAsksNothing)
{
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Data Folder Option", "You want to Keep All Data in the Same Folder ?",
                           MsgResult::No);
        choose("keepsame");
    }
    EXPECT_FALSE(settings().keepsamefolder);
    // The trigger has already ticked the item when the question is answered, so a No must take the
    // mark away again as well as leave the setting alone.
    EXPECT_FALSE(checked("keepsame"));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Data Folder Option", "You want to Keep All Data in the Same Folder ?",
                           MsgResult::Yes);
        choose("keepsame");
    }
    EXPECT_TRUE(checked("keepsame"));
    choose("keepsame"); // off: no question
    EXPECT_FALSE(settings().keepsamefolder);
}

// The ad is on at the start, so the first choice switches it off and the second switches it on.
// The messages are queued in that same order.
TEST_F(MenuOptions, HelpBrindlemarkSucceedTellsTheSellerEachTime)
{
    ScriptedDialogHost host;
    host.expectMessage("Support Brindlemark Option", "Ok, no ad will appear at the bottom of your auctions. :-(",
                       MsgResult::Ok);
    host.expectMessage("Support Brindlemark Option",
                       containing(QStringLiteral("Thanks for Supporting Brindlemark! :-)\nA Small Ad will appear")),
                       MsgResult::Ok);
    choose("promotebm");
    EXPECT_FALSE(settings().promotead);
    choose("promotebm");
    EXPECT_TRUE(settings().promotead);
}

// The first three label items can be on together, but the UPS item cannot be on with them. The
// exclusion works in both directions, and the displaced items must be corrected in the file too.
TEST_F(MenuOptions, TheUpsSheetExcludesTheOtherPriorityMailLabelItems)
{
    const QStringList labels = {"pmheight", "pmreceipt", "previewprioritylabel", "printups"};
    choose("pmheight");
    choose("pmreceipt");
    choose("previewprioritylabel");
    choose("printups");
    EXPECT_EQ(checkedOf(labels), QStringList{"printups"});
    EXPECT_EQ(configLine(93), QStringLiteral("True"));
    // Choosing the UPS item must also write the items it switched off: pmheight was saved as True
    // a moment ago and has to read False now.
    EXPECT_EQ(configLine(63), QStringLiteral("False"));
    choose("printups"); // unchecked: nothing saved at once
    EXPECT_FALSE(settings().printups);
    // The setting in memory is already false here while the file still says True, so the two may
    // differ until the next save.
    EXPECT_EQ(configLine(93), QStringLiteral("True"));
    choose("printups");
    choose("previewprioritylabel");
    EXPECT_EQ(checkedOf(labels), QStringList{"previewprioritylabel"});
    // Choosing the preview item switches the UPS item off and saves that, so the line left at True
    // above is corrected.
    EXPECT_EQ(configLine(93), QStringLiteral("False"));
    choose("previewprioritylabel"); // unchecked: the UPS item stays off, still saved
    EXPECT_EQ(configLine(83), QStringLiteral("False"));
}

TEST_F(MenuOptions, NoWallpaperStaysCheckedAndTakesThePictureAway)
{
    const QString picture = test::dataHome() + QStringLiteral("/wood.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    ASSERT_TRUE(image.save(picture, "PNG"));
    // The path is set directly, without the selection dialog. Choosing the centered item below
    // makes the work area take the picture up.
    settings().wallpaperpath = picture;
    choose("wallpapercentered");
    ASSERT_TRUE(WorkArea::current()->hasWallpaper());
    EXPECT_FALSE(checked("nowallp"));
    choose("nowallp");
    // The second choice matters because the trigger unticks an item that is already ticked, so the
    // handler must set the mark again.
    choose("nowallp");
    EXPECT_TRUE(checked("nowallp"));
    EXPECT_TRUE(settings().wallpaperpath.isEmpty());
    EXPECT_FALSE(WorkArea::current()->hasWallpaper());
}

// Refusal and success are told apart by the view. A refused command must leave the browser view
// and the hidden records as they were, while an accepted one must show the records before its
// dialog opens.
TEST_F(MenuOptions, ThePaymentProcessorNeedsThePayPalSignInAndShowsTheFolderFirst)
{
    QStringList calls;
    // The browser view, the record grid taken from the work area (as the inventory takes it).
    g().viewmode = QStringLiteral("BROWSER");
    setviewmode();
    GridView& records = WorkArea::current()->fromgridView();
    // Hidden by hand, so that finding it shown later can be put down to the command.
    records.setVisible(false);
    settings().paypalemail = QStringLiteral("seller@example.com");
    // The email alone is not enough: one missing value of the two already brings up the message.
    settings().paypalpassword.clear();
    {
        ScriptedDialogHost host;
        host.expectMessage("PayPal Information Missing",
                           "You must supply your PayPal email and password to use this feature\n"
                           "Go to File - Setup PayPal Preferences",
                           MsgResult::Ok);
        choose("ppp");
    }
    EXPECT_EQ(test::shownView(), QStringLiteral("BROWSER"));
    EXPECT_TRUE(records.isHidden());
    settings().paypalpassword = QStringLiteral("secret");
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("paypalpaymentsform"), [&](QDialog& d) {
        // Recorded while the dialog is open, so the entry shows the state at that moment and not
        // the state after the command has ended.
        calls << "processor " + test::shownView() + (records.isHidden() ? " without" : " over") + " the records";
        d.reject();
        return d.result();
    });
    // This time the command comes from the toolbar, while the refused attempt came from the menu.
    window->commandsBinder().toolbarAction(commandkeys::PPP)->trigger();
    EXPECT_EQ(calls, QStringList{"processor SPLIT over the records"});
}

// A width of 1234 twips in column 2 serves as a marker in both grids. It must survive a No and be
// gone after a Yes.
TEST_F(MenuOptions, RestoreDefaultColumnWidthsAnsweredNoChangesNoGrid)
{
    Grid& grid = fromgrid();
    grid.setColWidth(2, Twips(1234));
    Grid& inventory = inventorygrid();
    // Column 2 has to exist before its width is set, so a narrower grid stops the test here.
    ASSERT_GT(inventory.Cols(), 2);
    inventory.setColWidth(2, Twips(1234));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Defaults", "Restore Default Column Widths ?", MsgResult::No);
        choose("restoredefaultcolwidths");
    }
    EXPECT_EQ(grid.ColWidth(2), Twips(1234));
    EXPECT_EQ(inventory.ColWidth(2), Twips(1234));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Defaults", "Restore Default Column Widths ?", MsgResult::Yes);
        choose("restoredefaultcolwidths");
    }
    // The check asks for a width other than the marker, not for a certain default, so it relies on
    // the default of column 2 not being 1234 twips.
    EXPECT_NE(grid.ColWidth(2), Twips(1234));
    EXPECT_NE(inventory.ColWidth(2), Twips(1234));
}

TEST_F(MenuOptions, ItemsWithStepsOfTheirOwnKeepTheirGuards)
{
    QStringList calls;
    {
        ScriptedDialogHost host;
        g().viewmode = QStringLiteral("GRID");
        host.expectMessage("Browser Not Visible", "Browser Must be Visible To Search. Change View Mode", MsgResult::Ok);
        choose("searchbrowser");
        g().viewmode = QStringLiteral("SPLIT");
        // An input of std::nullopt stands for a cancelled box. In the split view the search gets
        // as far as this box, while the grid view stopped at the message.
        host.expectInput("Search WebBrowser Document", std::nullopt); // the pane's own find, cancelled
        choose("searchbrowser");
        host.expectMessage("eBay Mail Log", "No Log File Present", MsgResult::Ok);
        choose("viewemaillog");
        host.expectMessage("Confirm Download Feedback", "Download Feedback Received ?", MsgResult::No);
        choose("fbr");
        choose("iupd"); // nothing selected: nothing asked
    }
    // Help pages: the grid view becomes the split view; the discussion board always applies the
    // browser view. What the pane is asked to load is recorded with the view then applied; a page
    // shown before keeps a view change from loading the start page.
    // Shown means come in whole: a page still loading when the next navigation cancels it leaves
    // the pane with no address, and the next view change would load the start page.
    ASSERT_TRUE(WorkArea::current()->WebBrowser().navigateAndWait(vendorsite() + QStringLiteral("/index.htm"), 30000));
    // Connected after the first page has come in, so that load is not recorded. mid(1) drops the
    // leading slash, which turns /Help/help.htm into Help/help.htm.
    QObject::connect(&WorkArea::current()->WebBrowser(), &Browser::BeforeNavigate, window.get(),
                     [&](const QUrl& url) { calls << g().viewmode + " " + url.path().mid(1); });
    g().viewmode = QStringLiteral("GRID");
    choose("helpcontents");
    g().viewmode = QStringLiteral("BROWSER");
    choose("helpcontents");
    choose("userdb");
    choose("vnews");
    // The whole list is compared, so an extra load of the start page during a view change would
    // fail the test as well as a wrong order.
    EXPECT_EQ(calls, (QStringList{"SPLIT Help/help.htm", "BROWSER Help/help.htm",
                                  "BROWSER cgi-bin/yabb/YaBB.cgi", "BROWSER news.htm"}))
        << calls.join(QLatin1Char('|')).toStdString();
    {
        ScriptedDialogHost host;
        // Matches a part of the message built from the program's version constant, so a new
        // version number needs no change here.
        host.expectMessage("About Brindlemark", containing(QStringLiteral("      Brindlemark Version ") + kProgramVersion.toString()),
                           MsgResult::Ok);
        choose("aboutbrind");
    }
}

} // namespace
} // namespace bm::menuoptions_test
