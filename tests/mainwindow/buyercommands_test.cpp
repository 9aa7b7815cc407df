/*
 * Drives the assembled main window with scripted clicks and keys, then checks the files and grids
 * its commands leave behind. The fixture shows and activates the window first, because the key
 * presses need the focus. Each test fills the folder grid through record(), selects rows and
 * starts a command from a menu. Dialogs are answered by handlers queued on a ScriptedDialogHost
 * before the action that opens them, and the outcome is read back from the saved list, the
 * clipboard or the written file.
 */
#include "mainwindow/windowkit.h"

#include "buyers/addressexport.h"
#include "buyers/blockedbidders.h"
#include "buyers/buyerfiles.h"
#include "buyers/mailinglist.h"
#include "platform/desktop.h"
#include "platform/tablefile.h"
#include "support/desktopopener.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace bm::buyercommands_test {
namespace {

using test::LoadedWindow;
using test::ScriptedDialogHost;
using test::TextMatch;

// The blocked bidders, the address CSV and the mailing list as the seller reaches them on the
// assembled main window: menu items with the mouse, the list window with mouse and keys.
class BuyerCommands : public LoadedWindow
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the lines below already use the window.
        LoadedWindow::SetUp();
        window->resize(1000, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The list of opened addresses is shared by the whole test program. The mailing list test
        // waits for it to be non-empty, so an address left from before would end that wait too
        // early.
        test::openedUrls().clear();
    }
    // Adds one record at the bottom of the shown folder and returns its grid row for
    // setSelectedRows(). Row 0 is the heading, so a grid with only that row grows from 1 to 2 rows
    // and the record is row 1.
    static int record(const char* userid, const char* email)
    {
        Grid& grid = fromgrid();
        grid.setRows(grid.Rows() + 1);
        const int row = grid.Rows() - 1;
        grid.setText(row, u"UserID", QString::fromUtf8(userid));
        grid.setText(row, u"Email", QString::fromUtf8(email));
        grid.setText(row, u"Invoice #", QStringLiteral("1001"));
        grid.setText(row, u"Description", QStringLiteral("Brass Lamp"));
        grid.setText(row, u"Ship Via", QStringLiteral("UPS"));
        return row;
    }
    // A failed ASSERT here leaves only this helper; the test that called it goes on, with the
    // failure recorded.
    static void clickTool(QWidget& d, const char* key)
    {
        auto* bar = d.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        QAction* action = bar->findChild<QAction*>(QString::fromLatin1(key));
        ASSERT_NE(action, nullptr) << key;
        QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
    }
};

TEST_F(BuyerCommands, TheBlockedBidderListOpensWithTheSelectedBuyersToAddAndKeepsWhatTheSellerDid)
{
    const int first = record("x1", "x1@example.com");
    const int second = record("x2", "x2@example.com");
    const int third = record("X1", "x1@example.com");
    // "X1" differs from "x1" only in case, so three selected rows are expected to give just two
    // names, "x1,x2".
    fromgrid().setSelectedRows({first, second, third});
    // One entry is on disk beforehand, so the window opens with something to remove.
    Grid saved;
    initblockedgrid(saved);
    saved.AddItem({QStringLiteral("old_one"), QStringLiteral("Jan-02-2026"), QString()});
    saveblockedbidders(saved);

    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("blockedbidderform"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Blocked Bidders"));
        // Mouse and key events need a window that is really on the screen, so the handler shows
        // the dialog and waits for it.
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        // "Add User" offers the selected buyers.
        host.expectDialog(QStringLiteral("inputform"), [](QDialog& input) {
            EXPECT_EQ(input.windowTitle(), QStringLiteral("Add to Blocked Bidder List"));
            EXPECT_EQ(test::control<QGroupBox>(input, "Frame1").title(), QStringLiteral("Enter UserID of user(s) to block"));
            EXPECT_EQ(test::control<QLineEdit>(input, "Text1").text(), QStringLiteral("x1,x2"));
            test::control<QPushButton>(input, "Command1").click();
            return input.result();
        });
        // The input box opens inside this click, so its handler had to be queued before it.
        clickTool(d, "Add");
        auto& view = test::control<GridView>(d, "blockedgrid");
        EXPECT_TRUE(view.hasFocus());
        // The reason typed at once into the last one's cell.
        // The first key opens the cell's editor, which takes the following ones, as the keyboard
        // sends them to whatever has the focus.
        QTest::keyClick(&view, Qt::Key_S);
        // The "s" before and these keys together make "shill bids", the reason expected in the
        // saved list below.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hill bids"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The first entry selected with the mouse and removed with DEL.
        host.expectMessage("Confirm Remove Blocked Bidders", "Remove Selected Users from Blocked Bidder List ?",
                           MsgResult::Yes);
        // The entry from the saved file stands above the two just added, so model row 0 is
        // "old_one".
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(0, 0)).center());
        QTest::keyClick(&view, Qt::Key_Delete);
        clickTool(d, "Close");
        return d.result();
    });
    // The Special menu opened with its key (Alt+S), its item clicked with the mouse.
    QAction* item = window->commandsBinder().menuAction(QStringLiteral("addtoblocked"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    QMenu* special = nullptr;
    // An action can be attached to widgets other than menus; the first QMenu among them is taken.
    for (QObject* o : item->associatedObjects())
        special = special ? special : qobject_cast<QMenu*>(o);
    ASSERT_NE(special, nullptr);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(test::waitFor([&] { return special->isVisible(); }, 5000));
    QTest::mouseClick(special, Qt::LeftButton, {}, special->actionGeometry(item).center());
    ASSERT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
    EXPECT_EQ(clipboardText(), QStringLiteral("x1,x2"));
    Grid after;
    initblockedgrid(after);
    // The heading plus two entries: "old_one" is gone, and the repeated "X1" added no row of its
    // own.
    ASSERT_EQ(after.Rows(), 3);
    EXPECT_EQ(after.TextMatrix(1, 0), QStringLiteral("x1"));
    EXPECT_EQ(after.TextMatrix(2, 0), QStringLiteral("x2"));
    EXPECT_EQ(after.TextMatrix(2, 2), QStringLiteral("shill bids"));
}

TEST_F(BuyerCommands, TheAddressCsvAndTheMailingListComeFromTheFileMenu)
{
    // The CSV line needs a postal address for the user, so one is stored under the same UserID
    // before the record is made.
    addressmagic(QStringLiteral("ann_lee"), QStringLiteral("Ann Lee\r\n1 Main St\r\nDover, DE 19901"), true);
    const int row = record("ann_lee", "ann@example.com");
    record("bob", "bob@example.com");
    fromgrid().setSelectedRows({row});
    chooseByMouse("wsv");
    ASSERT_TRUE(test::waitFor([] { return QFile::exists(addressbookpath()); }, 5000));
    // The single name line "Ann Lee" comes out as two quoted fields, first name and last name.
    EXPECT_TRUE(readWholeFile(addressbookpath()).startsWith("\"Ann\",\"Lee\""));

    ScriptedDialogHost host;
    host.expectMessage("Confirm Update Mailing List", "Update Mailing List ?", MsgResult::Yes);
    chooseByMouse("createmailinglist");
    ASSERT_TRUE(test::waitFor([] { return !test::openedUrls().empty(); }, 5000));
    // Only ann's row is selected, yet bob is in the list too: the mailing list takes the folder's
    // records, not the selection.
    EXPECT_EQ(readWholeFile(mailinglistpath()), QByteArray("ann@example.com\r\nbob@example.com\r\n"));
}

} // namespace
} // namespace bm::buyercommands_test
