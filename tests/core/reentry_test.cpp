// Long store operations against the events that arrive while they run. Each operation lets events
// in at its yields (doevents) and under its modal boxes (a modal window runs an event loop of its
// own). Delivered there: a click on another folder of the tree, an auto-refresh tick that moves a
// record, and the commands Change Status and Delete. None of them may start a second operation on
// the shared grids, and no folder file may end up with another folder's records.

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "core/statusmoves.h"
#include "core/windowstate.h"
#include "dialogs/recordquestions.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace bm::reentry_test {

using storekit::addRecord;
using storekit::columnTexts;
using test::TextMatch;

namespace {

const QString kCurrent = QStringLiteral("ST-Current & Recent");
const QString kPaid = QStringLiteral("ST-Paid");
const QString kShipped = QStringLiteral("ST-Shipped");

// Puts itself in front of the installed dialog host and, before each prompt, lets `events` run as
// the prompt's modal event loop would deliver them.
class ModalEventLoops final : public DialogHost
{
public:
    explicit ModalEventLoops(std::function<void()> events)
        : m_events(std::move(events))
        , m_inner(installDialogHost(this))
    {
    }
    ~ModalEventLoops() override { installDialogHost(m_inner); }
    ModalEventLoops(const ModalEventLoops&) = delete;
    ModalEventLoops& operator=(const ModalEventLoops&) = delete;

    MsgResult message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                      int defaultButton) override
    {
        deliver();
        return m_inner->message(text, title, buttons, icon, defaultButton);
    }
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& preset) override
    {
        deliver();
        return m_inner->input(prompt, title, preset);
    }
    QString openFileName(const QString& title, const QString& folder, const QString& filter) override
    {
        return m_inner->openFileName(title, folder, filter);
    }
    QString saveFileName(const QString& title, const QString& suggested, const QString& filter) override
    {
        return m_inner->saveFileName(title, suggested, filter);
    }
    QString folderName(const QString& title, const QString& folder) override
    {
        return m_inner->folderName(title, folder);
    }
    std::optional<QColor> color(const QColor& initial, const QString& title) override
    {
        return m_inner->color(initial, title);
    }
    std::optional<QFont> font(const QFont& initial, const QString& title) override
    {
        return m_inner->font(initial, title);
    }
    int exec(QDialog& dialog) override { return m_inner->exec(dialog); }

private:
    void deliver()
    {
        if (m_delivering)
            return; // a prompt of an event that got through is no new modal loop of the operation
        m_delivering = true;
        {
            YieldScope modal;
            m_events();
        }
        m_delivering = false;
    }

    std::function<void()> m_events;
    DialogHost* m_inner;
    bool m_delivering = false;
};

void writeFolder(const QString& folderKey, const QStringList& keys)
{
    Grid folder;
    writeDefaultKeyRow(folder);
    for (const QString& key : keys) {
        const int row = addRecord(folder, {});
        folder.setText(row, QStringLiteral("Key"), key);
        folder.setText(row, QStringLiteral("Item #"), QStringLiteral("item") + key);
    }
    saveTableFile(folderfilepath(folderKey), folder);
}

QStringList keysOnDisk(const QString& folderKey)
{
    return columnTexts(*storekit::readFolderFile(folderfilepath(folderKey)), "Key");
}

// What arrived during the operation and what it achieved.
struct Deliveries {
    int rounds = 0;
    int clicksDone = 0;   // clicks whose save of the shown folder went through
    int ticksDone = 0;    // ticks whose transfer went through
    int notBusy = 0;      // rounds in which a handler would not have seen the busy state
};

class Reentry : public ::testing::Test
{
protected:
    Deliveries seen;

    void SetUp() override
    {
        resetRecordGrids();
        QDir(test::dataHome() + QStringLiteral("/app")).removeRecursively();
        storekit::freshRecordStore();
        writeFolder(kCurrent, {"1", "2", "3"});
        writeFolder(kPaid, {"11", "12"});
        writeFolder(kShipped, {"21"});
        inittreeview();
        for (const QString& key : {kPaid, kShipped})
            windowstate().tree.addNode(QStringLiteral("Auction Data"), key, statusnameofkey(key));
        g().currentfolderkey = kCurrent;
        ASSERT_TRUE(loadfolder(kCurrent));
    }

    void TearDown() override { setYieldProbe({}); }

    // One round of queued events, each handled as if nothing else were running.
    void deliverEvents()
    {
        ++seen.rounds;
        if (!isBusy() || !windowstate().tree.ignoresClicks())
            ++seen.notBusy;
        // The tree: show the Shipped folder (save the shown one, then load the other).
        if (savefolder(g().currentfolderkey)) {
            ++seen.clicksDone;
            g().currentfolderkey = kShipped;
            loadfolder(kShipped);
        }
        // Auto-refresh: a record of the shown folder goes to Shipped.
        if (std::optional<Failure> told; transferrecords({1}, kShipped, told))
            ++seen.ticksDone;
        // Commands: the strict dialog host fails the test on any prompt they would show.
        fromgrid().setSelectedRows({1});
        EXPECT_FALSE(updateselectedstatus(kShipped, askStatusUpdate));
        EXPECT_FALSE(deleteselectedrecords([] {
            ADD_FAILURE() << "a deletion asked inside another store operation";
            return false;
        }));
    }
};

TEST_F(Reentry, NoEventHandledInsideALongStoreOperationStartsAnotherOrMixesFolders)
{
    struct Row {
        const char* name;
        std::function<void(test::ScriptedDialogHost& host)> run;
        QString shownAfter;                       // currentfolderkey
        QStringList gridAfter;                    // keys in fromgrid
        std::map<QString, QStringList> filesAfter;
        // Whether the operation runs an event loop of its own (a yield, or a question it asks);
        // one that only hands its failure back opens none.
        bool letsEventsIn = true;
    };
    const QStringList untouchedCurrent{"1", "2", "3"};
    const QStringList untouchedPaid{"11", "12"};
    const QStringList untouchedShipped{"21"};
    const Row rows[] = {
        {"loadfolder: a folder is shown",
         [](test::ScriptedDialogHost&) {
             g().currentfolderkey = kPaid;
             EXPECT_TRUE(loadfolder(kPaid));
         },
         kPaid, untouchedPaid, {{kCurrent, untouchedCurrent}, {kPaid, untouchedPaid}, {kShipped, untouchedShipped}}},
        {"savefolder: the shown folder is saved",
         [](test::ScriptedDialogHost&) {
             const int row = addRecord(fromgrid(), {{"Key", "4"}});
             fromgrid().setText(row, QStringLiteral("Item #"), QStringLiteral("item4"));
             EXPECT_TRUE(savefolder(kCurrent));
         },
         kCurrent, {"1", "2", "3", "4"},
         {{kCurrent, {"1", "2", "3", "4"}}, {kPaid, untouchedPaid}, {kShipped, untouchedShipped}}},
        {"loadtogrid: a folder that cannot be read tells the seller",
         [](test::ScriptedDialogHost& host) {
             QDir().mkpath(g().apppath + QStringLiteral("/Data/Blocked.dat"));
             host.expectMessage("Error Loading Data :(", TextMatch(), MsgResult::Ok);
             EXPECT_FALSE(loadtogrid(QStringLiteral("ST-Blocked")));
         },
         kCurrent, untouchedCurrent,
         {{kCurrent, untouchedCurrent}, {kPaid, untouchedPaid}, {kShipped, untouchedShipped}}},
        {"savetogrid: a folder that cannot be written tells the seller",
         [](test::ScriptedDialogHost& host) {
             ASSERT_TRUE(loadtogrid(kPaid));
             QDir().mkpath(g().apppath + QStringLiteral("/Data/Blocked.dat"));
             host.expectMessage("Error Saving Data", TextMatch(), MsgResult::Ok);
             EXPECT_FALSE(savetogrid(QStringLiteral("ST-Blocked")));
         },
         kCurrent, untouchedCurrent,
         {{kCurrent, untouchedCurrent}, {kPaid, untouchedPaid}, {kShipped, untouchedShipped}}},
        {"transferrecords: a record the target cannot take stays",
         [](test::ScriptedDialogHost&) {
             Grid older;
             writeDefaultKeyRow(older);
             older.removeCol(older.ColIndex(QStringLiteral("Manually Added")));
             saveTableFile(folderfilepath(kPaid), older);
             std::optional<Failure> told;
             EXPECT_FALSE(transferrecords({2}, kPaid, told));
             ASSERT_TRUE(told);
             EXPECT_TRUE(told->title.contains(QStringLiteral("Transfer"))) << told->title.toStdString();
         },
         kCurrent, untouchedCurrent,
         {{kCurrent, untouchedCurrent}, {kPaid, {}}, {kShipped, untouchedShipped}}, false},
        {"removetransferred: the records sent elsewhere leave the shown folder",
         [](test::ScriptedDialogHost&) {
             cleartransgrid();
             transgrid().AddItem({QStringLiteral("2")});
             removetransferred();
         },
         kCurrent, {"1", "3"}, {{kCurrent, {"1", "3"}}, {kPaid, untouchedPaid}, {kShipped, untouchedShipped}}},
        {"deleteselectedrecords",
         [](test::ScriptedDialogHost& host) {
             fromgrid().setSelectedRows({1});
             host.expectMessage("Confirm Delete Selected Database Records", TextMatch(), MsgResult::Yes);
             EXPECT_FALSE(deleteselectedrecords(askDeleteSelectedRecords));
         },
         kCurrent, {"2", "3"}, {{kCurrent, {"2", "3"}}, {kPaid, untouchedPaid}, {kShipped, untouchedShipped}}},
        {"updateselectedstatus: a status move",
         [](test::ScriptedDialogHost& host) {
             fromgrid().setSelectedRows({2});
             host.expectMessage("Confirm Status Update", TextMatch(), MsgResult::Yes);
             EXPECT_FALSE(updateselectedstatus(kPaid, askStatusUpdate));
         },
         kCurrent, {"1", "3"},
         {{kCurrent, {"1", "3"}}, {kPaid, {"11", "12", "2"}}, {kShipped, untouchedShipped}}},
        {"undorefresh: the folder before the refresh comes back",
         [](test::ScriptedDialogHost& host) {
             backupbeforerefresh();
             const int row = addRecord(fromgrid(), {{"Key", "5"}});
             fromgrid().setText(row, QStringLiteral("Item #"), QStringLiteral("item5"));
             ASSERT_TRUE(savefolder(kCurrent));
             host.expectMessage("Confirm Undo Refresh", TextMatch(), MsgResult::Yes);
             // "Refresh Undone" is shown by the menu command once the operation is over.
             const std::vector<Failure> told = undorefresh(askUndoRefresh);
             ASSERT_EQ(told.size(), 1u);
             EXPECT_EQ(told[0].title, QStringLiteral("Refresh Undone"));
         },
         kCurrent, untouchedCurrent,
         {{kCurrent, untouchedCurrent}, {kPaid, untouchedPaid}, {kShipped, untouchedShipped}}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        seen = Deliveries{};
        {
            test::ScriptedDialogHost host;
            ModalEventLoops modal([this] { deliverEvents(); });
            setYieldProbe([this] { deliverEvents(); });
            row.run(host);
            setYieldProbe({});
        }
        if (row.letsEventsIn)
            EXPECT_GT(seen.rounds, 0) << "the operation let events in somewhere";
        else
            EXPECT_EQ(seen.rounds, 0) << "no box or question inside the operation";
        EXPECT_EQ(seen.notBusy, 0) << "a handler would not have known that something runs";
        EXPECT_EQ(seen.clicksDone, 0);
        EXPECT_EQ(seen.ticksDone, 0);
        EXPECT_FALSE(isBusy());
        EXPECT_EQ(g().currentfolderkey, row.shownAfter);
        EXPECT_EQ(columnTexts(fromgrid(), "Key"), row.gridAfter);
        for (const auto& [folderKey, keys] : row.filesAfter)
            EXPECT_EQ(keysOnDisk(folderKey), keys) << folderKey.toStdString();
        // Once the operation is over, the same click goes through.
        EXPECT_TRUE(savefolder(g().currentfolderkey));
    }
}

} // namespace
} // namespace bm::reentry_test
