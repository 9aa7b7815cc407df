// Whole-folder load and save of a folder of --records records (100,000 unless given) through the
// record store (loadfolder, savefolder, loadtogrid, savetogrid), next to the grid's own LoadGrid and
// SaveGrid of the same file, and getnextkey with that folder shown: the usual case (a free key, one
// search of the folder) and the worst (the counter restarted at 1 while every key of the folder is
// in use); and the one read of the other folders that Refresh Selected Items and Manual Add make
// before they rebuild a store item's sales (readotherstatusfolders over a second folder as large,
// collecting the item numbers with a buyer).

#include "benchdata.h"
#include "benchsetup.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordcolumnkeys.h"
#include "core/recordkeys.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>

namespace {

using bm::bench::kRecords;
const QString kFolder = QStringLiteral("ST-Completed");

struct FolderFixture {
    QTemporaryDir dir;
    QString path;
    QString counterPath;

    FolderFixture()
    {
        bm::bench::standInMainWindow();
        bm::g().apppath = dir.path();
        QDir().mkpath(dir.path() + QStringLiteral("/Data"));
        path = bm::folderfilepath(kFolder);
        counterPath = dir.path() + QStringLiteral("/Data/Index.dat");
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, 1);
        grid.SaveGrid(path);
        bm::g().currentfolderkey = kFolder;
        bm::settings().defaultfoldersort = 0;
        bm::writeDefaultKeyRow(bm::fromgrid());
        bm::fromgrid().setFixedRows(1);
        bm::loadfolder(kFolder);
    }

    void setCounter(std::int32_t key) const
    {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((static_cast<std::uint32_t>(key) >> (8 * i)) & 0xFF);
        bm::writeFileAtomically(counterPath, bytes);
    }
};

FolderFixture& folderFixture()
{
    static FolderFixture f;
    return f;
}

void BM_LoadGrid(benchmark::State& state)
{
    FolderFixture& f = folderFixture();
    bm::Grid grid;
    for (auto _ : state)
        grid.LoadGrid(f.path);
}

void BM_SaveGrid(benchmark::State& state)
{
    FolderFixture& f = folderFixture();
    for (auto _ : state)
        bm::fromgrid().SaveGrid(f.path);
}

void BM_loadfolder(benchmark::State& state)
{
    folderFixture();
    bm::settings().defaultfoldersort = static_cast<std::int16_t>(state.range(0));
    for (auto _ : state)
        bm::loadfolder(kFolder);
    bm::settings().defaultfoldersort = 0;
    bm::loadfolder(kFolder);
}

void BM_savefolder(benchmark::State& state)
{
    folderFixture();
    for (auto _ : state)
        bm::savefolder(kFolder);
}

void BM_loadtogrid_savetogrid(benchmark::State& state)
{
    folderFixture();
    for (auto _ : state) {
        bm::loadtogrid(kFolder);
        bm::savetogrid(kFolder);
    }
}

void BM_getnextkey(benchmark::State& state)
{
    FolderFixture& f = folderFixture();
    f.setCounter(kRecords);
    for (auto _ : state)
        benchmark::DoNotOptimize(bm::getnextkey());
}

void BM_getnextkey_after_restart(benchmark::State& state)
{
    FolderFixture& f = folderFixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.setCounter(bm::kLastCountedKey);
        state.ResumeTiming();
        benchmark::DoNotOptimize(bm::getnextkey());
    }
}

void BM_readotherstatusfolders(benchmark::State& state)
{
    folderFixture();
    static const bool other = [] {
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, kRecords + 1, 7);
        grid.SaveGrid(bm::folderfilepath(QStringLiteral("ST-Shipped")));
        return true;
    }();
    benchmark::DoNotOptimize(other);
    for (auto _ : state) {
        QSet<QString> sold;
        bm::readotherstatusfolders(
            [&sold](const bm::Grid& folder) {
                const int itemCol = folder.colIndexOf(bm::col::ItemNumber);
                const int userCol = folder.colIndexOf(bm::col::UserID);
                for (int r = 1; r < folder.Rows(); ++r)
                    if (!folder.TextMatrix(r, userCol).trimmed().isEmpty())
                        sold.insert(folder.TextMatrix(r, itemCol).trimmed().toCaseFolded());
            },
            [](const QString&) {});
        benchmark::DoNotOptimize(sold.size());
    }
}

BENCHMARK(BM_LoadGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_loadfolder)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_savefolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_loadtogrid_savetogrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_readotherstatusfolders)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_getnextkey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_getnextkey_after_restart)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bm::bench::takeRecordCount(argc, argv);
    // The whole-folder save as such: a change of a few rows would go to the change journal
    // (bench_changejournal measures that).
    bm::setFolderJournalMinimumForTests(std::numeric_limits<qint64>::max());
    benchmark::Initialize(&argc, argv);
    bm::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double load = reporter.timeOf("BM_LoadGrid");
    const double save = reporter.timeOf("BM_SaveGrid");
    if (load > 0 && save > 0) {
        std::printf("\nloadfolder (no sort) / LoadGrid: %.2fx\n", reporter.timeOf("BM_loadfolder/0") / load);
        std::printf("loadfolder (auction end sort) / LoadGrid: %.2fx\n", reporter.timeOf("BM_loadfolder/5") / load);
        std::printf("savefolder / SaveGrid: %.2fx\n", reporter.timeOf("BM_savefolder") / save);
    }
    benchmark::Shutdown();
    return 0;
}
