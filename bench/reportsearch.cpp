// The report tool's search over ten years of a seller's data: kRecords records in the status folders
// and 120 monthly archives holding eleven times as many (1.2 million records read at 100,000),
// against reading and splitting the same files into their rows and cells. One search finds a
// buyer's few sales, one finds about as many records as the folders hold (an invoice number range),
// each match put into a result grid as the window puts it.
//
// The results grid of those matches: shown in the window's grid view and scrolled through
// (each step painted), and sorted on the criterion's column as a run ends, against the same rows in
// a plain table model of texts shown, scrolled and sorted by text in a plain table view.

#include "benchsetup.h"

#include "archive/archivegrid.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "reports/reportgrid.h"
#include "reports/reportsearch.h"
#include "platform/gridview.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QLocale>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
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

class GridSink
{
public:
    explicit GridSink(bm::ReportCriterion c)
        : m_criterion(std::move(c))
    {
        bm::initializereportgrid(grid);
    }
    bm::ReportSearchSink callbacks()
    {
        return {
            .criterion = [this] { return m_criterion; },
            .counted = [](long long) {},
            .yieldAndCheckStop = [] { return false; },
            .matched =
                [this](const std::vector<QByteArrayView>& row) {
                    grid.setRows(grid.Rows() + 1);
                    grid.setRowCells(grid.Rows() - 1, row);
                },
            .unreadable = [](const QString&, const QString&) {},
        };
    }
    bm::Grid grid;

private:
    bm::ReportCriterion m_criterion;
};

const bm::ReportPeriod kTenYears{QDate(2003, 1, 1), QDate(2024, 12, 31)};
// The criterion that finds about as many records as the folders hold (about 100,000 at 100,000).
const bm::ReportCriterion kHundredThousand{QStringLiteral("Invoice #"), QStringLiteral("7500"),
                                           bm::ReportComparison::AtMost};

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

// What the invoice number range found, for the goal lines' labels; -1 until a search made it.
int g_rangeMatches = -1;

void runSearch(benchmark::State& state, const bm::ReportCriterion& criterion)
{
    data();
    long long matches = 0;
    for (auto _ : state) {
        GridSink sink(criterion);
        bm::Grid::UpdateGuard guard(sink.grid);
        bm::runreportsearch(data().files, bm::DateBasis::AuctionEnd, kTenYears, sink.callbacks());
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
    runSearch(state, kHundredThousand);
    g_rangeMatches = static_cast<int>(state.counters["matches"]);
}

// The grid of the search that finds about 100,000 records, made once.
bm::Grid& matches()
{
    static GridSink* sink = [] {
        auto* made = new GridSink(kHundredThousand);
        {
            bm::Grid::UpdateGuard guard(made->grid);
            bm::runreportsearch(data().files, bm::DateBasis::AuctionEnd, kTenYears, made->callbacks());
        }
        g_rangeMatches = made->grid.Rows() - 1;
        std::printf("results grid: %d matches\n", g_rangeMatches);
        return made;
    }();
    return sink->grid;
}

// The floor: the same rows as texts in the plainest table model there is.
class PlainModel final : public QAbstractTableModel
{
public:
    std::vector<QStringList> rows;
    QStringList headings;
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(headings.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return rows[static_cast<size_t>(index.row())][index.column()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return orientation == Qt::Horizontal ? QVariant(headings[section]) : QVariant(section + 1);
    }
    void sortByText(int column)
    {
        Q_EMIT layoutAboutToBeChanged();
        std::stable_sort(rows.begin(), rows.end(),
                         [column](const QStringList& a, const QStringList& b) { return a[column] < b[column]; });
        Q_EMIT layoutChanged();
    }
};

PlainModel& plainMatches()
{
    static PlainModel* model = [] {
        auto* made = new PlainModel;
        const bm::Grid& grid = matches();
        for (int c = 0; c < grid.Cols(); ++c)
            made->headings.append(grid.TextMatrix(0, c));
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList row;
            for (int c = 0; c < grid.Cols(); ++c)
                row.append(grid.TextMatrix(r, c));
            made->rows.push_back(std::move(row));
        }
        return made;
    }();
    return *model;
}

constexpr int kScrollSteps = 20;

// The view painted at the top, then at kScrollSteps places down to the last row.
void showAndScroll(QTableView& view)
{
    view.resize(1200, 700);
    benchmark::DoNotOptimize(view.grab());
    QScrollBar* bar = view.verticalScrollBar();
    for (int step = 1; step <= kScrollSteps; ++step) {
        bar->setValue(bar->maximum() * step / kScrollSteps);
        benchmark::DoNotOptimize(view.grab());
    }
}

void BM_PlainModelShownAndScrolled(benchmark::State& state)
{
    PlainModel& model = plainMatches();
    for (auto _ : state) {
        QTableView view;
        view.setModel(&model);
        showAndScroll(view);
    }
}

void BM_ResultGridShownAndScrolled(benchmark::State& state)
{
    bm::Grid& grid = matches();
    for (auto _ : state) {
        bm::GridView view;
        view.setGrid(&grid);
        showAndScroll(view);
    }
}

void BM_PlainModelSortedAndShown(benchmark::State& state)
{
    PlainModel& model = plainMatches();
    const std::vector<QStringList> found = model.rows;
    const int column = static_cast<int>(model.headings.indexOf(kHundredThousand.field));
    QTableView view;
    view.setModel(&model);
    view.resize(1200, 700);
    for (auto _ : state) {
        state.PauseTiming();
        model.rows = found;
        state.ResumeTiming();
        model.sortByText(column);
        view.resizeColumnsToContents();
        benchmark::DoNotOptimize(view.grab());
    }
}

// As a run ends: the rows sorted on the criterion's column and the columns fitted to what they show.
void BM_ResultGridSortedAndShown(benchmark::State& state)
{
    bm::Grid& grid = matches();
    std::vector<bm::RowBytes> found;
    for (int r = 0; r < grid.Rows(); ++r)
        found.push_back(grid.packedRow(r));
    const int column = grid.ColIndex(kHundredThousand.field);
    bm::GridView view;
    view.setGrid(&grid);
    view.resize(1200, 700);
    for (auto _ : state) {
        state.PauseTiming();
        {
            bm::Grid::UpdateGuard guard(grid);
            for (int r = 0; r < grid.Rows(); ++r)
                grid.setPackedRow(r, found[static_cast<size_t>(r)]);
        }
        state.ResumeTiming();
        grid.Sort(column, bm::SortOrder::GenericAscending);
        view.resizeColumnsToContents();
        benchmark::DoNotOptimize(view.grab());
    }
}

BENCHMARK(BM_ReadAndSplitEveryFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchForABuyer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchFindingAHundredThousand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainModelShownAndScrolled)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResultGridShownAndScrolled)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainModelSortedAndShown)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ResultGridSortedAndShown)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        bm::bench::goalLine("report", "10-year report search for a buyer / reading and splitting every file",
                            reporter.ratio("BM_SearchForABuyer", "BM_ReadAndSplitEveryFile"), 2.0);
        // The labels say what the range found at this record count ("?" when no run of it got that far).
        const std::string found = g_rangeMatches < 0 ? std::string("?")
                                                     : QLocale(QLocale::English).toString(g_rangeMatches).toStdString();
        bm::bench::goalLine(
            "report", ("10-year report search finding " + found + " / reading and splitting every file").c_str(),
            reporter.ratio("BM_SearchFindingAHundredThousand", "BM_ReadAndSplitEveryFile"), 2.0);
        bm::bench::goalLine(
            "report", ("results grid of " + found + " matches shown and scrolled / a plain table model of them").c_str(),
            reporter.ratio("BM_ResultGridShownAndScrolled", "BM_PlainModelShownAndScrolled"), 2.0);
        bm::bench::goalLine(
            "report", ("results grid of " + found + " matches sorted and shown / a plain table model of them").c_str(),
            reporter.ratio("BM_ResultGridSortedAndShown", "BM_PlainModelSortedAndShown"), 2.0);
    });
}
