// Record keys once the counter has passed 900,000 and started again at 1, with a "Current & Recent"
// of --records records keyed from 1 up: each new key must pass over every key the folder holds.
// A new key costs what the counter's synced writes cost, whatever the folder's size: one at a time
// (a batch of posts, a write per key), and in a key block (a refresh's new items, two writes per
// block). The folder's keys are gathered once per load, by the first key after it, against loading
// the folder.

#include "benchsetup.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

using bm::bench::kRecords;
constexpr int kNewKeys = 100;
const QString kFolder = QStringLiteral("ST-Current & Recent");

QByteArray counterBytes(std::int32_t key)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((static_cast<std::uint32_t>(key) >> (8 * i)) & 0xFF);
    return bytes;
}

struct Fixture {
    QTemporaryDir dir;
    QString pristine;
    QString counter;

    Fixture()
    {
        bm::bench::standInMainWindow();
        bm::bench::useAppFolder(dir.path());
        pristine = dir.path() + QStringLiteral("/folder.pristine");
        counter = dir.path() + QStringLiteral("/Data/Index.dat");
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, 1);
        bm::saveTableFile(pristine, grid);
        bm::g().currentfolderkey = kFolder;
    }

    // The folder as a start finds it, the counter just past the counted range.
    void freshLoadAfterTheCounterPassed() const
    {
        bm::bench::reloadPristineFolder(pristine, kFolder);
        bm::writeFileAtomically(counter, counterBytes(bm::kLastCountedKey));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// A new record with the key, as the callers of getnextkey add it to the shown folder.
void appendRecord(std::int32_t key)
{
    bm::Grid& grid = bm::fromgrid();
    grid.setRows(grid.Rows() + 1);
    grid.setText(grid.Rows() - 1, bm::col::Key, QString::number(key));
}

void BM_LoadFolder(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        bm::bench::restoreFolderFile(f.pristine, kFolder);
        state.ResumeTiming();
        bm::loadfolder(kFolder);
    }
}

// The first key after a load: the folder's keys gathered, then one key.
void BM_FirstKeyAfterALoad(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.freshLoadAfterTheCounterPassed();
        state.ResumeTiming();
        appendRecord(bm::getnextkey());
    }
}

// The floor of each run, in milliseconds per iteration: the synced writes of a file as small as the
// counter that the keys must make (one per key one at a time, two for a block), timed right after
// the keys of each iteration, so that both meet the disk as busy.
std::array<double, 2> floorMs{};

// kNewKeys keys after the first, one at a time (range 0) or in a key block (range 1).
void BM_NewKeysPastTheCountedRange(benchmark::State& state)
{
    const Fixture& f = fixture();
    const bool inBlock = state.range(0) == 1;
    const QString floorFile = f.dir.path() + QStringLiteral("/Data/floor.dat");
    double floor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.freshLoadAfterTheCounterPassed();
        appendRecord(bm::getnextkey());
        state.ResumeTiming();
        {
            std::optional<bm::RecordKeyBlock> block;
            if (inBlock)
                block.emplace();
            for (int i = 0; i < kNewKeys; ++i)
                appendRecord(bm::getnextkey());
        }
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < (inBlock ? 2 : kNewKeys); ++i)
            bm::writeFileAtomically(floorFile, counterBytes(i));
        floor += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    floorMs[inBlock ? 1 : 0] = floor / static_cast<double>(state.iterations());
}

BENCHMARK(BM_LoadFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstKeyAfterALoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NewKeysPastTheCountedRange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        // The reporter's times are in milliseconds, as the benchmarks' unit.
        const double oneAtATime = reporter.timeOf("BM_NewKeysPastTheCountedRange/0/");
        const double inBlock = reporter.timeOf("BM_NewKeysPastTheCountedRange/1/");
        const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : -1.0; };
        std::printf("\n");
        bm::bench::goalLine("keys", "100 new keys past the counted range, one at a time / 100 synced writes of the counter",
                            ratio(oneAtATime, floorMs[0]), 1.5);
        // A block writes the counter twice: its end before its first key, the last key issued after.
        bm::bench::goalLine("keys",
                            "100 new keys past the counted range in a key block / the block's two synced writes of the counter",
                            ratio(inBlock, floorMs[1]), 2.0);
        bm::bench::goalLine("keys", "the first key after a load, the folder's keys gathered / loading the folder",
                            reporter.ratio("BM_FirstKeyAfterALoad", "BM_LoadFolder"), 0.5);
    });
}
