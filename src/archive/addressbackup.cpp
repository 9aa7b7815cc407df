#include "archive/addressbackup.h"

#include "archive/archivegrid.h"
#include "archive/backup.h"
#include "core/globals.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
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

bool asked(const QString& text, const QString& title)
{
    return dialogs().message(text, title, MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes;
}

// The number and sentence of a failed address backup or restore.
void tellfailure(const std::exception& e, const char* title)
{
    int number = 75;
    QString description;
    if (const auto* zip = dynamic_cast<const ZipArchiveError*>(&e)) {
        description = zip->message();
    } else {
        const ArchiveFailure failure = archivefailure(e);
        number = failure.number;
        description = failure.description;
    }
    showFailureBox(number, description, QString::fromLatin1(title));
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
    return isSafeMemberName(name) && form.match(name).hasMatch();
}

void backupaddressinfo()
{
    if (!abd::asked(QStringLiteral("Backup Address Info ?"), QStringLiteral("Confirm Backup Address Info")))
        return;
    windowstate().status.setText(QStringLiteral("Backing up Address Info..."));
    doevents();
    const QString folder = abd::app(QStringLiteral("AddressInfo"));
    try {
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        if (!files.isEmpty()) {
            ZipArchive archive(addressbackuppath());
            for (const QString& name : files)
                archive.add(folder + QLatin1Char('/') + name);
            archive.save();
        }
    } catch (const std::exception& e) {
        windowstate().status.setText(QStringLiteral("Address Info Not Backed Up"));
        abd::tellfailure(e, kAddressBackupErrorTitle);
        return;
    }
    windowstate().status.setText(QStringLiteral("Finished Backing up Address Info"));
}

void restoreaddressinfo()
{
    if (!abd::asked(QStringLiteral("Restore Address Info ?"), QStringLiteral("Confirm Restore Address Info")))
        return;
    windowstate().status.setText(QStringLiteral("Restoring Address Info..."));
    doevents();
    if (!QFileInfo::exists(addressbackuppath()))
        return;
    const QString folder = abd::app(QStringLiteral("AddressInfo"));
    int skipped = 0;
    try {
        // Opening reads and checks the whole archive: a damaged one restores nothing.
        const ZipArchive archive(addressbackuppath());
        for (const QString& member : archive.members()) {
            if (isaddressfilename(member))
                archive.extractInto(member, folder);
            else
                ++skipped;
        }
    } catch (const std::exception& e) {
        windowstate().status.setText(QStringLiteral("Address Info Not Restored"));
        abd::tellfailure(e, kAddressRestoreErrorTitle);
        return;
    }
    QString done = QStringLiteral("Finished Restoring Address Info");
    if (skipped > 0)
        done += QStringLiteral(" (%1 archive member%2 that %3 no address file skipped)")
                    .arg(skipped)
                    .arg(skipped == 1 ? QString() : QStringLiteral("s"))
                    .arg(skipped == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    windowstate().status.setText(done);
}

void datasafebackup()
{
    if (clock().today().dayOfWeek() != Qt::Sunday)
        return;
    if (g().folderloadfailed) {
        dialogs().message(QStringLiteral("A data file failed to load while Brindlemark ran, so today's automatic "
                                         "backup to the Data Safe was not made: the copies in the Safe folder "
                                         "stay as they were."),
                          QString::fromLatin1(kDataSafeSkippedTitle), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    windowstate().status.setText(QStringLiteral("Automatic Backup to Data Safe..."));
    try {
        const QString safe = abd::app(QStringLiteral("Safe"));
        if (!QFileInfo(safe).isDir())
            throw TableFileError(TableFileError::Kind::Unwritable, safe, QStringLiteral("the folder is missing"));
        RecordStoreTransaction change(QStringLiteral("copying the data to the Data Safe"));
        copystorefiles(change, safe);
        change.commit();
    } catch (const std::exception& e) {
        const ArchiveFailure failure = archivefailure(e);
        showErrorBox(failure.number, failure.description, QString::fromLatin1(kDataSafeErrorTitle));
    }
}

} // namespace bm
