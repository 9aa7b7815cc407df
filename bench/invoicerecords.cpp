// Invoicing 1,000 selected records of 300 buyers in a 100,000-record folder: every invoice opened
// in the invoice window, given a new status and left with Next, its rows written back, and the
// records moved to the folder of their new status when the run ends. Against what the seller must
// wait for at the least: each Next's changed rows (the invoice's records) put on the disk by one
// synced append, then the one paint of the invoice window every Next ends with (the next invoice
// shown: the window's cost, not the save's, and a floor without it set a wait that must paint
// against work that paints nothing; any other paint a Next makes counts against it), and the moved
// records put on the disk by one more append.
// The application folder is made as a start makes it (makefolders: the buyer files' folders among
// them), and each buyer has an address on file, so that each Next reads the buyer files a seller's does.

#include "benchsetup.h"

#include "buyers/buyerfiles.h"
#include "core/appfolders.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/ui/openinvoice.h"
#include "invoice/ui/showinvoices.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <benchmark/benchmark.h>

namespace {

using bm::bench::kRecords;
constexpr int kInvoiced = 1000;
constexpr int kBuyers = 300;

const QString kSource = QStringLiteral("ST-Congratulations Sent");
const QString kTarget = QStringLiteral("ST-Payment Received");

struct Fixture {
    QTemporaryDir dir;
    QString pristine;
    std::vector<int> selected;
    std::vector<std::vector<int>> invoices; // the selected rows of each invoice, in the run's order

    Fixture()
    {
        bm::bench::standInMainWindow();
        bm::bench::useAppFolder(dir.path());
        bm::makefolders();
        bm::Grid& table = bm::brindgrid();
        table.setRows(0);
        table.setCols(4);
        for (const QStringList& row : bm::defaultStatusTableRows())
            table.AddItem(row);
        pristine = dir.path() + QStringLiteral("/source.pristine");
        bm::Grid grid;
        bm::bench::fillBenchFolder(grid, kRecords, 1);
        // Every hundredth record is a sale to invoice, the buyers' sales side by side in threes and
        // fours, without an invoice number yet.
        const int every = kRecords / kInvoiced;
        for (int i = 0; i < kInvoiced; ++i) {
            const int row = 1 + i * every;
            grid.setText(row, QStringLiteral("UserID"), QStringLiteral("buyer%1").arg(i * kBuyers / kInvoiced));
            grid.setText(row, QStringLiteral("Invoice #"), QString());
            grid.setText(row, QStringLiteral("Status"), QStringLiteral("Congratulations Sent"));
            grid.setText(row, QStringLiteral("Qty"), QStringLiteral("1"));
            selected.push_back(row);
            if (i == 0 || (i * kBuyers / kInvoiced) != ((i - 1) * kBuyers / kInvoiced))
                invoices.emplace_back();
            invoices.back().push_back(row);
        }
        bm::saveTableFile(pristine, grid);
        std::vector<bm::BuyerTexts> buyers;
        for (int b = 0; b < kBuyers; ++b) {
            buyers.push_back({QStringLiteral("buyer%1").arg(b),
                              QStringLiteral("Buyer %1\r\n%1 Main Street\r\nSpringfield, IL 62704").arg(b), QString()});
        }
        bm::storebuyertexts(buyers);
    }
};

// The shown folder's file put back as it was before any run, with nothing of an earlier run in
// the change journal: a run's journaled saves and moves extend a file of the same bytes, and would
// be taken for changes of this one.
void restoreSource(const Fixture& f)
{
    bm::resetFolderJournal();
    QFile::remove(bm::folderJournalPath());
    bm::bench::restoreFolderFile(f.pristine, kSource);
}

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The floor: for each invoice a synced append of its records' rows, as its Next must at the least
// put them on the disk, and the one paint of the invoice window (showing the run's first invoice)
// that every Next ends with; then one append of every record moved.
void BM_SyncedAppendsOfChangedRows(benchmark::State& state)
{
    Fixture& f = fixture();
    bm::UnattendedDialogHost host([](bm::MsgButtons) { return bm::MsgResult::Ok; });
    bm::DialogHost* previous = bm::installDialogHost(&host);
    restoreSource(f);
    bm::g().currentfolderkey = kSource;
    bm::loadfolder(kSource);
    const bm::Grid& grid = bm::fromgrid();
    const auto rowsOf = [&grid](const std::vector<int>& rows) {
        QByteArray bytes;
        for (int r : rows)
            bytes += "R\t" + QByteArray::number(r) + '\t' + QByteArray(grid.packedRow(r).data(), grid.packedRow(r).size()) + '\n';
        return bytes;
    };
    const QString path = f.dir.path() + QStringLiteral("/floor.journal");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        bm::invoiceform& form = bm::getinvoiceform();
        form.initialize();
        for (int row : f.invoices.front())
            bm::transfertoinvoicegrid(row);
        form.activatestuff();
        form.show();
        if (!bm::bench::untilPainted(&form)) {
            state.SkipWithError("the invoice window was not painted");
            break;
        }
        state.ResumeTiming();
        bool painted = true;
        {
            bm::AppendFile file(path);
            for (const std::vector<int>& invoice : f.invoices) {
                const QByteArray bytes = rowsOf(invoice);
                file.append(bytes.constData(), bytes.size());
                painted = bm::bench::untilPainted(&form) && painted;
            }
            const QByteArray moved = rowsOf(f.selected);
            file.append(moved.constData(), moved.size());
        }
        state.PauseTiming();
        form.changed = false;
        bm::unloadinvoiceform();
        if (!painted) {
            state.SkipWithError("the invoice window was not painted after an append");
            break;
        }
        state.ResumeTiming();
    }
    bm::installDialogHost(previous);
}

void BM_InvoiceThousandRecords(benchmark::State& state)
{
    Fixture& f = fixture();
    bm::UnattendedDialogHost host([](bm::MsgButtons) { return bm::MsgResult::Ok; });
    bm::DialogHost* previous = bm::installDialogHost(&host);
    bm::fillinvoicerecordshooks();
    bm::settings().showinvoicemodal = 0;
    bm::settings().keepsamefolder = false;
    // The seller: each invoice paid, then Next.
    QTimer seller;
    seller.setInterval(0);
    int invoices = 0;
    QObject::connect(&seller, &QTimer::timeout, [&invoices] {
        if (!bm::invoiceformloaded())
            return;
        bm::invoiceform& form = bm::getinvoiceform();
        if (!form.isVisible() || bm::invoiceg().invoicedone || bm::g().dialogcancelled)
            return;
        form.findChild<QComboBox*>(QStringLiteral("Combo3"))->setEditText(QStringLiteral("Payment Received"));
        form.changed = true;
        for (QAction* action : form.findChild<QToolBar*>(QStringLiteral("Toolbar1"))->actions()) {
            if (action->objectName() == QLatin1String("Next"))
                action->trigger();
        }
        ++invoices;
    });
    for (auto _ : state) {
        state.PauseTiming();
        restoreSource(f);
        QFile::remove(bm::storedfolderfile(kTarget));
        bm::g().currentfolderkey = kSource;
        bm::loadfolder(kSource);
        bm::fromgrid().setSelectedRows(f.selected);
        invoices = 0;
        seller.start();
        state.ResumeTiming();

        bm::showinvoices();

        state.PauseTiming();
        seller.stop();
        if (invoices != kBuyers || bm::fromgrid().Rows() != kRecords + 1 - kInvoiced) {
            state.SkipWithError("not every invoice was opened, written back and moved");
            break;
        }
        state.ResumeTiming();
    }
    bm::installDialogHost(previous);
}

BENCHMARK(BM_SyncedAppendsOfChangedRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InvoiceThousandRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bm::bench::runWithoutWindow(argc, argv, [](const bm::bench::RecordingReporter& reporter) {
        // One Next against a synced append of its changed rows is "goal journal" of bench_changejournal.
        bm::bench::goalLine(8, "invoicing 1,000 records of 300 buyers, Next by Next / a synced append of each Next's rows",
                            reporter.ratio("BM_InvoiceThousandRecords", "BM_SyncedAppendsOfChangedRows"), 1.5);
    });
}
