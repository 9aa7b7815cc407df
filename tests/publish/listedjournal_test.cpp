#include "core/storekit.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "platform/tablefile.h"
#include "publish/listedjournal.h"
#include "publish/relistdata.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace bm::listedjournal_test {

using storekit::addRecord;
using storekit::cell;

const QString kCurrent = QStringLiteral("ST-Current & Recent");

// A listed post with its record, whose cells hold what a line must keep apart (tabs, line ends,
// backslashes, the marker's own word), and a relist sent without an answer.
std::vector<ListedEntry> entries()
{
    ListedEntry posted;
    posted.state = EffectState::Confirmed;
    posted.run = ListedRun::Post;
    posted.itemnumber = QStringLiteral("1001");
    posted.title = QStringLiteral("Alpha\tLantern \\ BMLISTED");
    posted.folderfile = QStringLiteral("Data/Current_&_Recent.dat");
    posted.inventoryrow = 2;
    posted.inventoryitem = posted.title;
    posted.inventorytype = QStringLiteral("Regular");
    posted.record = {{QStringLiteral("Key"), QStringLiteral("21")},
                     {QStringLiteral("Item #"), QStringLiteral("1001")},
                     {QStringLiteral("Description"), QStringLiteral("two\nlines\r\nand a \\n")}};
    ListedEntry sent;
    sent.state = EffectState::Sent;
    sent.run = ListedRun::Relist;
    sent.session = QStringLiteral("RL7x+/=");
    sent.olditem = QStringLiteral("500");
    sent.recordkey = QStringLiteral("7");
    return {posted, sent};
}

QByteArrayList linesOf(const std::vector<ListedEntry>& list)
{
    QByteArrayList lines;
    for (const ListedEntry& e : list)
        lines << listedjournalline(e);
    return lines;
}

// Lines read back as they were written; a line the program was killed or a power cut came in the
// middle of (cut short, changed, zeros where its end should be) is passed over, the others are read.
TEST(ListedJournal, LinesReadBackAndACutOrChangedLineIsPassedOver)
{
    const QByteArrayList whole = linesOf(entries());
    const QByteArray both = whole[0] + whole[1];
    EXPECT_EQ(linesOf(parselistedjournal(both)), whole);

    QByteArray changed = both;
    changed[whole[0].size() / 2] = changed[whole[0].size() / 2] == 'x' ? 'y' : 'x';
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArrayList read;
    } cases[] = {
        {"the last line cut short", both.chopped(1), {whole[0]}},
        {"the last line half written", whole[0] + whole[1].left(whole[1].size() / 2), {whole[0]}},
        {"a byte of the first line changed", changed, {whole[1]}},
        {"zeros after a power cut", whole[0] + QByteArray(64, '\0') + '\n' + whole[1], whole},
        {"a line of another kind", "BMTABLE\t1\t2\t2\n" + whole[1], {whole[1]}},
        {"nothing", QByteArray(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(parselistedjournal(c.bytes)), c.read);
    }
}

class ListedJournalStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storekit::freshRecordStore();
        QFile::remove(relistdatafile());
        relistgrid().setRows(0);
        relistgrid().setCols(0);
        Grid current;
        writeDefaultKeyRow(current);
        addRecord(current, {{"Key", "7"}, {"Item #", "500"}, {"Description", "Old Lamp"}, {"ES", "1"}, {"Status", "Ended"}});
        saveTableFile(folderfilepath(kCurrent), current);
        Grid inventory;
        setupinventorygrid(inventory);
        for (const char* item : {"Alpha Lantern", "Beta Lantern"}) {
            const int row = inventory.Rows();
            inventory.setRows(row + 1);
            setinvcell(inventory, row, invcol::Item, QString::fromLatin1(item));
            setinvcell(inventory, row, invcol::Type, QStringLiteral("Regular"));
        }
        setinvcell(inventory, 1, invcol::PostNumber, QStringLiteral("SX1"));
        inventory.SaveGrid(inventorydatafile());
    }

    static ListedEntry entry(EffectState step, ListedRun run)
    {
        ListedEntry e;
        e.state = step;
        e.run = run;
        e.folderfile = listedfolderfile(kCurrent);
        return e;
    }
    static ListedEntry post(EffectState step, const char* item)
    {
        ListedEntry e = entry(step, ListedRun::Post);
        e.inventoryitem = QString::fromLatin1(item);
        e.inventorytype = QStringLiteral("Regular");
        e.title = e.inventoryitem;
        return e;
    }
    // What killed runs wrote: Alpha (pre-posted) listed with its record; Beta sent without an
    // answer; the ended record relisted; another record's re-post sent without an answer.
    static QByteArray killedRuns()
    {
        ListedEntry alpha = post(EffectState::Confirmed, "Alpha Lantern");
        alpha.itemnumber = QStringLiteral("1001");
        alpha.record = {{QStringLiteral("Key"), QStringLiteral("21")},
                        {QStringLiteral("Item #"), QStringLiteral("1001")},
                        {QStringLiteral("Description"), QStringLiteral("Alpha Lantern")},
                        {QStringLiteral("ES"), QStringLiteral("0")}};
        ListedEntry beta = post(EffectState::Sent, "Beta Lantern");
        beta.session = QStringLiteral("S2");
        ListedEntry relisted = entry(EffectState::Confirmed, ListedRun::Relist);
        relisted.recordkey = QStringLiteral("7");
        relisted.olditem = QStringLiteral("500");
        relisted.itemnumber = QStringLiteral("1002");
        relisted.title = QStringLiteral("Old Lamp");
        relisted.status = QStringLiteral("ReListed - 1002");
        relisted.statusdate = QStringLiteral("Mar-04-2026");
        relisted.vendorid = QStringLiteral("V");
        relisted.reserve = QStringLiteral("5.00");
        ListedEntry reposting = entry(EffectState::Sent, ListedRun::Repost);
        reposting.olditem = QStringLiteral("600");
        reposting.session = QStringLiteral("P1");
        QByteArray bytes;
        for (const ListedEntry& e : {alpha, beta, relisted, reposting})
            bytes += listedjournalline(e);
        return bytes;
    }
    static int recordsOf(const char* item)
    {
        const std::unique_ptr<Grid> current = storekit::readFolderFile(folderfilepath(kCurrent));
        int count = 0;
        for (int row = 1; row < current->Rows(); ++row)
            count += cell(*current, row, "Item #") == QLatin1String(item);
        return count;
    }
    static QStringList postNumbers()
    {
        Grid inventory;
        inventory.LoadGrid(inventorydatafile());
        inventory.setColKeysFromRow0();
        return {invcell(inventory, 1, invcol::PostNumber), invcell(inventory, 2, invcol::PostNumber)};
    }
};

// The next start puts what killed runs wrote down in place, once however often it starts; only the
// re-post sent without an answer stays in the journal, for the next re-post of its record.
TEST_F(ListedJournalStart, TheNextStartPutsEachListedItemInPlaceOnce)
{
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "the journal written again, as by a start killed before removing it");
        storekit::writeBytes(listedjournalpath(), killedRuns());
        recoverlistedjournal();

        EXPECT_EQ(recordsOf("1001"), 1);
        const std::unique_ptr<Grid> current = storekit::readFolderFile(folderfilepath(kCurrent));
        const int old = rowofrecordkey(*current, QStringLiteral("7"));
        EXPECT_EQ(cell(*current, old, "Status"), QStringLiteral("ReListed - 1002"));
        EXPECT_EQ(cell(*current, old, "Status Date"), QStringLiteral("Mar-04-2026"));
        EXPECT_EQ(postNumbers(), (QStringList{QString(), QStringLiteral("S2")})) << "Beta waits pre-posted with its session";
        initrelistgrid();
        ASSERT_EQ(relistgrid().Rows(), 2);
        EXPECT_EQ(relistgrid().text(1, u"Item #"), QStringLiteral("1002"));
        EXPECT_EQ(relistgrid().text(1, u"Old Item #"), QStringLiteral("500"));
        EXPECT_EQ(relistgrid().text(1, u"Title"), QStringLiteral("Old Lamp"));
        EXPECT_EQ(relistgrid().text(1, u"Reserve"), QStringLiteral("5.00"));
        const std::vector<ListedEntry> left = readlistedjournal();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].run, ListedRun::Repost);
        EXPECT_EQ(left[0].session, QStringLiteral("P1"));
    }
}

// A folder file that cannot be read keeps every line for a later start: nothing is lost to it.
TEST_F(ListedJournalStart, AFolderFileThatCannotBeReadKeepsTheWholeJournal)
{
    storekit::writeBytes(folderfilepath(kCurrent), "not a table");
    const QByteArray lines = killedRuns();
    storekit::writeBytes(listedjournalpath(), lines);
    recoverlistedjournal();
    EXPECT_EQ(storekit::fileBytes(listedjournalpath()), lines);
    EXPECT_EQ(storekit::fileBytes(folderfilepath(kCurrent)), QByteArray("not a table"));
}

// A start after a kill finds both journals: the folders' change journal with a record edited, and
// the listed items. Putting the listed items in place keeps the edit: the folder is read as the
// store holds it, not as its file alone says.
TEST_F(ListedJournalStart, ListedItemsPutInPlaceKeepAChangeTheFoldersJournalHeldAtTheStart)
{
    storekit::JournalEverySave journal;
    {
        // Enough records that one edited row waits in the change journal (no checkpoint at once).
        Grid current;
        writeDefaultKeyRow(current);
        addRecord(current, {{"Key", "7"}, {"Item #", "500"}, {"Description", "Old Lamp"}, {"ES", "1"}, {"Status", "Ended"}});
        for (int key = 100; key < 140; ++key) {
            const QByteArray k = QByteArray::number(key);
            addRecord(current, {{"Key", k.constData()}, {"Item #", k.constData()}, {"Description", "Filler"}});
        }
        saveTableFile(folderfilepath(kCurrent), current);
    }
    ASSERT_TRUE(loadtogrid(kCurrent));
    const int edited = rowofrecordkey(togrid(), QStringLiteral("120"));
    ASSERT_GT(edited, 0);
    togrid().setTextMatrix(edited, togrid().ColIndex(u"Description"), QStringLiteral("Edited before the kill"));
    ASSERT_TRUE(savetogrid(kCurrent));
    ASSERT_TRUE(folderFileHasJournal(togrid().tableFile()));
    togrid().setRows(1);

    // The killed run wrote the listed items; the next start replays the change journal (held in
    // memory), then the listed items.
    storekit::writeBytes(listedjournalpath(), killedRuns());
    recoverFolderJournal();
    recoverlistedjournal();
    checkpointFolderFiles();

    const std::unique_ptr<Grid> current = storekit::readFolderFile(folderfilepath(kCurrent));
    EXPECT_EQ(cell(*current, rowofrecordkey(*current, QStringLiteral("120")), "Description"),
              QStringLiteral("Edited before the kill"));
    EXPECT_EQ(recordsOf("1001"), 1);
    EXPECT_EQ(cell(*current, rowofrecordkey(*current, QStringLiteral("7")), "Status"), QStringLiteral("ReListed - 1002"));
    EXPECT_EQ(current->Rows(), 1 + 1 + 40 + 1);
}

// A journal an earlier version wrote (tests/publish/data) is what the same runs write now, byte for
// byte, and the next start puts it in place as before: the posted record added and its inventory
// item no longer pre-posted, the post sent without an answer pre-posted with its session, the
// relisted record marked with its relist data, and only the relist sent without an answer left.
TEST_F(ListedJournalStart, AJournalWrittenBeforeIsWrittenAlikeAndPutInPlaceAtTheNextStart)
{
    const QByteArray earlier = storekit::fileBytes(QStringLiteral(BM_TEST_DATA "/listed-today.journal"));
    ASSERT_FALSE(earlier.isEmpty());
    QFile::remove(listedjournalpath());
    // One run: the first item sent and listed, the second sent without an answer.
    const auto run = [](ListedRun kind, const ListedEntry& first, const std::function<void(ListedEntry&)>& outcome,
                        const ListedEntry& second) {
        ListedJournal journal(kind);
        journal.setitem(first);
        ASSERT_TRUE(journal.sending(QStringLiteral("S-") + QString::number(kind == ListedRun::Post ? 1 : 3)));
        ListedEntry listed = journal.item();
        outcome(listed);
        ASSERT_TRUE(journal.listed(listed));
        journal.setitem(second);
        ASSERT_TRUE(journal.sending(QStringLiteral("S-") + QString::number(kind == ListedRun::Post ? 2 : 4)));
        journal.settle();
    };
    ListedEntry lamp;
    lamp.folderfile = QStringLiteral("Data/Current & Recent.dat");
    lamp.inventoryrow = 2;
    lamp.inventoryitem = QStringLiteral("Brass Lamp");
    lamp.inventorytype = QStringLiteral("Auction");
    lamp.title = QStringLiteral("Brass lamp, 1920s");
    ListedEntry toy = lamp;
    toy.inventoryrow = 3;
    toy.inventoryitem = QStringLiteral("Tin Toy");
    toy.inventorytype = QStringLiteral("Fixed");
    toy.title = QStringLiteral("Tin toy\twith tab");
    run(ListedRun::Post, lamp, [](ListedEntry& e) {
        e.itemnumber = QStringLiteral("110200300500");
        e.record = {{QStringLiteral("Key"), QStringLiteral("21")},
                    {QStringLiteral("Item #"), QStringLiteral("110200300500")},
                    {QStringLiteral("Description"), QStringLiteral("Brass lamp, 1920s")}};
    }, toy);
    ListedEntry clock;
    clock.folderfile = QStringLiteral("Data/Unsold.dat");
    clock.recordkey = QStringLiteral("9");
    clock.olditem = QStringLiteral("110200300100");
    clock.title = QStringLiteral("Old clock");
    clock.vendorid = QStringLiteral("V1");
    ListedEntry vase;
    vase.folderfile = clock.folderfile;
    vase.recordkey = QStringLiteral("10");
    vase.olditem = QStringLiteral("110200300101");
    vase.title = QStringLiteral("Old vase");
    run(ListedRun::Relist, clock, [](ListedEntry& e) {
        e.itemnumber = QStringLiteral("110200300600");
        e.status = QStringLiteral("Relisted");
        e.statusdate = QStringLiteral("Mar-04-2026");
    }, vase);
    EXPECT_EQ(storekit::fileBytes(listedjournalpath()), earlier);

    Grid inventory;
    setupinventorygrid(inventory);
    inventory.setRows(4);
    for (const auto& [row, item, type] : {std::tuple{2, "Brass Lamp", "Auction"}, std::tuple{3, "Tin Toy", "Fixed"}}) {
        setinvcell(inventory, row, invcol::Item, QString::fromLatin1(item));
        setinvcell(inventory, row, invcol::Type, QString::fromLatin1(type));
        setinvcell(inventory, row, invcol::PostNumber, QStringLiteral("S-1"));
    }
    inventory.SaveGrid(inventorydatafile());
    Grid unsold;
    writeDefaultKeyRow(unsold);
    addRecord(unsold, {{"Key", "9"}, {"Item #", "110200300100"}, {"Description", "Old clock"}, {"Status", "Unsold"}});
    const QString unsoldFile = g().apppath + QStringLiteral("/Data/Unsold.dat");
    saveTableFile(unsoldFile, unsold);
    storekit::writeBytes(listedjournalpath(), earlier);
    recoverlistedjournal();

    const std::unique_ptr<Grid> current = storekit::readFolderFile(g().apppath + QStringLiteral("/Data/Current & Recent.dat"));
    ASSERT_EQ(current->Rows(), 2);
    EXPECT_EQ(cell(*current, 1, "Item #"), QStringLiteral("110200300500"));
    inventory.LoadGrid(inventorydatafile());
    inventory.setColKeysFromRow0();
    EXPECT_EQ(invcell(inventory, 2, invcol::PostNumber), QString()) << "the lamp is listed";
    EXPECT_EQ(invcell(inventory, 3, invcol::PostNumber), QStringLiteral("S-2")) << "the toy waits with its session";
    const std::unique_ptr<Grid> relisted = storekit::readFolderFile(unsoldFile);
    EXPECT_EQ(cell(*relisted, 1, "Status"), QStringLiteral("Relisted"));
    EXPECT_EQ(cell(*relisted, 1, "Status Date"), QStringLiteral("Mar-04-2026"));
    initrelistgrid();
    ASSERT_EQ(relistgrid().Rows(), 2);
    EXPECT_EQ(relistgrid().text(1, u"Item #"), QStringLiteral("110200300600"));
    const std::vector<ListedEntry> left = readlistedjournal();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].session, QStringLiteral("S-4"));
}

} // namespace bm::listedjournal_test
