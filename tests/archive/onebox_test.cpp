#include "archive/archivekit.h"

#include "archive/backup.h"
#include "archive/ui/archivesetupform.h"
#include "archive/ui/backupcommands.h"
#include "core/appfolders.h"
#include "core/hooks.h"
#include "support/controls.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

// One failure, one box: the archive's and the backup's commands, started as the seller starts them,
// under a folder, a month or a backed-up file that cannot be read, show the one box that says what
// went wrong (and the question it leads to), and nothing after it.
namespace bm::archive_test {
namespace {

using test::containing;
using test::FailureGuard;
using test::OneBoxRow;
using test::ScriptedDialogHost;

class ArchiveOneBox : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        makefolders();
        // The restore a folder that cannot be read offers, as the program fills it.
        fillbackuphooks();
        saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")), *recordGrid({{"K1", "Jan-05-2024", "111"}}));
        writeMonth(monthFile("2023", "Dec"), {{"A1", "Dec-02-2023", "900"}});
        writeCompleted({{"1", "Jan-02-2024"}, {"2", "Dec-02-2023"}});
    }

    // Archive Data: 30 days and Yes to the cut-off date.
    static void archiveAskedFirst(ScriptedDialogHost& host)
    {
        host.expectDialog(QStringLiteral("archivesetupform"), [](QDialog& form) {
            test::control<QLineEdit>(form, "Text1").setText(QStringLiteral("30"));
            test::control<QPushButton>(form, "Command1").click();
            return form.result();
        });
        host.expectMessage("Confirm Archive Date", containing(QString()), MsgResult::Yes);
    }
    // The backup made once, for the restore's row.
    static void backedUp()
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Backup Data", containing(QString()), MsgResult::Yes);
        host.expectMessage("Backup Complete", containing("Your Data is Backed Up"), MsgResult::Ok);
        offerBackup(false);
    }
};

TEST_F(ArchiveOneBox, EachCommandShowsOneBoxForItsFailure)
{
    const std::vector<OneBoxRow> rows = {
        {"Archive: \"Completed\" cannot be read", {}, archiveAskedFirst,
         [] { return test::unreadable(completedFile()); }, [] { archivedata(); }, "Error Loading Data :(",
         containing("Completed.dat"),
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Restore Backup Data", "Overwrite Current Data Files with BackUp Data ?",
                                MsgResult::No);
         }},
        {"Backup: an archive month cannot be read", {},
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Backup Data", containing("Overwriting Existing Backup ?"), MsgResult::Yes);
         },
         [] { return test::unreadable(monthFile("2023", "Dec")); }, [] { EXPECT_FALSE(offerBackup(true)); },
         kBackupErrorTitle, containing("Dec_Archive.dat"), {}},
        {"Restore: a backed-up month cannot be read", backedUp,
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Restore Backup Data", containing(QString()), MsgResult::Yes);
         },
         [] { return test::unreadable(app("Backup/Archive/2023/Dec_Archive.dat")); }, [] { offerRestore(); },
         kRestoreErrorTitle, containing("Copy files from Safe folder to Data folder."), {}},
    };
    for (const OneBoxRow& row : rows)
        test::runOneBoxRow(row);
}

} // namespace
} // namespace bm::archive_test
