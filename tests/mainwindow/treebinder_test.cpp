/*
 * Checks that a TreeBinder keeps a QTreeWidget and the FolderTreeModel of the window state in step
 * in both directions. Model changes are made directly and read back from the widget as text.
 * Seller input is simulated as mouse and key events on the tree's viewport, then checked in the
 * model's selected key and in the NodeClick signals a spy has counted. The binder has to exist
 * before a spy or a click can use it, and the tree has to be on screen and expanded before item
 * positions mean anything.
 */
#include "mainwindow/treebinder.h"

#include "core/busyscope.h"
#include "core/windowstate.h"
#include "dialogs/ui/imagelist.h"
#include "platform/eventloop.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace bm::treebinder_test {
namespace {

// The tree as text: one "key|caption|depth|picture" per item, in the order the tree shows them.
QStringList shown(const QTreeWidget& tree)
{
    QStringList out;
    // The lambda calls itself, so it needs a named std::function captured by reference. Starting
    // from the invisible root at depth 0 gives top-level items depth 0 and their children depth 1,
    // for example "ST-Paid|Paid|1|-".
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int depth) {
        for (int i = 0; i < item->childCount(); ++i) {
            const QTreeWidgetItem* child = item->child(i);
            // Key and caption are filled in together in one pass, then each later arg takes the
            // lowest marker left. A key or caption with a percent sign and a digit would therefore
            // disturb the line.
            out.append(QStringLiteral("%1|%2|%3|%4")
                           .arg(TreeBinder::keyOf(child), child->text(0))
                           .arg(depth)
                           .arg(child->icon(0).isNull() ? QStringLiteral("-") : QStringLiteral("pic")));
            walk(child, depth + 1);
        }
    };
    walk(tree.invisibleRootItem(), 0);
    return out;
}

class TreeBinding : public ::testing::Test
{
protected:
    TreeBinding()
    {
        // Only "open" is registered, so any other picture key stands for one the list lacks.
        QPixmap open(16, 16);
        open.fill(Qt::yellow);
        pictures.add(QStringLiteral("open"), open);
    }

    void show()
    {
        tree.resize(300, 400);
        tree.show();
        // A failed ASSERT leaves only this helper, not the calling test. Expanding comes last so
        // that child rows have a rectangle to click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        tree.expandAll();
    }

    // "Auction Data" with the folders "Current & Recent" and "Paid", bound and shown.
    void bindTwoFolders()
    {
        // The parent is added before its children, which name it by key; an empty parent key makes
        // a top-level node.
        model.addNode({}, QStringLiteral("Auction Data"), QStringLiteral("Auction Data"));
        model.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Current & Recent"),
                      QStringLiteral("Current & Recent"));
        model.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Paid"), QStringLiteral("Paid"));
        binder = std::make_unique<TreeBinder>(tree, model, pictures);
        show();
    }

    void click(const QString& key)
    {
        // Does not scroll: the node must already be in view. The item's rectangle is in viewport
        // coordinates, so the event goes to the viewport and not to the tree itself.
        QTreeWidgetItem* item = binder->item(key);
        ASSERT_NE(item, nullptr) << key.toStdString();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
    }

    FolderTreeModel& model = windowstate().tree;
    ImageList pictures;
    QTreeWidget tree;
    // Declared after the tree and the pictures, so it is destroyed before them. It starts empty so
    // that a test can fill the model before binding.
    std::unique_ptr<TreeBinder> binder;
};

TEST_F(TreeBinding, TheTreeFollowsNodesCaptionsPicturesAndEnabledOfTheModel)
{
    // Nodes the model had before the tree was bound are shown too.
    model.addNode({}, QStringLiteral("Auction Data"), QStringLiteral("Auction Data"), QStringLiteral("open"));
    model.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Current & Recent"),
                  QStringLiteral("Current & Recent"));
    binder = std::make_unique<TreeBinder>(tree, model, pictures);
    model.addNode({}, QStringLiteral("Archives"), QStringLiteral("Archives"), QStringLiteral("close"));
    model.addNode(QStringLiteral("Archives"), QStringLiteral("ARC-2024"), QStringLiteral("2024"));
    // Added after the Archives nodes but expected before them, because the listing finishes one
    // branch before it starts the next.
    model.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Paid"), QStringLiteral("Paid"));
    EXPECT_EQ(shown(tree), (QStringList{"Auction Data|Auction Data|0|pic", "ST-Current & Recent|Current & Recent|1|-",
                                        "ST-Paid|Paid|1|-", "Archives|Archives|0|-", "ARC-2024|2024|1|-"}))
        << "a picture key the list lacks shows no picture";

    model.setCaption(QStringLiteral("ST-Paid"), QStringLiteral("Paid (12)"));
    model.setIconKey(QStringLiteral("Archives"), QStringLiteral("open"));
    model.removeNode(QStringLiteral("Auction Data"));
    EXPECT_EQ(shown(tree), (QStringList{"Archives|Archives|0|pic", "ARC-2024|2024|1|-"}));
    EXPECT_EQ(binder->item(QStringLiteral("ST-Paid")), nullptr) << "a removed node's subtree is forgotten";

    model.setEnabled(false);
    EXPECT_FALSE(tree.isEnabled());
    model.setEnabled(true);
    EXPECT_TRUE(tree.isEnabled());

    model.clear();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    // Reuses a key from before the clear: the new caption must show, and the "open" picture set
    // earlier must not come back.
    model.addNode({}, QStringLiteral("Archives"), QStringLiteral("Archives again"));
    EXPECT_EQ(shown(tree), QStringList{"Archives|Archives again|0|-"});
}

TEST_F(TreeBinding, TheSelectionRunsBothWaysAndEachChoiceOfTheSellerIsANodeClick)
{
    bindTwoFolders();
    QSignalSpy clicks(binder.get(), &TreeBinder::NodeClick);

    model.select(QStringLiteral("ST-Paid"));
    EXPECT_EQ(TreeBinder::keyOf(tree.currentItem()), QStringLiteral("ST-Paid"));
    EXPECT_EQ(clicks.count(), 0) << "the program's own selection is no choice of the seller";

    click(QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(model.selectedKey(), QStringLiteral("ST-Current & Recent"));
    click(QStringLiteral("ST-Current & Recent"));
    // Down moves from "Current & Recent" to the next row, "Paid". With the two clicks before it
    // that makes three choices.
    QTest::keyClick(tree.viewport(), Qt::Key_Down);
    EXPECT_EQ(model.selectedKey(), QStringLiteral("ST-Paid"));
    ASSERT_EQ(clicks.count(), 3) << "a click on the chosen node is a choice again; the keyboard chooses too";
    EXPECT_EQ(clicks.at(0).at(0).toString(), QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(clicks.at(1).at(0).toString(), QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(clicks.at(2).at(0).toString(), QStringLiteral("ST-Paid"));

    // Qt keeps the current item apart from the selected items, so both are checked.
    model.clearSelection();
    EXPECT_EQ(tree.currentItem(), nullptr);
    EXPECT_TRUE(tree.selectedItems().isEmpty());
}

TEST_F(TreeBinding, APressLetGoAwayFromItsNodeChoosesNothingAndTheHighlightGoesBack)
{
    bindTwoFolders();
    click(QStringLiteral("ST-Current & Recent"));
    QSignalSpy clicks(binder.get(), &TreeBinder::NodeClick);

    const QPoint paid = tree.visualItemRect(binder->item(QStringLiteral("ST-Paid"))).center();
    // Three pixels above the bottom edge, under the last of the three rows; the assertion confirms
    // that no item is there.
    const QPoint below(5, tree.viewport()->height() - 3);
    ASSERT_EQ(tree.itemAt(below), nullptr);
    // Qt moves the current item on the press already, so the binder has to undo that when the
    // release lands elsewhere.
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, paid);
    QTest::mouseMove(tree.viewport(), below);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(model.selectedKey(), QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(TreeBinder::keyOf(tree.currentItem()), QStringLiteral("ST-Current & Recent"));

    // A complete click afterwards counts once, so the abandoned press leaves nothing behind.
    click(QStringLiteral("ST-Paid"));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), QStringLiteral("ST-Paid"));
    EXPECT_EQ(model.selectedKey(), QStringLiteral("ST-Paid"));
}

TEST_F(TreeBinding, AClickFarFromTheSelectedNodeChoosesTheClickedOneWithoutScrollingAway)
{
    bindTwoFolders();
    // Enough rows to overflow the 400-pixel tree, so the selected node near the top scrolls out of
    // view.
    for (int i = 0; i < 60; ++i)
        model.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-F%1").arg(i), QStringLiteral("F%1").arg(i));
    tree.expandAll();
    click(QStringLiteral("ST-Current & Recent"));
    QSignalSpy clicks(binder.get(), &TreeBinder::NodeClick);
    tree.scrollToItem(binder->item(QStringLiteral("ST-F59")));
    const int scrolled = tree.verticalScrollBar()->value();
    // Without a scrolled tree the final comparison would prove nothing.
    ASSERT_GT(scrolled, 0);
    click(QStringLiteral("ST-F59"));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), QStringLiteral("ST-F59"));
    EXPECT_EQ(tree.verticalScrollBar()->value(), scrolled);
}

TEST_F(TreeBinding, WhileBusyTheTreeTakesNoClickNotEvenOneDeliveredInsideAYield)
{
    bindTwoFolders();
    model.select(QStringLiteral("ST-Current & Recent"));
    QSignalSpy clicks(binder.get(), &TreeBinder::NodeClick);

    const QPoint paid = tree.visualItemRect(binder->item(QStringLiteral("ST-Paid"))).center();
    {
        BusyScope busy;
        click(QStringLiteral("ST-Paid"));
        QTest::keyClick(tree.viewport(), Qt::Key_Down);
        // A click the seller made while the operation ran, handled in the operation's yield.
        const QPointF at(paid);
        const QPointF global(tree.viewport()->mapToGlobal(paid));
        // Posted events wait in the queue, which owns and deletes them, until doevents runs;
        // QTest's clicks above are delivered at once. The release carries NoButton because that
        // argument is the state after the event.
        QCoreApplication::postEvent(tree.viewport(), new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(tree.viewport(), new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                                     Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        doevents();
        EXPECT_EQ(model.selectedKey(), QStringLiteral("ST-Current & Recent"));
        EXPECT_EQ(TreeBinder::keyOf(tree.currentItem()), QStringLiteral("ST-Current & Recent"));
    }
    // Counted after the scope has closed, so a click held back and reported at its end would show
    // too.
    EXPECT_EQ(clicks.count(), 0);

    click(QStringLiteral("ST-Paid"));
    EXPECT_EQ(model.selectedKey(), QStringLiteral("ST-Paid")) << "clicks are taken again once the operation ended";
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace
} // namespace bm::treebinder_test
