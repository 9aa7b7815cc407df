// The main window with a seller's real-sized data: start-up to the shown window with a 100,000-record
// "Current & Recent" and nine further folders, and a folder switch between two 100,000-record
// folders (unchanged, and edited), each next to the plain loads (and saves) of the same files.

#include "benchsetup.h"

#include "core/appfolders.h"
#include "core/commandtable.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/statusmoves.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "mainwindow/folderswitch.h"
#include "mainwindow/mainform.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

using bm::bench::kRecords;

bool engineBeforeFirstPaint = false;

struct Seller {
    bm::bench::BenchSeller data{{kRecords, kRecords, kRecords, 5000}};
    QString current = data.files.value(0); // "Current & Recent"
    QString a = data.files.value(1);       // two folders of kRecords to switch between
    QString b = data.files.value(2);
};

Seller& seller()
{
    static Seller s;
    return s;
}

using bm::bench::freshProgram;

// The moment the record grid first painted in each start-up timed, from the start's beginning: the
// window the seller sees. The load event goes on after it (the tip of the day, with whatever runs in
// its yields), and the goal line's time ends with the load event.
std::vector<double> firstPaintMs;

class FirstPaint : public QObject
{
public:
    QElapsedTimer since;
    double ms = -1;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && ms < 0)
            ms = static_cast<double>(since.nsecsElapsed()) / 1e6;
        return false;
    }
};

void BM_startup_to_shown_window(benchmark::State& state)
{
    seller();
    for (auto _ : state) {
        state.PauseTiming();
        freshProgram();
        FirstPaint paint;
        state.ResumeTiming();
        paint.since.start();
        auto window = std::make_unique<bm::mainform>();
        window->fromgridView()->viewport()->installEventFilter(&paint);
        if (!window->Form_Load() || bm::fromgrid().Rows() != kRecords + 1) {
            state.SkipWithError("the start-up did not show the folder");
            break;
        }
        bm::doevents();
        state.PauseTiming();
        // A display that answered late paints after the timed part: the figure waits for that paint.
        QElapsedTimer waited;
        waited.start();
        while (paint.ms < 0 && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (paint.ms >= 0)
            firstPaintMs.push_back(paint.ms);
        window->fromgridView()->viewport()->removeEventFilter(&paint);
        window.reset();
        state.ResumeTiming();
    }
}

// A start after a crash in a move of a tenth of "Current & Recent" into the next folder: the change
// journal the move left (the rows gone from the one, the rows added to the other), with both folder
// files as the crashed program left them (kept aside by hard links, so their stamps stay), against
// the same start from the same files without the journal.
struct CrashedTenthMove {
    QString kept[2];
    QString files[2];
    QString journal;

    CrashedTenthMove()
    {
        Seller& s = seller();
        files[0] = s.current;
        files[1] = s.a;
        freshProgram();
        auto window = std::make_unique<bm::mainform>();
        window->Form_Load();
        std::vector<int> rows;
        for (int r = 1; r < bm::fromgrid().Rows(); r += 10)
            rows.push_back(r);
        bm::fromgrid().setSelectedRows(rows);
        const int before = bm::fromgrid().Rows();
        bm::UnattendedDialogHost yes([](bm::MsgButtons) { return bm::MsgResult::Yes; });
        bm::DialogHost* previous = bm::installDialogHost(&yes);
        bm::updateselectedstatus(bm::statusfoldernodekeys().value(1), [](const QString&) { return true; });
        bm::installDialogHost(previous);
        if (bm::fromgrid().Rows() != before - static_cast<int>(rows.size()) || !QFile::exists(bm::folderJournalPath()))
            std::fprintf(stderr, "the move of a tenth was not journaled: %d rows before, %d after\n", before,
                         bm::fromgrid().Rows());
        journal = s.data.app + QStringLiteral("/crashed-move.changes");
        QFile::remove(journal);
        QFile::copy(bm::folderJournalPath(), journal);
        for (int i = 0; i < 2; ++i) {
            kept[i] = files[i] + QStringLiteral(".crashed");
            QFile::remove(kept[i]);
            ::link(QFile::encodeName(files[i]).constData(), QFile::encodeName(kept[i]).constData());
        }
        window.reset();
        putBack(false);
    }

    void putBack(bool withJournal) const
    {
        bm::resetFolderJournal();
        for (int i = 0; i < 2; ++i) {
            QFile::remove(files[i]);
            ::link(QFile::encodeName(kept[i]).constData(), QFile::encodeName(files[i]).constData());
        }
        QFile::remove(bm::folderJournalPath());
        if (withJournal)
            QFile::copy(journal, bm::folderJournalPath());
    }
};

CrashedTenthMove& crashedTenthMove()
{
    static CrashedTenthMove c;
    return c;
}

void startupAfterCrash(benchmark::State& state, bool withJournal)
{
    const CrashedTenthMove& c = crashedTenthMove();
    const int expected = withJournal ? kRecords - (kRecords + 9) / 10 : kRecords;
    for (auto _ : state) {
        state.PauseTiming();
        c.putBack(withJournal);
        freshProgram();
        state.ResumeTiming();
        auto window = std::make_unique<bm::mainform>();
        const bool shown = window->Form_Load() && bm::fromgrid().Rows() == expected + 1;
        bm::doevents();
        state.PauseTiming();
        if (!shown) {
            std::fprintf(stderr, "rows shown %d, expected %d\n", bm::fromgrid().Rows() - 1, expected);
            state.SkipWithError("the start-up did not show the folder as the move left it");
            break;
        }
        window.reset();
        state.ResumeTiming();
    }
    c.putBack(false);
}

void BM_startup_without_journal(benchmark::State& state) { startupAfterCrash(state, false); }
void BM_startup_after_crash_in_tenth_move(benchmark::State& state) { startupAfterCrash(state, true); }

// A process started and timed until it ends itself at its first paint (bench_startprobe, beside
// this program), with this program's environment: its display, its application folder.
void timeProcessToFirstPaint(benchmark::State& state, const QString& mode)
{
    seller();
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startprobe");
    for (auto _ : state) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(probe, {mode});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            state.SkipWithError("the process did not reach its first paint");
            break;
        }
        state.PauseTiming();
        const QByteArray said = process.readAllStandardOutput();
        if (said.contains("engine started before it: yes"))
            engineBeforeFirstPaint = true;
        state.ResumeTiming();
    }
}

void BM_startup_process_to_first_paint(benchmark::State& state) { timeProcessToFirstPaint(state, QStringLiteral("program")); }
void BM_empty_qt_process_to_first_paint(benchmark::State& state) { timeProcessToFirstPaint(state, QStringLiteral("empty")); }

void BM_plain_load_current(benchmark::State& state)
{
    Seller& s = seller();
    bm::Grid grid;
    for (auto _ : state)
        grid.LoadGrid(s.current);
}

// Switches between two 100,000-record folders, each switch after `beforeEach` ran on the shown one.
template <typename BeforeEach>
void switchFolders(benchmark::State& state, BeforeEach beforeEach)
{
    seller();
    freshProgram();
    auto window = std::make_unique<bm::mainform>();
    window->Form_Load();
    const QStringList keys = bm::statusfoldernodekeys();
    const QString a = keys.value(1);
    const QString b = keys.value(2);
    bm::showfolder(a);
    bool toB = true;
    for (auto _ : state) {
        beforeEach(bm::fromgrid());
        if (!bm::showfolder(toB ? b : a) || bm::fromgrid().Rows() != kRecords + 1)
            state.SkipWithError("the switch did not show the folder");
        toB = !toB;
    }
    window.reset();
}

void BM_folder_switch(benchmark::State& state)
{
    switchFolders(state, [](bm::Grid&) {});
}

// The same switch when the shown folder was edited: its file is written before the other is loaded.
void BM_folder_switch_after_an_edit(benchmark::State& state)
{
    switchFolders(state, [](bm::Grid& grid) { grid.setTextMatrix(1, 1, grid.TextMatrix(1, 1)); });
}

void BM_plain_load_and_save(benchmark::State& state)
{
    Seller& s = seller();
    bm::Grid grid;
    grid.LoadGrid(s.a);
    for (auto _ : state) {
        grid.SaveGrid(s.a);
        grid.LoadGrid(s.b);
    }
}

void BM_plain_load_switched(benchmark::State& state)
{
    Seller& s = seller();
    bm::Grid grid;
    for (auto _ : state)
        grid.LoadGrid(s.b);
}

} // namespace

BENCHMARK(BM_plain_load_current)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_empty_qt_process_to_first_paint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_startup_process_to_first_paint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_startup_to_shown_window)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_startup_without_journal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_startup_after_crash_in_tenth_move)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_plain_load_switched)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_plain_load_and_save)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_folder_switch)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_folder_switch_after_an_edit)->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char** argv)
{
    return bm::bench::runWithMainWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        // The window the seller waits for is shown at the record grid's first paint; the load event
        // goes on after it with the tip of the day (and whatever runs in its yields, the browser
        // engine's start among them), with the window on the screen and taking input.
        const double plainLoad = reporter.timeOf("BM_plain_load_current");
        const double toFirstPaint = bm::bench::median(firstPaintMs);
        bm::bench::goalLine(4, "start-up to the record grid's first paint / plain load of Current & Recent",
                            toFirstPaint > 0 && plainLoad > 0 ? toFirstPaint / plainLoad : -1, 2.0);
        std::printf("start-up to the load event's end, the tip of the day included / plain load of Current & Recent: "
                    "%.2fx (%zu start-ups painted)\n",
                    reporter.ratio("BM_startup_to_shown_window", "BM_plain_load_current"), firstPaintMs.size());
        const double floor =
            reporter.timeOf("BM_empty_qt_process_to_first_paint") + reporter.timeOf("BM_plain_load_current");
        const double startup = reporter.timeOf("BM_startup_process_to_first_paint");
        bm::bench::goalLine(4, "start-up to the first painted grid / empty Qt program to first paint + one load",
                            startup > 0 && floor > 0 ? startup / floor : -1, 1.5);
        std::printf("goal 4 | %d records | browser engine started before the first paint | %s | no | %s\n", kRecords,
                    engineBeforeFirstPaint ? "yes" : "no", engineBeforeFirstPaint ? "NOT met" : "met");
        bm::bench::goalLine("crash", "start-up after a crash in a move of 10% / the same start-up without its journal",
                            reporter.ratio("BM_startup_after_crash_in_tenth_move", "BM_startup_without_journal"), 1.2);
        bm::bench::goalLine("switch", "folder switch / plain load of the folder shown",
                            reporter.ratio("BM_folder_switch", "BM_plain_load_switched"), 1.5);
        std::printf("folder switch after an edit / plain save of the one and load of the other: %.2fx\n",
                    reporter.ratio("BM_folder_switch_after_an_edit", "BM_plain_load_and_save"));
    });
}
