// Folder files replaced from outside the program while it runs (an older copy put back by hand, a
// sync tool): met as a start meets them.

#include "folderjournalkit.h"

#include "dialogs/failurebox.h"

namespace bm::folderjournal_test {
namespace {

// The folder file put back from outside as another file of the bytes in `bytes` (a new inode).
void putBackFromOutside(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    writeBytes(path, bytes);
}

// The shape a benchmark's fixture left every few runs: a folder checkpointed while the journal
// stays for another folder's parts, then its file from before the checkpoint put back from outside
// (the bytes the checkpoint's marker names), and saves of it through the journal after. Those saves
// extend the file put back; the parts the checkpoint took in are not applied to it again.
TEST_F(FolderJournal, AFileFromBeforeItsCheckpointPutBackIsReadAsItIsAndItsLaterSavesCountOnce)
{
    writePaid(400);   // large enough that its parts wait for the checkpoint at idle
    const QString current = fjRawPath(kCurrent);
    const QByteArray before = fileBytes(current);
    const QStringList keys = columnTexts(fromgrid(), "Key");
    moveToPaid({2, 6});
    checkpointFolderFile(current);
    ASSERT_TRUE(QFileInfo::exists(folderJournalPath())) << "\"Paid\" keeps the journal";

    putBackFromOutside(current, before);
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(columnTexts(fromgrid(), "Key"), keys) << "the file as it is now";
    moveToPaid({3, 7});
    fromgrid().setText(9, QStringLiteral("Status"), QStringLiteral("edited after"));
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray saved = serializeTable(fromgrid());
    QStringList left = keys;
    left.removeAll(QStringLiteral("3"));
    left.removeAll(QStringLiteral("7"));

    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(serializeTable(fromgrid()), saved);
    const LineTextScan scan(QStringList{QStringLiteral("edited after")});
    const TableData found = readFolderFileRows(current, [&scan](QByteArrayView line) { return scan.mayHold(line); });
    EXPECT_EQ(found.rows, 2) << "the key row and the edited record";
    fjForget();
    ASSERT_TRUE(recoverFolderJournal().files.contains(current)) << "a start on the folder as left, quietly";
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(serializeTable(fromgrid()), saved);
    EXPECT_EQ(columnTexts(fromgrid(), "Key"), left);
    checkpointFolderFiles();
    EXPECT_EQ(fileBytes(current), saved);
}

// A folder file with saves waiting in the journal, replaced from outside by another file: whichever
// of the store's reads (or the next start) meets it first sets those saves aside (a copy of the journal kept) and tells
// the seller once; the file is read as it is now, the other folder's saves still count, and a start
// after finds nothing more to say.
TEST_F(FolderJournal, AFileReplacedFromOutsideWithSavesWaitingIsReadAsItIsAndTheSavesAreKeptAsideOnce)
{
    const QStringList paidKeys = writePaid(400);
    const QString current = fjRawPath(kCurrent);
    const std::unique_ptr<Grid> other = storekit::readFolderFile(current);
    other->setText(9, QStringLiteral("Status"), QStringLiteral("another file"));
    const QByteArray replacement = serializeTable(*other);

    const struct {
        const char* reader;
        std::function<void()> read;
        // A start sets the whole journal aside, as for any parts that do not fit their files.
        bool otherSavesCount = true;
    } cases[] = {
        {"the folder's load", [] { ASSERT_TRUE(loadfolder(kCurrent)); }},
        {"a search's read", [&current] { readFolderFileRows(current, [](QByteArrayView) { return true; }); }},
        {"the checkpoint", [] { checkpointFolderFiles(); }},
        // The data folder as a run that met the replaced file left it: the saves waiting in the
        // journal for a file that is no longer the one they extend.
        {"a start on the data folder as left",
         [] {
             fjForget();
             showFailures(recoverFolderJournal().told);   // as the start shows them
         },
         false},
        {"the marker before a whole save",
         [&current] {
             const std::unique_ptr<Grid> grid = storekit::readFolderFile(current);
             saveGridToFolderFile(*grid, current);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        QDir(g().apppath + QStringLiteral("/Data")).removeRecursively();
        fjForget();
        SetUp();
        writePaid(400);
        fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("saved to the journal"));
        ASSERT_TRUE(savefolder(kCurrent));
        moveToPaid({2, 6});
        ASSERT_EQ(appends, 2);
        const QByteArray journal = fileBytes(folderJournalPath());
        putBackFromOutside(current, replacement);

        QString told;
        {
            test::ScriptedDialogHost host;
            host.expectMessage("Error Loading Data :(", test::containing("kept as"), MsgResult::Ok);
            c.read();
            ASSERT_EQ(host.log().size(), 1u);
            told = host.log().front().text;
        }
        const QStringList kept = QDir(g().apppath + QStringLiteral("/Data")).entryList({QStringLiteral("folders.changes.damaged-*")});
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(told.contains(kept.front()));
        // As it stood then (the checkpoint may have marked the other folder's file first).
        EXPECT_TRUE(fileBytes(g().apppath + QStringLiteral("/Data/") + kept.front()).startsWith(journal))
            << "every saved change kept";
        EXPECT_EQ(fileBytes(current), replacement) << "the file as it is now";

        // Said once: the next reads and a start say nothing, and apply nothing of those saves to it.
        ASSERT_TRUE(loadfolder(kCurrent));
        EXPECT_EQ(serializeTable(fromgrid()), replacement);
        fromgrid().setText(5, QStringLiteral("Status"), QStringLiteral("saved after"));
        ASSERT_TRUE(savefolder(kCurrent));
        const QByteArray saved = serializeTable(fromgrid());
        fjForget();
        recoverFolderJournal();
        ASSERT_TRUE(loadfolder(kCurrent));
        EXPECT_EQ(serializeTable(fromgrid()), saved);
        ASSERT_TRUE(loadtogrid(kPaid));
        EXPECT_EQ(columnTexts(togrid(), "Key"), c.otherSavesCount ? paidKeys + QStringList({"2", "6"}) : paidKeys)
            << "the other folder's saves count, but for a start";
        checkpointFolderFiles();
        EXPECT_EQ(fileBytes(current), saved);
        EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
    }
}

// Saves set aside while no copy of the journal could be kept stay in the journal alone, as the seller
// was told. A file the store then puts in that folder's place (a copy put back, as an undo or a
// restore does) must not end them there: a stop before the journal goes aside whole would leave the
// start nothing to keep, and the saves would be gone without a word.
TEST_F(FolderJournal, SavesSetAsideThatNoCopyKeepsOutliveAFileTheStorePutsInTheirFolderAndAStop)
{
    writePaid(400);
    const QString current = fjRawPath(kCurrent);
    const std::unique_ptr<Grid> other = storekit::readFolderFile(current);
    other->setText(9, QStringLiteral("Status"), QStringLiteral("another file"));
    const QByteArray replacement = serializeTable(*other);
    fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("saved to the journal"));
    ASSERT_TRUE(savefolder(kCurrent));
    moveToPaid({2, 6});
    putBackFromOutside(current, replacement);
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Error Loading Data :(", test::containing("could not be kept aside"), MsgResult::Ok);
        setSaveStepFailureForTests([](SaveStep) { return EIO; });
        const bool loaded = loadfolder(kCurrent);
        setSaveStepFailureForTests({});
        ASSERT_TRUE(loaded);
    }
    {
        DataFileSet set(QStringLiteral("putting a copy back"));
        set.write(current, replacement);
        set.commit();
    }

    // Killed before the journal went aside; the next start.
    fjForget();
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Error Loading Data :(", test::containing("kept as"), MsgResult::Ok);
        showFailures(recoverFolderJournal().told);
    }
    const QString data = g().apppath + QStringLiteral("/Data/");
    const QStringList kept = QDir(data).entryList({QStringLiteral("folders.changes.damaged-*")});
    ASSERT_EQ(kept.size(), 1) << "the saves set aside are kept";
    EXPECT_TRUE(fileBytes(data + kept.front()).contains("saved to the journal"));
    EXPECT_EQ(fileBytes(current), replacement);
}

} // namespace
} // namespace bm::folderjournal_test
