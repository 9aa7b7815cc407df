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

void BM_LoadBothFiles(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        bm::Grid inventory;
        bm::Grid records;
        load(f, inventory, records);
        benchmark::DoNotOptimize(records.Rows());
    }
}

// What the refresh's closing steps do on the grids: "Up" recounted, then every sold record counted.
void BM_StockUpdate(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto inventory = std::make_unique<bm::Grid>();
        auto records = std::make_unique<bm::Grid>();
        load(f, *inventory, *records);
        state.ResumeTiming();

        bm::countrunningitems(*inventory, *records);
        const bm::StockUpdate update = bm::countsolditems(*inventory, *records, false);

        state.PauseTiming();
        if (update.counted == 0) {
            state.SkipWithError("no sale was counted");
            break;
        }
        inventory.reset();
        records.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_LoadBothFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StockUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        const double ratio = reporter.ratio("BM_StockUpdate", "BM_LoadBothFiles");
        const bool met = ratio > 0 && ratio <= 2.0;
        std::printf("goal inventory | %d records | stock update against %d items / load of the records and the inventory "
                    "| %.2fx | <= 2.00x | %s\n",
                    kRecords, kItems, ratio, met ? "met" : "NOT met");
        std::fflush(stdout);
    });
}
