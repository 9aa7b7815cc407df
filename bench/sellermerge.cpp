// Merging a 1,000-row seller list into a 100,000-record "Current & Recent", against loading and
// saving that folder. Rows are found through the item index built once per refresh, so the merge
// must stay within a small factor of the load and save (goal 2x), never grow with rows x records.

#include "benchsetup.h"

#include "core/curitem.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "platform/tablefile.h"
#include "web/sellerrows.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

using bm::bench::kRecords;
constexpr int kListRows = 1000;
constexpr int kNewItems = 100;   // in one run, list rows of items the folder does not hold yet
constexpr int kEndedItems = 300; // in another, rows of items that ended before and are handled already

const QString kFolder = QStringLiteral("ST-Current & Recent");

struct ListRow {
    QString itemnumber;
    QString description;
    QString enddate;
    QString bid;
    QString userid;
};

struct Fixture {
    QTemporaryDir dir;
    QString pristine;
    std::vector<ListRow> list;
    std::vector<QString> endedItems; // items whose records ended unsold or below the reserve

    Fixture()
    {
        bm::bench::standInMainWindow();
        bm::bench::useAppFolder(dir.path());
        pristine = dir.path() + QStringLiteral("/folder.pristine");
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, 1);
        bm::saveTableFile(pristine, grid);
        // The list: items spread over the whole folder, a few new ones, each with a new bid.
        std::mt19937 rng(1207);
        const int itemCol = grid.colIndexOf(bm::col::ItemNumber);
        const int esCol = grid.colIndexOf(bm::col::ES);
        // A listing merges into its own row; a sold record is another listing's and is never
        // written over, so the list names records still running or unsold.
        const auto listingRow = [&] {
            int r = 1;
            for (int tries = 0; tries < kRecords; ++tries) {
                r = 1 + static_cast<int>(rng() % kRecords);
                if (grid.TextMatrix(r, esCol) != QLatin1String("3"))
                    break;
            }
            return r;
        };
        for (int r = 1; r < grid.Rows() && static_cast<int>(endedItems.size()) < kEndedItems; ++r) {
            const QString es = grid.TextMatrix(r, esCol);
            if (es == QLatin1String("1") || es == QLatin1String("2"))
                endedItems.push_back(grid.TextMatrix(r, itemCol));
        }
        for (int i = 0; i < kListRows; ++i) {
            ListRow row;
            row.itemnumber = grid.TextMatrix(listingRow(), itemCol);
            row.description = QStringLiteral("Listed item %1").arg(i);
            row.enddate = QStringLiteral("Mar-%1-2026 18:30:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            row.bid = QStringLiteral("%1.%2").arg(10 + rng() % 400).arg(rng() % 100, 2, 10, QLatin1Char('0'));
            row.userid = QStringLiteral("bidder_%1").arg(rng() % 5000);
            list.push_back(row);
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadAndSaveFolder(benchmark::State& state)
{
    Fixture& f = fixture();
    bm::bench::restoreFolderFile(f.pristine, kFolder);
    bm::g().currentfolderkey = kFolder;
    for (auto _ : state) {
        bm::loadfolder(kFolder);
        bm::savefolder(kFolder);
    }
}

// The list's first state.range(0) rows name new items: each new record takes a record key from a
// block of keys whose end is written (and synced) in the counter before its first key is used. The next state.range(1) rows name items
// that ended before and are on the Ended list: each is looked up and left alone.
void BM_MergeThousandListRows(benchmark::State& state)
{
    Fixture& f = fixture();
    const int newItems = static_cast<int>(state.range(0));
    const int endedItems = static_cast<int>(state.range(1));
    bm::g().currentfolderkey = kFolder;
    for (auto _ : state) {
        state.PauseTiming();
        bm::bench::reloadPristineFolder(f.pristine, kFolder);
        for (int i = 0; i < endedItems; ++i)
            bm::endedgrid().AddItem({f.endedItems[static_cast<size_t>(i)], QStringLiteral("Mar-01-2026")});
        const int before = bm::fromgrid().Rows();
        state.ResumeTiming();

        // As the refresh does: the new records' keys come from blocks reserved with one write each.
        bm::RecordKeyBlock keys;
        bm::beginsellerlistmerge();
        for (int i = 0; i < kListRows; ++i) {
            const ListRow& row = f.list[static_cast<size_t>(i)];
            bm::resetCurItem();
            bm::CurItem& item = bm::curitem();
            item.itemnumber = row.itemnumber;
            if (i < newItems)
                item.itemnumber = QString::number(9900000000LL + i);
            else if (i < newItems + endedItems)
                item.itemnumber = f.endedItems[static_cast<size_t>(i - newItems)];
            item.ended = i >= newItems && i < newItems + endedItems;
            item.description = row.description;
            item.enddate = row.enddate;
            item.bid = row.bid;
            item.userid = row.userid;
            item.quantity = QStringLiteral("1");
            bm::mergesellerrow();
        }

        state.PauseTiming();
        if (bm::fromgrid().Rows() != before + newItems) {
            std::fprintf(stderr, "rows before %d, after %d\n", before, bm::fromgrid().Rows());
            state.SkipWithError("the merge did not add exactly the new items");
            break;
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_LoadAndSaveFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MergeThousandListRows)
    ->Args({0, 0})
    ->Args({0, kEndedItems})
    ->Args({kNewItems, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        std::printf("\n");
        const std::string held = "merge of " + std::to_string(kListRows) +
                                 " list rows of items the folder holds / load and save of the folder";
        bm::bench::goalLine("merge", held.c_str(),
                            reporter.ratio("BM_MergeThousandListRows/0/0/", "BM_LoadAndSaveFolder"), 2.0);
        const std::string ended = "merge of " + std::to_string(kListRows) + " list rows, " +
                                  std::to_string(kEndedItems) +
                                  " of them ended and handled before / load and save of the folder";
        bm::bench::goalLine(
            "merge", ended.c_str(),
            reporter.ratio("BM_MergeThousandListRows/0/" + std::to_string(kEndedItems) + "/", "BM_LoadAndSaveFolder"),
            2.0);
        std::printf(
            "the same with %d new items (a record key each) / load and save of the folder: %.2fx\n", kNewItems,
            reporter.ratio("BM_MergeThousandListRows/" + std::to_string(kNewItems) + "/0/", "BM_LoadAndSaveFolder"));
    });
}
