#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>

namespace bm {

inline constexpr const char* kAddressBackupErrorTitle = "Error Backing Up Address Info";
inline constexpr const char* kAddressRestoreErrorTitle = "Error Restoring Address Info";
inline constexpr const char* kDataSafeErrorTitle = "Error Backing Up to Data Safe. Shutdown and Reboot!";
inline constexpr const char* kDataSafeSkippedTitle = "Data Safe Copy Skipped";

// \Backup\AddressInfo\address_backup.dat, a zip archive of the buyers' address files.
QString addressbackuppath();

// Whether a member of the address backup names an address file: a bare file name of the form the
// buyer files use (a buyer's "<key>.dat" or a name index "<c>_name.idx"), nothing with a folder,
// a drive letter or a back slash in it.
bool isaddressfilename(const QString& name);

// Adds every file of \AddressInfo to the address backup (run after the seller's Yes,
// ui/backupcommands.h); members of files deleted since stay. An empty \AddressInfo leaves the archive
// as it was. Answers why the backup failed.
std::optional<Failure> backupaddressinfo();
// Extracts every member of the address backup that names an address file into \AddressInfo (run
// after the seller's Yes); any other member is skipped and counted in the status line. Answers why
// the restore failed.
std::optional<Failure> restoreaddressinfo();

// On a Sunday, copies every \Data\*.dat into \Safe; other days nothing. Not made in a run where a
// folder file failed to load (the Safe copies are the last good ones), and the answer says so; a
// copy that failed is answered too.
std::optional<Failure> datasafebackup();

} // namespace bm
