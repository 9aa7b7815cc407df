/*
 * Checks the record column table and the procedures that apply it to a grid: keys and their order,
 * widths, alignments, data types, sorting, and a save and load round trip. Most grid tests first
 * put the columns in reverse order, so code that relied on fixed positions instead of looking
 * columns up by key would fail. Most tests build their own local grids, while the sort test works
 * on the shared one returned by bm::fromgrid(). Expected counts and key sets are written out here,
 * so a change to the column table has to be matched in these tests.
 */
#include "core/recordmodel.h"

#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using bm::ColAlign;
using bm::ColDataType;
using bm::Grid;

// Seventeen keys, compared as a whole set with the zero-width columns, so both a missing and an
// extra hidden column fail the test.
const std::set<QString> kHiddenInFromgrid = {
    "Item Notes", "RS", "Buy Now", "Store", "Status History", "DI", "FG", "FR", "ES",
    "AR", "CCR", "FGS", "FRS", "Flags", "UNR", "Manually Added", "Key"};
// These nine keys are also among the hidden ones above, but here they mean columns that keep
// ColAlign::General in both grids.
const std::set<QString> kWithoutAlignment = {"ES", "AR", "CCR", "FGS", "FRS", "Flags", "UNR", "Manually Added", "Key"};

// A record grid whose columns stand in reverse key order, as after the user dragged them.
void writeReversedKeyRow(Grid& grid)
{
    // Each pass takes the last column and inserts it at c: A B C becomes C A B, then C B A, and
    // the final pass moves the last column onto itself. The keys are then read again from row 0,
    // so that they match the new order.
    bm::writeDefaultKeyRow(grid);
    for (int c = 0; c < grid.Cols(); ++c)
        grid.moveCol(grid.Cols() - 1, c);
    grid.setColKeysFromRow0();
}

TEST(RecordModel, HasThe56KeysInTheirDefaultOrder)
{
    const QStringList& keys = bm::SaleRecordKeys();
    ASSERT_EQ(keys.size(), 56);
    EXPECT_EQ(keys[0], QStringLiteral("EI"));
    EXPECT_EQ(keys[4], QStringLiteral("UserID"));
    EXPECT_EQ(keys[9], QStringLiteral("Auction End"));
    EXPECT_EQ(keys[42], QStringLiteral("Status History"));
    EXPECT_EQ(keys[55], QStringLiteral("Key"));
    // A set drops duplicates, so its size equals 56 only if every key is unique, which lookup by
    // key depends on.
    EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()).size(), 56u) << "a key appears twice";

    int differentWidths = 0;
    for (const auto& c : bm::recordColumns()) {
        differentWidths += c.fromWidth != c.toWidth ? 1 : 0;
        // The two sides are both booleans: the alignments must be equal for every column except
        // Rating, and for Rating they must differ.
        EXPECT_EQ(c.fromAlign == c.toAlign, c.key != QLatin1String("Rating")) << c.key.toStdString();
    }
    EXPECT_EQ(differentWidths, 28);
}

TEST(RecordModel, FindsCellsByKeyWhateverTheColumnOrderOfTheFile)
{
    Grid saved;
    writeReversedKeyRow(saved);
    // Reversal sends index i to 55 - i, so UserID moves from 4 to 51. This confirms that the saved
    // file really has a different order from the default.
    ASSERT_EQ(saved.ColIndex(QStringLiteral("UserID")), 51);
    saved.setRows(2);
    saved.setText(1, QStringLiteral("UserID"), QStringLiteral("buyer_one"));
    saved.setText(1, QStringLiteral("Item #"), QStringLiteral("4501234567"));
    const QString path = bm::test::dataHome() + QStringLiteral("/Completed.dat");
    saved.SaveGrid(path);

    Grid loaded;
    bm::writeDefaultKeyRow(loaded); // default order before the load, as after start-up
    loaded.LoadGrid(path);
    // The keys still have to be taken from the loaded header row. With the default keys, UserID
    // would point at column 4 instead of 51.
    loaded.setColKeysFromRow0();
    EXPECT_EQ(loaded.text(1, QStringLiteral("UserID")), QStringLiteral("buyer_one"));
    EXPECT_EQ(loaded.text(1, QStringLiteral("Item #")), QStringLiteral("4501234567"));
    // Column 4 of the reversed file holds the key with default index 51, whose cell was never
    // filled, so a lookup by the old position finds nothing.
    EXPECT_EQ(loaded.TextMatrix(1, 4), QString()) << "column 4 is not UserID in this file";
    EXPECT_EQ(loaded.Rows() - 1, 1);
}

TEST(RecordModel, TheKeyConstantsAreTheColumnTableInItsOrderNamedByTheRule)
{
    const QStringList& keys = bm::SaleRecordKeys();
    // Stops the test on a size mismatch, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(bm::col::kAll.size(), static_cast<size_t>(keys.size()));
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_EQ(bm::col::kAll[static_cast<size_t>(i)], keys[i]) << "column " << i;
    // The name rule: words at every character that is not a letter or a digit, "#" as Number, the
    // first letter of each word upper-cased.
    EXPECT_EQ(bm::col::ItemNumber, u"Item #");
    EXPECT_EQ(bm::col::EBayFees, u"eBay Fees");
    EXPECT_EQ(bm::col::UserID, u"UserID");
    EXPECT_EQ(bm::col::ManuallyAdded, u"Manually Added");
    EXPECT_EQ(bm::col::CheckNumber, u"Check #");
}

TEST(RecordModel, FromgridWidthsHideExactlyTheSeventeenColumnsAndTogridWidthsNone)
{
    Grid grid;
    writeReversedKeyRow(grid);
    // A hidden column is one whose width is zero, and the loop collects such columns by key
    // because their positions are reversed.
    bm::applyFromGridWidths(grid);
    std::set<QString> hidden;
    for (int c = 0; c < grid.Cols(); ++c) {
        if (grid.ColWidth(c) == bm::Twips(0))
            hidden.insert(grid.ColKey(c));
    }
    EXPECT_EQ(hidden, kHiddenInFromgrid);
    EXPECT_EQ(grid.ColWidth(grid.ColIndex(QStringLiteral("Auction End"))), bm::Twips(1800));

    // Applied to the same grid on purpose: the zero widths left by the previous call must all be
    // overwritten, including that of Item Notes, which goes from 0 to 1500.
    bm::applyToGridWidths(grid);
    for (int c = 0; c < grid.Cols(); ++c)
        EXPECT_GT(grid.ColWidth(c), bm::Twips(0)) << grid.ColKey(c).toStdString();
    EXPECT_EQ(grid.ColWidth(grid.ColIndex(QStringLiteral("Auction End"))), bm::Twips(1000));
    EXPECT_EQ(grid.ColWidth(grid.ColIndex(QStringLiteral("Item Notes"))), bm::Twips(1500));
}

TEST(RecordModel, AlignmentsLeaveTheNineUnalignedColumnsAtTheGridDefault)
{
    // One grid is reversed and the other in default order, so the alignments are checked under
    // both layouts.
    Grid from, to;
    writeReversedKeyRow(from);
    bm::writeDefaultKeyRow(to);
    bm::applyFromGridAlignment(from);
    bm::applyToGridAlignment(to);
    for (const Grid* grid : {&from, &to}) {
        for (int c = 0; c < grid->Cols(); ++c) {
            const QString key = grid->ColKey(c);
            SCOPED_TRACE(key.toStdString());
            // Works in both directions: a listed key must be General, and an unlisted key must not
            // be.
            EXPECT_EQ(grid->ColAlignment(c) == ColAlign::General, kWithoutAlignment.count(key) == 1);
        }
    }
    EXPECT_EQ(from.ColAlignment(from.ColIndex(QStringLiteral("Rating"))), ColAlign::Center);
    EXPECT_EQ(to.ColAlignment(to.ColIndex(QStringLiteral("Rating"))), ColAlign::Right);
    EXPECT_EQ(from.ColAlignment(from.ColIndex(QStringLiteral("Tracking #"))), ColAlign::Left);
    EXPECT_EQ(from.ColAlignment(from.ColIndex(QStringLiteral("Current Bid"))), ColAlign::Right);
}

TEST(RecordModel, ColumnTypesAreSetByKeyAndFromgridStartsFromText)
{
    Grid from;
    writeReversedKeyRow(from);
    from.setColDataType(from.ColIndex(QStringLiteral("Description")), ColDataType::Date); // a leftover
    // Must reset columns that have no special type as well, otherwise the Date type set on
    // Description above would survive and the loop would report it.
    bm::applyFromGridColumnTypes(from);
    for (int c = 0; c < from.Cols(); ++c) {
        const QString key = from.ColKey(c);
        ColDataType expected = ColDataType::Text;
        if (key == QLatin1String("Auction End") || key == QLatin1String("Status Date"))
            expected = ColDataType::Date;
        else if (key == QLatin1String("Current Bid"))
            expected = ColDataType::Currency;
        else if (key == QLatin1String("Invoice #"))
            expected = ColDataType::WholeNumber;
        EXPECT_EQ(from.ColDataTypeOf(c), expected) << key.toStdString();
    }

    Grid to;
    bm::writeDefaultKeyRow(to);
    bm::applyToGridColumnTypes(to);
    EXPECT_EQ(to.ColDataTypeOf(to.ColIndex(QStringLiteral("Auction End"))), ColDataType::Date);
    EXPECT_EQ(to.ColDataTypeOf(to.ColIndex(QStringLiteral("Status Date"))), ColDataType::Date);
    // Here Invoice # stays Text, whereas the other grid treats it as WholeNumber.
    EXPECT_EQ(to.ColDataTypeOf(to.ColIndex(QStringLiteral("Invoice #"))), ColDataType::Text);
}

TEST(RecordModel, FromgridSortsEndDatesChronologicallyAndInvoicesAsNumbers)
{
    Grid& grid = bm::fromgrid();
    bm::setfromgridheaders();
    // Row 0 holds the keys and must stay out of the sort; the check on rowTexts(0) further down
    // relies on this.
    grid.setFixedRows(1);
    bm::setcolumntypes();
    const int end = grid.ColIndex(QStringLiteral("Auction End"));
    const int invoice = grid.ColIndex(QStringLiteral("Invoice #"));
    // The values are chosen so that a plain text sort gives a different order: the dates would
    // start with Dec-31-2004 instead of Feb-01-2004, and the invoices would run 10, 100, 9 instead
    // of 9, 10, 100.
    const struct { const char* end; const char* invoice; } rows[] = {
        {"Jan-01-2005 00:00:00", "10"}, {"Dec-31-2004 23:59:59", "9"}, {"Feb-01-2004 08:00:00", "100"}};
    for (const auto& r : rows) {
        // Each record is appended below the current last row. The assertions expect the records in
        // rows 1 to 3, so the grid must hold only the key row when the loop starts.
        grid.setRows(grid.Rows() + 1);
        grid.setTextMatrix(grid.Rows() - 1, end, QString::fromUtf8(r.end));
        grid.setTextMatrix(grid.Rows() - 1, invoice, QString::fromUtf8(r.invoice));
    }
    grid.Sort(end, bm::SortOrder::GenericAscending);
    EXPECT_EQ(grid.TextMatrix(1, end), QStringLiteral("Feb-01-2004 08:00:00"));
    EXPECT_EQ(grid.TextMatrix(2, end), QStringLiteral("Dec-31-2004 23:59:59"));
    EXPECT_EQ(grid.TextMatrix(3, end), QStringLiteral("Jan-01-2005 00:00:00"));
    grid.Sort(invoice, bm::SortOrder::GenericAscending);
    EXPECT_EQ(grid.TextMatrix(1, invoice), QStringLiteral("9"));
    EXPECT_EQ(grid.TextMatrix(2, invoice), QStringLiteral("10"));
    EXPECT_EQ(grid.TextMatrix(3, invoice), QStringLiteral("100"));
    EXPECT_EQ(grid.rowTexts(0), bm::SaleRecordKeys()) << "the key row moved";
    for (int c = 0; c < grid.Cols(); ++c) {
        if (c != end && c != invoice) {
            EXPECT_EQ(grid.TextMatrix(2, c), QString()) << "a cell never written is empty";
        }
    }
}

TEST(RecordModel, WidthProceduresRefuseAGridThatLacksAKey)
{
    Grid grid;
    bm::writeDefaultKeyRow(grid);
    // Only one key is replaced and the column count stays the same, so the exception must come
    // from the failed lookup of Key and not from a grid that is too small.
    grid.setColKey(grid.ColIndex(QStringLiteral("Key")), QStringLiteral("Something else"));
    EXPECT_THROW(bm::applyFromGridWidths(grid), std::out_of_range);
}

} // namespace
