/*
 * Clicks an entry of the folder tree and checks the state of the poster that opens, then that
 * closing it releases the form and leaves no auction type behind.
 */
#include "windowkit.h"

#include "support/controls.h"

#include "listing/listingglobals.h"
#include "listing/ui/postform.h"
#include "listing/postertable.h"

#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace bm::posting_test {

using test::ScriptedDialogHost;
using PostingCommands = test::LoadedWindow;

// The seller opens the poster from the folder tree's "Create / Post Auction" with the mouse.
TEST_F(PostingCommands, CreatePostAuctionInTheTreeOpensThePosterForAListingOfNoInventoryRow)
{
    auto& tree = test::control<QTreeWidget>(*window, "treeview");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QList<QTreeWidgetItem*> found =
        tree.findItems(QStringLiteral("Create / Post Auction"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    // An item under a collapsed parent has no visible rectangle, and one scrolled out of view
    // cannot be hit, so both are put right before the click.
    tree.expandItem(found[0]->parent());
    tree.scrollToItem(found[0]);
    // A leftover row number is planted so that the 0 read inside the poster proves that opening it
    // cleared the value.
    listingg().editinventoryrow = 4;

    ScriptedDialogHost host;
    bool shown = false;
    host.expectDialog(QStringLiteral("postform"), [&](QDialog& poster) {
        shown = true;
        EXPECT_EQ(listingg().editinventoryrow, 0);
        EXPECT_EQ(postgrid().TextMatrix(0, kLabelCol), QStringLiteral("Title"));
        auto* create = poster.findChild<QAction*>(QStringLiteral("CreateAuction"));
        auto* defaults = poster.findChild<QAction*>(QStringLiteral("SaveDefaults"));
        EXPECT_TRUE(create && create->isEnabled());
        EXPECT_TRUE(defaults && !defaults->isEnabled()) << "no listing type yet";
        poster.show();
        poster.close();
        return poster.result();
    });
    // visualItemRect() answers in the viewport's coordinates, so the click goes to the viewport
    // and not to the tree.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(found[0]).center());
    ASSERT_TRUE(test::waitFor([&] { return shown && host.pending() == 0; }, 5000));
    EXPECT_EQ(postformloaded(), nullptr) << "closed, the poster is released";
    EXPECT_EQ(listingg().auctiontype, QString());
}

} // namespace bm::posting_test
