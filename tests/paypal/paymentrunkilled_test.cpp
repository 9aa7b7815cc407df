#include "processkit.h"

#include "core/appfolders.h"
#include "core/folderjournal.h"
#include "core/storekit.h"
#include "core/storetransaction.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "paypal/paymentjournal.h"

#include <algorithm>
#include <random>

#include <unistd.h>

namespace bm::paymentrunkilled_test {
namespace {

using namespace bm::processtest;

constexpr int kRuns = 50;

const QStringList kFolders{QStringLiteral("Current & Recent"), QStringLiteral("Congratulations Sent"),
                           QStringLiteral("Not Paid!"), QStringLiteral("Paid via PayPal")};

// The real run, in a forked process killed at random moments: after so many payments were recorded
// and store steps begun, a moment later (inside a write, between two renames). Then the next start
// finishes what the journal holds, and the seller processes the same payments again. Whenever the
// kill came, every payment is applied once: each record paid once, none lost or doubled, the
// cart's sales recorded once and their stock taken once.
class PaymentRunKills : public ProcessTest
{
protected:
    void SetUp() override
    {
        ProcessTest::SetUp();
        brindgrid().AddItem({QString(), QStringLiteral("Paid via PayPal"), QString(), QStringLiteral("paid")});
        folder(kFolders[0], {{{"Item #", "11"}, {"Invoice #", "1001"}, {"Current Bid", "10.00"}, {"Key", "1"}, {"UserID", "cat"}},
                             {{"Item #", "31"}, {"UserID", "bob"}, {"Current Bid", "20.00"}, {"Key", "2"}},
                             {{"Item #", "41"}, {"UserID", "ann"}, {"Current Bid", "10.00"}, {"Key", "3"}},
                             {{"Item #", "99"}, {"UserID", "zoe"}, {"Current Bid", "1.00"}, {"Key", "4"}},
                             {{"Item #", "51"}, {"Invoice #", "1003"}, {"Current Bid", "3.00"}, {"UserID", "kim"}}});
        folder(kFolders[1], {{{"Item #", "13"}, {"Invoice #", "1002"}, {"Current Bid", "5.00"}, {"Key", "7"}, {"UserID", "dan"}}});
        folder(kFolders[2], {{{"Item #", "12"}, {"Invoice #", "1001"}, {"Current Bid", "15.00"}, {"Key", "5"}, {"UserID", "cat"}},
                             {{"Item #", "42"}, {"UserID", "ann"}, {"Current Bid", "20.00"}, {"Key", "6"}}});
        stockMugs();

        payment({{"REF", "PA"}, {"Invoice#", "1001"}, {"Amount", "25.00"}});
        payment({{"REF", "PB"}, {"Item#", "31"}, {"UserID", "bob"}, {"Qty", "1"}, {"Price", "20.00"}, {"Shipping", "5.00"},
                 {"Amount", "25.00"}});
        payment({{"REF", "PC"}, {"Item#", "41"}, {"UserID", "ann"}, {"Qty", "1"}, {"Price", "10.00"}, {"Shipping", "6.00"},
                 {"Amount", "36.00"}});
        payment({{"REF", "PC"}, {"Item#", "42"}, {"Qty", "1"}, {"Price", "20.00"}});
        payment({{"REF", "PD"}, {"Cart", "1"}, {"UserID", "eve@example.com"}, {"Item#", "C-7"}, {"Qty", "2"},
                 {"Price", "6.00"}, {"Description", "Mug"}, {"Shipping", "3.00"}, {"Amount", "20.00"}});
        payment({{"REF", "PD"}, {"Cart", "1"}, {"Item#", "S-1"}, {"Qty", "1"}, {"Price", "5.00"}, {"Description", "Shirt"}});
        payment({{"REF", "PE"}, {"Invoice#", "1002"}, {"Amount", "5.00"}});
        payment({{"REF", "PF"}, {"Status", "Pending"}, {"Invoice#", "1002"}, {"Amount", "5.00"}});
        payment({{"REF", "PG"}, {"Invoice#", "nobody"}, {"Amount", "5.00"}});
        payment({{"REF", "PH"}, {"Invoice#", "1003"}, {"Amount", "3.00"}});
        savedetailsfile(details);

        for (const QString& f : kFolders)
            start.push_back({folderfilepath(key(f)), storekit::fileBytes(folderfilepath(key(f)))});
        for (const QString& path : {inventorydatafile(), invoicecounterpath()})
            start.push_back({path, storekit::fileBytes(path)});
    }

    void TearDown() override
    {
        setFolderJournalMinimumForTests(-1);
        setFolderJournalProbe({});
        ProcessTest::TearDown();
    }

    // The seller's files back as they were before the first run, nothing of a run before in the
    // folders' change journal.
    void putBack()
    {
        resetFolderJournal();
        QFile::remove(folderJournalPath());
        for (const auto& [path, bytes] : start) {
            if (bytes.isEmpty())
                QFile::remove(path);
            else
                writeFileAtomically(path, bytes);
        }
        QFile::remove(appliedpaymentspath());
        QFile::remove(paymentjournalpath());
        g().currentfolderkey = key(kFolders[0]);
        loadfolder(g().currentfolderkey);
        loadinventorygrid();
    }
    // The table as the processor window reads it back.
    void readTable()
    {
        setupdetailsgrid(details);
        ASSERT_EQ(loaddetailsfile(details), DetailsFileRead::Loaded);
        setuplistgrid(combines);
    }
    // What the seller's files hold, leaving out the new invoice numbers and record keys, which a
    // killed run may have taken before the one that finished.
    QStringList state()
    {
        QStringList out;
        for (const QString& f : kFolders) {
            for (auto& r : records(f)) {
                out.append(f + QLatin1Char('|') + r[QStringLiteral("Item #")] + QLatin1Char('|') + r[QStringLiteral("UserID")]
                           + QLatin1Char('|') + r[QStringLiteral("Status")] + QLatin1Char('|') + r[QStringLiteral("Amount Paid")]
                           + QLatin1Char('|') + r[QStringLiteral("Shipping")] + QLatin1Char('|') + r[QStringLiteral("Item Cost")]
                           + QLatin1Char('|') + r[QStringLiteral("Flags")] + QLatin1Char('|') + r[QStringLiteral("Status History")]
                           + QLatin1Char('|') + r[QStringLiteral("Item Notes")]);
            }
        }
        std::sort(out.begin(), out.end());
        Grid inventory;
        inventory.LoadGrid(inventorydatafile());
        inventory.setColKeysFromRow0();
        out.append(QStringLiteral("stock ") + invcell(inventory, 1, invcol::QtyIn));
        QStringList applied = loadappliedpayments().values();
        applied.sort();
        out.append(QStringLiteral("applied ") + applied.join(QLatin1Char(',')));
        out.append(QStringLiteral("journal ") + QString::number(QFile::exists(paymentjournalpath())));
        return out;
    }

    // The run killed at random moments (a fixed seed), each time followed by the next start and the
    // same payments processed again, which must leave what the run nothing interrupted leaves.
    void killedRuns(unsigned seed)
    {
        // The run nothing interrupts, for what it leaves and how many steps it takes.
        putBack();
        readTable();
        int steps = 0;
        setPaymentRunProbe([&](const QString&) { ++steps; });
        setCommitProbe([&](CommitStep, int) { ++steps; });
        setFolderJournalProbe([&](JournalStep) { ++steps; });
        ASSERT_EQ(run().ending, ProcessOutcome::Ending::Done);
        setPaymentRunProbe({});
        setCommitProbe({});
        setFolderJournalProbe({});
        const QStringList whole = state();
        ASSERT_GT(steps, 10);
        ASSERT_EQ(records(kFolders[3]).size(), 9u) << whole.join(QLatin1Char('\n')).toStdString();

        std::mt19937 random(seed);
        int killedEarly = 0;
        for (int attempt = 0; attempt < kRuns; ++attempt) {
            SCOPED_TRACE(attempt);
            putBack();
            readTable();
            const int at = std::uniform_int_distribution<int>(0, steps)(random);
            const int delay = std::uniform_int_distribution<int>(0, 3000)(random);
            const bool reaped = storekit::runKilledChild(
                [this](int pipe) {
                    const auto tell = [pipe] {
                        const char byte = 1;
                        if (write(pipe, &byte, 1) != 1)
                            _exit(4);
                    };
                    setPaymentRunProbe([tell](const QString&) { tell(); });
                    setCommitProbe([tell](CommitStep, int) { tell(); });
                    setFolderJournalProbe([tell](JournalStep) { tell(); });
                    test::ScriptedDialogHost quiet;
                    processpayments(details, combines, unprocessed, [](const QString&) {}, askStartingInvoiceNumber);
                },
                at, delay);
            ASSERT_TRUE(reaped) << "the run failed or hung";
            if (QFile::exists(paymentjournalpath()))
                ++killedEarly;

            // The next start: the store's change finished or undone, the folders' change journal
            // replayed, the recorded payments applied.
            recoverStoreTransaction();
            resetFolderJournal();
            recoverFolderJournal();
            removeleftoversaves();
            loadinventorygrid();
            g().currentfolderkey = key(kFolders[0]);
            loadfolder(g().currentfolderkey);
            ASSERT_TRUE(finishpaymentjournal().finished);
            // The seller processes the same payments again.
            readTable();
            EXPECT_NE(run().ending, ProcessOutcome::Ending::Stopped);
            EXPECT_EQ(state(), whole);
        }
        // Some kills fell while payments were recorded and not yet all in their folders.
        EXPECT_GT(killedEarly, 0);
    }

    std::vector<std::pair<QString, QByteArray>> start;
};

TEST_F(PaymentRunKills, ARunKilledAnywhereAndRunAgainAppliesEveryPaymentOnce)
{
    killedRuns(20261214);
}

// Every folder large enough to be saved by its change journal, as a large seller's are: each
// folder's change, the first one's with the new folder of paid records, is an append to it.
TEST_F(PaymentRunKills, SavedThroughTheChangeJournalARunKilledAnywhereAndRunAgainAppliesEveryPaymentOnce)
{
    setFolderJournalMinimumForTests(0);
    killedRuns(20261216);
}

} // namespace
} // namespace bm::paymentrunkilled_test
