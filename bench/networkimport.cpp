// An import of network data: 10,000 records of another copy appended to "Current & Recent", which
// holds the folder size (100,000 by default). Against a load and a synced save of that folder, the
// one folder the import touches with the automatic transfer off. With it on, a third of the records
// stay and a third each go on to "Payment Received" and "Item Shipped" (each a quarter of the folder
// size), against a load and a synced save of the three folders. The file's buyer texts are blank:
// the buyer files are no folder, and their cost is the buyers' own.

#include "benchsetup.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "netexchange/networkexchange.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// The seller's answers to the import's questions: yes, also to a file imported before.
const bm::NetworkImportAsker kAnswerYes{[](int) { return true; }, [](const QString&, int) { return true; }};

using bm::bench::kRecords;

const QString kCurrent = QStringLiteral("ST-Current & Recent");
constexpr int kImported = 10000;
// The folders the transfer fills, and the statuses of the file's records in turn ("" stays).
const QString kTargets[] = {QStringLiteral("ST-Payment Received"), QStringLiteral("ST-Item Shipped")};
const QString kStatuses[] = {QString(), QStringLiteral("payment received"), QStringLiteral("Item Shipped")};

// The seller's answers: the file chosen, Yes to every question.
class ImportAnswers final : public bm::DialogHost
{
public:
    explicit ImportAnswers(QString file) : m_file(std::move(file)) {}
    bm::MsgResult message(const QString&, const QString&, bm::MsgButtons buttons, bm::MsgIcon, int) override
    {
        return buttons == bm::MsgButtons::OkOnly ? bm::MsgResult::Ok : bm::MsgResult::Yes;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&) override { return m_file; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    std::optional<QColor> color(const QColor&, const QString&) override { return std::nullopt; }
    std::optional<QFont> font(const QFont&, const QString&) override { return std::nullopt; }
    int exec(QDialog&) override { return QDialog::Rejected; }

private:
    QString m_file;
};

struct Fixture {
    QTemporaryDir dir;
    QString pristine;
    QString targetPristine[2];
    QString network;

    Fixture()
    {
        bm::bench::standInMainWindow();
        bm::bench::useAppFolder(dir.path(), {"Data", "Config"});
        bm::g().currentfolderkey = kCurrent;
        bm::settings().networksetupdone = 1;
        bm::settings().networkautotransfer = 0;
        bm::settings().keepsamefolder = false;
        // The status table the transfer looks the folders up in: the default one.
        bm::Grid& table = bm::brindgrid();
        table.setCols(static_cast<int>(bm::defaultStatusTableRows().front().size()));
        table.setRows(0);
        for (const QStringList& row : bm::defaultStatusTableRows())
            table.AddItem(row);
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, 1, 20240315u);
        pristine = dir.path() + QStringLiteral("/current.pristine");
        bm::saveTableFile(pristine, grid);
        const int targetSize = std::max(1, kRecords / 4);
        for (int t = 0; t < 2; ++t) {
            bm::Grid target;
            bm::bench::fillBenchFolder(target, targetSize, 2 * kRecords + t * targetSize + 1, 20240317u + t);
            targetPristine[t] = dir.path() + QStringLiteral("/target%1.pristine").arg(t);
            bm::saveTableFile(targetPristine[t], target);
        }
        bm::Grid net;
        bm::bench::fillBenchFolder(net, kImported, kRecords + 1, 20240316u);
        bm::Grid file;
        bm::writeDefaultKeyRow(file);
        for (int r = 1; r < net.Rows(); ++r) {
            QStringList cells;
            for (const QString& key : bm::SaleRecordKeys()) {
                if (key == QLatin1String("AR") || key == QLatin1String("UNR"))
                    cells << QString();
                else if (key == QLatin1String("Status"))
                    cells << kStatuses[r % 3];
                else
                    cells << net.text(r, key);
            }
            file.AddItem(cells);
        }
        network = dir.path() + QStringLiteral("/Network.dat");
        bm::saveTableFile(network, file);
    }

    // "Current & Recent" as the seller has it, shown, the transfer's folders as they were, and no
    // file imported before.
    void restore(bool transfer) const
    {
        bm::settings().networkautotransfer = transfer ? 1 : 0;
        for (int t = 0; t < 2; ++t)
            bm::bench::restoreFolderFile(targetPristine[t], kTargets[t]);
        bm::bench::reloadPristineFolder(pristine, kCurrent);
        QFile::remove(bm::networkimportspath());
        ::sync();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The floor: the folder read into a grid and written back, synced, as a save of it must last.
void BM_LoadAndSyncedSave(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString out = f.dir.path() + QStringLiteral("/loadsave.out");
    for (auto _ : state)
        bm::bench::loadAndSaveFolderFile(f.pristine, out);
}

// The floor with the transfer: the three folders it touches, each read and written back, synced.
void BM_LoadAndSyncedSaveOfThree(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString out = f.dir.path() + QStringLiteral("/loadsave.out");
    for (auto _ : state) {
        bm::bench::loadAndSaveFolderFile(f.pristine, out);
        for (const QString& target : f.targetPristine)
            bm::bench::loadAndSaveFolderFile(target, out);
    }
}

int recordsIn(const QString& folderKey)
{
    bm::Grid grid;
    grid.LoadGrid(bm::folderfilepath(folderKey));
    return grid.Rows() - 1;
}

void importRuns(benchmark::State& state, bool transfer)
{
    Fixture& f = fixture();
    ImportAnswers answers(f.network);
    bm::DialogHost* previous = bm::installDialogHost(&answers);
    const int staying = transfer ? kImported / 3 : kImported;
    for (auto _ : state) {
        state.PauseTiming();
        f.restore(transfer);
        state.ResumeTiming();

        bm::importnetworkdata(f.network, kAnswerYes);

        state.PauseTiming();
        const int moved = transfer ? recordsIn(kTargets[0]) + recordsIn(kTargets[1]) - 2 * (kRecords / 4) : 0;
        if (bm::fromgrid().Rows() - 1 != kRecords + staying || moved != kImported - staying) {
            state.SkipWithError("not every record was imported to its folder");
            break;
        }
        state.ResumeTiming();
    }
    bm::installDialogHost(previous);
}

void BM_ImportNetworkData(benchmark::State& state)
{
    importRuns(state, false);
}

void BM_ImportNetworkDataWithTransfer(benchmark::State& state)
{
    importRuns(state, true);
}

BENCHMARK(BM_LoadAndSyncedSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportNetworkData)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadAndSyncedSaveOfThree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportNetworkDataWithTransfer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        const std::string what = "import of " + std::to_string(kImported) + " network records into "
                                 + std::to_string(kRecords) + " / load + synced save of the folder";
        bm::bench::goalLine("netimport", what.c_str(), reporter.ratio("BM_ImportNetworkData", "BM_LoadAndSyncedSave"),
                            2.0);
        const std::string moved = "import of " + std::to_string(kImported) + " network records into "
                                  + std::to_string(kRecords) + ", two thirds moved on to two folders of "
                                  + std::to_string(kRecords / 4) + " / load + synced save of the three folders";
        bm::bench::goalLine("netimport", moved.c_str(),
                            reporter.ratio("BM_ImportNetworkDataWithTransfer", "BM_LoadAndSyncedSaveOfThree"), 2.0);
    });
}
