// A batch of 200 inventory items posted from the inventory against the simulator on loopback (each
// item through eBay's whole sell form with the poster hidden, its record added to "Current &
// Recent"), beside the transfers alone: the very requests of each batch, as the simulator logged
// them, sent again through the program's web layer right after it, each item under a selling
// session of its own so that the simulator answers them as it answered the batch. The batch's own
// work (listing files read, forms built, pages read, records and the inventory saved) should stay
// within 1.5x of the transfers, and each item within 1.2x of its own transfers at every folder size.

#include "benchsetup.h"
#include "benchsim.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "publish/inventoryposting.h"
#include "publish/posting.h"
#include "publish/sellformbodies.h"
#include "sim/server.h"
#include "web/ebaysignin.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/siteaddresses.h"
#include "web/webhooks.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bm::bench::kRecords;
using bm::bench::msSince;
using bm::bench::threadCpuMs;
constexpr int kItems = 200;
const QString kFolder = QStringLiteral("ST-Current & Recent");

QString itemTitle(int i)
{
    return QStringLiteral("Bench Brass Lantern No %1").arg(i);
}

// A listing as the poster saves it: an auction of one item with what eBay's form asks for.
void writeListing(const QString& title)
{
    bm::Grid listing;
    listing.setCols(3);
    listing.setRows(82);
    bm::initpostgrid(listing);
    const struct {
        int row;
        const char* value;
        const char* code;
    } cells[] = {{1, "A brass lantern with its hook, cleaned and working.", nullptr},
                 {2, "7 Days", "7"},
                 {4, "1", nullptr},
                 {6, "9.99", nullptr},
                 {10, "Collectibles", "11700"},
                 {23, "Regular Auction", "1"},
                 {35, "6.50", nullptr},
                 {45, "Portland, ME", nullptr},
                 {47, "United States", "1"},
                 {57, "seller@example.com", nullptr}};
    listing.setTextMatrix(0, bm::kValueCol, title);
    for (const auto& cell : cells) {
        listing.setTextMatrix(cell.row, bm::kValueCol, QString::fromUtf8(cell.value));
        if (cell.code)
            listing.setTextMatrix(cell.row, bm::kCodeCol, QString::fromUtf8(cell.code));
    }
    listing.setCellChecked(56, bm::kValueCol, bm::CellCheck::Checked);
    bm::savepostfile(listing, bm::inventorylistingpath(title, QStringLiteral("Regular")));
}

// The batch asks nothing of its own (its command asks first); any question on the way gets Yes.
bm::MsgResult answerYes(bm::MsgButtons buttons)
{
    return buttons == bm::MsgButtons::YesNo || buttons == bm::MsgButtons::YesNoCancel ? bm::MsgResult::Yes
                                                                                      : bm::MsgResult::Ok;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<bm::sim::Server> sim = std::make_unique<bm::sim::Server>();
    bm::UnattendedDialogHost answers{&answerYes};
    std::vector<bm::sim::LoggedRequest> batchRequests;
    size_t itemsBeforeBatch = 0;   // the simulator's items when the last batch began
    QString pristine;
    bool ready = false;

    Fixture()
    {
        bm::bench::standInMainWindow();
        bm::fillwebhooks();
        bm::installDialogHost(&answers);
        bm::bench::useAppFolder(dir.path(), {"Data", "Config", "Troubleshooting", "Sounds", "Post/Config", "Post/Data"});
        if (!sim->start())
            return;
        sim->loadScenario(QStringLiteral("demo"));
        bm::bench::useSimulatorSeller(*sim);
        bm::Settings& s = bm::settings();
        s.postcurrency = QStringLiteral("1");
        s.inettimeout = 30;
        bm::applyinetsettings();
        bm::g().currentfolderkey = kFolder;
        // "Current & Recent" as a seller's: kRecords records, which the batch's records join.
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, 1);
        pristine = dir.path() + QStringLiteral("/folder.pristine");
        bm::saveTableFile(pristine, grid);
        bm::bench::reloadPristineFolder(pristine, kFolder);
        bm::setupinventorygrid(bm::inventorygrid());
        bm::windowstate().workarea.show(bm::WorkAreaGrid::Inventory);
        for (int i = 0; i < kItems; ++i)
            writeListing(itemTitle(i));
        ready = bm::ebaysignedin();
    }
    ~Fixture()
    {
        bm::installDialogHost(nullptr);
        if (sim)
            sim->stop();
        bm::setSiteAddressesForTests(bm::WebSites{});
    }

    // The inventory of the 200 items, none posted yet, all selected.
    void freshInventory()
    {
        bm::Grid& inventory = bm::inventorygrid();
        inventory.setRows(1);
        std::vector<int> rows;
        for (int i = 0; i < kItems; ++i) {
            const int row = inventory.Rows();
            inventory.setRows(row + 1);
            bm::setinvcell(inventory, row, bm::invcol::Item, itemTitle(i));
            bm::setinvcell(inventory, row, bm::invcol::Type, QStringLiteral("Regular"));
            bm::setinvcell(inventory, row, bm::invcol::QtyIn, QStringLiteral("5"));
            rows.push_back(row);
        }
        inventory.setSelectedRows(rows);
    }

    // Whether every item of the batch was listed: no failed mark in the inventory.
    static bool allPosted()
    {
        const bm::Grid& inventory = bm::inventorygrid();
        for (int row = 1; row < inventory.Rows(); ++row)
            if (!bm::invcell(inventory, row, bm::invcol::PostNumber).isEmpty())
                return false;
        return inventory.Rows() == kItems + 1;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The folder file copied back before a batch (at a million records some hundreds of megabytes,
// written but not yet on the disk) is brought to the disk before the batch is timed: its writeback
// would otherwise queue in front of every synced append the batch makes, a cost of the set-up
// that grows with the folder, not of the batch.
void settleFolderFile()
{
    QFile file(bm::folderfilepath(kFolder));
    if (file.open(QIODevice::ReadOnly))
        ::fdatasync(file.handle());
}

// One request of the batch as the transfers alone send it again: its address and body cut where the
// batch's selling session stood, so that each item's own new session goes there.
struct ReplayRequest {
    bool post = false;
    QStringList address;   // joined by the session field; one piece when it carries none
    QStringList body;
    bool opensSession = false;   // its reply hands out the session the requests after it carry
};

// The value of "sid=" in a form-encoded address or body, as it was sent ("" when there is none).
QString sentSession(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1String("sid="));
    if (at < 0 || (at > 0 && text[at - 1] != u'?' && text[at - 1] != u'&'))
        return QString();
    const qsizetype from = at + 4;
    const qsizetype end = text.indexOf(u'&', from);
    return text.mid(from, end < 0 ? -1 : end - from);
}

// The batch's requests ready to be sent again: a request that carries a session the batch had not
// sent before follows the one whose reply opened it (the form's first step), which is marked so.
std::vector<ReplayRequest> replayOf(const std::vector<bm::sim::LoggedRequest>& logged, const QString& ebay,
                                    const QString& vendor)
{
    std::vector<ReplayRequest> out;
    QString session;
    for (const bm::sim::LoggedRequest& r : logged) {
        const QString address = (r.site == QLatin1String("vendor") ? vendor : ebay) + r.path;
        const QString body = QString::fromUtf8(r.body);
        QString carried = sentSession(r.path.mid(r.path.indexOf(u'?') + 1));
        if (carried.isEmpty())
            carried = sentSession(body);
        if (!carried.isEmpty() && carried != session && !out.empty()) {
            out.back().opensSession = true;
            session = carried;
        }
        ReplayRequest replay;
        replay.post = r.method == QLatin1String("POST");
        replay.address = carried.isEmpty() ? QStringList{address} : address.split(carried);
        replay.body = carried.isEmpty() ? QStringList{body} : body.split(carried);
        out.push_back(std::move(replay));
    }
    return out;
}

// Each request's route and method, in order: what the simulator was asked, whatever the session.
QStringList routesOf(const std::vector<bm::sim::LoggedRequest>& logged)
{
    QStringList out;
    for (const bm::sim::LoggedRequest& r : logged)
        out << r.method + u' ' + r.path.left(r.path.indexOf(u'?'));
    return out;
}

// Each batch's wall-clock and processor time (the main thread's) and its transfers', in
// milliseconds, one pair an iteration.
struct Sides {
    std::vector<double> batch, transfers, batchCpu, transfersCpu;
};
Sides sides;

// The requests of the batch just posted sent again through the same transfer controls the posting
// uses, each reply read to its end, so that the simulator does for them what it did for the batch:
// each item starts its own selling session at the form's first step, and the session id, read from
// that reply as the posting reads it, goes into the item's later requests in place of the batch's
// (whose sessions have ended: they would get the short expiry page and the item listed already). A
// request the batch logged because the one before it was sent on (the confirmation after the
// submission) is not sent a second time: the redirect sends it. `sent` counts the replies the
// shared network finished. Times the sending into `sides`; answers why the simulator did not
// answer the replay as it answered the batch, or nothing.
QString replayBatch(Fixture& f, const qsizetype& sent)
{
    const std::vector<ReplayRequest> replay =
        replayOf(f.batchRequests, f.sim->siteUrl(bm::sim::Site::Ebay), f.sim->baseUrl());
    const QStringList batchRoutes = routesOf(f.batchRequests);
    f.sim->clearRequests();
    // The site as the batch found it: a submission and its confirmation look through every item
    // the site has, so the items the batch listed would make the replay's answers dearer.
    f.sim->updateState([&f](bm::sim::SimState& site) {
        site.items.erase(site.items.begin() + static_cast<std::ptrdiff_t>(f.itemsBeforeBatch), site.items.end());
    });
    const size_t itemsBefore = f.sim->state().items.size();
    const qsizetype sentBefore = sent;

    const double cpu = threadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    qsizetype bytes = 0;
    QString session;
    for (size_t i = 0; i < replay.size(); ++i) {
        if (static_cast<size_t>(sent - sentBefore) > i)
            continue;   // sent already, on by the request before it
        const ReplayRequest& r = replay[i];
        const QString address = r.address.join(session);
        const QString page = r.post ? bm::inetPost(address, r.body.join(session), QString(), QString())
                                    : bm::inetGetText(*bm::getnetform().Inet9, address);
        bytes += page.size();
        if (r.opensSession)
            session = bm::sessionfield(bm::parsepagevalue(bm::normalizehtml(page), QStringLiteral("post_sessionid")));
    }
    benchmark::DoNotOptimize(bytes);
    sides.transfers.push_back(msSince(start));
    sides.transfersCpu.push_back(threadCpuMs() - cpu);

    // The simulator answered as it answered the batch: the same routes in the same order, and
    // every item listed anew (step 7 lists only a session whose steps were all accepted).
    const std::vector<bm::sim::LoggedRequest> received = f.sim->requests();
    const size_t made = f.sim->state().items.size() - itemsBefore;
    if (routesOf(received) != batchRoutes || made != static_cast<size_t>(kItems)) {
        return QStringLiteral("replay: %1 requests (the batch %2), %3 items listed")
            .arg(received.size())
            .arg(f.batchRequests.size())
            .arg(made);
    }
    return QString();
}

// Each batch, then its own requests sent again alone (the floor), turn about: each pair meets the
// machine as busy as the other, and each side's figure is the median of its own. Three batches and
// then three replays of the last one made a line whose sides met the machine at different moments,
// and a mean of three that one burst of the machine's other work moved.
void BM_PostBatch(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the simulator or the sign-in is not ready");
        return;
    }
    sides = {};
    // Every request that reaches the simulator, a redirect's too, ends one reply of the shared network.
    qsizetype sent = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&bm::transferNetwork(), &QNetworkAccessManager::finished, [&sent] { ++sent; });
    for (auto _ : state) {
        state.PauseTiming();
        f.freshInventory();
        bm::bench::reloadPristineFolder(f.pristine, kFolder);
        settleFolderFile();
        const int before = bm::fromgrid().Rows();
        f.sim->clearRequests();
        f.itemsBeforeBatch = f.sim->state().items.size();
        const double cpu = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();

        (void)bm::postSelected();

        state.PauseTiming();
        sides.batch.push_back(msSince(start));
        sides.batchCpu.push_back(threadCpuMs() - cpu);
        if (!Fixture::allPosted() || bm::fromgrid().Rows() != before + kItems) {
            std::fprintf(stderr, "records added by the batch: %d\n", bm::fromgrid().Rows() - before);
            state.SkipWithError("the batch did not list every item");
            break;
        }
        f.batchRequests = f.sim->requests();
        const QString replayFault = replayBatch(f, sent);
        if (!replayFault.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(replayFault));
            state.SkipWithError("the replay was not answered as the batch was");
            break;
        }
        state.ResumeTiming();
    }
    QObject::disconnect(counting);
    state.counters["requests"] = static_cast<double>(f.batchRequests.size());
}

BENCHMARK(BM_PostBatch)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        using bm::bench::median;
        // A run that stopped with an error has no figure, whatever pairs it timed before.
        if (reporter.timeOf("BM_PostBatch") < 0)
            sides = {};
        const double batch = median(sides.batch);
        const double transfers = median(sides.transfers);
        const auto [batchLow, batchHigh] = std::minmax_element(sides.batch.begin(), sides.batch.end());
        const auto [floorLow, floorHigh] = std::minmax_element(sides.transfers.begin(), sides.transfers.end());
        if (!sides.batch.empty() && sides.batch.size() == sides.transfers.size())
            std::printf("\nbatch %.1f ms (%.1f-%.1f; %.1f ms of the main thread's processor time), its transfers %.1f ms "
                        "(%.1f-%.1f; %.1f ms), each the median of %zu batches\n",
                        batch, *batchLow, *batchHigh, median(sides.batchCpu), transfers, *floorLow, *floorHigh,
                        median(sides.transfersCpu), sides.batch.size());
        bm::bench::goalLine("posting", "posting 200 inventory items / the transfers alone",
                            batch > 0 && transfers > 0 ? batch / transfers : -1.0, 1.5);
        // What one item costs beside its own requests, whatever the size of the folder its record
        // joins (--records): the batch saves the folder once, at its end, through its journal.
        const double item = batch / kItems;
        const double itemTransfers = transfers / kItems;
        std::printf("per item: %.2f ms, its transfers %.2f ms\n", item, itemTransfers);
        bm::bench::goalLine("journal", "batch post, per item / its transfers",
                            item > 0 && itemTransfers > 0 ? item / itemTransfers : -1.0, 1.2);
        // The simulator's threads end while the application still lives.
        if (fixture().sim)
            fixture().sim->stop();
    });
}
