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

namespace bm::listedjournal_test {

using storekit::addRecord;
using storekit::cell;

const QString kCurrent = QStringLiteral("ST-Current & Recent");

// A listed post with its record, whose cells hold what a line must keep apart (tabs, line ends,
// backslashes, the marker's own word), and a relist sent without an answer.
std::vector<ListedEntry> entries()
{
    ListedEntry posted;
    posted.step = ListedEntry::Step::Listed;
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
    sent.step = ListedEntry::Step::Sending;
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

    static ListedEntry entry(ListedEntry::Step step, ListedRun run)
    {
        ListedEntry e;
        e.step = step;
        e.run = run;
        e.folderfile = listedfolderfile(kCurrent);
        return e;
    }
    static ListedEntry post(ListedEntry::Step step, const char* item)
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
        ListedEntry alpha = post(ListedEntry::Step::Listed, "Alpha Lantern");
        alpha.itemnumber = QStringLiteral("1001");
        alpha.record = {{QStringLiteral("Key"), QStringLiteral("21")},
                        {QStringLiteral("Item #"), QStringLiteral("1001")},
                        {QStringLiteral("Description"), QStringLiteral("Alpha Lantern")},
                        {QStringLiteral("ES"), QStringLiteral("0")}};
        ListedEntry beta = post(ListedEntry::Step::Sending, "Beta Lantern");
        beta.session = QStringLiteral("S2");
        ListedEntry relisted = entry(ListedEntry::Step::Listed, ListedRun::Relist);
        relisted.recordkey = QStringLiteral("7");
        relisted.olditem = QStringLiteral("500");
        relisted.itemnumber = QStringLiteral("1002");
        relisted.title = QStringLiteral("Old Lamp");
        relisted.status = QStringLiteral("ReListed - 1002");
        relisted.statusdate = QStringLiteral("Mar-04-2026");
        relisted.vendorid = QStringLiteral("V");
        relisted.reserve = QStringLiteral("5.00");
        ListedEntry reposting = entry(ListedEntry::Step::Sending, ListedRun::Repost);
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

    // The next start: the change journal is replayed (held in memory), then the listed items.
    recoverFolderJournal();
    storekit::writeBytes(listedjournalpath(), killedRuns());
    recoverlistedjournal();
    checkpointFolderFiles();

    const std::unique_ptr<Grid> current = storekit::readFolderFile(folderfilepath(kCurrent));
    EXPECT_EQ(cell(*current, rowofrecordkey(*current, QStringLiteral("120")), "Description"),
              QStringLiteral("Edited before the kill"));
    EXPECT_EQ(recordsOf("1001"), 1);
    EXPECT_EQ(cell(*current, rowofrecordkey(*current, QStringLiteral("7")), "Status"), QStringLiteral("ReListed - 1002"));
    EXPECT_EQ(current->Rows(), 1 + 1 + 40 + 1);
}

} // namespace bm::listedjournal_test
