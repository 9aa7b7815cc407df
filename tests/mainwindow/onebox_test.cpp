#include "mainwindow/windowkit.h"

#include "support/onebox.h"

#include "archive/archivegrid.h"
#include "archive/archivetree.h"
#include "archive/archiveview.h"
#include "archive/addressbackup.h"
#include "archive/backup.h"
#include "buyers/mailroutes.h"
#include "core/appfolders.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "mainwindow/bookmarks.h"
#include "mainwindow/demoseller.h"
#include "mainwindow/folderswitch.h"
#include "mainwindow/menucommands.h"
#include "mainwindow/recordcommands.h"
#include "mainwindow/settingssave.h"
#include "mainwindow/treebinder.h"
#include "mainwindow/treecommands.h"
#include "paypal/paymentjournal.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "sim/server.h"
#include "support/desktopopener.h"
#include "web/refreshdriver.h"
#include "web/siteaddresses.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One failure, one box: the main window's commands on the shown folder's records (a drop on a
// status folder, Delete), under a key that cannot be issued, a record the target cannot take, or a
// disk that refuses the save, show the one box that says what happened, and nothing after it.
namespace bm::mainwindow_onebox_test {
namespace {

using test::containing;
using test::FailureGuard;
using test::LoadedWindow;
using test::OneBoxRow;
using test::ScriptedDialogHost;

class RecordCommandsOneBox : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        shown = g().currentfolderkey;
        const QStringList folders = statusfoldernodekeys();
        ASSERT_GE(folders.size(), 3);
        target = folders[1];
        other = folders[2];
        ASSERT_NE(target, shown);
        ASSERT_NE(other, shown);
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        tree = window->findChild<QTreeWidget*>(QStringLiteral("treeview"));
        ASSERT_NE(tree, nullptr);
        tree->expandAll();
    }

    // A right press on the target's node: the selected records move there.
    void pressOnTarget()
    {
        QTreeWidgetItem* item = window->treeBinder().item(target);
        ASSERT_NE(item, nullptr);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, at);
    }

    // Three records in the shown folder, on disk, the second one selected.
    void threeRecords()
    {
        fromgrid().setRows(1);
        for (int i = 1; i <= 3; ++i) {
            fromgrid().setRows(i + 1);
            fromgrid().setText(i, col::Key, QString::number(i));
            fromgrid().setText(i, col::ItemNumber, QString::number(1000 + i));
        }
        ASSERT_TRUE(savefolder(shown));
        fromgrid().setSelectedRows({2});
    }
    // A folder file holding one record, `key` of item `item`; a key row without `missing` when given.
    static void writeFolder(const QString& folderKey, const QString& key, const QString& item,
                            const QString& missing = QString())
    {
        Grid folder;
        writeDefaultKeyRow(folder);
        if (!missing.isEmpty())
            folder.removeCol(folder.ColIndex(missing));
        folder.setColKeysFromRow0();
        folder.setRows(2);
        folder.setText(1, col::Key, key);
        folder.setText(1, col::ItemNumber, item);
        saveTableFile(folderfilepath(folderKey), folder);
    }
    std::function<void(ScriptedDialogHost&)> confirmsMove() const
    {
        const QString question = QStringLiteral("Update Selected Items to \"") + statusnameofkey(target) + QStringLiteral("\" ?");
        return [question](ScriptedDialogHost& host) { host.expectMessage("Confirm Status Update", question, MsgResult::Yes); };
    }

    std::vector<OneBoxRow> rows()
    {
        const auto drop = [this] { pressOnTarget(); };
        const auto none = [] { return FailureGuard(); };
        return {
            {"a move needs a new key and the key counter cannot be rebuilt",
             [this] {
                 threeRecords();
                 writeFolder(target, QStringLiteral("2"), QStringLiteral("another sale"));   // its key is taken there
                 writeFolder(other, QStringLiteral("7"), QStringLiteral("1007"));
                 writeFileAtomically(g().apppath + QStringLiteral("/Data/Index.dat"), QByteArray("x"));
             },
             confirmsMove(), [this] { return test::unreadable(folderfilepath(other)); }, drop, "Critical Error",
             containing(QStringLiteral("Cannot Find Keynumber ! Reboot ! No record key can be issued")), {}},
            {"a record the target folder cannot take",
             [this] {
                 threeRecords();
                 writeFolder(target, QStringLiteral("9"), QStringLiteral("1009"), QStringLiteral("Manually Added"));
             },
             confirmsMove(), none, drop, "Error Transfering Data. Transfer Incomplete",
             containing(QStringLiteral("Item # 1002 (record 2) could not be copied and stays in")), {}},
            {"a move whose folders cannot be written",
             [this] {
                 threeRecords();
                 writeFolder(target, QStringLiteral("9"), QStringLiteral("1009"));
             },
             confirmsMove(),
             [] { return test::failingSaves(SaveStep::Write); }, drop, "Error Saving Data", test::TextMatch(), {}},
            {"a deletion whose folder cannot be written", [this] { threeRecords(); },
             [](ScriptedDialogHost& host) {
                 host.expectMessage("Confirm Delete Selected Database Records", "Delete Selected Records ?",
                                    MsgResult::Yes);
             },
             [] { return test::failingSaves(SaveStep::Write); }, [] { deleteselectedrecords(); }, "Error Saving Data",
             test::TextMatch(), {}},
        };
    }

    QString shown;
    QString target;
    QString other;
    QTreeWidget* tree = nullptr;
};

TEST_F(RecordCommandsOneBox, EachFailureOfAMoveOrADeletionShowsOneBox)
{
    for (const OneBoxRow& row : rows()) {
        test::runOneBoxRow(row);
        // Nothing moved or went: the shown folder's file still holds its three records.
        Grid file;
        file.LoadGrid(folderfilepath(shown));
        EXPECT_EQ(file.Rows(), 4) << row.name;
    }
}

// "Current & Recent" shown with record 1 of item 1001, on disk.
void oneSavedRecord()
{
    fromgrid().setRows(2);
    fromgrid().setText(1, col::Key, QStringLiteral("1"));
    fromgrid().setText(1, col::ItemNumber, QStringLiteral("1001"));
    ASSERT_TRUE(savefolder(QStringLiteral("ST-Current & Recent")));
}

// Undo Last Refresh after a refresh that added a record to "Current & Recent", under a disk that
// takes nothing or an undo copy that cannot be read: one box, and no file restored.
class UndoRefreshOneBox : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        oneSavedRecord();
        std::optional<Failure> told;
        ASSERT_TRUE(backupbeforerefresh(told));
        ASSERT_FALSE(told) << told->text.toStdString();
        // The refresh's record.
        fromgrid().setRows(3);
        fromgrid().setText(2, col::Key, QStringLiteral("2"));
        fromgrid().setText(2, col::ItemNumber, QStringLiteral("1002"));
        ASSERT_TRUE(savefolder(kCurrent));
    }
    // Another folder shown, with a record typed into it that its file does not hold yet.
    static void otherFolderEdited()
    {
        const QString other = statusfoldernodekeys().value(1);
        ASSERT_NE(other, kCurrent);
        ASSERT_TRUE(showfolder(other));
        fromgrid().setRows(fromgrid().Rows() + 1);
        fromgrid().setText(fromgrid().Rows() - 1, col::ItemNumber, QStringLiteral("3003"));
    }

    std::vector<OneBoxRow> rows()
    {
        const auto undo = [this] { chooseByMouse("undoit"); };
        const auto confirm = [](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Undo Refresh", "Restore Data to Prior to last Refresh?", MsgResult::Yes);
        };
        const auto fullDisk = [] { return test::failingSaves(SaveStep::Write); };
        return {
            {"another folder shown, and the disk takes nothing", otherFolderEdited, confirm, fullDisk, undo,
             "Error Saving Data", test::TextMatch(), {}},
            {"\"Current & Recent\" shown, and the disk takes nothing", {}, confirm, fullDisk, undo,
             "Error Undoing Refresh", containing(QStringLiteral("No file was restored.")), {}},
            {"the undo copy of \"Current & Recent\" cannot be read", {}, confirm,
             [] { return test::unreadable(g().apppath + QStringLiteral("/Data/undocurrent.dat")); }, undo,
             "Error Undoing Refresh", containing(QStringLiteral("Permission denied")), {}},
        };
    }

    static inline const QString kCurrent = QStringLiteral("ST-Current & Recent");
};

TEST_F(UndoRefreshOneBox, EachFailureOfTheUndoShowsOneBoxAndRestoresNothing)
{
    const std::vector<OneBoxRow> table = rows();
    for (const OneBoxRow& row : table) {
        if (g().currentfolderkey != kCurrent)
            ASSERT_TRUE(showfolder(kCurrent));
        test::runOneBoxRow(row);
        Grid file;
        file.LoadGrid(folderfilepath(kCurrent));
        EXPECT_EQ(file.Rows(), 3) << row.name;
    }
}

// The program's start after a run that stopped with what it owed the folders written down, and
// "Current & Recent" now unreadable: the recovery meets the folder first, and the box for it is the
// one box; the folder shown next is the same file, not told again.
class StartOneBox : public LoadedWindow
{
protected:
    // Record 1 in "Current & Recent", then the program stopped.
    void stoppedWith(const std::function<void()>& leftOver)
    {
        oneSavedRecord();
        const QString app = g().apppath;
        close();
        g().apppath = app;   // as the next start finds it, for the files written meanwhile
        leftOver();
    }
    static void paymentRecorded()
    {
        RecordChange paid;
        paid.from = paid.to = kCurrent;
        paid.key = QStringLiteral("1");
        paid.item = QStringLiteral("1001");
        paid.cells = {{QStringLiteral("Paid Date"), QStringLiteral("Mar-04-2026")}};
        appendpaymentjournal({QStringLiteral("5TY12345AB"), {paid}, {}});
        syncpaymentjournal();
    }
    // A file unreadable at the start stays so until the start is over, boxes or not: every step that
    // reads it meets it.
    test::FailureGuard unreadableThroughTheStart(const QString& folderKey)
    {
        unreadableFile = test::unreadable(folderfilepath(folderKey));
        return test::FailureGuard();
    }
    void start()
    {
        window = std::make_unique<mainform>();
        EXPECT_TRUE(window->Form_Load());
        unreadableFile.reset();
    }

    std::vector<OneBoxRow> rows()
    {
        const auto refuseRestore = [](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Restore Backup Data", "Overwrite Current Data Files with BackUp Data ?",
                               MsgResult::No);
        };
        return {
            {"a payment run's journal left and \"Current & Recent\" unreadable",
             [this] { stoppedWith(paymentRecorded); }, {}, [this] { return unreadableThroughTheStart(kCurrent); },
             [this] { start(); }, "Error Loading Data :(", containing(QStringLiteral("Permission denied")),
             refuseRestore},
        };
    }

    static inline const QString kCurrent = QStringLiteral("ST-Current & Recent");
    test::FailureGuard unreadableFile;
};

TEST_F(StartOneBox, AFolderTheRecoveryCannotReadIsToldOnceAtTheStart)
{
    for (const OneBoxRow& row : rows()) {
        test::runOneBoxRow(row);
        // What the stopped run owed stays for the next start.
        EXPECT_TRUE(QFileInfo::exists(paymentjournalpath())) << row.name;
    }
}

TEST_F(StartOneBox, AStoreWinnersListThatCannotBeReadIsToldOnceAtTheStart)
{
    const QString list = QStringLiteral("/Data/storewin.dat");
    test::runOneBoxRow({"the store winners list cannot be read",
                        [this, list] {
                            stoppedWith([list] { writeFileAtomically(g().apppath + list, QByteArray("1001\r\n")); });
                        },
                        {}, [list] { return test::unreadable(g().apppath + list); }, [this] { start(); },
                        "Error Loading Store Winners", containing(QStringLiteral("Permission denied")), {}});
}

// The window's own one-step commands: a folder chosen in the tree or a search over all folders
// meeting a folder file that cannot be read, and a bookmark deleted onto a disk that takes nothing.
class WindowCommandsOneBox : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        first = g().currentfolderkey;
        other = statusfoldernodekeys().value(1);
        ASSERT_NE(other, first);
        Grid folder;
        writeDefaultKeyRow(folder);
        folder.setColKeysFromRow0();
        folder.setRows(2);
        folder.setText(1, col::Key, QStringLiteral("5"));
        folder.setText(1, col::ItemNumber, QStringLiteral("1005"));
        saveTableFile(folderfilepath(other), folder);
    }

    std::vector<OneBoxRow> rows()
    {
        const QString bookmark = defaultbookmarks()[0].first;
        const QString deleteQuestion =
            QStringLiteral("Delete ") + windowstate().tree.caption(bookmark) + QStringLiteral(" Bookmark ?");
        // A folder that could not be loaded offers the backup's copy; the seller keeps what is there.
        const auto refuseRestore = [](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Restore Backup Data", "Overwrite Current Data Files with BackUp Data ?",
                               MsgResult::No);
        };
        const auto fullDisk = [] { return test::failingSaves(SaveStep::Write); };
        return {
            {"a folder chosen in the tree whose file cannot be read", {}, {},
             [this] { return test::unreadable(folderfilepath(other)); }, [this] { treeview_NodeClick(other); },
             "Error Loading Data :(", containing(QStringLiteral("Permission denied")), refuseRestore},
            {"a search over all folders, one of which cannot be read",
             [this] {
                 ASSERT_TRUE(showfolder(first));
                 settings().searchallfolders = 1;
                 settings().keepsearchopen = 0;
             },
             [](ScriptedDialogHost& host) {
                 host.expectDialog("searchform", [](QDialog& d) {
                     test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("lamp"));
                     test::control<QComboBox>(d, "Combo1").setCurrentText(QStringLiteral("Description"));
                     test::control<QPushButton>(d, "Command1").click();
                     return d.result();
                 });
             },
             [this] { return test::unreadable(folderfilepath(other)); },
             [this] { window->commandsBinder().toolbarAction(QStringLiteral("Search"))->trigger(); },
             "Error Loading Data :(", containing(QStringLiteral("Permission denied")), refuseRestore},
            {"a bookmark deleted and the disk takes nothing", [bookmark] { windowstate().tree.select(bookmark); },
             [deleteQuestion](ScriptedDialogHost& host) {
                 host.expectMessage("Confirm Bookmark Delete", deleteQuestion, MsgResult::Yes);
             },
             fullDisk, [] { deleteselected(); }, "Error Saving Bookmark Changes. Resetting",
             containing(QStringLiteral("Error #75")), {}},
            // Told, and handed to no program that could only show nothing.
            {"the mail log viewed cannot be read",
             [] { writeFileAtomically(emaillogpath(), "Mar-01-2024 10:00:00  ann  Your invoice\r\n"); }, {},
             [] { return test::unreadable(emaillogpath()); },
             [] {
                 test::openedUrls().clear();
                 viewemaillog_Click();
                 EXPECT_TRUE(test::openedUrls().empty()) << "the log went to no program";
             },
             "Error Reading eBay Mail Log", containing(QStringLiteral("Permission denied")), {}},
            // The folder that failed to load holds nothing: the backup after it does not tell the
            // same unreadable file again as a folder it cannot save.
            {"a folder whose file cannot be read chosen in the tree, then Back Up Data",
             [this] { ASSERT_TRUE(showfolder(first)); }, {},
             [this] { return test::unreadable(folderfilepath(other)); },
             [this] {
                 treeview_NodeClick(other);
                 backdata_Click();
             },
             "Error Loading Data :(", containing(QStringLiteral("Permission denied")),
             [refuseRestore](ScriptedDialogHost& host) {
                 refuseRestore(host);
                 test::expectBackupQuestion(host);
             }},
        };
    }

    QString first;
    QString other;
};

TEST_F(WindowCommandsOneBox, EachFailureOfAWindowCommandShowsOneBox)
{
    for (const OneBoxRow& row : rows())
        test::runOneBoxRow(row);
}

// A month under "Archives", 2024's January with two records: chosen in the tree while its file
// cannot be read, or its records deleted with the tree's Delete onto a disk that takes nothing.
class ArchiveMonthOneBox : public LoadedWindow
{
protected:
    void SetUp() override
    {
        g().apppath = applicationfolder();
        Grid month;
        initarchivegrid(month);
        month.setRows(3);
        for (int r = 1; r <= 2; ++r)
            month.setText(r, QStringLiteral("Key"), QStringLiteral("j") + QString::number(r));
        QDir().mkpath(QFileInfo(monthPath()).path());
        saveTableFile(monthPath(), month);
        LoadedWindow::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(windowstate().tree.contains(kMonth));
    }
    static QString monthPath() { return archivemonthpath(QStringLiteral("2024"), QStringLiteral("Jan_Archive.dat")); }

    static std::vector<OneBoxRow> rows()
    {
        return {
            {"a month whose file cannot be read", {}, {}, [] { return test::unreadable(monthPath()); },
             [] { treeview_NodeClick(kMonth); }, "Error Loading Archive Data",
             containing(QStringLiteral("Permission denied")), {}},
            {"a month's record deleted and the disk takes nothing",
             [] {
                 treeview_NodeClick(kMonth);
                 ASSERT_EQ(shownarchivefile(), monthPath());
                 archivegrid().setSelectedRows({1});
             },
             [](ScriptedDialogHost& host) {
                 host.expectMessage("Confirm Delete Records", "Delete Selected Archive Records ?", MsgResult::Yes);
             },
             [] { return test::failingSaves(SaveStep::Write); }, [] { deleteselected(); },
             "Error Deleting Archive Records", containing(QStringLiteral("The records stay in the month file.")), {}},
        };
    }

    static inline const QString kMonth = QStringLiteral("ARC-2024|Jan_Archive.dat");
};

TEST_F(ArchiveMonthOneBox, EachFailureOfAMonthsCommandShowsOneBoxAndTheFileKeepsItsRecords)
{
    for (const OneBoxRow& row : rows()) {
        test::runOneBoxRow(row);
        Grid file;
        file.LoadGrid(monthPath());
        EXPECT_EQ(file.Rows(), 3) << row.name;
    }
}

// The window closed as the seller does, with nothing left unsaved but what the row changes: the
// steps of the close that meet a refusing disk each tell it once, and the close goes on.
class ExitOneBox : public LoadedWindow
{
protected:
    // A Sunday: the close copies the data into the Data Safe.
    void SetUp() override
    {
        clock().setNow(QDateTime(QDate(2026, 1, 4), QTime(18, 0)));
        LoadedWindow::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The closed window's run forgotten and the program started again on its folder.
    void startAgain()
    {
        forgetRun();
        startWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::vector<OneBoxRow> rows()
    {
        const auto fullDisk = [] { return test::failingSaves(SaveStep::Write); };
        const auto closeWindow = [this] { EXPECT_TRUE(window->close()); };
        const auto noBackup = [](ScriptedDialogHost& host) { test::expectBackupQuestion(host); };
        return {
            {"a changed setting", [] { settings().ebayvarsstamp = QStringLiteral("Mar-04-2026 08:00:00"); }, {},
             fullDisk, closeWindow, "Error Saving Config File", test::TextMatch(), noBackup},
            // The settings on disk already: the copy is the close's first write.
            {"the copy into the Data Safe", [] { saveSettings(); }, {}, fullDisk, closeWindow, kDataSafeErrorTitle,
             test::TextMatch(), noBackup},
        };
    }
};

TEST_F(ExitOneBox, EachSaveOfTheCloseThatTheDiskRefusesShowsOneBox)
{
    for (const OneBoxRow& row : rows()) {
        test::runOneBoxRow(row);
        startAgain();
    }
}

// ---- Stop, Back Up Data, the help pages, and the start's bookmarks and pictures ----

// Stop pressed while a refresh reads the seller's list, the disk full from then on: the refresh
// ends through its closing steps, and the save they meet refused is told once.
class StopOneBox : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        ASSERT_TRUE(site.start());
        test::pointAtDemoSeller(site);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        setYieldProbe({});
        disk.reset();
        window.reset();
        site.stop();
        setSiteAddressesForTests(WebSites{});
        LoadedWindow::TearDown();
    }
    void clickButton(const QString& key) const
    {
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        ASSERT_NE(bar, nullptr);
        QWidget* button = bar->widgetForAction(window->commandsBinder().toolbarAction(key));
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Refresh Data clicked, and Stop clicked in the refresh's yield once it has taken records.
    void refreshThenStop()
    {
        bool stopped = false;
        setYieldProbe([this, &stopped] {
            if (stopped || !refreshrunning()
                || !windowstate().status.text().endsWith(QLatin1String("Auctions Processed")))
                return;
            stopped = true;
            disk = test::failingSaves(SaveStep::Write);
            clickButton(commandkeys::Stop);
        });
        clickButton(commandkeys::RefreshData);
        setYieldProbe({});
        disk.reset();
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(refreshrunning());
    }

    sim::Server site;
    FailureGuard disk;   // the full disk armed at Stop, in force until the command ends
};

TEST_F(StopOneBox, StopDuringARefreshOnAFullDiskShowsOneBox)
{
    test::runOneBoxRow({"Stop while the seller's list is read, the disk full from then on", {}, {},
                        [] { return FailureGuard(); }, [this] { refreshThenStop(); }, "Error Saving Data",
                        test::TextMatch(), {}, true});
}

// Refresh Data clicked over another folder on a disk full from the start: the shown folder's save
// refuses, so the refresh reads nothing, and its closing steps meet the same full disk.
TEST_F(StopOneBox, ARefreshOverAnotherFolderOnAFullDiskShowsOneBox)
{
    const QString other = statusfoldernodekeys().value(1);
    ASSERT_NE(other, g().currentfolderkey);
    treeview_NodeClick(other);
    ASSERT_EQ(g().currentfolderkey, other);
    test::runOneBoxRow({"Refresh Data over another folder, the disk full from the start", {}, {},
                        [] { return test::failingSaves(SaveStep::Write); },
                        [this] { clickButton(commandkeys::RefreshData); }, "Error Saving Data", test::TextMatch(), {},
                        true});
    EXPECT_FALSE(refreshrunning());
}

// Refresh Data clicked over Current & Recent on a disk full from the start: the undo copies, each
// new sale's record key and the closing saves all meet the same full disk, which is one failure.
TEST_F(StopOneBox, ARefreshOverCurrentAndRecentOnAFullDiskShowsOneBox)
{
    ASSERT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
    test::runOneBoxRow({"Refresh Data over Current & Recent, the disk full from the start", {}, {},
                        [] { return test::failingSaves(SaveStep::Write); },
                        [this] { clickButton(commandkeys::RefreshData); }, "Error Backing Up Data",
                        containing(QStringLiteral("No space left on device")), {}, true});
    EXPECT_FALSE(refreshrunning());
}

// Back Up Data from the File menu, on a disk that refuses the shown folder's save or the backup's
// copies, or over another folder's file the backup cannot read: one box. A refused save ends the command:
// a backup then would hold the folder without the change the seller just heard was not saved.
class BackupMenuOneBox : public WindowCommandsOneBox
{
protected:
    void SetUp() override
    {
        WindowCommandsOneBox::SetUp();
        oneSavedRecord();
    }
    void TearDown() override
    {
        disk.reset();
        WindowCommandsOneBox::TearDown();
    }
    // The backup's question, answered Yes; the disk fills as the backup starts when `thenFull`.
    std::function<void(ScriptedDialogHost&)> backupAnsweredYes(bool thenFull)
    {
        return [this, thenFull](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")),
                               MsgResult::Yes)
                .whenShown([this, thenFull] {
                    if (thenFull)
                        disk = test::failingSaves(SaveStep::Write);
                });
        };
    }

    std::vector<OneBoxRow> rows()
    {
        const auto backUp = [this] {
            chooseByMouse("backdata");
            disk.reset();
        };
        const auto none = [] { return FailureGuard(); };
        return {
            {"a change to the shown folder, and the disk takes nothing",
             [] { fromgrid().setText(1, col::ItemNumber, QStringLiteral("2002")); }, {},
             [] { return test::failingSaves(SaveStep::Write); }, backUp, "Error Saving Data", test::TextMatch(),
             {}, true},
            {"the disk fills as the backup copies", {}, backupAnsweredYes(true), none, backUp, kBackupErrorTitle,
             containing(QStringLiteral("No space left on device")), {}, true},
            {"a folder file the backup cannot read", {}, backupAnsweredYes(false),
             [this] { return test::unreadable(folderfilepath(other)); }, backUp, kBackupErrorTitle,
             containing(QStringLiteral("Permission denied")), {}, true},
        };
    }

    FailureGuard disk;   // the full disk armed during a command, in force until it ends
};

TEST_F(BackupMenuOneBox, EachFailureOfBackUpDataShowsOneBox)
{
    for (const OneBoxRow& row : rows())
        test::runOneBoxRow(row);
}

// The help pages the desktop's browser refuses to open: the window's own browser pane shows them
// instead, so the seller reads the page and no box is due.
class HelpPages : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        test::installRecordingOpener();
        LoadedWindow::TearDown();
    }
};

TEST_F(HelpPages, AHelpPageTheDesktopRefusesIsShownInThePaneWithoutABox)
{
    const struct {
        const char* name;
        std::function<void()> command;
        const char* page;
    } cases[] = {
        {"the File Exchange help from the menu", [] { wsvhelp_Click(); }, "/Help/writecsv.htm"},
        {"the posting help in the folder tree", [] { treeview_NodeClick(QStringLiteral("AP-Help")); },
         "/Help/createauction.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUrlOpener([](const QUrl&) { return false; });
        test::PaneNavigations pane;
        {
            ScriptedDialogHost host;   // any box fails the case
            c.command();
        }
        test::installRecordingOpener();
        EXPECT_EQ(pane.asked(), QStringList{vendorsite() + QLatin1String(c.page)});
        EXPECT_EQ(test::shownView(), QStringLiteral("BROWSER"));
    }
}

// The program started again over a bookmark file or a picture of the Icons folder it cannot read:
// the start tells it once and goes on to the window.
class StartFilesOneBox : public LoadedWindow
{
protected:
    void startAgain()
    {
        window = std::make_unique<mainform>();
        EXPECT_TRUE(window->Form_Load());
        unreadableFile.reset();
    }
    FailureGuard unreadableThroughTheStart(const QString& path)
    {
        unreadableFile = test::unreadable(path);
        return FailureGuard();
    }

    std::vector<OneBoxRow> rows()
    {
        // The window closed as the seller does; the next start finds the same application folder.
        const auto stopped = [this] {
            const QString app = g().apppath;
            close();
            g().apppath = app;
        };
        return {
            {"the bookmark file cannot be read", stopped, {},
             [this] { return unreadableThroughTheStart(g().apppath + QStringLiteral("/Data/bookmark.dat")); },
             [this] { startAgain(); }, "Error Reading Bookmarks", containing(QStringLiteral("Permission denied")), {},
             true},
            {"a picture of the Icons folder cannot be read", stopped, {},
             [this] { return unreadableThroughTheStart(g().apppath + QStringLiteral("/Icons/paid.ico")); },
             [this] { startAgain(); }, "Error Initializing Imagelist", containing(QStringLiteral("paid.ico")), {},
             true},
        };
    }

    FailureGuard unreadableFile;
};

TEST_F(StartFilesOneBox, AStartFileThatCannotBeReadIsToldOnceAndTheStartGoesOn)
{
    for (const OneBoxRow& row : rows()) {
        const QString app = g().apppath;
        test::runOneBoxRow(row);
        EXPECT_TRUE(window->isVisible()) << row.name;
        EXPECT_EQ(g().apppath, app) << row.name;
    }
}

} // namespace
} // namespace bm::mainwindow_onebox_test
