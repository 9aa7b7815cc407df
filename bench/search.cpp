// A search across all folders of a seller's database (kRecords records in ten folders: "Current &
// Recent" 40%, two folders of 20% and seven sharing the rest), by a column, against reading every
// folder file once, its bytes scanned for the text and the rows holding it parsed. The walk shows
// each folder holding a match as the seller sees it (the invoice window closing at once) and must
// write none of them: the files' stamps are compared before and after. Also held against SQLite
// answering the same search from one table of every record (its page cache warm).

#include "benchsetup.h"
#include "benchsqlite.h"

#include "core/commandtable.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "mainwindow/mainform.h"
#include "mainwindow/recordsearch.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string.h>
#include <memory>
#include <vector>

namespace {

using bm::bench::kRecords;

bm::bench::BenchSeller& seller()
{
    static bm::bench::BenchSeller s({kRecords * 4 / 10, kRecords * 2 / 10, kRecords * 2 / 10, kRecords * 2 / 70});
    return s;
}

// Every file of the seller's Data and Config folders with its stamp.
std::vector<std::pair<QString, bm::FileStamp>> stamps()
{
    std::vector<std::pair<QString, bm::FileStamp>> out;
    for (const char* sub : {"/Data", "/Config"}) {
        const QString dir = seller().app + QLatin1String(sub);
        for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name))
            out.emplace_back(name, bm::fileStamp(dir + QLatin1Char('/') + name));
    }
    return out;
}

int writtenFiles = -1;

void BM_ReadEveryFolderFile(benchmark::State& state)
{
    seller();
    for (auto _ : state) {
        for (const QString& file : seller().files)
            bm::bench::chunkedRead(file);
    }
}

// The floor of a search that scans rather than loads: every folder file read whole, its bytes
// searched for the text as typed (memmem: the search's letters of either case are not even asked
// for, which only lowers the floor), and each line holding it split into its cells.
void readAndScanEveryFolderFile(benchmark::State& state, const QByteArray& term)
{
    seller();
    std::vector<bm::tableline::CellSpan> spans;
    for (auto _ : state) {
        std::size_t cells = 0;
        for (const QString& file : seller().files) {
            const QByteArray bytes = bm::readWholeFile(file);
            const int cols = bm::readTableFileSize(file).second;
            const char* const begin = bytes.constData();
            const char* const end = begin + bytes.size();
            for (const char* p = begin;;) {
                p = static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), term.constData(), static_cast<size_t>(term.size())));
                if (!p)
                    break;
                const char* start = p;
                while (start > begin && start[-1] != '\n')
                    --start;
                const char* const eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
                bm::tableline::cellsOf(bm::RowBytes::copyOf(QByteArrayView(start, eol - start)), cols, spans);
                cells += spans.size();
                p = eol;
            }
        }
        benchmark::DoNotOptimize(cells);
    }
}

void BM_ReadAndScanFoldersForABuyer(benchmark::State& state)
{
    readAndScanEveryFolderFile(state, "buyer_1234");
}

void BM_ReadAndScanFoldersForNobody(benchmark::State& state)
{
    readAndScanEveryFolderFile(state, "nobody_0");
}

bm::bench::SqliteRecords& sqliteRecords()
{
    static bm::bench::SqliteRecords records(seller().app + QStringLiteral("/records.sqlite"), seller().files);
    return records;
}

// LIKE ignores the case of ASCII letters, as the search does; the buyer's "_" is escaped.
void BM_SqliteSearchForABuyer(benchmark::State& state)
{
    const bm::bench::SqliteRecords& records = sqliteRecords();
    for (auto _ : state)
        benchmark::DoNotOptimize(records.searchForBuyer("buyer\\_1234%"));
}

// The program started on the seller's folders; empty when it did not start.
std::unique_ptr<bm::mainform> startedProgram(benchmark::State& state)
{
    seller();
    bm::bench::freshProgram();
    auto window = std::make_unique<bm::mainform>();
    if (!window->Form_Load()) {
        state.SkipWithError("the program did not start");
        return nullptr;
    }
    // The invoice window, shown for the matches of each folder, waits for the seller: here it is
    // closed at once, so that only the search's own work is measured.
    bm::hooks().invoice.showinvoices.replaceForTests([] {});
    return window;
}

void BM_SearchAllFoldersByUserID(benchmark::State& state)
{
    auto window = startedProgram(state);
    if (!window)
        return;
    // Once, so that every folder's layout file exists as the walk leaves it.
    bm::searchcolumn(QStringLiteral("buyer_1234"), QStringLiteral("UserID"), true);
    // A change saved since through the change journal, as a seller's edit is: the searches read it
    // with the folder and must not checkpoint it (a whole synced rewrite) either.
    bm::fromgrid().setText(1, bm::col::ItemNotes, QStringLiteral("edited"));
    if (!bm::savefolder(bm::g().currentfolderkey)) {
        state.SkipWithError("the edit could not be saved");
        return;
    }
    const auto before = stamps();
    for (auto _ : state)
        bm::searchcolumn(QStringLiteral("buyer_1234"), QStringLiteral("UserID"), true);
    const auto after = stamps();
    writtenFiles = 0;
    for (const auto& [name, stamp] : after) {
        const auto was = std::find_if(before.begin(), before.end(), [&](const auto& b) { return b.first == name; });
        if (was == before.end() || !(was->second == stamp)) {
            std::printf("written by a search: %s\n", qPrintable(name));
            ++writtenFiles;
        }
    }
    window.reset();
}

// A search for a buyer no folder holds: every other folder's file is read and none is shown.
void BM_SearchAllFoldersFindingNothing(benchmark::State& state)
{
    auto window = startedProgram(state);
    if (!window)
        return;
    for (auto _ : state)
        bm::searchcolumn(QStringLiteral("nobody_0"), QStringLiteral("UserID"), true);
    window.reset();
}

BENCHMARK(BM_ReadEveryFolderFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndScanFoldersForABuyer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndScanFoldersForNobody)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteSearchForABuyer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchAllFoldersByUserID)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchAllFoldersFindingNothing)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithMainWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        std::printf("goal 1 | %d records | files written by the searches (folders, layouts, config.cfg) | %d | 0 | %s\n",
                    kRecords, writtenFiles, writtenFiles == 0 ? "met" : "NOT met");
        bm::bench::goalLine(1, "search across all folders / reading every folder file, scanning it for the text, parsing the rows holding it",
                            reporter.ratio("BM_SearchAllFoldersByUserID", "BM_ReadAndScanFoldersForABuyer"), 3.0);
        bm::bench::goalLine(1, "search across all folders / SQLite answering it from one table of every record",
                            reporter.ratio("BM_SearchAllFoldersByUserID", "BM_SqliteSearchForABuyer"), 1.0);
        bm::bench::goalLine(1, "search across all folders finding nothing / reading every folder file, scanning it for the text, parsing the rows holding it",
                            reporter.ratio("BM_SearchAllFoldersFindingNothing", "BM_ReadAndScanFoldersForNobody"), 3.0);
    });
}
