#include "feedbackkit.h"
#include "letterkit.h"

#include "buyers/ui/feedbackdownload.h"
#include "buyers/ui/feedbackforms.h"
#include "buyers/ui/leavefeedback.h"
#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/foldertreemodel.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/eventloop.h"
#include "support/scripteddialoghost.h"
#include "web/ebaysignin.h"
#include "web/refreshdriver.h"
#include "web/webglobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace bm {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

using feedbackkit::FeedbackOnEBay;
using feedbackkit::kCurrent;

TEST_F(FeedbackOnEBay, ReceivedFeedbackIsShownAppliedToTheFoldersAndTheNextRunStopsAtTheRememberedEntry)
{
    storekit::addRecord(fromgrid(), {{"Item #", "110245770201"}, {"UserID", "camera_doc"}});
    writeDefaultKeyRow(togrid());
    storekit::addRecord(togrid(), {{"Item #", "110245770205"}, {"UserID", "mid_century_max"}});
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Paid")));

    EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::Done);
    EXPECT_TRUE(webg().feedbackidle);
    EXPECT_EQ(rowsShown(), 7);
    Grid& shown = getfeedbackform().grid();
    // Newest first, each field read; an entry without an item number still counts.
    EXPECT_EQ(shown.text(1, u"UserID"), QStringLiteral("camera_doc"));
    EXPECT_EQ(shown.text(1, u"Type"), QStringLiteral("Positive"));
    EXPECT_EQ(shown.text(1, u"Rating"), QStringLiteral("1120"));
    EXPECT_EQ(shown.text(3, u"Type"), QStringLiteral("Neutral"));
    EXPECT_EQ(shown.text(3, u"Comment"), QStringLiteral("Fan Works But Box Was Crushed"));
    EXPECT_EQ(getfeedbackform().status(), QStringLiteral("Done"));
    EXPECT_EQ(fromgrid().text(1, u"FRS"), QStringLiteral("3"));
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Paid")));
    EXPECT_EQ(togrid().text(1, u"FRS"), QStringLiteral("2"));
    // The first entry taken in, a line each: user ID, item number, date, comment.
    EXPECT_EQ(buyerskit::fileAt("Feedback/lastfb.txt"),
              QByteArray("camera_doc\r\n110245770201\r\n") + shown.text(1, u"Date").toUtf8()
                  + "\r\nNikon Arrived Fast & Exactly As Described - A+++ Seller!\r\n");
    EXPECT_FALSE(shown.text(1, u"Date").isEmpty());

    // A newer feedback: only it is taken in.
    sim->updateState([](sim::SimState& w) {
        w.feedback.push_back({QStringLiteral("vintagevault77"), w.sellerid, QStringLiteral("110245770202"),
                              QStringLiteral("negative"), QStringLiteral("Vase chipped"), w.now()});
    });
    EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::Done);
    EXPECT_EQ(rowsShown(), 1);
    EXPECT_EQ(buyerskit::fileAt("Feedback/lastfb.txt"),
              QByteArray("vintagevault77\r\n110245770202\r\n") + shown.text(1, u"Date").toUtf8() + "\r\nVase Chipped\r\n");
}

// A buyer's later feedback with the same user ID and item number as the remembered entry (none when
// the item is gone from eBay, or a second sale from the same listing) is another entry: it is taken
// in, and the reading stops at the remembered one below it.
TEST_F(FeedbackOnEBay, ALaterFeedbackNamingTheSameUserAndItemAsTheRememberedEntryIsStillTakenIn)
{
    const struct {
        const char* name;
        const char* item;
    } cases[] = {{"no item", ""}, {"the same item", "110245770201"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lastfeedbackpath());
        sim->updateState([&](sim::SimState& w) {
            w.feedback.clear();
            w.feedback.push_back({QStringLiteral("camera_doc"), w.sellerid, QString::fromLatin1(c.item),
                                  QStringLiteral("positive"), QStringLiteral("First lens fine"), w.now().addSecs(-7200)});
        });
        EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::Done);
        EXPECT_EQ(rowsShown(), 1);

        sim->updateState([&](sim::SimState& w) {
            w.feedback.push_back({QStringLiteral("camera_doc"), w.sellerid, QString::fromLatin1(c.item),
                                  QStringLiteral("negative"), QStringLiteral("Second lens scratched"), w.now().addSecs(-3600)});
        });
        EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::Done);
        ASSERT_EQ(rowsShown(), 1);
        EXPECT_EQ(getfeedbackform().grid().text(1, u"Comment"), QStringLiteral("Second Lens Scratched"));

        // The remembered entry is now the second one: a third run takes nothing in.
        EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::Done);
        EXPECT_EQ(rowsShown(), 0);
    }
}

// A remembered entry kept as user ID and item number alone still ends the reading where it is found.
TEST_F(FeedbackOnEBay, ARememberedEntryKeptAsUserAndItemAloneStillEndsTheReading)
{
    storekit::writeBytes(lastfeedbackpath(), "mid_century_max\r\n110245770205\r\n");
    EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::Done);
    EXPECT_EQ(storekit::columnTexts(getfeedbackform().grid(), "UserID"),
              (QStringList{QStringLiteral("camera_doc"), QStringLiteral("tinpot_collector")}));
    EXPECT_TRUE(buyerskit::fileAt("Feedback/lastfb.txt").startsWith("camera_doc\r\n110245770201\r\n"));
}

// The run works on the folders as they were when it started, in the busy state; what the seller
// typed into the shown folder while the page came is saved with the feedback, not lost to it.
TEST_F(FeedbackOnEBay, WhatTheSellerTypesWhileThePageComesIsKeptAndAFolderAddedMeanwhileIsLeftAlone)
{
    storekit::addRecord(fromgrid(), {{"Item #", "110245770201"}, {"UserID", "camera_doc"}});
    ASSERT_TRUE(savefolder(kCurrent));
    const QString added = QStringLiteral("ST-Shipped");
    writeDefaultKeyRow(togrid());
    storekit::addRecord(togrid(), {{"Item #", "110245770205"}, {"UserID", "mid_century_max"}});
    ASSERT_TRUE(savetogrid(added));
    togrid().setRows(1);
    bool typed = false;
    bool busyMeanwhile = false;
    setYieldProbe([&] {
        if (typed || !getfeedbackform().status().startsWith(QStringLiteral("Downloading")))
            return;
        typed = true;
        busyMeanwhile = isBusy();
        fromgrid().setText(1, QStringLiteral("Item Notes"), QStringLiteral("typed meanwhile"));
        windowstate().tree.addNode(QStringLiteral("Auction Data"), added, QStringLiteral("Shipped"));
    });
    const FeedbackDownload result = downloadfeedback(FeedbackMode::Received);
    setYieldProbe({});

    EXPECT_EQ(result, FeedbackDownload::Done);
    ASSERT_TRUE(typed);
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_EQ(fromgrid().text(1, u"Item Notes"), QStringLiteral("typed meanwhile"));
    EXPECT_EQ(fromgrid().text(1, u"FRS"), QStringLiteral("3"));
    ASSERT_TRUE(loadtogrid(kCurrent));
    EXPECT_EQ(togrid().text(1, u"Item Notes"), QStringLiteral("typed meanwhile"));
    EXPECT_EQ(togrid().text(1, u"FRS"), QStringLiteral("3"));
    ASSERT_TRUE(loadtogrid(added));
    EXPECT_EQ(togrid().text(1, u"FRS"), QString()) << "a folder the run did not start with is not marked";
    togrid().setRows(1);
}

TEST_F(FeedbackOnEBay, APageThatCannotBeReadEndsIncompleteNamingItAndAppliesNothing)
{
    storekit::addRecord(fromgrid(), {{"Item #", "110245770201"}, {"UserID", "camera_doc"}});
    const struct {
        const char* name;
        sim::PageMode mode;
    } cases[] = {{"cut short", sim::PageMode::Cut}, {"down", sim::PageMode::Down}, {"a session that ended", sim::PageMode::SignedOut}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/feedbackprofile"), c.mode);
        ScriptedDialogHost host;
        // Numbered as the other transfer failures are, never "Error #0".
        host.expectMessage(QStringLiteral("Error Downloading Feedback Received"), test::containing("Error #3576"),
                           MsgResult::Ok);
        EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::PageFailed);
        EXPECT_TRUE(webg().feedbackidle);
        EXPECT_TRUE(getfeedbackform().status().contains(QStringLiteral("feedbackrcvd.htm")));
        EXPECT_EQ(fromgrid().text(1, u"FRS"), QString());
        EXPECT_FALSE(QFile::exists(lastfeedbackpath()));
        sim->clearFailures();
    }
}

// Texts eBay shows escaped come back as the buyer wrote them; the fixed-length record keeps whole
// characters of a comment longer than its field and stays 140 bytes.
TEST_F(FeedbackOnEBay, HostileFeedbackTextsAreShownAsWrittenAndCutWholeIntoTheRecordFile)
{
    const QString buyer = QStringLiteral("jürgen<&>'co\"");
    const QString comment = QStringLiteral("ä & <b>ok</b> #?% \"q\" 'x' ") + QString(30, QChar(0x65E5)) + QStringLiteral(" end");
    storekit::addRecord(fromgrid(), {{"Item #", "110245770299"}});
    fromgrid().setText(1, u"UserID", buyer);
    ASSERT_TRUE(savefolder(kCurrent));
    sim->updateState([&](sim::SimState& w) {
        w.feedback.push_back({buyer, w.sellerid, QStringLiteral("110245770299"), QStringLiteral("positive"), comment, w.now()});
    });
    settings().rememberlastfeedback = false;

    EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::Done);
    Grid& shown = getfeedbackform().grid();
    EXPECT_EQ(shown.text(1, u"UserID"), buyer);
    EXPECT_EQ(shown.text(1, u"Comment"), propercase(comment));
    EXPECT_EQ(fromgrid().text(1, u"FRS"), QStringLiteral("3"));
    const QByteArray file = storekit::fileBytes(feedbackrecordpath(buyer));
    ASSERT_EQ(file.size() % kFeedbackRecordLength, 0);
    const std::optional<StoredFeedback> stored = storedfeedback(buyer, QStringLiteral("110245770299"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->userid, buyer);
    EXPECT_FALSE(stored->comment.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(propercase(comment).startsWith(stored->comment)) << stored->comment.toStdString();
    EXPECT_GT(stored->comment.size(), 20);
}

// The download a refresh runs at its end: one that could not read its page leaves the refresh
// incomplete, naming the page, and never ends it with the done sound.
TEST_F(FeedbackOnEBay, ARefreshWhoseFeedbackDownloadCannotReadItsPageEndsWithoutTheDoneSound)
{
    fillbuyershooks();
    storekit::addRecord(fromgrid(), {{"Item #", "110245770201"}, {"UserID", "camera_doc"}});
    ASSERT_TRUE(savefolder(kCurrent));
    settings().autofeedbackdownload = 1;
    settings().soundenabled = true;
    QDir().mkpath(g().apppath + QStringLiteral("/Sounds"));
    storekit::writeBytes(g().apppath + QStringLiteral("/Sounds/done.wav"), "RIFF");
    QStringList played;
    setSoundPlayerForTests([&played](const QString& path) { played << QFileInfo(path).baseName(); });
    const struct {
        const char* name;
        bool pageFails;
    } cases[] = {{"page read", false}, {"page down", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        played.clear();
        windowstate().status.setText(QString());
        if (c.pageFails)
            sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/feedbackprofile"), sim::PageMode::Down);
        ScriptedDialogHost host;
        if (c.pageFails)
            host.expectMessage(QStringLiteral("Error Downloading Feedback Received"), TextMatch(), MsgResult::Ok);
        RefreshFollowUps followUps;
        followUps.downloadFeedback = downloadfeedbackreceived;
        followUps.closeFeedbackWindow = unloadfeedbackform;
        afterrefresh(followUps);
        EXPECT_EQ(host.pending(), 0);
        if (c.pageFails) {
            EXPECT_EQ(played, QStringList());
            EXPECT_TRUE(windowstate().status.text().contains(QStringLiteral("feedbackrcvd.htm")))
                << windowstate().status.text().toStdString();
        } else {
            EXPECT_EQ(played, QStringList{QStringLiteral("done")});
            EXPECT_EQ(fromgrid().text(1, u"FRS"), QStringLiteral("3"));
        }
        sim->clearFailures();
    }
    setSoundPlayerForTests({});
}

// eBay keeps answering with its sign-in page (the session ends again after every sign-in) the times
// given: the run signs in and asks again at most twice, then reports the page it could not read.
TEST_F(FeedbackOnEBay, ASignInPageIsAnsweredWithAtMostTwoSignInsThenTheDownloadReportsTheFailure)
{
    storekit::addRecord(fromgrid(), {{"Item #", "110245770201"}, {"UserID", "camera_doc"}});
    ASSERT_TRUE(savefolder(kCurrent));
    const struct {
        int signInPages;
        int fetches;
        FeedbackDownload result;
    } cases[] = {{1, 2, FeedbackDownload::Done}, {2, 3, FeedbackDownload::Done}, {3, 3, FeedbackDownload::PageFailed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signInPages);
        settings().rememberlastfeedback = false;
        sim->clearRequests();
        sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/feedbackprofile"), sim::PageMode::SignedOut, QString(), c.signInPages);
        ScriptedDialogHost host;
        if (c.result != FeedbackDownload::Done)
            host.expectMessage(QStringLiteral("Error Downloading Feedback Received"), TextMatch(), MsgResult::Ok);
        EXPECT_EQ(downloadfeedback(FeedbackMode::Received), c.result);
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(requestsTo("/ws/feedbackprofile"), c.fetches);
        EXPECT_EQ(signInsMade(), c.fetches - 1);
        EXPECT_TRUE(webg().feedbackidle);
        if (c.result == FeedbackDownload::Done) {
            EXPECT_EQ(rowsShown(), 7);
            EXPECT_EQ(fromgrid().text(1, u"FRS"), QStringLiteral("3"));
        } else {
            EXPECT_EQ(getfeedbackform().status(), QStringLiteral("Incomplete: feedbackrcvd.htm could not be read"));
        }
        sim->clearFailures();
        fromgrid().setText(1, u"FRS", QString());
        ASSERT_TRUE(savefolder(kCurrent));
    }
}

// The invoice window's Feedback button, clicked: feedback for each of the buyer's items, also when
// eBay's session ends between the two pages of one and between two items; the rows are marked and the button has nothing left to do.
TEST_F(FeedbackOnEBay, TheInvoiceWindowsFeedbackButtonLeavesFeedbackForEachItemAlsoWhenTheSessionEndsMidway)
{
    fillbuyershooks();
    fillbuyerwindowhooks();
    // Feedback is due once the buyer was written to.
    storekit::addRecord(fromgrid(), {{"Item #", "110245770205"}, {"UserID", "mid_century_max"}, {"ES", "3"}, {"Key", "1"}});
    storekit::addRecord(fromgrid(), {{"Item #", "110245770210"}, {"UserID", "mid_century_max"}, {"ES", "3"}, {"Key", "2"}});
    // Three pages after each sign-in: the run's sign-in takes two, so the first item's submission
    // meets the sign-in page; after the next sign-in the second item's form page does.
    sim->updateState([](sim::SimState& w) { w.sessionEndsAfter = 3; });
    invoiceform& form = letterkit::openInvoice();
    ASSERT_EQ(form.shownuserid(), QStringLiteral("mid_century_max"));
    auto* bar = form.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    ASSERT_NE(bar, nullptr);
    QAction* feedback = nullptr;
    for (QAction* a : bar->actions())
        feedback = a->objectName() == QLatin1String("Feedback") ? a : feedback;
    ASSERT_NE(feedback, nullptr);
    ASSERT_TRUE(feedback->isEnabled());

    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("feedbackselectorform"), leaveWithSelector);
    host.expectMessage(QStringLiteral("Confirm Leave Feedback"), QStringLiteral("Leave Positive Feedback for mid_century_max ?"),
                       MsgResult::Yes);
    host.expectMessage(QStringLiteral("Feedback Left"), QStringLiteral("Feedback Left!"), MsgResult::Ok);
    QTest::mouseClick(bar->widgetForAction(feedback), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 10000));
    EXPECT_EQ(leftOnEBay(QStringLiteral("110245770205")), 1);
    EXPECT_EQ(leftOnEBay(QStringLiteral("110245770210")), 1);
    EXPECT_EQ(signInsMade(), 3);
    EXPECT_EQ(letterkit::itemCells(form, "FGS"), (QStringList{"3", "3"}));
    EXPECT_TRUE(webg().feedbackidle);
    EXPECT_TRUE(form.changed);
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_FALSE(feedback->isEnabled());
    form.hide();
}

// eBay's leave-feedback page keeps asking for the sign-in: two sign-ins, then the invoice run stops
// and says which item's page it could not read; nothing is marked.
TEST_F(FeedbackOnEBay, ALeaveFeedbackPageThatKeepsAskingForTheSignInEndsTheRunAfterTwoSignIns)
{
    fillbuyershooks();
    fillbuyerwindowhooks();
    storekit::addRecord(fromgrid(), {{"Item #", "110245770205"}, {"UserID", "mid_century_max"}, {"ES", "3"}, {"Key", "1"}});
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/leavefeedback"), sim::PageMode::SignedOut);
    invoiceform& form = letterkit::openInvoice();
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("feedbackselectorform"), leaveWithSelector);
    host.expectMessage(QStringLiteral("Confirm Leave Feedback"), TextMatch(), MsgResult::Yes);
    host.expectMessage(QStringLiteral("Feedback Failed"),
                       QStringLiteral("Feedback Incomplete: eBay's feedback page for item 110245770205 could not be read "
                                      "(newfeedback1.htm, newfeedback2.htm)"),
                       MsgResult::Ok);
    leavefeedbackfrominvoice();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(requestsTo("/ws/leavefeedback?"), 3);
    // The run's own sign-in and two for the page.
    EXPECT_EQ(signInsMade(), 3);
    EXPECT_EQ(leftOnEBay(), 0);
    EXPECT_EQ(letterkit::itemCells(form, "FGS"), (QStringList{""}));
    form.hide();
}

TEST_F(FeedbackOnEBay, APageOfManyEntriesIsReadWhole)
{
    sim->updateState([](sim::SimState& w) {
        for (int i = 0; i < 150; ++i)
            w.feedback.push_back({QStringLiteral("buyer%1").arg(i), w.sellerid, QStringLiteral("9%1").arg(i, 11, 10, QLatin1Char('0')),
                                  i % 3 == 0 ? QStringLiteral("neutral") : QStringLiteral("positive"),
                                  QStringLiteral("Comment & <number> %1").arg(i), w.now().addSecs(-i)});
    });
    settings().rememberlastfeedback = false;
    EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::Done);
    EXPECT_EQ(rowsShown(), 157);
    EXPECT_EQ(getfeedbackform().grid().text(1, u"Comment"), QStringLiteral("Comment & <number> 0"));
}

TEST_F(FeedbackOnEBay, FeedbackForSelectedRowsIsLeftOnceAndTheRowsMarked)
{
    storekit::addRecord(fromgrid(), {{"Item #", "110245770201"}, {"UserID", "camera_doc"}, {"Key", "1"}});
    storekit::addRecord(fromgrid(), {{"Item #", "110245770202"}, {"UserID", "vintagevault77"}, {"Key", "2"}});
    storekit::addRecord(fromgrid(), {{"Item #", "N/A"}, {"UserID", "camera_doc"}, {"Key", "3"}});
    ASSERT_TRUE(savefolder(kCurrent));
    for (int row = 1; row <= 3; ++row)
        fromgrid().setIsSelected(row, true);
    const auto leave = [&](const char* closing) {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("feedbackselectorform"), leaveWithSelector);
        host.expectMessage(QStringLiteral("Confirm Leave Feedback"), QStringLiteral("Leave Positive Feedback for Selected Users ?"),
                           MsgResult::Yes);
        host.expectMessage(QStringLiteral("Feedback Left"), QString::fromUtf8(closing), MsgResult::Ok);
        leavefeedbackselected();
    };
    leave("Feedback Left for 2 of 3 Selected Items");
    EXPECT_EQ(leftOnEBay(), 2);
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "FGS"), (QStringList{"3", "3", ""}));
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "FGS"), (QStringList{"3", "3", ""}));
    const int submits = requestsTo("/ws/leavefeedbacksubmit");
    for (int row = 1; row <= 3; ++row)
        fromgrid().setIsSelected(row, true);
    leave("Feedback Left for 0 of 3 Selected Items");
    EXPECT_EQ(requestsTo("/ws/leavefeedbacksubmit"), submits);
    EXPECT_EQ(leftOnEBay(), 2);
}

// Records without a key (older files) are no record's key: the feedback left for one marks that
// record, never the first other record without a key.
TEST_F(FeedbackOnEBay, FeedbackLeftForARecordWithoutAKeyMarksThatRecord)
{
    storekit::addRecord(fromgrid(), {{"Item #", "N/A"}, {"UserID", "camera_doc"}});
    storekit::addRecord(fromgrid(), {{"Item #", "110245770202"}, {"UserID", "vintagevault77"}});
    ASSERT_TRUE(savefolder(kCurrent));
    fromgrid().setIsSelected(2, true);
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("feedbackselectorform"), leaveWithSelector);
    host.expectMessage(QStringLiteral("Confirm Leave Feedback"), QStringLiteral("Leave Positive Feedback for Selected Users ?"),
                       MsgResult::Yes);
    host.expectMessage(QStringLiteral("Feedback Left"), QStringLiteral("Feedback Left for 1 of 1 Selected Items"), MsgResult::Ok);
    leavefeedbackselected();
    EXPECT_EQ(leftOnEBay(), 1);
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "FGS"), (QStringList{"", "3"}));
}

// eBay takes the feedback but answers the submission with its sign-in page: after the sign-in the
// form page names no transaction any more, and the feedback counts as left, with the state sent.
TEST_F(FeedbackOnEBay, FeedbackTakenByEBayThatAnsweredWithItsSignInPageIsMarkedAsLeftOnce)
{
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/leavefeedbacksubmit"), sim::PageMode::SignedOut, QString(), 1);
    bool taken = false;
    QObject watch; // the status model outlives the test: the watch ends with this context
    QObject::connect(&windowstate().status, &StatusLineModel::textChanged, &watch,
                     [this, &taken](const QString& text) {
                         if (!text.isEmpty() || taken || requestsTo("/ws/leavefeedbacksubmit") == 0)
                             return;
                         taken = true;
                         sim->updateState([](sim::SimState& w) {
                             w.feedback.push_back({w.sellerid, QStringLiteral("camera_doc"), QStringLiteral("110245770201"),
                                                   QStringLiteral("positive"), QStringLiteral("Thanks"), w.now()});
                         });
                     });
    const QList<LeaveItem> items{{QStringLiteral("camera_doc"), QStringLiteral("110245770201"), QString()}};
    QStringList marked{QString()};
    ASSERT_TRUE(ebaysignin());
    const LeaveTally tally = leavefeedbackfor(
        items, {QStringLiteral("positive"), QStringLiteral("Thanks"), false, {}},
        [&](int index, const QString& state) { marked[index] = state; }, [] { return 0.0; });
    EXPECT_TRUE(taken);
    EXPECT_TRUE(tally.failure.isEmpty()) << tally.failure.toStdString();
    EXPECT_EQ(tally.left, 1);
    EXPECT_EQ(marked, QStringList{QStringLiteral("3")});
    EXPECT_EQ(requestsTo("/ws/leavefeedbacksubmit"), 1);
    EXPECT_EQ(leftOnEBay(), 1);
    const std::optional<LoggedFeedback> logged = loggedfeedback(QStringLiteral("camera_doc"), QStringLiteral("110245770201"));
    ASSERT_TRUE(logged.has_value());
    EXPECT_TRUE(logged->effect == EffectState::Confirmed);
    EXPECT_EQ(logged->state, QStringLiteral("3"));
}

TEST_F(FeedbackOnEBay, FeedbackWhoseSubmissionAStoppedRunBeganIsMarkedWhenEBayTookItAndSentWhenNot)
{
    // eBay took the first before the run stopped; the second never reached it.
    sim->updateState([](sim::SimState& w) {
        w.feedback.push_back({w.sellerid, QStringLiteral("camera_doc"), QStringLiteral("110245770201"),
                              QStringLiteral("neutral"), QStringLiteral("Ok"), w.now()});
    });
    logfeedback(QStringLiteral("camera_doc"), QStringLiteral("110245770201"), {QStringLiteral("2"), EffectState::Sent});
    logfeedback(QStringLiteral("vintagevault77"), QStringLiteral("110245770202"), {QStringLiteral("3"), EffectState::Sent});
    const QList<LeaveItem> items{{QStringLiteral("camera_doc"), QStringLiteral("110245770201"), QString()},
                                 {QStringLiteral("vintagevault77"), QStringLiteral("110245770202"), QString()}};
    QStringList marked{QString(), QString()};
    ASSERT_TRUE(ebaysignin());
    const LeaveTally tally = leavefeedbackfor(
        items, {QStringLiteral("positive"), QStringLiteral("Thanks"), false, {}},
        [&](int index, const QString& state) { marked[index] = state; }, [] { return 0.0; });
    EXPECT_TRUE(tally.failure.isEmpty()) << tally.failure.toStdString();
    EXPECT_EQ(tally.left, 2);
    EXPECT_EQ(marked, (QStringList{"2", "3"}));
    EXPECT_EQ(leftOnEBay(), 2);
    EXPECT_TRUE(loggedfeedback(QStringLiteral("camera_doc"), QStringLiteral("110245770201"))->effect == EffectState::Confirmed);
}

} // namespace
} // namespace bm
