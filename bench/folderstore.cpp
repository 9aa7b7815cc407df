// Whole-folder load and save of a 100,000-record folder through the record store (loadfolder,
// savefolder, loadtogrid, savetogrid), next to the grid's own LoadGrid and SaveGrid of the same file,
// and getnextkey with that folder shown: the usual case (a free key, one search of the folder) and
// the worst (the counter restarted at 1 while every key from 1 to 100,000 is in use).

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 100000;
const QString kFolder = QStringLiteral("ST-Completed");

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString benchDate(std::mt19937& rng, bool withTime)
{
    QString text = QStringLiteral("%1-%2-%3")
                       .arg(QLatin1String(kMonths[rng() % 12]))
                       .arg(1 + static_cast<int>(rng() % 28), 2, 10, QLatin1Char('0'))
                       .arg(2003 + static_cast<int>(rng() % 4));
    if (withTime)
        text += QStringLiteral(" %1:%2:00")
                    .arg(static_cast<int>(rng() % 24), 2, 10, QLatin1Char('0'))
                    .arg(static_cast<int>(rng() % 60), 2, 10, QLatin1Char('0'));
    return text;
}

// A record of realistic size: every cell filled the way the program fills it.
QStringList benchRecord(std::mt19937& rng, int key)
{
    QStringList cells;
    for (const QString& k : bm::SaleRecordKeys()) {
        if (k == QLatin1String("Key"))
            cells.append(QString::number(key));
        else if (k == QLatin1String("Description"))
            cells.append(QStringLiteral("Vintage Sterling Silver Brooch Hand Painted Porcelain %1").arg(rng() % 1000));
        else if (k == QLatin1String("Auction End"))
            cells.append(benchDate(rng, true));
        else if (k == QLatin1String("Status Date"))
            cells.append(benchDate(rng, false));
        else if (k == QLatin1String("Status History"))
            cells.append(QStringLiteral("Invoiced - %1\r\nShipped - %2").arg(benchDate(rng, true), benchDate(rng, true)));
        else if (k == QLatin1String("UserID") || k == QLatin1String("Email"))
            cells.append(QStringLiteral("buyer_%1").arg(rng() % 20000));
        else
            cells.append(QStringLiteral("%1.%2").arg(rng() % 300).arg(rng() % 100, 2, 10, QLatin1Char('0')));
    }
    return cells;
}

struct FolderFixture {
    QTemporaryDir dir;
    QString path;
    QString counterPath;

    FolderFixture()
    {
        bm::g().apppath = dir.path();
        QDir().mkpath(dir.path() + QStringLiteral("/Data"));
        path = bm::folderfilepath(kFolder);
        counterPath = dir.path() + QStringLiteral("/Data/Index.dat");
        bm::Grid grid;
        bm::writeDefaultKeyRow(grid);
        std::mt19937 rng(20050305);
        std::vector<int> keys(kRecords);
        for (int i = 0; i < kRecords; ++i)
            keys[static_cast<size_t>(i)] = i + 1;
        std::shuffle(keys.begin(), keys.end(), rng);
        {
            bm::Grid::UpdateGuard guard(grid);
            for (int key : keys)
                grid.AddItem(benchRecord(rng, key));
        }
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

BENCHMARK(BM_LoadGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_loadfolder)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_savefolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_loadtogrid_savetogrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_getnextkey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_getnextkey_after_restart)->Unit(benchmark::kMillisecond);

class FolderReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double timeOf(const std::string& prefix) const
    {
        for (const auto& [name, t] : times) {
            if (name.rfind(prefix, 0) == 0)
                return t;
        }
        return -1.0;
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    FolderReporter reporter;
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
