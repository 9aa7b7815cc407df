#include "inventorybatchkit.h"

#include "core/startup.h"
#include "core/windowstate.h"
#include "inventory/inventoryfiles.h"
#include "platform/dialogs.h"
#include "platform/transfer.h"
#include "publish/inventoryposting.h"
#include "publish/listedjournal.h"
#include "publish/relist.h"
#include "publish/relistdata.h"
#include "publish/repost.h"
#include "publish/ui/inventorypostcommands.h"
#include "publish/ui/relistcommands.h"
#include "web/webhooks.h"

#include <QDir>
#include <QHash>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <random>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bm::listedkilled_test {

using publish_test::kCurrent;

// The runs that list items on eBay and save what they recorded only at their end (a batch post
// from the inventory, a relist, a re-post), killed in a child process at random moments while the
// simulated eBay goes on in this one. After each kill the program starts again (initprogram, with
// its recovery) and the same run is made again: eBay lists no item twice, and every item it listed
// has its record and marks.
class BatchesKilled : public publish_test::InventoryBatch
{
protected:
    static constexpr int kRuns = 50;
    // Runs killed with saves in the folders' change journal.
    int journalLeft = 0;
    QTemporaryDir memoryFolder{QStringLiteral("/dev/shm/brindlemark-test-XXXXXX")};

    void SetUp() override
    {
        webtest::WebTest::SetUp();
        // The application folder in memory where the machine has a folder for it: every run syncs
        // its journal lines and saves, and a disk would make the runs take minutes.
        if (memoryFolder.isValid())
            qputenv("XDG_DATA_HOME", memoryFolder.path().toUtf8());
        fillStartHooks();
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        for (const char* sub : {"Troubleshooting", "Post/Config", "Post/Data"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        readyForSignIn();
        sim->loadScenario(QStringLiteral("demo"));
        readyToList();
    }
    void TearDown() override
    {
        setDesktopFolderForTests(QString());
        InventoryBatch::TearDown();
    }

    // The hooks of the web engine, as the main window fills them.
    static void fillStartHooks()
    {
        fillwebhooks();
    }
    // What the seller set up, as the program has it after a start: the simulator's seller signed in
    // on demand, already-up items refused.
    void readyToList()
    {
        // The sign-in's checks passed today, against the table installed.
        settings().ebayvarsstamp = QStringLiteral("Mar-04-2026 08:00:00");
        settings().updatecheckdate = QStringLiteral("Mar-04-2026");
        const sim::World w = sim->state();
        settings().ebayuserid = w.sellerid;
        settings().ebaypassword = w.password;
        settings().ebaypasswordunknown = false;
        settings().postcurrency = QStringLiteral("1");
        settings().failifalreadyup = 1;
        settings().dontrelistwithoutcredit = 0;
        settings().inettimeout = 10;
        // A direct connection: the desktop's proxy settings are read through a thread of their own,
        // which would outlive every fork and which a forked child does not have.
        settings().inetaccesstype = 1;
        applyinetsettings();
    }
    // The program ends (killed, or closed without saving) and starts again.
    void restart()
    {
        storekit::endProgram();
        publish_test::resetPublishForTests();
        inventorygrid().setRows(0);
        relistgrid().setRows(0);
        fillStartHooks();
        ASSERT_EQ(storekit::startProgram(false), StartupResult::Ready);
        readyToList();
    }

    QString data(const QString& name) const { return g().apppath + QStringLiteral("/Data/") + name; }
    // The files of \Data, to start every run from the same ones.
    QHash<QString, QByteArray> dataFiles() const
    {
        QHash<QString, QByteArray> files;
        for (const QString& name : QDir(g().apppath + QStringLiteral("/Data")).entryList(QDir::Files))
            files.insert(name, storekit::fileBytes(data(name)));
        return files;
    }
    void putDataFiles(const QHash<QString, QByteArray>& files) const
    {
        for (const QString& name : QDir(g().apppath + QStringLiteral("/Data")).entryList(QDir::Files))
            if (!files.contains(name))
                QFile::remove(data(name));
        for (auto it = files.begin(); it != files.end(); ++it)
            storekit::writeBytes(data(it.key()), it.value());
    }

    static MsgResult yes(MsgButtons buttons)
    {
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
    }
    // The operation as the seller runs it, every question answered Yes.
    static void runAnswered(const std::function<void()>& operation)
    {
        UnattendedDialogHost answers(&yes);
        DialogHost* const before = installDialogHost(&answers);
        operation();
        installDialogHost(before);
    }
    // In the child: the operation, a byte to `steps` at the start of each of its yields. The threads
    // the child starts (its transfer thread) run Qt's own event loop, without GLib: a thread of this
    // process that was ending at the fork may have held GLib's allocator, which a thread of the
    // child would wait for forever.
    static void runInChild(const std::function<void()>& operation, int steps)
    {
        qputenv("QT_NO_THREADED_GLIB", "1");
        setYieldProbe([steps] {
            const char byte = 1;
            if (write(steps, &byte, 1) != 1)
                _exit(4);
        });
        runAnswered(operation);
        _exit(0);
    }
    // How many times the whole operation yields when nothing kills it.
    static int yieldsOfWholeRun(const std::function<void()>& operation)
    {
        storekit::forgetTransferThread();
        return storekit::stepsOfWholeChild([&operation](int steps) { runInChild(operation, steps); });
    }

    // Runs `operation` from the starting files `kRuns` times, the first time whole and then killed at
    // a random yield and a random moment after it; after each, the next start and `checkStarted`,
    // the same operation again and `checkAgain`. `prepare` readies a started program for the run
    // (the folder shown, the records selected).
    // `eachRun`, when given, changes eBay's side before a run (the run's number).
    void killRuns(const std::function<void()>& prepare, const std::function<void()>& operation,
                  const std::function<void(size_t before)>& checkStarted, const std::function<void(size_t before)>& checkAgain,
                  const std::function<void(int run)>& eachRun = {})
    {
        const QHash<QString, QByteArray> start = dataFiles();
        std::mt19937 random(20261213);
        int whole = 0;
        for (int run = 0; run < kRuns; ++run) {
            putDataFiles(start);
            if (eachRun)
                eachRun(run);
            ASSERT_NO_FATAL_FAILURE(restart());
            prepare();
            const size_t before = sim->state().items.size();
            const int yields = run == 0 ? -1 : std::uniform_int_distribution<int>(0, whole)(random);
            const int delayUs = std::uniform_int_distribution<int>(0, 3000)(random);
            SCOPED_TRACE(run == 0 ? testing::Message() << "run 0, not killed"
                                  : testing::Message() << "run " << run << ", killed after " << yields << " yields and " << delayUs << " us");
            if (run == 0) {
                whole = yieldsOfWholeRun(operation);
                ASSERT_GT(whole, 0) << "the whole run in a child";
            } else {
                storekit::forgetTransferThread();
                ASSERT_TRUE(storekit::runKilledChild([&operation](int steps) { runInChild(operation, steps); }, yields, delayUs))
                    << "the child hung or failed";
            }
            journalLeft += QFile::exists(folderJournalPath()) ? 1 : 0;
            ASSERT_NO_FATAL_FAILURE(restart());
            checkStarted(before);
            prepare();
            runAnswered(operation);
            checkAgain(before);
            EXPECT_FALSE(QFile::exists(listedjournalpath())) << "the run's closing save made the journal needless";
            if (HasFailure())
                return;
        }
    }

    // The items eBay listed since `before`, by title, each with the numbers of its listings.
    std::map<QString, QStringList> listedSince(size_t before) const
    {
        const sim::World w = sim->state();
        std::map<QString, QStringList> listed;
        for (size_t i = before; i < w.items.size(); ++i)
            listed[w.items[i].title].append(w.items[i].itemnumber);
        return listed;
    }
    // The item eBay made from a session, "" when none.
    QString listingOfSession(const QString& session) const
    {
        const sim::World w = sim->state();
        const sim::SimSellSession* s = w.sellSession(session);
        return s ? s->itemnumber : QString();
    }
    static int recordsOfItem(const Grid& folder, const QString& itemnumber)
    {
        int count = 0;
        for (int row = 1; row < folder.Rows(); ++row)
            count += folder.text(row, u"Item #").trimmed() == itemnumber;
        return count;
    }
    static QString pendingRelistSession(const QString& olditem)
    {
        QString session;
        for (const ListedEntry& e : readlistedjournal())
            if (e.run != ListedRun::Post && e.olditem == olditem)
                session = e.state == EffectState::Sent ? e.session : QString();
        return session;
    }

    // Ended items of the demo seller of different titles, as records of the shown "Current &
    // Recent" with links to hand on, saved.
    QStringList endedRecords(int n)
    {
        const sim::World w = sim->state();
        QStringList items;
        QStringList titles;
        Grid& records = fromgrid();
        for (const sim::SimItem& item : w.items) {
            if (items.size() == n)
                break;
            if (!w.owns(item) || !item.endsAt.isValid() || item.endsAt >= w.now() || titles.contains(item.title))
                continue;
            items << item.itemnumber;
            titles << item.title;
            const int row = records.Rows();
            records.setRows(row + 1);
            records.setText(row, u"Key", QString::number(100 + row));
            records.setText(row, u"Item #", item.itemnumber);
            records.setText(row, u"Description", item.title);
            records.setText(row, u"ES", QStringLiteral("1"));
            records.setText(row, u"Status", QStringLiteral("Ended"));
            records.setText(row, u"Vendor ID", QStringLiteral("V") + item.itemnumber);
            records.setText(row, u"Stock ID", QStringLiteral("S") + item.itemnumber);
        }
        EXPECT_TRUE(savefolder(kCurrent));
        return items;
    }
    static QString titleOfRecord(const QString& item)
    {
        const int row = fromgrid().FindRow(item, 1, fromgrid().colIndexOf(u"Item #"));
        return row > 0 ? fromgrid().text(row, u"Description") : QString();
    }
    // The marks of a relisted or re-posted record as the program has them: its "Status", and the
    // old item number and title of the relist data row of the new number.
    static QString recordedRelist(const QString& olditem, const QString& newitem)
    {
        const int row = fromgrid().FindRow(olditem, 1, fromgrid().colIndexOf(u"Item #"));
        const int data = relistgrid().FindRow(newitem, 1, relistgrid().colIndexOf(u"Item #"));
        return (row > 0 ? fromgrid().text(row, u"Status") : QStringLiteral("no record")) + QStringLiteral(" | ")
               + (data > 0 ? relistgrid().text(data, u"Old Item #") + QStringLiteral(" | ") + relistgrid().text(data, u"Title")
                           : QStringLiteral("no relist data"));
    }

    // A batch of three items killed anywhere: after the next start every item eBay listed has one
    // record in "Current & Recent", except one whose submission was on its way, which waits
    // pre-posted with the session eBay listed it from; the same batch run again lists each item
    // exactly once in all, and each has exactly one record.
    void killPostBatches()
    {
        setupinventorygrid(inventorygrid());
        QStringList titles;
        for (const char* title : {"Alpha Lantern", "Beta Lantern", "Gamma Lantern"}) {
            titles << QString::fromLatin1(title);
            addItem(titles.back(), QStringLiteral("1"));
        }
        ASSERT_TRUE(saveinventorygrid());
        const auto rowOfTitle = [](const QString& title) {
            for (int row = 1; row < inventorygrid().Rows(); ++row)
                if (invcell(inventorygrid(), row, invcol::Item) == title)
                    return row;
            return -1;
        };
        killRuns(
            [] {
                windowstate().workarea.show(WorkAreaGrid::Inventory);
                selectAll();
            },
            &postselecteditems,
            [&](size_t before) {
                const std::map<QString, QStringList> listed = listedSince(before);
                int waiting = 0;
                for (const auto& [title, numbers] : listed) {
                    ASSERT_EQ(numbers.size(), 1) << "listed twice: " << title.toStdString();
                    if (recordsOfItem(fromgrid(), numbers[0]) == 1)
                        continue;
                    EXPECT_EQ(recordsOfItem(fromgrid(), numbers[0]), 0) << title.toStdString();
                    // Its submission was on its way when the kill came.
                    const QString postnumber = invcell(inventorygrid(), rowOfTitle(title), invcol::PostNumber);
                    EXPECT_TRUE(countsasprepost(postnumber)) << title.toStdString();
                    EXPECT_EQ(listingOfSession(postnumber), numbers[0]) << title.toStdString();
                    ++waiting;
                }
                EXPECT_LE(waiting, 1);
            },
            [&](size_t before) {
                const std::map<QString, QStringList> listed = listedSince(before);
                QStringList all;
                for (const auto& [title, numbers] : listed) {
                    all << title;
                    ASSERT_EQ(numbers.size(), 1) << "listed twice: " << title.toStdString();
                    const std::unique_ptr<Grid> saved = storekit::readFolderFile(folderfilepath(kCurrent));
                    EXPECT_EQ(recordsOfItem(*saved, numbers[0]), 1) << title.toStdString();
                }
                all.sort();
                QStringList wanted = titles;
                wanted.sort();
                EXPECT_EQ(all, wanted) << "every item listed once in all";
            });
    }

    // Killed relists or re-posts of three ended records: after the next start each relisted record
    // is marked with its new item and its relist data waits, unless its relist was sent with no
    // answer read (then the journal keeps its session, which eBay listed if anything); after the same
    // run again each record was put up exactly once, marked, with its relist data. The files are put
    // back before each run, eBay's listings are not: eBay relists a listing once, so a relist meets
    // eBay's answer that its listing was relisted already (as the listing an earlier run put up)
    // unless eBay forgot its relists for that run (every other run), and is recorded as that relist.
    void killRelists(bool repost)
    {
        const QStringList old = endedRecords(3);
        ASSERT_EQ(old.size(), 3);
        std::map<QString, QString> titles;
        for (const QString& item : old)
            titles[item] = titleOfRecord(item);
        const auto mark = [repost](const QString& newitem) {
            return repost ? QStringLiteral("Re-Posted") : QStringLiteral("ReListed - ") + newitem;
        };
        const auto expected = [&](const QString& olditem, const QString& newitem) {
            return mark(newitem) + QStringLiteral(" | ") + (repost ? QString() : olditem) + QStringLiteral(" | ") + titles[olditem];
        };
        // The listings put up for `item` since `before` (at most one), and the one its relist is.
        const auto copiesOf = [&](const QString& item, size_t before) {
            const std::map<QString, QStringList> listed = listedSince(before);
            return listed.count(titles[item]) ? listed.at(titles[item]) : QStringList();
        };
        const auto relistOf = [&](const QString& item, const QStringList& copies) {
            if (repost)
                return copies.isEmpty() ? QString() : copies[0];
            const sim::World w = sim->state();
            return w.item(item) ? w.item(item)->relistedAs : QString();
        };
        const QString unmarked = QStringLiteral("Ended | no relist data");
        killRuns(
            [&old] {
                windowstate().workarea.hide(WorkAreaGrid::Inventory);
                std::vector<int> rows;
                for (const QString& item : old)
                    rows.push_back(fromgrid().FindRow(item, 1, fromgrid().colIndexOf(u"Item #")));
                fromgrid().setSelectedRows(rows);
            },
            repost ? std::function<void()>(&repostselecteditems) : std::function<void()>(&relistselecteditems),
            [&](size_t before) {
                for (const QString& item : old) {
                    const QStringList copies = copiesOf(item, before);
                    ASSERT_LE(copies.size(), 1) << "put up twice: " << item.toStdString();
                    const QString relist = relistOf(item, copies);
                    if (!copies.isEmpty()) {
                        ASSERT_EQ(relist, copies[0]) << item.toStdString();
                        const QString pending = pendingRelistSession(item);
                        if (!pending.isEmpty() && listingOfSession(pending) == copies[0])
                            continue;
                        EXPECT_EQ(recordedRelist(item, relist), expected(item, relist)) << item.toStdString();
                    } else if (const QString recorded = recordedRelist(item, relist); recorded != unmarked) {
                        // Relisted by an earlier run: marked as that relist, if at all yet.
                        EXPECT_EQ(recorded, expected(item, relist)) << item.toStdString();
                    }
                }
            },
            [&](size_t before) {
                for (const QString& item : old) {
                    const QStringList copies = copiesOf(item, before);
                    ASSERT_LE(copies.size(), 1) << "put up twice: " << item.toStdString();
                    const QString relist = relistOf(item, copies);
                    ASSERT_FALSE(relist.isEmpty()) << item.toStdString();
                    if (!copies.isEmpty()) {
                        EXPECT_EQ(relist, copies[0]) << item.toStdString();
                    }
                    EXPECT_EQ(recordedRelist(item, relist), expected(item, relist)) << item.toStdString();
                    const std::unique_ptr<Grid> saved = storekit::readFolderFile(folderfilepath(kCurrent));
                    EXPECT_EQ(saved->text(saved->FindRow(item, 1, saved->colIndexOf(u"Item #")), u"Status"), mark(relist))
                        << "the mark is saved";
                }
            },
            [this, &old, repost](int run) {
                if (repost || run % 2 == 1)
                    return;
                sim->updateState([&old](sim::World& w) {
                    for (const QString& item : old)
                        if (sim::SimItem* listing = w.item(item))
                            listing->relistedAs.clear();
                });
            });
    }
};

TEST_F(BatchesKilled, APostBatchKilledAnywhereListsNothingTwiceAndLosesNoRecord)
{
    killPostBatches();
}

// The batch's closing save of a large "Current & Recent" is an append to the folders' change
// journal, which the kills cut short or leave for the next start to replay.
TEST_F(BatchesKilled, SavedThroughTheChangeJournalAPostBatchKilledAnywhereListsNothingTwiceAndLosesNoRecord)
{
    storekit::JournalEverySave journal;
    // Records enough that the batch's three stay a small change of the folder's file.
    for (int i = 1; i <= 40; ++i) {
        const QByteArray key = QByteArray::number(5000 + i);
        storekit::addRecord(fromgrid(), {{"Key", key.constData()}, {"Item #", key.constData()}, {"Status", "Paid"}});
    }
    ASSERT_TRUE(savefolder(kCurrent));
    checkpointFolderFiles();
    ASSERT_FALSE(QFile::exists(folderJournalPath())) << "every run starts with the folder at rest";
    killPostBatches();
    EXPECT_GT(journalLeft, 0) << "some runs left saves in the journal for the start to replay";
    const std::unique_ptr<Grid> saved = storekit::readFolderFile(folderfilepath(kCurrent));
    EXPECT_EQ(saved->Rows() - 1, 43) << "the folder's own records and the batch's, once each";
}

TEST_F(BatchesKilled, ARelistKilledAnywhereRelistsNothingTwiceAndLosesNoMark)
{
    killRelists(false);
}

TEST_F(BatchesKilled, ARepostKilledAnywhereRepostsNothingTwiceAndLosesNoMark)
{
    killRelists(true);
}

} // namespace bm::listedkilled_test
