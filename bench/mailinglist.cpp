// The mailing list built from a seller's folders (kRecords records in ten folders, half as many
// distinct buyers as records) against loading every folder once with the record store's own load.
// Each update starts from no list file, so every buyer is new to it.

#include "benchsetup.h"

#include "buyers/mailinglist.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "platform/desktop.h"
#include "platform/tablefile.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using bm::bench::kRecords;

// The seller's folders with the buyers' addresses made distinct: record i of the whole store buys
// as buyer i mod (kRecords / 2).
struct MailingSeller {
    bm::bench::BenchSeller seller{{kRecords * 4 / 10, kRecords * 2 / 10, kRecords * 2 / 10, kRecords * 2 / 70}};
    QStringList keys;

    MailingSeller()
    {
        const int buyers = std::max(1, kRecords / 2);
        int n = 0;
        for (const QString& file : seller.files) {
            bm::Grid grid;
            grid.LoadGrid(file);
            grid.setColKeysFromRow0();
            const int email = grid.colIndexOf(bm::col::Email);
            for (int row = 1; row < grid.Rows(); ++row)
                grid.setTextMatrix(row, email, QStringLiteral("buyer_%1@example.com").arg(n++ % buyers));
            grid.SaveGrid(file);
        }
        bm::FolderTreeModel& tree = bm::windowstate().tree;
        tree.addNode({}, QStringLiteral("Auction Data"), QStringLiteral("Auction Data"));
        // The folders as the seller's status table names them, in the order their files were made.
        keys << QStringLiteral("ST-Current & Recent");
        for (const QStringList& row : bm::defaultStatusTableRows())
            keys << QStringLiteral("ST-") + row[1];
        for (const char* status : {"Awaiting Pickup", "Refund Sent", "On Hold"})
            keys << QStringLiteral("ST-") + QLatin1String(status);
        keys = keys.mid(0, seller.files.size());
        for (const QString& key : keys)
            tree.addNode(QStringLiteral("Auction Data"), key, key.mid(3));
        bm::g().currentfolderkey = keys.front();
        bm::bench::standInMainWindow();
        bm::loadfolder(keys.front());
        bm::setUrlOpener([](const QUrl&) { return true; });
        // Both sides measured warm: a first load faults in fresh memory the update, which runs
        // after it, would not pay for.
        for (const QString& key : keys)
            bm::loadtogrid(key);
        bm::togrid().setRows(1);
    }
};

MailingSeller& seller()
{
    static MailingSeller s;
    return s;
}

void BM_LoadEveryFolder(benchmark::State& state)
{
    seller();
    for (auto _ : state) {
        for (const QString& key : bm::statusfoldernodekeys()) {
            if (!bm::loadtogrid(key))
                state.SkipWithError("a folder did not load");
        }
        bm::togrid().setRows(1);
    }
}

int listed = 0;

void BM_UpdateMailingList(benchmark::State& state)
{
    seller();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(bm::mailinglistpath());
        state.ResumeTiming();
        bm::createmailinglist();
    }
    listed = static_cast<int>(bm::readmailinglist(bm::mailinglistpath()).addresses().size());
}

BENCHMARK(BM_LoadEveryFolder)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UpdateMailingList)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        std::printf("mailing list: %d addresses from %d records\n", listed, kRecords);
        bm::bench::goalLine(1, "mailing list update / loading every folder once",
                            reporter.ratio("BM_UpdateMailingList", "BM_LoadEveryFolder"), 2.0);
    });
}
