#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bm {

class RecordStoreTransaction;
struct StoreRecovery;

// Titles of the backup's boxes.
inline constexpr const char* kBackupErrorTitle = "Error Backing Up Data. Shutdown and Reboot!";
inline constexpr const char* kRestoreErrorTitle = "Error Trying to Restore Backup :(";

// The backup of \Data, \Post\Data, \Post\Export and the archive's year folders into \Backup,
// \Post\Backup, \Post\Export\Backup and \Backup\Archive (only "*.dat" files; sub-folders of a folder
// are not its files), once the seller said Yes to the offer (its command, ui/backupcommands.h). Every copy is written beside the backup
// file it replaces and renamed over it only once every copy of the run was written, so a backup
// that fails anywhere (the export files and the archive too) leaves the previous backup whole and
// counts as failed; the copies are switched in as one change of the store's journal, so a program
// stopped meanwhile has wholly the previous backup or wholly this one after its next start. Answers
// whether the backup ended well, and its one box: the failure (kBackupErrorTitle) or "Your Data is
// Backed Up".
struct BackupOutcome {
    bool backedUp = false;
    Failure told;
};
BackupOutcome backupdata();

// The restore of the files backupdata copied: every backed-up file is staged beside the live file it
// replaces and switched in through the record store's journal only once all were staged, so a
// restore that fails before that changes nothing (and a kill during the switch, or after it, is
// finished at the next start: see finishrestore). Then the archive years not in the backup go (a
// year that is a symbolic link goes as the link, never what it leads to), "Current & Recent", the store winners,
// the inventory and the ended items are loaded again and the archive tree is rebuilt. A year folder
// that leads out of the application folder is left as it is (nothing written into it or removed
// from it) and the last box says so. Run once the seller said Yes (ui/backupcommands.h). Answers
// what the seller must be told, in order: "Current & Recent" that could not be shown again, then
// the restore's own box (its failure in kRestoreErrorTitle, or "Backup Data Restored !").
std::vector<Failure> restoredata();

// The restore of a program stopped after the restored files were switched in is finished (the
// export files and the archive made the backup's); `told` says so, or why it could not be finished.
// False when none was pending:
// the year folders a restore stopped before its switch made for backed-up years then go.
// For the start-up, after the store's recovery and before anything is read. When that recovery
// finished this restore's switch without a file a power cut lost, its box has told the seller, and
// the restore's own ("the data are the backed-up data") is not handed back.
bool finishrestore(const StoreRecovery& recovery, std::optional<Failure>& told);

// The file that holds the saved state of a record store file of \Data: what a copy made outside the
// store (the backup, the data-safe copy) reads. Throws TableFileError when a folder's changes that
// wait in the change journal cannot be written into its file.
QString savedstatefile(const QString& dataFile);

// The file copies of one run, written beside their targets and put in place together.
class StagedCopies
{
public:
    StagedCopies() = default;
    StagedCopies(const StagedCopies&) = delete;
    StagedCopies& operator=(const StagedCopies&) = delete;
    // Staged copies not put in place are removed.
    ~StagedCopies();

    // Copies `source` beside `target` now (TableFileError naming the file that failed).
    void copy(const QString& source, const QString& target);
    // Renames every staged copy over its target, then syncs their folders (TableFileError).
    void commit();
    const std::vector<std::pair<QString, QString>>& staged() const { return m_staged; }

private:
    std::vector<std::pair<QString, QString>> m_staged; // staged path, target
};

// Stages a copy of `source` as `target` in the change, made now and synced with the change's others
// before its commit point.
void stagecopy(RecordStoreTransaction& change, const QString& source, const QString& target);
// Stages a copy of every "*.dat" of \Data, as the store saved it, into `folder`.
void copystorefiles(RecordStoreTransaction& change, const QString& folder);

// The copies a backup or restore of an earlier version staged and never put in place, removed at
// the start (a backup's copies now go through the store's journal, whose recovery removes its own),
// and the empty year folders of the archive's backup; nothing in a folder that leads out of the
// application folder through a symbolic link.
void removestalebackupcopies();

// Copies a file whole and atomically (TableFileError: Unreadable for the source, Unwritable for the target).
void copyfileatomically(const QString& source, const QString& target);

// The "*.dat" files of a folder (bare names, sorted), and the names of its sub-folders.
QStringList datfilesin(const QString& folder);
QStringList subfoldersof(const QString& folder);

} // namespace bm
