// Moving every tenth record of the shown folder into another folder of the same size (10,000 of
// 100,000 by default), against the floor any move must pay: reading the target's file and writing
// both files with a synced streaming write; and a second such move into the same folder. Also the
// share of the move spent showing its progress.

#include "benchsetup.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/statusmoves.h"
#include "core/windowstate.h"
#include "mainwindow/statusbinder.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using bm::bench::kRecords;
constexpr int kSelectedEvery = 10;   // 10,000 of 100,000

const QString kSource = QStringLiteral("ST-Current & Recent");
const QString kTarget = QStringLiteral("ST-Item Shipped");

struct Fixture {
    QTemporaryDir dir;
    QString sourcePristine;
    QString targetPristine;

    Fixture()
    {
        bm::bench::standInMainWindow();
        bm::bench::useAppFolder(dir.path());
        sourcePristine = dir.path() + QStringLiteral("/source.pristine");
        targetPristine = dir.path() + QStringLiteral("/target.pristine");
        writeFolder(sourcePristine, 1, 1);
        writeFolder(targetPristine, kRecords + 1, 2);
        bm::Grid source, target;
        source.LoadGrid(sourcePristine);
        target.LoadGrid(targetPristine);
        std::vector<int> moved;
        for (int r = 1; r <= kRecords; r += kSelectedEvery) {
            target.AddItem(source.rowTexts(r));
            moved.push_back(r);
        }
        source.removeRows(moved);
        sourceAfter = bm::serializeTable(source);
        targetAfter = bm::serializeTable(target);
    }

    // The two folders hold different records with keys that do not meet (1.. and kRecords + 1..).
    static void writeFolder(const QString& path, int firstKey, unsigned seed)
    {
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, firstKey, seed);
        bm::saveTableFile(path, grid);
    }

    // Both files as the move leaves them, for the floor's writes.
    QByteArray sourceAfter;
    QByteArray targetAfter;

    void restoreFiles() const
    {
        bm::bench::restoreFolderFile(sourcePristine, kSource);
        bm::bench::restoreFolderFile(targetPristine, kTarget);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The floor of a move: the target's file read (the shown folder is in memory already) and both
// files, as the move leaves them, written and synced, each once.
void BM_MoveFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString out = f.dir.path() + QStringLiteral("/floor.out");
    for (auto _ : state) {
        bm::bench::chunkedRead(f.targetPristine);
        bm::bench::syncedStreamingWrite(out, f.targetAfter);
        bm::bench::syncedStreamingWrite(out, f.sourceAfter);
    }
}

// What showing the progress cost during the moves: the time spent in the progress bar's binder
// (its values, repaints included), taken between a slot connected before it and one after it.
std::int64_t progressNs = 0;        // in the binder, the loads before the moves included
std::int64_t progressInMovesNs = 0;
std::int64_t moveNs = 0;

// The move of every tenth record of the shown folder, with the progress bar shown as the window
// shows it.
void BM_MoveTenPercent(benchmark::State& state)
{
    Fixture& f = fixture();
    // Yes to the move's question and OK to anything else.
    bm::UnattendedDialogHost host(
        [](bm::MsgButtons buttons) { return buttons == bm::MsgButtons::YesNo ? bm::MsgResult::Yes : bm::MsgResult::Ok; });
    bm::DialogHost* previous = bm::installDialogHost(&host);
    QProgressBar bar;
    QElapsedTimer inBinder;
    QObject context;
    QObject::connect(&bm::windowstate().progress, &bm::ProgressModel::changed, &context, [&] { inBinder.start(); });
    bm::StatusWidgets widgets;
    widgets.progressBar = &bar;
    auto binder = std::make_unique<bm::StatusBinder>(widgets, bm::windowstate());
    QObject::connect(&bm::windowstate().progress, &bm::ProgressModel::changed, &context,
                     [&] { progressNs += inBinder.nsecsElapsed(); });
    bar.show();
    for (auto _ : state) {
        state.PauseTiming();
        f.restoreFiles();
        bm::g().currentfolderkey = kSource;
        bm::loadfolder(kSource);   // the folder the seller sees, shown before the move
        std::vector<int> rows;
        for (int r = 1; r <= kRecords; r += kSelectedEvery)
            rows.push_back(r);
        bm::fromgrid().setSelectedRows(rows);
        const std::int64_t progressBefore = progressNs;
        QElapsedTimer move;
        move.start();
        state.ResumeTiming();

        bm::updateselectedstatus(kTarget, [](const QString&) { return true; });

        state.PauseTiming();
        moveNs += move.nsecsElapsed();
        progressInMovesNs += progressNs - progressBefore;
        if (bm::fromgrid().Rows() != kRecords + 1 - static_cast<int>(rows.size())) {
            state.SkipWithError("the move did not move every selected record");
            break;
        }
        state.ResumeTiming();
    }
    binder.reset();
    bm::installDialogHost(previous);
}

// A second move of as many records into the same folder, which no grid holds: the seller moving
// records into one folder through the day. The first move (not timed) left its records in the
// change journal; the second adds its own without loading the folder.
void BM_MoveTenPercentAgain(benchmark::State& state)
{
    Fixture& f = fixture();
    bm::UnattendedDialogHost host(
        [](bm::MsgButtons buttons) { return buttons == bm::MsgButtons::YesNo ? bm::MsgResult::Yes : bm::MsgResult::Ok; });
    bm::DialogHost* previous = bm::installDialogHost(&host);
    const auto selectEvery = [](int step) {
        std::vector<int> rows;
        for (int r = 1; r < bm::fromgrid().Rows(); r += step)
            rows.push_back(r);
        bm::fromgrid().setSelectedRows(rows);
        return static_cast<int>(rows.size());
    };
    for (auto _ : state) {
        state.PauseTiming();
        f.restoreFiles();
        bm::g().currentfolderkey = kSource;
        bm::loadfolder(kSource);
        selectEvery(kSelectedEvery);
        bm::updateselectedstatus(kTarget, [](const QString&) { return true; });
        const int left = bm::fromgrid().Rows() - selectEvery(kSelectedEvery - 1);
        state.ResumeTiming();

        bm::updateselectedstatus(kTarget, [](const QString&) { return true; });

        state.PauseTiming();
        if (bm::fromgrid().Rows() != left) {
            state.SkipWithError("the second move did not move every selected record");
            break;
        }
        bm::checkpointFolderFiles();   // the next round starts without a journal
        state.ResumeTiming();
    }
    bm::installDialogHost(previous);
}

BENCHMARK(BM_MoveFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveTenPercent)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveTenPercentAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        bm::bench::goalLine(3, "status move of 10% into an equal folder / read target + synced write of both",
                            reporter.ratio("BM_MoveTenPercent", "BM_MoveFloor"), 1.5);
        bm::bench::goalLine(3, "a second 10% move into the same folder not shown / read target + synced write of both",
                            reporter.ratio("BM_MoveTenPercentAgain", "BM_MoveFloor"), 1.5);
        bm::bench::goalLine(3, "progress bar updates / the move",
                            moveNs > 0 ? static_cast<double>(progressInMovesNs) / static_cast<double>(moveNs) : -1, 0.02);
    });
}
