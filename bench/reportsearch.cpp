// The report tool's search over ten years of a seller's data: kRecords records in the status folders
// and 120 monthly archives holding eleven times as many (1.2 million records read at 100,000),
// against reading and splitting the same files into their rows and cells. One search finds a
// buyer's few sales, one finds about 100,000 records (an invoice number range), each match put into
// a result grid as the window puts it.

#include "benchsetup.h"

#include "archive/archivegrid.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "reports/reportgrid.h"
#include "reports/reportsearch.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using bm::bench::kRecords;

struct TenYears {
    QTemporaryDir dir;
    QStringList files;
    TenYears()
    {
        bm::bench::useAppFolder(dir.path(), {"Data", "Archive"});
        bm::bench::standInMainWindow();
        bm::Grid folder;
        bm::bench::fillBenchFolder(folder, kRecords, 1);
        files.append(dir.path() + QStringLiteral("/Data/Completed.dat"));
        folder.SaveGrid(files.last());
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const int perMonth = std::max(1, kRecords * 11 / 120);
        int key = kRecords + 1;
        for (int year = 2015; year < 2025; ++year) {
            QDir().mkpath(dir.path() + QStringLiteral("/Archive/") + QString::number(year));
            for (int m = 0; m < 12; ++m) {
                bm::Grid records;
                bm::bench::fillBenchFolder(records, perMonth, key, 7u * static_cast<unsigned>(year * 12 + m));
                key += perMonth;
                bm::Grid month;
                bm::initarchivegrid(month);
                std::vector<int> rows(static_cast<size_t>(perMonth));
                std::iota(rows.begin(), rows.end(), 1);
                bm::ArchiveRowCopy(records, month).copy(rows);
                files.append(dir.path() + QStringLiteral("/Archive/%1/%2_Archive.dat").arg(year).arg(QLatin1String(months[m])));
                month.SaveGrid(files.last());
            }
        }
        std::printf("ten years: %d records in folders, %d in 120 month files\n", kRecords, perMonth * 120);
    }
};

TenYears& data()
{
    static TenYears d;
    return d;
}

class GridSink final : public bm::ReportSearchSink
{
public:
    explicit GridSink(bm::ReportCriterion c)
        : m_criterion(std::move(c))
    {
        bm::initializereportgrid(grid);
    }
    bm::ReportCriterion criterion() override { return m_criterion; }
    void counted(long long) override {}
    bool yieldAndCheckStop() override { return false; }
    void matched(const std::vector<QByteArrayView>& row) override
    {
        grid.setRows(grid.Rows() + 1);
        grid.setRowCells(grid.Rows() - 1, row);
    }
    void unreadable(const QString&, const QString&) override {}
    bm::Grid grid;

private:
    bm::ReportCriterion m_criterion;
};

const bm::ReportPeriod kTenYears{QDate(2003, 1, 1), QDate(2024, 12, 31)};

void BM_ReadAndSplitEveryFile(benchmark::State& state)
{
    data();
    std::vector<bm::tableline::CellSpan> spans;
    for (auto _ : state) {
        std::size_t cells = 0;
        for (const QString& file : data().files) {
            const bm::TableData table = bm::readTableFile(file);
            for (const bm::RowBytes& row : table.packedRows) {
                bm::tableline::cellsOf(row, table.cols, spans);
                cells += spans.size();
            }
        }
        benchmark::DoNotOptimize(cells);
    }
}

void runSearch(benchmark::State& state, const bm::ReportCriterion& criterion)
{
    data();
    long long matches = 0;
    for (auto _ : state) {
        GridSink sink(criterion);
        bm::Grid::UpdateGuard guard(sink.grid);
        bm::runreportsearch(data().files, bm::DateBasis::AuctionEnd, kTenYears, sink);
        matches = sink.grid.Rows() - 1;
    }
    state.counters["matches"] = static_cast<double>(matches);
}

void BM_SearchForABuyer(benchmark::State& state)
{
    runSearch(state, {QStringLiteral("UserID"), QStringLiteral("buyer_1234"), bm::ReportComparison::Equal});
}

void BM_SearchFindingAHundredThousand(benchmark::State& state)
{
    runSearch(state, {QStringLiteral("Invoice #"), QStringLiteral("7500"), bm::ReportComparison::AtMost});
}

BENCHMARK(BM_ReadAndSplitEveryFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchForABuyer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchFindingAHundredThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        bm::bench::goalLine("report", "10-year report search for a buyer / reading and splitting every file",
                            reporter.ratio("BM_SearchForABuyer", "BM_ReadAndSplitEveryFile"), 2.0);
        bm::bench::goalLine("report", "10-year report search finding 100,000 / reading and splitting every file",
                            reporter.ratio("BM_SearchFindingAHundredThousand", "BM_ReadAndSplitEveryFile"), 2.0);
    });
}
