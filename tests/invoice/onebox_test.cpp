#include "recordskit.h"

#include "buyers/sentletters.h"
#include "core/folderstore.h"
#include "core/storekit.h"
#include "core/foldertree.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicetransfer.h"
#include "invoice/ui/invoicecommands.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/ui/showinvoices.h"
#include "platform/desktop.h"
#include "platform/savefile.h"
#include "support/controls.h"
#include "support/filesizelimit.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// One failure, one box: the invoice commands that change the records, started as the seller starts
// them, under a disk that takes nothing, show the one box that says so and nothing after it.
namespace bm::invoice_onebox_test {
namespace {

using test::containing;
using test::FailureGuard;
using test::OneBoxRow;
using test::ScriptedDialogHost;

const std::initializer_list<invoicekit::Cells> kPaid = {
    {{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Invoice #", "1234"}, {"Status", "Payment Received"}},
    {{"Key", "2"}, {"UserID", "ann"}, {"Item #", "102"}, {"Qty", "1"}, {"Invoice #", "1235"}, {"Status", "Payment Received"}},
    {{"Key", "3"}, {"UserID", "bob"}, {"Item #", "103"}, {"Qty", "1"}, {"Invoice #", "1236"}, {"Status", "Payment Received"}},
};

class InvoiceOneBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordskit::freshRecords();
        inittreeview();
        for (const FolderTreeNode& node : statusFolderNodes(brindgrid()))
            windowstate().tree.addNode(node.parentKey, node.key, node.text, QString());
        settings().showinvoicemodal = 0;
        settings().keepsamefolder = false;
    }
    void TearDown() override { unloadinvoiceform(); }

    // "Payment Received" shown and on disk, the rows of `keys` selected.
    static void paidSelected(std::initializer_list<const char*> keys)
    {
        recordskit::showFolder(QStringLiteral("Payment Received"), kPaid);
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        std::vector<int> rows;
        for (const char* key : keys)
            rows.push_back(fromgrid().FindRow(QString::fromUtf8(key), 1, fromgrid().colIndexOf(u"Key")));
        fromgrid().setSelectedRows(rows);
        fromgrid().setRow(rows.back());
    }
    // Each invoice window of a run: a tracking number typed into it (so that it has something to
    // save), then Next.
    static void typeAndGoOn(QTimer& seller)
    {
        recordskit::answerInvoiceWindows(seller, [](invoiceform& form) {
            auto& tracking = test::control<QLineEdit>(form, "Text1");
            form.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            auto& items = test::control<QAbstractItemView>(form, "invoicegrid");
            QTest::mouseClick(items.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
            QTest::mouseClick(&tracking, Qt::LeftButton);
            QTest::keyClicks(&tracking, QStringLiteral("TRK"));
            return "Next";
        });
    }
};

TEST_F(InvoiceOneBox, EachCommandShowsOneBoxWhenTheFolderCannotBeWritten)
{
    const auto fullDisk = [] { return test::failingSaves(SaveStep::Write); };
    const auto saveFails = containing(QString());
    QTimer combiner;
    const std::vector<OneBoxRow> rows = {
        {"Void Invoice", [] { paidSelected({"1"}); },
         [](ScriptedDialogHost& host) {
             recordskit::expectInput(host, QStringLiteral("1234"));
             host.expectMessage("Confirm Void Invoice", "Void Invoice #1234 ?", MsgResult::Yes);
         },
         fullDisk, voidinvoice, "Error Saving Data", saveFails, {}},
        {"Remove Selected Items from Invoice", [] { paidSelected({"1", "2"}); },
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Remove Selected Invoice Items", "Clear Invoice # on Selected Items?",
                                MsgResult::Yes);
         },
         fullDisk, clearinvoicenumbers, "Error Saving Data", saveFails, {}},
        // The disk stays full: the combined invoice does not open after the box to be refused again
        // as it closes (the seller's Close answers a window that opens all the same).
        {"Combine Selected Invoices", [&combiner] {
             paidSelected({"1", "2"});
             recordskit::answerInvoiceWindows(combiner, [](invoiceform&) { return "Close"; });
         },
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Combine Invoices", "Combine Selected Invoices into One Invoice?", MsgResult::Yes);
         },
         fullDisk, combineinvoices, "Error Saving Data", saveFails, {}, /*staysUntilTheEnd=*/true},
        {"Add to Existing Invoice", [] { paidSelected({"3"}); },
         [](ScriptedDialogHost& host) {
             recordskit::expectInput(host, QStringLiteral("1234"));
             host.expectMessage("Confirm Add to Existing Invoice", "Add Selected items to Invoice # 1234 ?",
                                MsgResult::Yes);
         },
         fullDisk, addtoexistinginvoice, "Error Saving Data", saveFails, {}},
        // Nothing on the clipboard: the sale is made by hand. Its record key is the first thing written.
        {"Create Invoice for Non-eBay Sale",
         [] {
             recordskit::showFolder(QStringLiteral("Current & Recent"), {});
             ASSERT_TRUE(savefolder(g().currentfolderkey));
             setClipboardText(QString());
         },
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Create Invoice", "Create Invoice for Non-eBay Sale ?", MsgResult::Yes);
             recordskit::expectInput(host, QStringLiteral("jo@example.com"));
         },
         fullDisk, createnonebayinvoice, "Error Creating NoneBay Invoice", containing(QStringLiteral("Index.dat")), {}},
    };
    for (const OneBoxRow& row : rows)
        test::runOneBoxRow(row);
}

// "Create eBay Invoice" of a sale notice on the clipboard: its record key or the folder cannot be
// written. One box, no row in the folder, and the notice stays on the clipboard to be tried again.
TEST_F(InvoiceOneBox, CreateEbayInvoiceShowsOneBoxForAKeyOrAFolderThatCannotBeWritten)
{
    QFile sample(QStringLiteral(BM_SALE_EMAILS_DIR "/ebay.txt"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QString notice = QString::fromUtf8(sample.readAll());
    const auto pasted = [notice] {
        recordskit::showFolder(QStringLiteral("Current & Recent"), {});
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        setClipboardText(notice);
    };
    const auto confirm = [](ScriptedDialogHost& host) {
        host.expectMessage("Confirm Create eBay Invoice", "Create eBay Invoice for Item #4500123456", MsgResult::Yes);
    };
    const std::vector<OneBoxRow> rows = {
        {"the record key cannot be written", pasted, confirm, [] { return test::failingSaves(SaveStep::Write); },
         createEbayInvoice, "eBay Invoice Failed", containing(QStringLiteral("Index.dat")), {}},
        // A disk that takes the key counter's few bytes and no folder.
        {"the folder cannot be written", pasted, confirm,
         [] { return FailureGuard(std::make_shared<test::FileSizeLimit>(64)); }, createEbayInvoice, "Error Saving Data",
         containing(QStringLiteral("could not be saved")), {}},
    };
    for (const OneBoxRow& row : rows) {
        test::runOneBoxRow(row);
        EXPECT_EQ(fromgrid().Rows(), fromgrid().FixedRows()) << row.name << ": no row shown";
        EXPECT_EQ(storekit::columnTexts(*recordskit::folderOnDisk(QStringLiteral("Current & Recent")), "Item #"),
                  QStringList())
            << row.name << ": no row on disk";
        EXPECT_EQ(clipboardText(), notice) << row.name;
    }
}

// The run's question is the one box of a failed save on Next (a question, so outside the table of
// OK boxes): the save's own box is not shown before it. Answered No, the run goes on, and its end
// saves the invoices on a disk with room again.
TEST_F(InvoiceOneBox, NextOfARunWhoseSaveFailsAsksTheRunsQuestionAlone)
{
    fillinvoicehooks();   // as in the program: a failed save of a folder closes the invoice window
    paidSelected({"1", "3"});
    QTimer seller;
    typeAndGoOn(seller);
    FailureGuard full = std::make_shared<test::FileSizeLimit>(64);
    ScriptedDialogHost host;
    host.expectMessage("Invoices Not Saved", containing("Stop the run of invoices now?"), MsgResult::No)
        .whenShown([&full] { full.reset(); });
    showinvoices();
    full.reset();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(storekit::columnTexts(*recordskit::folderOnDisk(QStringLiteral("Payment Received")), "Tracking #"),
              QStringList({"TRK", "", "TRK"}))
        << "the run's end saved both invoices";
}

// The invoice window's Close over an invoice whose letter went (kept in the journal of letters until
// the rows are written back), on a disk that takes nothing: the folder's box alone, and the letter
// stays in the journal, since its status was not stored.
TEST_F(InvoiceOneBox, CloseOfAnInvoiceWhoseLetterWentIsOneBoxWhenTheFolderCannotBeWritten)
{
    const QStringList keys{QStringLiteral("1"), QStringLiteral("2")};
    const auto opened = [&keys] {
        paidSelected({"1", "2"});
        recordsentletter({QStringLiteral("Item Shipped"), keys, QStringLiteral("ann@example.com"), QStringLiteral("Shipped"),
                          kOwnMailRoute, EffectState::Confirmed, QDateTime(QDate(2024, 3, 5), QTime(10, 12)), false});
        invoiceform& form = getinvoiceform();
        form.initialize();
        for (int r = 1; r < fromgrid().Rows(); ++r) {
            std::optional<Failure> told;
            copyrecordtoinvoicegrid(form.items(), fromgrid(), r, g().currentfolderkey, true, QStringLiteral("test"), told);
            ASSERT_FALSE(told);
        }
        form.activatestuff();
        form.changed = true;
    };
    // The disk stays full after the box: whatever the command writes next meets it too.
    test::runOneBoxRow({"Close", opened, {}, [] { return test::failingSaves(SaveStep::Write); },
                        [] { getinvoiceform().Toolbar1_ButtonClick(QStringLiteral("Close")); }, "Error Saving Data",
                        containing(QString()), {}, /*staysUntilTheEnd=*/true});
    EXPECT_TRUE(findsentletter(QStringLiteral("Item Shipped"), keys)) << "the letter's status was not stored";
}

// The window's look-ups and its transfers of records into an invoice, each under the failure its
// step can meet: the postal service's tracking page out of reach; a shown folder without one of the
// record columns, from which no record can be put into an invoice.
TEST_F(InvoiceOneBox, EachLookUpAndTransferShowsOneBox)
{
    const auto nothingMore = [] { return FailureGuard(); };
    QTimer seller;
    const std::vector<OneBoxRow> rows = {
        {"Track Package by its caption, the postal service out of reach",
         [] {
             setPostalSiteForTests(QStringLiteral("http://127.0.0.1:1"));
             invoiceform& form = getinvoiceform();
             form.initialize();
             invoicekit::putDemoBuyer(form.items());
             form.activatestuff();
             form.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
             test::control<QLineEdit>(form, "Text1").setText(QStringLiteral("1Z999AA10123456784"));
         },
         {}, nothingMore,
         [] {
             auto& caption = test::control<QLabel>(getinvoiceform(), "Label8");
             QTest::mouseDClick(&caption, Qt::LeftButton, {}, caption.rect().center());
         },
         "USPS Tracking", containing(QStringLiteral("The tracking page of 1Z999AA10123456784 could not be read")), {}},
        // Two invoices, the first of two records: each record's transfer meets the same lack.
        {"Show Invoices over a folder without a record column",
         [&seller] {
             paidSelected({"1", "2", "3"});
             fromgrid().setText(fromgrid().FindRow(QStringLiteral("2"), 1, fromgrid().colIndexOf(u"Key")),
                                col::InvoiceNumber, QStringLiteral("1234"));
             fromgrid().removeCol(fromgrid().ColIndex(col::TrackingNumber));
             recordskit::answerInvoiceWindows(seller, [](invoiceform&) { return "Next"; });
         },
         {}, nothingMore, showinvoices, "Error Transfering Data to Invoice Grid",
         containing(QStringLiteral("The folder has no column \"Tracking #\"")), {}},
    };
    for (const OneBoxRow& row : rows) {
        test::runOneBoxRow(row);
        seller.stop();
        setPostalSiteForTests(QString());
        unloadinvoiceform();
    }
}

} // namespace
} // namespace bm::invoice_onebox_test
