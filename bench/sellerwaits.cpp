// What a seller waits for, in the program's main window: each wait is the program's own handler,
// timed from its call until the record grid has painted what the handler left (a repaint of the
// grid asked for once the handler returns, and the events run until that paint), over a seller of
// --records records in ten folders ("Current & Recent" 40%, two folders of 20%, seven sharing the
// rest). Each beside the floor its goal names:
//   the first switch to another folder (one of 20%) / reading and parsing its file, then one paint of
//     the grid (goal 1.5x);
//   a search of every folder by buyer / SQLite answering it from one table of every record, then one
//     paint of the grid (1x);
//   a start after a crash that left a move of a tenth of "Current & Recent" in the change journal /
//     the same start from the same files without that journal (1.2x);
//   the first invoice Next after a search / the Nexts after it (1.5x: the first saves what the
//     others save; a single figure against their median, each a synced save; each pressed on an
//     invoice already drawn, as a seller presses it);
//   a refresh of 2,000 items against the simulator (pages served as first rendered) / its transfers
//     alone, the window busy as during the refresh, then one paint of the grid (3x): into "Current &
//     Recent" as a seller's file stands under the group sort (its rows in the order the last
//     refresh's closing sort left them, which the folder's next save writes), and beside it into
//     the same records in no order (a file never group-sorted: the closing sort moves every row);
//   a backup / copying the files it copies, each synced once, as any copy that must survive a power
//     cut is, then one paint of the grid (1.5x).
// The floors of the switch, the search, the refresh and the backup hold one paint of the grid of the
// same window, started and shown as the waits' are, timed as the waits time theirs (a repaint asked
// for, the events run until it comes): every one of those waits ends with that paint, and the
// window's paint is not the work the floor stands for (the window composites its browser pane, so
// each flush uploads the whole window, 10-40 ms here under a virtual display, whatever the grid
// shows); a floor without it set a wait that must paint against work that paints nothing. It is
// one paint only: any other paint a wait makes counts against it. The start and the invoice Nexts
// paint on both sides already. Measurement only: the program's work is what other benchmarks take apart.

#include "benchsetup.h"
#include "benchsim.h"
#include "benchsqlite.h"

#include "archive/backup.h"
#include "core/busyscope.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statusmoves.h"
#include "dialogs/failurebox.h"
#include "invoice/invoiceglobals.h"
#include "invoice/ui/invoiceform.h"
#include "mainwindow/folderswitch.h"
#include "mainwindow/mainform.h"
#include "mainwindow/recordsort.h"
#include "mainwindow/recordsearch.h"
#include "platform/gridview.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "refresh/ui/refreshcommand.h"
#include "sim/server.h"
#include "web/ebaysignin.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/refreshdriver.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

using bm::bench::kRecords;

constexpr int kListItems = 2000;
constexpr int kRowsPerPage = 100;
constexpr int kInvoiceBuyers = 8;

QString listItem(int i)
{
    return QString::number(3000000000LL + i);
}

// The buyers the invoicing search finds, each with one sale in the walked folder ("…1x" never holds
// "…1" of another as a part of it).
QString invoiceBuyer(int i)
{
    return QStringLiteral("waitbuyer%1x").arg(i + 1);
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

// The seller's folders: "Current & Recent" holding the 2,000 running items of the refresh's list, and
// the first 20% folder (walked by the searches, shown by the switch) the invoicing search's buyers'
// sales, not invoiced yet. Both kept as first written, for the runs that change them.
struct Seller {
    bm::bench::BenchSeller data{{kRecords * 4 / 10, kRecords * 2 / 10, kRecords * 2 / 10, kRecords * 2 / 70}};
    QString current = data.files.value(0);
    QString currentKey = data.keys.value(0);
    QString walked = data.files.value(1);
    QString walkedKey = data.keys.value(1);
    QString moveTargetKey = data.keys.value(2);
    QString currentPristine = data.app + QStringLiteral("/current.pristine");
    QString currentGrouped = data.app + QStringLiteral("/current.grouped");
    QString walkedPristine = data.app + QStringLiteral("/walked.pristine");

    Seller()
    {
        bm::Grid grid;
        grid.LoadGrid(current);
        grid.setColKeysFromRow0();
        const int manualCol = grid.ColIndex(bm::col::ManuallyAdded);
        for (int r = 1; r < grid.Rows(); ++r)
            grid.setTextMatrix(r, manualCol, QString());
        const int step = std::max(1, (grid.Rows() - 1) / kListItems);
        for (int i = 0; i < kListItems && 1 + i * step < grid.Rows(); ++i) {
            grid.setText(1 + i * step, bm::col::ItemNumber, listItem(i));
            grid.setText(1 + i * step, bm::col::ES, QStringLiteral("0"));
        }
        bm::saveTableFile(current, grid);
        bm::saveTableFile(currentPristine, grid);
        // The same records as a refresh under the group sort leaves them (sold first, by buyer).
        const int groupOrder = bm::g().groupsortorder;
        bm::g().groupsortorder = 1;
        bm::groupsort(grid);
        bm::g().groupsortorder = groupOrder;
        bm::saveTableFile(currentGrouped, grid);
        grid.LoadGrid(walked);
        grid.setColKeysFromRow0();
        const QString status = bm::statusnameofkey(walkedKey);
        for (int i = 0; i < kInvoiceBuyers; ++i) {
            const int row = 1 + i * ((grid.Rows() - 1) / kInvoiceBuyers);
            grid.setText(row, bm::col::UserID, invoiceBuyer(i));
            grid.setText(row, bm::col::InvoiceNumber, QString());
            grid.setText(row, bm::col::Status, status);
            grid.setText(row, bm::col::Qty, QStringLiteral("1"));
        }
        bm::saveTableFile(walked, grid);
        bm::saveTableFile(walkedPristine, grid);
    }
};

Seller& seller()
{
    static Seller s;
    return s;
}

QWidget* gridViewport(bm::mainform& window)
{
    auto* view = window.findChild<bm::GridView*>(QStringLiteral("fromgrid"));
    return view ? view->viewport() : nullptr;
}

// untilPainted for the record grid.
bool untilGridPainted(bm::mainform& window)
{
    return bm::bench::untilPainted(gridViewport(window));
}

// A folder file put back as first written, with nothing of an earlier run left in the change
// journal (a start would replay it onto the file put back, which has the bytes it extends).
void putBackAtRest(const QString& path, const QString& pristine)
{
    bm::resetFolderJournal();
    QFile::remove(bm::folderJournalPath());
    QFile::remove(path);
    QFile::copy(pristine, path);
}

double secondsOf(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The program started as a seller starts it, its window shown and painted; null when it did not start.
// The seller's folders are made first: a benchmark run alone (--benchmark_filter) may be the first
// to start the program, and without them it is a first run, whose disclaimer the boxes decline.
std::unique_ptr<bm::mainform> startedProgram()
{
    seller();
    bm::bench::freshProgram();
    auto window = std::make_unique<bm::mainform>();
    if (!window->Form_Load())
        return nullptr;
    window->resize(1200, 800);
    window->show();
    if (!untilGridPainted(*window))
        return nullptr;
    return window;
}

// Boxes: the confirmations of the commands measured answered Yes (and a box with OK only, OK); any
// other box answered as the seller backs out. The last box shown says why a run failed.
bm::bench::TellingDialogHost& dialogHost()
{
    static bm::bench::TellingDialogHost host([](const QString& title, bm::MsgButtons buttons) {
        if (title == QLatin1String("Confirm Status Update") || title == QLatin1String("Confirm Backup Data"))
            return bm::MsgResult::Yes;
        return bm::msgBackOutAnswer(buttons);
    });
    return host;
}

void fail(benchmark::State& state, const QString& what)
{
    const QString last = dialogHost().lastMessage();
    state.SkipWithError((last.isEmpty() ? what : what + QStringLiteral(" (last box: ") + last + QLatin1Char(')')).toUtf8().constData());
}

// ---- the first switch to another folder ----

void BM_FirstSwitchToAFolder(benchmark::State& state)
{
    Seller& s = seller();
    const int rows = bm::readTableFileSize(s.walked).first;
    for (auto _ : state) {
        auto window = startedProgram();
        if (!window) {
            fail(state, QStringLiteral("the program did not start"));
            break;
        }
        QElapsedTimer timer;
        timer.start();
        const bool shown = bm::showfolder(s.walkedKey) && untilGridPainted(*window);
        const double seconds = secondsOf(timer);
        if (!shown || bm::fromgrid().Rows() != rows) {
            fail(state, QStringLiteral("the switch did not show the folder"));
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// The floor: the folder's file read and parsed, then the one paint of the grid every wait ends with
// (see the head comment).
void BM_ReadAndParseTheFolder(benchmark::State& state)
{
    Seller& s = seller();
    auto window = startedProgram();
    if (!window) {
        fail(state, QStringLiteral("the program did not start"));
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bm::TableData table = bm::readTableFile(s.walked);
        const bool painted = untilGridPainted(*window);
        state.SetIterationTime(secondsOf(timer));
        if (!painted) {
            fail(state, QStringLiteral("the grid was not painted"));
            break;
        }
        benchmark::DoNotOptimize(table.rows);
    }
    window.reset();
}

// ---- a search of every folder ----

void BM_SearchEveryFolder(benchmark::State& state)
{
    auto window = startedProgram();
    if (!window) {
        fail(state, QStringLiteral("the program did not start"));
        return;
    }
    // The invoice window the search opens over each folder with matches waits for the seller: here
    // it closes at once, so that the search alone is timed (the invoicing search below has it).
    bm::hooks().invoice.showinvoices.replaceForTests([] {});
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bm::searchcolumn(QStringLiteral("buyer_1234"), QStringLiteral("UserID"), true);
        const bool painted = untilGridPainted(*window);
        const double seconds = secondsOf(timer);
        if (!painted) {
            fail(state, QStringLiteral("the grid was not painted after the search"));
            break;
        }
        state.SetIterationTime(seconds);
    }
    window.reset();
}

// The floor: SQLite's answer, then the one paint of the grid every wait ends with (see the head comment).
void BM_SqliteSearch(benchmark::State& state)
{
    Seller& s = seller();
    static const bm::bench::SqliteRecords records(s.data.app + QStringLiteral("/records.sqlite"), s.data.files);
    auto window = startedProgram();
    if (!window) {
        fail(state, QStringLiteral("the program did not start"));
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(records.searchForBuyer("buyer\\_1234%"));
        const bool painted = untilGridPainted(*window);
        state.SetIterationTime(secondsOf(timer));
        if (!painted) {
            fail(state, QStringLiteral("the grid was not painted"));
            break;
        }
    }
    window.reset();
}

// ---- a start after a crash in a move of a tenth of "Current & Recent" ----

// The crash: the move's entry in the change journal, and the two folder files it extends (kept by
// second names, as the crashed program left them: their stamps too).
struct CrashLeft {
    QString current;
    QString target;
    QString targetKept;
    QString currentKept;
    QString journal;
    int rowsWithout = 0;
    int rowsAfter = 0;
    bool made = false;

    CrashLeft()
    {
        Seller& s = seller();
        current = s.current;
        target = bm::folderfilepath(s.moveTargetKey);
        currentKept = s.data.app + QStringLiteral("/crash-current");
        targetKept = s.data.app + QStringLiteral("/crash-target");
        journal = s.data.app + QStringLiteral("/crash-journal");
        putBackAtRest(current, s.currentPristine);
        auto window = startedProgram();
        if (!window)
            return;
        for (const QString& file : {currentKept, targetKept, journal})
            QFile::remove(file);
        ::link(QFile::encodeName(current).constData(), QFile::encodeName(currentKept).constData());
        ::link(QFile::encodeName(target).constData(), QFile::encodeName(targetKept).constData());
        rowsWithout = bm::fromgrid().Rows();
        std::vector<int> rows;
        for (int r = 1; r < rowsWithout - 1; r += 10)
            rows.push_back(r);
        bm::fromgrid().setSelectedRows(rows);
        bm::updateselectedstatus(s.moveTargetKey, [](const QString&) { return true; });
        rowsAfter = bm::fromgrid().Rows();
        made = QFile::copy(bm::folderJournalPath(), journal) && rowsAfter == rowsWithout - static_cast<int>(rows.size());
        // Gone before its checkpoint could write the move into the files: as a crash leaves them.
        bm::resetFolderJournal();
        window.reset();
    }

    void putBack(bool withJournal) const
    {
        for (const auto& [kept, path] : {std::pair(currentKept, current), std::pair(targetKept, target)}) {
            QFile::remove(path);
            ::link(QFile::encodeName(kept).constData(), QFile::encodeName(path).constData());
        }
        QFile::remove(bm::folderJournalPath());
        if (withJournal)
            QFile::copy(journal, bm::folderJournalPath());
    }
};

const CrashLeft& crashLeft()
{
    static CrashLeft crash;
    return crash;
}

void startAfterCrash(benchmark::State& state, bool withJournal)
{
    const CrashLeft& crash = crashLeft();
    if (!crash.made) {
        fail(state, QStringLiteral("the move of a tenth was not journaled"));
        return;
    }
    const int rows = withJournal ? crash.rowsAfter : crash.rowsWithout;
    // One start untimed first: the first read of a large folder pays for memory the process never had.
    for (int run = -1; run < 0 || state.KeepRunning(); ++run) {
        crash.putBack(withJournal);
        bm::resetFolderJournal();
        QElapsedTimer timer;
        timer.start();
        auto window = startedProgram();
        const double seconds = secondsOf(timer);
        if (!window || bm::fromgrid().Rows() != rows) {
            fail(state, withJournal ? QStringLiteral("the start did not replay the move") : QStringLiteral("the start did not show the folder"));
            break;
        }
        window.reset();
        if (run >= 0)
            state.SetIterationTime(seconds);
    }
    crash.putBack(false);
    bm::resetFolderJournal();
}

void BM_StartWithoutACrash(benchmark::State& state) { startAfterCrash(state, false); }
void BM_StartAfterACrashInAMove(benchmark::State& state) { startAfterCrash(state, true); }

// ---- the first invoice Next after a search ----

// Each Next's time to the grid's paint, over every run: the first of each run, and the others.
std::vector<double> firstNexts;
std::vector<double> otherNexts;

void BM_FirstInvoiceNextAfterASearch(benchmark::State& state)
{
    Seller& s = seller();
    QString terms;
    for (int i = 0; i < kInvoiceBuyers; ++i)
        terms += (i ? QStringLiteral(",") : QString()) + invoiceBuyer(i);
    for (auto _ : state) {
        putBackAtRest(s.walked, s.walkedPristine);
        QFile::remove(s.data.app + QStringLiteral("/Data/") + bm::safefilename(QStringLiteral("Payment Received")) + QStringLiteral(".dat"));
        auto window = startedProgram();
        if (!window) {
            fail(state, QStringLiteral("the program did not start"));
            break;
        }
        bm::settings().showinvoicemodal = 0;
        bm::settings().keepsamefolder = false;
        // The seller: each invoice marked paid, then Next, timed until the grid has painted.
        std::vector<double> nexts;
        bool waiting = false;
        QTimer seller;
        seller.setInterval(0);
        QObject::connect(&seller, &QTimer::timeout, [&] {
            if (waiting || !bm::invoiceformloaded())
                return;
            bm::invoiceform& form = bm::getinvoiceform();
            if (!form.isVisible() || bm::invoiceg().invoicedone || bm::g().dialogcancelled)
                return;
            form.findChild<QComboBox*>(QStringLiteral("Combo3"))->setEditText(QStringLiteral("Payment Received"));
            form.changed = true;
            waiting = true;
            // The seller presses Next on an invoice already on the screen: the invoice's own drawing
            // (its first, the largest, comes when the window opens) belongs to its opening, not to
            // the Next, which is timed from here.
            bm::bench::untilPainted(&form);
            QElapsedTimer timer;
            timer.start();
            for (QAction* action : form.findChild<QToolBar*>(QStringLiteral("Toolbar1"))->actions()) {
                if (action->objectName() == QLatin1String("Next"))
                    action->trigger();
            }
            untilGridPainted(*window);
            nexts.push_back(secondsOf(timer));
            waiting = false;
        });
        seller.start();
        bm::searchcolumn(terms, QStringLiteral("UserID"), true);
        seller.stop();
        // The walk goes on into "Payment Received", where the sales just marked paid are found and
        // shown again: only the Nexts in the folder first shown are the ones this wait is about.
        if (nexts.size() < static_cast<size_t>(kInvoiceBuyers)) {
            fail(state, QStringLiteral("%1 invoices were left with Next, not %2").arg(nexts.size()).arg(kInvoiceBuyers));
            break;
        }
        state.SetIterationTime(nexts.front());
        firstNexts.push_back(nexts.front());
        otherNexts.insert(otherNexts.end(), nexts.begin() + 1, nexts.begin() + kInvoiceBuyers);
        window.reset();
    }
    putBackAtRest(s.walked, s.walkedPristine);
}

// ---- a refresh of 2,000 items ----

struct Simulator {
    std::unique_ptr<bm::sim::Server> sim = std::make_unique<bm::sim::Server>();
    bool started = false;

    Simulator()
    {
        if (!sim->start())
            return;
        sim->loadScenarioJson(sellerWithManyItems());
        started = true;
    }
    ~Simulator()
    {
        sim->stop();
        bm::setSiteAddressesForTests(bm::WebSites{});
    }
};

// Made at the first refresh wait; ended by main() while the application still lives: left to the
// end of the program, its threads ended after the application's and the program aborted on a
// damaged heap after printing its goal lines.
std::unique_ptr<Simulator>& madeSimulator()
{
    static std::unique_ptr<Simulator> made;
    return made;
}

Simulator& simulator()
{
    std::unique_ptr<Simulator>& made = madeSimulator();
    if (!made)
        made = std::make_unique<Simulator>();
    return *made;
}

QString pageAddress(int page)
{
    return simulator().sim->siteUrl(bm::sim::Site::Ebay)
           + QStringLiteral("/sellerlist?user=bench_seller&period=30&rows=%1&page=%2").arg(kRowsPerPage).arg(page);
}

// The program started and signed in to the simulator's seller, as a seller who has refreshed before;
// one refresh made, untimed, so that every page it asks for was drawn once.
std::unique_ptr<bm::mainform> programForRefresh(benchmark::State& state, const QString& folderFile)
{
    Simulator& sim = simulator();
    if (!sim.started) {
        fail(state, QStringLiteral("the simulator did not start"));
        return nullptr;
    }
    Seller& s = seller();
    putBackAtRest(s.current, s.currentPristine);
    auto window = startedProgram();
    if (!window) {
        fail(state, QStringLiteral("the program did not start"));
        return nullptr;
    }
    bm::bench::useSimulatorSeller(*sim.sim);
    bm::Settings& settings = bm::settings();
    settings.refreshprefsset = true;
    settings.defaultsset = true;
    settings.refreshperiod = QStringLiteral("30");
    settings.sellerlistchunk = kRowsPerPage;
    settings.inettimeout = 30;
    bm::applyinetsettings();
    if (!bm::ebaysignin()) {
        fail(state, QStringLiteral("the sign-in to the simulator failed"));
        return nullptr;
    }
    sim.sim->setServesPrerendered(true);
    bm::bench::reloadPristineFolder(folderFile, s.currentKey);
    bm::refreshdata();
    return window;
}

// Each refresh into "Current & Recent" put back as `folderFile` holds it, loaded before the refresh.
void refreshInto(benchmark::State& state, const QString& folderFile)
{
    Seller& s = seller();
    auto window = programForRefresh(state, folderFile);
    if (!window)
        return;
    for (auto _ : state) {
        bm::bench::reloadPristineFolder(folderFile, s.currentKey);
        untilGridPainted(*window);
        const int before = bm::fromgrid().Rows();
        QElapsedTimer timer;
        timer.start();
        bm::refreshdata();
        const bool painted = untilGridPainted(*window);
        const double seconds = secondsOf(timer);
        if (!painted || bm::fromgrid().Rows() != before || !bm::g().inetdone) {
            fail(state, QStringLiteral("the refresh did not merge the list into the rows it holds"));
            break;
        }
        state.SetIterationTime(seconds);
    }
    window.reset();
    putBackAtRest(s.current, s.currentPristine);
}

// The seller's refresh: the folder's rows in the order the refreshes before left them.
void BM_RefreshOf2000Items(benchmark::State& state)
{
    refreshInto(state, seller().currentGrouped);
}

// The same refresh into a folder whose rows are in no order, as a file that was never group-sorted.
void BM_RefreshOf2000ItemsIntoRowsInNoOrder(benchmark::State& state)
{
    refreshInto(state, seller().currentPristine);
}

// The pages the refresh reads (20 full pages of 100 and the empty 21st), fetched and normalised,
// with the window busy as a refresh keeps it: the transfers' states reach the status line as they
// do during a refresh (a few a second), not each as its own repaint of the window, which is the
// window's work and not the transfers'. Then, the window no longer busy, the one paint of the grid
// the refresh's wait ends with (see the head comment).
void BM_RefreshTransfersAlone(benchmark::State& state)
{
    auto window = programForRefresh(state, seller().currentGrouped);
    if (!window)
        return;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        qsizetype bytes = 0;
        {
            const bm::BusyScope busy;
            for (int page = 1; page <= kListItems / kRowsPerPage + 1; ++page)
                bytes += bm::normalizehtml(bm::inetGetText(*bm::getnetform().Inet12, pageAddress(page))).size();
        }
        const bool painted = untilGridPainted(*window);
        state.SetIterationTime(secondsOf(timer));
        if (!painted) {
            fail(state, QStringLiteral("the grid was not painted"));
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
    window.reset();
}

// ---- a backup ----

void BM_Backup(benchmark::State& state)
{
    auto window = startedProgram();
    if (!window) {
        fail(state, QStringLiteral("the program did not start"));
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bm::BackupOutcome outcome = bm::backupdata();
        bm::showFailure(outcome.told);
        const bool painted = untilGridPainted(*window);
        const double seconds = secondsOf(timer);
        if (!painted || !outcome.backedUp || outcome.told.title != QLatin1String("Backup Complete")) {
            fail(state, QStringLiteral("the backup did not complete"));
            break;
        }
        state.SetIterationTime(seconds);
    }
    window.reset();
}

// The files the backup copies (every folder and data file of \Data), each read a megabyte at a time
// into a new file that is synced, then the folder synced: a copy that survives a power cut. Then the
// one paint of the grid the backup's wait ends with (see the head comment).
void BM_CopyTheFiles(benchmark::State& state)
{
    auto window = startedProgram();
    if (!window) {
        fail(state, QStringLiteral("the program did not start"));
        return;
    }
    const QString data = seller().data.app + QStringLiteral("/Data");
    const QString copies = seller().data.app + QStringLiteral("/floor-copies");
    QDir().mkpath(copies);
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& name : bm::datfilesin(data)) {
            QFile in(data + QLatin1Char('/') + name);
            QFile out(copies + QLatin1Char('/') + name);
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                continue;
            for (qint64 n; (n = in.read(buffer.data(), static_cast<qint64>(buffer.size()))) > 0;)
                out.write(buffer.data(), n);
            out.flush();
            ::fdatasync(out.handle());
        }
        bm::syncFolder(copies);
        const bool painted = untilGridPainted(*window);
        state.SetIterationTime(secondsOf(timer));
        if (!painted) {
            fail(state, QStringLiteral("the grid was not painted"));
            break;
        }
    }
    QDir(copies).removeRecursively();
    window.reset();
}

// Each wait beside its floor, both in the same run; manual times, each from the handler's call to
// the grid's paint, or the floor's own steps.
BENCHMARK(BM_ReadAndParseTheFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_FirstSwitchToAFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_SqliteSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_SearchEveryFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_StartWithoutACrash)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_StartAfterACrashInAMove)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_FirstInvoiceNextAfterASearch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_RefreshTransfersAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_RefreshOf2000Items)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_RefreshOf2000ItemsIntoRowsInNoOrder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_CopyTheFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

using bm::bench::median;

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithMainWindow(argc, argv, &dialogHost(), [](const bm::bench::RecordingReporter& reporter) {
        bm::bench::goalLine("wait", "the first switch to another folder (to the grid's paint) / reading and parsing its file, one paint",
                            reporter.ratio("BM_FirstSwitchToAFolder", "BM_ReadAndParseTheFolder"), 1.5);
        bm::bench::goalLine("wait", "a search of every folder by buyer (to the grid's paint) / SQLite answering it, one paint",
                            reporter.ratio("BM_SearchEveryFolder", "BM_SqliteSearch"), 1.0);
        bm::bench::goalLine("wait",
                            "a start after a crash in a move of 10% (to the grid's first paint) / the same start without "
                            "its journal",
                            reporter.ratio("BM_StartAfterACrashInAMove", "BM_StartWithoutACrash"), 1.2);
        const double first = median(firstNexts);
        const double others = median(otherNexts);
        std::printf("invoice Next after a search: first %.1f ms (median of %zu runs), the others %.1f ms (median of %zu)\n",
                    first * 1e3, firstNexts.size(), others * 1e3, otherNexts.size());
        bm::bench::goalLine("wait", "the first invoice Next after a search (to the grid's paint) / the Nexts after it",
                            first > 0 && others > 0 ? first / others : -1.0, 1.5);
        bm::bench::goalLine("wait", "a refresh of 2,000 items (to the grid's paint) / its transfers alone, one paint",
                            reporter.ratio("BM_RefreshOf2000Items", "BM_RefreshTransfersAlone"), 3.0);
        bm::bench::goalLine("wait",
                            "a refresh of 2,000 items into rows in no order (to the grid's paint) / its transfers alone, "
                            "one paint",
                            reporter.ratio("BM_RefreshOf2000ItemsIntoRowsInNoOrder", "BM_RefreshTransfersAlone"), 3.0);
        bm::bench::goalLine("wait",
                            "a backup (to the grid's paint) / copying the files it copies, each synced, one paint",
                            reporter.ratio("BM_Backup", "BM_CopyTheFiles"), 1.5);
        madeSimulator().reset();
    });
}
