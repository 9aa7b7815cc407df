/*
 * Checks how RecordColumnMap pairs the columns of a source grid with those of a target grid by
 * their keys. Each test builds grids with the default record columns, alters one through a
 * callback and compares the resulting map, its flags or its problem text. The source is the first
 * argument and the target the second, each followed later by the name used for it in messages.
 */
#include "core/recordcolumnmap.h"

#include "core/recordmodel.h"
#include "platform/grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace bm {
namespace {

// A record grid with the record columns in their default order, changed by `change`.
std::unique_ptr<Grid> recordGrid(const std::function<void(Grid&)>& change = {})
{
    auto grid = std::make_unique<Grid>();
    writeDefaultKeyRow(*grid);
    if (change) {
        change(*grid);
        // The callbacks write header texts in row 0, so the column keys are taken from that row
        // again once they are done.
        grid->setColKeysFromRow0();
    }
    return grid;
}

// The map of two equal grids: target column c is filled from source column c.
std::vector<int> identity()
{
    std::vector<int> columns(static_cast<size_t>(SaleRecordKeys().size()));
    for (size_t c = 0; c < columns.size(); ++c)
        columns[c] = static_cast<int>(c);
    return columns;
}

TEST(RecordColumnMap, MatchesEachTargetColumnToTheSourceColumnOfItsKey)
{
    const int keyCol = static_cast<int>(SaleRecordKeys().indexOf(QStringLiteral("Key")));
    const int itemCol = static_cast<int>(SaleRecordKeys().indexOf(QStringLiteral("Item #")));
    std::vector<int> swapped = identity();
    // With the two headers exchanged, the target column at keyCol is titled "Item #" and so takes
    // its text from the source's itemCol, and the other way round.
    std::swap(swapped[static_cast<size_t>(keyCol)], swapped[static_cast<size_t>(itemCol)]);
    std::vector<int> withOwnColumn = identity();
    // -1 marks a target column without a source. It pushes the rest up by one, so target column 1
    // comes from source column 0.
    withOwnColumn.insert(withOwnColumn.begin(), -1);

    const struct {
        const char* name;
        std::function<void(Grid&)> changeTarget;
        std::vector<int> sourceOf;
        bool same;
        bool onlyRecord;
    } cases[] = {
        {"the same columns in the same places", {}, identity(), true, true},
        {"two columns swapped",
         [&](Grid& g) {
             g.setTextMatrix(0, keyCol, QStringLiteral("Item #"));
             g.setTextMatrix(0, itemCol, QStringLiteral("Key"));
         },
         swapped, false, true},
        {"a column of the target's own in front",
         [](Grid& g) {
             g.insertCols(0, 1);
             g.setTextMatrix(0, 0, QStringLiteral("Notes of my own"));
         },
         withOwnColumn, false, false},
    };
    const std::unique_ptr<Grid> source = recordGrid();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Grid> target = recordGrid(c.changeTarget);
        const RecordColumnMap map(*source, *target, QStringLiteral("folder"), QStringLiteral("archive"));
        EXPECT_TRUE(map.problem().isEmpty());
        EXPECT_EQ(map.sourceOf(), c.sourceOf);
        EXPECT_EQ(map.sameColumns(), c.same);
        EXPECT_EQ(map.onlyRecordColumns(), c.onlyRecord);
    }
    // A source with a column more than the target is no line to take as it is.
    const std::unique_ptr<Grid> wider = recordGrid([](Grid& g) {
        // Added at the end, so the target's columns all still have their source in the same place;
        // only the source's surplus makes the answer false.
        g.insertCols(g.Cols(), 1);
        g.setTextMatrix(0, g.Cols() - 1, QStringLiteral("Extra"));
    });
    EXPECT_FALSE(RecordColumnMap(*wider, *source, QStringLiteral("folder"), QStringLiteral("archive")).sameColumns());
}

TEST(RecordColumnMap, NamesTheGridThatLacksARecordColumn)
{
    const std::unique_ptr<Grid> whole = recordGrid();
    const std::unique_ptr<Grid> lacking = recordGrid([](Grid& g) { g.removeCol(g.ColIndex(QStringLiteral("Key"))); });
    const QString folder = QStringLiteral("folder");
    const QString archive = QStringLiteral("archive");
    // The grid lacking the column is named by its role: first as the target, "archive", then as
    // the source, "folder".
    EXPECT_EQ(RecordColumnMap(*whole, *lacking, folder, archive).problem(),
              QStringLiteral("The archive has no column \"Key\"."));
    EXPECT_EQ(RecordColumnMap(*lacking, *whole, folder, archive).problem(),
              QStringLiteral("The folder has no column \"Key\"."));
    // Both grids have equal columns in equal places, yet a record column missing from both still
    // rules out taking lines as they are.
    EXPECT_FALSE(RecordColumnMap(*lacking, *lacking, folder, archive).sameColumns());
}

} // namespace
} // namespace bm
