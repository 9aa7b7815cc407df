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

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <optional>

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

TEST_F(RecordMoves, APressOnAnUnselectedRowSelectsOverTheRowsItMovesAcross)
{
    clickRecord(1);
    // From an unselected row the press selects, and the move extends the selection over the rows:
    // no drag starts (a drag would swallow the move, and the selection would stay on row 2).
    QWidget* grid = window->fromgridView()->viewport();
    QTest::mousePress(grid, Qt::LeftButton, {}, recordAt(2));
    QTest::mouseMove(grid, recordAt(3));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, recordAt(3));
    EXPECT_EQ(fromgrid().selectedRowsTopDown(), (std::vector<int>{2, 3}));
    EXPECT_TRUE(windowstate().tree.dropHighlight().isEmpty());
}

// Records dragged with the windowing system's own drag, which offscreen windows do not have: ctest
// runs this suite a second time on the display it runs under.
class RecordDrags : public RecordMoves
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "the drag of the windowing system needs a display (ctest's mainwindow_display)";
        RecordMoves::SetUp();
    }

    enum class End { Release, Escape };
    // Inside a drag: the pointer over each point of the tree's viewport in turn (the node under it
    // is noted after each), then the button let go or Escape pressed.
    struct Course {
        Course(QList<QPoint> over, End end = End::Release, std::function<void()> beforeEnd = {})
            : over(std::move(over))
            , end(end)
            , beforeEnd(std::move(beforeEnd))
        {
        }
        QList<QPoint> over;
        End end;
        std::function<void()> beforeEnd;
        QStringList marked;
        bool ran = false;
    };
    // Plays the course inside the drag that `start` begins (it returns when the drag is over).
    void inDrag(Course& course, const std::function<void()>& start)
    {
        QTimer::singleShot(0, tree, [this, &course] {
            course.ran = true;
            for (const QPoint& at : course.over) {
                QTest::mouseMove(tree->viewport(), at);
                course.marked << windowstate().tree.dropHighlight();
            }
            if (course.beforeEnd)
                course.beforeEnd();
            if (course.end == End::Escape)
                QTest::keyClick(tree->viewport(), Qt::Key_Escape);
            else
                QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, course.over.last());
        });
        start();
        ASSERT_TRUE(course.ran) << "no drag started";
    }
    // A press on a selected record and a move far enough to drag the selection.
    void dragRecord(int row, Course& course)
    {
        QWidget* grid = window->fromgridView()->viewport();
        const QPoint from = recordAt(row);
        QCursor::setPos(grid->mapToGlobal(from));
        QTest::mousePress(grid, Qt::LeftButton, {}, from);
        inDrag(course, [&] { QTest::mouseMove(grid, from + QPoint(0, 3 * QApplication::startDragDistance())); });
    }
    // A point of the tree's viewport beside every node.
    QPoint besideTheNodes() const { return QPoint(tree->viewport()->width() / 2, tree->viewport()->height() - 2); }
};

TEST_F(RecordDrags, RowsDraggedFromTheGridOntoAStatusFolderMoveThereAndOnlyThatFolderIsMarkedOnTheWay)
{
    clickRecord(1);
    clickRecord(3, Qt::ControlModifier);
    ASSERT_EQ(fromgrid().selectedRowsTopDown(), (std::vector<int>{1, 3}));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", confirmation(target), MsgResult::Yes);
    Course course{{nodeAt(QStringLiteral("Bookmarks")), nodeAt(target)}};
    dragRecord(3, course);
    EXPECT_EQ(course.marked, (QStringList{QString(), target})) << "a group node takes no records";
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0 && !isBusy(); }, 5000));
    EXPECT_EQ(itemsInFile(target), (QStringList{"1001", "1003"}));
    EXPECT_EQ(itemsInFile(shown), QStringList{"1002"});
    EXPECT_EQ(windowstate().tree.caption(target), statusnameofkey(target) + QStringLiteral(" (2)"));
    EXPECT_TRUE(windowstate().tree.dropHighlight().isEmpty()) << "the mark goes with the drop";
    EXPECT_EQ(g().currentfolderkey, shown);
}

// Drops that move nothing: no question is asked (the strict dialog host fails the test on one), no
// node stays marked, and both files keep their records.
TEST_F(RecordDrags, ADragThatEndsAnywhereButOnAnotherStatusFolderMovesNothing)
{
    std::optional<BusyScope> busy;
    const struct {
        const char* name;
        std::function<Course()> course;
    } cases[] = {
        {"dropped on a group node", [&] { return Course{{nodeAt(target), nodeAt(QStringLiteral("Auction Data"))}}; }},
        {"dropped beside the nodes", [&] { return Course{{nodeAt(target), besideTheNodes()}}; }},
        {"dropped on the folder shown", [&] { return Course{{nodeAt(shown)}}; }},
        {"Escape over a status folder", [&] { return Course{{nodeAt(target)}, End::Escape}; }},
        {"dropped while a long operation runs",
         [&] { return Course{{nodeAt(target)}, End::Release, [&] { busy.emplace(BusyScope::Commands::Keep); }}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickRecord(2);
        Course course = c.course();
        dragRecord(2, course);
        busy.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(windowstate().tree.dropHighlight().isEmpty());
        EXPECT_TRUE(itemsInFile(target).isEmpty());
        EXPECT_EQ(itemsInFile(shown).size(), 3);
        EXPECT_EQ(fromgrid().Rows(), 4);
        EXPECT_EQ(g().currentfolderkey, shown);
    }
}

// Only the record grid's own drag carries its records: another program (a second copy of this one
// among them) may offer a drag of the same kind, and a drop of it would move whatever records this
// window has selected, which the seller never dragged.
TEST_F(RecordDrags, ADragThatDidNotComeFromTheRecordGridMovesNoRecord)
{
    clickRecord(2);
    QWidget elsewhere;
    elsewhere.setGeometry(window->geometry().right() + 10, window->geometry().top(), 200, 200);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    QTest::mousePress(&elsewhere, Qt::LeftButton, {}, QPoint(50, 50));
    Course course{{nodeAt(QStringLiteral("Bookmarks")), nodeAt(target)}};
    inDrag(course, [&] {
        auto* drag = new QDrag(&elsewhere);
        auto* mime = new QMimeData;
        mime->setData(GridView::kRowsMimeType, QByteArrayLiteral("1"));
        drag->setMimeData(mime);
        EXPECT_EQ(drag->exec(Qt::MoveAction), Qt::IgnoreAction);
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(course.marked, (QStringList{QString(), QString()}));
    EXPECT_TRUE(itemsInFile(target).isEmpty());
    EXPECT_EQ(itemsInFile(shown).size(), 3);
    EXPECT_EQ(fromgrid().selectedRowsTopDown(), std::vector<int>{2});
}

} // namespace
} // namespace bm::recordmoves_test
