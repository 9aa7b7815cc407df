#include "mainwindow/windowkit.h"

#include "support/onebox.h"

#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "mainwindow/recordcommands.h"
#include "mainwindow/treebinder.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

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

} // namespace
} // namespace bm::mainwindow_onebox_test
