#include "recordskit.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/storekit.h"
#include "core/storetransaction.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/saleemails.h"
#include "invoice/ui/invoicecommands.h"
#include "invoice/ui/showinvoices.h"
#include "platform/desktop.h"
#include "platform/tablefile.h"
#include "support/scripteddialoghost.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <unistd.h>

// A sale e-mail pasted with F12 and the program killed at random moments of the paste: after the
// next start the sale is in "Current & Recent" once, or, never shown as added, not at all.
namespace bm::pastedsalekilled_test {
namespace {

using storekit::columnTexts;
using test::ScriptedDialogHost;

const QString kItem = QStringLiteral("4500123456");

QString sample()
{
    QFile file(QStringLiteral(BM_SALE_EMAILS_DIR "/ebay.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

class PastedSaleKilled : public ::testing::Test
{
protected:
    const QString current = QStringLiteral("ST-Current & Recent");
    QByteArray oldCurrent;
    QString shownMark; // made by the child once the folder's views could show the sale

    void SetUp() override
    {
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        Grid folder;
        writeDefaultKeyRow(folder);
        for (const char* key : {"1", "2", "3"})
            storekit::addRecord(folder, {{"Key", key}, {"UserID", "ann"}, {"Item #", key}, {"Qty", "1"}});
        saveTableFile(folderfilepath(current), folder);
        oldCurrent = storekit::fileBytes(folderfilepath(current));
        shownMark = g().apppath + QStringLiteral("/../sale-shown");
        ASSERT_NO_FATAL_FAILURE(restart());
    }
    void TearDown() override { setFolderJournalProbe({}); }

    static void restart()
    {
        ASSERT_EQ(storekit::restartProgram(), StartupResult::Ready);
        // The key row is the shown grid's fixed row, as the main window sets it up.
        fromgrid().setFixedRows(1);
        fillinvoicehooks();
        fillinvoicerecordshooks();
        settings().showinvoicemodal = 0;
    }

    // In the child: the seller pastes the sale with F12. A byte goes to `steps` as each step of a
    // save begins; the mark is made as soon as the folder tells its views of a row with the sale.
    void pasteInChild(int steps) const
    {
        storekit::tellEveryStep(steps);
        const QString mark = shownMark;
        const auto seen = [mark] {
            if (fromgrid().FindRow(kItem, 1, fromgrid().colIndexOf(u"Item #")) > 0)
                storekit::writeBytes(mark, "shown");
        };
        QObject::connect(&fromgrid(), &QAbstractItemModel::rowsInserted, seen);
        QObject::connect(&fromgrid(), &QAbstractItemModel::modelReset, seen);
        QObject::connect(&fromgrid(), &QAbstractItemModel::layoutChanged, seen);
        QObject::connect(&fromgrid(), &QAbstractItemModel::dataChanged, seen);
        setClipboardText(sample());
        ScriptedDialogHost host;
        host.expectMessage("Confirm Create eBay Invoice", "Create eBay Invoice for Item #4500123456", MsgResult::Yes);
        createEbayInvoice();
        _exit(0);
    }

    // Back to the folder before the paste, with nothing of the killed run left.
    void putBack() const
    {
        const QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& name : data.entryList({QStringLiteral("*.txn-*"), QStringLiteral("*.journal*"),
                                                   QStringLiteral("folders.changes*")},
                                                  QDir::Files))
            QFile::remove(data.filePath(name));
        QFile::remove(folderfilepath(current));
        storekit::writeBytes(folderfilepath(current), oldCurrent);
        QFile::remove(shownMark);
    }
};

TEST_F(PastedSaleKilled, AtRandomMomentsTheSaleIsThereOnceOrWasNeverShownAsAdded)
{
    // A forked child shares the parent's connection to a window system: it must have none.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    int shown = 0;
    int kept = 0;
    storekit::forRandomKills(20261214, 12, 3000, [&](int wait, int delay) {
        ASSERT_TRUE(storekit::runKilledChild([this](int steps) { pasteInChild(steps); }, wait, delay))
            << "the child failed or hung";
        const bool wasShown = QFile::exists(shownMark);
        ASSERT_NO_FATAL_FAILURE(restart());
        const QStringList items = columnTexts(fromgrid(), "Item #");
        const qsizetype sales = items.count(kItem);
        EXPECT_LE(sales, 1);
        if (wasShown) {
            EXPECT_EQ(sales, 1) << "shown as added, then lost";
        }
        for (const char* key : {"1", "2", "3"})
            EXPECT_EQ(items.count(QLatin1String(key)), 1);
        shown += wasShown ? 1 : 0;
        kept += sales;
        putBack();
        ASSERT_NO_FATAL_FAILURE(restart());
    }, 100);
    // The kills fall on both sides of the moment the sale is saved.
    EXPECT_GT(shown, 0);
    EXPECT_LT(kept, 100);
}

// The folder cannot be written (the disk is full): the seller is told, the folder's views never
// showed the sale, the folder file is as it was, and the e-mail stays on the clipboard for a retry.
TEST_F(PastedSaleKilled, ASaleWhoseFolderCannotBeWrittenIsNeverShownAndStaysOnTheClipboard)
{
    bool shown = false;
    const auto seen = [&shown] { shown = shown || fromgrid().FindRow(kItem, 1, fromgrid().colIndexOf(u"Item #")) > 0; };
    QObject::connect(&fromgrid(), &QAbstractItemModel::rowsInserted, seen);
    QObject::connect(&fromgrid(), &QAbstractItemModel::layoutChanged, seen);
    QObject::connect(&fromgrid(), &QAbstractItemModel::dataChanged, seen);
    const QByteArray before = storekit::fileBytes(folderfilepath(current));
    setClipboardText(sample());
    setCommitProbe([](CommitStep step, int) {
        if (step == CommitStep::Switch)
            throw TableFileError(TableFileError::Kind::Unwritable, QStringLiteral("Current_&_Recent.dat"),
                                 QStringLiteral("the disk is full"));
    });
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Create eBay Invoice", "Create eBay Invoice for Item #4500123456", MsgResult::Yes);
        host.expectMessage("Error Saving Data", test::containing("the disk is full"), MsgResult::Ok);
        createEbayInvoice();
    }
    setCommitProbe({});
    QObject::disconnect(&fromgrid(), nullptr, nullptr, nullptr);
    EXPECT_FALSE(shown) << "the views showed a sale that was not saved";
    EXPECT_EQ(columnTexts(fromgrid(), "Item #").count(kItem), 0);
    EXPECT_EQ(storekit::fileBytes(folderfilepath(current)), before);
    EXPECT_EQ(clipboardText(), sample());
}

} // namespace
} // namespace bm::pastedsalekilled_test
