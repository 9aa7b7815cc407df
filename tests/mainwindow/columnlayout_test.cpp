/*
 * Checks how a folder's column layout is written to its file and brought back to the grid: order,
 * widths, alignments and the number of frozen columns. The tests save a layout, change the grid so
 * that no old value can pass for a loaded one, load again and compare. Files that cannot be used
 * must give way to the defaults, and some folder names must map to another file or to none. The
 * last tests go through the alignment dialog and the restore command, which act on the same grid
 * and file.
 */
#include "core/storekit.h"

#include "mainwindow/columnlayout.h"
#include "platform/grid.h"

#include <QFile>

#include <gtest/gtest.h>

namespace bm::columnlayout_test {
namespace {

// Each test starts from a fresh record store and the shared folder grid with its default widths.
// The grid is only borrowed: fromgrid() hands out a reference and the fixture keeps its address.
class ColumnLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storekit::freshRecordStore();
        grid = &fromgrid();
        applyFromGridWidths(*grid);
    }
    // The path is spelled out here instead of asking columnlayoutpath(), so a change in the naming
    // shows up as a failure. "ST-Current & Recent" loses its "ST-" and its blanks become
    // underscores, which gives "Current_&_Recent_Set.cfg".
    QString file() const { return g().apppath + QStringLiteral("/Config/Current_&_Recent_Set.cfg"); }
    // Looks the column up by its key at the time of the call, so it still finds a column that has
    // been moved.
    int col(const char* key) const { return grid->ColIndex(QString::fromLatin1(key)); }
    const QString key = QStringLiteral("ST-Current & Recent");
    Grid* grid = nullptr;
};

TEST_F(ColumnLayout, EveryAlignmentCodeOfALayoutFileComesBackUnchanged)
{
    // Column i gets codes[i]. The -1 and the 12 lie outside the run from 0 to 9 and must survive
    // the file as well, not be clamped or replaced.
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 12};
    for (int i = 0; i < int(std::size(codes)); ++i)
        grid->setColAlignment(i, static_cast<ColAlign>(codes[i]));
    savecolumnsettings(*grid, key, 0);
    const QByteArray written = storekit::fileBytes(file());
    // Every tested column is set to General, so the codes compared below can only come from the
    // file.
    for (int i = 0; i < int(std::size(codes)); ++i)
        grid->setColAlignment(i, ColAlign::General);
    loadcolumnsettings(*grid, key);
    for (int i = 0; i < int(std::size(codes)); ++i)
        EXPECT_EQ(static_cast<int>(grid->ColAlignment(i)), codes[i]) << "column " << i;
    // Saving what was just loaded must give the same bytes, so loading and saving in turn never
    // drifts.
    savecolumnsettings(*grid, key, 0);
    EXPECT_EQ(storekit::fileBytes(file()), written);
    // Shown by its side.
    grid->setRows(2);
    // Code 9 gives 0, which is no alignment flag at all, while 0, 5 and 8 give left, centre and
    // right.
    const struct { int code; int shown; } sides[] = {
        {0, int(Qt::AlignLeft | Qt::AlignVCenter)}, {5, int(Qt::AlignCenter)},
        {8, int(Qt::AlignRight | Qt::AlignVCenter)}, {9, 0}};
    for (const auto& side : sides) {
        grid->setColAlignment(0, static_cast<ColAlign>(side.code));
        EXPECT_EQ(grid->data(grid->index(0, 0), Qt::TextAlignmentRole).toInt(), side.shown) << side.code;
    }
}

TEST_F(ColumnLayout, OrderWidthsAlignmentsAndFrozenColumnsComeBackByKey)
{
    grid->moveCol(col("Description"), 0); // the seller dragged a column
    grid->setColWidth(0, Twips(4321));
    grid->setColAlignment(col("UserID"), ColAlign::Right);
    grid->setFixedCols(3);
    savecolumnsettings(*grid, key, 5);
    const QByteArray text = storekit::fileBytes(file());
    // Each column takes three lines, its key, width and alignment code, and six more lines belong
    // to the layout as a whole.
    EXPECT_EQ(text.count("\r\n"), kRecordColumnCount * 3 + 2 + 4);
    // Entries stand in the order shown, so the column dragged to the front is the first one in the
    // file.
    EXPECT_TRUE(text.startsWith("Description\r\n4321\r\n"));

    // The folder file comes back in the default order with other widths.
    writeDefaultKeyRow(*grid);
    // The keys are taken from the text of row 0, so they must be read again whenever that row has
    // been rewritten. The same call follows the load below, before col() is used.
    grid->setColKeysFromRow0();
    applyFromGridWidths(*grid);
    grid->setFixedCols(0);
    // The number given to savecolumnsettings() as its last argument comes back as the result of
    // the load.
    EXPECT_EQ(loadcolumnsettings(*grid, key), 5);
    grid->setColKeysFromRow0();
    EXPECT_EQ(col("Description"), 0);
    EXPECT_EQ(grid->ColWidth(0), Twips(4321));
    EXPECT_EQ(grid->ColAlignment(col("UserID")), ColAlign::Right);
    EXPECT_EQ(grid->FixedCols(), 3);
}

TEST_F(ColumnLayout, AFileThatCannotBeReadWholeIsDeletedAndTheDefaultsApply)
{
    const Twips defaultWidth = grid->ColWidth(col("Description"));
    savecolumnsettings(*grid, key, 0);
    const QByteArray good = storekit::fileBytes(file());
    // Each case damages a copy of a good file, since replace() changes the array it is called on.
    // The second cuts the file just before the "Description" entry. The third changes only that
    // column's width to 40000, more than the 32767 a signed 16-bit number can hold.
    const struct {
        const char* why;
        QByteArray text;
    } cases[] = {
        {"a key the grid lacks", QByteArray(good).replace("Description\r\n", "Nonsense\r\n")},
        {"too few entries", good.left(good.indexOf("Description"))},
        {"a width beyond 16 bits",
         QByteArray(good).replace("Description\r\n" + QByteArray::number(defaultWidth.count()) + "\r\n",
                                  "Description\r\n40000\r\n")},
    };
    for (const auto& c : cases) {
        // Written anew in every round, because the load before has deleted the file.
        storekit::writeBytes(file(), c.text);
        // Width 99 and 7 frozen columns are neither the defaults nor in the file, so the checks
        // below show that the failed load really set the defaults.
        grid->setColWidth(col("Description"), Twips(99));
        grid->setFixedCols(7);
        EXPECT_EQ(loadcolumnsettings(*grid, key), 0) << c.why;
        EXPECT_FALSE(QFile::exists(file())) << c.why;
        EXPECT_EQ(grid->ColWidth(col("Description")), defaultWidth) << c.why;
        EXPECT_EQ(grid->FixedCols(), 2) << c.why;
    }
    // No file at all: defaults, two frozen columns, the order left as it is.
    grid->moveCol(col("UserID"), 0);
    // Unlike widths and frozen columns, the order is not reset: "UserID" stays in front where it
    // was moved.
    EXPECT_EQ(loadcolumnsettings(*grid, key), 0);
    EXPECT_EQ(grid->ColKey(0), QStringLiteral("UserID"));
    EXPECT_EQ(grid->FixedCols(), 2);
}

TEST_F(ColumnLayout, NumberLinesMayHaveBlanksAndAFolderWithoutAStatusWritesNothing)
{
    savecolumnsettings(*grid, key, 0);
    QByteArray text = storekit::fileBytes(file());
    const QByteArray width = QByteArray::number(grid->ColWidth(0).count());
    // Only the first column's width line is padded. The key is part of the search text, so another
    // column with the same width is left alone.
    text.replace(grid->ColKey(0).toUtf8() + "\r\n" + width + "\r\n", grid->ColKey(0).toUtf8() + "\r\n  1234 \r\n");
    storekit::writeBytes(file(), text);
    loadcolumnsettings(*grid, key);
    EXPECT_EQ(grid->ColWidth(0), Twips(1234));

    // "ST-" without a status behind it has no layout path, and a save for it must not fall back to
    // a file named just "_Set.cfg".
    EXPECT_TRUE(columnlayoutpath(QStringLiteral("ST-")).isEmpty());
    savecolumnsettings(*grid, QStringLiteral("ST-"), 0);
    EXPECT_FALSE(QFile::exists(g().apppath + QStringLiteral("/Config/_Set.cfg")));
}

TEST_F(ColumnLayout, AStatusNamedLikeTheArchiveOrInventoryKeepsItsLayoutApartFromTheirs)
{
    // The lower-case "inventory" is set apart too; on a file system that ignores case it would
    // share a file with "Inventory".
    for (const char* status : {"Archive", "Inventory", "inventory"}) {
        SCOPED_TRACE(status);
        const QString theirs = g().apppath + QStringLiteral("/Config/") + QString::fromLatin1(status)
                               + QStringLiteral("_Set.cfg");
        // This text is no valid layout. Were it read as the folder's own, the load would delete it
        // as unreadable, and the last check would notice.
        storekit::writeBytes(theirs, "their own layout\r\n");
        const QString folder = QStringLiteral("ST-") + QString::fromLatin1(status);
        const QString own = columnlayoutpath(folder);
        EXPECT_EQ(QFileInfo(own).fileName(), QStringLiteral("Status ") + QString::fromLatin1(status)
                                                 + QStringLiteral("_Set.cfg"));
        grid->setColWidth(0, Twips(1234));
        savecolumnsettings(*grid, folder, 0);
        EXPECT_EQ(storekit::fileBytes(theirs), QByteArray("their own layout\r\n"));
        // The width is changed after the save, so 1234 can only return through the folder's own
        // file.
        grid->setColWidth(0, Twips(99));
        loadcolumnsettings(*grid, folder);
        EXPECT_EQ(grid->ColWidth(0), Twips(1234)) << "the folder's own layout comes back";
        EXPECT_TRUE(QFile::exists(theirs)) << "not read as this folder's layout, nor deleted";
    }
}

} // namespace
} // namespace bm::columnlayout_test

#include "mainwindow/alignmentform.h"
#include "support/scripteddialoghost.h"
#include "core/folderstore.h"

#include <QDir>
#include <QRadioButton>

namespace bm::columnlayout_test {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

// Ticks an option and presses a button of the alignment dialog, as the seller would.
std::function<int(QDialog&)> choose(const char* option, const char* button, QString* seenTitle, QString* seenTicked)
{
    // The lambda copies the two pointers, not the strings, so the caller's strings must live until
    // the dialog has been answered.
    return [=](QDialog& dialog) {
        *seenTitle = dialog.windowTitle();
        // The ticked option is noted before the handler ticks its own, so it is the one the dialog
        // opened with.
        for (const char* name : {"Option1", "Option2", "Option3"}) {
            if (dialog.findChild<QRadioButton*>(QString::fromLatin1(name))->isChecked())
                *seenTicked = QString::fromLatin1(name);
        }
        // With a null option the dialog's own choice stands and only the button is pressed.
        if (option)
            dialog.findChild<QRadioButton*>(QString::fromLatin1(option))->setChecked(true);
        dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        return dialog.result();
    };
}

TEST_F(ColumnLayout, TheAlignmentDialogTicksTheCurrentAlignmentAndApplyWritesTheLayoutAtOnce)
{
    // setcolumnalignment() is given no folder key; the layout it writes is that of the current
    // folder.
    g().currentfolderkey = key;
    const int item = col("Item #");
    grid->setColWidth(item, Twips(1200));
    grid->setColAlignment(item, ColAlign::General);
    QString title;
    QString ticked;
    {
        ScriptedDialogHost host;
        // Option3 is ticked but Command2, the Cancel button, is pressed, so neither the grid nor
        // the disk may show the choice.
        host.expectDialog(QStringLiteral("alignmentform"), choose("Option3", "Command2", &title, &ticked));
        EXPECT_FALSE(setcolumnalignment(*grid, item, 0));
    }
    EXPECT_EQ(title, QStringLiteral("Set Column Alignment for \"Item #\" Column"));
    EXPECT_EQ(ticked, QStringLiteral("Option2")) << "a code other than left or right ticks Center";
    EXPECT_EQ(grid->ColAlignment(item), ColAlign::General) << "Cancel changes nothing";
    EXPECT_FALSE(QFile::exists(file()));
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("alignmentform"), choose("Option3", "Command1", &title, &ticked));
        EXPECT_TRUE(setcolumnalignment(*grid, item, 0));
    }
    EXPECT_EQ(grid->ColAlignment(item), ColAlign::Right);
    ASSERT_TRUE(QFile::exists(file()));
    // The entry is key, width and alignment code, with 7 standing for ColAlign::Right.
    EXPECT_TRUE(storekit::fileBytes(file()).contains("Item #\r\n1200\r\n7\r\n"));

    // A hidden or nearly hidden column opens no dialog (the host expects none).
    ScriptedDialogHost host;
    // At 399 twips the column is too narrow for the dialog, while the 1200 used above was wide
    // enough.
    grid->setColWidth(item, Twips(399));
    EXPECT_FALSE(setcolumnalignment(*grid, item, 0));
}

TEST_F(ColumnLayout, AnAlignmentChosenWhileTheFolderCouldNotBeReadLeavesItsLayoutFileAlone)
{
    g().currentfolderkey = key;
    // A moved column makes the saved file differ from a default layout, so overwriting it would
    // show.
    grid->moveCol(col("Description"), 0);
    savecolumnsettings(*grid, key, 0);
    const QByteArray saved = storekit::fileBytes(file());
    // Something that is no file stands where the folder file belongs: the load fails and the grid
    // holds nothing of the folder, not even its keys.
    ASSERT_TRUE(QDir().mkpath(folderfilepath(key)));
    // The fixture makes no main window, so this hook gets an empty body for the load.
    hooks().mainwindow.resetfromgridscroll.fill([] {});
    {
        ScriptedDialogHost host;
        host.expectMessage(test::containing(QStringLiteral("Error Loading Data")), TextMatch(), MsgResult::Ok);
        ASSERT_FALSE(loadfolder(key));
    }
    ASSERT_FALSE(gridloadedwhole(*grid));
    // The column is made wide enough for the dialog to open; a narrow one would be turned away
    // first and prove nothing about the file. It is addressed by number because the failed load
    // left no keys.
    grid->setColWidth(1, Twips(1200));
    QString title;
    QString ticked;
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("alignmentform"), choose("Option3", "Command1", &title, &ticked));
        setcolumnalignment(*grid, 1, 0);
    }
    EXPECT_EQ(storekit::fileBytes(file()), saved) << "the folder's layout is not replaced by one of keyless columns";
}

TEST_F(ColumnLayout, RestoringDefaultWidthsAsksFirstAndWritesNothing)
{
    const int item = col("Item #");
    const Twips defaultWidth = grid->ColWidth(item);
    grid->setColWidth(item, Twips(77));
    ScriptedDialogHost host;
    // The answers are used in the order they are queued: No for the first call, which keeps the
    // width of 77, and Yes for the second, which restores the default.
    host.expectMessage("Confirm Restore Defaults", TextMatch(QStringLiteral("Restore Default Column Widths ?")),
                       MsgResult::No);
    host.expectMessage("Confirm Restore Defaults", TextMatch(), MsgResult::Yes);
    restoredefaultcolumns(*grid);
    EXPECT_EQ(grid->ColWidth(item), Twips(77));
    restoredefaultcolumns(*grid);
    EXPECT_EQ(grid->ColWidth(item), defaultWidth);
    EXPECT_FALSE(QFile::exists(file()));
}

} // namespace
} // namespace bm::columnlayout_test
