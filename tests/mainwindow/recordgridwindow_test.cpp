#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "mainwindow/mainform.h"
#include "platform/desktop.h"
#include "platform/gridview.h"

#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace bm::recordgridwindow_test {
namespace {

using test::containing;
using test::ScriptedDialogHost;

// The record grid's events and the status folder windows as the assembled main window wires them.
class RecordGridWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDesktopFolderForTests(test::dataHome() + QStringLiteral("/Desktop"));
        ScriptedDialogHost host;
        host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
        window = std::make_unique<mainform>();
        ASSERT_TRUE(window->Form_Load());
        Grid& grid = fromgrid();
        for (const char* es : {"3", "0", "3"}) {
            grid.setRows(grid.Rows() + 1);
            grid.setText(grid.Rows() - 1, QStringLiteral("ES"), QString::fromLatin1(es));
            grid.setText(grid.Rows() - 1, QStringLiteral("Qty"), QStringLiteral("1"));
            grid.setText(grid.Rows() - 1, QStringLiteral("SubTotal"), QStringLiteral("10.00"));
            grid.setText(grid.Rows() - 1, QStringLiteral("Status Date"), QStringLiteral("Mar-01-2005"));
        }
    }
    void TearDown() override
    {
        window.reset();
        setDesktopFolderForTests(QString());
    }

    std::unique_ptr<mainform> window;
};

TEST_F(RecordGridWindow, TheWindowOpensTheStatusFolderWindowsAndShowsSelectionTotals)
{
    EXPECT_TRUE(hooks().statuseditor.showstatusform.filled());
    EXPECT_TRUE(hooks().statuseditor.statusconfigform.filled());
    EXPECT_TRUE(hooks().mainwindow.iconlistkeys.filled());

    GridView& view = *window->fromgridView();
    view.selectAll();
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("browsertext"))->text(),
              QStringLiteral("Won=2   Running=1   Qty=3   Bids=30.00"));
}

TEST_F(RecordGridWindow, StartingToEditAStatusDateOpensTheCalendar)
{
    GridView& view = *window->fromgridView();
    view.setFocus();
    view.setCurrentIndex(fromgrid().index(1, fromgrid().colIndexOf(QStringLiteral("Status Date"))));
    ScriptedDialogHost host;
    host.expectDialog("calendarform", [](QDialog& d) {
        d.reject();
        return d.result();
    });
    // F2 is the window's Refresh Data key; the seller starts an edit by double-clicking or typing.
    static_cast<QAbstractItemView&>(view).edit(view.currentIndex());
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(fromgrid().text(2, QStringLiteral("Status Date")), QStringLiteral("Mar-01-2005"));
}

TEST_F(RecordGridWindow, AHeaderClickWithOneRowSelectedSortsTheWholeFolderAndWithTwoOnlyTheirBlock)
{
    Grid& grid = fromgrid();
    const int item = grid.colIndexOf(QStringLiteral("Item #"));
    for (int r = 1; r < grid.Rows(); ++r)
        grid.setTextMatrix(r, item, QString::number(10 - r));   // 9 8 7
    const auto items = [&] {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r)
            out << grid.TextMatrix(r, item);
        return out.join(QLatin1Char(' '));
    };
    GridView& view = *window->fromgridView();
    grid.setSelectedRows({1, 2});
    Q_EMIT view.horizontalHeader()->sectionClicked(item);
    EXPECT_EQ(items(), QStringLiteral("8 9 7")) << "only the selected block";
    grid.setSelectedRows({1});
    windowstate().pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
    Q_EMIT view.horizontalHeader()->sectionClicked(item);
    EXPECT_EQ(items(), QStringLiteral("7 8 9")) << "the grid's own sort of the whole folder";
    EXPECT_EQ(windowstate().pointer.shape(PointerTarget::FromGrid), PointerShape::Default);
}

} // namespace
} // namespace bm::recordgridwindow_test
