// The main window with a seller's real-sized data: start-up to the shown window with a 100,000-record
// "Current & Recent" and nine further folders, and a folder switch between two 100,000-record
// folders (unchanged, and edited), each next to the plain loads (and saves) of the same files.

#include "benchsetup.h"

#include "core/appfolders.h"
#include "core/commandtable.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "mainwindow/folderswitch.h"
#include "mainwindow/mainform.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using bm::bench::kRecords;

const QStringList kExtraStatuses = {"Awaiting Pickup", "Refund Sent", "On Hold"};

struct Seller {
    QString app;
    QString current; // "Current & Recent"
    QString a;       // two 100,000-record status folders to switch between
    QString b;
    QStringList others;

    Seller()
    {
        app = bm::applicationfolder();
        bm::bench::useAppFolder(app, {"Data", "Config", "FormLetters", "Sounds", "Icons"});
        bm::writeFileAtomically(app + QStringLiteral("/agreed.txt"), "Jan-01-2026 10:00:00\r\n");
        // The default statuses and three more: ten folders with "Current & Recent".
        bm::Grid table;
        const auto& rows = bm::defaultStatusTableRows();
        table.setCols(static_cast<int>(rows.front().size()));
        table.setRows(0);
        for (const QStringList& row : rows)
            table.AddItem(row);
        for (const QString& status : kExtraStatuses) {
            QStringList row = rows.back();
            row[1] = status;
            table.AddItem(row);
        }
        table.SaveGrid(bm::statustablepath());
        QStringList statuses;
        for (int r = 0; r < table.Rows(); ++r)
            statuses.append(table.TextMatrix(r, 1));
        current = bm::folderfilepath(QStringLiteral("ST-Current & Recent"));
        a = bm::folderfilepath(QStringLiteral("ST-") + statuses[0]);
        b = bm::folderfilepath(QStringLiteral("ST-") + statuses[1]);
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, 1);
        grid.SaveGrid(current);
        bm::bench::fillBenchFolder(grid, kRecords, kRecords + 1, 7);
        grid.SaveGrid(a);
        bm::bench::fillBenchFolder(grid, kRecords, 2 * kRecords + 1, 11);
        grid.SaveGrid(b);
        bm::bench::fillBenchFolder(grid, 5000, 3 * kRecords + 1, 13);
        for (int i = 2; i < statuses.size(); ++i) {
            others.append(bm::folderfilepath(QStringLiteral("ST-") + statuses[i]));
            grid.SaveGrid(others.last());
        }
        std::printf("seller: Current & Recent %d records, two folders of %d, %lld of 5000\n", kRecords, kRecords,
                    static_cast<long long>(others.size()));
    }
};

Seller& seller()
{
    static Seller s;
    return s;
}

void freshProgram()
{
    bm::resetGlobals();
    bm::resetSettings();
    bm::resetRecordGrids();
    bm::resetHooks();
    bm::resetWindowState();
    bm::resetCommandTable();
    bm::resetStatusTable();
    bm::resetRefreshBook();
}

void BM_startup_to_shown_window(benchmark::State& state)
{
    seller();
    for (auto _ : state) {
        state.PauseTiming();
        freshProgram();
        state.ResumeTiming();
        auto window = std::make_unique<bm::mainform>();
        if (!window->Form_Load() || bm::fromgrid().Rows() != kRecords + 1)
            state.SkipWithError("the start-up did not show the folder");
        bm::doevents();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

void BM_plain_load_current(benchmark::State& state)
{
    Seller& s = seller();
    bm::Grid grid;
    for (auto _ : state)
        grid.LoadGrid(s.current);
}

// Switches between two 100,000-record folders, each switch after `beforeEach` ran on the shown one.
template <typename BeforeEach>
void switchFolders(benchmark::State& state, BeforeEach beforeEach)
{
    seller();
    freshProgram();
    auto window = std::make_unique<bm::mainform>();
    window->Form_Load();
    const QStringList keys = bm::statusfoldernodekeys();
    const QString a = keys.value(1);
    const QString b = keys.value(2);
    bm::showfolder(a);
    bool toB = true;
    for (auto _ : state) {
        beforeEach(bm::fromgrid());
        if (!bm::showfolder(toB ? b : a) || bm::fromgrid().Rows() != kRecords + 1)
            state.SkipWithError("the switch did not show the folder");
        toB = !toB;
    }
    window.reset();
}

void BM_folder_switch(benchmark::State& state)
{
    switchFolders(state, [](bm::Grid&) {});
}

// The same switch when the shown folder was edited: its file is written before the other is loaded.
void BM_folder_switch_after_an_edit(benchmark::State& state)
{
    switchFolders(state, [](bm::Grid& grid) { grid.setTextMatrix(1, 1, grid.TextMatrix(1, 1)); });
}

void BM_plain_load_and_save(benchmark::State& state)
{
    Seller& s = seller();
    bm::Grid grid;
    grid.LoadGrid(s.a);
    for (auto _ : state) {
        grid.SaveGrid(s.a);
        grid.LoadGrid(s.b);
    }
}

void BM_plain_load_switched(benchmark::State& state)
{
    Seller& s = seller();
    bm::Grid grid;
    for (auto _ : state)
        grid.LoadGrid(s.b);
}

} // namespace

BENCHMARK(BM_plain_load_current)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_startup_to_shown_window)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_plain_load_switched)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_plain_load_and_save)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_folder_switch)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_folder_switch_after_an_edit)->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char** argv)
{
    return bm::bench::runWithMainWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        std::printf("start-up / plain load of Current & Recent: %.2fx (goal 2x)\n",
                    reporter.ratio("BM_startup_to_shown_window", "BM_plain_load_current"));
        std::printf("folder switch / plain load of the folder shown: %.2fx (goal 1.5x)\n",
                    reporter.ratio("BM_folder_switch", "BM_plain_load_switched"));
        std::printf("folder switch after an edit / plain save of the one and load of the other: %.2fx\n",
                    reporter.ratio("BM_folder_switch_after_an_edit", "BM_plain_load_and_save"));
    });
}
