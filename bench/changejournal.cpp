// Saves that cost the change, not the folder: the commands that change a few records of a large
// folder (one record edited, invoice Next's write-back of two records, a status move of three) saved
// through the folders' change journal, each against a synced append of the rows it changed; the
// checkpoint against the atomic rewrite of the folder; and a start that replays a journal of 10,000
// changed rows (1,000 saves of ten) against a start with none; and a status move of a tenth of the
// shown folder into a folder as large, held from an earlier move, against reading the moved rows'
// bytes and a synced append of them; and a start after a crash that left such a move in the journal,
// its time against the same start without it and its peak memory against the shown folder's file.
// Folders of --records records.

#include "benchdata.h"
#include "benchsetup.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/statusmoves.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <random>

#include <malloc.h>

#include <unistd.h>

namespace {

using bm::bench::kRecords;
const QString kShown = QStringLiteral("ST-Completed");
const QString kTarget = QStringLiteral("ST-Paid");

struct Fixture {
    QTemporaryDir dir;
    QString shownPath;
    QString targetPath;
    QString floorPath;
    std::mt19937 random{63};
    int edits = 0;

    Fixture()
    {
        bm::bench::standInMainWindow();
        bm::g().apppath = dir.path();
        QDir().mkpath(dir.path() + QStringLiteral("/Data"));
        shownPath = bm::folderfilepath(kShown);
        targetPath = bm::folderfilepath(kTarget);
        floorPath = dir.path() + QStringLiteral("/Data/floor.append");
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, 1);
        grid.SaveGrid(shownPath);
        bm::Grid target;
        bm::bench::fillBenchFolder(target, kRecords / 10, kRecords + 1);
        target.SaveGrid(targetPath);
        bm::g().currentfolderkey = kShown;
        bm::settings().defaultfoldersort = 0;
        bm::writeDefaultKeyRow(bm::fromgrid());
        bm::fromgrid().setFixedRows(1);
        bm::loadfolder(kShown);
    }

    int randomRow() { return 1 + static_cast<int>(random() % static_cast<unsigned>(bm::fromgrid().Rows() - 1)); }

    // The rows as a command's save names them: each row's line, synced once.
    void appendRows(const std::vector<int>& rows)
    {
        QByteArray bytes;
        for (int r : rows)
            bytes += "R\t" + QByteArray::number(r) + "\t" + QByteArray(bm::fromgrid().packedRow(r).data(),
                                                                      bm::fromgrid().packedRow(r).size()) + "\n";
        static bm::AppendFile floor(floorPath);
        floor.append(bytes.constData(), bytes.size());
    }

    // The same number of rows as the first append to a file it makes: the file, its bytes and its
    // folder synced (the change journal is gone at rest, so the first save after a checkpoint makes
    // it anew). Answers its time in milliseconds.
    double appendRowsToANewFile(int count)
    {
        const QString path = floorPath + QStringLiteral(".new");
        QFile::remove(path);
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            const int r = randomRow();
            bytes += "R\t" + QByteArray::number(r) + "\t"
                     + QByteArray(bm::fromgrid().packedRow(r).data(), bm::fromgrid().packedRow(r).size()) + "\n";
        }
        const auto start = std::chrono::steady_clock::now();
        {
            bm::AppendFile file(path);
            file.append(bytes.constData(), bytes.size());
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        QFile::remove(path);
        return ms;
    }

    void edit(int row)
    {
        bm::fromgrid().setText(row, bm::col::ItemNotes, QStringLiteral("edit %1").arg(++edits));
        lastEdited = row;
    }
    int lastEdited = 0;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The small saves are timed over a fixed number of saves, not over whatever fits in a second (on a
// loaded machine one slow save could fill it): the first save after a checkpoint (the folder file
// just written whole, so that nothing of it was read since) and the saves after it, each as a
// figure of its own against as many synced appends of the rows it changes.
constexpr int kSteadySaves = 50;
// The first saves after a checkpoint: each timed with its floor right after it, the disk as busy
// for both (a checkpoint has just written a whole folder), and held to it by their medians: with a
// handful of saves a mean is one sync's stall on a loaded disk (0.24x-40x from run to run).
constexpr int kFirstSaves = 9;

using bm::bench::median;

// Each kind of first save's times and its floor's, in milliseconds.
struct FirstSaveTimes {
    std::vector<double> saves;
    std::vector<double> floors;
    double ratio() const
    {
        const double floor = median(floors);
        return floor > 0 ? median(saves) / floor : -1.0;
    }
};
std::map<std::string, FirstSaveTimes> firstSaveTimes;

void BM_AppendOneRow(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        f.appendRows({f.randomRow()});
}

void BM_AppendTwoRows(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        f.appendRows({f.randomRow(), f.randomRow()});
}

void BM_AppendThreeRows(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        f.appendRows({f.randomRow(), f.randomRow(), f.randomRow()});
}

// Each save timed right after a checkpoint of every folder (untimed), then the floor: an append of
// as many rows to a new file.
void firstSavesAfterACheckpoint(benchmark::State& state, const std::function<void()>& save, int rows, const char* name)
{
    FirstSaveTimes& times = firstSaveTimes[name];
    times = {};
    save();   // so that the first checkpoint has parts to write
    for (auto _ : state) {
        bm::checkpointFolderFiles();
        const auto start = std::chrono::steady_clock::now();
        save();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000);
        times.saves.push_back(ms);
        times.floors.push_back(fixture().appendRowsToANewFile(rows));
    }
    bm::checkpointFolderFiles();
}

// The saves after the first one after a checkpoint (untimed).
void steadySaves(benchmark::State& state, const std::function<void()>& save)
{
    bm::checkpointFolderFiles();
    save();
    for (auto _ : state)
        save();
    bm::checkpointFolderFiles();
}

void editOneRecord()
{
    Fixture& f = fixture();
    f.edit(f.randomRow());
    bm::savefolder(kShown);
}

// What leaving an invoice with Next writes: the invoice's cells of its two records, then the shown
// folder saved if it changed.
void invoiceWriteBack()
{
    Fixture& f = fixture();
    for (int i = 0; i < 2; ++i) {
        const int row = f.randomRow();
        bm::fromgrid().setText(row, bm::col::InvoiceNumber, QString::number(100000 + f.edits));
        f.edit(row);
    }
    bm::saveFolderIfChanged(kShown);
}

void moveThreeRecords()
{
    Fixture& f = fixture();
    bm::fromgrid().setSelectedRows({f.randomRow(), f.randomRow(), f.randomRow()});
    bm::updateselectedstatus(kTarget, [](const QString&) { return true; });
}

void BM_EditOneRecordFirst(benchmark::State& state) { firstSavesAfterACheckpoint(state, editOneRecord, 1, "edit"); }
void BM_EditOneRecord(benchmark::State& state) { steadySaves(state, editOneRecord); }
void BM_InvoiceWriteBackFirst(benchmark::State& state) { firstSavesAfterACheckpoint(state, invoiceWriteBack, 2, "invoice"); }
void BM_InvoiceWriteBack(benchmark::State& state) { steadySaves(state, invoiceWriteBack); }

void movesAnswered(benchmark::State& state, const std::function<void(benchmark::State&, const std::function<void()>&)>& run)
{
    bm::UnattendedDialogHost host([](bm::MsgButtons) { return bm::MsgResult::Yes; });
    bm::DialogHost* previous = bm::installDialogHost(&host);
    run(state, moveThreeRecords);
    bm::installDialogHost(previous);
}

void BM_MoveThreeRecordsFirst(benchmark::State& state)
{
    movesAnswered(state, [](benchmark::State& s, const std::function<void()>& save) { firstSavesAfterACheckpoint(s, save, 3, "move"); });
}
void BM_MoveThreeRecords(benchmark::State& state) { movesAnswered(state, steadySaves); }

// The tenth of the shown folder a move takes (every tenth record), into a folder of as many records
// with keys that do not meet; made when these benchmarks first run.
struct TenthFixture {
    QString shownPristine;
    QString targetPristine;
    QString movedRows;    // the moved rows' lines, for the floor's read
    QString floorAppend;
    std::vector<int> rows;

    TenthFixture()
    {
        Fixture& f = fixture();
        shownPristine = f.dir.path() + QStringLiteral("/tenth-shown.pristine");
        targetPristine = f.dir.path() + QStringLiteral("/tenth-target.pristine");
        movedRows = f.dir.path() + QStringLiteral("/tenth.rows");
        floorAppend = f.dir.path() + QStringLiteral("/tenth.append");
        // The shown folder as the benchmarks before left it.
        bm::checkpointFolderFiles();
        QFile::copy(f.shownPath, shownPristine);
        // On the disk before the floor's appends: their syncs must not wait for this copy's bytes.
        bm::syncWrittenFiles({shownPristine});
        bm::Grid shown;
        shown.LoadGrid(shownPristine);
        bm::Grid target;
        bm::bench::fillBenchFolder(target, kRecords, 2 * kRecords + 1, 7);
        target.SaveGrid(targetPristine);
        QByteArray bytes;
        // prepare() moves the folder's last row out before the move: that row is never one of the tenth.
        for (int r = 1; r < shown.Rows() - 1; r += 10) {
            rows.push_back(r);
            bytes += QByteArray(shown.packedRow(r).data(), shown.packedRow(r).size()) + '\n';
        }
        bm::writeFileAtomically(movedRows, bytes);
    }

    // Both folders as they were, nothing journaled, the shown one loaded and the target's keys
    // kept (read from its file by a move of one record into it, no grid holding it), as an earlier
    // move into it leaves them. The files put back are synced, as every file the program writes is:
    // put back unsynced, the disk was still writing the two copies (some 100 MB at 100,000 records)
    // while the move's own sync of its entry waited behind them, which no seller's move meets.
    void prepare() const
    {
        bm::resetFolderJournal();
        QFile::remove(bm::folderJournalPath());
        bm::bench::restoreFolderFile(shownPristine, kShown);
        bm::bench::restoreFolderFile(targetPristine, kTarget);
        bm::syncWrittenFiles({bm::folderfilepath(kShown), bm::folderfilepath(kTarget)});
        bm::loadfolder(kShown);
        bm::fromgrid().setSelectedRows({bm::fromgrid().Rows() - 1});
        bm::updateselectedstatus(kTarget, [](const QString&) { return true; });
    }
};

TenthFixture& tenthFixture()
{
    static TenthFixture f;
    return f;
}

void BM_ReadAndAppendTenth(benchmark::State& state)
{
    const TenthFixture& f = tenthFixture();
    bm::AppendFile floor(f.floorAppend);
    for (auto _ : state) {
        QFile file(f.movedRows);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the moved rows cannot be read");
            break;
        }
        const QByteArray bytes = file.readAll();
        floor.append(bytes.constData(), bytes.size());
    }
}

void BM_MoveTenthOfFolder(benchmark::State& state)
{
    const TenthFixture& f = tenthFixture();
    bm::UnattendedDialogHost host([](bm::MsgButtons) { return bm::MsgResult::Yes; });
    bm::DialogHost* previous = bm::installDialogHost(&host);
    for (auto _ : state) {
        state.PauseTiming();
        f.prepare();
        const int before = bm::fromgrid().Rows();
        state.ResumeTiming();
        bm::fromgrid().setSelectedRows(f.rows);
        bm::updateselectedstatus(kTarget, [](const QString&) { return true; });
        state.PauseTiming();
        if (bm::fromgrid().Rows() != before - static_cast<int>(f.rows.size())
            || !QFile::exists(bm::folderJournalPath())) {
            state.SkipWithError("the move was not journaled");
            break;
        }
        state.ResumeTiming();
    }
    bm::installDialogHost(previous);
    bm::resetFolderJournal();
    QFile::remove(bm::folderJournalPath());
}

// A start after a crash that left a move of a tenth of the shown folder in the journal (both folders'
// parts: the rows gone from the shown one, the rows added to the other), against a start from the
// same files without it; each with the peak of its resident memory above what the process held
// before, against the shown folder's file.
struct TenthStart {
    QString shownFile;
    QString targetFile;
    QString journal;
    qint64 shownBytes = 0;

    TenthStart()
    {
        const TenthFixture& f = tenthFixture();
        bm::UnattendedDialogHost host([](bm::MsgButtons) { return bm::MsgResult::Yes; });
        bm::DialogHost* previous = bm::installDialogHost(&host);
        f.prepare();
        bm::checkpointFolderFiles();
        shownFile = fixture().dir.path() + QStringLiteral("/tenth-start-shown");
        targetFile = fixture().dir.path() + QStringLiteral("/tenth-start-target");
        journal = fixture().dir.path() + QStringLiteral("/tenth-start-journal");
        for (const QString& file : {shownFile, targetFile, journal})
            QFile::remove(file);
        // The files as the move extends them, kept aside by hard links: the start finds them as the
        // crashed program left them (their stamps included).
        ::link(QFile::encodeName(fixture().shownPath).constData(), QFile::encodeName(shownFile).constData());
        ::link(QFile::encodeName(fixture().targetPath).constData(), QFile::encodeName(targetFile).constData());
        shownBytes = QFileInfo(shownFile).size();
        bm::fromgrid().setSelectedRows(f.rows);
        bm::updateselectedstatus(kTarget, [](const QString&) { return true; });
        QFile::copy(bm::folderJournalPath(), journal);
        bm::resetFolderJournal();
        bm::installDialogHost(previous);
    }

    void putBack(bool withJournal) const
    {
        bm::resetFolderJournal();
        bm::resetRecordGrids();
        bm::writeDefaultKeyRow(bm::fromgrid());
        bm::fromgrid().setFixedRows(1);
        for (const auto& [kept, path] : {std::pair(shownFile, fixture().shownPath), std::pair(targetFile, fixture().targetPath)}) {
            QFile::remove(path);
            ::link(QFile::encodeName(kept).constData(), QFile::encodeName(path).constData());
        }
        QFile::remove(bm::folderJournalPath());
        if (withJournal)
            QFile::copy(journal, bm::folderJournalPath());
        malloc_trim(0);
    }
};

TenthStart& tenthStart()
{
    static TenthStart s;
    return s;
}

double tenthStartPeak[2] = {-1, -1};   // the largest of the runs, over the shown folder's file

void startAfterTenth(benchmark::State& state, bool withJournal)
{
    const TenthStart& s = tenthStart();
    bm::UnattendedDialogHost host([](bm::MsgButtons) { return bm::MsgResult::Ok; });
    bm::DialogHost* previous = bm::installDialogHost(&host);
    const int rowsAfter = [&] {
        s.putBack(withJournal);
        bm::recoverFolderJournal();
        bm::loadfolder(kShown);
        return bm::fromgrid().Rows();
    }();
    for (auto _ : state) {
        state.PauseTiming();
        s.putBack(withJournal);
        const long long before = bm::bench::rssBytes();
        bm::bench::resetPeakRss();
        state.ResumeTiming();
        bm::recoverFolderJournal();
        bm::loadfolder(kShown);
        state.PauseTiming();
        tenthStartPeak[withJournal] = std::max(tenthStartPeak[withJournal],
                                               static_cast<double>(bm::bench::peakRssBytes() - before) / static_cast<double>(s.shownBytes));
        state.ResumeTiming();
    }
    if (bm::fromgrid().Rows() != rowsAfter || (withJournal && bm::fromgrid().Rows() >= kRecords + 1))
        state.SkipWithError("the start did not replay the move");
    // The shown folder as the benchmarks after this one find it: its file, loaded.
    s.putBack(false);
    bm::loadfolder(kShown);
    bm::installDialogHost(previous);
}

void BM_StartBeforeTenthMove(benchmark::State& state)
{
    startAfterTenth(state, false);
}

void BM_StartAfterTenthMove(benchmark::State& state)
{
    startAfterTenth(state, true);
}

void BM_AtomicRewrite(benchmark::State& state)
{
    fixture();
    for (auto _ : state)
        bm::fromgrid().SaveGrid(fixture().shownPath);
}

void BM_Checkpoint(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.edit(f.randomRow());
        bm::savefolder(kShown);
        state.ResumeTiming();
        bm::checkpointFolderFiles();
    }
}

// The start's part that reads the records: the replay of what the journal holds (none, or 10,000
// changed rows), then the shown folder loaded. The journal's parts name the folder file they extend
// by its content, so the file is put back before each start as it was (a hard link kept aside:
// nothing writes into it, and the start reads it as a copied folder's would be read).
void startWith(benchmark::State& state, bool journal)
{
    Fixture& f = fixture();
    const QString keptFile = f.shownPath + QStringLiteral(".bench");
    const QString keptJournal = bm::folderJournalPath() + QStringLiteral(".bench");
    QString lastEdit;
    if (journal) {
        bm::loadfolder(kShown);
        for (int save = 0; save < 1000; ++save) {
            for (int i = 0; i < 10; ++i)
                f.edit(f.randomRow());
            bm::savefolder(kShown);
        }
        lastEdit = bm::fromgrid().text(f.lastEdited, bm::col::ItemNotes);
        QFile::remove(keptJournal);
        QFile::copy(bm::folderJournalPath(), keptJournal);
    }
    QFile::remove(keptFile);
    if (::link(QFile::encodeName(f.shownPath).constData(), QFile::encodeName(keptFile).constData()) != 0) {
        state.SkipWithError("the folder file could not be kept aside");
        return;
    }
    const int rows = bm::fromgrid().Rows();
    auto putBack = [&] {
        bm::resetRecordGrids();
        bm::writeDefaultKeyRow(bm::fromgrid());
        bm::fromgrid().setFixedRows(1);
        QFile::remove(f.shownPath);
        ::link(QFile::encodeName(keptFile).constData(), QFile::encodeName(f.shownPath).constData());
        if (journal) {
            QFile::remove(bm::folderJournalPath());
            QFile::copy(keptJournal, bm::folderJournalPath());
        }
    };
    auto start = [] {
        bm::recoverFolderJournal();
        bm::loadfolder(kShown);
    };
    // One start untimed first, on either side alike: the first read of a large folder after the
    // fixture wrote it pays for memory the process never had (at 1M records several times a later
    // start), which is no part of either start.
    putBack();
    start();
    for (auto _ : state) {
        state.PauseTiming();
        putBack();
        state.ResumeTiming();
        start();
    }
    if (bm::fromgrid().Rows() != rows)
        state.SkipWithError("the replay lost records");
    else if (journal && bm::fromgrid().text(f.lastEdited, bm::col::ItemNotes) != lastEdit)
        state.SkipWithError("the start did not replay the journal");
    QFile::remove(keptFile);
    QFile::remove(keptJournal);
}

void BM_StartWithoutJournal(benchmark::State& state)
{
    startWith(state, false);
}

void BM_StartReplaying10000Changes(benchmark::State& state)
{
    startWith(state, true);
}

// Real time: the saves wait on the disk rather than the processor.
BENCHMARK(BM_AppendOneRow)->Unit(benchmark::kMillisecond)->Iterations(kSteadySaves)->UseRealTime();
BENCHMARK(BM_EditOneRecordFirst)->Unit(benchmark::kMillisecond)->Iterations(kFirstSaves)->UseManualTime();
BENCHMARK(BM_EditOneRecord)->Unit(benchmark::kMillisecond)->Iterations(kSteadySaves)->UseRealTime();
BENCHMARK(BM_AppendTwoRows)->Unit(benchmark::kMillisecond)->Iterations(kSteadySaves)->UseRealTime();
BENCHMARK(BM_InvoiceWriteBackFirst)->Unit(benchmark::kMillisecond)->Iterations(kFirstSaves)->UseManualTime();
BENCHMARK(BM_InvoiceWriteBack)->Unit(benchmark::kMillisecond)->Iterations(kSteadySaves)->UseRealTime();
BENCHMARK(BM_AppendThreeRows)->Unit(benchmark::kMillisecond)->Iterations(kSteadySaves)->UseRealTime();
BENCHMARK(BM_MoveThreeRecordsFirst)->Unit(benchmark::kMillisecond)->Iterations(kFirstSaves)->UseManualTime();
BENCHMARK(BM_MoveThreeRecords)->Unit(benchmark::kMillisecond)->Iterations(kSteadySaves)->UseRealTime();
BENCHMARK(BM_ReadAndAppendTenth)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MoveTenthOfFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StartBeforeTenthMove)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartAfterTenthMove)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AtomicRewrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Checkpoint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartWithoutJournal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartReplaying10000Changes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        // Each line names the command and the floor it is held to as the goals state them.
        bm::bench::goalLine("journal", "one record edited, the first save after a checkpoint / a synced append of the changed rows to a "
                            "new file",
                            firstSaveTimes["edit"].ratio(), 2.0);
        bm::bench::goalLine("journal", "one record edited, the saves after it / a synced append of the changed rows",
                            reporter.ratio("BM_EditOneRecord/", "BM_AppendOneRow/"), 2.0);
        bm::bench::goalLine("journal",
                            "invoice Next (its write-back of two records saved), the first after a checkpoint / a synced "
                            "append of the changed rows to a new file",
                            firstSaveTimes["invoice"].ratio(), 2.0);
        bm::bench::goalLine("journal", "invoice Next, the ones after it / a synced append of the changed rows",
                            reporter.ratio("BM_InvoiceWriteBack/", "BM_AppendTwoRows/"), 2.0);
        bm::bench::goalLine("journal",
                            "one status move of a few records (three), the first after a checkpoint / a synced append of "
                            "the changed rows to a new file",
                            firstSaveTimes["move"].ratio(), 2.0);
        bm::bench::goalLine("journal", "one status move of three, the ones after it / a synced append of the changed rows",
                            reporter.ratio("BM_MoveThreeRecords/", "BM_AppendThreeRows/"), 2.0);
        bm::bench::goalLine("journal",
                            "a status move of 10% into an equal folder / reading the moved rows plus a synced append of them",
                            reporter.ratio("BM_MoveTenthOfFolder", "BM_ReadAndAppendTenth"), 1.5);
        bm::bench::goalLine("journal", "start-up after a crash in a move of 10% / the same start without its journal",
                            reporter.ratio("BM_StartAfterTenthMove", "BM_StartBeforeTenthMove"), 1.5);
        bm::bench::goalLine("journal", "peak memory of a start after a crash in a move of 10% (RSS) / the shown folder's file",
                            tenthStartPeak[1], 1.6);
        bm::bench::goalLine("journal", "checkpoint / today's atomic rewrite of the folder",
                            reporter.ratio("BM_Checkpoint", "BM_AtomicRewrite"), 1.2);
        bm::bench::goalLine("journal",
                            "start-up with a journal of 10,000 changes to replay / today's start-up "
                            "(the records' part: replay and the shown folder's load against its load alone)",
                            reporter.ratio("BM_StartReplaying10000Changes", "BM_StartWithoutJournal"), 1.5);
    });
}
