// The shown folder's file read on a thread ahead of the start's load: the load takes those rows only
// while the file and the journal are as they were when it was read, and otherwise shows, keeps aside
// and tells exactly what a load of the file would.

#include "folderjournalkit.h"

#include "core/folderreadahead.h"
#include "platform/ownthread.h"

namespace bm::folderjournal_test {
namespace {

TEST_F(FolderJournal, TheStartsLoadTakesTheRowsReadAheadOnlyWhileTheFileAndItsPartsAreTheOnesRead)
{
    const QString current = fjRawPath(kCurrent);
    const struct {
        const char* what;
        std::function<void()> before;    // before the read ahead begins
        std::function<void()> between;   // once it has read the file, before the load
        const char* row3Status;          // what the load shows
        bool keptAside;                  // a damaged file kept aside and told
    } cases[] = {
        {"nothing between", [] {}, [] {}, "Congratulations Sent", false},
        {"the file replaced after it was read",
         [] {},
         [&current] {
             Grid replacement;
             replacement.LoadGrid(current);
             replacement.setColKeysFromRow0();
             replacement.setTextMatrix(3, replacement.ColIndex(u"Status"), QStringLiteral("written meanwhile"));
             writeFileAtomically(current, serializeTable(replacement));
         },
         "written meanwhile", false},
        {"a journaled save the file does not hold yet (same file, same stamp)",
         [] {
             fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("journaled"));
             ASSERT_TRUE(savefolder(kCurrent));
             ASSERT_TRUE(folderFileHasJournal(fjRawPath(kCurrent)));
         },
         [] {}, "journaled", false},
        {"a start's replay of what a killed run journaled",
         [] {
             fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("replayed"));
             ASSERT_TRUE(savefolder(kCurrent));
             fjForget();
         },
         [] { EXPECT_TRUE(recoverFolderJournal().told.empty()); }, "replayed", false},
        {"the file damaged after it was read", [] {},
         [&current] { writeBytes(current, QByteArray("BMTABLE\t1\t9\t3\ncut short\n")); }, "", true},
        {"the file damaged before it was read",
         [&current] { writeBytes(current, QByteArray("BMTABLE\t1\t9\t3\ncut short\n")); }, [] {}, "", true},
    };
    const QByteArray pristine = fileBytes(current);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFileAtomically(current, pristine);
        ASSERT_TRUE(loadfolder(kCurrent));
        c.before();
        readFolderFileAhead(current);
        waitForFolderReadAheadForTests();
        c.between();
        std::optional<Failure> told;
        ASSERT_TRUE(loadShownFolderAtStart(kCurrent, told));
        EXPECT_FALSE(folderReadAheadPending()) << "taken or let go by the load";
        EXPECT_EQ(told.has_value(), c.keptAside);
        if (c.keptAside) {
            EXPECT_TRUE(told->text.contains(QStringLiteral("It was kept as"))) << told->text.toStdString();
            EXPECT_LE(fromgrid().Rows(), 1) << "the folder starts empty";
        } else {
            ASSERT_EQ(fromgrid().Rows(), kRecords + 1);
            EXPECT_EQ(cell(fromgrid(), 3, "Status"), QString::fromLatin1(c.row3Status));
            EXPECT_EQ(cell(fromgrid(), kRecords, "Key"), QString::number(kRecords));
        }
        // A save after the load: only the shown rows' change is added, to the file the rows came from.
        if (!c.keptAside) {
            fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("saved after"));
            ASSERT_TRUE(savefolder(kCurrent));
            checkpointFolderFile(current);
            Grid reread;
            reread.LoadGrid(current);
            reread.setColKeysFromRow0();
            EXPECT_EQ(cell(reread, 3, "Status"), QString::fromLatin1(c.row3Status));
            EXPECT_EQ(cell(reread, 4, "Status"), QStringLiteral("saved after"));
        }
        fjForget();
        QFile::remove(folderJournalPath());
        for (const QString& aside : QDir(QFileInfo(current).path()).entryList({QStringLiteral("*.damaged-*")}))
            QFile::remove(QFileInfo(current).path() + QLatin1Char('/') + aside);
    }
}

// The rows read ahead are named by the bytes read: the first journaled save after the start's load
// names the file by them without reading it again (a file changed in place behind the program's back
// with its stamp kept would otherwise be named by the new bytes).
TEST_F(FolderJournal, TheFirstSaveAfterALoadThatTookTheRowsReadAheadNamesTheBytesRead)
{
    const QString current = fjRawPath(kCurrent);
    const QByteArray digest = sha256hex(fileBytes(current));
    fjForget();
    readFolderFileAhead(current);
    waitForFolderReadAheadForTests();
    std::optional<Failure> told;
    ASSERT_TRUE(loadShownFolderAtStart(kCurrent, told));
    EXPECT_EQ(writtenFolderFileDigest(current), digest);
    spoilKeepingStamp(current);
    fromgrid().setText(5, QStringLiteral("Status"), QStringLiteral("saved after"));
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray journal = fileBytes(folderJournalPath());
    EXPECT_TRUE(journal.contains("\nF\tData/" + QFileInfo(current).fileName().toUtf8() + '\t' + digest))
        << "named by the bytes read ahead";
}

// A killed run that moved records into the shown folder (its parts only add rows, which the start's
// replay leaves to the folder's first load): the start's load shows the file read ahead with the
// moved records, and a save after it keeps them.
TEST_F(FolderJournal, TheStartsLoadAfterAKilledMoveIntoTheShownFolderShowsTheMovedRecords)
{
    const QString current = fjRawPath(kCurrent);
    writePaid(400);
    g().currentfolderkey = kPaid;
    togrid().setRows(1);
    ASSERT_TRUE(loadfolder(kPaid));
    fromgrid().setSelectedRows({1, 2});
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        EXPECT_FALSE(updateselectedstatus(kCurrent, askStatusUpdate));
    }
    const QByteArray before = fileBytes(current);
    fjForget();
    ASSERT_EQ(fileBytes(current), before) << "the move reached the shown folder through the journal";

    readFolderFileAhead(current);
    waitForFolderReadAheadForTests();
    {
        test::ScriptedDialogHost quiet;
        EXPECT_TRUE(recoverFolderJournal().told.empty());
    }
    g().currentfolderkey = kCurrent;
    std::optional<Failure> told;
    ASSERT_TRUE(loadShownFolderAtStart(kCurrent, told));
    EXPECT_FALSE(told.has_value());
    EXPECT_FALSE(folderReadAheadPending());
    const QStringList keys = columnTexts(fromgrid(), "Key");
    ASSERT_EQ(keys.size(), kRecords + 2);
    EXPECT_EQ(keys.mid(keys.size() - 2), QStringList({"p1", "p2"}));

    fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("saved after"));
    ASSERT_TRUE(savefolder(kCurrent));
    checkpointFolderFiles();
    const std::unique_ptr<Grid> reread = storekit::readFolderFile(current);
    EXPECT_EQ(columnTexts(*reread, "Key"), keys);
    EXPECT_EQ(cell(*reread, 4, "Status"), QStringLiteral("saved after"));
}

// A read ahead no load takes (a start that ended before it, a read of another file) is let go, and
// its thread with it.
TEST_F(FolderJournal, AReadAheadNoLoadTakesIsLetGo)
{
    const QString current = fjRawPath(kCurrent);
    const int threads = ownThreadsAlive();
    readFolderFileAhead(current);
    EXPECT_TRUE(folderReadAheadPending());
    EXPECT_FALSE(takeFolderReadAhead(fjRawPath(kPaid)).has_value()) << "another file's load takes nothing";
    EXPECT_TRUE(folderReadAheadPending());
    dropFolderReadAhead();
    EXPECT_FALSE(folderReadAheadPending());
    EXPECT_LE(ownThreadsAlive(), threads);
    EXPECT_FALSE(takeFolderReadAhead(current).has_value());
}

} // namespace
} // namespace bm::folderjournal_test
