// Moving 10,000 selected records of a 100,000-record folder into another 100,000-record folder,
// against loading and saving the same two folders. The move must stay within a small factor of that
// (it reads and writes the same files once), never grow with selected x target rows.

#include "benchsetup.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/statusmoves.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
    }

    // The two folders hold different records with keys that do not meet (1.. and kRecords + 1..).
    static void writeFolder(const QString& path, int firstKey, unsigned seed)
    {
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, firstKey, seed);
        bm::saveTableFile(path, grid);
    }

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

void BM_LoadAndSaveBothFolders(benchmark::State& state)
{
    Fixture& f = fixture();
    f.restoreFiles();
    for (auto _ : state) {
        bm::g().currentfolderkey = kSource;
        bm::loadfolder(kSource);
        bm::loadtogrid(kTarget);
        bm::savetogrid(kTarget);
        bm::savefolder(kSource);
    }
}

void BM_MoveTenThousandSelectedRecords(benchmark::State& state)
{
    Fixture& f = fixture();
    // Yes to the move's question and OK to anything else.
    bm::UnattendedDialogHost host(
        [](bm::MsgButtons buttons) { return buttons == bm::MsgButtons::YesNo ? bm::MsgResult::Yes : bm::MsgResult::Ok; });
    bm::DialogHost* previous = bm::installDialogHost(&host);
    for (auto _ : state) {
        state.PauseTiming();
        f.restoreFiles();
        bm::g().currentfolderkey = kSource;
        std::vector<int> rows;
        for (int r = 1; r <= kRecords; r += kSelectedEvery)
            rows.push_back(r);
        state.ResumeTiming();

        bm::loadfolder(kSource);   // the seller's view of the folder, as the baseline has it
        bm::fromgrid().setSelectedRows(rows);
        bm::updateselectedstatus(kTarget);

        state.PauseTiming();
        if (bm::fromgrid().Rows() != kRecords + 1 - static_cast<int>(rows.size()))
            state.SkipWithError("the move did not move every selected record");
        state.ResumeTiming();
    }
    bm::installDialogHost(previous);
}

BENCHMARK(BM_LoadAndSaveBothFolders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveTenThousandSelectedRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        std::printf("\nmove / load and save of both folders: %.2fx  (the move reads and writes the same two files)\n",
                    reporter.ratio("BM_MoveTenThousandSelectedRecords", "BM_LoadAndSaveBothFolders"));
    });
}
