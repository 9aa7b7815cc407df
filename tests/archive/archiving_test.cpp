/*
 * Runs the archiving command on real files in the application folder, with its dialogs answered by
 * script, then reads back the month files, "Completed", the folder tree and the busy state. A run
 * asks for an age in days, has the cut-off date confirmed, saves the shown folder, moves the old
 * enough records of "Completed" to a file per year and month, and ends on "Current & Recent".
 * Failing runs are checked by comparing the bytes on the disk before and after. The expected
 * cut-offs count back from Mar-15-2024: 60 days give Jan-15, 45 give Jan-30 and 30 give Feb-14.
 * The first two tests check the age and date rules alone, without the fixture.
 */
#include "archive/archivekit.h"

#include "archive/ui/archivesetupform.h"
#include "archive/archiving.h"
#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/hooks.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "platform/eventloop.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/filesizelimit.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <map>
#include <optional>

namespace bm::archive_test {
namespace {

using test::containing;
using test::ScriptedDialogHost;

const char* const kConfirmTitle = "Confirm Archive Date";

// The helpers lay down the expected dialogs before they call archivedata(), because the command
// asks its questions from inside that call and returns only when the run is over.
class Archiving : public ArchiveTest
{
protected:
    // The age dialog answered with `age` and "Archive"; it must be offering "60".
    static void answerAge(ScriptedDialogHost& host, const QString& age)
    {
        // The age is captured by value: the handler runs later, inside archivedata(), when a
        // temporary string passed by the caller, as in runFailingOn(), is already gone.
        host.expectDialog(QStringLiteral("archivesetupform"), [age](QDialog& form) {
            auto& text = test::control<QLineEdit>(form, "Text1");
            EXPECT_EQ(text.text(), QStringLiteral("60"));
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Archive Data "));
            text.setText(age);
            test::control<QPushButton>(form, "Command1").click();
            return form.result();
        });
    }
    // The whole command as the seller answers it: the age, Yes to the cut-off date, OK at the end.
    static void archiveOlderThan(const QString& age, const QString& cutoff)
    {
        ScriptedDialogHost host;
        answerAge(host, age);
        // The question is given in full, so a caller of this helper also checks the step from days
        // to date: "60" has to lead to "Jan-15-2024".
        host.expectMessage(kConfirmTitle, "Archive Data where Completed Date is " + cutoff + " or Older",
                           MsgResult::Yes);
        host.expectMessage("Archiving Complete", "Finished Archiving Data", MsgResult::Ok);
        archivedata();
    }
    // A run answered 30 days and Yes that fails naming `file`; `before` (every file) is what the
    // disk held before it, the shown folder saved as it stands (the run saves it first: the same bytes).
    std::map<QString, QByteArray> before;
    void readyForAFailingRun()
    {
        // ASSERT_TRUE returns from this helper only. If the save fails, `before` stays empty and
        // the test goes on to compare the disk with an empty map.
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        before = allFiles();
    }
    static void runFailingOn(const QString& file)
    {
        ScriptedDialogHost host;
        answerAge(host, QStringLiteral("30"));
        host.expectMessage(kConfirmTitle, containing(QString()), MsgResult::Yes);
        host.expectMessage(kArchivingErrorTitle, containing(file), MsgResult::Ok);
        archivedata();
    }
    // Every file of the application folder with its bytes.
    static std::map<QString, QByteArray> allFiles()
    {
        // Names are relative to the application folder, so two snapshots differ when a file was
        // added, removed or changed. Folders are left out, which is why tests about new year
        // folders also list the archive folder itself.
        std::map<QString, QByteArray> files;
        for (const QString& name : test::everythingUnder(g().apppath)) {
            const QString path = g().apppath + QLatin1Char('/') + name;
            if (QFileInfo(path).isFile())
                files[name] = storekit::fileBytes(path);
        }
        return files;
    }
};

// The lower limit applies to the number before it is rounded to whole days: "29.99" is refused
// although it rounds to 30. Halves round to the even day, so "30.5" gives 30 and "31.5" gives 32.
// Reading stops at the first character that does not fit, so "1,000" and "1e3" are both 1, and
// text that starts with no number is 0.
TEST(ArchiveAge, IsTheNumberTheTextStartsWithAndAtLeastThirty)
{
    const struct {
        const char* text;
        bool accepted;
        // No value means the number is too large for the day count. 32767 is the last that fits;
        // 32768 still passes archiveageaccepted(), so the run itself has to deal with the missing
        // value.
        std::optional<int> days;
    } cases[] = {
        {"60", true, 60},
        {"30", true, 30},
        {"29", false, 29},
        {"29.99", false, 30},
        {"45 days", true, 45},
        {"  45", true, 45},
        {"30.5", true, 30},
        {"31.5", true, 32},
        {"abc", false, 0},
        {"", false, 0},
        {"-40", false, -40},
        {"$60", false, 0},
        {"1,000", false, 1},
        {"1e3", false, 1},
        {"32767", true, 32767},
        {"32768", true, std::nullopt},
        {"99999999999999999999999", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(archiveageaccepted(QString::fromUtf8(c.text)), c.accepted);
        EXPECT_EQ(archiveage(QString::fromUtf8(c.text)), c.days);
    }
}

// The day needs two digits and the year four, the month is an English three-letter name in upper
// or lower case, and blanks around the text are allowed. The date must also exist: Feb-29 is read
// for 2024 but not for 2023. Anything after the year, even a time, makes the text unreadable, and
// such a record is never archived.
TEST(ArchiveStatusDate, ReadsOnlyMmmDdYyyyWithAnEnglishMonth)
{
    const struct {
        const char* text;
        std::optional<QDate> date;
    } cases[] = {
        {"Jan-15-2024", QDate(2024, 1, 15)},
        {" Dec-31-1999 ", QDate(1999, 12, 31)},
        {"jan-15-2024", QDate(2024, 1, 15)},
        {"FEB-29-2024", QDate(2024, 2, 29)},
        {"Feb-29-2023", std::nullopt},
        {"Feb-30-2024", std::nullopt},
        {"Jan-15-2024 10:00:00", std::nullopt},
        {"Jan-5-2024", std::nullopt},
        {"Jan-15-24", std::nullopt},
        {"Jan-15-20245", std::nullopt},
        {"Jan-15-2024x", std::nullopt},
        {"Jän-15-2024", std::nullopt},
        {"Mrz-15-2024", std::nullopt},
        {"15-Jan-2024", std::nullopt},
        {"Jan/15/2024", std::nullopt},
        {"01-15-2024", std::nullopt},
        {"Jan-00-2024", std::nullopt},
        {"Jan-15-0000", std::nullopt},
        {"Jan-1\xef\xbc\x95-2024", std::nullopt}, // a fullwidth digit
        {"Jan-15-2024\tx", std::nullopt},
        {"Janu-15-2024", std::nullopt},
        {"", std::nullopt},
        {"&<#?%\"' -", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(archivestatusdate(QString::fromUtf8(c.text)), c.date);
    }
}

// The year is padded to four digits, so 987 becomes the folder "0987".
TEST_F(Archiving, AMonthFileIsNamedByTheYearAndTheMonthAsTheDateFormatWritesThem)
{
    EXPECT_EQ(archivemonthfilepath(QDate(2024, 1, 15)), monthFile("2024", "Jan"));
    EXPECT_EQ(archivemonthfilepath(QDate(987, 5, 1)), archiveFolder() + QStringLiteral("/0987/May_Archive.dat"));
}

// The cut-off day itself is archived. Of the eight records, five are dated Jan-15-2024 or earlier
// and go to two month files; "1", a day younger, stays with the two of March.
TEST_F(Archiving, RecordsOfTwoYearsGoToTheirMonthFilesAndLeaveCompleted)
{
    writeCompleted({{"1", "Jan-16-2024"},
                    {"2", "Dec-05-2023"},
                    {"3", "Jan-15-2024"},
                    {"4", "Jan-02-2024"},
                    {"5", "Dec-30-2023"},
                    {"6", "Mar-01-2024"},
                    {"7", "Jan-02-2024"},
                    {"8", "Mar-01-2024"}});
    // The archive starts as an empty folder, so the years 2023 and 2024 found later can only come
    // from the run.
    QDir(archiveFolder()).removeRecursively();
    QDir().mkpath(archiveFolder());

    // Mar-15-2024 less 60 days: Jan-15-2024, which is archived; Jan-16 is not.
    archiveOlderThan(QStringLiteral("60"), QStringLiteral("Jan-15-2024"));

    // Newest first; records of one day in the folder's order.
    EXPECT_EQ(keysIn(completedFile()), (QStringList{"6", "8", "1"})) << "without the archived";
    // "3" of Jan-15 comes first; "4" and "7" share Jan-02 and keep the order they had in
    // "Completed". In December, "5" of the 30th comes before "2" of the 5th, the reverse of how
    // they were written.
    EXPECT_EQ(keysIn(monthFile("2024", "Jan")), (QStringList{"3", "4", "7"}));
    EXPECT_EQ(keysIn(monthFile("2023", "Dec")), (QStringList{"5", "2"}));
    const std::unique_ptr<Grid> jan = storekit::readFolderFile(monthFile("2024", "Jan"));
    EXPECT_EQ(jan->TextMatrix(0, 0), QStringLiteral("Status Date"));
    EXPECT_EQ(jan->text(1, QStringLiteral("Status")), QStringLiteral("Completed"));

    FolderTreeModel& tree = windowstate().tree;
    // A year's key is "ARC-" and the year; a month's key adds "|" and its file name, while its
    // caption is the month alone.
    EXPECT_EQ(tree.children(QStringLiteral("Archives")), (QStringList{"ARC-2023", "ARC-2024"}));
    EXPECT_EQ(tree.children(QStringLiteral("ARC-2024")), QStringList{"ARC-2024|Jan_Archive.dat"});
    EXPECT_EQ(tree.caption(QStringLiteral("ARC-2024|Jan_Archive.dat")), QStringLiteral("Jan"));
    // The count in the caption follows the archiving: eight records less the five that went.
    EXPECT_EQ(tree.caption(QStringLiteral("ST-Completed")), QStringLiteral("Completed (3)"));
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(tree.selectedKey(), QStringLiteral("ST-Current & Recent"));
    // One row is the heading row, so the work grid holds no record after the run.
    EXPECT_EQ(togrid().Rows(), 1);
    EXPECT_EQ(windowstate().status.text(), QString());
    EXPECT_FALSE(isBusy());
    EXPECT_FALSE(windowstate().busy.isBusy());
    EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
}

// A month of a new year: the year folder's name is on the disk (its parent synced) before the
// store's journal names the month in it, and the journal's removal is synced too.
TEST_F(Archiving, ANewYearFolderIsOnTheDiskBeforeTheJournalNamesAMonthInIt)
{
    // The records of 2021, 2022 and 2023 are old enough and each needs a year folder that does not
    // exist yet; "2" is younger than the cut-off and stays.
    writeCompleted({{"1", "Dec-05-2023"}, {"2", "Mar-01-2024"}, {"3", "Jun-30-2021"}, {"4", "Feb-02-2022"}});
    QDir(archiveFolder()).removeRecursively();
    QDir().mkpath(archiveFolder());
    storekit::FileOperationLog log;
    archiveOlderThan(QStringLiteral("60"), QStringLiteral("Jan-15-2024"));
    EXPECT_EQ(keysIn(monthFile("2023", "Dec")), QStringList{"1"});
    EXPECT_EQ(keysIn(monthFile("2021", "Jun")), QStringList{"3"});
    for (const char* year : {"2021", "2022", "2023"})
        EXPECT_TRUE(log.pathsOf(FileOperation::MakeFolder).contains(QDir::cleanPath(archiveFolder() + "/" + year))) << year;
    EXPECT_EQ(log.foldersNotLastingBeforeTheJournal(), QStringList());
    // Three folders are made but their parent is synced once, so the sync has to come after the
    // last of them is made.
    EXPECT_EQ(log.pathsOf(FileOperation::SyncFolder).count(QDir::cleanPath(archiveFolder())), 1)
        << "the new years' names reach the disk together";
    EXPECT_EQ(log.journalRemovalsNotSynced(), std::make_pair(0, 1));
}

TEST_F(Archiving, AMonthFileGainsTheNewRecordsAfterItsOwnAndAKnownKeyReplacesItsRow)
{
    // Keys match without regard to upper and lower case: "C" finds the row of "c", takes its third
    // place and brings its own key text and item number. The keys not found go to the end by date:
    // "y" of Jan-10, "z" of Jan-08, "x" of Jan-07.
    writeMonth(monthFile("2024", "Jan"), {{"a", "Jan-01-2024", "old a"},
                                          {"b", "Jan-02-2024", "old b"},
                                          {"c", "Jan-03-2024", "old c"},
                                          {"d", "Jan-04-2024", "old d"},
                                          {"e", "Jan-05-2024", "old e"}});
    writeCompleted({{"x", "Jan-07-2024"}, {"C", "Jan-09-2024", "new c"}, {"y", "Jan-10-2024"}, {"z", "Jan-08-2024"}});

    archiveOlderThan(QStringLiteral("45"), QStringLiteral("Jan-30-2024"));

    // The five old rows in place (c replaced by its newer copy), the three new ones after them,
    // newest first.
    const std::unique_ptr<Grid> jan = storekit::readFolderFile(monthFile("2024", "Jan"));
    EXPECT_EQ(storekit::columnTexts(*jan, "Key"), (QStringList{"a", "b", "C", "d", "e", "y", "z", "x"}));
    EXPECT_EQ(storekit::columnTexts(*jan, "Item #"),
              (QStringList{"old a", "old b", "new c", "old d", "old e", "", "", ""}));
    EXPECT_EQ(keysIn(completedFile()), QStringList());
}

// A record goes only if its date is both readable and old enough. "5" has a good date but is too
// young; "1", "3", "4", "6" and "b" have none that archivestatusdate() reads, so they stay however
// old they look.
TEST_F(Archiving, RecordsWithoutAReadableDateOrTooYoungStayInCompletedNewestFirst)
{
    writeCompleted({{"1", ""},
                    {"2", "Feb-10-2024"},
                    {"3", "Jan-15-2024 09:00:00"},
                    {"4", "Jänner-15-2024"},
                    {"5", "Mar-10-2024"},
                    {"6", "Jan-5-2024"},
                    {"9", " Feb-09-2024\t"},
                    {"a", "\u00a0Feb-08-2024\u3000"},
                    {"b", "Feb-07-2024\u00a0x"}});
    archiveOlderThan(QStringLiteral("30"), QStringLiteral("Feb-14-2024"));
    // Only the old enough dates read as the rule reads them go, blanks of any kind around them
    // allowed.
    EXPECT_EQ(keysIn(monthFile("2024", "Feb")), (QStringList{"2", "9", "a"}));
    const QStringList left = keysIn(completedFile());
    // Nine records less the three archived. The count also shows that "5" stayed, which the loop
    // below does not look for.
    EXPECT_EQ(left.size(), 6);
    for (const char* stays : {"1", "3", "4", "6", "b"})
        EXPECT_TRUE(left.contains(QLatin1String(stays))) << stays;
    // The dates the folder sorts as dates, newest first: Mar-10, then Jan-15 at 09:00, then Jan-5.
    EXPECT_LT(left.indexOf(QStringLiteral("5")), left.indexOf(QStringLiteral("3")));
    // Sorting reads dates more freely than archiving does: "Jan-15-2024 09:00:00" and "Jan-5-2024"
    // are ordered as dates here, yet neither counts as a date for the archive.
    EXPECT_LT(left.indexOf(QStringLiteral("3")), left.indexOf(QStringLiteral("6")));
    EXPECT_EQ(QDir(archiveFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"2024"});

    // None old enough: nothing archived, "Completed" still saved newest first.
    writeCompleted({{"7", "Mar-01-2024"}, {"8", "Mar-12-2024"}});
    // Feb-14 is again the cut-off and both records are of March, so the month file of February
    // must keep its three rows, while "8" of Mar-12 moves ahead of "7" of Mar-01.
    archiveOlderThan(QStringLiteral("30"), QStringLiteral("Feb-14-2024"));
    EXPECT_EQ(keysIn(completedFile()), (QStringList{"8", "7"}));
    EXPECT_EQ(keysIn(monthFile("2024", "Feb")), (QStringList{"2", "9", "a"}));
}

// The file name is made from the date, not from the record's text. Taken from the text, "JAN" and
// "jan" would give extra files beside "Jan_Archive.dat" where file names are case-sensitive.
TEST_F(Archiving, AMonthIsNamedAsTheDateFormatWritesItWhateverLettersTheRecordHas)
{
    writeMonth(monthFile("2024", "Jan"), {{"1", "Jan-02-2024"}});
    writeCompleted({{"2", "JAN-20-2024"}, {"3", "jan-21-2024"}});
    archiveOlderThan(QStringLiteral("30"), QStringLiteral("Feb-14-2024"));
    EXPECT_EQ(QDir(archiveFolder() + QStringLiteral("/2024")).entryList(QDir::Files), QStringList{"Jan_Archive.dat"});
    // The row already in the file keeps its place at the top; the new ones follow it, newest
    // first, so "3" of the 21st comes before "2" of the 20th.
    EXPECT_EQ(keysIn(monthFile("2024", "Jan")), (QStringList{"1", "3", "2"}));
}

TEST_F(Archiving, AnEmptyCompletedFolderWritesNoFileAndStillShowsCurrentAndRecent)
{
    // Another folder is shown at the start, so ending on "Current & Recent" is the run's doing and
    // not just the state it found.
    g().currentfolderkey = QStringLiteral("ST-Payment Received");
    archiveOlderThan(QStringLiteral("60"), QStringLiteral("Jan-15-2024"));
    // Only the shown folder is written.
    EXPECT_EQ(test::everythingUnder(g().apppath + QStringLiteral("/Data")), QStringList{"Payment_Received.dat"});
    EXPECT_EQ(QDir(archiveFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(windowstate().tree.selectedKey(), QStringLiteral("ST-Current & Recent"));
}

TEST_F(Archiving, TheShownFolderIsSavedFirstAndTheArchiveViewGivesWay)
{
    writeCompleted({{"1", "Jan-02-2024"}});
    g().currentfolderkey = QStringLiteral("ST-Payment Received");
    // This record is only in the grid. It can be in the folder's file afterwards only if the run
    // saved the grid before it switched folders.
    storekit::addRecord(fromgrid(), {{"Key", "9"}, {"Status", "Payment Received"}});
    writeMonth(monthFile("2023", "Dec"), {{"8", "Dec-02-2023"}});
    openarchive(QStringLiteral("2023"), QStringLiteral("ARC-2023|Dec_Archive.dat"));
    ASSERT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Archive));

    archiveOlderThan(QStringLiteral("60"), QStringLiteral("Jan-15-2024"));
    EXPECT_EQ(keysIn(folderfilepath(QStringLiteral("ST-Payment Received"))), QStringList{"9"});
    EXPECT_FALSE(windowstate().workarea.shows(WorkAreaGrid::Archive));
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
}

TEST_F(Archiving, CancelOrNoChangesNoFileNotEvenTheShownFolders)
{
    writeCompleted({{"1", "Jan-02-2024"}});
    // A record that was never saved: if a cancelled run still saved the shown folder, the
    // snapshots would differ.
    storekit::addRecord(fromgrid(), {{"Key", "9"}});
    const auto before = allFiles();
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("archivesetupform"), [](QDialog& form) {
            test::control<QPushButton>(form, "Command2").click();
            return form.result();
        });
        archivedata();
    }
    {
        // Too young an age is refused by name and the dialog stays; then it is closed.
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("archivesetupform"), [](QDialog& form) {
            auto& text = test::control<QLineEdit>(form, "Text1");
            // Both ages are refused, "29" for being too low and "abc" for counting as 0, so two
            // messages are expected below. The result stays Rejected because the dialog was not
            // accepted.
            for (const char* age : {"29", "abc"}) {
                text.setText(QLatin1String(age));
                test::control<QPushButton>(form, "Command1").click();
                EXPECT_EQ(form.result(), QDialog::Rejected);
            }
            form.reject();
            return form.result();
        });
        host.expectMessage("Invalid Archive Parameter", "Must be at least 30 days old", MsgResult::Ok);
        host.expectMessage("Invalid Archive Parameter", "Must be at least 30 days old", MsgResult::Ok);
        archivedata();
    }
    {
        ScriptedDialogHost host;
        answerAge(host, QStringLiteral("30"));
        host.expectMessage(kConfirmTitle, containing(QStringLiteral("Feb-14-2024")), MsgResult::No);
        archivedata();
    }
    EXPECT_EQ(allFiles(), before);
    // The heading row and the unsaved record: the grid keeps what the seller entered.
    EXPECT_EQ(fromgrid().Rows(), 2);
    EXPECT_FALSE(isBusy());
}

TEST_F(Archiving, HelpOpensTheVendorsPageOnArchivingAndTheDialogStays)
{
    // The list of opened addresses is shared, so it is emptied first for the count of one below to
    // hold.
    test::openedUrls().clear();
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("archivesetupform"), [](QDialog& form) {
        test::control<QPushButton>(form, "Command3").click();
        EXPECT_TRUE(form.result() == QDialog::Rejected);
        // Zero is QDialog::Rejected, so the run ends here like a cancelled one, and no question
        // about a date is expected.
        return 0;
    });
    archivedata();
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls().front().toString(), archivehelppage());
}

TEST_F(Archiving, AnAgeBeyondSixteenBitsIsAnErrorThatChangesNothing)
{
    writeCompleted({{"1", "Jan-02-2024"}});
    const auto before = allFiles();
    ScriptedDialogHost host;
    // 40000 is above 30, so the dialog accepts it, but it has no day count. The error comes in
    // place of the date question, which is why no question is scripted here.
    answerAge(host, QStringLiteral("40000"));
    host.expectMessage(kArchivingErrorTitle, "Error #6 | Overflow", MsgResult::Ok);
    archivedata();
    EXPECT_EQ(allFiles(), before);
}

TEST_F(Archiving, AMonthFileThatCannotBeReadStopsTheRunBeforeAnythingIsWritten)
{
    // Months are handled newest first: February, which exists, then January, which is new, and
    // last December, which cannot be read. By then two months are ready, and neither may reach the
    // disk.
    writeCompleted({{"1", "Feb-02-2024"}, {"2", "Jan-20-2024"}, {"3", "Dec-02-2023"}});
    writeMonth(monthFile("2024", "Feb"), {{"0", "Feb-01-2024"}});
    QDir().mkpath(archiveFolder() + QStringLiteral("/2023"));
    storekit::writeBytes(monthFile("2023", "Dec"), "BMTABLE\t1\t9\t56\nnot a month");
    readyForAFailingRun();
    runFailingOn(QStringLiteral("Dec_Archive.dat"));

    EXPECT_EQ(allFiles(), before) << "the months read before it are not written either";
    EXPECT_FALSE(QFileInfo::exists(archiveFolder() + QStringLiteral("/2024/Jan_Archive.dat")));
    // The tree still shows no years, although the archive folder has some by now: a failed run
    // does not rebuild it.
    EXPECT_EQ(windowstate().tree.children(QStringLiteral("Archives")), QStringList());
    EXPECT_EQ(windowstate().status.text(), QString());
    EXPECT_FALSE(isBusy());
}

// The year folders of a run are made before its first month is read: a month that cannot be read
// in a year the archive has takes back the new years made for older months, and only them.
TEST_F(Archiving, AMonthFileThatCannotBeReadTakesBackTheNewYearFoldersOfTheRun)
{
    writeCompleted({{"1", "Feb-02-2024"}, {"2", "Dec-02-2022"}, {"3", "Jun-02-2021"}});
    QDir().mkpath(archiveFolder() + QStringLiteral("/2024"));
    storekit::writeBytes(monthFile("2024", "Feb"), "BMTABLE\t1\t9\t56\nnot a month");
    // An empty year that no record belongs to. It has to survive, so taking folders back must go
    // by what this run made and not by which folders are empty.
    QDir().mkpath(archiveFolder() + QStringLiteral("/2020"));
    readyForAFailingRun();
    runFailingOn(QStringLiteral("Feb_Archive.dat"));

    EXPECT_EQ(allFiles(), before);
    // The snapshot holds files only and would not notice an empty 2021 or 2022 left behind, so the
    // folders are listed here.
    EXPECT_EQ(QDir(archiveFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"2020", "2024"}))
        << "the folders that were there stay, the new years go";
    EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));

    // Once the month reads again, the run writes every month, into the year that was there too.
    writeMonth(monthFile("2024", "Feb"), {{"0", "Feb-01-2024"}});
    archiveOlderThan(QStringLiteral("30"), QStringLiteral("Feb-14-2024"));
    EXPECT_EQ(keysIn(monthFile("2024", "Feb")), (QStringList{"0", "1"}));
    EXPECT_EQ(keysIn(monthFile("2022", "Dec")), QStringList{"2"});
    EXPECT_EQ(keysIn(monthFile("2021", "Jun")), QStringList{"3"});
    EXPECT_EQ(keysIn(completedFile()), QStringList());
}

// A year that is a file where its folder should be: the run stops before any month is written, and
// the new years made with it for newer and older months go again.
TEST_F(Archiving, AYearThatIsAFileStopsTheRunAndTakesBackTheOtherNewYears)
{
    writeCompleted({{"1", "Feb-02-2024"}, {"2", "Dec-02-2022"}, {"3", "Jun-02-2021"}});
    // The name is taken by a file, so the folder 2022 cannot be made. 2024 and 2021 can, and the
    // listing below shows that neither is left.
    storekit::writeBytes(archiveFolder() + QStringLiteral("/2022"), "not a folder");
    readyForAFailingRun();
    runFailingOn(QStringLiteral("2022"));

    EXPECT_EQ(allFiles(), before);
    EXPECT_EQ(QDir(archiveFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"2022"});
    EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
}

TEST_F(Archiving, ACompletedFolderThatCannotBeReadStopsTheRunWithoutWritingAnything)
{
    writeCompleted({{"1", "Jan-02-2024"}, {"2", "Dec-02-2023"}});
    readyForAFailingRun();
    {
        // The file is unreadable only within this block; the snapshot taken after it has to read
        // "Completed" again.
        const test::UnreadableFile unreadable(completedFile());
        ScriptedDialogHost host;
        answerAge(host, QStringLiteral("30"));
        host.expectMessage(kConfirmTitle, containing(QString()), MsgResult::Yes);
        // This failure is reported by the loading of the folder, under its own title, and no
        // archiving error follows it.
        host.expectMessage("Error Loading Data :(", containing("Completed.dat"), MsgResult::Ok);
        archivedata();
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(allFiles(), before);
    EXPECT_EQ(QDir(archiveFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(windowstate().tree.children(QStringLiteral("Archives")), QStringList());
    EXPECT_LE(togrid().Rows(), 1) << "no record is left in the work grid";
    EXPECT_FALSE(isBusy());
}

TEST_F(Archiving, AMonthFileThatCannotBeWrittenLeavesEveryRecordWhereItWas)
{
    // One month's records are too large for the disk's room: its file fails while it is written.
    writeCompleted({{"1", "Feb-02-2024"}, {"2", "Jan-20-2024"}});
    Grid completed;
    completed.LoadGrid(completedFile());
    completed.setColKeysFromRow0();
    // Row 0 holds the headings, so row 2 is record "2" of January. Its 300,000 characters exceed
    // the limit of 200,000 set below, while February's single short record stays far under it.
    completed.setText(2, QStringLiteral("Item Notes"), QString(300000, QLatin1Char('n')));
    saveTableFile(completedFile(), completed);
    readyForAFailingRun();
    {
        // The limit starts after the large "Completed" is saved and the snapshot is taken, and it
        // ends with this block, so the second run can write January's file.
        test::FileSizeLimit limit(200000);
        runFailingOn(QStringLiteral("Jan_Archive.dat"));
    }
    EXPECT_EQ(allFiles(), before);
    EXPECT_EQ(QDir(archiveFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
        << "the year folder made for the run goes with it";
    EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));

    // With room again, the same run archives both.
    archiveOlderThan(QStringLiteral("30"), QStringLiteral("Feb-14-2024"));
    EXPECT_EQ(keysIn(monthFile("2024", "Jan")), QStringList{"2"});
    EXPECT_EQ(keysIn(monthFile("2024", "Feb")), QStringList{"1"});
    EXPECT_EQ(keysIn(completedFile()), QStringList());
}

TEST_F(Archiving, ArchivedMonthsFollowTheSellersColumnOrder)
{
    Grid layout;
    initarchivegrid(layout);
    // "Status Date" is the first column by default, so "Description" at the front of the new month
    // file can only come from the saved layout.
    layout.moveCol(layout.colIndexOf(QStringLiteral("Description")), 0);
    savearchivecolumns(layout, 0);
    writeCompleted({{"1", "Jan-02-2024"}});
    archiveOlderThan(QStringLiteral("30"), QStringLiteral("Feb-14-2024"));
    EXPECT_EQ(storekit::readFolderFile(monthFile("2024", "Jan"))->TextMatrix(0, 0), QStringLiteral("Description"));
}

TEST_F(Archiving, NoCommandOrTreeClickRunsWhileTheRunYields)
{
    writeCompleted({{"1", "Jan-02-2024"}, {"2", "Dec-02-2023"}});
    int yields = 0;
    int refusedCommands = 0;
    // The command's action is itself a test failure, so the probe below may try to run it at will:
    // a run that is not refused shows up at once.
    commandtable().add({QStringLiteral("probe"),
                        QString(),
                        {},
                        [] { ADD_FAILURE() << "a command ran"; },
                        {},
                        QStringLiteral("test"),
                        QStringLiteral("probe")});
    setYieldProbe([&] {
        // Yields outside the busy part of the run are not counted, since commands may run then.
        if (!isBusy())
            return;
        ++yields;
        EXPECT_TRUE(windowstate().busy.isBusy());
        EXPECT_TRUE(windowstate().tree.ignoresClicks());
        refusedCommands += commandtable().run(QStringLiteral("probe")) == CommandResult::RefusedBusy ? 1 : 0;
    });
    archiveOlderThan(QStringLiteral("30"), QStringLiteral("Feb-14-2024"));
    // The probe refers to this test's local counters, so it must be taken out before they go out
    // of scope.
    setYieldProbe({});
    EXPECT_GE(yields, 3) << "the start and each of the two months";
    // One refusal for each counted yield: the commands were blocked during the whole run and not
    // only at its start.
    EXPECT_EQ(refusedCommands, yields);
}

} // namespace
} // namespace bm::archive_test
