/*
 * Drives backup, restore and network export through the real main window, from a menu choice to
 * the files on disk and the grid shown afterwards. The fixture puts a folder file with three sales
 * on disk before the window is made. A test then scripts the prompts it expects, starts the
 * command, and removes the live data between backup and restore, so that what returns can come
 * from nowhere but the backup. The grid of the shown folder and the application folder are shared
 * state that the commands change, so the order of steps within a test matters.
 */
#include "windowkit.h"

#include "archive/addressbackup.h"
#include "archive/ui/backupcommands.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/storekit.h"
#include "netexchange/networkexchange.h"
#include "platform/tablefile.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <map>

namespace bm::backupcommands_test {
namespace {

using test::containing;
using test::control;
using test::ScriptedDialogHost;

// The key of the folder in the tree. Its file goes by another name, Data/Current_&_Recent.dat: no
// "ST-" prefix, and underscores for the spaces.
const QString kCurrent = QStringLiteral("ST-Current & Recent");

// The assembled window showing "Current & Recent" with three sales.
class BackupCommands : public test::LoadedWindow
{
protected:
    void SetUp() override
    {
        // The path is set here because the folder file has to be in place before the base SetUp
        // makes the window that shows it.
        g().apppath = applicationfolder();
        QDir().mkpath(g().apppath + QStringLiteral("/Data"));
        Grid current;
        // The key row takes row 0, so the sales 101, 102 and 103 are rows 1, 2 and 3. The row
        // numbers in the tests count on this.
        writeDefaultKeyRow(current);
        for (const char* item : {"101", "102", "103"})
            storekit::addRecord(current, {{"Key", item}, {"Item #", item}, {"UserID", "ann"}});
        saveTableFile(g().apppath + QStringLiteral("/Data/Current_&_Recent.dat"), current);
        test::LoadedWindow::SetUp();
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    static QStringList shownItems() { return storekit::columnTexts(fromgrid(), "Item #"); }
    // Opens the Network menu with Alt+N and chooses an item by its underlined letter, as the seller
    // does from the keyboard, and waits until every prompt the host expects was shown.
    void chooseFromNetworkMenu(Qt::Key letter, ScriptedDialogHost& host)
    {
        QMenu* network = nullptr;
        for (QAction* top : window->findChild<QMenuBar*>()->actions())
            if (top->text() == QLatin1String("&Network"))
                network = top->menu();
        // A failed ASSERT leaves just this helper, not the test that called it. The prompts still
        // pending in the host are then what shows that the command never ran.
        ASSERT_NE(network, nullptr);
        QTest::keyClick(window.get(), Qt::Key_N, Qt::AltModifier);
        // The letter goes to the menu itself, so the menu must be open first. Sent too early, it
        // would not be taken as a choice in it.
        ASSERT_TRUE(test::waitFor([network] { return network->isVisible(); }, 5000));
        QTest::keyClick(network, letter);
        EXPECT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 10000));
    }
    // Chooses the menu item by mouse and waits until every prompt the host expects was shown.
    void choose(const char* key, ScriptedDialogHost& host)
    {
        chooseByMouse(key);
        EXPECT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 10000)) << key;
    }
};

// A deleted sale comes back from the backup both on disk and in the window, without the test
// opening the folder again.
TEST_F(BackupCommands, TheFileMenuBacksUpTheDataAndItsRestoreBringsBackADeletedRecord)
{
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Backup Data", containing("Overwriting Existing Backup ?"), MsgResult::Yes);
        host.expectMessage("Backup Complete", containing("Your Data is Backed Up"), MsgResult::Ok);
        choose("backdata", host);
    }
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Backup/Current_&_Recent.dat")));
    // Row 2 is item 102. Saving the folder afterwards takes the sale out of the data file too, so
    // a restore that merely reloaded the current file would still show two items.
    fromgrid().removeRows({2});
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_EQ(shownItems(), (QStringList{"101", "103"}));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Backup Data", "Overwrite Current Data Files with BackUp Data ?",
                           MsgResult::Yes);
        host.expectMessage("Restore Complete", "Backup Data Restored !", MsgResult::Ok);
        choose("restoredata", host);
    }
    EXPECT_EQ(g().currentfolderkey, kCurrent);
    // The restored files are of no use to the seller while the old rows stay in the grid: the
    // restore has to reload the shown folder as well.
    EXPECT_EQ(shownItems(), (QStringList{"101", "102", "103"}));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Restore Complete"));
}

// Both menu items are checked by one file's round trip: written by hand, packed, deleted, then
// unpacked with the same bytes.
TEST_F(BackupCommands, TheAddressInfoItemsPackAndUnpackTheAddressFiles)
{
    QDir().mkpath(g().apppath + QStringLiteral("/AddressInfo"));
    storekit::writeBytes(g().apppath + QStringLiteral("/AddressInfo/an.dat"), "Ann, 1 Elm St");
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Backup Address Info", "Backup Address Info ?", MsgResult::Yes);
        choose("backaddress", host);
    }
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Finished Backing up Address Info"));
    QFile::remove(g().apppath + QStringLiteral("/AddressInfo/an.dat"));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Address Info", "Restore Address Info ?", MsgResult::Yes);
        choose("restoreaddress", host);
    }
    EXPECT_EQ(storekit::fileBytes(g().apppath + QStringLiteral("/AddressInfo/an.dat")), QByteArray("Ann, 1 Elm St"));
}

TEST_F(BackupCommands, TheAddressFilesOfBuyersWhoseIdsHoldADotComeBackWithTheRestore)
{
    // A dot is a character of eBay user IDs, and so of the files their addresses are kept in.
    for (const char* userid : {"j.smith", ".dot", "ann"})
        ASSERT_EQ(hooks().buyers.addressmagic(QString::fromLatin1(userid), QStringLiteral("Address of ") + userid, true),
                  QStringLiteral("1"))
            << userid;
    // The files are compared as a map from name to bytes, so the order of the listing does not
    // matter, while a missing file, an extra one or changed contents would each fail the test.
    const QDir folder(g().apppath + QStringLiteral("/AddressInfo"));
    const auto addressFiles = [&folder] {
        std::map<QString, QByteArray> files;
        for (const QString& name : folder.entryList(QDir::Files))
            files[name] = storekit::fileBytes(folder.filePath(name));
        return files;
    };
    const std::map<QString, QByteArray> stored = addressFiles();
    // The expected name is the first two characters of the ID followed by ".dat": "j.smith" gives
    // "j." and so "j..dat". This makes sure that a name with two dots in a row really is among the
    // files to bring back.
    ASSERT_EQ(stored.count(QStringLiteral("j..dat")), 1u);
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Backup Address Info", containing(QString()), MsgResult::Yes);
        offerAddressBackup();
    }
    // With the listed files gone, the comparison at the end cannot pass on files that merely
    // stayed where they were.
    for (const auto& [name, bytes] : stored)
        ASSERT_TRUE(QFile::remove(folder.filePath(name))) << name.toStdString();
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Address Info", containing(QString()), MsgResult::Yes);
        offerAddressRestore();
    }
    EXPECT_EQ(addressFiles(), stored);
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Finished Restoring Address Info"));
}

// Runs setup first and the export after it, both by keyboard, and shows that an export moves
// records: they leave the folder and arrive in the network file.
TEST_F(BackupCommands, TheNetworkMenuOpenedFromTheKeyboardSetsUpAndExportsTheSelectedRecords)
{
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("networksetupform"), [](QDialog& form) {
            control<QLineEdit>(form, "Text1").clear();
            QTest::mouseClick(&control<QPushButton>(form, "Command1"), Qt::LeftButton);
            return form.result();
        });
        chooseFromNetworkMenu(Qt::Key_S, host);
    }
    EXPECT_EQ(settings().networksetupdone, 1);
    // Rows 1 and 3 are items 101 and 103. Leaving out the row between them shows that the export
    // takes the selection itself and not the range it spans.
    fromgrid().setSelectedRows({1, 3});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Export Data", "Export 2 Selected Records to Network Data?", MsgResult::Yes);
        host.expectMessage("Network Data Saved", "Network.dat file saved to Brindlemark Folder", MsgResult::Ok);
        host.expectMessage("Network Data Exported", "2 Records Exported", MsgResult::Ok);
        chooseFromNetworkMenu(Qt::Key_E, host);
    }
    EXPECT_EQ(shownItems(), QStringList{"102"});
    EXPECT_EQ(storekit::columnTexts(*storekit::readFolderFile(networkdatapath()), "Item #"),
              (QStringList{"101", "103"}));
}

} // namespace
} // namespace bm::backupcommands_test
