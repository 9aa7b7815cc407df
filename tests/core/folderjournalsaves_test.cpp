// Saves checkpointed with the journal or written whole, and what readers from outside the store find.

#include "folderjournalkit.h"

#include "platform/eventloop.h"

namespace bm::folderjournal_test {
namespace {

TEST_F(FolderJournal, PartsPassingAQuarterOfTheirFileAreCheckpointedWithTheSave)
{
    const qint64 size = QFileInfo(fjRawPath(kCurrent)).size();
    int saves = 0;
    while (QFileInfo::exists(folderJournalPath()) || saves == 0) {
        fromgrid().setText(2, QStringLiteral("Status"), QStringLiteral("pass %1").arg(saves));
        ASSERT_TRUE(savefolder(kCurrent));
        ++saves;
        if (QFileInfo::exists(folderJournalPath())) {
            EXPECT_LE(QFileInfo(folderJournalPath()).size(), size / 4) << "a journal past a quarter is checkpointed";
        }
        ASSERT_LT(saves, 100);
    }
    EXPECT_GT(saves, 1);
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
}

TEST_F(FolderJournal, WhatOnlyTheWholeFileCanSayIsSavedWhole)
{
    struct Case {
        const char* what;
        std::function<void(Grid&)> change;
    };
    const std::vector<Case> cases{
        {"rows sorted into another order", [](Grid& g) { g.Sort(1, g.Rows() - 1, g.ColIndex(u"Key"), SortOrder::GenericDescending); }},
        {"a row put between others", [](Grid& g) { g.AddItem({QStringLiteral("x")}, 2); }},
        {"a column moved", [](Grid& g) { g.moveCol(0, 3); }},
        {"a row moved", [](Grid& g) { g.moveRow(1, 4); }},
        // Last: the file keeps them, and each later load of it is saved whole for them.
        {"the key row", [](Grid& g) { g.setTextMatrix(0, g.Cols() - 1, QStringLiteral("Renamed")); }},
        {"a check box", [](Grid& g) { g.setCellChecked(2, 1, CellCheck::Checked); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadfolder(kCurrent));
        c.change(fromgrid());
        ASSERT_TRUE(savefolder(kCurrent));
        EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
        EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
    }
    EXPECT_EQ(appends, 0);

    // A folder below the size from which a journal pays is rewritten whole too.
    setFolderJournalMinimumForTests(-1);
    ASSERT_TRUE(loadfolder(kCurrent));
    fromgrid().setText(2, QStringLiteral("Status"), QStringLiteral("small"));
    ASSERT_TRUE(savefolder(kCurrent));
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
    EXPECT_EQ(appends, 0);
}

// A journaled save is over in a few ms and lets no event run (a yield there repaints the whole
// window, longer than the save); a whole save lets them run once before it writes.
TEST_F(FolderJournal, OnlyAWholeSaveLetsTheEventsRunBeforeItWrites)
{
    const struct { const char* what; int minimum; int appends; int yields; } cases[] = {
        {"journaled", 0, 1, 0},
        {"whole (below the size a journal pays from)", -1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadfolder(kCurrent));
        setFolderJournalMinimumForTests(c.minimum);
        appends = 0;
        fromgrid().setText(2, QStringLiteral("Status"), QString::fromUtf8(c.what));
        int yields = 0;
        setYieldProbe([&yields] { ++yields; });
        const bool saved = savefolder(kCurrent);
        setYieldProbe({});
        ASSERT_TRUE(saved);
        EXPECT_EQ(appends, c.appends);
        EXPECT_EQ(yields, c.yields);
        EXPECT_EQ(cell(*storekit::readFolderFile(folderfilepath(kCurrent)), 2, "Status"), QString::fromUtf8(c.what));
    }
}

TEST_F(FolderJournal, AJournalThatCannotBeWrittenLeavesTheSaveToTheWholeFile)
{
    int syncs = 0;
    setSaveStepFailureForTests([&syncs](SaveStep step) { return step == SaveStep::SyncData && syncs++ == 0 ? EIO : 0; });
    fromgrid().setText(2, QStringLiteral("Status"), QStringLiteral("kept"));
    ASSERT_TRUE(savefolder(kCurrent));
    EXPECT_EQ(appends, 1) << "the journal was tried first";
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
    EXPECT_FALSE(folderFileHasJournal(fjRawPath(kCurrent)));
    EXPECT_EQ(fjEntries(), 0);
}

TEST_F(FolderJournal, ReadersFromOutsideTheStoreFindEveryChangeInTheFile)
{
    fromgrid().setText(7, QStringLiteral("Status"), QStringLiteral("for the reader"));
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_TRUE(folderFileHasJournal(fjRawPath(kCurrent)));
    const QByteArray expected = serializeTable(fromgrid());

    // A search, a report, the archiving: the folder's file through folderfilepath.
    EXPECT_EQ(cell(*storekit::readFolderFile(folderfilepath(kCurrent)), 7, "Status"), QStringLiteral("for the reader"));
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), expected);
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));

    // An undo copy: a copy of a whole data file.
    fromgrid().setText(7, QStringLiteral("Status"), QStringLiteral("for the copy"));
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_TRUE(folderFileHasJournal(fjRawPath(kCurrent)));
    {
        DataFileSet copy(QStringLiteral("copying"));
        copy.copy(g().apppath + QStringLiteral("/Data/undocurrent.dat"), fjRawPath(kCurrent));
        copy.commit();
    }
    EXPECT_EQ(fileBytes(g().apppath + QStringLiteral("/Data/undocurrent.dat")), serializeTable(fromgrid()));
}

// A search reads of a folder only the key row and the rows whose line holds its text; those must be
// the rows the whole folder holds with its journal applied, as the parts stand after the save and
// as a start replays them: a replaced row with its new text, a removed row gone though its file
// still holds it, an added row, escaped and non-ASCII cells.
TEST_F(FolderJournal, ASearchReadsTheRowsHoldingItsTextAsTheWholeFolderWithItsJournalHoldsThem)
{
    Grid& grid = fromgrid();
    grid.setText(7, QStringLiteral("Status"), QStringLiteral("Journaled \xc3\xa9dition"));
    grid.setText(3, QStringLiteral("Item #"), QStringLiteral("tab\there \"quoted\" back\\slash"));
    grid.removeRows({9});
    addRecord(grid, {{"Key", "99"}, {"Item #", "added one"}, {"Status", "Congratulations Sent"}});
    ASSERT_TRUE(savefolder(kCurrent));
    const QString path = fjRawPath(kCurrent);
    ASSERT_TRUE(folderFileHasJournal(path));
    ASSERT_TRUE(fileBytes(path).contains("item9\t")) << "the file still holds the removed row";

    const struct {
        const char* name;
        QStringList texts;
    } cases[] = {
        {"a removed row's text", {"item9"}},
        {"a replaced row's new text", {"journaled"}},
        {"a replaced row's old text", {"item7"}},
        {"an added row", {"ADDED"}},
        {"an escaped tab, quote and backslash", {"b\there \"q", "k\\s"}},
        {"a text across two cells", {"item5\t"}},
        {"a non-ASCII text", {"\xc3\x89" "dition"}},
        {"every row", {"congratulations"}},
        {"no row", {"nobody"}},
    };
    for (const bool replayed : {false, true}) {
        if (replayed) {
            fjForget();
            ASSERT_EQ(recoverFolderJournal().files, QStringList{path});
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (replayed ? ", replayed" : ", as saved"));
            const LineTextScan scan(c.texts);
            const auto keep = [&scan](QByteArrayView line) { return scan.mayHold(line); };
            const TableData whole = loadfolderforreport(path);
            QList<QByteArray> expected;
            for (size_t r = 0; r < whole.packedRows.size(); ++r)
                if (r == 0 || keep(whole.packedRows[r].view()))
                    expected.append(whole.packedRows[r].view().toByteArray());
            const TableData read = readFolderFileRows(path, keep);
            QList<QByteArray> rows;
            for (const RowBytes& row : read.packedRows)
                rows.append(row.view().toByteArray());
            EXPECT_EQ(rows, expected);
            EXPECT_EQ(read.rows, static_cast<int>(expected.size()));
            EXPECT_EQ(read.cols, whole.cols);
        }
        EXPECT_TRUE(folderFileHasJournal(path)) << "reading writes no checkpoint";
    }
}

TEST_F(FolderJournal, AFolderLoadedWhileItsCheckpointCannotWriteShowsItsJournaledChangesAndKeepsThem)
{
    writePaid();
    fromgrid().setText(3, QStringLiteral("Current Bid"), QStringLiteral("12.50"));
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray saved = serializeTable(fromgrid());
    g().currentfolderkey = kPaid;
    ASSERT_TRUE(loadfolder(kPaid));

    {
        // The checkpoint the load asks for cannot put its file in place.
        storekit::CheckpointsCannotWrite fullDisk;
        g().currentfolderkey = kCurrent;
        ASSERT_TRUE(loadfolder(kCurrent));
        EXPECT_TRUE(serializeTable(fromgrid()) == saved) << "the folder as it was saved, not its older file";
        fromgrid().setText(5, QStringLiteral("Status"), QStringLiteral("later"));
        ASSERT_TRUE(savefolder(kCurrent));
    }
    // Checkpointed once the disk has room again: both changes are in the file.
    checkpointFolderFiles();
    const std::unique_ptr<Grid> file = storekit::readFolderFile(fjRawPath(kCurrent));
    EXPECT_EQ(cell(*file, 3, "Current Bid"), QStringLiteral("12.50"));
    EXPECT_EQ(cell(*file, 5, "Status"), QStringLiteral("later"));
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
}

// A checkpoint's files are on the disk before the journal goes, and the journal's removal is on
// the disk when the checkpoint ends: the first save after it (a new journal, its name synced) waits
// for nothing the checkpoint left. Where that last sync fails, the checkpoint is still done.
TEST_F(FolderJournal, ACheckpointPutsTheJournalsRemovalOnTheDiskAfterItsFiles)
{
    fromgrid().setText(3, QStringLiteral("Current Bid"), QStringLiteral("12.50"));
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_TRUE(QFileInfo::exists(folderJournalPath()));
    std::vector<std::pair<FileOperation, QString>> done;
    setFileOperationRecorderForTests(
        [&done](FileOperation operation, const QString& path) { done.emplace_back(operation, QFileInfo(path).fileName()); });
    checkpointFolderFiles();
    setFileOperationRecorderForTests({});

    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
    const auto at = [&done](FileOperation operation, const QString& name, size_t from = 0) {
        const auto it = std::find(done.begin() + static_cast<std::ptrdiff_t>(std::min(from, done.size())), done.end(),
                                  std::make_pair(operation, name));
        return static_cast<size_t>(it - done.begin());
    };
    const QString folderName = QFileInfo(fjRawPath(kCurrent)).fileName();
    const size_t renamed = at(FileOperation::Rename, folderName);
    const size_t removed = at(FileOperation::Remove, QStringLiteral("folders.changes"));
    ASSERT_LT(renamed, done.size());
    ASSERT_LT(removed, done.size());
    EXPECT_LT(at(FileOperation::SyncFolder, QStringLiteral("Data"), renamed), removed)
        << "the journal went before the checkpoint's file was surely in place";
    EXPECT_LT(at(FileOperation::SyncFolder, QStringLiteral("Data"), removed), done.size())
        << "the journal's removal is left for the next save to wait for";

    // The last sync failing: the checkpoint's work stands and the next save journals as before.
    fromgrid().setText(4, QStringLiteral("Current Bid"), QStringLiteral("7.25"));
    ASSERT_TRUE(savefolder(kCurrent));
    setSaveStepFailureForTests(
        [](SaveStep step) { return step == SaveStep::SyncFolder && !QFileInfo::exists(folderJournalPath()) ? EIO : 0; });
    EXPECT_NO_THROW(checkpointFolderFiles());
    setSaveStepFailureForTests({});
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
    fromgrid().setText(5, QStringLiteral("Status"), QStringLiteral("later"));
    ASSERT_TRUE(savefolder(kCurrent));
    EXPECT_TRUE(QFileInfo::exists(folderJournalPath()));
}

} // namespace
} // namespace bm::folderjournal_test
