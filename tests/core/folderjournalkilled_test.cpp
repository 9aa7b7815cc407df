// The folder journal killed for real.

#include "folderjournalkit.h"

namespace bm::folderjournal_test {
namespace {

// Commands saved through the journal and checkpoints, killed at random moments: after the next
// start every record is in exactly one folder, and each folder file is what a clean run writes,
// before the change or after it.
class FolderJournalKilled : public ::testing::Test
{
protected:
    QByteArray oldCurrent;
    QByteArray oldPaid;
    int paidKeyRowOnly = 0;   // runs that left "Paid" as the file of its key row alone

    void SetUp() override
    {
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        setFolderJournalMinimumForTests(0);
        ASSERT_NO_FATAL_FAILURE(writeFolders(40));
    }

    // "Current & Recent" with records 1 .. n and "Paid" with p1 .. pn, saved whole: the files every
    // run starts from. The shown folder loaded, so that its saves can name their rows.
    void writeFolders(int records)
    {
        fromgrid().setRows(1);
        for (int i = 1; i <= records; ++i) {
            const QByteArray n = QByteArray::number(i);
            addRecord(fromgrid(), {{"Key", n.constData()}, {"Item #", ("item" + n).constData()},
                                   {"Qty", "1"}, {"Current Bid", "10.00"}});
        }
        setFolderJournalMinimumForTests(-1);
        ASSERT_TRUE(savefolder(kCurrent));
        setFolderJournalMinimumForTests(0);
        Grid target;
        writeDefaultKeyRow(target);
        for (int i = 1; i <= records; ++i) {
            const QByteArray n = "p" + QByteArray::number(i);
            addRecord(target, {{"Key", n.constData()}, {"Item #", ("item" + n).constData()}, {"Status", "Paid"}});
        }
        saveTableFile(fjRawPath(kPaid), target);
        oldCurrent = fileBytes(fjRawPath(kCurrent));
        oldPaid = fileBytes(fjRawPath(kPaid));
        ASSERT_FALSE(QFileInfo::exists(folderJournalPath()));
        ASSERT_TRUE(loadfolder(kCurrent));
    }
    void TearDown() override
    {
        setFolderJournalMinimumForTests(-1);
        setFolderJournalProbe({});
        setDesktopFolderForTests(QString());
    }

    // In the child: a byte goes to `steps` as each append, checkpoint write and journal removal begins.
    static void tellSteps(int steps)
    {
        setFolderJournalProbe([steps](JournalStep) {
            const char byte = 1;
            if (write(steps, &byte, 1) != 1)
                _exit(4);
        });
    }

    void restart() { ASSERT_EQ(storekit::restartProgram(), StartupResult::Ready); }

    void restoreFiles()
    {
        const QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& name : data.entryList({QStringLiteral("folders.changes*")}, QDir::Files))
            QFile::remove(data.filePath(name));
        writeBytes(fjRawPath(kCurrent), oldCurrent);
        if (oldPaid.isEmpty())
            QFile::remove(fjRawPath(kPaid));
        else
            writeBytes(fjRawPath(kPaid), oldPaid);
        restart();
    }

    // "Paid" as the runs found it: its old bytes; for a folder that had no file, none, or the file of
    // its key row alone that a move into it writes before its entry.
    bool paidAsBefore(const QByteArray& paid)
    {
        if (paid == oldPaid)
            return true;
        const bool keyRowOnly = oldPaid.isEmpty() && parseTable(paid).rows == 1;
        paidKeyRowOnly += keyRowOnly ? 1 : 0;
        return keyRowOnly;
    }

    // The keys of the records a folder file holds; none without a file.
    static QStringList keysOnDisk(const QString& path)
    {
        return QFileInfo::exists(path) ? columnTexts(*storekit::readFolderFile(path), "Key") : QStringList();
    }

    // Both files as they are after a start, and every record once in them.
    std::pair<QByteArray, QByteArray> filesAfterStart(int records)
    {
        // What the start replayed the idle checkpoint writes; the target of a move, which the start
        // does not read, loads before it with what the journal holds for it.
        const QStringList held = columnTexts(fromgrid(), "Key");
        QStringList targetKeys;
        if (QFileInfo::exists(fjRawPath(kPaid))) {
            Grid target;
            loadFolderFile(target, fjRawPath(kPaid));
            target.setColKeysFromRow0();
            targetKeys = columnTexts(target, "Key");
        }
        checkpointFolderFiles();
        EXPECT_EQ(columnTexts(fromgrid(), "Key"), held);
        EXPECT_EQ(keysOnDisk(fjRawPath(kPaid)), targetKeys);
        const QStringList shown = columnTexts(*storekit::readFolderFile(fjRawPath(kCurrent)), "Key");
        QStringList all = shown + keysOnDisk(fjRawPath(kPaid));
        const qsizetype found = all.size();
        all.removeDuplicates();
        EXPECT_EQ(found, all.size()) << "nothing twice";
        EXPECT_EQ(all.size(), records) << "nothing lost: " << all.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(columnTexts(fromgrid(), "Key"), shown) << "the start shows the folder as its file holds it";
        EXPECT_FALSE(QFileInfo::exists(folderJournalPath())) << "the checkpoint leaves no journal";
        return {fileBytes(fjRawPath(kCurrent)), fileBytes(fjRawPath(kPaid))};
    }

    // Runs `command` in a child `runs` times, killed at random moments (a fixed seed: up to
    // maxDelayUs after the command began or after one of its first stepChoices - 1 steps began), and expects the files after
    // each start to be the old ones or the new ones, the new ones being what the run that was not
    // killed left. Answers how many runs ended with the new files. A command of two saves gives the
    // first as `first`: what a run of it alone leaves counts as a clean run's too.
    int killRuns(const std::function<void()>& command, int runs, int records, unsigned seed, int maxDelayUs = 2500,
                 const std::function<void()>& first = {}, int stepChoices = 2)
    {
        // A run nobody kills, and the files a start after it leaves.
        const auto cleanRun = [this, records](const std::function<void(int)>& run) {
            EXPECT_TRUE(storekit::runKilledChild(run, 0, -1));
            restart();
            const std::pair<QByteArray, QByteArray> files = filesAfterStart(records);
            restoreFiles();
            return files;
        };
        auto child = [&command, &first](int steps) {
            tellSteps(steps);
            if (first)
                first();
            command();
            _exit(0);
        };
        const std::pair<QByteArray, QByteArray> changed = cleanRun(child);
        EXPECT_NE(changed.first, oldCurrent) << "the command changed the folder";
        const std::pair<QByteArray, QByteArray> midway = first ? cleanRun([&first](int steps) {
            tellSteps(steps);
            first();
            _exit(0);
        })
                                                               : changed;
        std::mt19937 random(seed);
        int after = 0;
        for (int run = 0; run < runs; ++run) {
            const int stepsToWait = static_cast<int>(random() % static_cast<unsigned>(stepChoices));
            const int delayUs = static_cast<int>(random() % static_cast<unsigned>(maxDelayUs));
            SCOPED_TRACE("run " + std::to_string(run) + ": killed " + std::to_string(delayUs) + " us after step "
                         + std::to_string(stepsToWait));
            EXPECT_TRUE(storekit::runKilledChild(child, stepsToWait, delayUs)) << "the child hung or failed";
            restart();
            const std::pair<QByteArray, QByteArray> files = filesAfterStart(records);
            const bool old = files.first == oldCurrent && paidAsBefore(files.second);
            EXPECT_TRUE(old || files == changed || files == midway) << "a folder file a clean run would not have written";
            after += old ? 0 : 1;
            restoreFiles();
        }
        return after;
    }
};

// The child's command: the rows moved to "Paid" as the seller confirms it. A child whose shown
// folder is not left with `rowsLeft` rows (its key row among them) or that made no journal ends
// with 3.
void moveToPaidConfirmed(const std::vector<int>& rows, int rowsLeft)
{
    fromgrid().setSelectedRows(rows);
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
    EXPECT_FALSE(updateselectedstatus(kPaid, askStatusUpdate));
    if (fromgrid().Rows() != rowsLeft || !QFileInfo::exists(folderJournalPath()))
        _exit(3);
}

TEST_F(FolderJournalKilled, ARecordEditedAndKilledAtAnyMomentIsSavedWholeOrNotAtAll)
{
    const int saved = killRuns(
        [] {
            fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("edited"));
            fromgrid().setText(3, QStringLiteral("Current Bid"), QStringLiteral("11.00"));
            if (!savefolder(kCurrent) || !QFileInfo::exists(folderJournalPath()))
                _exit(3);
        },
        50, 80, 6301);
    RecordProperty("saved / not saved", std::to_string(saved) + " / " + std::to_string(50 - saved));
}

TEST_F(FolderJournalKilled, AStatusMoveKilledAtAnyMomentLeavesEveryRecordInExactlyOneFolder)
{
    const int moved = killRuns(
        [] { moveToPaidConfirmed({2, 5, 7}, 38); },
        50, 80, 6302);
    RecordProperty("moved / not moved", std::to_string(moved) + " / " + std::to_string(50 - moved));
}

TEST_F(FolderJournalKilled, AMoveOfAShareOfTheFolderKilledAtAnyMomentLeavesEveryRecordInExactlyOneFolder)
{
    // A tenth of the folder, journaled; and three tenths, whose rows pass a quarter of the target,
    // which the move then checkpoints while the shown folder's part stays in the journal.
    const struct {
        const char* name;
        int every;
    } cases[] = {{"a tenth", 10}, {"three tenths", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> rows;
        for (int r = 1; r <= 40; r += c.every)
            rows.push_back(r);
        const int left = 40 - static_cast<int>(rows.size());
        const int moved = killRuns(
            [&rows, left] { moveToPaidConfirmed(rows, left + 1); },
            40, 80, 6304);
        RecordProperty(std::string(c.name) + " moved / not moved", std::to_string(moved) + " / " + std::to_string(40 - moved));
    }
}

// The first records of a status moved into its folder, which has no file yet: killed before the
// folder's new file, after it and before the entry, or after the entry, every record is in exactly
// one folder at the next start.
TEST_F(FolderJournalKilled, AMoveIntoAFolderWithNoFileKilledAtAnyMomentLeavesEveryRecordInExactlyOneFolder)
{
    ASSERT_TRUE(QFile::remove(fjRawPath(kPaid)));
    oldPaid.clear();
    const int moved = killRuns(
        [] { moveToPaidConfirmed({2, 5, 7}, 38); },
        // Killed after the move began, or after its append or the new folder's checkpoint began.
        60, 40, 6308, 2500, {}, 3);
    EXPECT_GT(paidKeyRowOnly, 0) << "no run was killed between the folder's new file and the entry";
    RecordProperty("moved / not moved", std::to_string(moved) + " / " + std::to_string(60 - moved));
}

TEST_F(FolderJournalKilled, ACheckpointKilledAtAnyMomentLosesNothingAndAppliesNothingTwice)
{
    std::mt19937 random(6303);
    QByteArray expected;
    for (int run = 0; run < 60; ++run) {
        // Every other run the grid has changed again since, so the checkpoint works from the file.
        const bool fromFile = run % 2 == 1;
        SCOPED_TRACE("run " + std::to_string(run) + (fromFile ? " from the file" : " from the grid"));
        fromgrid().setText(2, QStringLiteral("Status"), QStringLiteral("journaled"));
        fromgrid().removeRows({4});
        addRecord(fromgrid(), {{"Key", "60"}, {"Item #", "item60"}});
        ASSERT_TRUE(savefolder(kCurrent));
        ASSERT_TRUE(QFileInfo::exists(folderJournalPath()));
        expected = serializeTable(fromgrid());
        if (fromFile)
            fromgrid().setText(1, QStringLiteral("Status"), QStringLiteral("not saved"));
        const int stepsToWait = static_cast<int>(random() % 3);
        const int delayUs = static_cast<int>(random() % 3000);
        EXPECT_TRUE(storekit::runKilledChild(
            [](int steps) {
                tellSteps(steps);
                checkpointFolderFiles();
                _exit(QFileInfo::exists(folderJournalPath()) ? 3 : 0);
            },
            stepsToWait, delayUs))
            << "the child hung or failed";
        restart();
        EXPECT_EQ(filesAfterStart(80).first, expected);
        restoreFiles();
        ASSERT_TRUE(loadfolder(kCurrent));
    }
}

TEST_F(FolderJournalKilled, AStatusMoveOfATenthOfTheFolderKilledAtAnyMomentLeavesEveryRecordInExactlyOneFolder)
{
    ASSERT_NO_FATAL_FAILURE(writeFolders(400));
    const int moved = killRuns(
        [] {
            std::vector<int> tenth;
            for (int row = 1; row < fromgrid().Rows(); row += 10)
                tenth.push_back(row);
            fromgrid().setSelectedRows(tenth);
            test::ScriptedDialogHost host;
            host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
            EXPECT_FALSE(updateselectedstatus(kPaid, askStatusUpdate));
            // The target, never loaded, took the rows without a load.
            if (fromgrid().Rows() != 361 || !QFileInfo::exists(folderJournalPath()) || holdsfolder(togrid(), kPaid))
                _exit(3);
        },
        // The move and its append take milliseconds: the kills reach past their end too.
        50, 800, 6304, 12000);
    RecordProperty("moved / not moved", std::to_string(moved) + " / " + std::to_string(50 - moved));
}

// The second move into a folder not loaded adds its records through the keys the first one kept;
// the two moves' rows pass a quarter of the target (its records are shorter), which the second move
// then checkpoints by copying the target's file with the moved rows after it: the kills reach into
// that copy too.
TEST_F(FolderJournalKilled, ASecondMoveIntoAFolderNotLoadedKilledAtAnyMomentLeavesEveryRecordInExactlyOneFolder)
{
    ASSERT_NO_FATAL_FAILURE(writeFolders(400));
    const auto moveEvery = [](int from, bool checkpoints) {
        std::vector<int> rows;
        for (int row = from; row < fromgrid().Rows(); row += 10)
            rows.push_back(row);
        fromgrid().setSelectedRows(rows);
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        EXPECT_FALSE(updateselectedstatus(kPaid, askStatusUpdate));
        if (holdsfolder(togrid(), kPaid) || !QFileInfo::exists(folderJournalPath()))
            _exit(3);   // the target was loaded, or nothing saved through the journal
        if (folderFileHasJournal(fjRawPath(kPaid)) == checkpoints)
            _exit(5);   // the target was checkpointed by another move than the one meant to
    };
    // Killed after the first move's append, the second's, or the target's checkpoint began.
    const int moved = killRuns([&moveEvery] { moveEvery(3, true); }, 50, 800, 6307, 12000,
                               [&moveEvery] { moveEvery(1, false); }, 4);
    RecordProperty("moved / not moved", std::to_string(moved) + " / " + std::to_string(50 - moved));
}

TEST_F(FolderJournalKilled, AMassEditOfSelectedRecordsKilledAtAnyMomentIsSavedWholeOrNotAtAll)
{
    // Large enough that the edited rows stay in the journal rather than being checkpointed at once.
    ASSERT_NO_FATAL_FAILURE(writeFolders(200));
    const int saved = killRuns(
        [] {
            Grid& grid = fromgrid();
            grid.setSelectedRows({2, 3, 5, 8, 13, 21, 34});
            grid.setRow(2);
            int col = grid.ColIndex(u"Shipping");
            grid.setTextMatrix(2, col, QStringLiteral("4.5"));
            test::ScriptedDialogHost host;
            host.expectMessage("Confirm Apply Mass Changes", test::TextMatch(), MsgResult::Yes);
            EXPECT_FALSE(massedit(col, askApplyMassChanges));
            if (grid.text(34, u"Shipping") != QLatin1String("4.50") || !savefolder(kCurrent)
                || !QFileInfo::exists(folderJournalPath()))
                _exit(3);
        },
        50, 400, 6305, 8000);
    RecordProperty("saved / not saved", std::to_string(saved) + " / " + std::to_string(50 - saved));
}

// A program stopped with saves in the journal starts again and is killed while it replays them or
// while the idle checkpoint after the start writes them: the next start still has every one of them.
TEST_F(FolderJournalKilled, AStartKilledWhileItReplaysOrCheckpointsTheJournalLosesNoSavedChange)
{
    fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("edited"));
    ASSERT_TRUE(savefolder(kCurrent));
    fromgrid().setSelectedRows({2, 5, 7});
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        EXPECT_FALSE(updateselectedstatus(kPaid, askStatusUpdate));
    }
    ASSERT_EQ(fjEntries(), 2) << "the edit and the move wait in the journal";
    const QByteArray journal = fileBytes(folderJournalPath());
    // Half the runs start from a journal whose last entry a kill cut short: the start also cuts it off.
    const QByteArray cut = journal.left(journal.size() - 20);
    // The journal's parts name their files by device, inode, size and time written: the files are put
    // back as the very files they extend (hard links kept aside; a checkpoint renames a new file
    // over the folder's name and never writes into the old one).
    const QStringList folders{fjRawPath(kCurrent), fjRawPath(kPaid)};
    for (const QString& file : folders)
        ASSERT_EQ(link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".kept").constData()), 0);
    const auto putBack = [&folders](const QByteArray& left) {
        const QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& name : data.entryList({QStringLiteral("folders.changes*")}, QDir::Files))
            QFile::remove(data.filePath(name));
        for (const QString& file : folders) {
            QFile::remove(file);
            ASSERT_EQ(link(QFile::encodeName(file + ".kept").constData(), QFile::encodeName(file).constData()), 0);
        }
        writeBytes(folderJournalPath(), left);
    };
    // What a start that nobody kills leaves, once its checkpoint has run.
    std::pair<QByteArray, QByteArray> clean[2];
    for (int cutShort = 0; cutShort < 2; ++cutShort) {
        ASSERT_NO_FATAL_FAILURE(putBack(cutShort ? cut : journal));
        restart();
        clean[cutShort] = filesAfterStart(80);
    }
    EXPECT_NE(clean[0].second, oldPaid) << "the move reached the files";
    EXPECT_NE(clean[1].first, oldCurrent) << "the edit reached the files";
    EXPECT_EQ(clean[1].second, oldPaid) << "the move cut short did not";

    std::mt19937 random(6306);
    for (int run = 0; run < 50; ++run) {
        const int cutShort = run % 2;
        // The checkpoint of each file and the journal's removal are the steps; the replay comes before them.
        const int stepsToWait = static_cast<int>(random() % 4);
        const int delayUs = static_cast<int>(random() % 3000);
        SCOPED_TRACE("run " + std::to_string(run) + (cutShort ? ", tail cut" : "") + ": killed "
                     + std::to_string(delayUs) + " us after step " + std::to_string(stepsToWait));
        ASSERT_NO_FATAL_FAILURE(putBack(cutShort ? cut : journal));
        EXPECT_TRUE(storekit::runKilledChild(
            [](int steps) {
                tellSteps(steps);
                if (storekit::restartProgram() != StartupResult::Ready)
                    _exit(5);
                // What the idle checkpoint after the start does.
                checkpointFolderFiles();
                _exit(QFileInfo::exists(folderJournalPath()) ? 3 : 0);
            },
            stepsToWait, delayUs))
            << "the child hung or failed";
        restart();
        EXPECT_TRUE(filesAfterStart(80) == clean[cutShort]) << "a folder file a clean start would not have written";
    }
}

} // namespace
} // namespace bm::folderjournal_test
