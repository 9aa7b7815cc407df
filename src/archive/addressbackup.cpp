/*
 * Packs the buyers' address files into one zip archive, puts them back from it, and copies the
 * record store's files to a second folder on Sundays. Each of the three jobs catches whatever its
 * steps throw and answers it as a Failure, so a caller tests the returned optional: empty means
 * there is nothing to report, which includes a job that had nothing to do. Backup and restore
 * share the archive path and one translation of exceptions; the Sunday copy goes through
 * archivefailure directly.
 */
#include "archive/addressbackup.h"

#include "archive/archivegrid.h"
#include "archive/backup.h"
#include "core/globals.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace bm {

namespace addressbackup_detail {

QString app(const QString& relative)
{
    return g().apppath + QLatin1Char('/') + relative;
}

// The number and sentence of a failed address backup or restore.
Failure failureof(const std::exception& e, const char* title)
{
    // A zip failure keeps 75, as it brings only a sentence; any other exception has its number
    // replaced by archivefailure's.
    int number = 75;
    QString description;
    if (const auto* zip = dynamic_cast<const ZipArchiveError*>(&e)) {
        description = zip->message();
    } else {
        const ArchiveFailure failure = archivefailure(e);
        number = failure.number;
        description = failure.description;
    }
    return Failure::inFailureBox(number, description, QString::fromLatin1(title));
}

} // namespace addressbackup_detail

namespace abd = addressbackup_detail;

QString addressbackuppath()
{
    return abd::app(QStringLiteral("Backup/AddressInfo/address_backup.dat"));
}

bool isaddressfilename(const QString& name)
{
    // A buyer's file is named by at most two characters made safe (a few escaped characters make
    // it longer), a name index by one. A dot is one of those characters ("j.smith" keeps "j..dat"):
    // the bare-name check already refuses "." and "..".
    static const QRegularExpression form(QStringLiteral("^[^/\\\\:]{1,8}(\\.dat|_name\\.idx)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Both tests must pass. "j..dat" fits the form as the two characters "j." followed by ".dat",
    // while "sub/j.dat" fails it because a slash is not among the allowed characters.
    return isSafeMemberName(name) && form.match(name).hasMatch();
}

std::optional<Failure> backupaddressinfo()
{
    windowstate().status.setText(QStringLiteral("Backing up Address Info..."));
    // Lets the event loop show the status text before the file work below holds up this thread.
    doevents();
    const QString folder = abd::app(QStringLiteral("AddressInfo"));
    try {
        // Hidden files are listed too, as QDir leaves them out unless asked.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (!files.isEmpty()) {
            ZipArchive archive(addressbackuppath());
            for (const QString& name : files)
                archive.add(folder + QLatin1Char('/') + name);
            archive.save();
        }
    } catch (const std::exception& e) {
        windowstate().status.setText(QStringLiteral("Address Info Not Backed Up"));
        return abd::failureof(e, kAddressBackupErrorTitle);
    }
    windowstate().status.setText(QStringLiteral("Finished Backing up Address Info"));
    return std::nullopt;
}

std::optional<Failure> restoreaddressinfo()
{
    windowstate().status.setText(QStringLiteral("Restoring Address Info..."));
    doevents();
    if (!QFileInfo::exists(addressbackuppath()))
        return std::nullopt;
    const QString folder = abd::app(QStringLiteral("AddressInfo"));
    int skipped = 0;
    try {
        // Opening reads and checks the whole archive: a damaged one restores nothing.
        const ZipArchive archive(addressbackuppath());
        for (const QString& member : archive.members()) {
            // The name comes from the archive, so it is checked before it becomes a file name in
            // the folder.
            if (isaddressfilename(member))
                archive.extractInto(member, folder);
            else
                ++skipped;
        }
    } catch (const std::exception& e) {
        windowstate().status.setText(QStringLiteral("Address Info Not Restored"));
        return abd::failureof(e, kAddressRestoreErrorTitle);
    }
    QString done = QStringLiteral("Finished Restoring Address Info");
    // One skipped member reads "(1 archive member that is no address file skipped)", two read "(2
    // archive members that are no address file skipped)".
    if (skipped > 0)
        done += QStringLiteral(" (%1 archive member%2 that %3 no address file skipped)")
                    .arg(skipped)
                    .arg(skipped == 1 ? QString() : QStringLiteral("s"))
                    .arg(skipped == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    windowstate().status.setText(done);
    return std::nullopt;
}

std::optional<Failure> datasafebackup()
{
    if (clock().today().dayOfWeek() != Qt::Sunday)
        return std::nullopt;
    // Asked after the weekday, so a failed load on a Monday is not reported here.
    if (g().folderloadfailed)
        return Failure::inMessageBox(QStringLiteral("A data file failed to load while Brindlemark ran, so today's automatic "
                                                    "backup to the Data Safe was not made: the copies in the Safe folder "
                                                    "stay as they were."),
                                     QString::fromLatin1(kDataSafeSkippedTitle), MsgIcon::Exclamation);
    windowstate().status.setText(QStringLiteral("Automatic Backup to Data Safe..."));
    try {
        const QString safe = abd::app(QStringLiteral("Safe"));
        // A missing folder is thrown as a TableFileError so that the catch below gives it a number
        // and description like any failed copy.
        if (!QFileInfo(safe).isDir())
            throw TableFileError(TableFileError::Kind::Unwritable, safe, QStringLiteral("the folder is missing"));
        RecordStoreTransaction change(QStringLiteral("copying the data to the Data Safe"));
        copystorefiles(change, safe);
        // Reached only when copystorefiles has returned; an exception from it goes past the
        // commit.
        change.commit();
    } catch (const std::exception& e) {
        const ArchiveFailure failure = archivefailure(e);
        return Failure::inErrorBox(failure.number, failure.description, QString::fromLatin1(kDataSafeErrorTitle));
    }
    return std::nullopt;
}

} // namespace bm
