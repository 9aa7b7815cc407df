#include "feedbackkit.h"

#include "buyers/ui/leavefeedback.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "platform/eventloop.h"
#include "platform/transfer.h"
#include "support/scripteddialoghost.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <QFile>
#include <QTemporaryDir>

#include <iostream>
#include <random>

#include <unistd.h>

namespace bm::feedbackkill_test {
namespace {

using feedbackkit::kCurrent;
using test::ScriptedDialogHost;
using test::TextMatch;

constexpr int kRuns = 50;
// Three of the demo's sales awaiting the seller's feedback, and a sale outside eBay.
const QStringList kItems{QStringLiteral("110245770201"), QStringLiteral("110245770202"), QStringLiteral("110245770203")};
const QStringList kBuyers{QStringLiteral("camera_doc"), QStringLiteral("vintagevault77"), QStringLiteral("tinpot_collector")};

// Leaving feedback for the selected rows, killed in a child process at random moments while the
// simulated eBay goes on in this one. After each kill the program starts again and the seller
// leaves the same feedback for the same rows: eBay gets each feedback once, and every row ends
// marked in the folder's file.
class FeedbackKills : public feedbackkit::FeedbackOnEBay, protected feedbackkit::KilledRuns
{
protected:
    void SetUp() override
    {
        FeedbackOnEBay::SetUp();
        ASSERT_NO_FATAL_FAILURE(useMemoryFolder([this] { installServedTable(); }));
        for (int i = 0; i < kItems.size(); ++i)
            storekit::addRecord(fromgrid(), {{"Item #", kItems[i].toLatin1().constData()},
                                             {"UserID", kBuyers[i].toLatin1().constData()},
                                             {"Key", QByteArray::number(i + 1).constData()}});
        storekit::addRecord(fromgrid(), {{"Item #", "OS-114"}, {"UserID", "camera_doc"}, {"Key", "9"}});
        ASSERT_TRUE(savefolder(kCurrent));
        startFolder = storekit::fileBytes(folderfilepath(kCurrent));
    }

    // Every run starts from the same folder file, no journal and no feedback of the seller on eBay.
    void putBack()
    {
        storekit::writeBytes(folderfilepath(kCurrent), startFolder);
        QFile::remove(leftfeedbackpath());
        sim->updateState([](sim::SimState& w) {
            std::erase_if(w.feedback, [&w](const sim::SimFeedback& f) { return f.from == w.sellerid; });
        });
        sim->clearRequests();
    }
    // The run as the seller makes it: the selector's "&Leave Feedback", the question answered Yes.
    // Answers whether the run ended as a run that went through does.
    static bool leaveForSelected()
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("feedbackselectorform"), leaveWithSelector);
        host.expectMessage(QStringLiteral("Confirm Leave Feedback"), QStringLiteral("Leave Positive Feedback for Selected Users ?"),
                           MsgResult::Yes);
        host.expectMessage(QStringLiteral("Feedback Left"), TextMatch(), MsgResult::Ok);
        leavefeedbackselected();
        return host.pending() == 0;
    }
    static void runInChild(int steps) { KilledRuns::runInChild(steps, leaveForSelected); }
    // The seller's feedback requests that reached eBay for the item.
    int submissionsFor(const QString& itemnumber) const
    {
        int n = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            n += r.path.startsWith(QLatin1String("/ws/leavefeedbacksubmit")) && r.path.contains(QStringLiteral("item=") + itemnumber);
        return n;
    }

    QByteArray startFolder;
};

TEST_F(FeedbackKills, ARunKilledAnywhereAndRunAgainLeavesEachFeedbackOnceAndMarksEveryRow)
{
    putBack();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    storekit::forgetTransferThread();
    const int whole = storekit::stepsOfWholeChild(runInChild);
    ASSERT_GT(whole, 0) << "the whole run in a child";
    ASSERT_EQ(leftOnEBay(), 3);

    std::mt19937 random(20261214);
    int sendingAfterKill = 0;
    int leftAfterKill = 0;
    for (int run = 0; run < kRuns; ++run) {
        putBack();
        ASSERT_NO_FATAL_FAILURE(startAgain());
        const int yields = std::uniform_int_distribution<int>(0, whole)(random);
        const int delayUs = std::uniform_int_distribution<int>(0, 3000)(random);
        SCOPED_TRACE(testing::Message() << "run " << run << ", killed after " << yields << " yields and " << delayUs << " us");
        storekit::forgetTransferThread();
        ASSERT_TRUE(storekit::runKilledChild(runInChild, yields, delayUs)) << "the child hung or failed";

        // What the journal and the folder's file hold after the kill agrees with eBay: feedback
        // recorded as left is on eBay, and feedback on eBay was recorded before it was sent.
        ASSERT_NO_FATAL_FAILURE(startAgain());
        for (int i = 0; i < kItems.size(); ++i) {
            const std::optional<LoggedFeedback> logged = loggedfeedback(kBuyers[i], kItems[i]);
            const int onEBay = leftOnEBay(kItems[i]);
            if (logged) {
                ++(logged->left ? leftAfterKill : sendingAfterKill);
                if (logged->left) {
                    EXPECT_EQ(onEBay, 1) << kItems[i].toStdString() << " recorded as left but not on eBay";
                }
            } else {
                EXPECT_EQ(onEBay, 0) << kItems[i].toStdString() << " on eBay but never recorded";
            }
            if (!fromgrid().text(i + 1, u"FGS").isEmpty()) {
                EXPECT_EQ(onEBay, 1) << kItems[i].toStdString() << " marked but not on eBay";
            }
        }

        EXPECT_TRUE(leaveForSelected());
        for (int i = 0; i < kItems.size(); ++i) {
            EXPECT_EQ(leftOnEBay(kItems[i]), 1) << kItems[i].toStdString();
            EXPECT_EQ(submissionsFor(kItems[i]), 1) << kItems[i].toStdString() << " sent again after eBay had it";
        }
        ASSERT_TRUE(loadfolder(kCurrent));
        EXPECT_EQ(storekit::columnTexts(fromgrid(), "FGS"), (QStringList{"3", "3", "3", ""}));
        if (HasFailure())
            return;
    }
    // The kills met feedback whose submission was begun as well as feedback recorded as left.
    std::cout << "journal after the kills: sending " << sendingAfterKill << ", left " << leftAfterKill << '\n';
    EXPECT_GT(sendingAfterKill, 0);
    EXPECT_GT(leftAfterKill, 0);
}

} // namespace
} // namespace bm::feedbackkill_test
