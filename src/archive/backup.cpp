#include "archive/backup.h"

#include "archive/archivegrid.h"
#include "archive/archivetree.h"
#include "archive/archiveview.h"
#include "core/busyscope.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/refreshbook.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bm {

namespace backup_detail {

const QString kCurrent = QStringLiteral("ST-Current & Recent");
// A year folder of this name is never backed up nor restored (compared with letter case).
const QString kSkippedYear = QStringLiteral("Backup");
const char* const kStagedSuffix = ".bmbackup-new";

QString app(const QString& relative)
{
    return g().apppath + QLatin1Char('/') + relative;
}

void status(const QString& text, bool yield = true)
{
    windowstate().status.setText(text);
    if (yield)
        doevents();
}

// The year folders of a folder (\Archive or \Backup\Archive) that take part: blanks around a name
// ignored, "Backup" skipped.
QStringList yearfolders(const QString& folder)
{
    QStringList years;
    for (const QString& name : subfoldersof(folder))
        if (name.trimmed() != kSkippedYear)
            years.append(name);
    return years;
}

// A symbolic link goes as a link: the permissions it shows are those of the file it leads to, which
// stays as it is.
void removefile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isSymLink())
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    if (!file.exists())
        return;
    if (!file.remove())
        throw TableFileError(TableFileError::Kind::Unwritable, path, file.errorString());
    recordFileOperation(FileOperation::Remove, path);
}

// An empty folder goes, or a link as the link; answers whether it went.
bool removeYearFolder(const QString& folder)
{
    const bool gone = QFileInfo(folder).isSymLink() ? QFile::remove(folder) : QDir().rmdir(folder);
    if (gone)
        recordFileOperation(FileOperation::Remove, folder);
    return gone;
}

// Whether a folder leads out of the application folder through a symbolic link (a year the seller
// moved to another disk and linked back): the restore and the start's clearing write and remove
// nothing there, whatever it holds.
bool leadsOut(const QString& folder)
{
    return leadsOutOf(folder, g().apppath);
}

// Every backup copy of the run, staged beside its target and switched in with the others through
// the store's journal, so that a program stopped anywhere leaves the backup wholly the previous one
// or wholly this one after its next start.
struct BackupRun {
    RecordStoreTransaction change{QStringLiteral("backing up the data")};
    QSet<QString> listings;

    void copyfolder(const QString& from, const QString& to, QSet<QString>* names = nullptr)
    {
        for (const QString& name : datfilesin(from)) {
            stagecopy(change, from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
            if (names)
                names->insert(name);
        }
    }
};

// The inventory's export files, into Post\Export\Backup.
void backupexportfiles(BackupRun& run)
{
    run.copyfolder(app(QStringLiteral("Post/Export")), app(QStringLiteral("Post/Export/Backup")));
}

void backupfiles()
{
    BackupRun run;
    status(QStringLiteral("Backing up Data..."));
    copystorefiles(run.change, app(QStringLiteral("Backup")));
    status(QStringLiteral("Backing up Posting Data..."));
    run.copyfolder(app(QStringLiteral("Post/Data")), app(QStringLiteral("Post/Backup")), &run.listings);
    backupexportfiles(run);
    status(QStringLiteral("Backing Up Archived Data..."));
    const QString archive = app(QStringLiteral("Archive"));
    for (const QString& year : yearfolders(archive)) {
        const QString target = app(QStringLiteral("Backup/Archive/")) + year.trimmed();
        // Its name on the disk before the store's journal names a copy in it.
        makeLastingFolder(target);
        run.copyfolder(archive + QLatin1Char('/') + year, target);
    }
    // The listing backup holds exactly the listings of this moment.
    const QString postBackup = app(QStringLiteral("Post/Backup"));
    for (const QString& name : datfilesin(postBackup))
        if (!run.listings.contains(name))
            run.change.stageRemoval(postBackup + QLatin1Char('/') + name);
    run.change.commit();
}

// What a restore does after its switch, kept in \Data\restore.pending, which is switched in with the
// restored files: the copies the store's journal does not take (the export files, any year-folder
// file that is no month file) and the archive files newer than the backup, to be removed. A program
// stopped after the switch finishes them at its next start, so the live files are never partly the
// backup's. Rows: "copy", source, target (relative to the application folder), "remove", path,
// "rmdir", a year folder the backup does not hold (a link among them goes as a link), or "left", a
// year folder that leads out of the application folder, left as it is (the seller is told).
QString pendingpath()
{
    return app(QStringLiteral("Data/restore.pending"));
}

QString relative(const QString& path)
{
    return path.mid(g().apppath.size() + 1);
}

struct RestorePlan {
    Grid steps;

    RestorePlan() { steps.setCols(3); }
    void add(const char* action, const QString& first, const QString& second = QString())
    {
        steps.AddItem({QLatin1String(action), relative(first), second.isEmpty() ? QString() : relative(second)});
    }
};

// Every step again from the start: each copy's source is a backup file, which the restore never changes.
void finishplan(const Grid& steps)
{
    StagedCopies copies;
    QSet<QString> removed;
    for (int r = 0; r < steps.Rows(); ++r) {
        const QString action = steps.TextMatrix(r, 0);
        const QString first = app(steps.TextMatrix(r, 1));
        if (action == QLatin1String("copy")) {
            makeLastingFolder(QFileInfo(app(steps.TextMatrix(r, 2))).absolutePath());
            copies.copy(first, app(steps.TextMatrix(r, 2)));
        } else if (action == QLatin1String("remove")) {
            removed.insert(first);
        }
    }
    copies.commit();
    // A year folder the backup does not hold goes once its months have gone: the archive tree
    // shows every year folder, and one left behind would be a year without months. One that still
    // holds a file that is no month of ours stays. (A list of an earlier version names no folder:
    // those of the removed months go then.)
    QSet<QString> years;
    for (const QString& path : removed) {
        removefile(path);
        years.insert(QFileInfo(path).absolutePath());
    }
    QSet<QString> changed;
    for (const QString& folder : years) {
        // A link is no folder: it stays.
        if (QFileInfo(folder).isSymLink() || !removeYearFolder(folder))
            changed.insert(folder);
        else
            changed.insert(QFileInfo(folder).absolutePath());
    }
    for (int r = 0; r < steps.Rows(); ++r) {
        if (steps.TextMatrix(r, 0) != QLatin1String("rmdir"))
            continue;
        // A year linked to a folder elsewhere goes as the link, never what it leads to.
        const QString folder = app(steps.TextMatrix(r, 1));
        if (removeYearFolder(folder))
            changed.insert(QFileInfo(folder).absolutePath());
    }
    // The removals reach the disk before the plan goes: a power cut that kept the plan's removal
    // and brought back a removed month would leave its records beside the restored ones for good.
    for (const QString& folder : changed)
        if (QFileInfo(folder).isDir())
            syncFolder(folder);
    removefile(pendingpath());
    // A plan that came back would be done again over what the seller changed since.
    try {
        syncFolder(QFileInfo(pendingpath()).absolutePath());
    } catch (const TableFileError&) {
        // The next save in \Data syncs it again.
    }
}

// The year folders a restore's plan left as they were (full paths).
QStringList leftYears(const Grid& steps)
{
    QStringList folders;
    for (int r = 0; r < steps.Rows(); ++r)
        if (steps.TextMatrix(r, 0) == QLatin1String("left"))
            folders.append(app(steps.TextMatrix(r, 1)));
    return folders;
}

// What the seller hears of them, after the restore's own words; empty when there are none.
QString leftNote(const QStringList& folders)
{
    if (folders.isEmpty())
        return QString();
    QStringList names;
    for (const QString& folder : folders)
        names.append(QDir::toNativeSeparators(relative(folder)));
    if (names.size() == 1)
        return QStringLiteral("\r\n\r\nThe restore left %1 as it is, since it leads to a folder outside the "
                              "Brindlemark folder: nothing in it was written or removed.")
            .arg(names.front());
    return QStringLiteral("\r\n\r\nThe restore left %1 as they are, since they lead to folders outside the "
                          "Brindlemark folder: nothing in them was written or removed.")
        .arg(names.join(QStringLiteral(", ")));
}

// The year folders a restore made for the backed-up years the live archive lacks, listed in
// \Data\restore.years before each is made. Those made for nothing (the restore failed or was stopped
// before its switch) go again once the undone change has taken its staged copies out of them: at once,
// or at the next start (`finishrestore`); the list goes when the switch is made.
QString madeyearspath()
{
    return app(QStringLiteral("Data/restore.years"));
}

// The listed year folders go where they are empty, then the list.
void removemadeyears()
{
    QFile list(madeyearspath());
    if (!list.open(QIODevice::ReadOnly))
        return;
    const QStringList folders = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    list.close();
    for (const QString& folder : folders)
        QDir().rmdir(app(folder));
    removefile(madeyearspath());
}

struct MadeYears {
    QStringList folders;
    bool kept = false;

    void make(const QString& folder)
    {
        if (!QFileInfo(folder).isDir()) {
            folders.append(relative(folder));
            writeFileAtomically(madeyearspath(), folders.join(QLatin1Char('\n')).toUtf8());
        }
        makeLastingFolder(folder);
    }
    // The switch is made: the folders hold the restored months.
    void keep()
    {
        kept = true;
        removefile(madeyearspath());
    }
    ~MadeYears()
    {
        if (!kept && !folders.isEmpty()) {
            try {
                removemadeyears();
            } catch (const std::exception&) {
                // The next start takes the list again.
            }
        }
    }
};

// Answers the year folders it left as they were (leftNote).
QStringList restorefiles()
{
    MadeYears made;
    RecordStoreTransaction change(QStringLiteral("restoring the backup"));
    RestorePlan plan;
    const auto stagefolder = [&change](const QString& from, const QString& to) {
        for (const QString& name : datfilesin(from)) {
            const QString source = from + QLatin1Char('/') + name;
            change.stageFile(to + QLatin1Char('/') + name,
                             [&source](const QString& staged) { copyfileatomically(source, staged); });
        }
    };
    status(QStringLiteral("Restoring Data..."));
    stagefolder(app(QStringLiteral("Backup")), app(QStringLiteral("Data")));
    status(QStringLiteral("Restoring Posting Data..."));
    stagefolder(app(QStringLiteral("Post/Backup")), app(QStringLiteral("Post/Data")));
    const QString exportBackup = app(QStringLiteral("Post/Export/Backup"));
    for (const QString& name : datfilesin(exportBackup))
        plan.add("copy", exportBackup + QLatin1Char('/') + name, app(QStringLiteral("Post/Export/")) + name);

    windowstate().status.setText(QStringLiteral("Restoring Archived Data..."));
    windowstate().tree.setExpanded(QStringLiteral("Archives"), false);
    doevents();
    QSet<QString> restored;
    QSet<QString> years;
    QStringList left;
    const QString backupArchive = app(QStringLiteral("Backup/Archive"));
    for (const QString& year : yearfolders(backupArchive)) {
        const QString target = app(QStringLiteral("Archive/")) + year;
        const QStringList months = datfilesin(backupArchive + QLatin1Char('/') + year);
        // A backed-up year without months is no year of the archive.
        if (months.isEmpty())
            continue;
        years.insert(year);
        if (leadsOut(target)) {
            left.append(target);
            continue;
        }
        made.make(target);
        for (const QString& name : months) {
            const QString source = backupArchive + QLatin1Char('/') + year + QLatin1Char('/') + name;
            const QString path = target + QLatin1Char('/') + name;
            try {
                change.stageFile(path, [&source](const QString& staged) { copyfileatomically(source, staged); });
            } catch (const std::invalid_argument&) {
                plan.add("copy", source, path);
            }
            restored.insert(path);
        }
    }
    // The live archive becomes the backed-up one: every other "*.dat" of a year folder goes. A year
    // linked to a folder elsewhere that the backup lacks goes as the link; one whose months lie out
    // of the application folder otherwise is left as it is.
    const QString archive = app(QStringLiteral("Archive"));
    for (const QString& year : subfoldersof(archive)) {
        const QString folder = archive + QLatin1Char('/') + year;
        if (QFileInfo(folder).isSymLink() && !years.contains(year)) {
            plan.add("rmdir", folder);
            continue;
        }
        if (!left.contains(folder) && leadsOut(folder))
            left.append(folder);
        if (left.contains(folder))
            continue;
        for (const QString& name : datfilesin(folder))
            if (const QString path = folder + QLatin1Char('/') + name; !restored.contains(path))
                plan.add("remove", path);
        if (!years.contains(year))
            plan.add("rmdir", folder);
    }
    for (const QString& folder : left)
        plan.add("left", folder);
    change.stageFile(pendingpath(), [&plan](const QString& staged) { saveTableFile(staged, plan.steps); });
    change.commit();
    made.keep();
    finishplan(plan.steps);
    return left;
}

// The archive's nodes of the tree go; the tree is then built again from the restored folders.
void rebuildarchivenodes()
{
    FolderTreeModel& tree = windowstate().tree;
    for (const QString& key : tree.keysInOrder())
        if (key.contains(QStringLiteral("ARC-")) && tree.contains(key))
            tree.removeNode(key);
    buildarchivetree();
}

QString restorefailuretext(const ArchiveFailure& failure)
{
    return QStringLiteral("        Error #") + QString::number(failure.number) + QStringLiteral(" | ")
           + failure.description + QStringLiteral("\r\n          Try Rebooting and Try to Restore Again\r\n")
           + QStringLiteral("If that Fails Copy files from Safe folder to Data folder.");
}

ArchiveFailure failureof(const std::exception& e)
{
    if (const auto* store = dynamic_cast<const StoreTransactionError*>(&e))
        return {5, store->message()};
    if (const auto* busy = dynamic_cast<const StoreBusyError*>(&e))
        return {5, busy->message()};
    return archivefailure(e);
}

} // namespace backup_detail

namespace bkd = backup_detail;

StagedCopies::~StagedCopies()
{
    for (const auto& [staged, target] : m_staged)
        QFile::remove(staged);
}

void StagedCopies::copy(const QString& source, const QString& target)
{
    const QString staged = target + QLatin1String(bkd::kStagedSuffix);
    m_staged.emplace_back(staged, target);
    copyfileatomically(source, staged);
}

void StagedCopies::commit()
{
    QSet<QString> folders;
    for (auto it = m_staged.begin(); it != m_staged.end();) {
        const QString target = it->second;
        // A read-only copy is replaced too: the rename needs only the folder to be writable.
        if (std::rename(QFile::encodeName(it->first).constData(), QFile::encodeName(target).constData()) != 0)
            throw TableFileError(TableFileError::Kind::Unwritable, target,
                                 QString::fromLocal8Bit(std::strerror(errno)));
        folders.insert(QFileInfo(target).absolutePath());
        it = m_staged.erase(it);
    }
    for (const QString& folder : folders)
        syncFolder(folder);
}

void copyfileatomically(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, source, in.errorString());
    SaveFile out(target);
    QByteArray piece;
    while (!in.atEnd()) {
        piece = in.read(1 << 20);
        if (piece.isEmpty() && in.error() != QFileDevice::NoError)
            throw TableFileError(TableFileError::Kind::Unreadable, source, in.errorString());
        out.write(piece.constData(), piece.size());
    }
    out.commit();
}

QStringList datfilesin(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.dat")}, QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList subfoldersof(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QString savedstatefile(const QString& dataFile)
{
    // A change of several files is finished or undone before anything reads them, and a folder
    // whose last saves went to the change journal is brought up to date first: the file on disk is
    // then the saved state. A checkpoint that cannot write fails the copy: the older file would
    // lack saved changes without a word.
    checkpointFolderFile(dataFile);
    return dataFile;
}

void stagecopy(RecordStoreTransaction& change, const QString& source, const QString& target)
{
    // Synced with the others before the commit point (each copy, then each folder once), not one by one.
    change.stageCopy(target, source);
}

void copystorefiles(RecordStoreTransaction& change, const QString& folder)
{
    const QString data = bkd::app(QStringLiteral("Data"));
    for (const QString& name : datfilesin(data))
        stagecopy(change, savedstatefile(data + QLatin1Char('/') + name), folder + QLatin1Char('/') + name);
}

void removestalebackupcopies()
{
    // While a restore waits to be finished its copies of the export files are its own.
    if (QFileInfo::exists(bkd::pendingpath()))
        return;
    QStringList folders;
    for (const char* folder : {"Backup", "Post/Backup", "Post/Export", "Post/Export/Backup", "Safe", "Archive"})
        folders.append(bkd::app(QLatin1String(folder)));
    for (const QString& year : subfoldersof(bkd::app(QStringLiteral("Backup/Archive"))))
        folders.append(bkd::app(QStringLiteral("Backup/Archive/")) + year);
    for (const QString& year : subfoldersof(bkd::app(QStringLiteral("Archive"))))
        folders.append(bkd::app(QStringLiteral("Archive/")) + year);
    const QString pattern = QStringLiteral("*") + QLatin1String(bkd::kStagedSuffix);
    // Nothing is removed out of the application folder (a year linked from another disk).
    for (const QString& folder : folders)
        if (!bkd::leadsOut(folder))
            for (const QString& name : QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden))
                QFile::remove(folder + QLatin1Char('/') + name);
    // A year folder a backup made for its copies and that holds none (the backup stopped before it
    // switched them in) goes: restored, it would be a year of the archive without months.
    const QDir archiveBackup(bkd::app(QStringLiteral("Backup/Archive")));
    for (const QString& year : subfoldersof(archiveBackup.path())) {
        if (bkd::leadsOut(archiveBackup.filePath(year)))
            continue;
        removeLeftoverSaveFiles(archiveBackup.filePath(year));
        archiveBackup.rmdir(year);   // only an empty folder is removed
    }
}

bool finishrestore(const StoreRecovery& recovery, std::optional<Failure>& told)
{
    if (!QFileInfo::exists(bkd::pendingpath())) {
        // A restore stopped before its switch: the year folders it made go with its undone copies.
        try {
            bkd::removemadeyears();
        } catch (const std::exception&) {
            // An empty year folder then stays, as before a restore that made none.
        }
        return false;
    }
    QStringList left;
    try {
        bkd::removefile(bkd::madeyearspath());
        Grid steps;
        steps.LoadGrid(bkd::pendingpath());
        left = bkd::leftYears(steps);
        bkd::finishplan(steps);
    } catch (const std::exception& e) {
        told = Failure::inMessageBox(bkd::restorefailuretext(bkd::failureof(e)), QString::fromLatin1(kRestoreErrorTitle),
                                     MsgIcon::Critical);
        return true;
    }
    // The recovery's box named the lost file and said the rest was finished: one stop, one box.
    if (!recovery.lost.isEmpty() && recovery.files.contains(bkd::pendingpath()))
        return true;
    told = Failure::inMessageBox(QStringLiteral("The restore of the backup that was stopped before its end has been finished: "
                                                "the data are the backed-up data.")
                                     + bkd::leftNote(left),
                                 QStringLiteral("Restore Complete"), MsgIcon::Information);
    return true;
}

BackupOutcome backupdata()
{
    std::optional<ArchiveFailure> failure;
    {
        BusyScope scope(BusyScope::Commands::Keep);
        windowstate().pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
        try {
            bkd::backupfiles();
            scope.setExitStatusText(QStringLiteral("Backup Complete"));
        } catch (const std::exception& e) {
            failure = bkd::failureof(e);
            scope.setExitStatusText(QStringLiteral("Backup Failed"));
        }
    }
    if (failure)
        return {false, Failure::inErrorBox(failure->number, failure->description, QString::fromLatin1(kBackupErrorTitle))};
    return {true, Failure::inMessageBox(
                      QStringLiteral("Your Data is Backed Up\r\n\r\n"
                                     "Once a week,at the minimum, you should backup your entire Brindlemark folder\r\n"
                                     "(with all it's subfolders) to another hard drive or removable media. The more important "
                                     "your data is, the more business you do with Brindlemark, the more often you should do an "
                                     "external backup.\r\n\r\n"
                                     "The internal backup function offers limited data protection."),
                      QStringLiteral("Backup Complete"), MsgIcon::Exclamation)};
}

std::vector<Failure> restoredata()
{
    std::vector<Failure> told;
    std::optional<ArchiveFailure> failure;
    QStringList left;
    {
        BusyScope scope(BusyScope::Commands::Keep);
        windowstate().pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
        try {
            left = bkd::restorefiles();
        } catch (const std::exception& e) {
            failure = bkd::failureof(e);
        }
        if (!failure) {
            g().currentfolderkey = bkd::kCurrent;
            selectfoldernode();
            std::optional<Failure> shown;
            loadfolder(g().currentfolderkey, shown);
            if (shown)
                told.push_back(std::move(*shown));
            loadstorewin();
            hooks().inventory.initinventorygrid();
            loadendedgrid();
            windowstate().workarea.show(WorkAreaGrid::Folder);
            refreshfoldernodes();
            bkd::rebuildarchivenodes();
            scope.setExitStatusText(QStringLiteral("Restore Complete"));
        }
    }
    if (failure) {
        told.push_back(Failure::inMessageBox(bkd::restorefailuretext(*failure), QString::fromLatin1(kRestoreErrorTitle),
                                             MsgIcon::Critical));
        return told;
    }
    told.push_back(Failure::inMessageBox(QStringLiteral("Backup Data Restored !") + bkd::leftNote(left),
                                         QStringLiteral("Restore Complete"), MsgIcon::Information));
    return told;
}

} // namespace bm
