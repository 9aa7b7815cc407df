#include "platform/savefile.h"

#include "platform/grid.h"
#include "platform/ownthread.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"
#include "gridtestutil.h"
#include "support/filesizelimit.h"
#include "support/testenv.h"
#include "support/unreadablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bm::SaveStep;
using bm::TableFileError;
using bm::test::fileBytes;
using bm::test::fillGrid;
using bm::test::pathIn;
using bm::test::writeBytes;

QStringList filesInDataHome()
{
    return QDir(bm::test::dataHome()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The descriptors of this process that hold the file `identity` was taken from (by device and
// inode: a file replaced or removed since is found by them too).
// Read with fstatat, not a QDir listing: a listing filtered by kind leaves out the links of files
// that still have a name.
QStringList descriptorsHolding(const struct stat& identity)
{
    QStringList found;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return {QStringLiteral("/proc/self/fd cannot be read")};
    while (const dirent* entry = ::readdir(fds)) {
        struct stat held {};
        if (entry->d_name[0] != '.' && ::fstatat(::dirfd(fds), entry->d_name, &held, 0) == 0
            && held.st_dev == identity.st_dev && held.st_ino == identity.st_ino)
            found.append(QString::fromLatin1(entry->d_name));
    }
    ::closedir(fds);
    return found;
}

// Makes one step of every save fail with `error` while it lives.
class FailingStep
{
public:
    FailingStep(SaveStep step, int error)
    {
        bm::setSaveStepFailureForTests([step, error](SaveStep asked) { return asked == step ? error : 0; });
    }
    ~FailingStep() { bm::setSaveStepFailureForTests({}); }
    FailingStep(const FailingStep&) = delete;
    FailingStep& operator=(const FailingStep&) = delete;
};

// Each disk step of a save failing, through both ways the program saves: a table file and any
// other data file. A step that fails before the rename leaves the old file and no temporary one;
// a folder that cannot be synced after the rename still makes the save a failure (the new content
// is in place but not sure to last), and nothing is left beside it either.
TEST(SaveFile, EveryFailedDiskStepIsReportedAndLeavesNoTemporaryFile)
{
    const struct {
        const char* name;
        SaveStep step;
        int error;
        bool oldContentStays;
    } steps[] = {
        {"write", SaveStep::Write, ENOSPC, true},
        {"fdatasync", SaveStep::SyncData, EIO, true},
        {"close", SaveStep::Close, EIO, true},
        {"rename", SaveStep::Rename, EACCES, true},
        {"folder sync", SaveStep::SyncFolder, EIO, false},
    };
    const std::function<void(const QString&, bool)> saves[] = {
        [](const QString& path, bool second) {
            bm::writeFileAtomically(path, second ? QByteArray("new content\r\n") : QByteArray("old content\r\n"));
        },
        [](const QString& path, bool second) {
            bm::Grid grid;
            fillGrid(grid, {{"EI", "Key"}, {second ? "new" : "old", "1"}});
            grid.SaveGrid(path);
        },
    };
    int saveNo = 0;
    for (const auto& save : saves) {
        for (const auto& s : steps) {
            SCOPED_TRACE(s.name);
            SCOPED_TRACE(saveNo);
            const QString path = pathIn(QStringLiteral("config.cfg"));
            QFile::remove(path);
            save(path, false);
            const QByteArray before = fileBytes(path);
            save(path, true);
            const QByteArray after = fileBytes(path);
            save(path, false);
            ASSERT_NE(before, after);
            try {
                const FailingStep failing(s.step, s.error);
                save(path, true);
                ADD_FAILURE() << "a failed " << s.name << " was reported as a saved file";
            } catch (const TableFileError& e) {
                EXPECT_EQ(e.kind(), TableFileError::Kind::Unwritable);
                EXPECT_EQ(e.fileName(), path);
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("The file config.cfg could not be saved: ")))
                    << e.message().toStdString();
            }
            EXPECT_EQ(fileBytes(path), s.oldContentStays ? before : after);
            EXPECT_EQ(filesInDataHome(), QStringList{QStringLiteral("config.cfg")});
        }
        ++saveNo;
    }
}

TEST(SaveFile, ASaveKeepsTheOldFilesPermissionsAndSyncsBeforeRenaming)
{
    const QString path = pathIn(QStringLiteral("brind.cfg"));
    writeBytes(path, "old");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // The order of the steps of one save, and where the temporary file is at each.
    QStringList order;
    QString temporary;
    bm::setSaveStepFailureForTests([&](SaveStep step) {
        static const char* const names[] = {"write", "sync", "close", "rename", "folder sync"};
        order.append(QString::fromLatin1(names[static_cast<int>(step)]));
        if (step == SaveStep::Rename) {
            const QStringList files = filesInDataHome();
            for (const QString& name : files) {
                if (name != QLatin1String("brind.cfg"))
                    temporary = name;
            }
        }
        return 0;
    });
    bm::writeFileAtomically(path, "new");
    bm::setSaveStepFailureForTests({});
    EXPECT_EQ(order, (QStringList{"write", "sync", "close", "rename", "folder sync"}));
    EXPECT_TRUE(temporary.startsWith(QStringLiteral("brind.cfg."))) << temporary.toStdString();
    EXPECT_TRUE(bm::isLeftoverSaveFileName(temporary)) << temporary.toStdString();
    EXPECT_EQ(fileBytes(path), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                            | QFileDevice::WriteUser);
    EXPECT_EQ(filesInDataHome(), QStringList{QStringLiteral("brind.cfg")});
}

// Work a commit does once the data is synced (a digest's last pieces) runs after the sync and before
// the rename; what it throws is a failed save: the old file stays and no temporary file is left.
TEST(SaveFile, WorkOnceSyncedRunsBeforeTheRenameAndItsFailureKeepsTheOldFile)
{
    const QString path = pathIn(QStringLiteral("Paid.dat"));
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        writeBytes(path, "old");
        QStringList order;
        bm::setSaveStepFailureForTests([&order](SaveStep step) {
            static const char* const names[] = {"write", "sync", "close", "rename", "folder sync"};
            order.append(QString::fromLatin1(names[static_cast<int>(step)]));
            return 0;
        });
        try {
            bm::SaveFile file(path);
            file.write("new", 3);
            file.commit([&order, fails] {
                order.append(QStringLiteral("once synced"));
                if (fails)
                    throw TableFileError(TableFileError::Kind::Unwritable, QStringLiteral("Paid.dat"), QStringLiteral("no digest"));
            });
            EXPECT_FALSE(fails) << "a commit whose work failed was reported as made";
        } catch (const TableFileError&) {
            EXPECT_TRUE(fails);
        }
        bm::setSaveStepFailureForTests({});
        const QStringList expected = fails ? QStringList{"write", "sync", "once synced"}
                                           : QStringList{"write", "sync", "once synced", "close", "rename", "folder sync"};
        EXPECT_EQ(order, expected);
        EXPECT_EQ(fileBytes(path), fails ? QByteArray("old") : QByteArray("new"));
        EXPECT_EQ(filesInDataHome(), QStringList{QStringLiteral("Paid.dat")});
    }
}

// A file the program cannot read (its owner's read taken away): writeFileAtomically leaves it and
// refuses; replaceFileAtomically, for a file written whole, replaces it with one that keeps the old
// permissions with the owner's read added, so that the program can read back what it wrote.
TEST(SaveFile, AFileThatCannotBeReadIsReplacedWholeByOneItsOwnerCanRead)
{
    const QString path = pathIn(QStringLiteral("Research_Report.htm"));
    for (const mode_t mode : {mode_t(0), mode_t(S_IRGRP)}) {
        SCOPED_TRACE(mode);
        writeBytes(path, "old");
        bm::test::UnreadableFile unreadable(path);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        EXPECT_THROW(bm::writeFileAtomically(path, "new"), TableFileError);
        EXPECT_TRUE(bm::whyFileCannotBeRead(path).has_value()) << "left as it was";
        bm::replaceFileAtomically(path, "new");
        EXPECT_EQ(bm::readWholeFile(path), QByteArray("new"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode | S_IRUSR);
        EXPECT_EQ(filesInDataHome(), QStringList{QStringLiteral("Research_Report.htm")});
    }
}

// Only the names a save's temporary file can have go; names a person gives a copy never match.
TEST(SaveFile, LeftoverTemporaryFilesAreRecognisedAndRemovedAndNothingElse)
{
    const struct {
        const char* name;
        bool leftover;
    } names[] = {
        {"config.cfg.bmsave-xzZcpv", true},
        {"Current_&_Recent.dat.bmsave-DZ3mAv", true},
        {"brind.cfg.bmsave-ABCDEF", true},
        {"Index.dat.bmsave-000000", true},
        {"config.cfg", false},
        {"config.cfg.xzZcpv", false},
        {"config.cfg.bmsave-xzZcp", false},
        {"config.cfg.bmsave-xzZcpv1", false},
        {"config.cfg.bmsave-xz_cpv", false},
        {"config.cfg.bmsave_xzZcpv", false},
        {".bmsave-xzZcpv", false},
        {"Current.dat.backup", false},
        {"Current.dat.Backup", false},
        {"Current.dat.BACKUP", false},
        {"Current.dat.AbC1Ef", false},
        {"Current.dat.AbCdE", false},
        {"Current.dat.AbCdEfG", false},
        {"Current.dat-AbCdEf", false},
        {".AbCdEf", false},
        {"Completed.dat.damaged-Mar-05-2005", false},
        {"notes.txt", false},
    };
    QStringList kept;
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        const QString name = QString::fromLatin1(n.name);
        EXPECT_EQ(bm::isLeftoverSaveFileName(name), n.leftover);
        writeBytes(pathIn(name), "x");
        if (!n.leftover)
            kept.append(name);
    }
    ASSERT_TRUE(QDir().mkdir(pathIn(QStringLiteral("sub"))));
    writeBytes(pathIn(QStringLiteral("sub/config.cfg.bmsave-xzZcpv")), "x");
    EXPECT_EQ(bm::removeLeftoverSaveFiles(bm::test::dataHome()), 4);
    kept.sort();
    EXPECT_EQ(filesInDataHome(), kept);
    EXPECT_TRUE(QFileInfo::exists(pathIn(QStringLiteral("sub/config.cfg.bmsave-xzZcpv"))))
        << "only the folder named is cleared";
}

// Six letters of mixed case are also how people write names ("PayPal", "iPhone", "McLean"): a file
// the seller named so is never taken for what a killed save left, in any folder the start-up
// clears. What a save really leaves is.
TEST(SaveFile, ASellersFileNamedWithAMixedCaseWordIsNeverTakenForALeftover)
{
    const QStringList sellers = {"Fees.PayPal",     "case.iPhone", "Mr.McLean",    "Listing.eBayUK",
                                 "Paid.dat.AbCdEf", "song.iTunes", "notes.Backup1"};
    for (const QString& name : sellers) {
        EXPECT_FALSE(bm::isLeftoverSaveFileName(name)) << name.toStdString();
        writeBytes(pathIn(name), "the seller's own");
    }
    {
        const bm::SaveFile killed(pathIn(QStringLiteral("config.cfg")));
        EXPECT_TRUE(bm::isLeftoverSaveFileName(QFileInfo(killed.temporaryPath()).fileName()))
            << killed.temporaryPath().toStdString();
        EXPECT_EQ(bm::removeLeftoverSaveFiles(bm::test::dataHome()), 1);
        EXPECT_FALSE(QFileInfo::exists(killed.temporaryPath()));
    }
    QStringList expected = sellers;
    expected.sort();
    EXPECT_EQ(filesInDataHome(), expected);
}

// A file the seller made a symbolic link (into a folder of dotfiles, a synced folder) stays one: the
// save writes the file the link points to, through a chain of links too, as editors do.
TEST(SaveFile, ASaveWritesThroughSymbolicLinksAndKeepsThem)
{
    ASSERT_TRUE(QDir().mkpath(pathIn(QStringLiteral("kept"))));
    const QString real = pathIn(QStringLiteral("kept/config.cfg"));
    writeBytes(real, "old");
    ASSERT_TRUE(QFile::link(QStringLiteral("kept/config.cfg"), pathIn(QStringLiteral("middle.cfg"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("middle.cfg"), pathIn(QStringLiteral("config.cfg"))));
    bm::writeFileAtomically(pathIn(QStringLiteral("config.cfg")), "new");
    EXPECT_TRUE(QFileInfo(pathIn(QStringLiteral("config.cfg"))).isSymLink());
    EXPECT_TRUE(QFileInfo(pathIn(QStringLiteral("middle.cfg"))).isSymLink());
    EXPECT_EQ(fileBytes(real), QByteArray("new"));
    EXPECT_EQ(QDir(pathIn(QStringLiteral("kept"))).entryList(QDir::Files | QDir::Hidden), QStringList{"config.cfg"});

    // A link to a file that is not there yet: the save makes that file.
    ASSERT_TRUE(QFile::link(QStringLiteral("kept/brind.cfg"), pathIn(QStringLiteral("brind.cfg"))));
    bm::writeFileAtomically(pathIn(QStringLiteral("brind.cfg")), "table");
    EXPECT_TRUE(QFileInfo(pathIn(QStringLiteral("brind.cfg"))).isSymLink());
    EXPECT_EQ(fileBytes(pathIn(QStringLiteral("kept/brind.cfg"))), QByteArray("table"));
}

// The temporary name is longer than the file's: a file whose name is as long as the folder allows
// is still saved (the temporary name is shortened), and what a killed save of it leaves is known.
TEST(SaveFile, AFileWhoseNameIsAsLongAsAllowedIsSaved)
{
    const long nameMax = ::pathconf(QFile::encodeName(bm::test::dataHome()).constData(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 20);
    for (const QString& stem : {QString(nameMax - 4, QLatin1Char('A')), QString((nameMax - 4) / 3, QChar(0x4E2D))}) {
        const QString path = pathIn(stem + QStringLiteral(".dat"));
        ASSERT_LE(QFile::encodeName(QFileInfo(path).fileName()).size(), nameMax);
        bm::writeFileAtomically(path, "records");
        EXPECT_EQ(fileBytes(path), QByteArray("records"));
        const bm::SaveFile killed(path);
        EXPECT_TRUE(bm::isLeftoverSaveFileName(QFileInfo(killed.temporaryPath()).fileName()));
        EXPECT_EQ(bm::removeLeftoverSaveFiles(bm::test::dataHome()), 1);
        EXPECT_TRUE(QFile::remove(path));
    }
}

TEST(SaveFile, PrivateFoldersAreMadeWithTheirParentsForTheOwnerAlone)
{
    const QString deep = pathIn(QStringLiteral("a/b/c"));
    ASSERT_TRUE(bm::makePrivateFolder(deep));
    for (const QString& folder : {pathIn(QStringLiteral("a")), pathIn(QStringLiteral("a/b")), deep}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
    EXPECT_TRUE(bm::makePrivateFolder(deep)) << "an existing folder is fine";
    writeBytes(pathIn(QStringLiteral("file")), "x");
    EXPECT_FALSE(bm::makePrivateFolder(pathIn(QStringLiteral("file/inside"))));
}

// A new folder's name lasts through a power cut only once the folder holding it is synced: each
// level made is in its parent on the disk before the call answers, and a sync that fails fails it.
TEST(SaveFile, EachNewFolderIsOnTheDiskInItsParentBeforeItIsMadeToLast)
{
    std::vector<std::pair<bm::FileOperation, QString>> done;
    bm::setFileOperationRecorderForTests([&done](bm::FileOperation operation, const QString& path) {
        done.emplace_back(operation, QDir::cleanPath(path));
    });
    const QString home = QDir::cleanPath(bm::test::dataHome());
    const QString a = home + QStringLiteral("/a");
    bm::makeLastingFolder(pathIn(QStringLiteral("a/b/c")));
    EXPECT_EQ(done, (std::vector<std::pair<bm::FileOperation, QString>>{{bm::FileOperation::MakeFolder, a},
                                                                         {bm::FileOperation::MakeFolder, a + "/b"},
                                                                         {bm::FileOperation::MakeFolder, a + "/b/c"},
                                                                         {bm::FileOperation::SyncFolder, home},
                                                                         {bm::FileOperation::SyncFolder, a},
                                                                         {bm::FileOperation::SyncFolder, a + "/b"}}));
    done.clear();
    bm::makeLastingFolder(pathIn(QStringLiteral("a/b/c")));
    EXPECT_TRUE(done.empty()) << "a folder that exists is neither made nor synced";
    bm::setFileOperationRecorderForTests({});

    const FailingStep failing(SaveStep::SyncFolder, EIO);
    try {
        bm::makeLastingFolder(pathIn(QStringLiteral("d/e")));
        ADD_FAILURE() << "a parent that cannot be synced";
    } catch (const TableFileError& e) {
        EXPECT_EQ(QDir::cleanPath(e.fileName()), home);
    }
    EXPECT_FALSE(bm::makePrivateFolder(pathIn(QStringLiteral("f"))));
}

// Several folders made at once (an archiving's new years): every level made first, then each folder
// holding a new one synced once; a sync that fails takes back every level made, so the next call
// makes and syncs them anew.
TEST(SaveFile, FoldersMadeTogetherAreEachInTheirParentOnTheDiskWithOneSyncAParent)
{
    const QString home = QDir::cleanPath(bm::test::dataHome());
    QDir().mkpath(pathIn(QStringLiteral("years/2019")));
    std::vector<std::pair<bm::FileOperation, QString>> done;
    bm::setFileOperationRecorderForTests([&done](bm::FileOperation operation, const QString& path) {
        done.emplace_back(operation, QDir::cleanPath(path));
    });
    const QString years = home + QStringLiteral("/years");
    bm::makeLastingFolders({years + "/2020", years + "/2019", years + "/2021", home + "/other/2020", years + "/2020"});
    bm::setFileOperationRecorderForTests({});
    EXPECT_EQ(done, (std::vector<std::pair<bm::FileOperation, QString>>{{bm::FileOperation::MakeFolder, years + "/2020"},
                                                                         {bm::FileOperation::MakeFolder, years + "/2021"},
                                                                         {bm::FileOperation::MakeFolder, home + "/other"},
                                                                         {bm::FileOperation::MakeFolder, home + "/other/2020"},
                                                                         {bm::FileOperation::SyncFolder, years},
                                                                         {bm::FileOperation::SyncFolder, home},
                                                                         {bm::FileOperation::SyncFolder, home + "/other"}}));

    int syncs = 0;
    bm::setSaveStepFailureForTests([&syncs](SaveStep step) { return step == SaveStep::SyncFolder && ++syncs == 2 ? EIO : 0; });
    EXPECT_THROW(bm::makeLastingFolders({years + "/2022", home + "/more/2022"}), TableFileError);
    bm::setSaveStepFailureForTests({});
    for (const QString& made : {years + "/2022", home + "/more"})
        EXPECT_FALSE(QFileInfo::exists(made)) << made.toStdString();
    EXPECT_TRUE(QFileInfo(years + "/2021").isDir()) << "what an earlier call made stays";
}

// A call that fails part way (a level that is a file, a folder that cannot be synced) takes back
// every level it made, for every folder asked for, and nothing that was there before it; names
// with blanks, '#', '%', quotes, a backslash and letters beyond ASCII are made and synced as given.
TEST(SaveFile, FoldersMadeTogetherThatFailTakeBackOnlyWhatTheCallMade)
{
    const QString home = QDir::cleanPath(bm::test::dataHome());
    const QString odd = home + QStringLiteral("/Pay Out #1 %20 'a\" b\\c \u00e9\u4e2d");
    writeBytes(pathIn(QStringLiteral("plain")), "a file where a folder is asked for");
    ASSERT_TRUE(QDir().mkpath(pathIn(QStringLiteral("there/kept"))));
    struct Case {
        const char* what;
        QStringList asked;
        std::optional<SaveStep> failing;
        QStringList madeAndTakenBack;
    };
    const std::vector<Case> cases = {
        {"a level that is a file, after new folders", {odd + "/2021/x", home + "/there/new/2022", home + "/plain/2023"},
         std::nullopt, {odd, home + "/there/new"}},
        {"a file asked for as a folder", {home + "/there/new2", home + "/plain"}, std::nullopt, {home + "/there/new2"}},
        {"the sync of the folders", {odd + "/2021", home + "/there/kept/2022"}, SaveStep::SyncFolder,
         {odd, home + "/there/kept/2022"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<FailingStep> failing;
        if (c.failing)
            failing.emplace(*c.failing, EIO);
        EXPECT_THROW(bm::makeLastingFolders(c.asked), TableFileError);
        failing.reset();
        for (const QString& made : c.madeAndTakenBack)
            EXPECT_FALSE(QFileInfo::exists(made)) << made.toStdString();
        EXPECT_TRUE(QFileInfo(home + "/there/kept").isDir());
        EXPECT_TRUE(QFileInfo(pathIn(QStringLiteral("plain"))).isFile());
    }

    std::vector<std::pair<bm::FileOperation, QString>> done;
    bm::setFileOperationRecorderForTests([&done](bm::FileOperation operation, const QString& path) {
        done.emplace_back(operation, QDir::cleanPath(path));
    });
    bm::makeLastingFolders({odd + "/2021/", odd + "/./2021", home + "/there/kept"});
    bm::setFileOperationRecorderForTests({});
    EXPECT_EQ(done, (std::vector<std::pair<bm::FileOperation, QString>>{{bm::FileOperation::MakeFolder, odd},
                                                                         {bm::FileOperation::MakeFolder, odd + "/2021"},
                                                                         {bm::FileOperation::SyncFolder, home},
                                                                         {bm::FileOperation::SyncFolder, odd}}));
    EXPECT_TRUE(QFileInfo(odd + "/2021").isDir());
}

// Files written without a sync of their own reach the disk together: every file's bytes, then each
// folder holding one, once (their names), nothing of a folder before all the files; a file whose
// sync fails fails the call, named, before any folder is synced.
TEST(SaveFile, FilesWrittenUnsyncedAreSyncedEachThenTheirFoldersOnce)
{
    const QString home = QDir::cleanPath(bm::test::dataHome());
    QDir().mkpath(pathIn(QStringLiteral("y")));
    const QStringList files{home + "/a.dat", home + "/y/b.dat", home + "/c.dat", home + "/y/d.dat"};
    for (const QString& file : files)
        bm::writeFileUnsynced(file, "month\n");
    std::vector<std::pair<bm::FileOperation, QString>> done;
    bm::setFileOperationRecorderForTests([&done](bm::FileOperation operation, const QString& path) {
        done.emplace_back(operation, QDir::cleanPath(path));
    });
    bm::syncWrittenFiles(files);
    std::vector<std::pair<bm::FileOperation, QString>> expected;
    for (const QString& file : files)
        expected.emplace_back(bm::FileOperation::SyncFile, file);
    expected.emplace_back(bm::FileOperation::SyncFolder, home);
    expected.emplace_back(bm::FileOperation::SyncFolder, home + "/y");
    EXPECT_EQ(done, expected);
    for (const QString& file : files)
        EXPECT_EQ(fileBytes(file), "month\n");

    done.clear();
    {
        const FailingStep failing(SaveStep::SyncData, EIO);
        try {
            bm::syncWrittenFiles(files);
            ADD_FAILURE() << "a file that cannot be synced";
        } catch (const TableFileError& e) {
            EXPECT_EQ(QDir::cleanPath(e.fileName()), files[0]);
        }
    }
    try {
        bm::syncWrittenFiles({home + "/never-written.dat"});
        ADD_FAILURE() << "a file that is not there";
    } catch (const TableFileError& e) {
        EXPECT_EQ(QDir::cleanPath(e.fileName()), home + "/never-written.dat");
    }
    bm::setFileOperationRecorderForTests({});
    EXPECT_TRUE(done.empty()) << "nothing synced is told when a file failed";
}

// A sync that fails on a worker thread, on the disk itself rather than by a test's step: a file gone
// between its write and its sync, a folder gone or a file where a folder was named, among more
// than the threads. The call fails naming the first that failed in the caller's order, and no
// folder is synced once a file could not be.
TEST(SaveFile, ASyncThatFailsOnAWorkerThreadFailsTheCallNamingItsPath)
{
    const QString home = QDir::cleanPath(bm::test::dataHome());
    QStringList files;
    QStringList folders;
    for (int i = 0; i < 12; ++i) {
        folders.append(home + QStringLiteral("/f%1").arg(i));
        QDir().mkpath(folders.back());
        files.append(folders.back() + QStringLiteral("/m.dat"));
        bm::writeFileUnsynced(files.back(), "month\n");
    }
    QFile::remove(files[7]);
    ASSERT_TRUE(QDir(folders[9]).removeRecursively());
    writeBytes(home + QStringLiteral("/plain"), "x");
    folders[11] = home + QStringLiteral("/plain");
    std::vector<std::pair<bm::FileOperation, QString>> done;
    bm::setFileOperationRecorderForTests([&done](bm::FileOperation operation, const QString& path) {
        done.emplace_back(operation, QDir::cleanPath(path));
    });
    const struct {
        const char* name;
        bool files;
        std::function<void()> call;
        QString failed;
    } cases[] = {
        {"files", true, [&] { bm::syncWrittenFiles(files); }, files[7]},
        {"folders", false, [&] { bm::syncFoldersTogether(folders); }, folders[9]},
        {"a file named as a folder", false, [&] { bm::syncFoldersTogether(folders.mid(10)); }, folders[11]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        done.clear();
        try {
            c.call();
            ADD_FAILURE() << "a sync that failed was not told";
        } catch (const TableFileError& e) {
            EXPECT_EQ(QDir::cleanPath(e.fileName()), c.failed);
        }
        for (const auto& [operation, path] : done) {
            EXPECT_NE(path, c.failed);
            EXPECT_TRUE(!c.files || operation != bm::FileOperation::SyncFolder) << path.toStdString();
        }
    }
    bm::setFileOperationRecorderForTests({});
}

// A folder made whose parent could not be synced is not left behind: a later call would find it,
// neither make nor sync it, and a journal could then name a file in a folder a power cut loses.
TEST(SaveFile, AFolderWhoseParentCouldNotBeSyncedIsMadeAndSyncedAgainByTheNextCall)
{
    const QString home = QDir::cleanPath(bm::test::dataHome());
    int syncs = 0;
    bm::setSaveStepFailureForTests([&syncs](SaveStep step) {
        // The first level reaches the disk, the second does not.
        return step == SaveStep::SyncFolder && ++syncs == 2 ? EIO : 0;
    });
    EXPECT_THROW(bm::makeLastingFolder(pathIn(QStringLiteral("g/h"))), TableFileError);
    bm::setSaveStepFailureForTests({});
    EXPECT_FALSE(QFileInfo::exists(pathIn(QStringLiteral("g"))));

    QStringList synced;
    bm::setFileOperationRecorderForTests([&synced](bm::FileOperation operation, const QString& path) {
        if (operation == bm::FileOperation::SyncFolder)
            synced.append(QDir::cleanPath(path));
    });
    bm::makeLastingFolder(pathIn(QStringLiteral("g/h")));
    bm::setFileOperationRecorderForTests({});
    EXPECT_EQ(synced, (QStringList{home, home + QStringLiteral("/g")}));
}

// Where a path leads with its symbolic links followed, against a root reached through a link too.
TEST(SaveFile, APathLeadsOutOfAFolderOnlyWhereItsLinksLeadElsewhere)
{
    const QString root = pathIn(QStringLiteral("root"));
    const QString elsewhere = pathIn(QStringLiteral("elsewhere"));
    QDir().mkpath(root + QStringLiteral("/real"));
    QDir().mkpath(elsewhere);
    writeBytes(elsewhere + QStringLiteral("/file.dat"), "x");
    const auto link = [](const QString& target, const QString& at) { ASSERT_TRUE(QFile::link(target, at)); };
    link(root + QStringLiteral("/real"), root + QStringLiteral("/in"));
    link(elsewhere, root + QStringLiteral("/out"));
    link(elsewhere + QStringLiteral("/file.dat"), root + QStringLiteral("/file.dat"));
    link(pathIn(QStringLiteral("gone")), root + QStringLiteral("/dangling"));
    link(QStringLiteral("../elsewhere"), root + QStringLiteral("/relative"));
    link(root, pathIn(QStringLiteral("rootlink")));
    const struct {
        const char* path;
        const char* root;
        bool out;
    } cases[] = {
        {"root", "root", false},
        {"root/real", "root", false},
        {"root/in", "root", false},
        {"root/absent/deeper", "root", false},
        {"rootlink/real", "root", false},
        {"root/real", "rootlink", false},
        {"root/out", "root", true},
        {"root/out/absent", "root", true},
        {"root/file.dat", "root", true},
        {"root/dangling", "root", true},
        {"root/relative", "root", true},
        {"root/../elsewhere", "root", true},
        {"elsewhere", "root", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.root);
        EXPECT_EQ(bm::leadsOutOf(pathIn(QLatin1String(c.path)), pathIn(QLatin1String(c.root))), c.out);
    }
}

// A journal's appends: each one written and synced before it returns, or synced with the next one
// when it asks to be; the folder synced once, when the file is made. An append whose write or sync
// fails leaves the file as it was, and the next one follows the last whole one.
TEST(AppendFile, AppendsAreSyncedAsAskedAndAFailedOneLeavesTheFileAsItWas)
{
    const QString path = pathIn(QStringLiteral("steps.journal"));
    QStringList order;
    bm::setSaveStepFailureForTests([&order](SaveStep step) {
        static const char* const names[] = {"write", "sync", "close", "rename", "folder sync"};
        order.append(QString::fromLatin1(names[static_cast<int>(step)]));
        return 0;
    });
    {
        bm::AppendFile journal(path);
        journal.append("one\n", 4);
    }
    {
        bm::AppendFile journal(path);
        journal.append("two\n", 4, bm::AppendFile::Sync::WithNext);
        journal.append("three\n", 6);
    }
    bm::setSaveStepFailureForTests({});
    EXPECT_EQ(order, (QStringList{"folder sync", "write", "sync", "write", "write", "sync"}))
        << "the folder only for a new file";
    EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\nthree\n"));

    bm::AppendFile journal(path);
    for (const SaveStep step : {SaveStep::Write, SaveStep::SyncData}) {
        SCOPED_TRACE(static_cast<int>(step));
        try {
            const FailingStep failing(step, ENOSPC);
            journal.append("lost\n", 5);
            ADD_FAILURE() << "a failed append was reported as written";
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.kind(), TableFileError::Kind::Unwritable);
            EXPECT_EQ(e.fileName(), path);
        }
        EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\nthree\n"));
    }
    journal.append("four\n", 5);
    EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\nthree\nfour\n"));
    // A write the disk takes only in part (the file size limit falls inside it) is taken back
    // whole, on a journal opened anew on the file and on one that wrote to it before.
    for (const bool reopened : {true, false}) {
        SCOPED_TRACE(reopened);
        std::optional<bm::AppendFile> fresh;
        if (reopened)
            fresh.emplace(path);
        bm::AppendFile& into = reopened ? *fresh : journal;
        const QByteArray line(4096, 'x');
        {
            const bm::test::FileSizeLimit limit(rlim_t(fileBytes(path).size() + 100));
            EXPECT_THROW(into.append(line.constData(), line.size()), TableFileError);
        }
        EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\nthree\nfour\n"));
    }
    journal.append("five\n", 5);
    EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\nthree\nfour\nfive\n"));
    EXPECT_THROW(bm::AppendFile(pathIn(QStringLiteral("missing/steps.journal"))), TableFileError);
}

// A failed append takes back exactly what it wrote, whatever another handle did to the file since
// this one's last append (grew it, cut it) and however it failed (a write the disk took in part, a
// sync refused): never a byte of the lines before it, and the next append follows them.
TEST(AppendFile, AFailedAppendTakesBackItsOwnBytesAfterAnotherHandleGrewOrCutTheFile)
{
    const QString path = pathIn(QStringLiteral("shared.journal"));
    struct Case {
        const char* name;
        std::function<void()> meanwhile;   // another handle, between this one's appends
        QByteArray before;                 // the file then
    };
    const QByteArray encoded = QFile::encodeName(path);
    const std::vector<Case> cases = {
        {"grown", [&path] { bm::AppendFile(path).append("other\n", 6); }, "one\ntwo\nother\n"},
        {"cut", [&encoded] { ASSERT_EQ(::truncate(encoded.constData(), 4), 0); }, "one\n"},
        {"cut inside a line", [&encoded] { ASSERT_EQ(::truncate(encoded.constData(), 6), 0); }, "one\ntw"},
        {"untouched", [] {}, "one\ntwo\n"},
    };
    for (const bool partial : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (partial ? ", written in part" : ", sync refused"));
            QFile::remove(path);
            bm::AppendFile journal(path);
            journal.append("one\n", 4);
            journal.append("two\n", 4);
            c.meanwhile();
            ASSERT_EQ(fileBytes(path), c.before);
            const QByteArray line(4096, 'x');
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (partial) {
                    const bm::test::FileSizeLimit limit(rlim_t(c.before.size() + 100));
                    EXPECT_THROW(journal.append(line.constData(), line.size()), TableFileError);
                } else {
                    const FailingStep failing(SaveStep::SyncData, EIO);
                    EXPECT_THROW(journal.append(line.constData(), line.size()), TableFileError);
                }
                EXPECT_EQ(fileBytes(path), c.before) << "attempt " << attempt;
            }
            journal.append("three\n", 6);
            EXPECT_EQ(fileBytes(path), c.before + "three\n");
        }
    }
}

// An append whose head is a checksum of its body: the head first, then the pieces as they lie, and
// the next append after them, for a few pieces and for more pieces than one system call takes past
// a megabyte (the head worked out beside the body's write, the body written past the head's room).
// Any failure (a head of another size, a checksum that throws, a write or sync refused, a disk that
// takes the body in part) leaves the file as it was.
TEST(AppendFile, AHeadedAppendPutsItsHeadBeforeItsPiecesAndAFailedOneLeavesTheFileAsItWas)
{
    const QString path = pathIn(QStringLiteral("headed.journal"));
    std::vector<QByteArray> longLines;
    for (int i = 0; i < 2000; ++i)
        longLines.push_back(QByteArray(600, static_cast<char>('a' + i % 26)) + QByteArray::number(i));
    std::vector<QByteArrayView> many;
    for (const QByteArray& line : longLines) {
        many.push_back(line);
        many.push_back("\n");
    }
    const struct {
        const char* name;
        std::vector<QByteArrayView> body;
    } bodies[] = {
        {"a few pieces, one empty", {"ab", "", "cdef\n"}},
        {"4,000 pieces, 1.2 MB", many},
    };
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.name);
        QFile::remove(path);
        QByteArray joined;
        for (const QByteArrayView piece : b.body)
            joined += piece;
        const QByteArray head = "H" + bm::sha256hex(joined) + "\n";
        const auto checksum = [&b] {
            bm::Sha256 hash;
            for (const QByteArrayView piece : b.body)
                hash.add(piece);
            return "H" + hash.hex() + "\n";
        };
        bm::AppendFile journal(path);
        journal.append("one\n", 4);
        enum class Thrown { FileError, LogicError, Other };
        const struct {
            const char* name;
            Thrown thrown;
            std::function<void()> append;
        } failures[] = {
            {"a head of another size", Thrown::LogicError, [&] { journal.appendHeaded(head.size() + 1, checksum, b.body); }},
            {"a checksum that throws", Thrown::Other,
             [&] { journal.appendHeaded(head.size(), []() -> QByteArray { throw std::runtime_error("no checksum"); }, b.body); }},
            {"a write refused", Thrown::FileError,
             [&] {
                 const FailingStep failing(SaveStep::Write, ENOSPC);
                 journal.appendHeaded(head.size(), checksum, b.body);
             }},
            {"a sync refused", Thrown::FileError,
             [&] {
                 const FailingStep failing(SaveStep::SyncData, EIO);
                 journal.appendHeaded(head.size(), checksum, b.body);
             }},
            {"the body taken in part", Thrown::FileError,
             [&] {
                 const bm::test::FileSizeLimit limit(rlim_t(4 + head.size() + joined.size() / 2));
                 journal.appendHeaded(head.size(), checksum, b.body);
             }},
        };
        for (const auto& f : failures) {
            SCOPED_TRACE(f.name);
            try {
                f.append();
                ADD_FAILURE() << "a failed append was reported as written";
            } catch (const TableFileError& e) {
                EXPECT_EQ(f.thrown, Thrown::FileError);
                EXPECT_EQ(e.kind(), TableFileError::Kind::Unwritable);
            } catch (const std::logic_error&) {
                EXPECT_EQ(f.thrown, Thrown::LogicError);
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(f.thrown, Thrown::Other);
                EXPECT_STREQ(e.what(), "no checksum");
            }
            EXPECT_EQ(fileBytes(path), QByteArray("one\n"));
        }
        journal.appendHeaded(head.size(), checksum, b.body);
        journal.append("two\n", 4);
        EXPECT_EQ(fileBytes(path), "one\n" + head + joined + "two\n");
    }
}

// A name removed while its blocks are freed later is gone at once; another name of the file keeps
// its content whole, and a name that does not exist changes nothing. The thread that closes the file
// is left to itself, yet one waiting for such threads (a fork) finds it ended and the file closed.
TEST(RemoveFreeingLater, TheNameGoesAtOnceAndASecondNameKeepsTheContent)
{
    const QString path = pathIn(QStringLiteral("old.dat"));
    const QString second = pathIn(QStringLiteral("undo.dat"));
    const QByteArray content(300000, 'x');
    writeBytes(path, content);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
    bm::waitForUnwaitedThreads();
    const int before = bm::ownThreadsAlive();
    bm::removeFreeingLater(path);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(fileBytes(second), content);
    EXPECT_EQ(bm::ownThreadsAlive(), before + 1) << "the closing thread is counted until it is joined";
    bm::removeFreeingLater(pathIn(QStringLiteral("never.dat")));
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("undo.dat")});

    bm::waitForUnwaitedThreads();
    EXPECT_EQ(bm::ownThreadsAlive(), before);
    struct stat file {};
    ASSERT_EQ(::stat(QFile::encodeName(second).constData(), &file), 0);
    EXPECT_EQ(descriptorsHolding(file), QStringList());
}

// The large file a save replaces loses only its name in the rename; a thread left to itself closes
// it, which frees its blocks, and one waiting for such threads (a fork) finds it ended and nothing
// held. A small one is freed in the rename itself, and a rename or folder sync that fails closes
// the held file at once: no save leaves the old file open.
TEST(SaveFile, TheLargeFileASaveReplacesIsFreedBesideAndNeverLeftOpen)
{
    constexpr qsizetype kLarge = qsizetype(3) << 20;
    const struct {
        const char* name;
        qsizetype oldSize;
        std::optional<SaveStep> failing;
        int threadsLeft;
        bool replaced;
    } cases[] = {
        {"a large file replaced", kLarge, std::nullopt, 1, true},
        {"a small file replaced", 1000, std::nullopt, 0, true},
        {"the rename failed", kLarge, SaveStep::Rename, 0, false},
        {"the folder sync failed", kLarge, SaveStep::SyncFolder, 0, true},
    };
    const QString path = pathIn(QStringLiteral("replaced.dat"));
    const QByteArray saved("new content\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray old(c.oldSize, 'o');
        writeBytes(path, old);
        struct stat oldFile {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &oldFile), 0);
        bm::waitForUnwaitedThreads();
        const int before = bm::ownThreadsAlive();
        {
            std::optional<FailingStep> failing;
            if (c.failing)
                failing.emplace(*c.failing, EIO);
            if (c.failing) {
                EXPECT_THROW(bm::writeFileAtomically(path, saved), TableFileError);
            } else {
                bm::writeFileAtomically(path, saved);
            }
        }
        EXPECT_EQ(fileBytes(path), c.replaced ? saved : old);
        EXPECT_EQ(bm::ownThreadsAlive(), before + c.threadsLeft) << "a closing thread is counted until it is joined";
        bm::waitForUnwaitedThreads();
        EXPECT_EQ(bm::ownThreadsAlive(), before);
        EXPECT_EQ(descriptorsHolding(oldFile), QStringList()) << "the old file is still open";
    }
    EXPECT_EQ(filesInDataHome(), QStringList{QStringLiteral("replaced.dat")});
}

// What is still read from `fd`, from its start.
QByteArray readAllOf(int fd)
{
    QByteArray bytes;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0)
            return bytes;
        bytes.append(buffer, n);
        at += n;
    }
}

// A large file left without a name is freed a few megabytes at a time, which cuts it for every
// holder: so it is never cut while anyone else still reads it. A reader of this program that holds
// the old file, a program of its own holding it, or another name of it keeps all of its bytes,
// whether a save replaced it or its name was removed; held by nothing it is freed and closed, and
// a removal is recorded as before.
TEST(RemoveFreeingLater, ALargeFileIsNeverCutUnderAnyoneStillHoldingIt)
{
    enum class Holder { Nothing, ThisProgram, AnotherProgram, SecondName };
    const struct {
        const char* name;
        Holder holder;
        bool removed;   // else replaced by a save
    } cases[] = {
        {"replaced, held by nothing", Holder::Nothing, false},
        {"replaced, read by this program", Holder::ThisProgram, false},
        {"replaced, read by another program", Holder::AnotherProgram, false},
        {"removed, held by nothing", Holder::Nothing, true},
        {"removed, read by this program", Holder::ThisProgram, true},
        {"removed, read by another program", Holder::AnotherProgram, true},
        {"removed, with a second name", Holder::SecondName, true},
    };
    const QString path = pathIn(QStringLiteral("folder.dat"));
    const QString second = pathIn(QStringLiteral("folder.dat.txn-old"));
    // Larger than the steps' threshold, each megabyte telling itself apart (a cut shows as an end).
    QByteArray old;
    for (int mb = 0; mb < 12; ++mb)
        old += QByteArray(1 << 20, char('a' + mb));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, old);
        struct stat oldFile {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &oldFile), 0);
        int reader = -1;
        pid_t other = -1;
        if (c.holder == Holder::ThisProgram || c.holder == Holder::AnotherProgram) {
            reader = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            ASSERT_GE(reader, 0);
        }
        if (c.holder == Holder::AnotherProgram) {
            // The other program inherits the descriptor and holds the file while this one lets go.
            char sleepName[] = "sleep";
            char seconds[] = "600";
            char* argv[] = {sleepName, seconds, nullptr};
            ASSERT_EQ(::posix_spawnp(&other, "sleep", nullptr, nullptr, argv, environ), 0);
            ::close(reader);
        }
        if (c.holder == Holder::SecondName) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
        }
        QStringList removals;
        bm::setFileOperationRecorderForTests([&removals](bm::FileOperation op, const QString& p) {
            if (op == bm::FileOperation::Remove)
                removals.append(p);
        });
        if (c.removed)
            bm::removeFreeingLater(path);
        else
            bm::writeFileAtomically(path, QByteArray("new\n"));
        bm::setFileOperationRecorderForTests({});
        bm::waitForUnwaitedThreads();

        EXPECT_EQ(removals, c.removed ? QStringList{path} : QStringList());
        EXPECT_EQ(QFileInfo::exists(path), !c.removed);
        switch (c.holder) {
        case Holder::Nothing:
            break;
        case Holder::ThisProgram:
            EXPECT_TRUE(readAllOf(reader) == old) << "the reader's file was cut to " << readAllOf(reader).size() << " bytes";
            break;
        case Holder::AnotherProgram: {
            const QByteArray held = "/proc/" + QByteArray::number(other) + "/fd/" + QByteArray::number(reader);
            reader = ::open(held.constData(), O_RDONLY);
            ASSERT_GE(reader, 0) << "the other program holds the file";
            EXPECT_TRUE(readAllOf(reader) == old) << "the other program's file was cut to " << readAllOf(reader).size() << " bytes";
            break;
        }
        case Holder::SecondName:
            EXPECT_TRUE(fileBytes(second) == old) << "the second name holds " << fileBytes(second).size() << " bytes";
            QFile::remove(second);
            break;
        }
        if (reader >= 0)
            ::close(reader);
        if (other > 0) {
            ::kill(other, SIGKILL);
            ::waitpid(other, nullptr, 0);
        }
        EXPECT_EQ(descriptorsHolding(oldFile), QStringList()) << "the old file is still open";
        QFile::remove(path);
    }
}

// The program may sync without a pause for minutes (an import saving each record, a run of invoices
// numbered one by one): a large file removed or replaced meanwhile is still freed while it goes on,
// not held with its blocks, its descriptor and its thread until the syncs stop (and a fork waiting
// for that thread waits as long). The syncs here are the folder syncs every save makes; the count is
// many times what a bounded wait needs on any machine.
TEST(RemoveFreeingLater, ALargeFileIsFreedWhileTheProgramKeepsSyncing)
{
    const QString path = pathIn(QStringLiteral("folder.dat"));
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray old(qsizetype(12) << 20, 'o');
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "replaced by a save");
        writeBytes(path, old);
        struct stat oldFile {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &oldFile), 0);
        bm::waitForUnwaitedThreads();
        if (removed)
            bm::removeFreeingLater(path);
        else
            bm::writeFileAtomically(path, QByteArray("new\n"));
        // Closed when two looks in a row find no descriptor of it: one look can miss the closing
        // thread's descriptor while it trades the one it was given for one that writes.
        int syncs = 0;
        int looksWithout = 0;
        for (; syncs < 10000 && looksWithout < 2; ++syncs) {
            looksWithout = descriptorsHolding(oldFile).isEmpty() ? looksWithout + 1 : 0;
            bm::syncFolder(folder);
        }
        EXPECT_EQ(looksWithout, 2) << "the old file is still held after " << syncs << " syncs";
        bm::waitForUnwaitedThreads();
        QFile::remove(path);
    }
}

// An append synced beside returns once written; its sync is waited for by the next append or by
// settle(), and when it failed, that call throws, writes nothing, and takes the line back.
TEST(AppendFile, AnAppendSyncedBesideIsSettledByTheNextCallWhichTakesItBackWhenItsSyncFailed)
{
    const QString path = pathIn(QStringLiteral("beside.journal"));
    {
        bm::AppendFile journal(path);
        journal.append("one\n", 4, bm::AppendFile::Sync::Beside);
        EXPECT_EQ(fileBytes(path), QByteArray("one\n"));
        journal.append("two\n", 4, bm::AppendFile::Sync::Beside);
        journal.settle();
        journal.settle();
    }
    EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\n"));

    const struct {
        const char* name;
        std::function<void(bm::AppendFile&)> next;
    } cases[] = {
        {"the next append", [](bm::AppendFile& journal) { journal.append("next\n", 5); }},
        {"settle", [](bm::AppendFile& journal) { journal.settle(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bm::AppendFile journal(path);
        {
            const FailingStep failing(SaveStep::SyncData, EIO);
            journal.append("lost\n", 5, bm::AppendFile::Sync::Beside);
        }
        EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\nlost\n")) << "written before its sync ended";
        try {
            c.next(journal);
            ADD_FAILURE() << "a failed sync was not told";
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.kind(), TableFileError::Kind::Unwritable);
            EXPECT_EQ(e.fileName(), path);
        }
        EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\n"));
        journal.append("three\n", 6);
        EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\nthree\n"));
        ::truncate(QFile::encodeName(path).constData(), 8);
    }
    // An object that ends with a failed sync beside throws nothing.
    {
        bm::AppendFile journal(path);
        const FailingStep failing(SaveStep::SyncData, EIO);
        journal.append("last\n", 5, bm::AppendFile::Sync::Beside);
    }
    EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\nlast\n"));
}

// A batch syncs a line beside each of its items: the syncs share one thread, kept while the file is
// open and joined when it closes (a fork checks that none is left), and a sync that failed leaves
// the next ones to that thread as before.
TEST(AppendFile, ItsSyncsBesideShareOneThreadThatEndsWithTheFile)
{
    const QString path = pathIn(QStringLiteral("besidethread.journal"));
    const int before = bm::ownThreadsAlive();
    QByteArray expected;
    {
        bm::AppendFile journal(path);
        for (int i = 0; i < 40; ++i) {
            const QByteArray line = QByteArray::number(i) + '\n';
            if (i == 20) {
                const FailingStep failing(SaveStep::SyncData, EIO);
                journal.append("lost\n", 5, bm::AppendFile::Sync::Beside);
                EXPECT_THROW(journal.settle(), TableFileError);
            }
            journal.append(line.constData(), line.size(), bm::AppendFile::Sync::Beside);
            expected += line;
            // Every other line is met by the next append, the rest by settle().
            if (i % 2 == 0)
                journal.settle();
            EXPECT_EQ(bm::ownThreadsAlive(), before + 1) << "line " << i;
        }
        EXPECT_EQ(fileBytes(path), expected);
    }
    EXPECT_EQ(bm::ownThreadsAlive(), before) << "the syncing thread outlived its file";
    EXPECT_EQ(fileBytes(path), expected);
}

// A sync the disk itself refuses, on the thread that syncs beside (no failure put in its place):
// /dev/null takes the writes of an append and fails every sync of them.
TEST(AppendFile, ASyncBesideTheDiskRefusedIsToldOnceByTheCallThatWaitsForIt)
{
    const struct {
        const char* name;
        std::function<void(bm::AppendFile&)> next;
    } cases[] = {
        {"the next append", [](bm::AppendFile& journal) { journal.append("next\n", 5, bm::AppendFile::Sync::Beside); }},
        {"settle", [](bm::AppendFile& journal) { journal.settle(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bm::AppendFile refusing(QStringLiteral("/dev/null"));
        for (int round = 0; round < 3; ++round) {
            refusing.append("line\n", 5, bm::AppendFile::Sync::Beside);
            EXPECT_THROW(c.next(refusing), TableFileError) << "round " << round;
            refusing.settle();   // told once: nothing left to tell
        }
    }
}

} // namespace
