/*
 * Checks how relist rows are kept on disk and handed to new records. Rows go in through
 * addrelistdata, which also writes the file; initrelistgrid reads that file back into relistgrid,
 * and applyrelistdata matches its rows by item number against the records in fromgrid. Both grids,
 * the file and the current folder key are global state, so the fixture resets them before each
 * test. Row counts include the heading row, so a count of 1 means that nothing is waiting.
 */
#include "core/storekit.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "publish/relistdata.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace bm::relistdata_test {

class RelistData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the folder is loaded into the fresh store first, and the old file is
        // removed before initrelistgrid, which would otherwise load leftover rows and upset the
        // row counts below.
        storekit::freshRecordStore();
        g().currentfolderkey = QStringLiteral("ST-Current & Recent");
        ASSERT_TRUE(loadfolder(g().currentfolderkey));
        QFile::remove(relistdatafile());
        initrelistgrid();
    }
    static int addRecord(const QString& item)
    {
        Grid& grid = fromgrid();
        // The count before the append is the index of the new last row.
        const int row = grid.Rows();
        grid.AddItem(QStringList());
        grid.setTextMatrix(row, grid.colIndexOf(u"Item #"), item);
        grid.setTextMatrix(row, grid.colIndexOf(u"Status"), QStringLiteral("Running"));
        return row;
    }
    static QString cell(int row, const char* key)
    {
        return fromgrid().TextMatrix(row, fromgrid().colIndexOf(QString::fromLatin1(key)));
    }
    static void writeFile(const QByteArray& bytes)
    {
        // The file closes when this local goes out of scope, so the bytes are on disk before the
        // next initrelistgrid reads them.
        QFile file(relistdatafile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

// A relisted and a re-posted item wait in the file until a refresh brings each new item in; the
// new records take the old records' links, and the file goes with its last row.
TEST_F(RelistData, RowsWaitForTheirNewItemsAndTheFileGoesWithTheLast)
{
    addrelistdata(QString(), QStringLiteral("1"), QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("1.00"),
                  QStringLiteral("Brass Lantern"));
    EXPECT_FALSE(QFileInfo::exists(relistdatafile())) << "no new number, no row";
    addrelistdata(QStringLiteral("2001"), QStringLiteral("1001"), QStringLiteral("ACME"), QStringLiteral("SKU-7"), QStringLiteral("25.00"),
                  QStringLiteral("Brass Lantern"));
    addrelistdata(QStringLiteral("2002"), QString(), QStringLiteral("Bolt"), QStringLiteral("SKU-9"), QStringLiteral(".00"),
                  QStringLiteral("Iron Bolt"));
    ASSERT_TRUE(QFileInfo::exists(relistdatafile()));

    // Loaded again at the next start.
    initrelistgrid();
    // The heading plus items 2001 and 2002.
    ASSERT_EQ(relistgrid().Rows(), 3);

    // The first refresh finds only the relisted item.
    const int relisted = addRecord(QStringLiteral("2001"));
    applyrelistdata();
    EXPECT_EQ(cell(relisted, "Vendor ID"), QStringLiteral("ACME"));
    EXPECT_EQ(cell(relisted, "Stock ID"), QStringLiteral("SKU-7"));
    EXPECT_EQ(cell(relisted, "Reserve Amount"), QStringLiteral("25.00"));
    EXPECT_EQ(cell(relisted, "Status"), QStringLiteral("Relist of #1001"));
    ASSERT_EQ(relistgrid().Rows(), 2);
    // With 2001 used up, 2002 moves up from row 2 to row 1; column 0 holds the new item number.
    EXPECT_EQ(relistgrid().TextMatrix(1, 0), QStringLiteral("2002"));
    EXPECT_TRUE(QFileInfo::exists(relistdatafile()));

    // Another folder shown: nothing is applied to its records.
    g().currentfolderkey = QStringLiteral("ST-Sold");
    // Only the key has changed, not the grid, so this same row can take its links once the key is
    // switched back.
    const int reposted = addRecord(QStringLiteral("2002"));
    applyrelistdata();
    EXPECT_EQ(relistgrid().Rows(), 2);

    g().currentfolderkey = QStringLiteral("ST-Current & Recent");
    applyrelistdata();
    EXPECT_EQ(cell(reposted, "Vendor ID"), QStringLiteral("Bolt"));
    EXPECT_EQ(cell(reposted, "Status"), QStringLiteral("Running")) << "a re-post names no old item";
    EXPECT_EQ(relistgrid().Rows(), 1);
    EXPECT_FALSE(QFileInfo::exists(relistdatafile()));
}

TEST_F(RelistData, ADamagedFileIsDroppedAndAnOldOneGainsTheReserveAndTitleColumns)
{
    // Neither column name is one the relist data uses, so the grid falls back to its heading row
    // and six columns.
    writeFile("BMTABLE\t1\t2\t2\nSomething\tElse\n1\t2\nEND\n");
    initrelistgrid();
    EXPECT_EQ(relistgrid().Rows(), 1);
    EXPECT_EQ(relistgrid().Cols(), 6);
    EXPECT_FALSE(QFileInfo::exists(relistdatafile()));

    writeFile("BMTABLE\t1\t2\t4\nItem #\tVendor ID\tOld Item #\tStock ID\n3001\tACME\t1001\tSKU\nEND\n");
    initrelistgrid();
    ASSERT_EQ(relistgrid().Cols(), 6);
    // The added columns go after the four from the file, which keep positions 0 to 3.
    EXPECT_EQ(relistgrid().ColIndex(u"Reserve"), 4);
    EXPECT_EQ(relistgrid().ColIndex(u"Title"), 5);
    const int row = addRecord(QStringLiteral("3001"));
    applyrelistdata();
    EXPECT_EQ(cell(row, "Stock ID"), QStringLiteral("SKU"));
    // The old row had no reserve to hand on, so the record's cell stays empty.
    EXPECT_EQ(cell(row, "Reserve Amount"), QString());
}

} // namespace bm::relistdata_test
