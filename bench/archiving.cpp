// A first archiving: nine records in ten of the folder size (90,000 of 100,000 by default) in
// "Completed", their "Status Dates" spread over ten years, all of them old enough and the archive
// empty, so that 120 month files are made. Against a load and a save of the same folder.

#include "benchsetup.h"

#include "archive/archiving.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "platform/clock.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

using bm::bench::kRecords;

const QString kCompleted = QStringLiteral("ST-Completed");
const QDate kFirstDay(2014, 1, 1);
constexpr int kDays = 3652; // ten years

int completedRecords()
{
    return kRecords / 10 * 9;
}

struct Fixture {
    QTemporaryDir dir;
    QString pristine;

    Fixture()
    {
        bm::bench::standInMainWindow();
        bm::bench::useAppFolder(dir.path(), {"Data", "Config", "Archive"});
        bm::clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, completedRecords(), 1, 20240315u);
        const int dateCol = grid.colIndexOf(bm::col::StatusDate);
        const int statusCol = grid.colIndexOf(bm::col::Status);
        for (int r = 1; r < grid.Rows(); ++r) {
            grid.setTextMatrix(r, dateCol,
                               bm::formatDateText(kFirstDay.addDays(static_cast<qint64>(r) * 7919 % kDays)));
            grid.setTextMatrix(r, statusCol, QStringLiteral("Completed"));
        }
        pristine = dir.path() + QStringLiteral("/completed.pristine");
        bm::saveTableFile(pristine, grid);
    }

    // "Completed" as the seller has it before the first archiving, and no archive yet: on the disk
    // for long, so the run's own sync does not also write the copy made here and the removal of the
    // previous run's months.
    void restore() const
    {
        bm::bench::restoreFolderFile(pristine, kCompleted);
        QDir(bm::g().apppath + QStringLiteral("/Archive")).removeRecursively();
        QDir().mkpath(bm::g().apppath + QStringLiteral("/Archive"));
        ::sync();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The floor: the same folder read into a grid and written back, as a folder switch would.
void BM_LoadAndSave(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString out = f.dir.path() + QStringLiteral("/loadsave.out");
    for (auto _ : state)
        bm::bench::loadAndSaveFolderFile(f.pristine, out);
}

// The run after the seller's answers: "Completed" loaded, sorted, every record taken into its month
// file, and the 120 month files and "Completed" written as one store change.
void BM_FirstArchiving(benchmark::State& state)
{
    Fixture& f = fixture();
    const QDate cutoff(2024, 1, 15);
    for (auto _ : state) {
        state.PauseTiming();
        f.restore();
        state.ResumeTiming();

        if (!bm::loadtogrid(kCompleted)) {
            state.SkipWithError("Completed could not be loaded");
            break;
        }
        const bm::ArchiveRun run = bm::archiverecords(bm::togrid(), bm::folderfilepath(kCompleted), cutoff);

        state.PauseTiming();
        if (run.archived != completedRecords() || run.monthFiles.size() != 120) {
            state.SkipWithError("not every record went to its month");
            break;
        }
        bm::togrid().setRows(1);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_LoadAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstArchiving)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        const std::string what = "first archiving of " + std::to_string(completedRecords())
                                 + " completed records over 10 years into 120 month files / load + save of them";
        bm::bench::goalLine("archive", what.c_str(), reporter.ratio("BM_FirstArchiving", "BM_LoadAndSave"), 2.0);
    });
}
