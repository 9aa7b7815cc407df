/*
 * Runs the commands endselectedauctions() and cancelselectedbids() from the seller's click to the
 * last saved cell, against a simulated eBay. A test selects rows of fromgrid(), queues the dialogs
 * and messages it expects in a ScriptedDialogHost, runs a command, then compares four records of
 * what happened: the grid's cells, the simulator's world, its request log, and the dumped or
 * opened pages. The expectations must be queued before the command runs, because the command asks
 * its questions while it is running. The fixture's answer and reason steer the dialogs, and
 * questions and inputs keep what they showed. Events in the middle of a command, such as Stop or a
 * click in the folder tree, come in through a yield probe keyed to the status line.
 */
#include "webtestenv.h"

#include "support/controls.h"
#include "support/desktopopener.h"

#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/folderstore.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "core/storekit.h"
#include "core/windowstate.h"
#include "platform/eventloop.h"
#include "web/ebaysignin.h"
#include "web/enditems.h"
#include "web/ui/webcommands.h"
#include "web/netform.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QUrlQuery>

namespace bm::enditems_test {
namespace {

using namespace bm::webtest;
using bm::test::ScriptedDialogHost;
using sim::Site;

// SetUp puts these three in grid rows 1, 2 and 3 in this order, so a row number in a test stands
// for a fixed item.
const QString kCamera = QStringLiteral("110245780101"); // running, camera_doc leads
const QString kPen = QStringLiteral("110245780105");    // running, pen_pal leads
const QString kBowl = QStringLiteral("110245780102");   // ended yesterday without a bid

// The seller's records of three items against the simulator's eBay, signed in as the world's seller.
class EndItems : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // mkpath also succeeds when the folder is already there, so nothing has to be checked
        // first.
        for (const char* sub : {"Data", "Troubleshooting"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        readyForSignIn();
        // This is a copy of the world. It serves for the credentials, which do not change here,
        // but a test that wants to see what a command did must call state() again afterwards.
        const sim::World w = sim->state();
        settings().ebayuserid = w.sellerid;
        settings().ebaypassword = w.password;
        settings().ebaypasswordunknown = false;
        sim->updateState([](sim::World& world) {
            const QDateTime now = world.now();
            // The bidder decides the other figures: with "camera_doc" the item has 1 bid at 3650
            // cents, with an empty name 0 bids at the starting 1000 cents. The grid rows below
            // show the same amounts as 36.50 and 10.00, so records and world agree when a test
            // begins.
            auto item = [&](const QString& number, const QString& bidder, qint64 endsIn) {
                sim::SimItem it;
                it.itemnumber = number;
                it.title = QStringLiteral("Item ") + number;
                it.startingbidCents = 1000;
                it.currentbidCents = bidder.isEmpty() ? 1000 : 3650;
                it.bids = bidder.isEmpty() ? 0 : 1;
                it.highbidder = bidder;
                it.startsAt = now.addDays(-3);
                // A negative number of seconds puts the end in the past: -86400 is one day ago,
                // still two days after the start three days ago.
                it.endsAt = now.addSecs(endsIn);
                return it;
            };
            // The assignment replaces whatever items the world held, so searches and counts see
            // just these three.
            world.items = {item(kCamera, QStringLiteral("camera_doc"), 2 * 86400),
                           item(kPen, QStringLiteral("pen_pal"), 86400), item(kBowl, QString(), -86400)};
        });
        Grid& from = fromgrid();
        // Emptying the grid first leaves nothing of earlier content behind. The key row is written
        // next and fixed as the heading, and setRows(4) then means that row plus three records.
        from.setRows(0);
        writeDefaultKeyRow(from);
        from.setFixedRows(1);
        applyFromGridColumnTypes(from);
        from.setRows(4);
        const QStringList bidders{QStringLiteral("camera_doc"), QStringLiteral("pen_pal"), QString()};
        const QStringList items{kCamera, kPen, kBowl};
        // Records begin at row 1 below the key row while the lists begin at 0, hence r - 1
        // throughout.
        for (int r = 1; r <= 3; ++r) {
            from.setText(r, col::Key, QStringLiteral("K%1").arg(r));
            from.setText(r, col::ItemNumber, items[r - 1]);
            from.setText(r, col::UserID, bidders[r - 1]);
            from.setText(r, col::CurrentBid, bidders[r - 1].isEmpty() ? QStringLiteral("10.00") : QStringLiteral("36.50"));
            from.setText(r, col::Email, bidders[r - 1].isEmpty() ? QString() : bidders[r - 1] + QStringLiteral("@example.com"));
            from.setText(r, col::Rating, bidders[r - 1].isEmpty() ? QString() : QStringLiteral("12"));
            from.setText(r, col::ManuallyAdded, QStringLiteral("1"));
        }
        // Both of these live outside the fixture and outlast a test. A page opened by an earlier
        // test would otherwise spoil the checks that exactly one, or none, was opened.
        resetRefreshBook();
        bm::test::openedUrls().clear();
    }
    void TearDown() override
    {
        // The probe holds a pointer to this fixture, and the registered command holds a reference
        // to a local counter of its test. Both must go here, even when an ASSERT left the test
        // early, or a later yield or command would call into objects that are gone.
        setYieldProbe({});
        commandtable().removeOwner(QStringLiteral("enditems_test"));
        WebTest::TearDown();
    }

    // The seller answers the command's question with `answer` (1 Yes, 2 No, 3 Help) and, cancelling
    // bids after a Yes, types `reason` into the reason's window; each window is written down as shown.
    void expectAsked(ScriptedDialogHost& host, bool cancelling)
    {
        // The callback runs when the dialog appears and reads `answer` then, but the decision
        // below whether to queue the reason's window reads it at once. A test must therefore set
        // `answer` before calling this.
        host.expectDialog("questionform", [this](QDialog& d) {
            questions << d.windowTitle() + QLatin1Char('|') + test::control<QLabel>(d, "Label1").text();
            test::control<QPushButton>(d, answer == 1 ? "Command1" : answer == 2 ? "Command2" : "Command3").click();
            return d.result();
        });
        // Ending needs no reason, and No or Help finishes the command at the question, so no
        // second window may be queued in those cases.
        if (!cancelling || answer != 1)
            return;
        host.expectDialog("inputform", [this](QDialog& d) {
            auto& box = test::control<QLineEdit>(d, "Text1");
            // Recorded before the box is overwritten, so the last part is the text the window
            // offered, not what the test types.
            inputs << d.windowTitle() + QLatin1Char('|') + test::control<QGroupBox>(d, "Frame1").title() + QLatin1Char('|')
                          + box.text();
            box.setText(reason);
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
    }

    // The toolbar's Stop as the main window handles it while no refresh runs: the stop flag is set
    // only while the window is busy (a flag left set would stop the next operation).
    static void pressStop()
    {
        if (isBusy())
            g().dialogcancelled = true;
    }
    // Runs `event` once, in the first yield after the status line shows `text`.
    void deliverAt(const QString& text, std::function<void()> event)
    {
        // The text and event are moved or copied into the probe because it outlives this call. The
        // status line must match exactly, item number included, which ties the event to one item
        // of the loop.
        setYieldProbe([this, text, event = std::move(event)] {
            if (delivered || statusLine() != text)
                return;
            // Counted before the event runs: the event may yield itself, which calls the probe
            // again, and the raised count stops it from starting a second time. To use deliverAt
            // again within one test, `delivered` must be set back to 0.
            ++delivered;
            event();
        });
    }

    int requestsTo(const QString& path) const
    {
        int n = 0;
        // Counts a path with or without a query, but no longer path that merely begins the same:
        // for "/ws/pass", "/ws/pass?a=1" counts and "/ws/passed" does not. The whole condition
        // before the question mark decides between 1 and 0.
        for (const auto& r : sim->requests())
            n += r.site == QLatin1String("ebay") && (r.path == path || r.path.startsWith(path + QLatin1Char('?'))) ? 1 : 0;
        return n;
    }
    static QString cell(int row, QStringView key) { return fromgrid().text(row, key); }
    static QStringList rowCells(int row)
    {
        // Reads by column number rather than by key, so comparing two results finds a change in
        // whichever column it happened.
        QStringList cells;
        for (int c = 0; c < fromgrid().Cols(); ++c)
            cells << fromgrid().TextMatrix(row, c);
        return cells;
    }
    static QString readDump(const QString& name)
    {
        // A file that is absent or cannot be opened gives an empty string. A check that something
        // is not in a dump would pass on that too, which is why the first test also checks that
        // each dump has text.
        QFile file(troubleshootingPath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // GoogleTest builds a new fixture for each test, so these defaults hold at the start of every
    // one. Inside a test that loops over cases they carry over and have to be reset by hand.
    int answer = 1;
    QString reason = QStringLiteral("Mistaken Bid");
    QStringList questions;
    QStringList inputs;
    int delivered = 0;
};

TEST_F(EndItems, EndsTheItemsEbayAcceptsAndCountsThem)
{
    // The selection mixes the ended bowl with two running items. Its refusal must neither stop the
    // other two nor be counted with them, which gives 2 of 3.
    fromgrid().setSelectedRows({3, 1, 2});
    const QStringList bowlBefore = rowCells(3);
    ScriptedDialogHost host;
    expectAsked(host, false);
    host.expectMessage("Ended Auction(s)", "Ended 2 of 3 Selected Auctions", MsgResult::Ok);
    endselectedauctions();

    // The question counts the selected rows before eBay has been asked about them, so it says 3
    // although only 2 will end.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Confirm End Auction(s)|End Auction and Cancel All Bids for 3 "
                                                    "Selected Auctions ?")});
    for (int row : {1, 2}) {
        EXPECT_EQ(cell(row, col::ES), QStringLiteral("1"));
        EXPECT_EQ(cell(row, col::Status), QStringLiteral("Ended Auction"));
        EXPECT_EQ(cell(row, col::UserID), QString());
        EXPECT_EQ(cell(row, col::Email), QString());
        EXPECT_EQ(cell(row, col::Rating), QString());
        EXPECT_EQ(cell(row, col::ManuallyAdded), QString());
        // Ending also cancels the bids, so the bidder's cells are emptied and the price falls from
        // 36.50 to nothing, written as ".00" rather than as an empty cell.
        EXPECT_EQ(cell(row, col::CurrentBid), QStringLiteral(".00"));
        // The end is compared with the eBay clock the program keeps, not with the time of the
        // machine running the test.
        EXPECT_EQ(cell(row, col::AuctionEnd), webg().ebayclock);
        // The search starts at row 1, below the key row, so a result above 0 means the record has
        // also reached the grid of ended items.
        EXPECT_GT(endedgrid().FindRow(cell(row, col::ItemNumber), 1, endedgrid().colIndexOf(col::ItemNumber)), 0);
    }
    EXPECT_EQ(rowCells(3), bowlBefore) << "eBay refused to end an ended item: its record is unchanged";
    const sim::World w = sim->state();
    // An ASSERT, because the next lines index the list and must not run on a shorter one.
    ASSERT_EQ(w.endedItems.size(), 2u);
    EXPECT_EQ(w.endedItems[0].itemnumber, kCamera);
    EXPECT_EQ(w.endedItems[1].itemnumber, kPen);
    // The camera had a bidder at 36.50. It counts as unsold and not as sold because its bid was
    // cancelled along with the ending.
    EXPECT_TRUE(w.view(*w.item(kCamera)).highbidder.isEmpty());
    EXPECT_EQ(w.view(*w.item(kCamera)).state, sim::ItemState::Unsold);
    EXPECT_TRUE(QFile::exists(troubleshootingPath(QStringLiteral("endauction2.htm"))));
    // The dumps keep the password and the pass out.
    for (const char* dump : {"endauction_signin.htm", "endauction1.htm", "endauction2.htm"}) {
        const QString text = readDump(QLatin1String(dump));
        EXPECT_FALSE(text.isEmpty()) << dump;
        EXPECT_FALSE(text.contains(w.password)) << dump;
        EXPECT_FALSE(text.contains(w.ebayPass())) << dump;
    }
    EXPECT_TRUE(statusLine().isEmpty());
}

TEST_F(EndItems, NothingIsSentWithoutASelectionOrAYesOrWhenAnotherGridIsShown)
{
    // questions and helpOpened are the numbers for one command. Each case runs both commands, so
    // the checks below expect twice as many.
    struct Case {
        const char* name;
        std::vector<int> selected;
        int answer;
        bool inventoryShown;
        int questions;
        int helpOpened;
    };
    // The last case has a row selected and would be answered Yes, yet expects 0 questions: with
    // the inventory on screen the commands must give up before asking, since the selection belongs
    // to a grid the seller cannot see.
    const Case cases[] = {{"nothing selected", {}, 1, false, 0, 0},
                          {"answered No", {1}, 2, false, 1, 0},
                          {"answered Help", {1}, 3, false, 1, 1},
                          {"inventory shown", {1}, 1, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        opened.clear();
        answer = c.answer;
        fromgrid().setSelectedRows(c.selected);
        windowstate().workarea.show(c.inventoryShown ? WorkAreaGrid::Inventory : WorkAreaGrid::Folder);
        const QStringList before = rowCells(1);
        ScriptedDialogHost host;
        // Queued in the order the commands run below, ending first and cancelling second. With 0
        // questions nothing is queued at all.
        for (int asked = 0; asked < c.questions; ++asked) {
            expectAsked(host, false);
            expectAsked(host, true);
        }
        endselectedauctions();
        cancelselectedbids();
        EXPECT_EQ(questions.size(), 2 * c.questions);
        EXPECT_EQ(int(opened.size()), 2 * c.helpOpened);
        if (c.helpOpened) {
            // The order of the two pages shows that each command opens its own help.
            EXPECT_EQ(opened.at(0), sim->baseUrl() + QStringLiteral("/Help/endauctions.htm"));
            EXPECT_EQ(opened.at(1), sim->baseUrl() + QStringLiteral("/Help/cancelbid.htm"));
        }
        EXPECT_EQ(rowCells(1), before);
        EXPECT_TRUE(inputs.isEmpty());
        EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 0);
        EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditem")), 0);
    }
}

TEST_F(EndItems, AFailedSignInOfItsOwnStopsEndingWithoutAMessage)
{
    fromgrid().setSelectedRows({1});
    // eBay does not confirm this sign-in: the page lacks the table's marker.
    setTableCell(QStringLiteral("endauction_good"), 1, QStringLiteral("a marker no page carries"));
    ScriptedDialogHost host;
    expectAsked(host, false);
    endselectedauctions();
    // The refusal shows only in the answer, so the sign-in is requested once and the later steps,
    // confirm and done, not at all. No count message is queued either, as the loop over the items
    // is never reached.
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemsignin")), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemconfirm")), 0);
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemdone")), 0);
    EXPECT_EQ(cell(1, col::UserID), QStringLiteral("camera_doc"));
    EXPECT_TRUE(sim->state().endedItems.empty());
    // The general sign-in went through and told nothing: the status line says why nothing happened.
    EXPECT_EQ(statusLine(), QStringLiteral("Error Signing in to End Auctions"));
}

TEST_F(EndItems, AFailedGeneralSignInStopsBeforeAnyEndingRequest)
{
    fromgrid().setSelectedRows({1});
    // The general sign-in comes before the one for ending. Breaking its answer must end the
    // command there, with the maintenance message as the only one and no request to the ending
    // pages.
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"), sim::PageMode::Maintenance);
    ScriptedDialogHost host;
    expectAsked(host, false);
    host.expectMessage("eBay Unavailable", "eBay is Down for Maintenance", MsgResult::Ok);
    endselectedauctions();
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemsignin")), 0);
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemdone")), 0);
    EXPECT_TRUE(sim->state().endedItems.empty());
}

TEST_F(EndItems, AnEndAddressOffTheCredentialListIsNotSentThePassAndStopsTheCommand)
{
    // Told once: every later item would be refused the same way.
    fromgrid().setSelectedRows({1, 2});
    // Column 3 is the address that would carry the pass for each item, while the sign-in in an
    // earlier column stays as it was, so the command gets as far as the loop. Names under .invalid
    // never resolve.
    setTableCell(QStringLiteral("endauction_url"), 3,
                 QStringLiteral("http://attacker.invalid/end?user=[USERID]&pass=[PASS]&item=[ITEMNUMBER]"));
    ScriptedDialogHost host;
    expectAsked(host, false);
    host.expectMessage("Sign-in Stopped", bm::test::containing(QStringLiteral("\"endauction_url\" (column 3)")),
                       MsgResult::Ok);
    // Unlike after a failed sign-in, the count is still shown here, because the loop had begun
    // when the address was refused.
    host.expectMessage("Ended Auction(s)", "Ended 0 of 2 Selected Auctions", MsgResult::Ok);
    endselectedauctions();
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemdone")), 0);
    EXPECT_EQ(cell(1, col::UserID), QStringLiteral("camera_doc"));
    EXPECT_EQ(cell(2, col::UserID), QStringLiteral("pen_pal"));
}

TEST_F(EndItems, CancelsTheHighBidWithTheReasonAsTyped)
{
    fromgrid().setSelectedRows({1, 2});
    // pen_pal's row names another bidder: eBay refuses that one.
    fromgrid().setText(2, col::UserID, QStringLiteral("someone else"));
    const QStringList penBefore = rowCells(2);
    // The text has 37 characters before the 60 added, 97 in all and so past the 80 the window
    // speaks of. The ampersand, percent sign and question mark have a meaning of their own in an
    // address, so the reason arrives unchanged only if it is encoded on the way out.
    reason = QStringLiteral("Bidder asked & retracted: 100% sure? ") + QString(60, QLatin1Char('x'));
    ScriptedDialogHost host;
    expectAsked(host, true);
    host.expectMessage("Cancel Bid(s) Completed", "Bid(s) Cancelled for 1 of 2 Selected Auctions", MsgResult::Ok);
    cancelselectedbids();

    EXPECT_EQ(questions, QStringList{QStringLiteral("Confirm Cancel Bid(s)|Cancel Current Bidder's Bid for 2 Selected "
                                                    "Auctions ?")});
    // The last part is the reason the window proposes, before the test replaced it.
    EXPECT_EQ(inputs, QStringList{QStringLiteral("Canceling Bid|Enter Reason for Canceling Bid (80 Chars Max)|Mistaken Bid")});
    EXPECT_EQ(cell(1, col::UserID), QString());
    EXPECT_EQ(cell(1, col::Email), QString());
    EXPECT_EQ(cell(1, col::Rating), QString());
    EXPECT_EQ(cell(1, col::CurrentBid), QStringLiteral(".00"));
    EXPECT_EQ(cell(1, col::ES), QString()) << "the item still runs";
    EXPECT_EQ(rowCells(2), penBefore);
    const sim::World w = sim->state();
    ASSERT_EQ(w.cancelledBids.size(), 1u);
    EXPECT_EQ(w.cancelledBids[0].itemnumber, kCamera);
    EXPECT_EQ(w.cancelledBids[0].bidder, QStringLiteral("camera_doc"));
    EXPECT_EQ(w.cancelledBids[0].reason, reason) << "sent whole, longer than 80 characters";
    EXPECT_TRUE(w.view(*w.item(kCamera)).highbidder.isEmpty());
    EXPECT_EQ(w.view(*w.item(kCamera)).state, sim::ItemState::Running);
    // The refused cancel's answer page is opened for the seller.
    ASSERT_FALSE(bm::test::openedUrls().empty());
    EXPECT_TRUE(bm::test::openedUrls().back().toLocalFile().endsWith(QStringLiteral("cancelbid_result.htm")));
    EXPECT_TRUE(readDump(QStringLiteral("cancelbid_result.htm")).contains(QStringLiteral("is not the high bidder")));
    EXPECT_FALSE(readDump(QStringLiteral("cancelbid_signin.htm")).contains(w.password));
}

TEST_F(EndItems, AnEmptyReasonStopsTheCancelBeforeAnyRequest)
{
    // Blanks alone are no reason either: the address carries the reason without them, and eBay would
    // refuse every item, each refusal opened for the seller.
    for (const QString& typed : {QString(), QStringLiteral("   ")}) {
        // The trace gives the length, 0 or 3, because the typed blanks themselves would be
        // invisible in a failure report.
        SCOPED_TRACE(typed.size());
        inputs.clear();
        fromgrid().setSelectedRows({1, 2});
        reason = typed;
        ScriptedDialogHost host;
        expectAsked(host, true);
        cancelselectedbids();
        EXPECT_EQ(inputs.size(), 1);
        // Not even the general sign-in may have gone out, so the reason has to be asked for and
        // checked ahead of it.
        EXPECT_TRUE(sim->requests().empty());
        EXPECT_TRUE(bm::test::openedUrls().empty());
        EXPECT_EQ(cell(1, col::UserID), QStringLiteral("camera_doc"));
    }
}

TEST_F(EndItems, ARefusedCancelSignInOpensEbaysAnswerAndSendsNoCancel)
{
    fromgrid().setSelectedRows({1});
    // The address has a fixed wrong password where the placeholder would stand. The general
    // sign-in still works with the real one, so the refusal comes from the cancel's own sign-in in
    // column 2.
    setTableCell(QStringLiteral("cancelbid_url"), 2,
                 sim->siteUrl(Site::Ebay) + QStringLiteral("/ws/cancelbidsignin?userid=[USERID]&pass=wrong"));
    ScriptedDialogHost host;
    expectAsked(host, true);
    cancelselectedbids();
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/cancelbiddone")), 0);
    ASSERT_EQ(bm::test::openedUrls().size(), 1u);
    EXPECT_TRUE(bm::test::openedUrls().front().toLocalFile().endsWith(QStringLiteral("cancelbid_signin.htm")));
    EXPECT_EQ(cell(1, col::UserID), QStringLiteral("camera_doc"));
    EXPECT_TRUE(sim->state().cancelledBids.empty());
}

TEST_F(EndItems, ClicksAndCommandsDuringTheRequestsChangeNothingElseAndTheChangesAreSavedInTheirFolder)
{
    const QString current = QStringLiteral("ST-Current & Recent");
    const QString paid = QStringLiteral("ST-Paid");
    {
        // A second folder with one record of its own. It gives the tree click somewhere to go, and
        // its file shows afterwards whether the command's changes were written to the wrong
        // folder.
        Grid folder;
        writeDefaultKeyRow(folder);
        const int row = storekit::addRecord(folder, {{"Key", "P1"}, {"Item #", "110245780199"}, {"UserID", "payer"}});
        folder.setText(row, col::CurrentBid, QStringLiteral("5.00"));
        saveTableFile(folderfilepath(paid), folder);
    }
    int endCommands = 0;
    // The command counts itself before doing anything else, so a second run would show in
    // endCommands even if it stopped at once. The owner's name is what TearDown uses to remove it.
    commandtable().add({QStringLiteral("enditems_test.end"), QString(), QKeySequence(), [&endCommands] {
                            ++endCommands;
                            endselectedauctions();
                        },
                        {}, QStringLiteral("enditems_test")});
    bool treeTookClick = false;
    bool gridTookSort = false;
    // Each of the first two actions asks the same state the window asks before accepting input,
    // and the flags record whether it got through. Had the tree taken the click, the grid would
    // hold the Paid folder's record while the command still worked through rows of the earlier
    // one.
    deliverAt(QStringLiteral("Ending Item # ") + kCamera, [&] {
        // The seller clicks the Paid folder in the tree...
        if (!windowstate().tree.ignoresClicks() && savefolder(g().currentfolderkey)) {
            treeTookClick = true;
            g().currentfolderkey = paid;
            loadfolder(paid);
        }
        // ...a column header of the record grid (the grid takes input while the window is not busy)...
        if (!windowstate().busy.isBusy()) {
            gridTookSort = true;
            // Descending by item number puts the camera (…101) in row 3 and the pen (…105) in row
            // 1. A command that remembers row numbers would then write to other records than the
            // ones it asked eBay about.
            fromgrid().Sort(fromgrid().colIndexOf(col::ItemNumber), SortOrder::StringDescending);
        }
        // ...and the command again.
        commandtable().run(QStringLiteral("enditems_test.end"));
    });
    fromgrid().setSelectedRows({1, 2, 3});
    ScriptedDialogHost host;
    expectAsked(host, false);
    host.expectMessage("Ended Auction(s)", "Ended 2 of 3 Selected Auctions", MsgResult::Ok);
    commandtable().run(QStringLiteral("enditems_test.end"));

    // Without this the checks below would prove nothing: the flags are also false when the event
    // never ran.
    ASSERT_EQ(delivered, 1);
    EXPECT_FALSE(treeTookClick);
    EXPECT_FALSE(gridTookSort);
    EXPECT_EQ(endCommands, 1) << "the command asked for while it runs does nothing";
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemsignin")), 1);
    EXPECT_EQ(g().currentfolderkey, current);
    EXPECT_FALSE(isBusy());
    // The ended records are the camera's and the pen's, in the grid and in their folder's file.
    const auto saved = storekit::readFolderFile(folderfilepath(current));
    ASSERT_EQ(saved->Rows(), 4);
    for (int r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        const QString item = storekit::cell(*saved, r, "Item #");
        const bool ended = item == kCamera || item == kPen;
        EXPECT_EQ(storekit::cell(*saved, r, "ES"), ended ? QStringLiteral("1") : QString());
        // The bowl's user is empty as well, though it was not ended, because it never had a
        // bidder.
        EXPECT_EQ(storekit::cell(*saved, r, "UserID").isEmpty(), ended || item == kBowl);
        // Looked up by key, so the comparison does not depend on the file and the grid having the
        // same order.
        const int shown = fromgrid().FindRow(storekit::cell(*saved, r, "Key"), 1, fromgrid().colIndexOf(col::Key));
        ASSERT_GT(shown, 0);
        EXPECT_EQ(rowCells(shown), saved->rowTexts(r));
    }
    const auto paidFile = storekit::readFolderFile(folderfilepath(paid));
    ASSERT_EQ(paidFile->Rows(), 2);
    EXPECT_EQ(storekit::cell(*paidFile, 1, "UserID"), QStringLiteral("payer"));
    EXPECT_EQ(storekit::cell(*paidFile, 1, "ES"), QString());
}

TEST_F(EndItems, StopDuringTheLoopSendsNoFurtherRequestAndIsClearedAfterwards)
{
    // untouchedPath is the request that must have been sent exactly once, for the camera, and not
    // again for the items after it.
    struct Case {
        const char* name;
        QString stopAt;
        std::function<void()> command;
        const char* title;
        const char* message;
        QString untouchedPath;
    };
    // Cancelling first: ending the camera afterwards still finds it running.
    const Case cases[] = {
        {"cancelling", QStringLiteral("Cancelling Bid for Item # ") + kCamera, [] { cancelselectedbids(); },
         "Cancel Bid(s) Completed", "Bid(s) Cancelled for 1 of 3 Selected Auctions", QStringLiteral("/ws/cancelbiddone")},
        {"ending", QStringLiteral("Ending Item # ") + kPen, [] { endselectedauctions(); }, "Ended Auction(s)",
         "Ended 1 of 3 Selected Auctions", QStringLiteral("/ws/enditemconfirm")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture and one simulator. Requests left from the first would be
        // added to the second's count, and a `delivered` still at 1 would keep the second stop
        // from being pressed.
        sim->clearRequests();
        delivered = 0;
        fromgrid().setSelectedRows({1, 2, 3});
        const QStringList penBefore = rowCells(2);
        deliverAt(c.stopAt, [] { pressStop(); });
        ScriptedDialogHost host;
        expectAsked(host, QLatin1String(c.name) == QLatin1String("cancelling"));
        host.expectMessage(c.title, c.message, MsgResult::Ok);
        c.command();
        setYieldProbe({});
        EXPECT_EQ(delivered, 1);
        EXPECT_EQ(requestsTo(c.untouchedPath), 1) << "the item under way is finished, no other is sent";
        EXPECT_EQ(rowCells(2), penBefore);
        EXPECT_EQ(cell(1, col::UserID), QString());
        EXPECT_FALSE(g().dialogcancelled) << "the next operation must not stop at its first check";
        EXPECT_FALSE(isBusy());
    }
}

TEST_F(EndItems, AnItemSelectedTwiceIsAskedOfEbayOnceAndASaleOfItKeepsItsBuyer)
{
    // A running store item: its listing and one sale of it.
    const QString mug = QStringLiteral("110245780107");
    sim->updateState([&mug](sim::World& world) {
        sim::SimItem it;
        it.itemnumber = mug;
        it.title = QStringLiteral("Mug");
        it.format = sim::ListingFormat::Store;
        it.store = true;
        it.quantity = 5;
        it.priceCents = 1999;
        it.startingbidCents = 1999;
        it.currentbidCents = 1999;
        it.startsAt = world.now().addDays(-3);
        it.endsAt = world.now().addDays(20);
        sim::SimPurchase bought;
        bought.buyer = QStringLiteral("mug_fan");
        bought.at = world.now().addDays(-1);
        bought.transid = QStringLiteral("7001");
        it.purchases.push_back(bought);
        world.items.push_back(it);
    });
    Grid& from = fromgrid();
    // Seven rows are the key row, the three records of SetUp, the mug's listing in 4, its sale in
    // 5, and an empty row 6 that later takes the copy of the camera's record.
    from.setRows(7);
    from.setText(4, col::Key, QStringLiteral("K4"));
    from.setText(4, col::ItemNumber, mug);
    from.setText(4, col::Store, QStringLiteral("1"));
    from.setText(4, col::ES, QStringLiteral("0"));
    from.setText(4, col::CurrentBid, QStringLiteral(".00"));
    from.setText(5, col::Key, QStringLiteral("K5"));
    from.setText(5, col::ItemNumber, mug);
    from.setText(5, col::Store, QStringLiteral("1"));
    // The two rows share the item number and differ in ES, "0" for the listing and "3" for the
    // sale. That, with the buyer's data, is what the command must tell apart when eBay has ended
    // the item.
    from.setText(5, col::ES, QStringLiteral("3"));
    from.setText(5, col::UserID, QStringLiteral("mug_fan"));
    from.setText(5, col::Email, QStringLiteral("mug_fan@example.com"));
    from.setText(5, col::CurrentBid, QStringLiteral("19.99"));
    from.setText(5, col::Status, QStringLiteral("Invoiced"));
    // The sale first: the seller selected it, then the listing. Only the listing's record changed:
    // the count says so, not that both records ended.
    from.setSelectedRows({5, 4});
    {
        // The block ends this host's life before the second command gets a host of its own.
        ScriptedDialogHost host;
        expectAsked(host, false);
        host.expectMessage("Ended Auction(s)", "Ended 1 of 2 Selected Auctions", MsgResult::Ok);
        endselectedauctions();
    }
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemdone")), 1);
    EXPECT_EQ(cell(4, col::ES), QStringLiteral("1"));
    EXPECT_EQ(cell(4, col::Status), QStringLiteral("Ended Auction"));
    EXPECT_EQ(cell(5, col::UserID), QStringLiteral("mug_fan")) << "a sale made stays a sale";
    EXPECT_EQ(cell(5, col::Email), QStringLiteral("mug_fan@example.com"));
    EXPECT_EQ(cell(5, col::CurrentBid), QStringLiteral("19.99"));
    EXPECT_EQ(cell(5, col::ES), QStringLiteral("3"));
    EXPECT_EQ(cell(5, col::Status), QStringLiteral("Invoiced"));

    // The same record twice (a copy of the camera's) for cancelling: one cancel, both rows follow it.
    sim->clearRequests();
    // Copies every column, so both rows name the same item and bidder. The key is then changed so
    // that the two records stay distinct.
    for (int c = 0; c < from.Cols(); ++c)
        from.setTextMatrix(6, c, from.TextMatrix(1, c));
    from.setText(6, col::Key, QStringLiteral("K1b"));
    from.setSelectedRows({1, 6});
    {
        ScriptedDialogHost host;
        expectAsked(host, true);
        // The message counts records, not requests: one cancel sent to eBay clears both rows and
        // gives 2 of 2, where the mug's single request changed only one of its two.
        host.expectMessage("Cancel Bid(s) Completed", "Bid(s) Cancelled for 2 of 2 Selected Auctions", MsgResult::Ok);
        cancelselectedbids();
    }
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/cancelbiddone")), 1);
    EXPECT_TRUE(bm::test::openedUrls().empty()) << "no refusal of eBay to show";
    EXPECT_EQ(cell(1, col::UserID), QString());
    EXPECT_EQ(cell(6, col::UserID), QString());
    EXPECT_EQ(cell(6, col::CurrentBid), QStringLiteral(".00"));
}

TEST_F(EndItems, EbaysRefusalIsShownWithoutItsScriptsWhileTheTroubleshootingCopyStaysAsReceived)
{
    const QByteArray refusal = "<html><body><p>Not done.</p><script>steal(document.cookie)</script>"
                               "<a href=\"/x\" onclick=\"go()\">More</a></body></html>";
    // The simulator sends back the bytes given in the address. Hex keeps the page's quotes, spaces
    // and angle brackets out of the query, for instance "<" travels as 3c.
    const QString page = sim->siteUrl(Site::Ebay) + QStringLiteral("/sim/bytes?hex=") + QString::fromLatin1(refusal.toHex());
    const struct {
        const char* name;
        int col;
        QString address;
        const char* dump;
    } cases[] = {
        {"the sign-in refused", 2, page + QStringLiteral("&userid=[USERID]&pass=[PASSWORD]"), "cancelbid_signin.htm"},
        {"the cancel refused", 3, page + QStringLiteral("&item=[ITEMNUMBER]&buyer=[BUYERID]&reason=[REASON]"),
         "cancelbid_result.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the whole table back first. Otherwise the first case's broken sign-in address in
        // column 2 would remain, and the second case would never reach the cancel in column 3.
        installServedTable();
        setTableCell(QStringLiteral("cancelbid_url"), c.col, c.address);
        bm::test::openedUrls().clear();
        fromgrid().setSelectedRows({1});
        ScriptedDialogHost host;
        expectAsked(host, true);
        // A refused sign-in ends the command without a count. A refused cancel happens inside the
        // loop, so the count follows with 0 of 1.
        if (c.col == 3)
            host.expectMessage("Cancel Bid(s) Completed", "Bid(s) Cancelled for 0 of 1 Selected Auctions", MsgResult::Ok);
        cancelselectedbids();
        EXPECT_TRUE(readDump(QLatin1String(c.dump)).contains(QStringLiteral("<script>steal(document.cookie)</script>")));
        ASSERT_EQ(bm::test::openedUrls().size(), 1u);
        const QString opened = bm::test::openedUrls().front().toLocalFile();
        // The page shown to the seller is a separate file in its own folder, so removing the
        // scripts leaves the received copy as evidence of what eBay sent.
        EXPECT_TRUE(opened.startsWith(g().apppath + QStringLiteral("/Troubleshooting/Shown/"))) << opened.toStdString();
        QFile shown(opened);
        ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(shown.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("Not done.")));
        // Looks for the bare word in either case, which also catches a closing tag or a
        // javascript: address.
        EXPECT_FALSE(text.contains(QStringLiteral("script"), Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains(QStringLiteral("onclick"), Qt::CaseInsensitive));
        EXPECT_EQ(cell(1, col::UserID), QStringLiteral("camera_doc"));
    }
}

TEST_F(EndItems, EndingFetchesTheDaysPassItselfWhateverAnEarlierFetchLeft)
{
    // Without it no end is ever accepted: nothing else fetches the pass unless adult sign-in is on,
    // and eBay's pass changes from day to day.
    sim->updateState([](sim::World& world) { world.item(kBowl)->endsAt = world.now().addDays(1); });
    const struct {
        const char* name;
        QString left;
    } cases[] = {{"none fetched this session", QString()},
                 {"the last fetch failed", QStringLiteral("problem")},
                 {"yesterday's pass", QStringLiteral("P0123456789abcdef")}};
    // Row and case go together: row 1 starts with no pass, row 2 with the word of a failed fetch,
    // row 3 with an outdated pass.
    for (int row = 1; row <= 3; ++row) {
        const auto& c = cases[row - 1];
        SCOPED_TRACE(c.name);
        sim->clearRequests();
        webg().ebaypass = c.left;
        fromgrid().setSelectedRows({row});
        ScriptedDialogHost host;
        expectAsked(host, false);
        host.expectMessage("Ended Auction(s)", "Ended 1 of 1 Selected Auctions", MsgResult::Ok);
        endselectedauctions();
        // One fetch in each case: what was left over is not used, however much it looks like a
        // pass.
        EXPECT_EQ(requestsTo(QStringLiteral("/ws/pass")), 1);
        EXPECT_EQ(cell(row, col::ES), QStringLiteral("1"));
    }
    EXPECT_EQ(sim->state().endedItems.size(), 3u);
}

TEST_F(EndItems, ABrokenPageAtAStepThatDecidesIsNeverCountedAsDone)
{
    // Five modes for each of five steps give 25 rounds, all starting from the same rows and the
    // same world.
    const sim::PageMode modes[] = {sim::PageMode::Missing, sim::PageMode::Garbage, sim::PageMode::Short,
                                   sim::PageMode::Maintenance, sim::PageMode::Down};
    const struct {
        const char* path;
        bool cancel;
        const char* message; // none: the sign-in failed
    } steps[] = {{"/ws/enditemsignin", false, nullptr},
                 {"/ws/pass", false, "Ended 0 of 2 Selected Auctions"},
                 {"/ws/enditemdone", false, "Ended 0 of 2 Selected Auctions"},
                 {"/ws/cancelbidsignin", true, nullptr},
                 {"/ws/cancelbiddone", true, "Bid(s) Cancelled for 0 of 2 Selected Auctions"}};
    // Taken once for all rounds. No round may change a row, so the same copies stay valid to the
    // end.
    const QStringList before1 = rowCells(1);
    const QStringList before2 = rowCells(2);
    for (const auto& step : steps) {
        for (sim::PageMode mode : modes) {
            SCOPED_TRACE(std::string(step.path) + " in mode " + std::to_string(int(mode)));
            sim->setFailure(Site::Ebay, QLatin1String(step.path), mode);
            bm::test::openedUrls().clear();
            fromgrid().setSelectedRows({1, 2});
            {
                ScriptedDialogHost host;
                expectAsked(host, step.cancel);
                // Without a message nothing is queued: the command stopped at its sign-in, before
                // there was anything to count.
                if (step.message)
                    host.expectMessage(step.cancel ? "Cancel Bid(s) Completed" : "Ended Auction(s)", step.message,
                                       MsgResult::Ok);
                step.cancel ? cancelselectedbids() : endselectedauctions();
            }
            // The step must work again before the next one is tried, or a later round would fail
            // at an earlier page than the one it is meant to test.
            sim->setFailure(Site::Ebay, QLatin1String(step.path), sim::PageMode::Normal);
            EXPECT_EQ(rowCells(1), before1);
            EXPECT_EQ(rowCells(2), before2);
            EXPECT_FALSE(isBusy());
            if (!step.message) {
                EXPECT_TRUE(!statusLine().isEmpty() || !bm::test::openedUrls().empty())
                    << "a failed sign-in of its own leaves the seller a word (the status line or eBay's page)";
            }
            // A page cut short or garbled after eBay did the work: the seller is told it was not
            // done, the next refresh shows the truth. Put the items back for the next round.
            sim->updateState([](sim::World& world) {
                world.endedItems.clear();
                world.cancelledBids.clear();
                world.item(kCamera)->endsAt = world.now().addDays(2);
                world.item(kCamera)->highbidder = QStringLiteral("camera_doc");
                world.item(kPen)->endsAt = world.now().addDays(1);
                world.item(kPen)->highbidder = QStringLiteral("pen_pal");
            });
        }
    }
}

TEST_F(EndItems, TheSimulatorLeavesNoBidsWithoutABidderAfterACancel)
{
    // Three bids without their history: eBay's pages know only the high bidder, so after the cancel
    // nobody holds a bid, rather than bids that would end as a sale to nobody.
    sim->updateState([](sim::World& world) { world.item(kCamera)->bids = 3; });
    fromgrid().setSelectedRows({1});
    ScriptedDialogHost host;
    expectAsked(host, true);
    host.expectMessage("Cancel Bid(s) Completed", "Bid(s) Cancelled for 1 of 1 Selected Auctions", MsgResult::Ok);
    cancelselectedbids();
    // The end is moved to a minute ago, after the cancel, so that the item runs out by itself. The
    // state is read again afterwards, and the view then judges an ended item with no bids left:
    // unsold, with no buyer.
    sim->updateState([](sim::World& world) { world.item(kCamera)->endsAt = world.now().addSecs(-60); });
    const sim::World w = sim->state();
    const sim::ItemView view = w.view(*w.item(kCamera));
    EXPECT_EQ(view.bids, 0);
    EXPECT_EQ(view.state, sim::ItemState::Unsold);
    EXPECT_TRUE(view.highbidder.isEmpty());
}

} // namespace
} // namespace bm::enditems_test
