#include "recordskit.h"

#include "core/storekit.h"

#include "buyers/buyerfiles.h"
#include "buyers/buyershooks.h"
#include "core/settings.h"
#include "invoice/congratulated.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicetotals.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "support/filesizelimit.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace bm::showinvoices_test {
namespace {

using invoicekit::Cells;
using recordskit::keysOf;
using test::PromptKind;
using test::ScriptedDialogHost;
using test::ShownPrompt;
using test::TextMatch;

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

    // Close in the first window: the run ends there, and says what it did not open.
    ScriptedDialogHost host;
    host.expectMessage("Invoices Not Opened", "The run of invoices ended here: 2 invoices of it were not opened.",
                       MsgResult::Ok);
    const std::vector<QStringList> waited = invoice({"1", "2", "4"}, [](invoiceform&, int) { return "Close"; });
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(waited.size(), 1u);
    EXPECT_TRUE(g().dialogcancelled) << "the callers that walk folders stop on it";
    EXPECT_FALSE(invoiceformloaded());
}

TEST_F(OpenInvoices, ARunEndedBeforeItsLastInvoiceCountsTheInvoicesItDidNotOpenOnce)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), kFolder);
    const struct {
        const char* name;
        std::vector<const char*> keys;
        int closedAt;          // the turn left with Close
        bool closeBox;         // with the window's close box instead of the button
        const char* told;      // nothing when the run ended at its last invoice
    } cases[] = {
        {"a number already shown is no invoice left", {"1", "2", "3", "4"}, 2, false,
         "The run of invoices ended here: 1 invoice of it was not opened."},
        {"Dan's two rows without a number are one invoice", {"1", "6", "7", "2", "5"}, 1, false,
         "The run of invoices ended here: 2 invoices of it were not opened."},
        {"the close box ends the run as Close does", {"2", "4", "6"}, 1, true,
         "The run of invoices ended here: 2 invoices of it were not opened."},
        {"Close in the last invoice leaves none", {"2", "4"}, 2, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogHost host;
        if (c.told)
            host.expectMessage("Invoices Not Opened", c.told, MsgResult::Ok);
        const std::vector<QStringList> waited = invoice(c.keys, [&c](invoiceform& form, int turn) {
            if (turn == c.closedAt && c.closeBox) {
                form.close();
                return "";
            }
            return turn == c.closedAt ? "Close" : "Next";
        });
        EXPECT_EQ(static_cast<int>(waited.size()), c.closedAt);
        EXPECT_EQ(host.pending(), 0);
        EXPECT_FALSE(invoiceformloaded());
    }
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

TEST_F(OpenInvoices, EachInvoiceOfAModalRunOpensUnchangedAndNextWritesBackOnlyAnEditedOne)
{
    // Bob's invoice 1002 also holds Eve's record of that number, with her own status and payment.
    recordskit::showFolder(QStringLiteral("Congratulations Sent"),
                           {{{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Current Bid", "10.00"},
                             {"Invoice #", "1001"}, {"Status", "Congratulations Sent"}},
                            {{"Key", "2"}, {"UserID", "bob"}, {"Item #", "102"}, {"Qty", "1"}, {"Current Bid", "20.00"},
                             {"Invoice #", "1002"}, {"Status", "Congratulations Sent"}},
                            {{"Key", "3"}, {"UserID", "eve"}, {"Item #", "103"}, {"Qty", "1"}, {"Current Bid", "30.00"},
                             {"Invoice #", "1002"}, {"Status", "Payment Received"}, {"Paid Via", "Check"}}});
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    settings().showinvoicemodal = 1;
    fromgrid().setSelectedRows({rowOf("1"), rowOf("2")});
    std::vector<bool> changedAtOpen;
    ScriptedDialogHost host;
    for (int turn = 1; turn <= 2; ++turn) {
        host.expectDialog("invoiceform", [&changedAtOpen, turn](QDialog& dialog) {
            auto& form = static_cast<invoiceform&>(dialog);
            // The seller's clicks and keys, once the window shows as the program shows it.
            QTimer::singleShot(0, &form, [&form, &changedAtOpen, turn] {
                changedAtOpen.push_back(form.changed);
                if (turn == 1) {
                    // A shipping charge typed into the totals, then a tracking number.
                    auto& totals = test::control<GridView>(form, "totalsgrid");
                    totals.setFocus();
                    totals.setCurrentIndex(form.totals().index(shippingrow, 1));
                    QTest::keyClick(&totals, Qt::Key_F2);
                    const QList<QLineEdit*> editors = totals.viewport()->findChildren<QLineEdit*>();
                    EXPECT_EQ(editors.size(), 1);
                    for (QLineEdit* editor : editors) {
                        QTest::keyClicks(editor, QStringLiteral("5"));
                        QTest::keyClick(editor, Qt::Key_Return);
                    }
                    doevents();
                    auto& tracking = test::control<QLineEdit>(form, "Text1");
                    QTest::mouseClick(&tracking, Qt::LeftButton);
                    QTest::keyClicks(&tracking, QStringLiteral("TRK-ANN"));
                }
                auto& bar = test::control<QToolBar>(form, "Toolbar1");
                for (QAction* action : bar.actions()) {
                    if (action->objectName() == QLatin1String("Next")) {
                        QWidget* tool = bar.widgetForAction(action);
                        QTest::mouseClick(tool, Qt::LeftButton, {}, QPoint(tool->width() / 3, tool->height() / 2));
                    }
                }
            });
            // Shown modally as the program shows it.
            DialogHost* scripted = installDialogHost(nullptr);
            const int result = dialogs().exec(dialog);
            installDialogHost(scripted);
            return result;
        });
    }
    showinvoices();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(changedAtOpen, (std::vector<bool>{false, false}));
    const std::unique_ptr<Grid> onDisk = recordskit::folderOnDisk(QStringLiteral("Congratulations Sent"));
    const int ann = onDisk->FindRow(QStringLiteral("1"), 1, onDisk->colIndexOf(u"Key"));
    const int eve = onDisk->FindRow(QStringLiteral("3"), 1, onDisk->colIndexOf(u"Key"));
    EXPECT_EQ(onDisk->text(ann, QStringLiteral("Tracking #")), QStringLiteral("TRK-ANN"));
    EXPECT_EQ(onDisk->text(ann, QStringLiteral("Shipping")), QStringLiteral("5.00"));
    // Bob's invoice was left unedited: nothing of his panel reached Eve's record.
    EXPECT_EQ(onDisk->text(eve, QStringLiteral("Status")), QStringLiteral("Payment Received"));
    EXPECT_EQ(onDisk->text(eve, QStringLiteral("Paid Via")), QStringLiteral("Check"));
    EXPECT_EQ(onDisk->text(eve, QStringLiteral("Tracking #")), QString());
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

TEST_F(OpenInvoices, AFullDiskAsksOnceWhetherToStopTheRunAndItsEndSavesWhatTheInvoicesChanged)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), kFolder);
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    const QString file = folderfilepath(g().currentfolderkey);
    fillinvoicehooks();   // as in the program: a failed save of a folder closes the invoice window
    std::optional<test::FileSizeLimit> full;
    // The seller types a tracking number into each invoice; in the `roomAt`-th the disk has room again.
    const auto track = [&full](int roomAt) {
        return [&full, roomAt](invoiceform& form, int turn) {
            auto& tracking = test::control<QLineEdit>(form, "Text1");
            form.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            // The seller comes to the box from the item grid.
            auto& items = test::control<QAbstractItemView>(form, "invoicegrid");
            QTest::mouseClick(items.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
            QTest::mouseClick(&tracking, Qt::LeftButton);
            QTest::keyClicks(&tracking, QStringLiteral("TRK%1").arg(turn));
            if (turn == roomAt)
                full.reset();
            return "Next";
        };
    };
    const auto trackingOnDisk = [&file] {
        return storekit::columnTexts(*storekit::readFolderFile(file), "Tracking #");
    };

    // Going on: one question for the whole run, every invoice shown, and all of them saved at its end.
    full.emplace(64);
    {
        ScriptedDialogHost host;
        host.expectMessage("Invoices Not Saved", test::containing("could not be saved"), MsgResult::No);
        EXPECT_EQ(invoice({"2", "4", "6"}, track(3)).size(), 3u);
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(trackingOnDisk(), (QStringList{"", "TRK1", "", "TRK2", "", "TRK3", ""}));

    // Stopping: the run ends after the invoice on the screen; what its end cannot save is told and
    // kept in the shown folder.
    full.emplace(64);
    {
        ScriptedDialogHost host;
        host.expectMessage("Invoices Not Saved", TextMatch(), MsgResult::Yes);
        host.expectMessage("Error Saving Data", TextMatch(), MsgResult::Ok);
        EXPECT_EQ(invoice({"1", "2", "4"}, track(0)).size(), 1u);
        EXPECT_EQ(host.pending(), 0);
    }
    full.reset();
    EXPECT_EQ(trackingOnDisk(), (QStringList{"", "TRK1", "", "TRK2", "", "TRK3", ""}));
    EXPECT_EQ(fromgrid().text(rowOf("1"), QStringLiteral("Tracking #")), QStringLiteral("TRK1"));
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

TEST_F(OpenInvoices, WhatIsTypedIntoABoxThatKeptTheFocusFromTheLastInvoiceIsSaved)
{
    // The seller types into a box of Bob's invoice and clicks Next; the box keeps the focus (a toolbar
    // button takes none), so for Cat he just types on. Cat's entry must reach his record as Bob's did.
    const struct {
        const char* box;
        const char* column;
    } cases[] = {{"Text3", "Item Notes"}, {"Text1", "Tracking #"}, {"Text4", "Email"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        recordskit::showFolder(QStringLiteral("Congratulations Sent"), kFolder);
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        QString focusAtCat;
        invoice({"2", "4"}, [&](invoiceform& form, int turn) {
            QWidget& box = test::control<QWidget>(form, c.box);
            if (turn == 1) {
                form.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
                auto* notes = qobject_cast<QPlainTextEdit*>(&box);
                QTest::mouseClick(notes ? notes->viewport() : &box, Qt::LeftButton, {}, QPoint(4, 4));
                QTest::keyClicks(&box, QStringLiteral("bob-entry"));
            } else {
                focusAtCat = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
                QTest::keyClicks(&box, QStringLiteral("cat-entry"));
            }
            return "Next";
        });
        EXPECT_EQ(focusAtCat, QString::fromUtf8(c.box)) << "the box kept the focus into Cat's invoice";
        const std::unique_ptr<Grid> onDisk = recordskit::folderOnDisk(QStringLiteral("Congratulations Sent"));
        ASSERT_NE(onDisk, nullptr);
        const auto entryOf = [&onDisk, &c](const char* key) {
            return onDisk->text(onDisk->FindRow(QString::fromUtf8(key), 1, onDisk->colIndexOf(u"Key")),
                                QString::fromUtf8(c.column));
        };
        EXPECT_EQ(entryOf("2"), QStringLiteral("bob-entry"));
        EXPECT_EQ(entryOf("4"), QStringLiteral("cat-entry")) << "typed into Cat's invoice and lost at Next";
    }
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

// Buyers' items whose descriptions and amounts differ from one invoice to the next, or stay: Ann's
// two items (a description cut at its column's end), Bob's and Cat's lamps (the same amounts), Dan's
// plates and an item without a description, Eve's cup.
const std::initializer_list<Cells> kItemsFolder = {
    {{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Current Bid", "$12.50"},
     {"Description", "A brass lamp with a long description cut at the end of its column"}, {"Status", "Congratulations Sent"}},
    {{"Key", "2"}, {"UserID", "ann"}, {"Item #", "102"}, {"Qty", "2"}, {"Current Bid", "$3.00"},
     {"Description", "Two spoons"}, {"Status", "Congratulations Sent"}},
    {{"Key", "3"}, {"UserID", "bob"}, {"Item #", "103"}, {"Qty", "1"}, {"Current Bid", "$12.50"},
     {"Description", "A brass lamp"}, {"Status", "Congratulations Sent"}},
    {{"Key", "4"}, {"UserID", "cat"}, {"Item #", "104"}, {"Qty", "1"}, {"Current Bid", "$12.50"},
     {"Description", "A brass lamp"}, {"Status", "Congratulations Sent"}},
    {{"Key", "5"}, {"UserID", "dan"}, {"Item #", "105"}, {"Qty", "3"}, {"Current Bid", "$99.99"},
     {"Description", "Plates"}, {"Status", "Congratulations Sent"}},
    {{"Key", "6"}, {"UserID", "dan"}, {"Item #", "106"}, {"Qty", "1"}, {"Current Bid", "$1.00"},
     {"Description", ""}, {"Status", "Congratulations Sent"}},
    {{"Key", "7"}, {"UserID", "eve"}, {"Item #", "107"}, {"Qty", "1"}, {"Current Bid", "$7.25"},
     {"Description", "A cup"}, {"Status", "Congratulations Sent"}},
};

// An invoice paints only the cells of the totals grid that look different from the last invoice's:
// the labels stay, an amount is painted when it changed.
TEST_F(OpenInvoices, TheTotalsGridPaintsOnlyTheCellsThatChangedFromTheLastInvoice)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), kItemsFolder);
    // Of the totals grid, whether the Sub Total's label and amount were painted for each invoice from
    // the third on.
    std::vector<std::pair<bool, bool>> subTotalPainted;
    struct PaintedRegion : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } totalsPainted;
    bool watching = false;
    const std::vector<QStringList> waited = invoice({"1", "3", "4", "5"}, [&](invoiceform& form, int turn) {
        auto& totals = test::control<GridView>(form, "totalsgrid");
        // The changes of this invoice painted (the cells' looks compared first).
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        if (watching) {
            const QRect label = totals.visualRect(totals.model()->index(0, 0));
            const QRect amount = totals.visualRect(totals.model()->index(0, 1));
            subTotalPainted.emplace_back(totalsPainted.region.contains(QPoint(label.right() - 2, label.center().y())),
                                         totalsPainted.region.contains(amount.center()));
        }
        if (!watching && turn == 2) {
            totals.viewport()->installEventFilter(&totalsPainted);
            watching = true;
        }
        totalsPainted.region = QRegion();
        return "Next";
    });
    EXPECT_EQ(waited.size(), 4u);
    // Bob's lamp, then Cat's lamp (the same amounts), then Dan's plates.
    EXPECT_EQ(subTotalPainted, (std::vector<std::pair<bool, bool>>{{false, false}, {false, true}}))
        << "after the first invoice only what changed is painted";
}

// What the screen shows of each invoice's two grids is what a paint of the whole grids shows: however
// few cells a Next paints, none keeps the last buyer's text (more items than the next buyer has, the
// same amounts, an empty description).
TEST_F(OpenInvoices, EachInvoicesGridsOnTheScreenAreWhatAPaintOfTheWholeGridsShows)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), kItemsFolder);
    QStringList differing;
    const std::vector<QStringList> waited = invoice({"1", "2", "3", "4", "5", "6", "7"}, [&](invoiceform& form, int turn) {
        // The changes of this invoice painted.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        for (const char* name : {"invoicegrid", "totalsgrid"}) {
            QWidget* viewport = test::control<GridView>(form, name).viewport();
            const QRect area(viewport->mapTo(&form, QPoint(0, 0)), viewport->size());
            const auto shown = [&] {
                return form.screen()->grabWindow(form.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
            };
            const QImage painted = shown();
            viewport->repaint();
            if (painted != shown())
                differing.append(QStringLiteral("%1 of invoice %2").arg(QLatin1String(name)).arg(turn));
        }
        return "Next";
    });
    EXPECT_EQ(waited, (std::vector<QStringList>{{"1", "2"}, {"3"}, {"4"}, {"5", "6"}, {"7"}}));
    EXPECT_EQ(differing, QStringList()) << "the screen differs from a paint of the whole grid";
}

// A box of the buyer panel that already shows what the next invoice puts into it is not painted
// again; one whose text changes is.
TEST_F(OpenInvoices, ABuyerBoxShowingWhatTheNextInvoiceSaysIsNotPaintedAgain)
{
    recordskit::showFolder(
        QStringLiteral("Congratulations Sent"),
        {{{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Paid Via", "PayPal"}, {"Ship Via", "USPS"},
          {"Email", "ann@example.com"}, {"Status", "Congratulations Sent"}},
         {{"Key", "2"}, {"UserID", "bob"}, {"Item #", "102"}, {"Qty", "1"}, {"Paid Via", "PayPal"}, {"Ship Via", "USPS"},
          {"Email", "bob@example.com"}, {"Status", "Congratulations Sent"}},
         {{"Key", "3"}, {"UserID", "cat"}, {"Item #", "103"}, {"Qty", "1"}, {"Paid Via", "PayPal"}, {"Ship Via", "USPS"},
          {"Email", "cat@example.com"}, {"Status", "Congratulations Sent"}},
         {{"Key", "4"}, {"UserID", "dan"}, {"Item #", "104"}, {"Qty", "1"}, {"Paid Via", "Check"}, {"Ship Via", "USPS"},
          {"Tracking #", "9102000000000"}, {"Email", "dan@example.com"}, {"Status", "Congratulations Sent"}}});
    struct Painted : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    };
    const char* const names[] = {"Combo1", "Combo2", "Text1", "Text4"};
    Painted boxes[std::size(names)];
    std::vector<std::vector<bool>> painted;   // of each box, for each invoice from the third on
    const std::vector<QStringList> waited = invoice({"1", "2", "3", "4"}, [&](invoiceform& form, int turn) {
        // The changes of this invoice painted.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        std::vector<bool> now;
        for (size_t b = 0; b < std::size(names); ++b) {
            QLineEdit* box = QLatin1String(names[b]).startsWith(QLatin1String("Combo"))
                                 ? test::control<QComboBox>(form, names[b]).lineEdit()
                                 : &test::control<QLineEdit>(form, names[b]);
            if (turn == 2)
                box->installEventFilter(&boxes[b]);
            now.push_back(boxes[b].painted);
            boxes[b].painted = false;
        }
        if (turn > 2)
            painted.push_back(now);
        return "Next";
    });
    EXPECT_EQ(waited.size(), 4u);
    // Cat pays and ships as Bob did, without a tracking number: only her e-mail box is painted. Dan
    // pays by check and has a tracking number.
    EXPECT_EQ(painted, (std::vector<std::vector<bool>>{{false, false, false, true}, {true, false, true, true}}));
}

// From one invoice to the next, every box and label of the buyer panel shows the buyer of the
// invoice: those the window holds between two buyers are set where the next buyer's text differs
// (or is empty), and left where it is the same, never left at the last buyer's.
TEST_F(OpenInvoices, EachInvoiceShowsItsOwnBuyerInEveryBoxAndLabelOfThePanel)
{
    recordskit::showFolder(
        QStringLiteral("Congratulations Sent"),
        {{{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Paid Via", "PayPal"}, {"Ship Via", "USPS"},
          {"Tracking #", "9102000000001"}, {"Email", "ann@example.com"}, {"Status", "Congratulations Sent"},
          {"Status Date", "01/02/2005"}, {"Item Notes", "Gift wrap"}},
         {{"Key", "2"}, {"UserID", "bob"}, {"Item #", "102"}, {"Qty", "1"}, {"Paid Via", "PayPal"}, {"Ship Via", "UPS"},
          {"Email", "bob@example.com"}, {"Status", "Payment Received"}, {"Status Date", "01/02/2005"}},
         {{"Key", "3"}, {"UserID", "cat"}, {"Item #", "103"}, {"Qty", "1"}, {"Status", "Payment Received"}},
         {{"Key", "4"}, {"UserID", "dan"}, {"Item #", "104"}, {"Qty", "1"}, {"Paid Via", "Check"}, {"Ship Via", "UPS"},
          {"Tracking #", "9102000000004"}, {"Email", "dan@example.com"}, {"Status", "Congratulations Sent"},
          {"Status Date", "03/04/2005"}}});
    std::vector<QStringList> shown;
    const std::vector<QStringList> waited = invoice({"1", "2", "3", "4"}, [&](invoiceform& form, int) {
        shown.push_back({test::control<QLabel>(form, "Label5").text(), test::control<QLabel>(form, "Label10").text(),
                         test::control<QComboBox>(form, "Combo3").currentText(),
                         test::control<QComboBox>(form, "Combo1").currentText(),
                         test::control<QComboBox>(form, "Combo2").currentText(),
                         test::control<QLineEdit>(form, "Text1").text(), test::control<QLineEdit>(form, "Text4").text(),
                         test::control<QPlainTextEdit>(form, "Text3").toPlainText()});
        return "Next";
    });
    EXPECT_EQ(waited, (std::vector<QStringList>{{"1"}, {"2"}, {"3"}, {"4"}}));
    // user ID, status date, status, paid via, ship via, tracking, e-mail, notes
    EXPECT_EQ(shown, (std::vector<QStringList>{
                         {"ann", "01/02/2005", "Congratulations Sent", "PayPal", "USPS", "9102000000001", "ann@example.com",
                          "Gift wrap"},
                         {"bob", "01/02/2005", "Payment Received", "PayPal", "UPS", "", "bob@example.com", ""},
                         {"cat", "", "Payment Received", "", "", "", "", ""},
                         {"dan", "03/04/2005", "Congratulations Sent", "Check", "UPS", "9102000000004", "dan@example.com", ""},
                     }));
}

// The toolbar's Feedback button changes only where the next invoice's feedback differs from the
// last one's: a button let go and held back again within one invoice's filling is redrawn for nothing.
TEST_F(OpenInvoices, TheFeedbackButtonChangesOnlyWhenTheNextInvoicesFeedbackDiffers)
{
    const auto sale = [](const char* key, const char* user, const char* item, const char* es) {
        return Cells{{"Key", key}, {"UserID", user}, {"Item #", item}, {"Qty", "1"}, {"ES", es}, {"Status", "Congratulations Sent"}};
    };
    // Feedback is due for Cat's sale alone (an eBay item number, its end reached).
    recordskit::showFolder(QStringLiteral("Congratulations Sent"),
                           {sale("1", "ann", "101", "3"), sale("2", "bob", "102", "3"), sale("3", "cat", "4500000003", "3"),
                            sale("4", "dan", "104", "3")});
    struct Changes : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::EnabledChange ? 1 : 0;
            return false;
        }
    } changes;
    std::vector<std::pair<bool, int>> feedback;   // of each invoice: the button enabled, its changes since the last
    const std::vector<QStringList> waited = invoice({"1", "2", "3", "4"}, [&](invoiceform& form, int turn) {
        auto& toolbar = test::control<QToolBar>(form, "Toolbar1");
        QWidget* button = nullptr;
        for (QAction* action : toolbar.actions()) {
            if (action->objectName() == QLatin1String("Feedback"))
                button = toolbar.widgetForAction(action);
        }
        EXPECT_NE(button, nullptr);
        if (!button)
            return "Next";
        if (turn == 1)
            button->installEventFilter(&changes);
        feedback.emplace_back(button->isEnabled(), changes.count);
        changes.count = 0;
        return "Next";
    });
    EXPECT_EQ(waited.size(), 4u);
    EXPECT_EQ(feedback, (std::vector<std::pair<bool, int>>{{false, 0}, {false, 0}, {true, 1}, {false, 1}}));
}

// Each invoice of a run finds the toolbar as its own items hold it, whatever the last invoice's
// held: a running item holds back the status's four buttons, feedback due lets Feedback go.
TEST_F(OpenInvoices, EachInvoiceFindsTheToolbarAsItsOwnItemsHoldIt)
{
    const struct {
        const char* user;
        const char* item;   // above 1000: an eBay item number, whose feedback is due once it ended
        const char* es;     // "0": still running
        bool held;          // Send Email, Print Invoice, Print Label held back with Feedback
        bool feedback;
    } buyers[] = {
        {"ann", "4500000001", "0", true, false},  {"bob", "4500000002", "3", false, true},
        {"cat", "4500000003", "0", true, false},  {"dan", "104", "3", false, false},
        {"eve", "4500000005", "3", false, true},  {"fay", "4500000006", "0", true, false},
    };
    const auto sale = [&buyers](int n) {
        return Cells{{"Key", buyers[n].user},  {"UserID", buyers[n].user}, {"Item #", buyers[n].item},
                     {"Qty", "1"},             {"ES", buyers[n].es},       {"Status", "Congratulations Sent"}};
    };
    recordskit::showFolder(QStringLiteral("Congratulations Sent"),
                           {sale(0), sale(1), sale(2), sale(3), sale(4), sale(5)});
    std::vector<std::vector<bool>> shown;
    invoice({"ann", "bob", "cat", "dan", "eve", "fay"}, [&](invoiceform& form, int) {
        std::vector<bool> enabled;
        for (const char* key : {"Send Email", "Print Invoice", "Print Label", "Feedback", "Update Info", "Next"}) {
            for (QAction* action : test::control<QToolBar>(form, "Toolbar1").actions()) {
                if (action->objectName() == QLatin1String(key))
                    enabled.push_back(action->isEnabled());
            }
        }
        shown.push_back(enabled);
        return "Next";
    });
    ASSERT_EQ(shown.size(), std::size(buyers));
    for (size_t n = 0; n < shown.size(); ++n) {
        const bool usable = !buyers[n].held;
        EXPECT_EQ(shown[n], (std::vector<bool>{usable, usable, usable, buyers[n].feedback, true, true}))
            << buyers[n].user;
    }
}

// A buyer file of the next buyer that cannot be read is told while the window fills with that buyer:
// the payment method, shipper, tracking and status boxes and the user ID and status date labels show
// nothing of the last buyer meanwhile (empty, or the next buyer's already), and the next buyer's
// afterwards.
TEST_F(OpenInvoices, ABuyerFileToldBetweenTwoBuyersShowsNoneOfTheLastBuyersBoxes)
{
    const struct {
        const char* name;
        BuyerFile damaged;
        const char* title;
    } cases[] = {
        {"the address book", BuyerFile::Address, "Error SearchAddress"},
        {"the buyer notes", BuyerFile::UserNotes, "Error UserNotesMagic"},
    };
    fillbuyershooks();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recordskit::showFolder(QStringLiteral("Congratulations Sent"),
                               {{{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Paid Via", "PayPal"},
                                 {"Ship Via", "USPS"}, {"Tracking #", "9102000000000"}, {"Status", "Payment Received"},
                                 {"Status Date", "01/02/2005"}},
                                {{"Key", "2"}, {"UserID", "bob"}, {"Item #", "102"}, {"Qty", "1"}, {"Paid Via", "Check"},
                                 {"Status", "Congratulations Sent"}, {"Status Date", "03/04/2005"}}});
        // A folder where Bob's file should be: it cannot be read as a file.
        const QString damaged = buyerfilepath(c.damaged, QStringLiteral("bob"));
        ASSERT_TRUE(QDir().mkpath(damaged));
        const auto boxes = [] {
            invoiceform& form = getinvoiceform();
            return QStringList{test::control<QComboBox>(form, "Combo1").currentText(),
                               test::control<QComboBox>(form, "Combo2").currentText(),
                               test::control<QLineEdit>(form, "Text1").text(),
                               test::control<QComboBox>(form, "Combo3").currentText(),
                               test::control<QLabel>(form, "Label5").text(),
                               test::control<QLabel>(form, "Label10").text()};
        };
        QStringList shownWithTheBox;
        ScriptedDialogHost host;
        host.expectMessage(c.title, test::containing(QStringLiteral("Error #75 | ")), MsgResult::Ok).whenShown([&] {
            shownWithTheBox = boxes();
        });
        std::vector<QStringList> shownInTurn;
        const std::vector<QStringList> waited = invoice({"1", "2"}, [&](invoiceform&, int) {
            shownInTurn.push_back(boxes());
            return "Next";
        });
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(waited, (std::vector<QStringList>{{"1"}, {"2"}}));
        const QStringList anns{"PayPal", "USPS", "9102000000000", "Payment Received", "ann", "01/02/2005"};
        const QStringList bobs{"Check", QString(), QString(), "Congratulations Sent", "bob", "03/04/2005"};
        EXPECT_EQ(shownInTurn, (std::vector<QStringList>{anns, bobs}));
        // Empty, or Bob's already: never Ann's.
        ASSERT_EQ(shownWithTheBox.size(), bobs.size());
        for (int b = 0; b < bobs.size(); ++b)
            EXPECT_TRUE(shownWithTheBox[b].isEmpty() || shownWithTheBox[b] == bobs[b])
                << "box " << b << " shows " << shownWithTheBox[b].toStdString() << " with the box told for Bob";
        ASSERT_TRUE(QDir(damaged).removeRecursively());
    }
}

// The seller presses Next with the focus still in the payment box of a buyer who paid by check. A
// box told while the window fills with the next buyer takes the window's focus, which ends the edit
// of the payment box: the last buyer's "Check" taken for a pick there would ask for a check number
// and write it into the next buyer's records, who pays by PayPal.
TEST_F(OpenInvoices, TheFocusLeavingTheLastBuyersPaymentBoxAsksNoCheckNumberForTheNextBuyer)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"),
                           {{{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Paid Via", "Check"},
                             {"Status", "Congratulations Sent"}},
                            {{"Key", "2"}, {"UserID", "bob"}, {"Item #", "102"}, {"Qty", "1"}, {"Paid Via", "PayPal"},
                             {"Status", "Congratulations Sent"}}});
    const QString damaged = buyerfilepath(BuyerFile::Address, QStringLiteral("bob"));
    ASSERT_TRUE(QDir().mkpath(damaged));
    ScriptedDialogHost host;
    host.expectMessage("Error SearchAddress", test::containing(QStringLiteral("Error #75 | ")), MsgResult::Ok).whenShown([] {
        // The box becomes the active window: the invoice window's focus widget loses the focus.
        QWidget* focused = getinvoiceform().focusWidget();
        ASSERT_NE(focused, nullptr);
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(focused, &out);
    });
    const std::vector<QStringList> waited = invoice({"1", "2"}, [](invoiceform& form, int turn) {
        if (turn == 1) {
            auto& paidVia = test::control<QComboBox>(form, "Combo1");
            paidVia.setFocus();
            EXPECT_EQ(form.focusWidget(), &paidVia);
        }
        return "Next";
    });
    EXPECT_EQ(waited, (std::vector<QStringList>{{"1"}, {"2"}}));
    EXPECT_EQ(host.pending(), 0);
    for (const ShownPrompt& prompt : host.log())
        EXPECT_EQ(prompt.kind, PromptKind::Message) << "asked: " << prompt.title.toStdString();
}

} // namespace
} // namespace bm::showinvoices_test

