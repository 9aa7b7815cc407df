/*
 * Drives the dialog that reorders status folders, and applystatusorder, the rule beneath it. The
 * fixture fills the global brindgrid() table, whose column 1 holds each row's status, and the form
 * lists those statuses between two fixed entries. Command1 moves the selected entry up, Command2
 * moves it down, Command3 applies the order and Command4 cancels. The apply test follows the new
 * order into the table, the saved file and the folder tree.
 */
#include "dialogs/ui/statusconfigform.h"

#include "core/foldertree.h"
#include "core/globals.h"
#include "core/statustable.h"
#include "core/storekit.h"
#include "core/windowstate.h"
#include "platform/grid.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace bm::statusconfigform_test {
namespace {

using test::control;
using test::ScriptedDialogHost;

// The table, the tree and the record store are global, so SetUp makes them anew before each test;
// a test then puts its own rows in with setTable before it builds a form.
class FolderOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storekit::freshRecordStore();
        inittreeview();
        initformletters();
    }
    // The reset comes first so that the given rows are the whole table, and the reload comes last
    // so that the folder setup is rebuilt from the finished rows.
    static void setTable(std::initializer_list<QStringList> rows)
    {
        resetStatusTable();
        for (const QStringList& row : rows)
            brindgrid().AddItem(row);
        reloadfoldersetup();
    }
    static QStringList entries(statusconfigform& form) { return form.entries(); }
    static void press(statusconfigform& form, const char* button, int selected)
    {
        // The move buttons act on the list's current row, so it must be chosen before the click.
        control<QListWidget>(form, "List1").setCurrentRow(selected);
        control<QPushButton>(form, button).click();
    }
    static QStringList statusesOf(const Grid& table)
    {
        QStringList statuses;
        for (int r = 0; r < table.Rows(); ++r)
            statuses << table.TextMatrix(r, 1);
        return statuses;
    }
};

TEST_F(FolderOrder, ListsTheFixedFoldersAroundEachStatusOnce)
{
    // Six rows give five entries: the second "Paid" is dropped, the empty status is skipped, two
    // spaces count as a status, and "Completed" stays last and single although "Shipped" comes
    // after it in the table.
    setTable({{"A", "Paid", "", ""}, {"B", "", "", ""}, {"C", "Paid", "", ""}, {"", "  ", "", ""},
              {"", "Completed", "", ""}, {"", "Shipped", "", ""}});
    statusconfigform form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ReOrder Status Folders"));
    EXPECT_EQ(entries(form), (QStringList{"Current & Recent", "Paid", "  ", "Shipped", "Completed"}));
}

TEST_F(FolderOrder, TheFirstAndLastEntriesNeverMove)
{
    setTable({{"", "Paid", "", ""}, {"", "Shipped", "", ""}});
    statusconfigform form;
    const QStringList start = entries(form);
    const struct {
        const char* name;
        const char* button;
        // With four entries, 0 and 3 are fixed. Each press here would either move one of them or
        // push a status past one, such as "Paid" at 1 going up over "Current & Recent".
        int selected;
    } still[] = {{"second up", "Command1", 1}, {"first up", "Command1", 0}, {"last up", "Command1", 3},
                 {"next-to-last down", "Command2", 2}, {"last down", "Command2", 3}, {"first down", "Command2", 0}};
    for (const auto& c : still) {
        SCOPED_TRACE(c.name);
        press(form, c.button, c.selected);
        EXPECT_EQ(entries(form), start);
    }
    press(form, "Command2", 1);
    EXPECT_EQ(entries(form), (QStringList{"Current & Recent", "Shipped", "Paid", "Completed"}));
    // The selection follows the moved entry from 1 to 2, so pressing up at 2 undoes the move.
    EXPECT_EQ(control<QListWidget>(form, "List1").currentRow(), 2);
    press(form, "Command1", 2);
    EXPECT_EQ(entries(form), start);
}

TEST_F(FolderOrder, WithoutStatusesOfItsOwnNothingMoves)
{
    setTable({{"Letter", "", "", ""}});
    statusconfigform form;
    EXPECT_EQ(entries(form), (QStringList{"Current & Recent", "Completed"}));
    press(form, "Command1", 1);
    press(form, "Command2", 0);
    EXPECT_EQ(entries(form), (QStringList{"Current & Recent", "Completed"}));
}

TEST_F(FolderOrder, ApplyMovesTheFirstRowOfEachStatusSavesTheTableAndRebuildsTheTree)
{
    setTable({{"A", "Paid", "", ""}, {"B", "Shipped", "", ""}, {"C", "Paid", "", ""}, {"D", "", "", ""},
              {"E", "Held", "", ""}});
    ScriptedDialogHost host;
    // The script is queued before showstatusconfigform opens the dialog. The list starts as
    // Current & Recent, Paid, Shipped, Held, Completed, so "Held" goes from 3 to 2 to 1.
    host.expectDialog("statusconfigform", [](QDialog& d) {
        auto& form = dynamic_cast<statusconfigform&>(d);
        press(form, "Command1", 3);   // Held above Shipped
        press(form, "Command1", 2);   // Held above Paid
        control<QPushButton>(form, "Command3").click();
        return d.result();
    });
    showstatusconfigform();
    // The first row of each status is placed in the chosen order (E, A, B) and the remaining rows
    // follow in their old order (C, D).
    EXPECT_EQ(statusesOf(brindgrid()), (QStringList{"Held", "Paid", "Shipped", "Paid", ""}));
    EXPECT_EQ(brindgrid().TextMatrix(3, 0), QStringLiteral("C")) << "the later letter of Paid keeps its place";
    // A separate grid read from the file shows that the order was saved and not only changed in
    // memory.
    Grid saved;
    saved.LoadGrid(statustablepath());
    EXPECT_EQ(statusesOf(saved), statusesOf(brindgrid()));
    EXPECT_EQ(windowstate().tree.children(QStringLiteral("Auction Data")),
              (QStringList{"ST-Current & Recent", "ST-Held", "ST-Paid", "ST-Shipped", "ST-Completed"}));
    // And after a restart, from the file.
    inittreeview();
    initformletters();
    EXPECT_EQ(windowstate().tree.children(QStringLiteral("Auction Data")),
              (QStringList{"ST-Current & Recent", "ST-Held", "ST-Paid", "ST-Shipped", "ST-Completed"}));
}

TEST_F(FolderOrder, CancelLeavesTheTableAsItWas)
{
    setTable({{"", "Paid", "", ""}, {"", "Shipped", "", ""}});
    ScriptedDialogHost host;
    host.expectDialog("statusconfigform", [](QDialog& d) {
        auto& form = dynamic_cast<statusconfigform&>(d);
        press(form, "Command2", 1);
        control<QPushButton>(form, "Command4").click();
        return d.result();
    });
    showstatusconfigform();
    EXPECT_EQ(statusesOf(brindgrid()), (QStringList{"Paid", "Shipped"}));
}

TEST(FolderOrderRule, TwinsInLetterCaseEachMoveTheirOwnRow)
{
    Grid table;
    table.setCols(4);
    for (const char* status : {"Paid", "Shipped", "paid"})
        table.AddItem({"", QString::fromUtf8(status), "", ""});
    // Statuses are matched with their letter case, so "paid" takes row 2 to the top and "Paid"
    // takes row 0 to the end. Matching without case would let one twin move the other's row.
    applystatusorder(table, {"Current & Recent", "paid", "Shipped", "Paid", "Completed"});
    EXPECT_EQ(table.TextMatrix(0, 1), QStringLiteral("paid"));
    EXPECT_EQ(table.TextMatrix(1, 1), QStringLiteral("Shipped"));
    EXPECT_EQ(table.TextMatrix(2, 1), QStringLiteral("Paid"));
}

} // namespace
} // namespace bm::statusconfigform_test
