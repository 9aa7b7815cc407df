// An import of network data: 10,000 records of another copy appended to "Current & Recent", which
// holds the folder size (100,000 by default). Against a load and a synced save of that folder, the
// one folder the import touches (the automatic transfer is off). The file's buyer texts are blank:
// the buyer files are no folder, and their cost is the buyers' own.

#include "benchsetup.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "netexchange/networkexchange.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

using bm::bench::kRecords;

const QString kCurrent = QStringLiteral("ST-Current & Recent");
constexpr int kImported = 10000;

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
    QString network;

    Fixture()
    {
        bm::bench::standInMainWindow();
        bm::bench::useAppFolder(dir.path(), {"Data", "Config"});
        bm::g().currentfolderkey = kCurrent;
        bm::settings().networksetupdone = 1;
        bm::settings().networkautotransfer = 0;
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, 1, 20240315u);
        pristine = dir.path() + QStringLiteral("/current.pristine");
        bm::saveTableFile(pristine, grid);
        bm::Grid net;
        bm::bench::fillBenchFolder(net, kImported, kRecords + 1, 20240316u);
        bm::Grid file;
        bm::writeDefaultKeyRow(file);
        for (int r = 1; r < net.Rows(); ++r) {
            QStringList cells;
            for (const QString& key : bm::SaleRecordKeys())
                cells << (key == QLatin1String("AR") || key == QLatin1String("UNR") ? QString() : net.text(r, key));
            file.AddItem(cells);
        }
        network = dir.path() + QStringLiteral("/Network.dat");
        bm::saveTableFile(network, file);
    }

    // "Current & Recent" as the seller has it, shown, and no file imported before.
    void restore() const
    {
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

void BM_ImportNetworkData(benchmark::State& state)
{
    Fixture& f = fixture();
    ImportAnswers answers(f.network);
    bm::DialogHost* previous = bm::installDialogHost(&answers);
    for (auto _ : state) {
        state.PauseTiming();
        f.restore();
        state.ResumeTiming();

        bm::importnetworkdata();

        state.PauseTiming();
        if (bm::fromgrid().Rows() - 1 != kRecords + kImported) {
            state.SkipWithError("not every record was imported");
            break;
        }
        state.ResumeTiming();
    }
    bm::installDialogHost(previous);
}

BENCHMARK(BM_LoadAndSyncedSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportNetworkData)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        const std::string what = "import of " + std::to_string(kImported) + " network records into "
                                 + std::to_string(kRecords) + " / load + synced save of the folder";
        bm::bench::goalLine("netimport", what.c_str(), reporter.ratio("BM_ImportNetworkData", "BM_LoadAndSyncedSave"),
                            2.0);
    });
}
