// A whole refresh of a 2,000-item seller list (20 pages of 100) into a "Current & Recent" of
// kRecords records, against the simulator on loopback serving its pages as first rendered, beside
// the transfers of those pages alone. The refresh's own work (the pages' rows cut and merged, the
// closing steps, the folder saved) should stay within 1.5x of the transfers. The folder's file is
// put back before each timed run and synced, as the program leaves every file it writes.

#include "benchsetup.h"
#include "benchsim.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "sim/server.h"
#include "web/ebaysignin.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/refreshdriver.h"
#include "web/siteaddresses.h"
#include "web/webhooks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using bm::bench::kRecords;
constexpr int kListItems = 2000;
constexpr int kRowsPerPage = 100;
const QString kFolder = QStringLiteral("ST-Current & Recent");

QString listItem(int i)
{
    return QString::number(3000000000LL + i);
}

QByteArray sellerWithManyItems()
{
    QJsonArray items;
    for (int i = 0; i < kListItems; ++i)
        items.append(QJsonObject{{"itemnumber", listItem(i)},
                                 {"title", QStringLiteral("Bench lot %1").arg(i)},
                                 {"format", "auction"},
                                 {"startingbid", "9.99"},
                                 {"starts", "-3d"},
                                 {"ends", "+2d"}});
    const QJsonObject seller{{"userid", "bench_seller"}, {"password", "bench-pass-1"}, {"email", "bench@example.com"},
                             {"feedback", 7}};
    return QJsonDocument(QJsonObject{{"clock", "real"}, {"seller", seller}, {"items", items}}).toJson();
}

struct Fixture {
    QTemporaryDir dir;
    QString pristine;
    std::unique_ptr<bm::sim::Server> sim = std::make_unique<bm::sim::Server>();
    bool ready = false;

    Fixture()
    {
        bm::bench::standInMainWindow();
        bm::fillwebhooks();
        bm::bench::useAppFolder(dir.path(), {"Data", "Config", "Troubleshooting", "Sounds"});
        if (!sim->start())
            return;
        sim->loadScenarioJson(sellerWithManyItems());
        bm::bench::useSimulatorSeller(*sim);
        bm::Settings& s = bm::settings();
        s.refreshprefsset = true;
        s.defaultsset = true;
        s.refreshperiod = QStringLiteral("30");
        s.sellerlistchunk = kRowsPerPage;
        s.inettimeout = 30;
        bm::applyinetsettings();
        // The folder: 100,000 records, 2,000 of them the list's running items spread over it.
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, 1);
        const int itemCol = grid.colIndexOf(bm::col::ItemNumber);
        const int esCol = grid.colIndexOf(bm::col::ES);
        // The made-up records are no eBay items to read again: none is marked as added by hand.
        const int manualCol = grid.colIndexOf(bm::col::ManuallyAdded);
        for (int r = 1; r < grid.Rows(); ++r)
            grid.setTextMatrix(r, manualCol, QString());
        for (int i = 0; i < kListItems; ++i) {
            const int row = 1 + i * (kRecords / kListItems);
            grid.setTextMatrix(row, itemCol, listItem(i));
            grid.setTextMatrix(row, esCol, QStringLiteral("0"));
        }
        pristine = dir.path() + QStringLiteral("/folder.pristine");
        bm::saveTableFile(pristine, grid);
        ready = bm::ebaysignin();
        // Pages served as first rendered: the drawing of pages is in neither figure. One refresh,
        // not timed, has every page it asks for drawn once.
        sim->setServesPrerendered(true);
        if (ready) {
            bm::g().currentfolderkey = kFolder;
            bm::bench::reloadPristineFolder(pristine, kFolder);
            (void)bm::runRefresh({});
        }
    }
    ~Fixture()
    {
        if (sim)
            sim->stop();
        bm::setSiteAddressesForTests(bm::WebSites{});
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The folder's file put back before a timed run, synced as every file the program writes is: put back
// unsynced, the disk was still writing the copy (48 MB at 100,000 records, 486 MB at 1,000,000) while
// the refresh's own syncs (its undo copies', its save's) waited behind it, which no seller's refresh
// meets, and the transfers alone never did.
void putBackPristine(const Fixture& f)
{
    bm::bench::reloadPristineFolder(f.pristine, kFolder);
    bm::syncWrittenFiles({bm::folderfilepath(kFolder)});
}

QString pageAddress(int page)
{
    return fixture().sim->siteUrl(bm::sim::Site::Ebay)
           + QStringLiteral("/sellerlist?user=bench_seller&period=30&rows=%1&page=%2").arg(kRowsPerPage).arg(page);
}

// The pages a refresh reads (the count says 2,000 items: 20 full pages and the empty 21st), fetched
// and normalised, nothing else.
void BM_TransfersAlone(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the simulator or the sign-in is not ready");
        return;
    }
    for (auto _ : state) {
        qsizetype bytes = 0;
        for (int page = 1; page <= kListItems / kRowsPerPage + 1; ++page)
            bytes += bm::normalizehtml(bm::inetGetText(*bm::getnetform().Inet12, pageAddress(page))).size();
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_FullRefresh(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the simulator or the sign-in is not ready");
        return;
    }
    bm::g().currentfolderkey = kFolder;
    for (auto _ : state) {
        state.PauseTiming();
        putBackPristine(f);
        const int before = bm::fromgrid().Rows();
        state.ResumeTiming();

        const std::vector<bm::Failure> told = bm::runRefresh({});

        state.PauseTiming();
        if (!told.empty()) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(told.back().shownText()));
            state.SkipWithError("the refresh stopped on a failure");
            break;
        }
        if (bm::fromgrid().Rows() != before || !bm::g().inetdone) {
            std::fprintf(stderr, "rows before %d, after %d\n", before, bm::fromgrid().Rows());
            state.SkipWithError("the refresh did not merge the list into the rows it holds");
            break;
        }
        state.ResumeTiming();
    }
}

// The refresh's two writes, each alone: the undo copies taken before it (the folder's file and the
// refresh's lists under second names, as one journaled set) and the synced save of the changed
// folder after it. Both are work the refresh must do; they say how much of its ratio is disk.
void BM_UndoCopiesAlone(benchmark::State& state)
{
    Fixture& f = fixture();
    bm::g().currentfolderkey = kFolder;
    for (auto _ : state) {
        state.PauseTiming();
        putBackPristine(f);
        state.ResumeTiming();
        if (!bm::backupbeforerefresh())
            state.SkipWithError("the undo copies could not be made");
    }
}

void BM_SaveAlone(benchmark::State& state)
{
    Fixture& f = fixture();
    bm::g().currentfolderkey = kFolder;
    for (auto _ : state) {
        state.PauseTiming();
        putBackPristine(f);
        bm::Grid& grid = bm::fromgrid();
        grid.setText(1, bm::col::CurrentBid, QStringLiteral("1.23"));
        state.ResumeTiming();
        if (!bm::savefolder(kFolder))
            state.SkipWithError("the folder could not be saved");
    }
}

BENCHMARK(BM_TransfersAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoCopiesAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        bm::bench::goalLine(7, "refresh of 2,000 items / the transfers alone (pages served pre-rendered)",
                            reporter.ratio("BM_FullRefresh", "BM_TransfersAlone"), 1.5);
        // The same ratio against the change journal's bound for the folder's size: 3x up to 100,000
        // records, 5x above.
        bm::bench::goalLine("journal", "refresh of 2,000 items / the transfers alone",
                            reporter.ratio("BM_FullRefresh", "BM_TransfersAlone"), kRecords > 100000 ? 5.0 : 3.0);
        // Not goals: what the refresh's two writes alone come to, beside the transfers.
        std::printf("        the undo copies alone / the transfers: %.2fx; the synced save alone: %.2fx\n",
                    reporter.ratio("BM_UndoCopiesAlone", "BM_TransfersAlone"),
                    reporter.ratio("BM_SaveAlone", "BM_TransfersAlone"));
        // The simulator's threads end while the application still lives.
        fixture().sim->stop();
        fixture().sim.reset();
    });
}
