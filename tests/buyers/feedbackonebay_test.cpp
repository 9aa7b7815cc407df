#include "buyerskit.h"
#include "web/webtestenv.h"

#include "buyers/feedbackdownload.h"
#include "buyers/feedbackforms.h"
#include "buyers/leavefeedback.h"
#include "core/folderstore.h"
#include "core/foldertreemodel.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "support/scripteddialoghost.h"
#include "web/ebaysignin.h"
#include "web/webglobals.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bm {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

const QString kCurrent = QStringLiteral("ST-Current & Recent");

// The demo seller on the simulator, with the record store's two folders in the tree.
class FeedbackOnEBay : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        storekit::freshRecordStore();
        for (const char* sub : {"Data", "Troubleshooting", "Feedback"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        FolderTreeModel& tree = windowstate().tree;
        tree.addNode({}, QStringLiteral("Auction Data"), QStringLiteral("Auction Data"));
        tree.addNode(QStringLiteral("Auction Data"), kCurrent, QStringLiteral("Current"));
        tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Paid"), QStringLiteral("Paid"));
        g().currentfolderkey = kCurrent;
        useDemoSeller();
        // Loaded again on the test's clock: the demo's sales and feedback lie before it.
        sim->loadScenario(QStringLiteral("demo"));
        readyForSignIn();
        settings().rememberlastfeedback = true;
    }
    void TearDown() override
    {
        unloadfeedbackform();
        WebTest::TearDown();
    }
    static int rowsShown() { return getfeedbackform().grid().Rows() - 1; }
    int requestsTo(const char* path) const
    {
        int n = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            n += r.path.startsWith(QLatin1String(path)) ? 1 : 0;
        return n;
    }
    int leftOnEBay() const
    {
        int n = 0;
        const sim::World w = sim->state();
        for (const sim::SimFeedback& f : w.feedback)
            n += f.from == w.sellerid ? 1 : 0;
        return n;
    }
};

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
    EXPECT_EQ(buyerskit::fileAt("Feedback/lastfb.txt"), QByteArray("camera_doc\r\n110245770201\r\n"));

    // A newer feedback: only it is taken in.
    sim->updateState([](sim::SimState& w) {
        w.feedback.push_back({QStringLiteral("vintagevault77"), w.sellerid, QStringLiteral("110245770202"),
                              QStringLiteral("negative"), QStringLiteral("Vase chipped"), w.now()});
    });
    EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::Done);
    EXPECT_EQ(rowsShown(), 1);
    EXPECT_EQ(buyerskit::fileAt("Feedback/lastfb.txt"), QByteArray("vintagevault77\r\n110245770202\r\n"));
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
        host.expectMessage(QStringLiteral("Error Downloading Feedback Received"), TextMatch(), MsgResult::Ok);
        EXPECT_EQ(downloadfeedback(FeedbackMode::Received), FeedbackDownload::PageFailed);
        EXPECT_TRUE(webg().feedbackidle);
        EXPECT_TRUE(getfeedbackform().status().contains(QStringLiteral("feedbackrcvd.htm")));
        EXPECT_EQ(fromgrid().text(1, u"FRS"), QString());
        EXPECT_FALSE(QFile::exists(lastfeedbackpath()));
        sim->clearFailures();
    }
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
        host.expectDialog(QStringLiteral("feedbackselectorform"), [](QDialog& d) {
            d.show();
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
            return d.result();
        });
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

TEST_F(FeedbackOnEBay, FeedbackWhoseSubmissionAStoppedRunBeganIsMarkedWhenEBayTookItAndSentWhenNot)
{
    // eBay took the first before the run stopped; the second never reached it.
    sim->updateState([](sim::SimState& w) {
        w.feedback.push_back({w.sellerid, QStringLiteral("camera_doc"), QStringLiteral("110245770201"),
                              QStringLiteral("neutral"), QStringLiteral("Ok"), w.now()});
    });
    logfeedback(QStringLiteral("camera_doc"), QStringLiteral("110245770201"), {QStringLiteral("2"), false});
    logfeedback(QStringLiteral("vintagevault77"), QStringLiteral("110245770202"), {QStringLiteral("3"), false});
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
    EXPECT_TRUE(loggedfeedback(QStringLiteral("camera_doc"), QStringLiteral("110245770201"))->left);
}

} // namespace
} // namespace bm
