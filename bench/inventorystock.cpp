// The inventory's stock update at the end of a refresh: 100,000 sale records of "Current & Recent"
// (most of them sold and not counted yet, some running) against 5,000 inventory items, against
// loading both files. Records find their items through an index of titles made once per update,
// so the update must stay within a small factor of the loads (goal 2x), never grow with records x
// items.

#include "benchsetup.h"

#include "core/recordcolumnkeys.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventorystock.h"
#include "platform/rowbytes.h"
#include "platform/tablefile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <time.h>

namespace {

using bm::bench::kRecords;
using bm::bench::msSince;
using bm::bench::threadCpuMs;
constexpr int kItems = 5000;

struct Fixture {
    QTemporaryDir dir;
    QString recordsFile;
    QString inventoryFile;

    Fixture()
    {
        recordsFile = dir.path() + QStringLiteral("/records.dat");
        inventoryFile = dir.path() + QStringLiteral("/_inventory.dat");
        std::mt19937 rng(5120);
        const QStringList types{QStringLiteral("Regular"), QStringLiteral("Dutch"), QStringLiteral("Store"),
                                QStringLiteral("Fixed Price")};
        bm::Grid inventory;
        bm::setupinventorygrid(inventory);
        for (int i = 0; i < kItems; ++i) {
            inventory.setRows(inventory.Rows() + 1);
            const int row = inventory.Rows() - 1;
            bm::setinvcell(inventory, row, bm::invcol::Item, QStringLiteral("Inventory Item Number %1 Vintage").arg(i));
            bm::setinvcell(inventory, row, bm::invcol::Type, types[static_cast<int>(rng() % 4)]);
            bm::setinvcell(inventory, row, bm::invcol::QtyIn, QString::number(rng() % 50));
            bm::setinvcell(inventory, row, bm::invcol::UnitCost, bm::bench::benchMoneyText(rng, 40));
            bm::setinvcell(inventory, row, bm::invcol::Vendor, QStringLiteral("Vendor %1").arg(rng() % 40));
            bm::setinvcell(inventory, row, bm::invcol::Catalogue, QStringLiteral("CAT-%1").arg(i));
        }
        bm::saveTableFile(inventoryFile, inventory);

        // Four records in five are sold and not counted yet, one in ten is running; one in eight names
        // a title the inventory does not hold. Titles come in other letter cases and with blanks.
        bm::Grid records;
        bm::bench::fillBenchFolder(records, kRecords, 1);
        const int es = records.colIndexOf(bm::col::ES);
        const int description = records.colIndexOf(bm::col::Description);
        const int qty = records.colIndexOf(bm::col::Qty);
        const int flags = records.colIndexOf(bm::col::Flags);
        const int store = records.colIndexOf(bm::col::Store);
        const int di = records.colIndexOf(bm::col::DI);
        for (int r = 1; r < records.Rows(); ++r) {
            const unsigned roll = rng() % 10;
            records.setTextMatrix(r, es, roll < 8 ? QStringLiteral("3") : roll == 8 ? QStringLiteral("0") : QStringLiteral("1"));
            const int item = static_cast<int>(rng() % kItems);
            QString title = rng() % 8 == 0 ? QStringLiteral("Not In Inventory %1").arg(r)
                                           : QStringLiteral("Inventory Item Number %1 Vintage").arg(item);
            if (rng() % 3 == 0)
                title = QStringLiteral(" ") + title.toUpper() + QStringLiteral(" ");
            records.setTextMatrix(r, description, title);
            records.setTextMatrix(r, qty, QString::number(1 + rng() % 3));
            records.setTextMatrix(r, flags, QString());
            records.setTextMatrix(r, store, rng() % 3 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
            records.setTextMatrix(r, di, rng() % 5 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        }
        bm::saveTableFile(recordsFile, records);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void load(const Fixture& f, bm::Grid& inventory, bm::Grid& records)
{
    inventory.LoadGrid(f.inventoryFile);
    inventory.setColKeysFromRow0();
    records.LoadGrid(f.recordsFile);
    records.setColKeysFromRow0();
}

// The update is timed against the loads of both files right before it, turn about over a fixed
// number of updates (each pair meets the machine as busy as the other), and each side's figure is
// the median of its own: the mean of twenty was moved by one load or update that met a burst of the
// machine's other work (12-46 ms loads from run to run). The loads read into memory the process
// already holds, as the program's own folder reads do (RowBlockReuse): a load into fresh memory
// also had the system clear every page of the 49 MB first, a cost the update, whose memory the
// process had from its earlier updates, never met.
constexpr int kUpdates = 21;

// Each update's wall-clock and processor time (thread), and its floor's, in milliseconds.
struct Sides {
    std::vector<double> update, loads, updateCpu, loadsCpu;
};
Sides sides;

// What the refresh's two closing steps do on the grids: "Up" recounted and every sold record's
// change worked out in one walk over the records, then that change put in.
void BM_StockUpdate(benchmark::State& state)
{
    const Fixture& f = fixture();
    // The blocks of the loads' files are kept between iterations, their pages the process's own.
    bm::RowBlockReuse reuse;
    {
        // The first load of the process takes its memory afresh; neither side is timed on it.
        bm::Grid inventory;
        bm::Grid records;
        load(f, inventory, records);
    }
    sides = {};
    for (auto _ : state) {
        state.PauseTiming();
        auto inventory = std::make_unique<bm::Grid>();
        auto records = std::make_unique<bm::Grid>();
        double cpu = threadCpuMs();
        auto start = std::chrono::steady_clock::now();
        load(f, *inventory, *records);
        sides.loads.push_back(msSince(start));
        sides.loadsCpu.push_back(threadCpuMs() - cpu);
        cpu = threadCpuMs();
        start = std::chrono::steady_clock::now();
        state.ResumeTiming();

        bm::StockPlan plan;
        bm::planStockItems(*inventory, *records, false, plan);
        const bm::StockUpdate update = *bm::applyStockPlan(plan, *inventory, *records, false);

        state.PauseTiming();
        sides.update.push_back(msSince(start));
        sides.updateCpu.push_back(threadCpuMs() - cpu);
        if (update.counted == 0) {
            state.SkipWithError("no sale was counted");
            break;
        }
        inventory.reset();
        records.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_StockUpdate)->Unit(benchmark::kMillisecond)->Iterations(kUpdates);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        using bm::bench::median;
        // A run that stopped with an error has no figure, whatever pairs it timed before.
        if (reporter.timeOf("BM_StockUpdate") < 0)
            sides = {};
        const double update = median(sides.update);
        const double loads = median(sides.loads);
        const double ratio = update > 0 && loads > 0 ? update / loads : -1.0;
        const double updateCpu = median(sides.updateCpu);
        const double loadsCpu = median(sides.loadsCpu);
        const auto [updateLow, updateHigh] = std::minmax_element(sides.update.begin(), sides.update.end());
        const auto [loadsLow, loadsHigh] = std::minmax_element(sides.loads.begin(), sides.loads.end());
        if (!sides.update.empty() && sides.update.size() == sides.loads.size())
            std::printf("\nstock update %.2f ms (%.2f-%.2f; %.2f ms of processor time), loading both files %.2f ms "
                        "(%.2f-%.2f; %.2f ms), each the median of %zu updates; in processor time %.2fx\n",
                        update, *updateLow, *updateHigh, updateCpu, loads, *loadsLow, *loadsHigh, loadsCpu,
                        sides.update.size(), updateCpu > 0 && loadsCpu > 0 ? updateCpu / loadsCpu : -1.0);
        const std::string what = "stock update against " + std::to_string(kItems) +
                                 " items / load of the records and the inventory";
        bm::bench::goalLine("inventory", what.c_str(), ratio, 2.0);
    });
}
