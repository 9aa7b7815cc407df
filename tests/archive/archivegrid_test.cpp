/*
 * Puts the archive grid through its life: the column order it starts with, records copied in from
 * a folder grid, saving to a month file, loading it again, and the saved column layout that loads
 * follow. Copying goes through ArchiveRowCopy into a grid that initarchivegrid has set up first;
 * what was written is checked through loadarchive or by column key. ArchiveTest gives each case a
 * fresh application folder, so a month file or layout is there only if the case wrote it. The last
 * cases load damaged layouts and unfit months and check what stays on disk.
 */
#include "archive/archivekit.h"

#include "core/recordmodel.h"
#include "platform/tablefile.h"

#include <QFile>

#include <tuple>

namespace bm::archive_test {
namespace {

// Every cell of a record as the record store may hold it: text with the characters that a table
// file escapes, markup and address characters, quotes of both kinds, blanks at the ends, a long
// status history, and letters beyond ASCII.
QStringList hostileRecord(const QString& key)
{
    QStringList cells;
    const QStringList& keys = SaleRecordKeys();
    // The column's name and number go into the text, so a cell that lands in the wrong column
    // cannot compare equal by chance. The % before the quote is no place marker, having no number
    // after it.
    for (int c = 0; c < keys.size(); ++c)
        cells << QStringLiteral(" %1 & <b>#?%\"'\t\\n\\ line\r\nnext é %2 ").arg(keys[c]).arg(c);
    cells[keys.indexOf(QStringLiteral("Key"))] = key;
    cells[keys.indexOf(QStringLiteral("Status Date"))] = QStringLiteral("Jan-15-2024");
    return cells;
}

TEST_F(ArchiveTest, AFreshArchiveHasTheArchiveColumnOrderWithItsDefaultWidths)
{
    Grid grid;
    initarchivegrid(grid);
    ASSERT_EQ(grid.Cols(), 56);
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 0);
    QStringList order;
    for (int c = 0; c < grid.Cols(); ++c) {
        order << grid.TextMatrix(0, c);
        EXPECT_EQ(grid.ColKey(c), grid.TextMatrix(0, c));
    }
    // The record store's order with "Status Date" first and "CCI" after "Paid Via", nothing else moved.
    QStringList expected = SaleRecordKeys();
    expected.removeAll(QStringLiteral("Status Date"));
    expected.prepend(QStringLiteral("Status Date"));
    // "CCI" is taken out before the place of "Paid Via" is looked up: if it stood earlier in the
    // list, an index taken first would be one too high.
    expected.removeAll(QStringLiteral("CCI"));
    expected.insert(expected.indexOf(QStringLiteral("Paid Via")) + 1, QStringLiteral("CCI"));
    EXPECT_EQ(order, expected);
    // A hidden column has zero width but is not left out: 30 of the 56 have a width, and the other
    // 26 keep their place and title.
    int visible = 0;
    for (int c = 0; c < grid.Cols(); ++c)
        visible += grid.ColWidth(c) > Twips(0) ? 1 : 0;
    EXPECT_EQ(visible, 30);
    for (const char* hidden : {"Status", "Key", "Item Notes", "CCI", "EI", "Status History"})
        EXPECT_EQ(grid.ColWidth(grid.colIndexOf(QString::fromLatin1(hidden))), Twips(0)) << hidden;
    EXPECT_EQ(grid.ColWidth(grid.colIndexOf(QStringLiteral("Description"))), Twips(3500));
    EXPECT_EQ(grid.ColWidth(grid.colIndexOf(QStringLiteral("Auction End"))), Twips(1800));
    EXPECT_EQ(grid.RowHeight(0), Twips(450));
}

TEST_F(ArchiveTest, LoadingSaysHowManyRecordsAMonthHoldsAndNothingForAnEmptyOne)
{
    // Rec holds bare pointers, so the byte arrays that own the key texts must stay alive and
    // unchanged until writeMonth has put them into a grid.
    const QString twelve = monthFile("2023", "Dec");
    std::vector<Rec> records;
    std::vector<QByteArray> keys;
    for (int i = 1; i <= 12; ++i)
        keys.push_back(QByteArray::number(i));
    for (const QByteArray& k : keys)
        records.push_back({k.constData(), "Dec-01-2023"});
    writeMonth(twelve, records);
    const QString empty = monthFile("2023", "Nov");
    writeMonth(empty, {});

    // Rows count the key row: twelve records make 13, while a missing file and a file without
    // records both give 1. In those two cases the status line must keep the text set before the
    // load.
    const struct {
        const char* name;
        QString path;
        int rows;
        QString status;
    } cases[] = {
        {"no file", monthFile("2023", "Oct"), 1, QStringLiteral("before")},
        {"a key row alone", empty, 1, QStringLiteral("before")},
        {"twelve records", twelve, 13, QStringLiteral("Archive Data - 12 Records")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windowstate().status.setText(QStringLiteral("before"));
        Grid grid;
        // A wrong shape on purpose, 3 columns by 7 rows: the load must replace it, even when there
        // is no file to read.
        grid.setCols(3);
        grid.setRows(7);
        loadarchive(grid, c.path);
        EXPECT_EQ(grid.Rows(), c.rows);
        EXPECT_EQ(grid.Cols(), 56);
        EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("Status Date"));
        EXPECT_EQ(windowstate().status.text(), c.status);
    }
}

TEST_F(ArchiveTest, ARecordKeepsEveryCellExactlyThroughTheArchiveAndIsReadBackByKey)
{
    // One record makes the whole journey from folder grid to month grid to file and back. The two
    // grids order their columns differently, so cells are compared by column key and not by
    // position.
    Grid folder;
    writeDefaultKeyRow(folder);
    folder.AddItem(hostileRecord(QStringLiteral("77")));
    Grid month;
    initarchivegrid(month);
    ArchiveRowCopy(folder, month).copy(1);
    const QString path = monthFile("2024", "Jan");
    QDir().mkpath(QFileInfo(path).path());
    savearchive(month, path);

    // Read back as any reader does: by the keys of row 0, whatever place a column has.
    const std::unique_ptr<Grid> read = storekit::readFolderFile(path);
    ASSERT_EQ(read->Rows(), 2);
    EXPECT_EQ(read->TextMatrix(0, 0), QStringLiteral("Status Date"));
    const QStringList expected = hostileRecord(QStringLiteral("77"));
    for (int c = 0; c < expected.size(); ++c)
        EXPECT_EQ(read->text(1, SaleRecordKeys()[c]), expected[c]) << SaleRecordKeys()[c].toStdString();
    // Written again unchanged, the file is the same to the byte.
    Grid again;
    loadarchive(again, path);
    EXPECT_EQ(serializeTable(again), storekit::fileBytes(path));
}

TEST_F(ArchiveTest, ACopiedRecordReplacesTheRowOfItsKeyAndAnyOtherIsAppendedInTurn)
{
    Grid folder;
    writeDefaultKeyRow(folder);
    for (const char* key : {"a7", "B9", "", ""})
        storekit::addRecord(folder, {{"Key", key}, {"Item #", key[0] ? "new" : "keyless"}});
    Grid month;
    initarchivegrid(month);
    ArchiveRowCopy first(folder, month);
    for (int r = 1; r <= 2; ++r)
        first.copy(r);
    // The month is made to differ from the folder: an old item number in row 1, a key in small
    // letters in row 2. Only overwriting the matching rows brings "new" and "B9" back.
    month.setText(1, QStringLiteral("Item #"), QStringLiteral("old a7"));
    month.setText(2, QStringLiteral("Key"), QStringLiteral("b9")); // the same key in other letters
    folder.setText(3, QStringLiteral("Item #"), QStringLiteral("keyless 1"));
    folder.setText(4, QStringLiteral("Item #"), QStringLiteral("keyless 2"));

    // Made anew after the edits, so it starts from the month's rows as they now are. The answer of
    // copy is the month row written: folder rows 1 and 2 are found by key, the keyless 3 and 4 go
    // to the end, which makes five rows with the key row.
    ArchiveRowCopy copy(folder, month);
    EXPECT_EQ(copy.copy(1), 1) << "its key's row, in place";
    EXPECT_EQ(copy.copy(2), 2) << "letter case does not make another record";
    // An empty key names no record: each keyless one is a row of its own, never another's.
    EXPECT_EQ(copy.copy(3), 3);
    EXPECT_EQ(copy.copy(4), 4);
    ASSERT_EQ(month.Rows(), 5);
    EXPECT_EQ(storekit::columnTexts(month, "Item #"), (QStringList{"new", "new", "keyless 1", "keyless 2"}));
    EXPECT_EQ(month.TextMatrix(2, month.colIndexOf(QStringLiteral("Key"))), QStringLiteral("B9"));
    // Both grids get the same key but for case, with letters outside ASCII. A comparison that
    // folds only A to Z would miss the match and append a sixth row.
    month.setText(1, QStringLiteral("Key"), QStringLiteral("STRASSE-ÄÖ"));
    folder.setText(1, QStringLiteral("Key"), QStringLiteral("strasse-äö"));
    EXPECT_EQ(ArchiveRowCopy(folder, month).copy(1), 1) << "letters beyond ASCII compared without regard to case too";
    EXPECT_EQ(month.Rows(), 5);

    // A grid without a record column is no archive to copy into.
    Grid narrow;
    narrow.setCols(2);
    narrow.setRows(1);
    narrow.setTextMatrix(0, 0, QStringLiteral("Key"));
    narrow.setColKeysFromRow0();
    EXPECT_THROW(ArchiveRowCopy(folder, narrow), std::runtime_error);
}

// A record whose cells are all empty is held as the empty line; copied among others it is an
// empty row of the month, and the month's bytes are those of the same rows set cell by cell.
TEST_F(ArchiveTest, ARecordOfEmptyCellsIsAnEmptyRowOfTheMonthAmongTheOthers)
{
    Grid folder;
    writeDefaultKeyRow(folder);
    storekit::addRecord(folder, {{"Key", "1"}, {"Item #", "110"}});
    // Growing from two rows to three leaves row 2 without text, and the next addRecord makes row
    // 3. Row 2 has no key to match by, yet must keep its turn between the others.
    folder.setRows(3);
    storekit::addRecord(folder, {{"Key", "3"}, {"Item #", "130"}});
    Grid month;
    initarchivegrid(month);
    ArchiveRowCopy(folder, month).copy(std::vector<int>{1, 2, 3});

    Grid expected;
    initarchivegrid(expected);
    // Sized at once for the key row and three records, of which only 1 and 3 are filled. Comparing
    // whole serialized grids also catches an empty row that was dropped or moved.
    expected.setRows(4);
    for (const auto& [row, key, item] : {std::tuple{1, "1", "110"}, std::tuple{3, "3", "130"}}) {
        expected.setText(row, QStringLiteral("Key"), QString::fromLatin1(key));
        expected.setText(row, QStringLiteral("Item #"), QString::fromLatin1(item));
    }
    EXPECT_EQ(serializeTable(month), serializeTable(expected));
}

TEST_F(ArchiveTest, CopyarchiverowTakesTheRecordOfTheWorkGridIntoTheArchiveGrid)
{
    storekit::addRecord(togrid(), {{"Key", "5"}, {"Item #", "110"}});
    initarchivegrid(archivegrid());
    copyarchiverow(1);
    copyarchiverow(1);
    ASSERT_EQ(archivegrid().Rows(), 2);
    EXPECT_EQ(archivegrid().text(1, QStringLiteral("Item #")), QStringLiteral("110"));
    EXPECT_EQ(togrid().Rows(), 2) << "the work grid keeps its record";
}

TEST_F(ArchiveTest, AReadOnlyMonthFileIsOverwrittenAndWritableAfterwards)
{
    const QString path = monthFile("2024", "Feb");
    writeMonth(path, {{"1", "Feb-02-2024"}});
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    Grid month;
    loadarchive(month, path);
    month.setRows(1);
    savearchive(month, path);
    // keysIn answers "<no file>" when the file is missing, so an empty list means that it exists
    // and holds no records.
    EXPECT_EQ(keysIn(path), QStringList());
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
}

TEST_F(ArchiveTest, TheSellersColumnLayoutIsKeptAndFollowedByEveryMonthSavedAfterIt)
{
    Grid shown;
    initarchivegrid(shown);
    const int description = shown.colIndexOf(QStringLiteral("Description"));
    shown.moveCol(description, 0);
    shown.setColWidth(0, Twips(2100));
    shown.setColAlignment(0, ColAlign::Left);
    shown.setFixedCols(1);
    // The 7 is the left column to come back to. It is kept along with the order, widths, alignment
    // and fixed columns, and loadarchive returns it.
    savearchivecolumns(shown, 7);
    ASSERT_TRUE(QFileInfo::exists(archivesetpath()));

    const QString path = monthFile("2024", "Jan");
    writeMonth(path, {{"1", "Jan-15-2024", "110"}});
    Grid month;
    EXPECT_EQ(loadarchive(month, path), 7) << "the left column the layout keeps";
    EXPECT_EQ(month.TextMatrix(0, 0), QStringLiteral("Description"));
    EXPECT_EQ(month.ColKey(0), QStringLiteral("Description"));
    EXPECT_EQ(month.ColWidth(0), Twips(2100));
    EXPECT_EQ(month.ColAlignment(0), ColAlign::Left);
    EXPECT_EQ(month.FixedCols(), 1);
    savearchive(month, path);
    const std::unique_ptr<Grid> read = storekit::readFolderFile(path);
    EXPECT_EQ(read->TextMatrix(0, 0), QStringLiteral("Description"));
    EXPECT_EQ(read->text(1, QStringLiteral("Item #")), QStringLiteral("110")) << "found by its key";

    // Default widths come back in the seller's order.
    setarchivewidths(month);
    // Only the widths are reset: "Description" stays in column 0 while its 2100 twips become the
    // default 3500.
    EXPECT_EQ(month.TextMatrix(0, 0), QStringLiteral("Description"));
    EXPECT_EQ(month.ColWidth(0), Twips(3500));
    EXPECT_EQ(month.ColWidth(month.colIndexOf(QStringLiteral("Status"))), Twips(0));
}

TEST_F(ArchiveTest, ABlankKeyRowWritesNoLayoutAndGetsTheDefaultKeysBack)
{
    Grid grid;
    initarchivegrid(grid);
    // A title of blanks alone counts as missing. The save then writes no layout at all, so no
    // later load can follow one with a nameless column, and it repairs the grid it was given.
    grid.setTextMatrix(0, 0, QStringLiteral("  "));
    savearchivecolumns(grid, 0);
    EXPECT_FALSE(QFileInfo::exists(archivesetpath()));
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("Status Date"));
    EXPECT_EQ(grid.ColKey(0), QStringLiteral("Status Date"));
}

TEST_F(ArchiveTest, ADamagedLayoutFailsItsLoadByNameOnceAndIsKeptAside)
{
    const QString path = monthFile("2024", "Jan");
    writeMonth(path, {{"1", "Jan-15-2024"}});
    // The second text names an unknown key in 56 groups of three lines, one for each column. The
    // third has the width 99999, above the 65535 that 16 bits can hold, and 200 blank lines after
    // it so that it is not cut short as the first is.
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"cut short", "Status Date\r\n1000\r\n4\r\n"},
        {"a key the archive lacks", QByteArray("Nonesuch\r\n10\r\n1\r\n").repeated(56) + "0\r\n0\r\n"},
        {"a width beyond 16 bits", QByteArray("Status Date\r\n99999\r\n4\r\n") + QByteArray("\r\n").repeated(200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileAtomically(archivesetpath(), c.text);
        Grid month;
        try {
            loadarchive(month, path);
            ADD_FAILURE() << "a damaged layout loaded";
        } catch (const ArchiveLayoutError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("Archive_Set.cfg"))) << e.message().toStdString();
            EXPECT_EQ(archivefailure(e).number, 62);
        }
        EXPECT_FALSE(QFileInfo::exists(archivesetpath())) << "kept aside, not left in the way";
        // The next load goes on with the default layout.
        EXPECT_EQ(loadarchive(month, path), 0);
        EXPECT_EQ(month.Rows(), 2);
        EXPECT_EQ(month.TextMatrix(0, 0), QStringLiteral("Status Date"));
    }
    // Each of the three cases must leave a file of its own: a name used twice would leave fewer
    // than three.
    EXPECT_EQ(QDir(g().apppath + QStringLiteral("/Config"))
                  .entryList({QStringLiteral("Archive_Set.cfg.damaged-*")}, QDir::Files)
                  .size(),
              3);
}

TEST_F(ArchiveTest, AMonthFileThatIsNoTableFileIsRefusedAndLeftAsItWas)
{
    const QString path = monthFile("2024", "Jan");
    QDir().mkpath(QFileInfo(path).path());
    // First readable text that lacks the form of a table file, then no bytes at all. An empty file
    // is not taken for a month without records, since such a month still has its key row.
    for (const QByteArray& bytes : {QByteArray("Status Date\tKey\nJan-15-2024\t1\n"), QByteArray()}) {
        storekit::writeBytes(path, bytes);
        Grid month;
        EXPECT_THROW(loadarchive(month, path), TableFileError);
        EXPECT_EQ(month.Rows(), 1) << "an empty archive, not a half-read one";
        EXPECT_EQ(storekit::fileBytes(path), bytes);
    }
}

TEST_F(ArchiveTest, AMonthWithOtherColumnsIsRefusedByItsOwnNameAndTheSellersLayoutStays)
{
    Grid fresh;
    initarchivegrid(fresh);
    // A layout of the seller's own must exist first, and its bytes are kept for comparison. The
    // fault below lies in the month, so this layout may not be moved aside as a damaged one is.
    fresh.moveCol(fresh.ColIndex(QStringLiteral("Description")), 0);
    savearchivecolumns(fresh, 0);
    const QByteArray layout = storekit::fileBytes(archivesetpath());
    const QString path = monthFile("2024", "Jan");
    QDir().mkpath(QFileInfo(path).path());
    const struct {
        const char* name;
        int cols;
    } cases[] = {{"a column of its own besides", kRecordColumnCount + 1}, {"a column short", kRecordColumnCount - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid odd;
        initarchivegrid(odd);
        odd.setRows(2);
        odd.setTextMatrix(1, 0, QStringLiteral("Jan-15-2024"));
        // With 57 columns "Extra" titles a new last column, index 56. With 55 the last column is
        // cut off and "Extra" replaces the title at index 54, so that file lacks two of the known
        // columns.
        odd.setCols(c.cols);
        odd.setTextMatrix(0, c.cols - 1, QStringLiteral("Extra"));
        saveTableFile(path, odd);
        Grid month;
        try {
            loadarchive(month, path);
            ADD_FAILURE() << "a month of other columns loaded under the archive's layout";
        } catch (const std::exception& e) {
            EXPECT_TRUE(archivefailure(e).description.contains(QStringLiteral("Jan_Archive.dat")))
                << archivefailure(e).description.toStdString();
        }
        EXPECT_EQ(storekit::fileBytes(archivesetpath()), layout) << "the layout is sound and stays in place";
    }
}

} // namespace
} // namespace bm::archive_test
