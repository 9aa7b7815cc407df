// The inventory's stock update at the end of a refresh: 100,000 sale records of "Current & Recent"
// (most of them sold and not counted yet, some running) against 5,000 inventory items, against
// loading both files. Records find their items through an index of titles made once per update,
// so the update must stay within a small factor of the loads (goal 2x), never grow with records x
// items.

#include "benchsetup.h"

#include "core/recordcolumnkeys.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventorystock.h"
#include "platform/tablefile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

using bm::bench::kRecords;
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

// The update is timed over a fixed number of updates, each against the load of both files right
// before it (its floor, timed in the same iteration so that both meet the machine as busy): three
// loads of 12-46 ms from run to run made a line that could not say met or not.
constexpr int kUpdates = 20;

// The floor, in milliseconds: the loads of both files summed over the updates.
double loadsMs = 0;

// What the refresh's two closing steps do on the grids: "Up" recounted and every sold record's
// change worked out in one walk over the records, then that change put in.
void BM_StockUpdate(benchmark::State& state)
{
    const Fixture& f = fixture();
    {
        // The first load of the process pays for memory it never had; neither side is timed on it.
        bm::Grid inventory;
        bm::Grid records;
        load(f, inventory, records);
    }
    loadsMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto inventory = std::make_unique<bm::Grid>();
        auto records = std::make_unique<bm::Grid>();
        const auto start = std::chrono::steady_clock::now();
        load(f, *inventory, *records);
        loadsMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();

        bm::StockPlan plan;
        bm::planStockItems(*inventory, *records, false, plan);
        const bm::StockUpdate update = *bm::applyStockPlan(plan, *inventory, *records, false);

        state.PauseTiming();
        if (update.counted == 0) {
            state.SkipWithError("no sale was counted");
            break;
        }
        inventory.reset();
        records.reset();
        state.ResumeTiming();
    }
    loadsMs /= static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

BENCHMARK(BM_StockUpdate)->Unit(benchmark::kMillisecond)->Iterations(kUpdates);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        // The reporter's times are in milliseconds, as the benchmark's unit.
        const double update = reporter.timeOf("BM_StockUpdate");
        const double ratio = update > 0 && loadsMs > 0 ? update / loadsMs : -1.0;
        std::printf("\nstock update %.2f ms, loading both files %.2f ms (each the mean of %d updates)\n", update,
                    loadsMs, kUpdates);
        const bool met = ratio > 0 && ratio <= 2.0;
        std::printf("goal inventory | %d records | stock update against %d items / load of the records and the inventory "
                    "| %.2fx | <= 2.00x | %s\n",
                    kRecords, kItems, ratio, met ? "met" : "NOT met");
        std::fflush(stdout);
    });
}
