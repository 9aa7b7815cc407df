/*
 * Exercises the blocked bidder list on three levels: the grid with its file, the text offered to
 * the clipboard, and the exchanges with a simulated eBay. The list tests build a grid with
 * freshList, change it, and read the user IDs back with ids. In the eBay tests the answers to the
 * message boxes are queued in a ScriptedDialogHost before retrieveBlockedList or submitBlockedList
 * is called. The returned ending is then compared with what the grid, the simulator's list and its
 * request log hold.
 */
#include "buyerskit.h"
#include "web/webtestenv.h"

#include "buyers/ui/blockedbidderform.h"
#include "buyers/blockedbidders.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "web/netform.h"
#include "web/ui/webwindowhooks.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace bm {
namespace {

using test::containing;
using test::ScriptedDialogHost;
using test::TextMatch;

// Reads column 0 from row 1 down, because row 0 is the heading; a grid with no users gives an
// empty list.
QStringList ids(const Grid& list)
{
    QStringList out;
    for (int row = 1; row < list.Rows(); ++row)
        out << list.TextMatrix(row, 0);
    return out;
}

// The saved file has to go before initblockedgrid runs, since that call loads whatever the file
// holds and earlier users would come back in front of the wanted ones. The new rows live in the
// grid only; nothing here writes them to the file.
void freshList(Grid& list, const QStringList& users)
{
    QFile::remove(blockedbidderspath());
    initblockedgrid(list);
    for (const QString& id : users)
        list.AddItem({id, QStringLiteral("Jan-02-2026"), QString()});
}

// ---- the list ----------------------------------------------------------------------------------

class BlockedList : public ::testing::Test
{
protected:
    void SetUp() override { buyerskit::freshBuyerFolders(); }
    Grid list;
};

// Users taken from eBay's text are split at commas, trimmed, and dropped when empty, then compared
// letter for letter. With alice and zed present, "alice" is refused as a duplicate, while "Zed"
// goes in as a separate row beside "zed".
TEST_F(BlockedList, EBaysListOnlyAddsWhatIsMissingExactlyAsWritten)
{
    freshList(list, {QStringLiteral("alice"), QStringLiteral("zed")});
    for (const QString& id : blockedlistusers(QStringLiteral("alice, bob,,carol ,Zed")))
        addblockeduser(list, id);
    EXPECT_EQ(ids(list), (QStringList{"alice", "zed", "bob", "carol", "Zed"}));
    // Row 3 is bob, the first user added by addblockeduser after the two starting rows, so it
    // carries today's date and not the fixed one from freshList.
    EXPECT_EQ(list.TextMatrix(3, 1), formatDateText(clock().today()));
    // An ID of blanks alone is refused, and the false return tells the caller that no row was
    // added.
    EXPECT_FALSE(addblockeduser(list, QStringLiteral("   ")));
    // A page that writes one user ID a line: the line breaks and tabs around the IDs are no part of them.
    EXPECT_EQ(blockedlistusers(QStringLiteral("dave,\nerin ,\n\tfay\n,\n")), (QStringList{"dave", "erin", "fay"}));
}

// addtypedusers returns how many rows it added and compares without regard to letter case, unlike
// addblockeduser. It also leaves blanks around an ID alone: " dora" keeps its leading space, where
// blockedlistusers would have trimmed it.
TEST_F(BlockedList, TypedUsersAreLowerCasedAndAddedOnceInAnyLetterCase)
{
    freshList(list, {QStringLiteral("alice")});
    EXPECT_EQ(addtypedusers(list, QStringLiteral("Alice,bob")), 1);
    // Of the four pieces, carl and " dora" are new, the empty one is skipped and BOB matches bob,
    // which makes 2.
    EXPECT_EQ(addtypedusers(list, QStringLiteral("carl, dora,,BOB")), 2);
    EXPECT_EQ(ids(list), (QStringList{"alice", "bob", "carl", " dora"}));
    // An empty list takes typed users too.
    freshList(list, {});
    EXPECT_EQ(addtypedusers(list, QStringLiteral("eve")), 1);
}

// The rows go in out of date order and come back sorted by the date column. The comparison is by
// calendar date: sorted as text, Dec-24-2025 would come before Feb-01-2024. Quotes, an ampersand
// and a tab inside a field must survive the trip through the file.
TEST_F(BlockedList, TheListSurvivesItsFileOldestFirstAndTheSelectedUsersGo)
{
    freshList(list, {});
    list.AddItem({QStringLiteral("newer"), QStringLiteral("Mar-01-2026"), QStringLiteral("no pay")});
    list.AddItem({QStringLiteral("older"), QStringLiteral("Dec-24-2025"), QStringLiteral("")});
    list.AddItem({QStringLiteral("oldest & \"worst\""), QStringLiteral("Feb-01-2024"), QStringLiteral("a\tb")});
    list.AddItem({QStringLiteral("mid"), QStringLiteral("Jan-15-2026"), QStringLiteral("")});
    list.AddItem({QStringLiteral("last"), QStringLiteral("Mar-02-2026"), QStringLiteral("")});
    saveblockedbidders(list);
    Grid again;
    initblockedgrid(again);
    EXPECT_EQ(ids(again), (QStringList{"oldest & \"worst\"", "older", "mid", "newer", "last"}));
    EXPECT_EQ(again.TextMatrix(1, 2), QStringLiteral("a\tb"));

    // Rows 1, 3 and 5 are the oldest, mid and last users. The numbers refer to the grid before
    // anything is removed: once row 1 is gone, row 3 would be "newer", so a plain top-down removal
    // would delete the wrong user.
    again.setSelectedRows({1, 3, 5});
    removeselectedusers(again);
    EXPECT_EQ(ids(again), (QStringList{"older", "newer"}));
    // Every ID is followed by a comma, the last one included, and a list without users gives an
    // empty text.
    EXPECT_EQ(blockedlisttext(again), QStringLiteral("older,newer,"));
    freshList(list, {});
    EXPECT_EQ(blockedlisttext(list), QString());
}

// IDs are joined in row order and repeats are dropped in any letter case, keeping the first
// spelling: x1, x2, X1 gives "x1,x2". With no usable ID the result depends on the old clipboard
// text: 51 characters are replaced by an empty text, 50 are left alone. Rows whose ID is empty
// count as no selection.
TEST(BlockedClipboard, TheSelectedBuyersGoOnTheClipboardOnceEach)
{
    const struct {
        const char* name;
        QStringList selected;
        QString clipboard;
        // std::nullopt means there is no new text for the clipboard, which differs from an empty
        // QString, a new text that happens to be empty.
        std::optional<QString> expected;
    } cases[] = {
        {"three rows of two buyers", {"x1", "x2", "X1"}, QStringLiteral("old"), QStringLiteral("x1,x2")},
        {"one buyer", {"x1"}, QString(), QStringLiteral("x1")},
        {"no row, 51 characters", {}, QString(51, u'a'), QString()},
        {"no row, 50 characters", {}, QString(50, u'a'), std::nullopt},
        {"rows without an ID, long clipboard", {"", ""}, QString(60, u'a'), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blockedclipboardtext(c.selected, c.clipboard), c.expected);
    }
}

// ---- the conversations with eBay ----------------------------------------------------------------

class BlockedOnEBay : public webtest::WebTest
{
protected:
    // The base class is set up first, then the folders are made under the application path before
    // the list is built. Each test starts with kept_here as the only user in the grid.
    void SetUp() override
    {
        WebTest::SetUp();
        fillwebwindowhooks();
        for (const char* sub : {"Data", "Troubleshooting"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        useDemoSeller();
        freshList(list, {QStringLiteral("kept_here")});
    }
    QStringList onEBay() const { return sim->state().blockedBidders; }
    // Counts over the simulator's whole request log, so the number is a running total for the test
    // and not for the latest upload.
    int posts() const
    {
        int n = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            n += r.method == QLatin1String("POST") && r.path.startsWith(QLatin1String("/ws/bidderblocksubmit")) ? 1 : 0;
        return n;
    }
    // eBay refuses the password: the seller is asked for it at each attempt and leaves it as it is.
    static void expectRefusedSignIn(ScriptedDialogHost& host)
    {
        // One sign-in window is queued for each of three attempts; the callers then expect the run
        // to end as SignInFailed.
        for (int attempt = 0; attempt < 3; ++attempt)
            host.expectDialog(QStringLiteral("Useridform"), [](QDialog&) { return 0; });
    }
    Grid list;
};

// A download merges: kept_here is on both sides and stays a single row in first place, and eBay's
// other users follow in eBay's order.
TEST_F(BlockedOnEBay, ADownloadAddsEBaysBiddersKeepsTheOwnAndSavesTheList)
{
    sim->updateState([](sim::SimState& w) {
        w.blockedBidders = {QStringLiteral("sniper_joe99"), QStringLiteral("kept_here"), QStringLiteral("o'brien&co")};
    });
    ScriptedDialogHost host;
    host.expectMessage("Confirm Retrieve Blocked List", "Download your Blocked Bidder List from eBay ?", MsgResult::Yes)
        .expectMessage("Retrieved Blocked List", "Blocked Bidder List Refreshed", MsgResult::Ok);
    EXPECT_EQ(retrieveBlockedList(list, true), BlockedRun::Done);
    EXPECT_EQ(ids(list), (QStringList{"kept_here", "sniper_joe99", "o'brien&co"}));
    EXPECT_TRUE(settings().blockedlistdownloaded);
    // A second grid loaded from the file shows that the download saved the list itself, as the
    // test never calls saveblockedbidders.
    Grid saved;
    initblockedgrid(saved);
    EXPECT_EQ(ids(saved).size(), 3);
    // An empty list on eBay is read as empty, not as a failure.
    sim->updateState([](sim::SimState& w) { w.blockedBidders.clear(); });
    host.expectMessage("Confirm Retrieve Blocked List", TextMatch(), MsgResult::Yes)
        .expectMessage("Retrieved Blocked List", TextMatch(), MsgResult::Ok);
    EXPECT_EQ(retrieveBlockedList(list, true), BlockedRun::Done);
    // Downloading only adds users, so an empty list on eBay removes none of the three rows.
    EXPECT_EQ(ids(list).size(), 3);
}

// Each case breaks one step of the download and expects its own ending, an untouched grid and no
// success box. A page that is cut or signed out has to count as PageFailed, because reading it as
// an empty list would report a refresh that never took place.
TEST_F(BlockedOnEBay, AFailedSignInOrAPageWithoutTheListIsNeverRefreshed)
{
    const struct {
        const char* name;
        bool wrongPassword;
        std::function<void(sim::Server&)> breakIt;
        BlockedRun::Ending expected;
        const char* title;
    } cases[] = {
        {"wrong password", true, [](sim::Server&) { settings().ebaypassword = QStringLiteral("not-it"); }, BlockedRun::SignInFailed,
         "Retrieve Blocked List Failed"},
        {"the list page down", false, [](sim::Server& s) { s.setFailure(sim::Site::Ebay, QStringLiteral("/ws/bidderblock"), sim::PageMode::Down); },
         BlockedRun::PageFailed, "Retrieve Blocked List Failed"},
        {"the list page cut", false, [](sim::Server& s) { s.setFailure(sim::Site::Ebay, QStringLiteral("/ws/bidderblock"), sim::PageMode::Cut); },
         BlockedRun::PageFailed, "Retrieve Blocked List Failed"},
        {"the session ended", false, [](sim::Server& s) { s.setFailure(sim::Site::Ebay, QStringLiteral("/ws/bidderblock"), sim::PageMode::SignedOut); },
         BlockedRun::PageFailed, "Retrieve Blocked List Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The seller's settings and the session are reset before breakIt runs, so no case inherits
        // the wrong password or a sign-in from the one before. The order matters: resetting
        // afterwards would undo the password that breakIt changes.
        useDemoSeller();
        clearTransferSession();
        freshList(list, {QStringLiteral("kept_here")});
        settings().blockedlistdownloaded = true;
        c.breakIt(*sim);
        ScriptedDialogHost host;
        host.expectMessage("Confirm Retrieve Blocked List", TextMatch(), MsgResult::Yes);
        if (c.wrongPassword)
            expectRefusedSignIn(host);
        host.expectMessage(c.title, TextMatch(), MsgResult::Ok);
        EXPECT_EQ(retrieveBlockedList(list, true), c.expected);
        EXPECT_EQ(ids(list), QStringList{QStringLiteral("kept_here")});
        for (const test::ShownPrompt& p : host.log())
            EXPECT_NE(p.title, QStringLiteral("Retrieved Blocked List"));
        // The simulator outlives the loop's single pass, so a failure left in place would also hit
        // the next case.
        sim->clearFailures();
    }
}

TEST_F(BlockedOnEBay, AnUploadReplacesEBaysListWithTheOwnAfterBothQuestions)
{
    // Quotes and ampersands have a meaning in HTML, and plus, percent, hash and question mark in
    // URLs or form data. These IDs reach eBay unchanged only if they are encoded properly on the
    // way.
    list.AddItem({QStringLiteral("tom & \"jerry\""), QStringLiteral("Jan-02-2026"), QString()});
    list.AddItem({QStringLiteral("a+b%c#d?"), QStringLiteral("Jan-02-2026"), QString()});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Update Blocked Bidder List", "Send Blocked Bidder List to eBay ?", MsgResult::Yes)
        .expectMessage("Re-Confirm Submit Blocked Bidderlist", containing(QStringLiteral("will replace your list on eBay")),
                       MsgResult::Yes)
        .expectMessage("Blocked Bidder List Updated", "Blocked Bidder List Update Successful!", MsgResult::Ok);
    EXPECT_EQ(submitBlockedList(list), BlockedRun::Done);
    EXPECT_EQ(onEBay(), (QStringList{"kept_here", "tom & \"jerry\"", "a+b%c#d?"}));

    // No at either question sends nothing; an empty list empties eBay's.
    host.expectMessage("Confirm Update Blocked Bidder List", TextMatch(), MsgResult::Yes)
        .expectMessage("Re-Confirm Submit Blocked Bidderlist", TextMatch(), MsgResult::No);
    EXPECT_EQ(submitBlockedList(list), BlockedRun::Cancelled);
    // The single post is the one from the first upload, so the refused second question added none.
    EXPECT_EQ(posts(), 1);
    freshList(list, {});
    host.expectMessage("Confirm Update Blocked Bidder List", TextMatch(), MsgResult::Yes)
        .expectMessage("Re-Confirm Submit Blocked Bidderlist", TextMatch(), MsgResult::Yes)
        .expectMessage("Blocked Bidder List Updated", TextMatch(), MsgResult::Ok);
    EXPECT_EQ(submitBlockedList(list), BlockedRun::Done);
    EXPECT_TRUE(onEBay().isEmpty());
}

TEST_F(BlockedOnEBay, AnUploadThatCannotSignInOrIsRefusedLeavesEBaysListAlone)
{
    // The starting list is remembered because this test does not set it; both failed uploads must
    // leave it as it was.
    const QStringList before = onEBay();
    settings().ebaypassword = QStringLiteral("not-it");
    ScriptedDialogHost host;
    host.expectMessage("Confirm Update Blocked Bidder List", TextMatch(), MsgResult::Yes)
        .expectMessage("Re-Confirm Submit Blocked Bidderlist", TextMatch(), MsgResult::Yes);
    expectRefusedSignIn(host);
    host.expectMessage("Block Bidder List Update Failed", TextMatch(), MsgResult::Ok);
    EXPECT_EQ(submitBlockedList(list), BlockedRun::SignInFailed);
    EXPECT_EQ(posts(), 0);

    // eBay refuses the post (its session gone before it): told, and the reply is shown after the box.
    useDemoSeller();
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/bidderblocksubmit"), sim::PageMode::Maintenance);
    test::openedUrls().clear();
    // Starts as true so that the check below also fails if the box is never shown. The callback
    // records whether anything had been opened at the moment the box appeared.
    bool replyOpenedFirst = true;
    host.expectMessage("Confirm Update Blocked Bidder List", TextMatch(), MsgResult::Yes)
        .expectMessage("Re-Confirm Submit Blocked Bidderlist", TextMatch(), MsgResult::Yes)
        .expectMessage("Block Bidder List Update Failed", "Couldn't Update Blocked Bidder List", MsgResult::Ok)
        .whenShown([&replyOpenedFirst] { replyOpenedFirst = !test::openedUrls().empty(); });
    EXPECT_EQ(submitBlockedList(list), BlockedRun::PageFailed);
    EXPECT_FALSE(replyOpenedFirst) << "eBay's reply opened before the box";
    EXPECT_EQ(onEBay(), before);
    // The size is asserted, not just expected, because front() on an empty container is undefined.
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls().front().toLocalFile(), troubleshootingPath(QStringLiteral("testblockbidder2.htm")));
}

// Only the failure box is queued, since submitBlockedList has to give up before asking either
// question. Afterwards the grid is still empty, nothing was posted, and the damaged file is the
// same byte for byte.
TEST_F(BlockedOnEBay, AListWhoseFileCouldNotBeReadIsNeverSentAndItsFileStays)
{
    // A damaged file leaves the window's list empty; sending it would wipe eBay's list too.
    sim->updateState([](sim::SimState& w) { w.blockedBidders = {QStringLiteral("sniper_joe99")}; });
    storekit::writeBytes(blockedbidderspath(), "garbage, not a table\r\n");
    ScriptedDialogHost host;
    const std::optional<Failure> unread = initblockedgrid(list);
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->title, QStringLiteral("Error Loading Blocked Bidders"));
    ASSERT_TRUE(ids(list).isEmpty());
    host.expectMessage("Block Bidder List Update Failed", containing(QStringLiteral("could not be read")), MsgResult::Ok);
    EXPECT_EQ(submitBlockedList(list), BlockedRun::PageFailed);
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(onEBay(), QStringList{QStringLiteral("sniper_joe99")});
    EXPECT_EQ(storekit::fileBytes(blockedbidderspath()), QByteArray("garbage, not a table\r\n"));
}

} // namespace
} // namespace bm
