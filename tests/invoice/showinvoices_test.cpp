#include "recordskit.h"

#include "core/settings.h"
#include "invoice/congratulated.h"
#include "invoice/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicerows.h"
#include "platform/eventloop.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace bm::showinvoices_test {
namespace {

using invoicekit::Cells;
using recordskit::keysOf;
using test::ScriptedDialogHost;

// The seller selects rows of the shown folder, chooses Invoice, and leaves each invoice the window
// waits on with a click on one of its buttons.
class OpenInvoices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordskit::freshRecords();
        settings().showinvoicemodal = 0;
        settings().keepsamefolder = false;
    }
    void TearDown() override { unloadinvoiceform(); }

    static int rowOf(const char* key)
    {
        return fromgrid().FindRow(QString::fromUtf8(key), 1, fromgrid().colIndexOf(u"Key"));
    }
    // The keys of the invoices the window waited on, in turn. `leave` names the button that ends
    // the turn (by default Next); `act` runs on the window before it.
    std::vector<QStringList> invoice(const std::vector<const char*>& keys,
                                     std::function<const char*(invoiceform&, int turn)> leave = {})
    {
        std::vector<int> rows;
        for (const char* key : keys)
            rows.push_back(rowOf(key));
        fromgrid().setSelectedRows(rows);
        std::vector<QStringList> waitedOn;
        QTimer seller;
        recordskit::answerInvoiceWindows(seller, [&](invoiceform& form) {
            QStringList shown;
            for (int r : itemrows(form.items()))
                shown.append(form.items().text(r, QStringLiteral("Key")));
            waitedOn.push_back(shown);
            return leave ? leave(form, static_cast<int>(waitedOn.size())) : "Next";
        });
        showinvoices();
        return waitedOn;
    }
};

const std::initializer_list<Cells> kFolder = {
    {{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Invoice #", "1001"}, {"Status", "Congratulations Sent"}},
    {{"Key", "2"}, {"UserID", "bob"}, {"Item #", "102"}, {"Qty", "1"}, {"Invoice #", "1002"}, {"Status", "Congratulations Sent"}},
    {{"Key", "3"}, {"UserID", "ann"}, {"Item #", "103"}, {"Qty", "1"}, {"Invoice #", "1001"}, {"Status", "Congratulations Sent"}},
    {{"Key", "4"}, {"UserID", "cat"}, {"Item #", "104"}, {"Qty", "1"}, {"Invoice #", "1003"}, {"Status", "Congratulations Sent"}},
    {{"Key", "5"}, {"UserID", "ann"}, {"Item #", "105"}, {"Qty", "1"}, {"Invoice #", "1001"}, {"Status", "Congratulations Sent"}},
    {{"Key", "6"}, {"UserID", "dan"}, {"Item #", "106"}, {"Qty", "1"}, {"Status", "Congratulations Sent"}},
    {{"Key", "7"}, {"UserID", "dan"}, {"Item #", "107"}, {"Qty", "1"}, {"Status", "Congratulations Sent"}},
};

TEST_F(OpenInvoices, RowsOfOneBuyerAndNumberSideBySideAreOneInvoiceCompletedFromTheFolder)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), kFolder);
    // Ann, Bob, Ann: three invoices in the order of the selection, each of Ann's completed with her
    // other records of the number (the last group of a run is always waited on).
    EXPECT_EQ(invoice({"1", "2", "3"}), (std::vector<QStringList>{{"1", "3", "5"}, {"2"}, {"3", "1", "5"}}));
    // Dan's two records without a number, side by side: one invoice, nothing gathered.
    EXPECT_EQ(invoice({"6", "7"}), (std::vector<QStringList>{{"6", "7"}}));
    EXPECT_EQ(shownnumbers(), QStringList()) << "the run's numbers go with it";
}

TEST_F(OpenInvoices, ARepeatedNumberIsPassedOverWithoutAWaitAndCloseEndsTheRun)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), kFolder);
    // 1001, 1002, 1001 again, 1003: the second 1001 had its records in the first window.
    EXPECT_EQ(invoice({"1", "2", "3", "4"}), (std::vector<QStringList>{{"1", "3", "5"}, {"2"}, {"4"}}));

    // Close in the first window: the run ends there.
    const std::vector<QStringList> waited = invoice({"1", "2", "4"}, [](invoiceform&, int) { return "Close"; });
    EXPECT_EQ(waited.size(), 1u);
    EXPECT_TRUE(g().dialogcancelled) << "the callers that walk folders stop on it";
    EXPECT_FALSE(invoiceformloaded());
}

TEST_F(OpenInvoices, AnInvoiceGivenANewStatusLeavesTheShownFolderWhenTheRunEnds)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), kFolder);
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    invoice({"2", "4"}, [](invoiceform& form, int turn) {
        if (turn == 1) {
            // Bob paid.
            test::control<QComboBox>(form, "Combo3").setEditText(QStringLiteral("Payment Received"));
            form.changed = true;
        }
        return "Next";
    });
    EXPECT_EQ(keysOf(recordskit::folderOnDisk(QStringLiteral("Payment Received")).get()), QStringList({"2"}));
    EXPECT_EQ(keysOf(recordskit::folderOnDisk(QStringLiteral("Congratulations Sent")).get()),
              QStringList({"1", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(rowOf("2"), -1) << "gone from the shown folder too";
}

TEST_F(OpenInvoices, AFolderWithoutRecordsOpensNothing)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), {});
    EXPECT_TRUE(invoice({}).empty());
    EXPECT_FALSE(invoiceformloaded());
}

TEST_F(OpenInvoices, OnlyInvoicesFromTheNewSalesFoldersWarnOfABuyerAlreadyCongratulated)
{
    Grid congratulated;
    panelkit::fillRecordFolder(congratulated, {{{"Key", "90"}, {"UserID", "Dan"}, {"Item #", "900"}}});
    congratulated.SaveGrid(g().apppath + QStringLiteral("/Data/Congratulations_Sent.dat"));
    for (const char* folder : {"Current & Recent", "Paid via PayPal", "Payment Received"}) {
        SCOPED_TRACE(folder);
        recordskit::showFolder(QString::fromUtf8(folder), kFolder);
        ScriptedDialogHost host;
        if (QString::fromUtf8(folder) != QLatin1String("Payment Received"))
            host.expectMessage("Other Items Invoiced", "\"dan\" has other Items in Congratulations Sent", MsgResult::Ok);
        invoice({"6", "7", "1"});
        EXPECT_EQ(host.pending(), 0);
    }
}

TEST_F(OpenInvoices, AnInvoiceLeftWithNextIsOnDiskBeforeTheNextOneOpens)
{
    // A program that dies while the seller is on a later invoice of a long run loses none of the
    // invoices he already left: each is in the shown folder's file (its records not yet moved, so
    // none is in two folders or in none).
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), kFolder);
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    std::unique_ptr<Grid> onDiskAtSecond;
    bool movedAtSecond = true;
    invoice({"2", "4"}, [&](invoiceform& form, int turn) {
        if (turn == 1) {
            test::control<QComboBox>(form, "Combo3").setEditText(QStringLiteral("Payment Received"));
            test::control<QLineEdit>(form, "Text1").setText(QStringLiteral("TRK-BOB"));
            form.changed = true;
        } else {
            onDiskAtSecond = recordskit::folderOnDisk(QStringLiteral("Congratulations Sent"));
            movedAtSecond = recordskit::folderOnDisk(QStringLiteral("Payment Received")) != nullptr;
        }
        return "Next";
    });
    ASSERT_NE(onDiskAtSecond, nullptr);
    const int bob = onDiskAtSecond->FindRow(QStringLiteral("2"), 1, onDiskAtSecond->colIndexOf(u"Key"));
    ASSERT_GT(bob, 0);
    EXPECT_EQ(onDiskAtSecond->text(bob, QStringLiteral("Status")), QStringLiteral("Payment Received"));
    EXPECT_EQ(onDiskAtSecond->text(bob, QStringLiteral("Tracking #")), QStringLiteral("TRK-BOB"));
    EXPECT_FALSE(movedAtSecond) << "moved only when the run ends";
    // The run's end moves it as before.
    EXPECT_EQ(keysOf(recordskit::folderOnDisk(QStringLiteral("Payment Received")).get()), QStringList({"2"}));
}

TEST(Congratulated, ABuyerIsFoundByTheWholeUserIdWithoutLetterCaseOrBlanks)
{
    invoicekit::freshApplicationFolder();
    emptycongratsgrid();
    EXPECT_FALSE(wascongratulated(QStringLiteral("ann"))) << "no copy loaded";
    loadcongratssent();
    EXPECT_FALSE(wascongratulated(QStringLiteral("ann"))) << "no file: nothing loaded, no message";

    Grid folder;
    panelkit::fillRecordFolder(folder, {{{"Key", "1"}, {"UserID", "AnnSmith"}}, {{"Key", "2"}, {"UserID", ""}}});
    folder.SaveGrid(g().apppath + QStringLiteral("/Data/Congratulations_Sent.dat"));
    loadcongratssent();
    const std::pair<const char*, bool> cases[] = {
        {" annsmith ", true}, {"ANNSMITH", true}, {"Ann", false}, {"UserID", false}, {"", false}, {"  ", false},
    };
    for (const auto& [userid, found] : cases)
        EXPECT_EQ(wascongratulated(QString::fromUtf8(userid)), found) << userid;
    emptycongratsgrid();
}

} // namespace
} // namespace bm::showinvoices_test
