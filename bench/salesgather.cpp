// The sales report's gathering of a year's sales: each month of 2005 gathered in turn on the cash
// basis (the "Completed" folder and the month's archive file) and on the accrual basis (every status
// folder and the archive months of the year and the next), from kRecords records in four status
// folders and twelve archive files of kRecords / 12 records each, against reading and splitting the
// same files the same number of times.

#include "benchsetup.h"

#include "archive/archivegrid.h"
#include "core/foldertree.h"
#include "core/windowstate.h"
#include "fees/salesgather.h"
#include "fees/salesgrid.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <numeric>
#include <vector>

namespace {

using bm::bench::kRecords;

// Full month names in calendar order, indexed from 0 by periodOf(). The archive files use the
// three-letter names in the SellersYear constructor instead, so the two lists must keep the same
// order and length.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// The data both kinds of benchmark read, written to disk once by the constructor. The temporary
// folder is a member, so the files last as long as this object does.
struct SellersYear {
    QTemporaryDir dir;
    SellersYear()
    {
        bm::bench::useAppFolder(dir.path(), {"Data", "Archive/2005", "Reports/Sales"});
        bm::bench::standInMainWindow();
        bm::FolderTreeModel& tree = bm::windowstate().tree;
        // The records spread over the folders as a seller's are: most completed, some still open.
        const std::pair<const char*, int> folders[] = {
            {"Current & Recent", kRecords / 10}, {"Payment Received", kRecords / 5}, {"Shipped", kRecords / 5},
            {"Completed", kRecords - kRecords / 10 - 2 * (kRecords / 5)}};
        // One running key numbers every record, so no two batches start at the same key. With
        // 1,005 records the four folders start at 1, 101, 302 and 503, and the first archive month
        // at 1006. It is also passed as the last argument of each fill, so that differs per batch
        // too.
        int key = 1;
        // "Completed" takes what the integer divisions leave, so the counts always add up to
        // kRecords: 1,005 gives 100, 201, 201 and 503.
        for (const auto& [status, count] : folders) {
            bm::Grid folder;
            bm::bench::fillBenchFolder(folder, count, key, static_cast<unsigned>(key));
            key += count;
            const QString nodeKey = QStringLiteral("ST-") + QLatin1String(status);
            folder.SaveGrid(bm::folderfilepath(nodeKey));
            tree.addNode(QString(), nodeKey, QLatin1String(status));
        }
        // Added before the months, which name this key as their parent.
        tree.addNode(QString(), QStringLiteral("ARC-2005"), QStringLiteral("2005"));
        // The division drops the remainder: 1,005 records give 83 a month, 996 in all, which is
        // why the line printed at the end multiplies back. Below 12 records each month still gets
        // one.
        const int perMonth = std::max(1, kRecords / 12);
        static const char* const abbrevs[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        for (const char* month : abbrevs) {
            bm::Grid records;
            bm::bench::fillBenchFolder(records, perMonth, key, static_cast<unsigned>(key));
            key += perMonth;
            bm::Grid archive;
            bm::initarchivegrid(archive);
            std::vector<int> rows(static_cast<size_t>(perMonth));
            // Data rows count from 1, as row 0 is the header: 83 records give rows 1 to 83.
            std::iota(rows.begin(), rows.end(), 1);
            bm::ArchiveRowCopy(records, archive).copy(rows);
            const QString file = QLatin1String(month) + QStringLiteral("_Archive.dat");
            archive.SaveGrid(dir.path() + QStringLiteral("/Archive/2005/") + file);
            tree.addNode(QStringLiteral("ARC-2005"), QStringLiteral("ARC-2005|") + file, QLatin1String(month));
        }
        std::printf("a year: %d records in four folders, %d in 12 month files\n", kRecords, perMonth * 12);
    }
};

// Built on the first call and shared afterwards, so a benchmark run alone through a filter still
// finds its files.
SellersYear& data()
{
    static SellersYear d;
    return d;
}

// Takes a month from 0 to 11, unchecked: 0 gives "January_2005", 11 "December_2005".
QString periodOf(int month)
{
    return QLatin1String(kMonths[month]) + QStringLiteral("_2005");
}

void readAndSplit(bm::SalesBasis basis, benchmark::State& state)
{
    // Called ahead of the loop so that writing the files is not timed.
    data();
    // Kept outside the loops so one vector serves every row.
    std::vector<bm::tableline::CellSpan> spans;
    for (auto _ : state) {
        std::size_t cells = 0;
        for (int month = 0; month < 12; ++month) {
            // The sources are asked for again each month, inside the timing, and a file listed for
            // several months is read again for each, as the floor must repeat the gathering's
            // reads.
            for (const bm::SalesSource& source : bm::salessources(basis, periodOf(month))) {
                const bm::TableData table = bm::readTableFile(source.path);
                for (const bm::RowBytes& row : table.packedRows) {
                    bm::tableline::cellsOf(row, table.cols, spans);
                    cells += spans.size();
                }
            }
        }
        // Keeps the count in use, so the compiler cannot drop the splitting.
        benchmark::DoNotOptimize(cells);
    }
}

void gatherYear(bm::SalesBasis basis, benchmark::State& state)
{
    data();
    bm::Grid sales;
    // One grid, set up untimed, takes every month's gathering in turn.
    bm::initializesalesgrid(sales);
    long long found = 0;
    for (auto _ : state) {
        // Reset on each pass, so the "sales" counter reports one year's finds and not the sum of
        // the three passes.
        found = 0;
        for (int month = 0; month < 12; ++month) {
            found += bm::gathersales(sales, basis, periodOf(month), [](const QString&, const QString&) {}).found;
        }
    }
    state.counters["sales"] = static_cast<double>(found);
}

void BM_ReadCashFiles(benchmark::State& state)
{
    readAndSplit(bm::SalesBasis::Cash, state);
}

void BM_GatherYearCash(benchmark::State& state)
{
    gatherYear(bm::SalesBasis::Cash, state);
}

void BM_ReadAccrualFiles(benchmark::State& state)
{
    readAndSplit(bm::SalesBasis::Accrual, state);
}

void BM_GatherYearAccrual(benchmark::State& state)
{
    gatherYear(bm::SalesBasis::Accrual, state);
}

// main() looks the results up by these function names, so a rename here must be made there too.
BENCHMARK(BM_ReadCashFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GatherYearCash)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAccrualFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GatherYearAccrual)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        // Each basis is divided by its own floor, since they read different files: 300 ms of
        // gathering over 200 ms of reading gives 1.5 against the goal of 2.0.
        bm::bench::goalLine("sales", "a year's sales gathered month by month, cash basis / reading those files",
                            reporter.ratio("BM_GatherYearCash", "BM_ReadCashFiles"), 2.0);
        bm::bench::goalLine("sales", "a year's sales gathered month by month, accrual basis / reading those files",
                            reporter.ratio("BM_GatherYearAccrual", "BM_ReadAccrualFiles"), 2.0);
    });
}
