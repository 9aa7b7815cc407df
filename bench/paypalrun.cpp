// The PayPal processing run: 1,000 item-number payments applied over a seller of 100,000 records in
// ten folders (the paid records gathered in "Paid via PayPal"), against a load and a save of every
// one of those folders.

#include "benchsetup.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "paypal/paymentdetails.h"
#include "paypal/paymentjournal.h"
#include "paypal/paymentrun.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bm::bench::kRecords;
constexpr int kFolders = 10;
constexpr int kPayments = 1000;

struct Fixture {
    std::unique_ptr<bm::bench::BenchSeller> seller;
    QStringList pristine;
    QStringList keys;
    bm::Grid details;

    Fixture()
    {
        bm::bench::standInMainWindow();
        seller = std::make_unique<bm::bench::BenchSeller>(std::vector<int>{kRecords / kFolders});
        bm::brindgrid().LoadGrid(bm::statustablepath());
        bm::brindgrid().AddItem({QString(), QStringLiteral("Paid via PayPal"), QString(), QStringLiteral("paid")});
        keys.append(QStringLiteral("ST-Current & Recent"));
        for (int r = 0; r < bm::brindgrid().Rows() - 1; ++r)
            keys.append(QStringLiteral("ST-") + bm::brindgrid().TextMatrix(r, 1));
        bm::setupdetailsgrid(details);
        // The payments: records of the four searched folders, each a sale not paid yet, paid by item
        // number by its buyer.
        const QStringList searched{QStringLiteral("ST-Current & Recent"), QStringLiteral("ST-Congratulations Sent"),
                                   QStringLiteral("ST-Address Requested"), QStringLiteral("ST-Not Paid!")};
        for (qsizetype f = 0; f < seller->files.size(); ++f) {
            bm::Grid grid;
            grid.LoadGrid(seller->files[f]);
            grid.setColKeysFromRow0();
            if (searched.contains(keys[f])) {
                const int step = std::max(1, (grid.Rows() - 1) / (kPayments / 4));
                for (int r = 1, n = 0; r < grid.Rows() && n < kPayments / 4; r += step, ++n) {
                    grid.setText(r, bm::col::StatusHistory, QString());
                    grid.setText(r, bm::col::ES, QStringLiteral("3"));
                    const int d = bm::appenddetailrow(details);
                    details.setText(d, bm::detailcol::REF, QStringLiteral("REF%1-%2").arg(f).arg(r));
                    details.setText(d, bm::detailcol::Status, QStringLiteral("Completed"));
                    details.setText(d, bm::detailcol::ItemNumber, grid.text(r, bm::col::ItemNumber));
                    details.setText(d, bm::detailcol::UserID, grid.text(r, bm::col::UserID));
                    details.setText(d, bm::detailcol::Price, grid.text(r, bm::col::CurrentBid));
                    details.setText(d, bm::detailcol::Qty, grid.text(r, bm::col::Qty));
                    details.setText(d, bm::detailcol::Amount, QStringLiteral("99999.00"));
                    details.setText(d, bm::detailcol::Date, QStringLiteral("Dec-10-2026"));
                }
            }
            pristine.append(seller->files[f] + QStringLiteral(".pristine"));
            grid.SaveGrid(pristine.last());
        }
        std::printf("payments: %d\n", details.Rows() - 1);
    }

    // Every folder as generated, with nothing of the run before waiting in the change journal: its
    // changes are written into their files first (so the journal goes), as the program's checkpoint
    // at idle would between two runs, and those files then replaced.
    void restoreFiles() const
    {
        bm::checkpointFolderFiles();
        for (qsizetype f = 0; f < pristine.size(); ++f)
            bm::bench::restoreFolderFile(pristine[f], keys[f]);
        QFile::remove(bm::folderfilepath(QStringLiteral("ST-Paid via PayPal")));
        QFile::remove(bm::appliedpaymentspath());
        QFile::remove(bm::paymentjournalpath());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Every folder loaded and saved once, as the program loads and saves them.
void BM_LoadSaveFolders(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.restoreFiles();
        state.ResumeTiming();
        for (const QString& key : f.keys) {
            bm::g().currentfolderkey = key;
            bm::loadfolder(key);
            bm::savefolder(key);
        }
    }
}

void BM_ProcessPayments(benchmark::State& state)
{
    Fixture& f = fixture();
    bm::bench::TellingDialogHost quiet([](bm::MsgButtons) { return bm::MsgResult::Ok; });
    bm::DialogHost* previous = bm::installDialogHost(&quiet);
    bm::settings().keepsamefolder = false;
    for (auto _ : state) {
        state.PauseTiming();
        f.restoreFiles();
        bm::g().currentfolderkey = QStringLiteral("ST-Current & Recent");
        bm::loadfolder(bm::g().currentfolderkey);
        bm::Grid details;
        bm::setupdetailsgrid(details);
        details.setRows(f.details.Rows());
        for (int r = 1; r < f.details.Rows(); ++r)
            details.setPackedRow(r, f.details.packedRow(r));
        bm::Grid combines;
        bm::Grid unprocessed;
        unprocessed.setCols(4);
        unprocessed.setRows(1);
        int c = 0;
        for (const char* key : {"Payment Status", "Date of Payment", "Payment Amount", "REF"})
            unprocessed.setColKey(c++, QLatin1String(key));
        state.ResumeTiming();

        const bm::ProcessOutcome outcome =
            bm::processpayments(details, combines, unprocessed, [](const QString&) {},
                                // No window to ask: a first invoice number asked for is not given.
                                [](std::int64_t, const std::optional<bm::Failure>&) { return std::optional<std::int32_t>(); });

        state.PauseTiming();
        if (outcome.ending != bm::ProcessOutcome::Ending::Done || outcome.applied < kPayments / 2) {
            QString said;
            for (const bm::Failure& told : outcome.told)
                said += told.title + QStringLiteral(": ") + told.shownText() + QLatin1Char(' ');
            const QString why = QStringLiteral("the run applied %1 payments: %2(last box: %3)")
                                    .arg(outcome.applied)
                                    .arg(said, quiet.lastMessage());
            state.SkipWithError(why.toUtf8().constData());
            break;
        }
        state.ResumeTiming();
    }
    bm::installDialogHost(previous);
    // Nothing of these runs is left in the journal for the next program that uses this folder.
    bm::checkpointFolderFiles();
}

BENCHMARK(BM_LoadSaveFolders)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProcessPayments)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        bm::bench::goalLine("paypal", "processing run of 1,000 payments over ten folders / load+save of them",
                            reporter.ratio("BM_ProcessPayments", "BM_LoadSaveFolders"), 3.0);
    });
}
