#include "core/storekit.h"

#include "buyers/buyershooks.h"
#include "core/folderstore.h"
#include "core/recordkeys.h"
#include "core/refreshbook.h"
#include "netexchange/networkexchange.h"
#include "netexchange/ui/networksetupform.h"
#include "platform/clock.h"
#include "platform/tablefile.h"

#include <QDir>

#include <algorithm>
#include <map>
#include <string>

#include <unistd.h>

// The real network export and import killed in a child process at random moments; after the next
// start and the same run again, every record has passed once: it is in exactly one of the sender's
// folder and Network.dat, and the receiver holds each record of the file exactly once.
namespace bm::netexchange_test::killed {
namespace {

using test::containing;
using test::ScriptedDialogHost;

const QString kCurrent = QStringLiteral("ST-Current & Recent");

QString app(const QString& relative)
{
    return g().apppath + QLatin1Char('/') + relative;
}

// Item number -> how many times it is in the file.
std::map<QString, int> itemsIn(const QString& path)
{
    std::map<QString, int> out;
    if (!QFile::exists(path))
        return out;
    for (const QString& item : storekit::columnTexts(*storekit::readFolderFile(path), "Item #"))
        ++out[item];
    return out;
}

std::map<QString, int> sum(std::map<QString, int> a, const std::map<QString, int>& b)
{
    for (const auto& [item, count] : b)
        a[item] += count;
    return a;
}

class NetworkKilled : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillhooks();
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        // The ended sales of the file are days old: the ended list keeps them.
        clock().setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        configure();
    }
    void TearDown() override { setDesktopFolderForTests(QString()); }

    static void fillhooks()
    {
        fillbuyershooks();
    }
    // The network is set up; no address to mail to, so the file stays in the application folder.
    static void configure()
    {
        settings().networksetupdone = 1;
        settings().networkemail.clear();
        settings().networkautotransfer = 0;
    }

    static void writeCurrent(const std::vector<const char*>& items)
    {
        Grid grid;
        writeDefaultKeyRow(grid);
        int key = 1;
        for (const char* item : items) {
            const int row = storekit::addRecord(grid, {{"Item #", item}, {"UserID", "amy & co"}, {"ES", "0"}});
            grid.setText(row, QStringLiteral("Key"), QString::number(key++));
        }
        saveTableFile(folderfilepath(kCurrent), grid);
    }
    // Shows "Current & Recent" with the rows holding `items` selected.
    static void selectInCurrent(const QStringList& items)
    {
        ASSERT_TRUE(loadfolder(kCurrent));
        std::vector<int> rows;
        const QStringList shown = storekit::columnTexts(fromgrid(), "Item #");
        for (int i = 0; i < shown.size(); ++i)
            if (items.contains(shown[i]))
                rows.push_back(i + 1);
        fromgrid().setSelectedRows(rows);
    }

    static void exportSelected(int count)
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Export Data",
                           "Export " + QString::number(count) + " Selected Records to Network Data?", MsgResult::Yes);
        host.expectMessage("Network Data Saved", "Network.dat file saved to Brindlemark Folder", MsgResult::Ok);
        host.expectMessage("Network Data Exported", QString::number(count) + " Records Exported", MsgResult::Ok);
        exportNetworkCommand();
    }
    static void importFile(const QString& path, int count, bool importedBefore)
    {
        ScriptedDialogHost host;
        host.expectOpenFile(path, "Locate Brindlemark Network.dat File");
        host.expectMessage("Confirm Import Data", "Import " + QString::number(count) + " Records?", MsgResult::Yes);
        if (importedBefore)
            host.expectMessage("Network Data Imported Before", containing("Import its"), MsgResult::No);
        else
            host.expectMessage("Network Data Imported", QString::number(count) + " Records Imported", MsgResult::Ok);
        importNetworkCommand();
    }

    // The import of a file of `count` records, killed `delay` us after its commit step `wait`, and
    // the next start.
    static void importKilled(const QString& path, int count, int wait, int delay)
    {
        EXPECT_TRUE(storekit::runKilledChild(
            [&](int steps) {
                storekit::killAtCommitStep(-1, steps);
                importFile(path, count, false);
                _exit(0);
            },
            wait, delay))
            << "the child hung or failed";
        restart();
    }

    // The program ends (killed) and starts again; an export its kill left after the records left
    // their folder is finished and the seller told.
    static void restart()
    {
        const std::optional<StoreJournal> journal = readStoreJournal();
        const bool exported = QFile::exists(app("Data/network.outbox"))
                              || (journal && journal->state == JournalState::Commit
                                  && std::any_of(journal->files.begin(), journal->files.end(), [](const JournalFile& f) {
                                         return f.path == QLatin1String("Data/network.outbox");
                                     }));
        storekit::endProgram();
        fillhooks();
        setCommitProbe({});
        ScriptedDialogHost host;
        if (exported)
            host.expectMessage("Network Data Not Sent", containing("may not have been sent"), MsgResult::Ok);
        ASSERT_EQ(initprogram(nullptr).result, StartupResult::Ready);
        configure();
    }

    static QStringList leftovers()
    {
        QStringList out;
        const QDir data(app("Data"));
        for (const QString& name : data.entryList(QDir::Files | QDir::Hidden))
            if (name.contains(QLatin1String(".txn-")) || name.startsWith(QLatin1String("store.journal"))
                || name == QLatin1String("network.outbox"))
                out << name;
        // An older Network.dat is kept aside only when there was one: here there never is.
        for (const QString& name : QDir(g().apppath).entryList({QStringLiteral("Network-*")}, QDir::Files))
            out << name;
        return out;
    }
};

TEST_F(NetworkKilled, AnExportKilledAtRandomMomentsAndRunAgainPassesEachRecordOnce)
{
    const std::vector<const char*> items = {"101", "102", "103", "104", "105", "106"};
    const QStringList exported = {"101", "103", "104", "106"};
    int killedAfter = 0;
    storekit::forRandomKills(20241214, 7, 3000, [&](int wait, int delay) {
        writeCurrent(items);
        selectInCurrent(exported);
        EXPECT_TRUE(storekit::runKilledChild(
            [&](int steps) {
                storekit::killAtCommitStep(-1, steps);
                exportSelected(4);
                _exit(0);
            },
            wait, delay))
            << "the child hung or failed";
        restart();
        // Each record in exactly one of the folder and the file.
        std::map<QString, int> once;
        for (const char* item : items)
            once[QLatin1String(item)] = 1;
        EXPECT_EQ(sum(itemsIn(folderfilepath(kCurrent)), itemsIn(networkdatapath())), once);
        // The same run again when the records are still in their folder.
        if (itemsIn(networkdatapath()).empty()) {
            selectInCurrent(exported);
            exportSelected(4);
        } else {
            ++killedAfter;
        }
        EXPECT_EQ(storekit::columnTexts(*storekit::readFolderFile(folderfilepath(kCurrent)), "Item #"),
                  QStringList({"102", "105"}));
        std::map<QString, int> sent;
        for (const QString& item : exported)
            sent[item] = 1;
        EXPECT_EQ(itemsIn(networkdatapath()), sent);
        EXPECT_EQ(leftovers(), QStringList());
        QFile::remove(networkdatapath());
    });
    // The kills fall on both sides of the records leaving their folder.
    EXPECT_GT(killedAfter, 0);
    EXPECT_LT(killedAfter, 50);
}

TEST_F(NetworkKilled, AnImportKilledAtRandomMomentsAndRunAgainHoldsEachRecordOnce)
{
    // The other copy's file: five records, two of them ended sales.
    Grid net;
    writeDefaultKeyRow(net);
    for (const char* item : {"201", "202", "203", "204", "205"})
        storekit::addRecord(net, {{"Key", "7"}, {"Item #", item}, {"UserID", "bo"}, {"AR", "1 Elm St"}, {"ES", "0"}});
    net.setText(2, QStringLiteral("ES"), QStringLiteral("3"));
    net.setText(2, QStringLiteral("Auction End"), QStringLiteral("Dec-10-2026 18:00:00"));
    net.setText(4, QStringLiteral("ES"), QStringLiteral("1"));
    net.setText(4, QStringLiteral("Auction End"), QStringLiteral("Dec-11-2026 18:00:00"));
    // A store sale: the store-winner list names it once the records are in.
    for (const auto& [key, text] : {std::pair{"ES", "3"}, {"Store", "1"}, {"Qty", "1"}, {"Current Bid", "5.00"},
                                    {"Auction End", "Dec-09-2026 12:00:30"}})
        net.setText(1, QString::fromLatin1(key), QString::fromLatin1(text));
    const QString path = test::dataHome() + QStringLiteral("/downloads/Network.dat");
    QDir().mkpath(QFileInfo(path).path());
    saveTableFile(path, net);

    int killedAfter = 0;
    storekit::forRandomKills(20241215, 8, 3000, [&](int wait, int delay) {
        writeCurrent({"101", "102"});
        QFile::remove(networkimportspath());
        QFile::remove(app("Data/Ended.dat"));
        QFile::remove(app("Data/storewin.dat"));
        loadstorewin();
        ASSERT_TRUE(loadfolder(kCurrent));
        importKilled(path, 5, wait, delay);
        const bool imported = itemsIn(folderfilepath(kCurrent)).size() > 2;
        // A file recorded as imported is the one whose records are in the folder, and only then.
        EXPECT_EQ(QFile::exists(networkimportspath()), imported);
        killedAfter += imported ? 1 : 0;
        // The same run again: the seller, asked whether to import the file a second time, says No.
        importFile(path, 5, imported);
        EXPECT_EQ(itemsIn(folderfilepath(kCurrent)),
                  (std::map<QString, int>{{"101", 1}, {"102", 1}, {"201", 1}, {"202", 1}, {"203", 1}, {"204", 1},
                                          {"205", 1}}));
        // The ended sales are registered with the records that hold them.
        EXPECT_EQ(itemsIn(app("Data/Ended.dat")), (std::map<QString, int>{{"202", 1}, {"204", 1}}));
        Grid storeSales;
        storeSales.LoadGrid(app("Data/storewin.dat"));
        ASSERT_EQ(storeSales.Rows(), 1);
        EXPECT_EQ(storeSales.TextMatrix(0, 1), QStringLiteral("201"));
        EXPECT_EQ(leftovers(), QStringList());
        // Every record its own key, and a record made after the import takes none of them.
        QStringList keys = storekit::columnTexts(*storekit::readFolderFile(folderfilepath(kCurrent)), "Key");
        keys.append(QString::number(getnextkey()));
        keys.sort();
        EXPECT_EQ(keys.size(), 8);
        EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << keys.join(u' ').toStdString();
    });
    EXPECT_GT(killedAfter, 0);
    EXPECT_LT(killedAfter, 50);
}

// With the transfer on, the import and the moves on to the status folders are one change: a kill
// leaves either no record of the file anywhere, or every record in the folder of its status.
TEST_F(NetworkKilled, AnImportWithTheTransferKilledAtRandomMomentsIsInNoFolderOrEachRecordInItsOwn)
{
    Grid net;
    writeDefaultKeyRow(net);
    const std::pair<const char*, const char*> records[] = {{"201", "payment received"}, {"202", "Item Shipped"},
                                                           {"203", ""},                 {"204", "Completed"},
                                                           {"205", "Payment Received"}, {"206", "zeta"}};
    for (const auto& [item, status] : records)
        storekit::addRecord(net, {{"Key", "7"}, {"Item #", item}, {"UserID", "bo"}, {"Status", status}, {"ES", "0"}});
    const QString path = test::dataHome() + QStringLiteral("/downloads/Network.dat");
    QDir().mkpath(QFileInfo(path).path());
    saveTableFile(path, net);
    const QString paid = QStringLiteral("ST-Payment Received");
    const QString shipped = QStringLiteral("ST-Item Shipped");
    const QString completed = QStringLiteral("ST-Completed");
    const auto writeFolder = [](const QString& folderKey, const char* item) {
        Grid grid;
        writeDefaultKeyRow(grid);
        const int row = storekit::addRecord(grid, {{"Item #", item}});
        grid.setText(row, QStringLiteral("Key"), QString::number(getnextkey()));
        saveTableFile(folderfilepath(folderKey), grid);
    };
    // Each folder's items, one word each ("x2" after an item held twice).
    const auto holdings = [&] {
        std::vector<std::string> out;
        for (const QString& folderKey : {kCurrent, paid, shipped, completed}) {
            QStringList words;
            for (const auto& [item, count] : itemsIn(folderfilepath(folderKey)))
                words << (count == 1 ? item : item + QStringLiteral("x") + QString::number(count));
            out.push_back(words.join(u' ').toStdString());
        }
        return out;
    };
    const std::vector<std::string> before = {"101 102", "301", "", "401"};
    const std::vector<std::string> after = {"101 102 203 206", "201 205 301", "202", "204 401"};

    int killedAfter = 0;
    storekit::forRandomKills(20241216, 30, 3000, [&](int wait, int delay) {
        writeCurrent({"101", "102"});
        ASSERT_TRUE(loadfolder(kCurrent));
        writeFolder(paid, "301");
        QFile::remove(folderfilepath(shipped));
        writeFolder(completed, "401");
        QFile::remove(networkimportspath());
        settings().networkautotransfer = 1;
        importKilled(path, 6, wait, delay);
        const bool imported = QFile::exists(networkimportspath());
        EXPECT_EQ(holdings(), imported ? after : before);
        killedAfter += imported ? 1 : 0;
        settings().networkautotransfer = 1;
        importFile(path, 6, imported);
        EXPECT_EQ(holdings(), after);
        EXPECT_EQ(leftovers(), QStringList());
        QStringList keys;
        for (const QString& folderKey : {kCurrent, paid, shipped, completed})
            if (QFile::exists(folderfilepath(folderKey)))
                keys += storekit::columnTexts(*storekit::readFolderFile(folderfilepath(folderKey)), "Key");
        keys.append(QString::number(getnextkey()));
        keys.sort();
        EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << keys.join(u' ').toStdString();
    });
    EXPECT_GT(killedAfter, 0);
    EXPECT_LT(killedAfter, 50);
}

} // namespace
} // namespace bm::netexchange_test::killed
