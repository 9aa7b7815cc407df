#include "mainwindow/windowkit.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "mainwindow/treebinder.h"
#include "platform/grid.h"
#include "platform/gridview.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>

namespace bm::recordmoves_test {
namespace {

using test::containing;
using test::LoadedWindow;
using test::ScriptedDialogHost;

// The seller's gestures that file records under another status: a right press on a folder of the
// tree, and rows dragged from the record grid onto one. Real mouse events on the assembled window.
class RecordMoves : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        shown = g().currentfolderkey;
        const QStringList folders = statusfoldernodekeys();
        ASSERT_GE(folders.size(), 3);
        target = folders[1];
        ASSERT_NE(target, shown);
        // Three records of the shown folder, on disk.
        Grid& grid = fromgrid();
        for (int i = 1; i <= 3; ++i) {
            grid.setRows(i + 1);
            grid.setText(i, QStringLiteral("Key"), QString::number(i));
            grid.setText(i, QStringLiteral("Item #"), QString::number(1000 + i));
        }
        ASSERT_TRUE(savefolder(shown));
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        tree = window->findChild<QTreeWidget*>(QStringLiteral("treeview"));
        ASSERT_NE(tree, nullptr);
        tree->expandAll();
    }
    void TearDown() override
    {
        GridView::setRowDragRunnerForTests({});
        LoadedWindow::TearDown();
    }

    QPoint nodeAt(const QString& key) const
    {
        QTreeWidgetItem* item = window->treeBinder().item(key);
        EXPECT_NE(item, nullptr) << key.toStdString();
        return item ? tree->visualItemRect(item).center() : QPoint();
    }
    // The centre of a record's "Item #" cell in the record grid's viewport.
    QPoint recordAt(int row) const
    {
        const Grid& grid = fromgrid();
        return window->fromgridView()->visualRect(grid.index(row - grid.FixedRows(), grid.colIndexOf(u"Item #")))
            .center();
    }
    void clickRecord(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(window->fromgridView()->viewport(), Qt::LeftButton, modifiers, recordAt(row));
    }
    // The item numbers a folder's file holds.
    static QStringList itemsInFile(const QString& folderKey)
    {
        Grid grid;
        if (!QFile::exists(folderfilepath(folderKey)))
            return {};
        grid.LoadGrid(folderfilepath(folderKey));
        grid.setColKeysFromRow0();
        QStringList items;
        const int col = grid.ColIndex(QStringLiteral("Item #"));
        for (int r = 1; r < grid.Rows() && col >= 0; ++r)
            items << grid.TextMatrix(r, col);
        return items;
    }
    static QString confirmation(const QString& folderKey)
    {
        return QStringLiteral("Update Selected Items to \"") + statusnameofkey(folderKey) + QStringLiteral("\" ?");
    }

    QString shown;
    QString target;
    QTreeWidget* tree = nullptr;
};

TEST_F(RecordMoves, ARightPressOnAStatusFolderMovesTheSelectedRecordsThereAndLeavesTheTreeAsItWas)
{
    clickRecord(2);
    ASSERT_EQ(fromgrid().selectedRowsTopDown(), std::vector<int>{2});
    const auto selectedBefore = windowstate().tree.selectedKey();
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", confirmation(target), MsgResult::Yes);
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, nodeAt(target));
        EXPECT_EQ(host.pending(), 0);
    }
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, nodeAt(target));
    EXPECT_EQ(itemsInFile(target), QStringList{"1002"});
    EXPECT_EQ(itemsInFile(shown), (QStringList{"1001", "1003"}));
    EXPECT_EQ(windowstate().tree.caption(target), statusnameofkey(target) + QStringLiteral(" (1)"));
    EXPECT_EQ(windowstate().tree.caption(shown), statusnameofkey(shown) + QStringLiteral(" (2)"));
    // The press chose nothing: the folder shown and the tree's selection stay.
    EXPECT_EQ(g().currentfolderkey, shown);
    EXPECT_EQ(windowstate().tree.selectedKey(), selectedBefore);
    EXPECT_EQ(fromgrid().Rows(), 3);
}

TEST_F(RecordMoves, ARightPressOnAnyOtherNodeOrWhileBusyMovesNothing)
{
    clickRecord(1);
    // The strict dialog host fails the test on the move's question: none may be asked.
    for (const char* key : {"Auction Data", "Bookmarks", "AP-Post", "Form Letters"}) {
        SCOPED_TRACE(key);
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, nodeAt(QLatin1String(key)));
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, nodeAt(QLatin1String(key)));
    }
    {
        SCOPED_TRACE("the shown folder itself");
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, nodeAt(shown));
    }
    {
        SCOPED_TRACE("busy");
        BusyScope busy(BusyScope::Commands::Keep);
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, nodeAt(target));
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, nodeAt(target));
    }
    EXPECT_TRUE(itemsInFile(target).isEmpty());
    EXPECT_EQ(itemsInFile(shown).size(), 3);
    EXPECT_EQ(g().currentfolderkey, shown);
}

// What the windowing system does with a drag (offscreen windows have none): it carries the rows
// over the tree, to the node, and drops them there.
struct DragOverTree {
    DragOverTree(QWidget* viewport, QPoint over, QPoint dropAt)
        : viewport(viewport)
        , over(over)
        , dropAt(dropAt)
    {
    }

    QWidget* viewport = nullptr;
    QPoint over;
    QPoint dropAt;
    QString highlightWhileOver;
    bool dropped = false;

    Qt::DropAction operator()(QDrag& drag)
    {
        const QMimeData* mime = drag.mimeData();
        QDragEnterEvent enter(over, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(over, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        highlightWhileOver = windowstate().tree.dropHighlight();
        QDragMoveEvent last(dropAt, Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &last);
        QDropEvent drop(QPointF(dropAt), Qt::MoveAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &drop);
        dropped = drop.isAccepted();
        return dropped ? Qt::MoveAction : Qt::IgnoreAction;
    }
};

TEST_F(RecordMoves, RowsDraggedFromTheGridOntoAStatusFolderMoveThere)
{
    clickRecord(1);
    clickRecord(3, Qt::ControlModifier);
    ASSERT_EQ(fromgrid().selectedRowsTopDown(), (std::vector<int>{1, 3}));
    DragOverTree system{tree->viewport(), nodeAt(QStringLiteral("Bookmarks")), nodeAt(target)};
    int drags = 0;
    GridView::setRowDragRunnerForTests([&](QDrag& drag) {
        ++drags;
        EXPECT_TRUE(drag.mimeData()->hasFormat(GridView::kRowsMimeType));
        const Qt::DropAction done = system(drag);
        EXPECT_EQ(windowstate().tree.dropHighlight(), target) << "the node under the drag is marked";
        return done;
    });
    ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", confirmation(target), MsgResult::Yes);
    QWidget* grid = window->fromgridView()->viewport();
    const QPoint from = recordAt(3);
    QTest::mousePress(grid, Qt::LeftButton, {}, from);
    QTest::mouseMove(grid, from + QPoint(0, 40));
    ASSERT_EQ(drags, 1);
    EXPECT_TRUE(system.dropped);
    EXPECT_TRUE(system.highlightWhileOver.isEmpty()) << "a group node takes no records";
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0 && !isBusy(); }, 5000));
    EXPECT_EQ(itemsInFile(target), (QStringList{"1001", "1003"}));
    EXPECT_EQ(itemsInFile(shown), QStringList{"1002"});
    EXPECT_EQ(windowstate().tree.caption(target), statusnameofkey(target) + QStringLiteral(" (2)"));
    EXPECT_TRUE(windowstate().tree.dropHighlight().isEmpty()) << "the mark goes with the drop";
    EXPECT_EQ(g().currentfolderkey, shown);
}

TEST_F(RecordMoves, APressOnAnUnselectedRowStillDragsASelectionAndADropElsewhereMovesNothing)
{
    clickRecord(1);
    int drags = 0;
    GridView::setRowDragRunnerForTests([&](QDrag&) {
        ++drags;
        return Qt::IgnoreAction;
    });
    // From an unselected row the press selects, and the move extends the selection over the rows.
    QWidget* grid = window->fromgridView()->viewport();
    QTest::mousePress(grid, Qt::LeftButton, {}, recordAt(2));
    QTest::mouseMove(grid, recordAt(3));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, recordAt(3));
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(fromgrid().selectedRowsTopDown(), (std::vector<int>{2, 3}));

    // Dropped on a group node, or while a long operation runs: nothing is asked, nothing moves.
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy" : "a group node");
        DragOverTree system{tree->viewport(), nodeAt(target), busy ? nodeAt(target) : nodeAt(QStringLiteral("Auction Data"))};
        GridView::setRowDragRunnerForTests([&](QDrag& drag) {
            std::optional<BusyScope> scope;
            if (busy)
                scope.emplace(BusyScope::Commands::Keep);
            return system(drag);
        });
        QTest::mousePress(grid, Qt::LeftButton, {}, recordAt(2));
        QTest::mouseMove(grid, recordAt(2) + QPoint(0, 40));
        EXPECT_EQ(system.highlightWhileOver, busy ? QString() : target);
        EXPECT_FALSE(system.dropped);
        EXPECT_TRUE(windowstate().tree.dropHighlight().isEmpty());
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(itemsInFile(target).isEmpty());
    EXPECT_EQ(fromgrid().selectedRowsTopDown(), (std::vector<int>{2, 3}));
}

} // namespace
} // namespace bm::recordmoves_test
