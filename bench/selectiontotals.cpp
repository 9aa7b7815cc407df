// The record grid's selection totals with a 100,000-record folder: selecting every row in the view
// (one selection change: the grid takes the selection, the totals are worked out once from the model
// and written to the status line), next to working out the totals alone.

#include "benchsetup.h"

#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "mainwindow/recordgridevents.h"
#include "platform/gridview.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using bm::bench::kRecords;

void fillFromGrid()
{
    static bool filled = false;
    if (filled)
        return;
    bm::bench::fillBenchFolder(bm::fromgrid(), kRecords, 1);
    bm::fromgrid().setFixedRows(1);
    filled = true;
}

void BM_select_all_rows_with_totals(benchmark::State& state)
{
    fillFromGrid();
    bm::GridView view;
    view.setGrid(&bm::fromgrid());
    view.resize(1200, 700);
    bm::RecordGridEvents events(view, bm::fromgrid());
    int changes = 0;
    QObject::connect(&view, &bm::GridView::SelChange, [&changes] { ++changes; });
    for (auto _ : state) {
        state.PauseTiming();
        view.clearSelection();
        changes = 0;
        state.ResumeTiming();
        view.selectAll();
    }
    if (changes != 1 || bm::fromgrid().SelectedRows() != kRecords)
        state.SkipWithError("selecting all rows was not one selection change of every row");
    std::printf("status line: %s\n", qPrintable(bm::windowstate().status.text()));
}

void BM_totals_of_all_rows(benchmark::State& state)
{
    fillFromGrid();
    std::vector<int> all;
    for (int r = 1; r < bm::fromgrid().Rows(); ++r)
        all.push_back(r);
    bm::fromgrid().setSelectedRows(all);
    for (auto _ : state)
        benchmark::DoNotOptimize(bm::selectiontotals(bm::fromgrid()));
}

BENCHMARK(BM_select_all_rows_with_totals)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_totals_of_all_rows)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithMainWindow(argc, argv);
}
