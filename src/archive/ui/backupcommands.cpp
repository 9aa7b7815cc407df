/*
 * Stands between the seller and the backup and restore work: the questions are put here, and the
 * work hands back what to tell instead of showing it, so its boxes open after it has ended. The
 * two address commands share one ask-run-show path, while the Data Safe copy runs without a
 * question.
 */
#include "archive/ui/backupcommands.h"

#include "archive/addressbackup.h"
#include "archive/backup.h"
#include "core/hooks.h"
#include "dialogs/failurebox.h"
#include "platform/dialogs.h"

#include <functional>

namespace bm {

bool offerBackup(bool atShutdown)
{
    const MsgResult answer = dialogs().message(
        QStringLiteral("Backup Current Data Files Overwriting Existing Backup ?\r\n\r\n\r\n"
                       "If there is Any Problem with the Current Data then Answer No.\r\n"
                       "Otherwise it is a Great Idea to Backup Data Every Day !"),
        QStringLiteral("Confirm Backup Data"), MsgButtons::YesNoCancel, MsgIcon::Question);
    // At shut-down, No lets the caller go on without a backup; Cancel gives false, as does every
    // answer from the menu.
    if (answer == MsgResult::No)
        return atShutdown;
    if (answer != MsgResult::Yes)
        return false;
    const BackupOutcome outcome = backupdata();
    // Shown after a good backup too, as told then carries the success text.
    showFailure(outcome.told);
    return outcome.backedUp && atShutdown;
}

void offerRestore()
{
    if (dialogs().message(QStringLiteral("Overwrite Current Data Files with BackUp Data ?"),
                          QStringLiteral("Confirm Restore Backup Data"), MsgButtons::YesNo, MsgIcon::Question,
                          kNoByDefault)
        != MsgResult::Yes)
        return;
    showFailures(restoredata());
}

namespace backupcommands_detail {

// `work` after the seller's Yes to `question`, and what it answered shown.
void afterYes(const QString& question, const QString& title, const std::function<std::optional<Failure>()>& work)
{
    if (dialogs().message(question, title, MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;
    if (const std::optional<Failure> told = work())
        showFailure(*told);
}

} // namespace backupcommands_detail

void offerAddressBackup()
{
    backupcommands_detail::afterYes(QStringLiteral("Backup Address Info ?"), QStringLiteral("Confirm Backup Address Info"),
                                    backupaddressinfo);
}

void offerAddressRestore()
{
    backupcommands_detail::afterYes(QStringLiteral("Restore Address Info ?"), QStringLiteral("Confirm Restore Address Info"),
                                    restoreaddressinfo);
}

void backUpToDataSafe()
{
    if (const std::optional<Failure> told = datasafebackup())
        showFailure(*told);
}

void fillbackuphooks()
{
    // The hook gets the asking command, not restoredata itself, so a restore started through it
    // still needs the seller's Yes.
    hooks().archive.restoredata.fill([] { offerRestore(); });
}

} // namespace bm
