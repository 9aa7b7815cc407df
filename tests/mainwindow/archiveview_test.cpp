/*
 * Runs the archive view inside the real main window, with mouse and keys, on month files written
 * to disk beforehand. A click on a month in the tree loads its file into the archive grid, whose
 * view then stands where the record grid was; deleting, dragging columns and restoring widths act
 * on that grid. Row 0 of a grid holds the column keys, so the view's row 0 is the grid's row 1.
 * The tests compare view, grid and files separately, because a change can reach one without the
 * others.
 */
#include "windowkit.h"

#include "archive/archivegrid.h"
#include "archive/archiveview.h"
#include "core/folderstore.h"
#include "core/recordmodel.h"
#include "core/storekit.h"
#include "core/windowstate.h"
#include "mainwindow/archivebinder.h"
#include "mainwindow/inventorybinder.h"
#include "platform/clock.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

namespace bm::archiveview_test {
namespace {

using test::ScriptedDialogHost;

// The archive view is state of its own: every test starts without a month shown.
const bool archiveReset = [] {
    test::addResetHook([] { resetArchive(); });
    return true;
}();

// The seller's application folder before the program starts, with the clock at Mar-15-2024: January
// 2024's month file with three records, February's with two, and "Completed" with a record of
// December 2023 and one of this month.
class ArchiveWindow : public test::LoadedWindow
{
protected:
    void SetUp() override
    {
        // The date is fixed before anything else, as the archiving test reckons its cut-off from
        // it.
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        g().apppath = applicationfolder();
        // The month files and "Completed" are written before the base SetUp, so that they are
        // already on disk when the window is loaded.
        writeMonth(QStringLiteral("Jan"), {"j1", "j2", "j3"});
        writeMonth(QStringLiteral("Feb"), {"f1", "f2"});
        QDir().mkpath(g().apppath + QStringLiteral("/Data"));
        Grid completed;
        writeDefaultKeyRow(completed);
        storekit::addRecord(completed, {{"Key", "d1"}, {"Status Date", "Dec-05-2023"}, {"Status", "Completed"}});
        storekit::addRecord(completed, {{"Key", "m1"}, {"Status Date", "Mar-01-2024"}, {"Status", "Completed"}});
        saveTableFile(g().apppath + QStringLiteral("/Data/Completed.dat"), completed);
        test::LoadedWindow::SetUp();
        window->resize(1280, 800);
        // The pane's start page waits for the window's first paint: it comes in now, and its
        // "Navigating..." would otherwise land on the status line in the middle of a test.
        g().pageloaded = false;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(test::waitFor([] { return g().pageloaded; }, 10000));
    }

    static QString monthPath(const QString& year, const QString& month)
    {
        // January 2024 gives "/Archive/2024/Jan_Archive.dat" under the application folder; the
        // year is a folder and the month is part of the file's name.
        return g().apppath + QStringLiteral("/Archive/") + year + QLatin1Char('/') + month
               + QStringLiteral("_Archive.dat");
    }
    static void writeMonth(const QString& month, const QStringList& keys)
    {
        // The rows are first built with the record grid's columns and then carried over by
        // ArchiveRowCopy, so the month file gets the archive's own layout instead of one spelled
        // out here.
        Grid records;
        writeDefaultKeyRow(records);
        for (const QString& key : keys) {
            // A row is added first, and Rows() - 1 then names it. With the key row alone, Rows()
            // goes from 1 to 2 and the key lands in row 1.
            records.setRows(records.Rows() + 1);
            records.setText(records.Rows() - 1, QStringLiteral("Key"), key);
            records.setText(records.Rows() - 1, QStringLiteral("Item #"), QStringLiteral("item ") + key);
            records.setText(records.Rows() - 1, QStringLiteral("Status Date"), month + QStringLiteral("-10-2024"));
        }
        Grid archive;
        initarchivegrid(archive);
        ArchiveRowCopy copy(records, archive);
        // Copying starts at row 1, since row 0 holds the keys and initarchivegrid() has set up the
        // target.
        for (int r = 1; r < records.Rows(); ++r)
            copy.copy(r);
        const QString path = monthPath(QStringLiteral("2024"), month);
        QDir().mkpath(QFileInfo(path).path());
        saveTableFile(path, archive);
    }
    static QStringList keysIn(const QString& path)
    {
        // Reads the file from disk, not the grid in memory, so a check with it shows what was
        // really saved.
        return storekit::columnTexts(*storekit::readFolderFile(path), "Key");
    }

    GridView& view() { return window->archiveBinder().view(); }
    GridView& records() { return test::control<GridView>(*window, "fromgrid"); }
    QTreeWidget& tree() { return test::control<QTreeWidget>(*window, "treeview"); }
    // A click on the month node of 2024 with that caption, or on the node whose caption starts so.
    void clickNode(const QString& caption, Qt::MatchFlag match = Qt::MatchExactly)
    {
        // The search goes through the whole tree, and the caption must belong to a single node, or
        // the click could land on another one.
        const QList<QTreeWidgetItem*> found = tree().findItems(caption, match | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        // An item under a collapsed parent has no visible rectangle. Its ancestors are opened and
        // the item scrolled into view before its rectangle is asked for, otherwise the click would
        // miss it.
        for (QTreeWidgetItem* up = found[0]->parent(); up; up = up->parent())
            tree().expandItem(up);
        tree().scrollToItem(found[0]);
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, tree().visualItemRect(found[0]).center());
    }
    void openMonth(const QString& month)
    {
        clickNode(month);
        ASSERT_TRUE(test::waitFor([&] { return view().isVisible(); }, 5000));
    }
    void clickButton(const QString& key)
    {
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        // The toolbar makes its own widget for an action, so the click goes to that widget and
        // takes the same way as a user's.
        QWidget* widget = bar->widgetForAction(window->commandsBinder().toolbarAction(key));
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    // The header section of a key, where the mouse lands on it.
    QPoint headerSpot(const QString& key)
    {
        QHeaderView& header = *view().horizontalHeader();
        const int col = archivegrid().colIndexOf(key);
        // The section's position is taken within the header's viewport, which allows for sideways
        // scrolling, and half its width is added to reach the middle, away from the edges where a
        // press would resize it.
        return {header.sectionViewportPosition(col) + header.sectionSize(col) / 2, header.height() / 2};
    }
};

TEST_F(ArchiveWindow, AMonthNodeShowsItsRecordsInTheRecordGridsPlaceUntilAFolderIsChosen)
{
    EXPECT_FALSE(view().isVisible());
    EXPECT_EQ(view().objectName(), QStringLiteral("archivegrid"));
    openMonth(QStringLiteral("Jan"));
    EXPECT_FALSE(records().isVisible());
    EXPECT_EQ(view().model()->rowCount(), 3);
    EXPECT_EQ(view().geometry(), records().geometry()) << "the record grid's place";
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Archive Data - 3 Records"));
    EXPECT_EQ(view().palette().color(QPalette::AlternateBase), QColor(200, 220, 230));
    EXPECT_GE(view().horizontalHeader()->height(), twipsToPixels(Twips(450)));
    // Nothing is typed into a month.
    const QByteArray before = serializeTable(archivegrid());
    // A double click, a letter and Return would between them open an editor, type into it and
    // commit. The grid's bytes and the file are both compared afterwards.
    const QModelIndex cell = view().model()->index(0, archivegrid().colIndexOf(QStringLiteral("Item #")));
    QTest::mouseDClick(view().viewport(), Qt::LeftButton, {}, view().visualRect(cell).center());
    QTest::keyClicks(view().viewport(), QStringLiteral("x"));
    QTest::keyClick(view().viewport(), Qt::Key_Return);
    EXPECT_EQ(serializeTable(archivegrid()), before);
    EXPECT_EQ(keysIn(monthPath(QStringLiteral("2024"), QStringLiteral("Jan"))), (QStringList{"j1", "j2", "j3"}));

    openMonth(QStringLiteral("Feb"));
    EXPECT_EQ(view().model()->rowCount(), 2);
    // The caption is matched by its beginning, so whatever follows these words in the tree does
    // not matter.
    clickNode(QStringLiteral("Current & Recent"), Qt::MatchStartsWith);
    ASSERT_TRUE(test::waitFor([&] { return records().isVisible(); }, 5000));
    EXPECT_FALSE(view().isVisible());
}

// One grid stands in the record grid's place at a time: the inventory takes a month's place, a
// month the inventory's, and the records come back only when a folder is chosen.
TEST_F(ArchiveWindow, TheInventoryAndAMonthTakeEachOthersPlaceWithoutTheRecords)
{
    // The work area's own record of which grid is shown is checked along with the widgets'
    // visibility, as the two could drift apart.
    GridView& inventory = window->inventoryBinder().view();
    openMonth(QStringLiteral("Jan"));
    clickNode(QStringLiteral("Inventory"));
    ASSERT_TRUE(test::waitFor([&] { return inventory.isVisible(); }, 5000));
    EXPECT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Inventory));
    EXPECT_FALSE(view().isVisible());
    EXPECT_FALSE(records().isVisible());
    openMonth(QStringLiteral("Feb"));
    EXPECT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Archive));
    EXPECT_FALSE(inventory.isVisible());
    EXPECT_FALSE(records().isVisible());
    clickNode(QStringLiteral("Current & Recent"), Qt::MatchStartsWith);
    ASSERT_TRUE(test::waitFor([&] { return records().isVisible(); }, 5000));
    EXPECT_FALSE(view().isVisible());
    EXPECT_FALSE(inventory.isVisible());
}

TEST_F(ArchiveWindow, EveryShownColumnHoldsItsWholeCaptionAndDefaultWidthsKeepItSo)
{
    openMonth(QStringLiteral("Jan"));
    QHeaderView& header = *view().horizontalHeader();
    QFont font = header.font();
    font.setBold(true);
    const QFontMetrics bold(font);
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    // The same check runs on the widths as opened and again after the defaults are restored. A
    // column with width 0 must be hidden and is left out of the measuring.
    const auto eachCaptionWhole = [&] {
        int shown = 0;
        for (const ArchiveColumn& column : archivecolumns()) {
            const int col = archivegrid().colIndexOf(column.key);
            if (column.width == Twips(0)) {
                EXPECT_TRUE(view().isColumnHidden(col)) << column.key.toStdString();
                continue;
            }
            ++shown;
            // The caption wraps at its blanks: each word stands whole, in bold as the header shows
            // the cell cursor's column, within the section's margins.
            for (const QString& word : column.key.split(QLatin1Char(' ')))
                EXPECT_GE(header.sectionSize(col), bold.horizontalAdvance(word) + 2 * margin)
                    << column.key.toStdString();
        }
        // The count keeps the check from passing on a view that has hidden columns it should show.
        EXPECT_EQ(shown, 30);
    };
    eachCaptionWhole();
    // The default widths given back in the view hold them too.
    ScriptedDialogHost host;
    host.expectMessage("Confirm Restore Defaults", "Restore Default Column Widths ?", MsgResult::Yes);
    chooseByMouse("restoredefaultcolwidths");
    EXPECT_EQ(host.pending(), 0);
    eachCaptionWhole();
}

TEST_F(ArchiveWindow, DeleteRemovesTheRowsChosenWithTheMouseFromTheMonthFile)
{
    openMonth(QStringLiteral("Jan"));
    // The click on view row 0 and the Shift click on row 1 select grid rows 1 and 2, the records
    // j1 and j2, which leaves j3 in the file. The selection is asserted before anything is
    // deleted.
    test::clickGridRow(view(), 0);
    test::clickGridRow(view(), 1, Qt::ShiftModifier);
    ASSERT_EQ(archivegrid().selectedRowsTopDown(), (std::vector<int>{1, 2}));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Delete Records", "Delete Selected Archive Records ?", MsgResult::Yes);
    clickButton(commandkeys::Delete);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(keysIn(monthPath(QStringLiteral("2024"), QStringLiteral("Jan"))), QStringList{"j3"});
    EXPECT_EQ(view().model()->rowCount(), 1);
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Done"));
}

TEST_F(ArchiveWindow, AColumnDraggedByItsHeaderIsKeptForTheNextMonthOpened)
{
    openMonth(QStringLiteral("Jan"));
    QWidget* port = view().horizontalHeader()->viewport();
    const QPoint from = headerSpot(QStringLiteral("Description"));
    // The drop point is a third of the first section's width left of its middle. With a width of
    // 90 that is 45 - 30 = 15, well inside the left half, so the dragged column goes before
    // "Status Date" and not after it.
    const QPoint to =
        headerSpot(QStringLiteral("Status Date")) - QPoint(view().horizontalHeader()->sectionSize(0) / 3, 0);
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    // The pointer moves in ten steps, the last of which reaches the target exactly, because a
    // header starts a drag from mouse moves made while the button is down, not from press and
    // release alone.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(port, from + (to - from) * step / 10);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    // The drag has to change the grid's own column order and not merely the header's, hence the
    // look at the key in column 0.
    ASSERT_EQ(archivegrid().TextMatrix(0, 0), QStringLiteral("Description"));

    openMonth(QStringLiteral("Feb"));
    EXPECT_EQ(archivegrid().TextMatrix(0, 0), QStringLiteral("Description")) << "February opens as January was left";
    EXPECT_EQ(archivegrid().Rows(), 3);
    // The order is kept in a settings file for the archive as a whole, which is how February gets
    // it although its own file was never saved with it.
    EXPECT_TRUE(storekit::fileBytes(archivesetpath()).startsWith("Description\r\n"));
    // The month files keep the order they were saved in until the next save.
    EXPECT_EQ(storekit::readFolderFile(monthPath(QStringLiteral("2024"), QStringLiteral("Feb")))->TextMatrix(0, 0),
              QStringLiteral("Status Date"));
}

TEST_F(ArchiveWindow, RestoreDefaultWidthsInTheArchiveViewKeepsTheOrderAndTheRecordGrid)
{
    // The record grid's width is noted before the archive is opened, to show later that the
    // command touched the archive's columns alone.
    const int recordWidth = fromgrid().ColWidth(fromgrid().colIndexOf(QStringLiteral("Description"))).count();
    openMonth(QStringLiteral("Jan"));
    const int description = archivegrid().colIndexOf(QStringLiteral("Description"));
    // After the move the description is column 0, and its width is set to 400 to be unlike the
    // default. Restoring must bring back 3500 in that same place, so widths follow the column's
    // key and not its position.
    archivegrid().moveCol(description, 0);
    archivegrid().setColWidth(0, Twips(400));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Restore Defaults", "Restore Default Column Widths ?", MsgResult::Yes);
    chooseByMouse("restoredefaultcolwidths");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(archivegrid().TextMatrix(0, 0), QStringLiteral("Description"));
    EXPECT_EQ(archivegrid().ColWidth(0), Twips(3500));
    EXPECT_EQ(fromgrid().ColWidth(fromgrid().colIndexOf(QStringLiteral("Description"))).count(), recordWidth);
}

TEST_F(ArchiveWindow, ArchiveDataFromTheMenuMovesTheOldCompletedRecordsIntoTheirMonth)
{
    ASSERT_TRUE(window->commandsBinder().menuAction(QStringLiteral("archivedata"))->isEnabled());
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("archivesetupform"), [](QDialog& form) {
        form.show();
        auto* age = form.findChild<QLineEdit*>(QStringLiteral("Text1"));
        EXPECT_EQ(age, form.focusWidget()) << "the age is typed at once";
        EXPECT_EQ(age->selectedText(), QStringLiteral("60"));
        // The proposed 60 is selected, so typing replaces it and the age becomes 45 rather than
        // 6045.
        QTest::keyClicks(age, QStringLiteral("45"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        return form.result();
    });
    // From Mar-15-2024, 15 days back is Feb-29, 29 more is Jan-31 and the 45th is Jan-30, as 2024
    // is a leap year. The record of Dec-05-2023 falls before that date and moves; the one of
    // Mar-01-2024 stays.
    host.expectMessage("Confirm Archive Date", "Archive Data where Completed Date is Jan-30-2024 or Older",
                       MsgResult::Yes);
    host.expectMessage("Archiving Complete", "Finished Archiving Data", MsgResult::Ok);
    chooseByMouse("archivedata");
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));

    // The record goes to the year and month of its own status date, 2023 and Dec, not to the month
    // in which the archiving is done.
    EXPECT_EQ(keysIn(monthPath(QStringLiteral("2023"), QStringLiteral("Dec"))), QStringList{"d1"});
    EXPECT_EQ(keysIn(g().apppath + QStringLiteral("/Data/Completed.dat")), QStringList{"m1"});
    // The new year and month stand in the tree, and a click opens them.
    openMonth(QStringLiteral("Dec"));
    EXPECT_EQ(view().model()->rowCount(), 1);
    // The folder's caption must count what is left: of the two completed records one was moved
    // out.
    EXPECT_EQ(windowstate().tree.caption(QStringLiteral("ST-Completed")), QStringLiteral("Completed (1)"));
}

} // namespace
} // namespace bm::archiveview_test
