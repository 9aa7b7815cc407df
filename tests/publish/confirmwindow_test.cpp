/*
 * Drives the posting confirmation window and the trouble window through a scripted dialog host, so
 * no real dialog waits for a user. The fixture writes a page full of scripts, handlers and frames
 * to the troubleshooting dump, and the windows are then opened on such a dump. Inside the host's
 * callback each test inspects the HTML shown and, for the confirmation window, clicks buttons. The
 * outcome is read afterwards from the shared posting state and from the file that keeps the
 * window's place. Expected messages must be scripted before the window opens, because the clicks
 * that raise them happen while it is being shown.
 */
#include "postingkit.h"

#include "support/controls.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include "core/appfolders.h"
#include "platform/tablefile.h"
#include "publish/ui/confirmform.h"
#include "publish/ui/showerrorform.h"
#include "web/netform.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace bm::confirmwindow_test {

using test::ScriptedDialogHost;

// eBay's review page with every kind of active content, in the letter cases pages use.
const QString kHostilePage = QStringLiteral(
    "<HTML><BODY ONLOAD=\"steal()\"><SCRIPT>steal()</SCRIPT><p>Brass Lamp</p><ScRiPt src=x.js></ScRiPt>"
    "<IFRAME SRC=\"http://evil.example/\"></IFRAME><img src=a.jpg OnError=\"steal()\">"
    "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0;url=http://evil.example/\"><OBJECT data=x.swf></OBJECT>"
    "<a href=\"JavaScript:steal()\">edit</a></BODY></HTML>");

class ConfirmWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g().apppath = applicationfolder();
        makefolders();
        TroubleshootingDump(QStringLiteral("Post_Part6.htm"), kHostilePage);
    }
    static void expectDefused(const QString& shown)
    {
        // Checked first, because an empty page would pass every check below without showing that
        // the listing text survives.
        EXPECT_TRUE(shown.contains(QLatin1String("Brass Lamp")));
        // The word steal stands for the handlers and script bodies together, so it catches code
        // left behind after its tag was removed. The search ignores letter case because the page
        // mixes it, as in ScRiPt and OnError.
        for (const char* active : {"script", "steal", "iframe", "onerror", "onload", "refresh", "object", "javascript:"})
            EXPECT_FALSE(shown.contains(QLatin1String(active), Qt::CaseInsensitive)) << active;
    }
    static void click(postconfirmform& window, const char* key)
    {
        // Actions are looked up by object name, not by caption, so key is Post where the button
        // reads Post Auction.
        auto* toolbar = window.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        QAction* action = toolbar->findChild<QAction*>(QLatin1String(key));
        // A fatal assertion leaves only this helper; the calling test goes on and fails at its own
        // later checks.
        ASSERT_NE(action, nullptr) << key;
        // The click lands on the button the toolbar made for the action, which is the way a user
        // reaches it.
        QWidget* button = toolbar->widgetForAction(action);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(ConfirmWindow, ShowsEbaysReviewWithoutActiveContentAndPostsOnlyAfterYes)
{
    // The posting state is shared, so an address set elsewhere would enable Preview and break the
    // check on it below.
    postingg().postpreviewurl.clear();
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("postconfirmform"), [](QDialog& d) {
        // The cast is unchecked and relies on the scripted name belonging to a window of this
        // class.
        auto& window = static_cast<postconfirmform&>(d);
        // The window has to be visible here, or the check after the answer No could not tell a
        // window kept open from one never shown.
        window.show();
        expectDefused(window.shownhtml());
        EXPECT_EQ(window.panel1(),
                  QStringLiteral("Review Auction and Click Post Auction to Post it or Click Cancel to Abort Post"));
        auto* toolbar = window.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        EXPECT_FALSE(toolbar->findChild<QAction*>(QStringLiteral("Preview"))->isEnabled()) << "no preview address";
        EXPECT_EQ(toolbar->findChild<QAction*>(QStringLiteral("Post"))->text(), QStringLiteral("Post Auction"));
        EXPECT_EQ(toolbar->findChild<QAction*>(QStringLiteral("Cancel"))->toolTip(), QStringLiteral("Do Not Post this Auction"));
        click(window, "Post");
        EXPECT_TRUE(window.isVisible()) << "No keeps the window open";
        EXPECT_FALSE(postingg().postconfirmed);
        click(window, "Post");
        return d.result();
    });
    // The two answers are used up in order: the first click on Post gets No, the second gets Yes.
    host.expectMessage("Confirm Post", "Post Item to eBay?", MsgResult::No);
    host.expectMessage("Confirm Post", "Post Item to eBay?", MsgResult::Yes);
    showconfirmwindow(troubleshootingPath(QStringLiteral("Post_Part6.htm")));
    EXPECT_TRUE(postingg().postconfirmed);
    // Closed in its normal state: its place is kept, four lines of twips.
    const QStringList place = QString::fromUtf8(readWholeFile(confirmplacefile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Each line ends in a line break, so skipping empty parts keeps the piece after the last break
    // from counting as a fifth.
    EXPECT_EQ(place.size(), 4);
}

TEST_F(ConfirmWindow, CancelAndTheCloseBoxPostNothingAndAMaximisedWindowKeepsTheOldPlace)
{
    // A known place is stored first. Comparing the same bytes after closing shows that a maximised
    // window did not write its own size over it.
    writeFileAtomically(confirmplacefile(), QByteArrayLiteral("1000\r\n1200\r\n9000\r\n7000\r\n"));
    for (const char* how : {"Cancel", "close box"}) {
        SCOPED_TRACE(how);
        // Preset to true, so that false afterwards proves the window cleared the flag and did not
        // just find it that way.
        postingg().postconfirmed = true;
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("postconfirmform"), [how, this](QDialog& d) {
            auto& window = static_cast<postconfirmform&>(d);
            window.showMaximized();
            if (QLatin1String(how) == QLatin1String("Cancel"))
                click(window, "Cancel");
            else
                window.close();
            return d.result();
        });
        showconfirmwindow(troubleshootingPath(QStringLiteral("Post_Part6.htm")));
        EXPECT_FALSE(postingg().postconfirmed);
        EXPECT_EQ(readWholeFile(confirmplacefile()), QByteArrayLiteral("1000\r\n1200\r\n9000\r\n7000\r\n"));
    }
}

TEST_F(ConfirmWindow, TheTroubleWindowShowsTheFailedPageDefusedUnderItsNotice)
{
    // This window is opened by the dump's bare name, while the confirmation window is given a full
    // path.
    TroubleshootingDump(QStringLiteral("Post_Part4.htm"), kHostilePage);
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("showerrorform"), [](QDialog& d) {
        auto& window = static_cast<showerrorform&>(d);
        expectDefused(window.shownhtml());
        EXPECT_EQ(window.panel1(),
                  QStringLiteral("Post Error Display -  Do Not Correct Here -  Go Back to Post Window to Correct"));
        return 0;
    });
    showtroublepage(QStringLiteral("Post_Part4.htm"));
}

} // namespace bm::confirmwindow_test
