#include "fees/feeskit.h"

#include "core/storekit.h"

#include "core/appfolders.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/storetransaction.h"
#include "fees/applyfees.h"
#include "platform/eventloop.h"
#include "support/scripteddialoghost.h"

#include <random>

#include <csignal>

#include <unistd.h>

namespace bm::applyfeeskilled_test {
namespace {

using feestest::FeesTest;

constexpr int kRuns = 50;
constexpr int kItems = 400;
const QString kFolder = QStringLiteral("ST-Current & Recent");

// Applying fees to a folder of many records, in a forked process killed at random moments (before
// the folder is read, while the records change, inside the folder's write). The next start puts the
// store right and the seller applies the same fees again: every record then has its item's fee once,
// and no record is lost or changed otherwise.
class ApplyFeesKills : public FeesTest
{
protected:
    void SetUp() override
    {
        FeesTest::SetUp();
        storekit::freshRecordStore();
        Grid& records = fromgrid();
        // Two records of every item share its fee; each item has a fee and every third a credit.
        for (int i = 0; i < kItems; ++i) {
            const QByteArray item = QByteArray::number(2000000 + i);
            for (int copy = 0; copy < 2; ++copy) {
                const QByteArray key = QByteArray::number(i * 2 + copy + 1);
                storekit::addRecord(records, {{"Key", key.constData()}, {"Item #", item.constData()},
                                              {"Current Bid", "10.00"}, {"Qty", "1"}, {"eBay Fees", "7.77"}});
            }
            addFee("Mar-05-2005", QString::fromLatin1(item), "Final Value Fee", QStringLiteral("1.%1").arg(i % 100, 2, 10, QLatin1Char('0')));
            if (i % 3 == 0)
                addFee("Mar-06-2005", QString::fromLatin1(item), "Final Value Fee Credit", ".25");
        }
        ASSERT_TRUE(savefolder(kFolder));
        original = folderBytes();
        // The fees every record must end with: the run left alone.
        g().currentfolderkey = kFolder;
        ASSERT_TRUE(applyfeestofolder(ledger, kFolder));
        whole = recordsOnDisk();
        ASSERT_EQ(whole.size(), static_cast<size_t>(kItems * 2));
    }

    QByteArray folderBytes() const { return storekit::fileBytes(folderfilepath(kFolder)); }
    // Every record on disk as "key|item|bid|fees", in file order.
    static std::vector<QString> recordsOnDisk()
    {
        Grid grid;
        grid.LoadGrid(folderfilepath(kFolder));
        grid.setColKeysFromRow0();
        std::vector<QString> out;
        for (int r = 1; r < grid.Rows(); ++r)
            out.push_back(grid.text(r, u"Key") + '|' + grid.text(r, u"Item #") + '|' + grid.text(r, u"Current Bid") + '|'
                          + grid.text(r, u"eBay Fees"));
        return out;
    }

    QByteArray original;
    std::vector<QString> whole;
};

TEST_F(ApplyFeesKills, ARunKilledAnywhereAndRunAgainGivesEveryRecordItsFeeOnceAndLosesNone)
{
    // Half a cent never goes missing: the two records of an item with 1.01 hold .51 and .50 (each
    // share rounded half away from zero, the rest on the last).
    EXPECT_EQ(whole[2].section('|', 3), ".51");
    EXPECT_EQ(whole[3].section('|', 3), ".50");
    // The moments the run lets the event loop run (before the folder's write among them).
    int yields = 0;
    setYieldProbe([&yields] { ++yields; });
    ASSERT_TRUE(applyfeestofolder(ledger, kFolder));
    setYieldProbe({});
    ASSERT_GT(yields, 0);

    std::mt19937 random(20261214);
    int untouched = 0;
    int applied = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        storekit::writeBytes(folderfilepath(kFolder), original);
        // A third of the runs kill themselves at one of those moments in turn, a third are killed a
        // random moment after they started (inside the load, the changes or the write), a third
        // once they ended.
        const int kind = run % 3;
        const int selfKillAt = kind == 0 ? (run / 3) % yields + 1 : 0;
        const int stepsToWait = kind == 1 ? 1 : yields + 2;
        const int delay = kind == 1 ? std::uniform_int_distribution<int>(0, 20000)(random) : 0;
        const bool reaped = storekit::runKilledChild(
            [this, selfKillAt](int pipe) {
                const auto tell = [pipe] {
                    const char byte = 1;
                    if (write(pipe, &byte, 1) != 1)
                        _exit(4);
                };
                int calls = 0;
                setYieldProbe([&] {
                    tell();
                    if (++calls == selfKillAt)
                        raise(SIGKILL);
                });
                test::ScriptedDialogHost quiet;
                g().currentfolderkey = kFolder;
                tell();
                applyfeestofolder(ledger, kFolder);
                tell();
            },
            stepsToWait, delay);
        ASSERT_TRUE(reaped) << "the run failed or hung";
        // Whatever the moment, the folder is the old one or the new one, whole.
        untouched += folderBytes() == original;
        applied += recordsOnDisk() == whole;

        // The next start, and the same fees applied again.
        recoverStoreTransaction();
        removeleftoversaves();
        fromgrid().setRows(1);
        g().currentfolderkey = kFolder;
        ASSERT_TRUE(applyfeestofolder(ledger, kFolder));
        EXPECT_EQ(recordsOnDisk(), whole);
    }
    // The kills fell both before the folder was written and after.
    EXPECT_GT(untouched, 0);
    EXPECT_GT(applied, 0);
    EXPECT_EQ(untouched + applied, kRuns);
}

} // namespace
} // namespace bm::applyfeeskilled_test
