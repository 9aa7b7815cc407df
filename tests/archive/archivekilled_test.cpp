#include "archive/archivekit.h"

#include "archive/archiving.h"
#include "archive/ui/archivesetupform.h"
#include "core/appfolders.h"
#include "core/settings.h"
#include "core/storetransaction.h"
#include "platform/savefile.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include <QDialog>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <random>
#include <string>

#include <unistd.h>

// The real archiving killed in a child process at every step of its store change and at random
// moments: after the next start every record is in exactly one place, "Completed" or its month
// file, and the files are the ones before the run or the ones after it, whole.
namespace bm::archive_test {
namespace {

using test::ScriptedDialogHost;

class ArchivingKilled : public ::testing::Test
{
protected:
    // Twelve completed records: three each of Dec 2023, Jan 2024 and Feb 2024, old enough at 30 days,
    // and three of March, too young; January's month file holds two records already.
    const std::vector<Rec> completed = {
        {"d1", "Dec-03-2023"}, {"j1", "Jan-04-2024"}, {"f1", "Feb-05-2024"}, {"m1", "Mar-01-2024"},
        {"d2", "Dec-13-2023"}, {"j2", "Jan-14-2024"}, {"f2", "Feb-09-2024"}, {"m2", "Mar-11-2024"},
        {"d3", "Dec-23-2023"}, {"j3", "Jan-24-2024"}, {"f3", "Feb-01-2024"}, {"m3", "Mar-12-2024"},
    };
    const std::vector<Rec> january = {{"a1", "Jan-01-2024"}, {"a2", "Jan-02-2024"}};
    std::map<QString, QByteArray> filesBefore;

    void SetUp() override
    {
        fillarchivehooks();
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        writeCompleted(completed);
        writeMonth(januaryPath(), january);
        // The run saves the shown folder first, as it stands: the same bytes.
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        filesBefore = files();
    }
    void TearDown() override { setDesktopFolderForTests(QString()); }

    static QString januaryPath() { return monthFile("2024", "Jan"); }

    // The record store's data and the archive, file by file (relative name, bytes).
    static std::map<QString, QByteArray> files()
    {
        std::map<QString, QByteArray> out;
        for (const char* folder : {"Data", "Archive"}) {
            QDirIterator it(g().apppath + QLatin1Char('/') + QLatin1String(folder), QDir::Files | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                out[path.mid(g().apppath.size() + 1)] = storekit::fileBytes(path);
            }
        }
        return out;
    }

    // In the child: the seller archives what is 30 days old; a byte goes to `steps` as each step of
    // the store change begins, and the child kills itself when the step numbered killAtStep begins.
    static void archiveInChild(int killAtStep, int steps)
    {
        storekit::killAtCommitStep(killAtStep, steps);
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("archivesetupform"), [](QDialog& form) {
            test::control<QLineEdit>(form, "Text1").setText(QStringLiteral("30"));
            test::control<QPushButton>(form, "Command1").click();
            return form.result();
        });
        host.expectMessage("Confirm Archive Date", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("Archiving Complete", "Finished Archiving Data", MsgResult::Ok);
        archivedata();
        _exit(host.pending() == 0 ? 0 : 3);
    }

    // The program ends (killed) and starts again.
    void restart()
    {
        resetGlobals();
        resetSettings();
        resetRecordGrids();
        resetWindowState();
        resetArchive();
        test::resetTestHooks();
        fillarchivehooks();
        setCommitProbe({});
        ASSERT_EQ(storekit::startProgram(false), StartupResult::Ready);
    }

    // Back to the files before the run, nothing else left.
    void restoreFiles() const
    {
        QDir(archiveFolder()).removeRecursively();
        QDir().mkpath(archiveFolder());
        const QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& name : data.entryList(QDir::Files | QDir::Hidden))
            QFile::remove(data.filePath(name));
        for (const auto& [name, bytes] : filesBefore) {
            QDir().mkpath(QFileInfo(g().apppath + QLatin1Char('/') + name).path());
            storekit::writeBytes(g().apppath + QLatin1Char('/') + name, bytes);
        }
    }

    // After the next start: every record in exactly one place, and the store as it was before the
    // run or as the whole run leaves it. Answers whether it was the latter.
    bool expectEveryRecordInExactlyOnePlace()
    {
        std::map<QString, int> places;
        QStringList tables;
        QDirIterator it(archiveFolder(), {QStringLiteral("*.dat")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            tables << it.next();
        tables << completedFile();
        for (const QString& file : tables) {
            for (const QString& key : keysIn(file))
                ++places[key];
        }
        std::map<QString, int> once;
        for (const auto& list : {completed, january})
            for (const Rec& r : list)
                once[QString::fromLatin1(r.key)] = 1;
        EXPECT_EQ(places, once);
        const QStringList left = keysIn(completedFile());
        const bool archived = left == QStringList{"m3", "m2", "m1"};
        if (archived) {
            EXPECT_EQ(keysIn(januaryPath()), (QStringList{"a1", "a2", "j3", "j2", "j1"}));
            EXPECT_EQ(keysIn(archiveFolder() + QStringLiteral("/2023/Dec_Archive.dat")),
                      (QStringList{"d3", "d2", "d1"}));
            EXPECT_EQ(keysIn(archiveFolder() + QStringLiteral("/2024/Feb_Archive.dat")),
                      (QStringList{"f2", "f1", "f3"}));
        } else {
            EXPECT_EQ(files(), filesBefore) << "before the commit point the old files stand";
        }
        // Nothing of the change is left behind: no staged, kept or half-saved file, no journal.
        QStringList leftovers;
        QDirIterator all(g().apppath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString name = QFileInfo(all.next()).fileName();
            if (name.contains(QLatin1String(".txn-")) || name.startsWith(QLatin1String("store.journal"))
                || isLeftoverSaveFileName(name))
                leftovers << name;
        }
        EXPECT_EQ(leftovers, QStringList());
        return archived;
    }
};

TEST_F(ArchivingKilled, AtAnyStepEveryRecordIsInExactlyOnePlaceAfterTheNextStart)
{
    int archived = 0;
    int unarchived = 0;
    // Three month files staged, the journal, "Completed" staged, the commit point, old contents kept
    // and files switched, the clean-up and the end; the steps past the last run to the end unkilled.
    for (int step = 0; step <= 16; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        EXPECT_TRUE(storekit::runKilledChild([&](int steps) { archiveInChild(step, steps); }, 0, -1))
            << "the child hung or failed";
        restart();
        (expectEveryRecordInExactlyOnePlace() ? archived : unarchived)++;
        restoreFiles();
    }
    EXPECT_EQ(unarchived, 6) << "up to the commit point the old files stand";
    EXPECT_EQ(archived, 11);
}

// A run killed before its journal is written is undone by the next start. It makes a month's year
// folder only as it comes to that month, newest first: the years of the months it had not come to
// are not left standing empty in the archive. (The year of the month it was writing may stay, empty,
// until an archiving fills it.)
TEST_F(ArchivingKilled, BeforeTheJournalNoYearFolderOfAMonthNotComeToIsLeft)
{
    // A record of a year older still, so that the run makes two new years (2022 and 2023).
    writeCompleted([this] {
        std::vector<Rec> records = completed;
        records.push_back({"n1", "Nov-05-2022"});
        return records;
    }());
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    const auto before = files();
    // The four month files staged, the steps before the journal: Feb and Jan 2024, Dec 2023, Nov 2022.
    const QStringList yearsAtMost[] = {{"2024"}, {"2024"}, {"2023", "2024"}, {"2022", "2023", "2024"}};
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        EXPECT_TRUE(storekit::runKilledChild([&](int steps) { archiveInChild(step, steps); }, 0, -1))
            << "the child hung or failed";
        restart();
        EXPECT_EQ(files(), before) << "before the commit point the old files stand";
        for (const QString& year : QDir(archiveFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            EXPECT_TRUE(yearsAtMost[step].contains(year)) << year.toStdString() << " made before its month";
        QDir(archiveFolder() + QStringLiteral("/2022")).removeRecursively();
        QDir(archiveFolder() + QStringLiteral("/2023")).removeRecursively();
    }
}

TEST_F(ArchivingKilled, AtRandomMomentsEveryRecordIsInExactlyOnePlaceAfterTheNextStart)
{
    std::mt19937 random(20240315);
    std::uniform_int_distribution<int> stepsFirst(0, 12);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int archived = 0;
    for (int run = 0; run < 50; ++run) {
        const int wait = stepsFirst(random);
        const int delay = delayUs(random);
        SCOPED_TRACE("run " + std::to_string(run) + ": killed " + std::to_string(delay) + " us after step "
                     + std::to_string(wait));
        EXPECT_TRUE(storekit::runKilledChild([&](int steps) { archiveInChild(-1, steps); }, wait, delay))
            << "the child hung or failed";
        restart();
        archived += expectEveryRecordInExactlyOnePlace() ? 1 : 0;
        restoreFiles();
    }
    // The kills fall on both sides of the commit point.
    EXPECT_GT(archived, 0);
    EXPECT_LT(archived, 50);
}

} // namespace
} // namespace bm::archive_test
