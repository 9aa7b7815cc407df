#include "inventorybatchkit.h"
#include "relistkit.h"

#include "platform/savefile.h"
#include "publish/inventoryposting.h"
#include "publish/listedjournal.h"
#include "publish/relist.h"
#include "publish/ui/inventorypostcommands.h"
#include "publish/ui/relistcommands.h"
#include "support/scripteddialoghost.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace bm::listedjournalruns_test {

using publish_test::kCurrent;
using test::ScriptedDialogHost;
using test::TextMatch;

class JournalRuns : public publish_test::InventoryBatch
{
protected:
    void TearDown() override
    {
        setSaveStepFailureForTests({});
        InventoryBatch::TearDown();
    }
    // The sell form's last steps sent, each of which would list an item.
    int submissions() const
    {
        int count = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            count += r.path.startsWith(QLatin1String("/ws/sellsubmit"));
        return count;
    }
    int recordsOf(const QString& title)
    {
        if (!loadtogrid(kCurrent))
            return -1;
        int count = 0;
        for (int row = 1; row < togrid().Rows(); ++row)
            count += togrid().text(row, u"Description") == title;
        return count;
    }
};

// A journal line that cannot be written stops the batch before its next item is submitted and tells
// the seller: one that cannot be made at all sends nothing; one that fails when eBay's confirmation
// is read keeps that item's record, saved with the batch's end, and submits no further item, also
// not a pre-posted one, whose submission writes no line of its own.
TEST_F(JournalRuns, AJournalThatCannotBeWrittenStopsTheBatchBeforeItsNextItem)
{
    const struct {
        const char* name;
        bool atConfirmation;
        bool secondPreposted;
    } cases[] = {{"no journal can be made", false, false},
                 {"the confirmation's line fails", true, false},
                 {"the confirmation's line fails before a pre-posted item", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setupinventorygrid(inventorygrid());
        const QString first = QString::fromLatin1(c.name) + QStringLiteral(" Alpha");
        const QString second = QString::fromLatin1(c.name) + QStringLiteral(" Beta");
        addItem(first, QStringLiteral("1"));
        const int secondRow = addItem(second, QStringLiteral("1"));
        if (c.secondPreposted) {
            inventorygrid().setSelectedRows({secondRow});
            ScriptedDialogHost host;
            host.expectMessage("Confirm Pre-Post Items", "Pre-Post Selected Items?", MsgResult::Yes);
            prepostselecteditems();
            ASSERT_TRUE(countsasprepost(invcell(inventorygrid(), secondRow, invcol::PostNumber)));
            sim->clearRequests();
        }
        selectAll();
        QDir().rmdir(listedjournalpath());
        QFile::remove(listedjournalpath());
        if (c.atConfirmation) {
            // The sync fails while the journal holds a second line: the item's confirmation.
            setSaveStepFailureForTests([](SaveStep step) {
                QFile journal(listedjournalpath());
                return step == SaveStep::SyncData && journal.open(QIODevice::ReadOnly) && journal.readAll().count('\n') >= 2
                           ? ENOSPC
                           : 0;
            });
        } else {
            ASSERT_TRUE(QDir().mkpath(listedjournalpath()));
        }
        const size_t before = sim->state().items.size();
        {
            ScriptedDialogHost host;
            host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
            host.expectMessage("Error Posting Selected Items", TextMatch::containing(QStringLiteral("listed.journal")), MsgResult::Ok);
            postselecteditems();
        }
        setSaveStepFailureForTests({});
        EXPECT_EQ(listedTitles(before), c.atConfirmation ? QStringList{first} : QStringList());
        EXPECT_EQ(recordsOf(first), c.atConfirmation ? 1 : 0) << "saved with the batch's end";
        EXPECT_EQ(submissions(), c.atConfirmation ? 1 : 0);
        EXPECT_EQ(recordsOf(second), 0);
        QDir().rmdir(listedjournalpath());
        sim->clearRequests();
    }
}

class RelistedUp : public publish_test::Relist
{
protected:
    void TearDown() override
    {
        settings().failifalreadyup = 0;
        Relist::TearDown();
    }
};

// A relisted item is up for sale before any refresh brings its record: while "fail if already up"
// is on, relisting its record again puts nothing up, until and after the refresh; the mark is saved
// with the relist.
TEST_F(RelistedUp, ARelistedTitleCountsAsUpUntilTheRefreshBringsItsRecord)
{
    settings().dontrelistwithoutcredit = 0;
    settings().failifalreadyup = 1;
    const QString unsold = endedItem(false);
    ASSERT_FALSE(unsold.isEmpty());
    fromgrid().setSelectedRows({linked(unsold, QStringLiteral("V1"))});
    const size_t before = sim->state().items.size();
    const auto relist = [](int relisted, bool up) {
        ScriptedDialogHost host;
        confirmRelist(host, 1);
        host.expectMessage("Relisting Complete", QStringLiteral("Successfully Relisted %1 of 1 Selected Items").arg(relisted),
                           MsgResult::Ok);
        if (up)
            host.expectMessage("Not Relisted", "1 Selected Item(s) Already Up for Sale", MsgResult::Ok);
        relistselecteditems();
    };
    relist(1, false);
    ASSERT_EQ(sim->state().items.size(), before + 1);
    const QString newitem = sim->state().items.back().itemnumber;
    const std::unique_ptr<Grid> saved = storekit::readFolderFile(folderfilepath(kCurrent));
    EXPECT_EQ(saved->text(saved->FindRow(unsold, 1, saved->colIndexOf(u"Item #")), u"Status"),
              QStringLiteral("ReListed - ") + newitem);

    relist(0, true);
    refreshdata();
    ASSERT_GT(rowOf(newitem), 0);
    fromgrid().setSelectedRows({rowOf(unsold)});
    relist(0, true);
    EXPECT_EQ(sim->state().items.size(), before + 1) << "put up once";
}

} // namespace bm::listedjournalruns_test
