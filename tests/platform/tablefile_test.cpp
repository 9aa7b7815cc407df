#include "platform/tablefile.h"

#include "gridtestutil.h"
#include "platform/grid.h"
#include "support/filesizelimit.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using bm::CellCheck;
using bm::Grid;
using bm::TableFileError;
using bm::Twips;
using bm::test::fileBytes;
using bm::test::fillGrid;
using bm::test::gridTexts;
using bm::test::pathIn;
using bm::test::writeBytes;

// Cell texts that break naive table formats.
const std::vector<QStringList> kHostileRows = {
    {QStringLiteral("Item #"), QStringLiteral("Description"), QStringLiteral("Status History"), QStringLiteral("Key")},
    {QStringLiteral("a\tb"), QStringLiteral("line1\r\nline2"), QStringLiteral("back\\slash \\t not a tab"), QStringLiteral("1")},
    {QStringLiteral("\"quoted\", with commas,"), QStringLiteral("Grüße, 日本語 — ünïcödé 🎉"),
     QStringLiteral("Paid - Mar-05-2005 14:30:00\r\nShipped - Mar-06-2005 09:00:00\r\nCompleted - Mar-20-2005 18:45:10"),
     QStringLiteral("2")},
    {QString(), QString(), QString(), QString()},
    {QStringLiteral("\\"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("trailing blanks   ")},
    {QStringLiteral("\\\\n"), QStringLiteral("ends in backslash\\"), QStringLiteral("\t\t"), QString()},
};

TEST(TableFile, RoundTripsHostileCellTextByteForByte)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    grid.setCellChecked(1, 0, CellCheck::Checked);
    grid.setCellChecked(4, 3, CellCheck::Unchecked);
    const QString first = pathIn(QStringLiteral("first.dat"));
    const QString second = pathIn(QStringLiteral("second.dat"));
    grid.SaveGrid(first);

    Grid loaded;
    loaded.LoadGrid(first);
    EXPECT_EQ(gridTexts(loaded), kHostileRows);
    EXPECT_EQ(loaded.CellChecked(1, 0), CellCheck::Checked);
    EXPECT_EQ(loaded.CellChecked(4, 3), CellCheck::Unchecked);
    EXPECT_EQ(loaded.CellChecked(2, 2), CellCheck::None);

    loaded.SaveGrid(second);
    EXPECT_EQ(fileBytes(first), fileBytes(second));
    // One line per row plus the signature and the end marker: line breaks inside cells are escaped.
    EXPECT_EQ(fileBytes(first).count('\n'), 1 + static_cast<int>(kHostileRows.size()) + 2 + 1);
}

TEST(TableFile, RoundTripsEachEscapedCharacterAtEveryPositionOfARow)
{
    // The writer and reader scan many bytes at a time for the characters they escape; a character
    // at any offset of a row, in any cell, near a cell end or the row end, must still be found.
    const char specials[] = {'\t', '\n', '\r', '\\'};
    for (const char special : specials) {
        for (int pos = 0; pos < 40; ++pos) {
            SCOPED_TRACE(testing::Message() << "character " << int(special) << " at " << pos);
            QString cell(40, QLatin1Char('a'));
            cell[pos] = QLatin1Char(special);
            const std::vector<QStringList> rows = {
                {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")},
                {cell, cell.left(pos + 1), QStringLiteral("x") + cell.mid(pos)},
            };
            Grid grid;
            fillGrid(grid, rows);
            const QByteArray bytes = bm::serializeTable(grid);
            const bm::TableData table = bm::parseTable(bytes, QStringLiteral("x.dat"));
            Grid loaded;
            loaded.replaceAll(table.rows, table.cols, std::vector<QByteArray>(table.packedRows));
            EXPECT_EQ(gridTexts(loaded), rows);
        }
    }
}

TEST(TableFile, RoundTripsEmptyAndColumnlessGrids)
{
    const struct {
        const char* name;
        int rows, cols;
    } cases[] = {{"no rows, no columns", 0, 0}, {"rows without columns", 3, 0}, {"columns without rows", 0, 5},
                 {"one empty cell", 1, 1}, {"empty cells", 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        grid.setCols(c.cols);
        grid.setRows(c.rows);
        const QByteArray bytes = bm::serializeTable(grid);
        const bm::TableData table = bm::parseTable(bytes, QStringLiteral("x.dat"));
        EXPECT_EQ(table.rows, c.rows);
        EXPECT_EQ(table.cols, c.cols);
        Grid loaded;
        loaded.replaceAll(table.rows, table.cols, std::vector<QByteArray>(table.packedRows));
        EXPECT_EQ(bm::serializeTable(loaded), bytes);
    }
}

TEST(TableFile, RefusesBytesThatAreNotAWholeTableFile)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    const QByteArray good = bm::serializeTable(grid);
    QByteArray crlf = good;
    crlf.replace("\n", "\r\n");
    QByteArray extraCell = good;
    extraCell.replace("Key\n", "Key\textra\n");
    QByteArray missingCell = good;
    missingCell.replace("\tKey\n", "\n");

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty file", ""},
        {"no signature line", "a\tb\n"},
        {"foreign text", "Hello, this is a letter.\r\nBest regards\r\n"},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"unknown version", "BMTABLE\t99\t0\t0\nEND\n"},
        {"counts that are not numbers", "BMTABLE\t1\tx\t2\nEND\n"},
        {"line ends converted to CR LF", crlf},
        {"a row with a cell too many", extraCell},
        {"a row with a cell too few", missingCell},
        {"no end marker", good.left(good.size() - 4)},
        {"data after the end marker", good + "more\n"},
        {"an unknown escape", "BMTABLE\t1\t1\t1\nab\\q\nEND\n"},
        {"a broken escape at the end of a row", "BMTABLE\t1\t1\t1\nab\\\nEND\n"},
        {"a bare carriage return", "BMTABLE\t1\t1\t1\nab\rc\nEND\n"},
        {"a check box outside the grid", "BMTABLE\t1\t1\t1\nab\nC\t5\t0\t1\nEND\n"},
        {"a check box with an unknown state", "BMTABLE\t1\t1\t1\nab\nC\t0\t0\t7\nEND\n"},
        {"counts far larger than the file", "BMTABLE\t1\t999999999\t3\nEND\n"},
        {"more columns than any grid has", "BMTABLE\t1\t0\t999999999\nEND\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            bm::parseTable(c.bytes, QStringLiteral("/some/where/Completed.dat"));
            ADD_FAILURE() << "accepted";
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
            EXPECT_EQ(e.fileName(), QStringLiteral("/some/where/Completed.dat"));
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The file Completed.dat is damaged: ")))
                << e.message().toStdString();
        }
    }
}

TEST(TableFile, RefusesAFileCutShortAtAnyByte)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    grid.setCellChecked(2, 1, CellCheck::Checked);
    const QByteArray good = bm::serializeTable(grid);
    for (qsizetype length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(bm::parseTable(good.left(length), QStringLiteral("cut.dat")), TableFileError);
    }
    EXPECT_NO_THROW(bm::parseTable(good, QStringLiteral("whole.dat")));
}

TEST(TableFile, AFailedLoadLeavesTheGridAndTheFileAsTheyWere)
{
    Grid grid;
    fillGrid(grid, {{QStringLiteral("EI"), QStringLiteral("Key")}, {QStringLiteral("x"), QStringLiteral("7")}});
    grid.setCellChecked(1, 0, CellCheck::Checked);
    grid.setIsSelected(1, true);
    grid.setColWidth(1, Twips(0));

    const QByteArray damagedBytes = "BMTABLE\t1\t2\t2\nEI\tKey\nhalf a row";
    const QString path = pathIn(QStringLiteral("Completed.dat"));
    writeBytes(path, damagedBytes);
    try {
        grid.LoadGrid(path);
        ADD_FAILURE() << "a damaged file loaded";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
        EXPECT_EQ(e.fileName(), path);
    }
    EXPECT_EQ(gridTexts(grid), (std::vector<QStringList>{{"EI", "Key"}, {"x", "7"}}));
    EXPECT_EQ(grid.CellChecked(1, 0), CellCheck::Checked);
    EXPECT_TRUE(grid.IsSelected(1));
    EXPECT_EQ(grid.ColWidth(1), Twips(0));
    EXPECT_EQ(fileBytes(path), damagedBytes);

    EXPECT_THROW(grid.LoadGrid(pathIn(QStringLiteral("missing.dat"))), TableFileError);
    EXPECT_EQ(grid.Rows(), 2);
}

TEST(TableFile, ALoadReplacesCellsChecksAndSelectionButKeepsColumnSettings)
{
    Grid source;
    fillGrid(source, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
    source.setCellChecked(2, 1, CellCheck::Unchecked);
    const QString path = pathIn(QStringLiteral("t.dat"));
    source.SaveGrid(path);

    Grid target;
    fillGrid(target, {{"old", "old"}, {"old", "old"}});
    target.setCellChecked(0, 0, CellCheck::Checked);
    target.setIsSelected(1, true);
    target.setColWidth(0, Twips(1234));
    target.LoadGrid(path);
    EXPECT_EQ(gridTexts(target), gridTexts(source));
    EXPECT_EQ(target.CellChecked(0, 0), CellCheck::None);
    EXPECT_EQ(target.CellChecked(2, 1), CellCheck::Unchecked);
    EXPECT_EQ(target.SelectedRows(), 0);
    EXPECT_EQ(target.ColWidth(0), Twips(1234));
}

TEST(TableFile, AFailedSaveLeavesTheOldFileWhole)
{
    const QString path = pathIn(QStringLiteral("Current_&_Recent.dat"));
    Grid small;
    fillGrid(small, {{"EI", "Key"}, {"", "1"}});
    small.SaveGrid(path);
    const QByteArray before = fileBytes(path);

    Grid big;
    big.setCols(4);
    for (int r = 0; r < 2000; ++r)
        big.AddItem({QString::number(r), QStringLiteral("a fairly long description of item %1").arg(r), "x", "y"});
    try {
        const bm::test::FileSizeLimit limit(4096);
        big.SaveGrid(path);
        ADD_FAILURE() << "a write beyond the file size limit was reported as saved";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.kind(), TableFileError::Kind::Unwritable);
        EXPECT_EQ(e.fileName(), path);
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(QDir(bm::test::dataHome()).entryList(QDir::Files), QStringList{QStringLiteral("Current_&_Recent.dat")})
        << "the temporary file was left behind";

    // Without the limit the same save goes through and replaces the file.
    big.SaveGrid(path);
    Grid loaded;
    loaded.LoadGrid(path);
    EXPECT_EQ(loaded.Rows(), 2000);
}

TEST(TableFile, ReadsTheRowAndColumnCountsFromTheFirstLine)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    const QString path = pathIn(QStringLiteral("Shipped.dat"));
    grid.SaveGrid(path);
    EXPECT_EQ(bm::readTableFileSize(path), std::make_pair(static_cast<int>(kHostileRows.size()), 4));

    const QString foreign = pathIn(QStringLiteral("foreign.dat"));
    writeBytes(foreign, "Item #,Description\r\n1,x\r\n");
    try {
        bm::readTableFileSize(foreign);
        ADD_FAILURE() << "a foreign file gave a size";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
    }
    EXPECT_THROW(bm::readTableFileSize(pathIn(QStringLiteral("none.dat"))), TableFileError);
}

TEST(CommaText, RoundTripsCellsWithCommasQuotesAndLineBreaks)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    const QString path = pathIn(QStringLiteral("report.csv"));
    grid.SaveGridCommaText(path);
    Grid loaded;
    loaded.LoadGridCommaText(path);
    EXPECT_EQ(gridTexts(loaded), kHostileRows);
}

TEST(CommaText, ReadsQuotedFieldsAndBothLineEnds)
{
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<QStringList> rows;
    } cases[] = {
        {"plain with CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"LF and no final line end", "a,b\nc", {{"a", "b"}, {"c"}}},
        {"quoted comma and doubled quote", "\"x, y\",\"say \"\"hi\"\"\"\r\n", {{"x, y", "say \"hi\""}}},
        {"line break inside quotes", "\"one\r\ntwo\",3\r\n", {{"one\r\ntwo", "3"}}},
        {"empty fields", ",\r\n,,x,\r\n", {{"", ""}, {"", "", "x", ""}}},
        {"empty line", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::parseCommaText(c.bytes), c.rows);
    }
}

TEST(CommaText, WritesOneLinePerRowAndABlankRowAsCommas)
{
    Grid grid;
    fillGrid(grid, {{"Total Fees", "12.50"}, {"", ""}, {"Net, after credits", "say \"x\""}});
    EXPECT_EQ(bm::serializeCommaText(grid), QByteArray("Total Fees,12.50\r\n,\r\n\"Net, after credits\",\"say \"\"x\"\"\"\r\n"));
}

} // namespace
