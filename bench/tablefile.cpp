// Speed and memory of the record grid with a large folder: 100,000 records of 56 cells.
//
// Goals: LoadGrid within 1.5x of reading the same file and splitting it on line and tab (no
// escapes), the peak memory of a load (file bytes and grid together) within 1.8x of the file size,
// and SaveGrid within 2x of a plain write of the same bytes. Sorts on a date, a currency, a
// whole-number and a plain-text column, the numeric sort of amounts and FindRow on "Key" are measured
// alongside. The summary at the end prints the ratios and the memory figures.

#include "benchsetup.h"

#include "core/recordcolumnkeys.h"
#include "core/recordmodel.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using bm::bench::kRecords;

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QString plainPath;
    QByteArray bytes;
    std::unique_ptr<bm::Grid> grid;
    int keyCol = 0;
    int endCol = 0;
    int bidCol = 0;
    int invoiceCol = 0;
    int subTotalCol = 0;
    int descriptionCol = 0;

    Fixture()
    {
        path = dir.path() + QStringLiteral("/Completed.dat");
        plainPath = dir.path() + QStringLiteral("/plain.dat");
        grid = std::make_unique<bm::Grid>();
        bm::bench::fillBenchFolder(*grid, kRecords, 1);
        grid->setFixedRows(1);
        bm::applyFromGridColumnTypes(*grid);
        keyCol = grid->colIndexOf(bm::col::Key);
        endCol = grid->colIndexOf(bm::col::AuctionEnd);
        bidCol = grid->colIndexOf(bm::col::CurrentBid);
        invoiceCol = grid->colIndexOf(bm::col::InvoiceNumber);
        subTotalCol = grid->colIndexOf(bm::col::SubTotal);
        descriptionCol = grid->colIndexOf(bm::col::Description);
        grid->SaveGrid(path);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_SaveGrid(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        f.grid->SaveGrid(f.path);
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The save and the load as the record store makes them of a large folder file: with the SHA-256 of
// its bytes worked out beside them (the change journal names the file by it), against the same
// without (goal "digest": the digest costs a seller no wait of its own).
void BM_SaveGridWithDigest(benchmark::State& state)
{
    Fixture& f = fixture();
    QByteArray digest;
    for (auto _ : state)
        f.grid->SaveGrid(f.path, digest);
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// A load as the program's loads make it (a folder shown, a search's walk, the start): the SHA-256 is
// worked out beside the read and handed over unfinished, and the load returns once its rows are in.
// With `waited`, the time also holds the wait for that SHA-256 right after the load: what the
// folder's first save waits for when it follows the load at once (a journaled save names the file
// by it; the save's own append costs the same with or without the wait, and is
// bench_changejournal's), so that the hash's cost is not hidden. Without, it is waited for
// untimed before the next load.
void loadsHandingDigestOver(benchmark::State& state, bool waited)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<bm::Grid>();
        bm::PendingDigest digest;
        state.ResumeTiming();
        grid->LoadGrid(f.path, digest);
        benchmark::DoNotOptimize(grid->Rows());
        if (waited)
            benchmark::DoNotOptimize(digest.get());
        state.PauseTiming();
        if (digest.get().size() != 64) {
            state.SkipWithError("the load handed over no SHA-256");
            break;
        }
        grid.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_LoadGridHandingDigestOver(benchmark::State& state) { loadsHandingDigestOver(state, false); }
void BM_LoadGridThenDigestWaited(benchmark::State& state) { loadsHandingDigestOver(state, true); }

// SaveGrid without the atomic replace and without waiting for the disk: the cost of the format.
void BM_WriteTableUnsynced(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile file(f.plainPath);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        bm::writeTable(*f.grid, file);
        file.close();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// What any program pays to put the same bytes on disk: one open, one write, one close; with
// `synced`, also one wait until the disk has them, which any save that survives a crash must pay.
void plainWrite(benchmark::State& state, bool synced)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile file(f.plainPath);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(f.bytes);
        file.flush();
        if (synced)
            ::fdatasync(file.handle());
        file.close();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_PlainWrite(benchmark::State& state) { plainWrite(state, false); }
void BM_PlainWriteSynced(benchmark::State& state) { plainWrite(state, true); }

void BM_LoadGrid(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<bm::Grid>();
        state.ResumeTiming();
        grid->LoadGrid(f.path);
        benchmark::DoNotOptimize(grid->Rows());
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The least a reader can do: read the file and find every line and every cell in it (the end
// offsets of a row's cells are kept while the row is looked at, as any reader must).
void BM_BaselineSplit(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<std::uint32_t> ends;
    ends.reserve(64);
    for (auto _ : state) {
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const char* p = bytes.constData();
        const char* const end = p + bytes.size();
        std::size_t cells = 0;
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!eol)
                eol = end;
            const char* const lineStart = p;
            ends.clear();
            for (;;) {
                const char* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(eol - p)));
                if (!tab) {
                    ends.push_back(static_cast<std::uint32_t>(eol - lineStart));
                    break;
                }
                ends.push_back(static_cast<std::uint32_t>(tab - lineStart));
                p = tab + 1;
            }
            cells += ends.size();
            benchmark::DoNotOptimize(ends.data());
            p = eol + 1;
        }
        benchmark::DoNotOptimize(cells);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The parts of a save and a load, to show where their time goes.
void BM_SerializeTable(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(bm::serializeTable(*f.grid).size());
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_ParseTable(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(bm::parseTable(f.bytes, f.path).rows);
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// A sort again by a column sorted before (its keys kept), warmed up once, so that every timed run
// is the same kind of sort whatever the number of runs the record count leaves.
void sortBenchmark(benchmark::State& state, int col, bm::SortOrder order = bm::SortOrder::GenericAscending)
{
    Fixture& f = fixture();
    f.grid->Sort(col, order);
    for (auto _ : state) {
        state.PauseTiming();
        // Back to the generated order, which has nothing to do with the column sorted.
        f.grid->Sort(f.keyCol, bm::SortOrder::NumericAscending);
        state.ResumeTiming();
        f.grid->Sort(col, order);
    }
}

// The first sort by a column, which prepares its keys: the seller's first click on a header of a
// folder just shown. Each run sorts a grid of its own, loaded from the folder file untimed and given
// the column types as a folder shown is, so that no run finds keys an earlier one kept.
void firstSortBenchmark(benchmark::State& state, int col)
{
    Fixture& f = fixture();
    std::unique_ptr<bm::Grid> grid;
    for (auto _ : state) {
        state.PauseTiming();
        grid.reset();
        grid = std::make_unique<bm::Grid>();
        grid->LoadGrid(f.path);
        grid->setFixedRows(1);
        grid->setColKeysFromRow0();
        bm::applyFromGridColumnTypes(*grid);
        if (grid->Rows() != f.grid->Rows() || grid->TextMatrix(0, col) != f.grid->TextMatrix(0, col)
            || grid->ColDataTypeOf(col) != f.grid->ColDataTypeOf(col)) {
            state.SkipWithError("the loaded folder is not the one sorted");
            break;
        }
        if (!grid->keptSortKeyColumns().empty()) {
            state.SkipWithError("the loaded folder has sort keys kept");
            break;
        }
        state.ResumeTiming();
        grid->Sort(col, bm::SortOrder::GenericAscending);
    }
}

void BM_SortAuctionEnd(benchmark::State& state) { sortBenchmark(state, fixture().endCol); }
void BM_SortCurrentBid(benchmark::State& state) { sortBenchmark(state, fixture().bidCol); }
// A whole-number column (invoice numbers), a plain-text column of amounts sorted generically (numbers
// by value), and the numeric sort of an amount column: the three other kinds of sort key.
void BM_SortInvoiceNumber(benchmark::State& state) { sortBenchmark(state, fixture().invoiceCol); }
void BM_SortSubTotalGeneric(benchmark::State& state) { sortBenchmark(state, fixture().subTotalCol); }
void BM_SortCurrentBidNumeric(benchmark::State& state)
{
    sortBenchmark(state, fixture().bidCol, bm::SortOrder::NumericAscending);
}

void BM_SortDescription(benchmark::State& state) { sortBenchmark(state, fixture().descriptionCol); }
void BM_FirstSortAuctionEnd(benchmark::State& state) { firstSortBenchmark(state, fixture().endCol); }
void BM_FirstSortCurrentBid(benchmark::State& state) { firstSortBenchmark(state, fixture().bidCol); }
void BM_FirstSortDescription(benchmark::State& state) { firstSortBenchmark(state, fixture().descriptionCol); }

// A sort again by a column sorted before, after sorts by two other columns: the seller going back
// to a column after looking at the folder by others. Its keys are still kept (under the budget,
// three columns' at 1,000,000 records), so the sort prepares none.
void BM_SortDescriptionAfterTwoOthers(benchmark::State& state)
{
    Fixture& f = fixture();
    const int others[] = {f.bidCol, f.endCol};
    f.grid->Sort(f.descriptionCol, bm::SortOrder::GenericAscending);
    for (auto _ : state) {
        state.PauseTiming();
        for (int col : others)
            f.grid->Sort(col, bm::SortOrder::GenericAscending);
        const std::vector<int> kept = f.grid->keptSortKeyColumns();
        if (std::find(kept.begin(), kept.end(), f.descriptionCol) == kept.end()) {
            state.SkipWithError("the column's keys were not kept");
            break;
        }
        state.ResumeTiming();
        f.grid->Sort(f.descriptionCol, bm::SortOrder::GenericAscending);
    }
}

// The floors of a sort: std::sort of the column's keys, made the way the grid's sort orders them
// (dates as seconds, amounts as cents, texts case-folded). A sort again by a column is held to
// std::sort of keys made beforehand (not timed), as the grid keeps them; the first sort by a column
// to the column's cells read into keys and std::sort of them, all timed.
enum class KeysMade { Before, InTheRun };

template <typename Key, typename Prepare>
void stdSortOfKeys(benchmark::State& state, int col, Prepare prepare, KeysMade made = KeysMade::Before)
{
    Fixture& f = fixture();
    const auto read = [&] {
        std::vector<Key> out;
        out.reserve(static_cast<size_t>(f.grid->Rows()));
        for (int r = 1; r < f.grid->Rows(); ++r)
            out.push_back(prepare(f.grid->TextMatrix(r, col)));
        return out;
    };
    const std::vector<Key> prepared = made == KeysMade::Before ? read() : std::vector<Key>();
    std::vector<Key> keys;
    for (auto _ : state) {
        if (made == KeysMade::Before) {
            state.PauseTiming();
            keys = prepared;
            state.ResumeTiming();
        } else {
            keys = read();
        }
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}

std::int64_t dateKey(const QString& t)
{
    return bm::dateTimeTextSeconds(t).value_or(0);
}
std::int64_t moneyKey(const QString& t)
{
    const auto n = bm::leadingDecimal(t, bm::NumberRule::Cell);
    return n ? n->scaled(2, bm::Halves::AwayFromZero).value_or(0) : 0;
}
QString textKey(const QString& t)
{
    return t.toCaseFolded();
}

void BM_StdSortDateKeys(benchmark::State& state) { stdSortOfKeys<std::int64_t>(state, fixture().endCol, dateKey); }
void BM_StdSortMoneyKeys(benchmark::State& state) { stdSortOfKeys<std::int64_t>(state, fixture().bidCol, moneyKey); }
void BM_StdSortTextKeys(benchmark::State& state) { stdSortOfKeys<QString>(state, fixture().descriptionCol, textKey); }
void BM_ReadAndStdSortDateKeys(benchmark::State& state)
{
    stdSortOfKeys<std::int64_t>(state, fixture().endCol, dateKey, KeysMade::InTheRun);
}
void BM_ReadAndStdSortMoneyKeys(benchmark::State& state)
{
    stdSortOfKeys<std::int64_t>(state, fixture().bidCol, moneyKey, KeysMade::InTheRun);
}
void BM_ReadAndStdSortTextKeys(benchmark::State& state)
{
    stdSortOfKeys<QString>(state, fixture().descriptionCol, textKey, KeysMade::InTheRun);
}

// The same three columns in an SQLite table of their own (the text as it is, dates as seconds,
// amounts as cents: the types a database would keep them in), without an index, and each ordered
// by a query that steps through every row, as a program over SQLite would show the folder sorted.
// The connection stays open, so its page cache is warm: the most SQLite can be asked for.
struct SqliteColumns {
    sqlite3* db = nullptr;

    SqliteColumns()
    {
        Fixture& f = fixture();
        const QByteArray path = (f.dir.path() + QStringLiteral("/columns.sqlite")).toUtf8();
        sqlite3_open(path.constData(), &db);
        sqlite3_exec(db, "CREATE TABLE records(description TEXT, auctionend INTEGER, currentbid INTEGER);"
                         "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO records VALUES(?, ?, ?)", -1, &insert, nullptr);
        for (int r = 1; r < f.grid->Rows(); ++r) {
            const QByteArray text = f.grid->TextMatrix(r, f.descriptionCol).toUtf8();
            sqlite3_bind_text(insert, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, dateKey(f.grid->TextMatrix(r, f.endCol)));
            sqlite3_bind_int64(insert, 3, moneyKey(f.grid->TextMatrix(r, f.bidCol)));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~SqliteColumns() { sqlite3_close(db); }
};

void sqliteOrderBy(benchmark::State& state, const char* query)
{
    static SqliteColumns columns;
    for (auto _ : state) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(columns.db, query, -1, &select, nullptr);
        std::int64_t rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW)
            rows += sqlite3_column_int64(select, 0) > 0;
        sqlite3_finalize(select);
        if (rows != kRecords)
            state.SkipWithError("the query did not order every record");
    }
}

void BM_SqliteOrderByDescription(benchmark::State& state)
{
    sqliteOrderBy(state, "SELECT rowid FROM records ORDER BY description COLLATE NOCASE");
}
void BM_SqliteOrderByAuctionEnd(benchmark::State& state)
{
    sqliteOrderBy(state, "SELECT rowid FROM records ORDER BY auctionend");
}
void BM_SqliteOrderByCurrentBid(benchmark::State& state)
{
    sqliteOrderBy(state, "SELECT rowid FROM records ORDER BY currentbid");
}

void BM_FindRowKey(benchmark::State& state)
{
    Fixture& f = fixture();
    // The key of the last row: a search that walks the whole folder.
    const QString wanted = f.grid->TextMatrix(f.grid->Rows() - 1, f.keyCol);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.grid->FindRow(wanted, 1, f.keyCol));
}

BENCHMARK(BM_SaveGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveGridWithDigest)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteTableUnsynced)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadGridHandingDigestOver)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadGridThenDigestWaited)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BaselineSplit)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SerializeTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteSynced)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SortAuctionEnd)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortCurrentBid)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortInvoiceNumber)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortSubTotalGeneric)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortCurrentBidNumeric)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortDescription)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SortDescriptionAfterTwoOthers)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FirstSortAuctionEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstSortCurrentBid)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstSortDescription)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StdSortDateKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortMoneyKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortTextKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndStdSortDateKeys)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndStdSortMoneyKeys)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndStdSortTextKeys)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteOrderByDescription)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteOrderByAuctionEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteOrderByCurrentBid)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindRowKey)->Unit(benchmark::kMillisecond);

long long heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

void printMemorySummary()
{
    Fixture& f = fixture();
    const double fileMb = f.bytes.size() / 1e6;
    malloc_trim(0);
    const long long heapBefore = heapInUse();
    const long long rssBefore = bm::bench::rssBytes();
    bm::bench::resetPeakRss();
    auto grid = std::make_unique<bm::Grid>();
    grid->LoadGrid(f.path);
    malloc_trim(0);
    const long long heapHeld = heapInUse() - heapBefore;
    const long long rssHeld = bm::bench::rssBytes() - rssBefore;
    const long long peak = bm::bench::peakRssBytes() - rssBefore;
    std::printf("file: %d records of %d cells, %.1f MB\n", grid->Rows() - 1, grid->Cols(), fileMb);
    std::printf("loaded grid holds: heap %.1f MB (%.2fx the file), RSS %.1f MB (%.2fx)\n", heapHeld / 1e6,
                heapHeld / 1e6 / fileMb, rssHeld / 1e6, rssHeld / 1e6 / fileMb);
    std::printf("peak during the load (file bytes and grid together): RSS +%.1f MB (%.2fx the file)\n",
                peak / 1e6, peak / 1e6 / fileMb);
    bm::bench::goalLine(5, "a loaded folder holds (heap) / its file", heapHeld / 1e6 / fileMb, 1.3);
    bm::bench::goalLine(5, "peak during a load (RSS) / the file", peak / 1e6 / fileMb, 1.6);
}

} // namespace

int main(int argc, char** argv)
{
    bm::bench::takeRecordCount(argc, argv);
    benchmark::Initialize(&argc, argv);
    printMemorySummary();
    bm::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    bm::bench::goalLine("file", "LoadGrid / reading and splitting the file",
                        reporter.ratio("BM_LoadGrid/", "BM_BaselineSplit"), 1.5);
    // "BM_PlainWrite/" and not "BM_PlainWrite": the synced run's name starts with the same word.
    bm::bench::goalLine("file", "SaveGrid / plain write", reporter.ratio("BM_SaveGrid/", "BM_PlainWrite/"), 2.0);
    std::printf("SaveGrid / plain write with fdatasync: %.2fx  (both wait for the disk)\n",
                reporter.ratio("BM_SaveGrid/", "BM_PlainWriteSynced"));
    // The load as the program's loads make it, the SHA-256 handed over unfinished; and beside it the
    // first save right after such a load, which waits for what is left of the hash.
    bm::bench::goalLine("digest", "a load handing the file's SHA-256 over unfinished / the load alone",
                        reporter.ratio("BM_LoadGridHandingDigestOver", "BM_LoadGrid/"), 1.1);
    bm::bench::goalLine("digest",
                        "a load and the first save right after it waiting for its SHA-256 (the save's append left out) / the load alone",
                        reporter.ratio("BM_LoadGridThenDigestWaited", "BM_LoadGrid/"), 1.1);
    bm::bench::goalLine("digest", "a save with the file's SHA-256 worked out beside it / the save alone",
                        reporter.ratio("BM_SaveGridWithDigest", "BM_SaveGrid/"), 1.1);
    std::printf("unsynced table write / plain write: %.2fx  (the format's own cost)\n",
                reporter.ratio("BM_WriteTableUnsynced", "BM_PlainWrite/"));
    bm::bench::goalLine(2, "sort by a text column / std::sort of its kept keys",
                        reporter.ratio("BM_SortDescription", "BM_StdSortTextKeys"), 1.5);
    bm::bench::goalLine(2, "sort by a date column / std::sort of its kept keys",
                        reporter.ratio("BM_SortAuctionEnd", "BM_StdSortDateKeys"), 1.5);
    bm::bench::goalLine(2, "sort by a money column / std::sort of its kept keys",
                        reporter.ratio("BM_SortCurrentBid", "BM_StdSortMoneyKeys"), 1.5);
    bm::bench::goalLine(2, "sort by a text column sorted before, after two others / std::sort of its kept keys",
                        reporter.ratio("BM_SortDescriptionAfterTwoOthers", "BM_StdSortTextKeys"), 1.5);
    std::printf("sort by a text column sorted before, after two others / sorted again at once: %.2fx  (its keys kept)\n",
                reporter.ratio("BM_SortDescriptionAfterTwoOthers", "BM_SortDescription"));
    // The first sort by a column: against making its keys from its cells and sorting them, and
    // against SQLite ordering the same column (ahead of it: below 1x).
    const struct {
        const char* kind;
        const char* sort;
        const char* floor;
        const char* sqlite;
    } firstSorts[] = {
        {"text", "BM_FirstSortDescription", "BM_ReadAndStdSortTextKeys", "BM_SqliteOrderByDescription"},
        {"date", "BM_FirstSortAuctionEnd", "BM_ReadAndStdSortDateKeys", "BM_SqliteOrderByAuctionEnd"},
        {"money", "BM_FirstSortCurrentBid", "BM_ReadAndStdSortMoneyKeys", "BM_SqliteOrderByCurrentBid"},
    };
    for (const auto& s : firstSorts) {
        const std::string kind = s.kind;
        bm::bench::goalLine(2, ("first sort by a " + kind + " column / its cells read into keys and std::sort").c_str(),
                            reporter.ratio(s.sort, s.floor), 2.0);
        bm::bench::goalLine(2, ("first sort by a " + kind + " column / SQLite's ORDER BY of the column").c_str(),
                            reporter.ratio(s.sort, s.sqlite), 1.0);
    }
    // Growth: time per n log2 n, which scripts/bench compares between 100,000 and 1,000,000 records.
    const double nlogn = kRecords * std::log2(static_cast<double>(kRecords));
    std::printf("growth | %d records | text %.3f date %.3f money %.3f ns per n log2 n\n", kRecords,
                reporter.timeOf("BM_SortDescription") * 1e6 / nlogn, reporter.timeOf("BM_SortAuctionEnd") * 1e6 / nlogn,
                reporter.timeOf("BM_SortCurrentBid") * 1e6 / nlogn);
    for (const auto& [name, why] : reporter.failures())
        bm::bench::failedLine(name, why);
    benchmark::Shutdown();
    return reporter.failures().empty() ? 0 : 1;
}
