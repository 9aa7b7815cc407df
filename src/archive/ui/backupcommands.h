#pragma once

namespace bm {

// The backup's and the restore's commands: each asks the seller first, runs the work (backup.h) and
// shows what it handed back.

// The menu's backup and the offer at shut-down ("Backup Current Data Files Overwriting Existing
// Backup ?", Yes, No or Cancel). Answers true only at shut-down after a backup that ended well or No.
bool offerBackup(bool atShutdown);
// The menu's restore, and the restore a folder that could not be read offers ("Overwrite Current
// Data Files with BackUp Data ?", No by default).
void offerRestore();
// The menu's address backup and restore ("Backup Address Info ?", "Restore Address Info ?").
void offerAddressBackup();
void offerAddressRestore();
// The shut-down's copy to the Data Safe on a Sunday (datasafebackup), what it answers shown.
void backUpToDataSafe();
// Fills the backups' hook: restoredata, which a damaged folder's load offers.
void fillbackuphooks();

} // namespace bm
