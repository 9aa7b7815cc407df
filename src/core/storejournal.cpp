// The store's journal, \Data\store.journal: the files a change may name, the steps of a commit
// through it (staged, switched in with their old content kept, undone on a failure), and the
// recovery at a start of a change a stop interrupted.
#include "core/storetransaction.h"
#include "core/storetransactiondetail.h"

#include "core/appfolders.h"
#include "core/busyscope.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "platform/savefile.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace bm {

namespace storetransaction_detail {

namespace fs = std::filesystem;

const QString kJournalSignature = QStringLiteral("BMJOURNAL");
// Version 2 adds the fourth column (a file the change removes); a version 1 journal (three columns)
// is still read, as an earlier run may have left one.
const QString kJournalVersion = QStringLiteral("2");
const QString kJournalVersionOne = QStringLiteral("1");
const QString kRemoved = QStringLiteral("remove");

std::function<void(CommitStep, int)>& probe()
{
    static std::function<void(CommitStep, int)> fn;
    return fn;
}

void step(CommitStep s, int index)
{
    if (probe())
        probe()(s, index);
}

fs::path nativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// Written under another name, a file's new content would not otherwise keep who may read it: the
// staged file takes the permissions of the file it replaces (and stays writable by its owner).
void keepPermissions(const QString& path, const QString& staged)
{
    std::error_code ec;
    const fs::file_status old = fs::status(nativePath(path), ec);
    if (!ec && fs::exists(old))
        fs::permissions(nativePath(staged), old.permissions() | fs::perms::owner_write, ec);
}

bool exists(const QString& path)
{
    std::error_code ec;
    return fs::exists(nativePath(path), ec);
}

// Removing a file that is not there (nor its folder) is no failure.
void removeFile(const QString& path)
{
    std::error_code ec;
    if (fs::remove(nativePath(path), ec))
        recordFileOperation(FileOperation::Remove, path);
    if (ec)
        throw StoreTransactionError(QStringLiteral("The file %1 could not be removed (%2).")
                                        .arg(QDir::toNativeSeparators(path), QString::fromStdString(ec.message())));
}

void removeQuietly(const QString& path)
{
    std::error_code ec;
    if (fs::remove(nativePath(path), ec))
        recordFileOperation(FileOperation::Remove, path);
}

// rename(2): the new name is replaced in one step, so the name always has one whole content. Two
// names of one file (an undo copy made again of a data file no save changed since) are left as they
// are by a rename, so the first name goes by itself: the second already has the content.
void replaceFile(const QString& from, const QString& to)
{
    std::error_code ec;
    if (fs::equivalent(nativePath(from), nativePath(to), ec) && !ec) {
        removeFile(from);
        return;
    }
    ec.clear();
    fs::rename(nativePath(from), nativePath(to), ec);
    if (ec)
        throw StoreTransactionError(QStringLiteral("The file %1 could not be replaced (%2).")
                                        .arg(QDir::toNativeSeparators(to), QString::fromStdString(ec.message())));
    recordFileOperation(FileOperation::Rename, to);
}

// The old content under a second name, without copying it where the file system allows.
void keepOldContent(const QString& path, const QString& kept)
{
    removeFile(kept);
    std::error_code ec;
    fs::create_hard_link(nativePath(path), nativePath(kept), ec);
    if (!ec)
        return;
    ec.clear();
    fs::copy_file(nativePath(path), nativePath(kept), ec);
    if (ec)
        throw StoreTransactionError(QStringLiteral("The file %1 could not be kept while it is replaced (%2).")
                                        .arg(QDir::toNativeSeparators(path), QString::fromStdString(ec.message())));
}

// The content `source` has now under the name `staged`: a second name of the source's file where
// the file system allows, else a copy read a piece at a time. The store never writes a data file in
// place (every save, checkpoint and change renames a new file over it), so the file behind the
// second name keeps this content whatever is saved under the source's name later, at no cost of
// copying or hashing it. The name has no save of its own: the change syncs its folder before the
// journal's "commit" is renamed into place, so that the journal never counts on a name the disk lost.
void stageSecondName(const QString& staged, const QString& source)
{
    removeQuietly(staged);
    std::error_code ec;
    // A source that is a symbolic link (a data file the seller keeps elsewhere) is named by the file
    // it leads to: a second name of the link itself would follow every later save of that file.
    fs::path file = fs::canonical(nativePath(source), ec);
    if (ec)
        file = nativePath(source);
    ec.clear();
    fs::create_hard_link(file, nativePath(staged), ec);
    if (ec)
        copyFileAtomically(staged, source);
}

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    Sha256 hash;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
        if (n == 0)
            break;
        hash.add(QByteArrayView(buffer.constData(), n));
    }
    return hash.hex();
}

// The folders whose files a change may name: the record store's \Data, and \Post\Data for the
// listings that change with their inventory records.
const QString kDataFolder = QStringLiteral("Data");
const QString kListingFolder = QStringLiteral("Post/Data");

// A file directly in `folder` (relative to the application folder).
bool isFileDirectlyIn(const QString& relative, const QString& folder)
{
    const QString prefix = folder + QLatin1Char('/');
    // cleanPath leaves no "." or ".." part, so the name after the prefix is a file directly in the folder.
    return relative.startsWith(prefix) && relative.size() > prefix.size() && QDir::cleanPath(relative) == relative
           && !relative.mid(prefix.size()).contains(QLatin1Char('/'));
}

// Folder files and whole data files are directly in \Data.
bool isDataFilePath(const QString& relative)
{
    return isFileDirectlyIn(relative, kDataFolder);
}

// An archive month file: "Archive/<four digits>/<Mmm>_Archive.dat", written with the "Completed"
// folder it takes its records from.
bool isArchiveMonthFilePath(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.size() != 3 || parts[0] != QLatin1String("Archive") || parts[1].size() != 4)
        return false;
    for (const QChar c : parts[1]) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return isarchivemonthfilename(parts[2]);
}

// The folders of the backup's copies and of the data-safe copy: a backup switches its copies in as
// one change, so that it is never partly the previous one.
const QString kBackupFolders[] = {QStringLiteral("Backup"), QStringLiteral("Post/Backup"),
                                  QStringLiteral("Post/Export/Backup"), QStringLiteral("Safe")};
const QString kArchiveBackupFolder = QStringLiteral("Backup/Archive");

// A file of a year folder of the archive's backup: "Backup/Archive/<year>/<file>".
bool isArchiveBackupFilePath(const QString& relative)
{
    const QStringList parts = relative.mid(kArchiveBackupFolder.size() + 1).split(QLatin1Char('/'));
    return relative.startsWith(kArchiveBackupFolder + QLatin1Char('/')) && parts.size() == 2
           && !parts[0].isEmpty() && isFileDirectlyIn(relative, kArchiveBackupFolder + QLatin1Char('/') + parts[0]);
}

bool isBackupFilePath(const QString& relative)
{
    for (const QString& folder : kBackupFolders)
        if (isFileDirectlyIn(relative, folder))
            return true;
    return isArchiveBackupFilePath(relative);
}

// Only files directly in \Data or \Post\Data, the archive's month files and the backup's copies
// take part in a change: a journal naming any other (settings, the agreement, a path that climbs
// out) is not the program's own and recovery must not act on it.
bool isJournalFilePath(const QString& relative)
{
    return isFileDirectlyIn(relative, kDataFolder) || isFileDirectlyIn(relative, kListingFolder)
           || isArchiveMonthFilePath(relative) || isBackupFilePath(relative);
}

// `path` relative to the application folder, for the journal; empty without an application folder.
QString relativeToApp(const QString& path)
{
    if (g().apppath.isEmpty())
        return QString();
    return QDir(g().apppath).relativeFilePath(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QString absolutePath(const QString& relative)
{
    return g().apppath + QLatin1Char('/') + relative;
}

QString absolutePath(const JournalFile& file)
{
    return absolutePath(file.path);
}

// A staged file that no journal names is what a change left that was stopped before its journal
// was written (a file staged ahead of the commit): the old files stand, so it goes.
void removeStrayStagedFiles()
{
    const QString pattern = QStringLiteral("*") + stagedFilePath(QString());
    QStringList folders{absolutePath(kDataFolder), absolutePath(kListingFolder)};
    folders += archiveyearfolders();
    for (const QString& folder : kBackupFolders)
        folders.append(absolutePath(folder));
    const QDir archiveBackup(absolutePath(kArchiveBackupFolder));
    for (const QString& year : archiveBackup.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        folders.append(archiveBackup.filePath(year));
    for (const QString& folder : folders) {
        // A year linked from another disk may be another copy's, staged for its own change: nothing
        // is removed out of the application folder.
        if (leadsOutOf(folder, g().apppath))
            continue;
        const QDir dir(folder);
        for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
            // In a year folder only a month file's staged content is the program's own.
            if (dir.path().startsWith(absolutePath(QStringLiteral("Archive/")))
                && !isarchivemonthfilename(name.chopped(stagedFilePath(QString()).size())))
                continue;
            removeQuietly(dir.filePath(name));
        }
    }
}

QString stateWord(JournalState state)
{
    switch (state) {
    case JournalState::Prepare:
        return QStringLiteral("prepare");
    case JournalState::Commit:
        return QStringLiteral("commit");
    case JournalState::Undo:
        break;
    }
    return QStringLiteral("undo");
}

std::optional<JournalState> stateOfWord(const QString& word)
{
    for (JournalState s : {JournalState::Prepare, JournalState::Commit, JournalState::Undo}) {
        if (stateWord(s) == word)
            return s;
    }
    return std::nullopt;
}

// The new contents were staged but nothing was switched: the old files stand.
void discardStaged(const StoreJournal& journal)
{
    for (const JournalFile& file : journal.files)
        removeFile(stagedFilePath(absolutePath(file)));
}

// After the commit point: every file still staged takes its folder file's place, and every file
// the change removes goes.
void finishSwitching(const StoreJournal& journal)
{
    for (const JournalFile& file : journal.files) {
        const QString path = absolutePath(file);
        if (file.removed)
            removeFile(path);
        else if (exists(stagedFilePath(path)))
            replaceFile(stagedFilePath(path), path);
    }
    for (const JournalFile& file : journal.files)
        removeFile(keptFilePath(absolutePath(file)));
}

// Every folder file back to its old content: the kept one where it was switched, none where the
// file is new (only when it is the content this change made).
void undoSwitching(const StoreJournal& journal)
{
    for (const JournalFile& file : journal.files) {
        const QString path = absolutePath(file);
        const QString kept = keptFilePath(path);
        if (file.existed) {
            if (exists(kept))
                replaceFile(kept, path);
            removeFile(kept); // still there when it was a second name of the unswitched file
        } else if (exists(path) && !exists(stagedFilePath(path)) && sha256Of(path) == file.sha256) {
            removeFile(path);
        }
        removeFile(stagedFilePath(path));
    }
}

// The folders that hold the journal's files, each once.
QStringList foldersOf(const StoreJournal& journal)
{
    QStringList folders;
    for (const JournalFile& file : journal.files) {
        const QString folder = QFileInfo(absolutePath(file)).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

// The folders of the journal's files on the disk, so that their renames and removals last through a
// power cut: only then may the journal go. A folder that is not there holds nothing to keep (a
// power cut lost the folder a change made for its new files). Throws TableFileError(Unwritable).
void syncFolders(const StoreJournal& journal)
{
    QStringList folders = foldersOf(journal);
    folders.removeIf([](const QString& folder) { return !QFileInfo(folder).isDir(); });
    syncFoldersTogether(folders);
}

// The journal goes, and its removal reaches the disk: a journal that came back after a power cut
// would have a later start act on a change long done (remove again a file it removed that has been
// made since). A sync that fails is passed over: the change is on the disk whole, and the next
// store change syncs \Data again before its journal counts.
void removeJournal()
{
    removeFile(storeJournalPath());
    try {
        syncFolder(QFileInfo(storeJournalPath()).absolutePath());
    } catch (const TableFileError&) {
    }
}

// The year folder of each new month of an undone change, where nothing is left in it: the archive
// shows every year folder, and a run that fails takes back the folders it made just so. A link is
// no folder to rmdir: a year linked from elsewhere stays.
void removeEmptiedYearFolders(const StoreJournal& journal)
{
    for (const JournalFile& file : journal.files) {
        if (!file.existed && isArchiveMonthFilePath(file.path))
            QDir().rmdir(QFileInfo(absolutePath(file)).absolutePath());
    }
}

// The files of a change past its commit point that are neither staged nor in place: lost from the
// disk with a folder made for them that a power cut did not keep (the relative paths).
QStringList lostFiles(const StoreJournal& journal)
{
    QStringList lost;
    for (const JournalFile& file : journal.files) {
        const QString path = absolutePath(file);
        if (!file.removed && !exists(stagedFilePath(path)) && !exists(path))
            lost.append(file.path);
    }
    return lost;
}

// Whether every file of the change that existed still has its old content: in place (not switched
// yet) or kept beside it. Only then can a change past its commit point be undone whole.
bool canBeUndone(const StoreJournal& journal)
{
    for (const JournalFile& file : journal.files) {
        const QString path = absolutePath(file);
        if (file.existed && !exists(keptFilePath(path)) && !exists(file.removed ? path : stagedFilePath(path)))
            return false;
    }
    return true;
}

// The change of `files` through the journal, in their order: the journal ("prepare", unless
// `prepare` skips it), each new content staged, the journal written as "commit" (the commit point),
// each old content kept and each file switched (or removed), the folders synced. A failure before
// the commit point discards what was staged; after it the journal becomes "undo" and every switched
// file gets its old content back. Either way `undone` runs and the error is thrown; when not even
// the undo could be recorded, `leftCommitted` runs instead (the next start completes the change).
// Leaves the kept files and the journal for finishCommit.
void commitJournaled(std::vector<ChangedFile>& files, const std::function<void()>& undone,
                     const std::function<void()>& leftCommitted, PrepareRecord prepare)
{
    if (QFileInfo::exists(storeJournalPath())) {
        undone();
        throw StoreTransactionError(QStringLiteral("An earlier change of the records was interrupted and is finished "
                                                   "when the program starts again; nothing was changed now."));
    }

    StoreJournal journal;
    journal.change = StoreOperation::runningName();
    for (const ChangedFile& file : files)
        journal.files.push_back({file.relative, QFileInfo::exists(file.path), {}, file.remove});

    // Before the commit point: the old files stand; a failure discards what was staged.
    try {
        step(CommitStep::Journal);
        if (prepare == PrepareRecord::Written)
            writeStoreJournal(journal);
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i].remove)
                continue;
            if (files[i].stage) {
                step(CommitStep::Stage, static_cast<int>(i));
                files[i].stage(stagedFilePath(files[i].path));
            }
            // Only a file the change creates is told apart by its content (an undo removes it only
            // when it is this change's); the others are put back from their kept old content.
            if (!journal.files[i].existed && !files[i].digestLater)
                journal.files[i].sha256 =
                    files[i].sha256.isEmpty() ? sha256Of(stagedFilePath(files[i].path)) : files[i].sha256;
        }
        // Files staged without a sync of their own reach the disk, their names too, before the
        // journal may name them as the new content.
        QStringList unsynced;
        for (const ChangedFile& file : files) {
            if (file.unsynced)
                unsynced.append(stagedFilePath(file.path));
        }
        if (!unsynced.isEmpty())
            syncWrittenFiles(unsynced);
        // Digests hashed behind the writing had the syncs' time to end.
        for (size_t i = 0; i < files.size(); ++i) {
            if (!journal.files[i].existed && !files[i].remove && files[i].digestLater)
                journal.files[i].sha256 = files[i].digestLater();
        }
        step(CommitStep::CommitPoint);
        journal.state = JournalState::Commit;
        writeStoreJournal(journal);
    } catch (...) {
        try {
            discardStaged(journal);
            removeJournal();
        } catch (const StoreTransactionError&) {
            // The journal still says "prepare": the next start discards what is left.
        }
        undone();
        throw;
    }

    // After it: the change is made, now or by the next start.
    try {
        for (size_t i = 0; i < files.size(); ++i) {
            const int index = static_cast<int>(i);
            if (journal.files[i].existed) {
                step(CommitStep::Keep, index);
                keepOldContent(files[i].path, keptFilePath(files[i].path));
            }
            step(CommitStep::Switch, index);
            if (files[i].remove)
                removeFile(files[i].path);
            else
                replaceFile(stagedFilePath(files[i].path), files[i].path);
        }
        // Each folder once, side by side: the months of an archiving lie in as many year folders.
        syncFolders(journal);
    } catch (...) {
        journal.state = JournalState::Undo;
        bool undoRecorded = false;
        try {
            writeStoreJournal(journal);
            undoRecorded = true;
            undoSwitching(journal);
            syncFolders(journal);
            removeJournal();
        } catch (const std::exception&) {
            // The journal says what is left to do and the next start does it; until then the grids
            // show what the files will hold.
            if (undoRecorded) {
                undone();
                throw StoreTransactionError(QStringLiteral("The records could not all be saved; the change is undone "
                                                           "when the program starts again."));
            }
            leftCommitted();
            throw StoreTransactionError(QStringLiteral("The records could not all be saved; the change is completed "
                                                       "when the program starts again."));
        }
        undone();
        throw;
    }
}

// What is left after a commit is tidying: a start after a stop here finds every file switched.
void finishCommit(const std::vector<ChangedFile>& files)
{
    step(CommitStep::Cleanup);
    for (const ChangedFile& file : files)
        removeFreeingLater(keptFilePath(file.path));
    try {
        removeJournal();
    } catch (const StoreTransactionError&) {
        // The change is whole on the disk: the next start finds nothing left to switch.
    }
    step(CommitStep::Done);
}

} // namespace storetransaction_detail

namespace stx = storetransaction_detail;

// ---- the journal ------------------------------------------------------------------------------

QString storeJournalPath()
{
    return g().apppath + QStringLiteral("/Data/store.journal");
}

QString stagedFilePath(const QString& path)
{
    return path + QStringLiteral(".txn-new");
}

QString keptFilePath(const QString& path)
{
    return path + QStringLiteral(".txn-old");
}

void writeStoreJournal(const StoreJournal& journal)
{
    Grid table;
    table.setCols(4);
    table.AddItem({stx::kJournalSignature, stx::kJournalVersion, stx::stateWord(journal.state), journal.change});
    for (const JournalFile& file : journal.files)
        table.AddItem({file.path, file.existed ? QStringLiteral("1") : QStringLiteral("0"),
                       QString::fromLatin1(file.sha256), file.removed ? stx::kRemoved : QString()});
    saveTableFile(storeJournalPath(), table);
}

std::optional<StoreJournal> readStoreJournal()
{
    const QString path = storeJournalPath();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    Grid table;
    table.LoadGrid(path);
    auto damaged = [&path](const char* detail) {
        return TableFileError(TableFileError::Kind::Damaged, path, QString::fromLatin1(detail));
    };
    const bool versionOne = table.Cols() == 3 && table.Rows() >= 1 && table.TextMatrix(0, 1) == stx::kJournalVersionOne;
    const bool versionTwo = table.Cols() == 4 && table.Rows() >= 1 && table.TextMatrix(0, 1) == stx::kJournalVersion;
    if (table.Rows() < 1 || (!versionOne && !versionTwo) || table.TextMatrix(0, 0) != stx::kJournalSignature)
        throw damaged("not a store journal");
    const std::optional<JournalState> state = stx::stateOfWord(table.TextMatrix(0, 2));
    if (!state)
        throw damaged("unknown journal state");
    StoreJournal journal;
    journal.state = *state;
    if (versionTwo)
        journal.change = table.TextMatrix(0, 3);
    for (int r = 1; r < table.Rows(); ++r) {
        JournalFile file;
        file.path = table.TextMatrix(r, 0);
        const QString existed = table.TextMatrix(r, 1);
        if (!stx::isJournalFilePath(file.path)
            || (existed != QLatin1String("0") && existed != QLatin1String("1")))
            throw damaged("a file line of the journal is damaged");
        file.existed = existed == QLatin1String("1");
        file.sha256 = table.TextMatrix(r, 2).toLatin1();
        if (versionTwo) {
            const QString action = table.TextMatrix(r, 3);
            // Only a file that existed can be removed; anything else is not a journal this program wrote.
            if ((!action.isEmpty() && action != stx::kRemoved) || (action == stx::kRemoved && !file.existed))
                throw damaged("a file line of the journal is damaged");
            file.removed = action == stx::kRemoved;
        }
        journal.files.push_back(file);
    }
    return journal;
}

StoreRecovery recoverStoreTransaction()
{
    StoreRecovery result;
    if (g().apppath.isEmpty())
        return result; // no application folder yet: nothing of it can be put right
    std::optional<StoreJournal> journal;
    try {
        journal = readStoreJournal();
    } catch (const TableFileError&) {
        // Its staged files stay too: after its commit point they are the only new content.
        result.outcome = StoreRecovery::Outcome::KeptAside;
        result.keptAs = keepDamagedFileAside(storeJournalPath());
        return result;
    }
    if (!journal) {
        stx::removeStrayStagedFiles();
        return result;
    }
    for (const JournalFile& file : journal->files)
        result.files.append(stx::absolutePath(file));
    result.change = journal->change;
    switch (journal->state) {
    case JournalState::Prepare:
        // What a power cut lost of the staged files (with a folder made for them) is discarded too.
        stx::discardStaged(*journal);
        result.outcome = StoreRecovery::Outcome::Undone;
        break;
    case JournalState::Commit:
        // A new file lost with its folder cannot be switched in. While every old content is still
        // there the change is undone whole, so that no record ends in neither file (an archiving's
        // month lost, its records gone from "Completed"); else the rest is finished. Either way the
        // seller hears which file was lost.
        result.lost = stx::lostFiles(*journal);
        if (!result.lost.isEmpty() && stx::canBeUndone(*journal)) {
            // Recorded before the first file goes back: a start stopped midway would otherwise
            // find an old content gone and finish the rest, the records then in both files.
            journal->state = JournalState::Undo;
            writeStoreJournal(*journal);
            stx::undoSwitching(*journal);
            result.outcome = StoreRecovery::Outcome::Undone;
        } else {
            stx::finishSwitching(*journal);
            result.outcome = StoreRecovery::Outcome::Finished;
        }
        break;
    case JournalState::Undo:
        stx::undoSwitching(*journal);
        result.outcome = StoreRecovery::Outcome::Undone;
        break;
    }
    stx::syncFolders(*journal);
    if (result.outcome == StoreRecovery::Outcome::Undone)
        stx::removeEmptiedYearFolders(*journal);
    stx::removeJournal();
    stx::removeStrayStagedFiles();
    return result;
}

QString storeRecoveryText(const StoreRecovery& recovery)
{
    if (recovery.lost.isEmpty())
        return QString();
    QStringList files;
    for (const QString& file : recovery.lost)
        files.append(QDir::toNativeSeparators(file));
    const QString change = recovery.change.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(recovery.change);
    const QString lost = files.size() == 1 ? QStringLiteral("its new file %1 was").arg(files.front())
                                           : QStringLiteral("its new files %1 were").arg(files.join(QStringLiteral(", ")));
    QString text =
        QStringLiteral("The records were being changed%1 when the program stopped, and %2 lost from the disk. ").arg(change, lost);
    if (recovery.outcome == StoreRecovery::Outcome::Undone)
        text += QStringLiteral("The change was undone, so every file is as it was before it: please do it again.");
    else if (files.size() == 1)
        text += QStringLiteral("The rest of the change was finished; what that file was to hold is not on the disk.");
    else
        text += QStringLiteral("The rest of the change was finished; what those files were to hold is not on the disk.");
    return text;
}

void setCommitProbe(std::function<void(CommitStep, int)> probe)
{
    stx::probe() = std::move(probe);
}

} // namespace bm
