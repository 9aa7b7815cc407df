#include "mainwindow/windowkit.h"

#include "core/folderstore.h"

namespace bm::relistcommands_test {
namespace {

using test::LoadedWindow;
using test::ScriptedDialogHost;

// Relisting and re-posting, as the seller reaches them on the assembled main window: through the
// "&ReList" submenu and the Re-Post item with the mouse, on two selected records.
class RelistCommands : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        Grid& grid = fromgrid();
        for (int i = 1; i <= 2; ++i) {
            grid.setRows(i + 1);
            grid.setText(i, QStringLiteral("Key"), QString::number(i));
            grid.setText(i, QStringLiteral("Item #"), QString::number(4000 + i));
            grid.setText(i, QStringLiteral("Status"), QStringLiteral("Ended"));
        }
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        grid.setSelectedRows({1, 2});
        window->resize(1000, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

// Each command asks its own first question (answered No, so nothing goes to eBay), and relisting
// with changes refuses two records at once; the records stay as they were.
TEST_F(RelistCommands, EachCommandIsReachedFromItsMenuItem)
{
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm ReList", "Relist Selected Items ?", MsgResult::No);
        chooseByMouse("relistnoprompting");
        EXPECT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
    }
    {
        ScriptedDialogHost host;
        host.expectMessage("More than One Item Selected",
                           "You can Only Relist One Item at a time if you are making changes. You have more than one item "
                           "selected.",
                           MsgResult::Ok);
        chooseByMouse("relistwithchanges");
        EXPECT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
    }
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Re-Post", "Re-Post Selected Items?", MsgResult::No);
        chooseByMouse("rpsi");
        EXPECT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
    }
    EXPECT_EQ(fromgrid().text(1, u"Status"), QStringLiteral("Ended"));
    EXPECT_EQ(fromgrid().text(2, u"Status"), QStringLiteral("Ended"));
}

} // namespace
} // namespace bm::relistcommands_test
