/*
 * Drives the invoice window with keys, mouse clicks and scripted dialogs, and checks grids, totals
 * and stored records after each step. A test first puts rows into items(); open() then fills the
 * panels, computes the totals and shows the window. An edit in the item grid works out the row and
 * the totals again, while an amount typed into the totals grid is spread back over the item rows.
 * The form's changed mark decides whether closing writes the rows to the shown folder. Window,
 * settings and hooks are shared through global functions, so a test that closes the window has to
 * fetch it again before going on.
 */
#include "panelkit.h"

#include "buyers/buyerkit.h"
#include "core/configfile.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicescreen.h"
#include "invoice/invoicetotals.h"
#include "invoice/ui/shiprulesform.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "platform/transfer.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/webglobals.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTcpServer>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace bm::invoiceform_test {
namespace {

using invoicekit::cell;
using invoicekit::column;
using invoicekit::putRecord;
using test::containing;
using test::control;
using test::ScriptedDialogHost;

// The invoice window on a demo buyer's records, driven through the keys and the mouse as a seller
// drives it.
class InvoiceWindow : public ::testing::Test
{
protected:
    // The fixture borrows the application's one invoice window and does not own it. The fresh
    // folder comes first because initialize() reads files from it, the choice lists among them.
    void SetUp() override
    {
        invoicekit::freshApplicationFolder();
        form = &getinvoiceform();
        form->initialize();
    }

    // The rows are in: the window fills itself and is shown.
    void open()
    {
        // The window is filled before it is shown, so records must be in the item grid when open()
        // is called; rows put in later are not picked up by it.
        form->activatestuff();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }

    Grid& items() { return form->items(); }
    Grid& totals() { return form->totals(); }
    GridView& itemsView() { return control<GridView>(*form, "invoicegrid"); }
    GridView& totalsView() { return control<GridView>(*form, "totalsgrid"); }
    QToolBar& toolbar() { return control<QToolBar>(*form, "Toolbar1"); }
    // Columns are found by key, so the tests do not depend on their order.
    int itemCol(const char* key) { return items().colIndexOf(QString::fromUtf8(key)); }
    // Column 0 of the totals grid holds the labels and column 1 the amounts.
    QString total(int row) { return totals().TextMatrix(row, 1); }

    // The open cell editor of a view, if any.
    static QLineEdit* editorOf(GridView& view)
    {
        // A closed editor can remain a child of the viewport until its deferred deletion, so only
        // a visible one counts as open.
        for (QLineEdit* editor : view.viewport()->findChildren<QLineEdit*>()) {
            if (editor->isVisible())
                return editor;
        }
        return nullptr;
    }
    // F2 on a cell: the seller starts an edit; answers the editor when one opened.
    static QLineEdit* startEdit(GridView& view, int gridRow, int col)
    {
        view.setFocus();
        // Callers give grid rows, which count header rows, and the model index does not: with one
        // header row, grid row 2 is index row 1.
        const QModelIndex index = view.grid()->index(gridRow - view.grid()->FixedRows(), col);
        view.setCurrentIndex(index);
        QTest::keyClick(&view, Qt::Key_F2);
        return editorOf(view);
    }
    // The seller types over the cell's text and ends the edit with `end` (Return commits, Escape
    // abandons).
    static void typeInto(GridView& view, int gridRow, int col, const QString& text, Qt::Key end = Qt::Key_Return)
    {
        QLineEdit* editor = startEdit(view, gridRow, col);
        // A failed assertion returns from this helper alone and the calling test runs on, so later
        // failures in that test may only follow from this one.
        ASSERT_NE(editor, nullptr) << "no editor opened";
        // Selecting all makes the typed text replace what the cell offered.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, end);
        finishEdit();
    }
    static void finishEdit()
    {
        doevents();   // the view commits a typed cell once the key's event has been handled
        // Deletes the editor that has just closed, so the next search does not come upon it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Points at a window the fixture does not own and dangles once that window has been unloaded.
    invoiceform* form = nullptr;
};

// A typical buyer's address is shown whole in the e-mail box, and the box lies whole inside its
// panel and the panel inside the window: nothing cut at the right edge.
TEST_F(InvoiceWindow, TheEmailBoxShowsATypicalAddressWholeInsideItsPanel)
{
    invoicekit::putDemoBuyer(items());
    open();
    auto& email = control<QLineEdit>(*form, "Text4");
    const QString address = QStringLiteral("margaret.henderson@example.com");
    email.setText(address);
    // The room for text: the contents less the frame and the box's two-pixel margins.
    const int frame = email.hasFrame() ? email.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &email) : 0;
    EXPECT_LE(email.fontMetrics().horizontalAdvance(address), email.contentsRect().width() - 2 * frame - 4);
    const auto& panel = control<QGroupBox>(*form, "Frame2");
    // The box's rectangle is moved into the panel's coordinates before the two are compared, and
    // the panel's into the window's further down.
    EXPECT_TRUE(panel.contentsRect().contains(QRect(email.mapTo(&panel, QPoint()), email.size())))
        << "box right " << email.mapTo(&panel, QPoint()).x() + email.width() << ", panel " << panel.width();
    EXPECT_TRUE(form->rect().contains(QRect(panel.mapTo(form, QPoint()), panel.size())));
}

TEST_F(InvoiceWindow, ADemoBuyersRecordsFillThePanelsTheGridsAndTheTotals)
{
    // Address, card number and the notes hook must be in place before open(), which is when the
    // window looks the buyer up. The hook answers "1" for whoever is asked about, which makes
    // Image1 appear.
    test::keepaddress(QStringLiteral("tinkerbell_42"), QStringLiteral("Tina Bell\r\n12 Elm St\r\nSpringfield IL 62704\r"));
    test::keepcardnumber(QStringLiteral("tinkerbell_42"), QStringLiteral("4111 1111 1111 1234"));
    hooks().buyers.usernotesmagic.fill([](const QString&, const QString&, bool) { return QStringLiteral("1"); });
    invoicekit::putDemoBuyer(items());
    open();

    EXPECT_EQ(form->windowTitle(), QStringLiteral("Invoice # <none>"));
    EXPECT_EQ(form->invoicenumber, QString());
    EXPECT_EQ(control<QLabel>(*form, "Label5").text(), QStringLiteral("tinkerbell_42"));
    EXPECT_EQ(control<QLabel>(*form, "Label7").text(), QStringLiteral("3 Item(s)"));
    EXPECT_EQ(items().Rows(), 7) << "three items keep seven rows";
    EXPECT_EQ(cell(items(), 1, "Item #"), QStringLiteral("4500123401"));
    EXPECT_EQ(control<QPlainTextEdit>(*form, "Text2").toPlainText(),
              QStringLiteral("Tina Bell\n12 Elm St\nSpringfield IL 62704")) << "the stored line end is not shown";
    EXPECT_EQ(control<QLabel>(*form, "Label12").text(), QStringLiteral("****1234"));
    EXPECT_FALSE(control<QLabel>(*form, "Image1").isHidden());
    EXPECT_EQ(control<QComboBox>(*form, "Combo3").currentText(), QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(form->oldstatus, QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(control<QComboBox>(*form, "Combo2").currentText(), QStringLiteral("Priority Mail"));
    EXPECT_EQ(control<QLineEdit>(*form, "Text4").text(), QStringLiteral("tink@example.net"));
    EXPECT_EQ(control<QLabel>(*form, "Label10").text(), QStringLiteral("Mar-02-2024"));
    EXPECT_TRUE(control<QCheckBox>(*form, "Check1").isChecked());
    // The subtotals are computed from bid and quantity: 24.50, 18.00 and 2 x 6.25 = 12.50,
    // together 55.00. With no charges and nothing paid, that is also the total and the amount due.
    EXPECT_EQ(column(items(), {1, 2, 3}, "SubTotal"), (QStringList{"24.50", "18.00", "12.50"}));
    EXPECT_EQ(total(subtotalrow), QStringLiteral("55.00"));
    EXPECT_EQ(total(totalchargesrow), QStringLiteral("55.00"));
    EXPECT_EQ(total(amountpaidrow), QStringLiteral(".00"));
    EXPECT_EQ(total(amountduerow), QStringLiteral("55.00"));
    // Filling the window is no edit. If it set the mark, looking at an invoice and closing it
    // would write the records back.
    EXPECT_FALSE(form->changed);
    EXPECT_TRUE(toolbar().isEnabled());

    QStringList statuses;
    const auto& status = control<QComboBox>(*form, "Combo3");
    for (int i = 0; i < status.count(); ++i)
        statuses.append(status.itemText(i));
    // The order of the list is part of the check, not just its entries.
    EXPECT_EQ(statuses, (QStringList{"Address Requested", "Congratulations Sent", "Payment Received", "Not Paid!",
                                     "Item Shipped", "Check Deposited", "Completed"}));
    EXPECT_EQ(control<QComboBox>(*form, "Combo1").count(), 6) << "the payment methods";
}

TEST_F(InvoiceWindow, TheNextBuyerShowsOnlyWhatHeHasAndHisOwnFlags)
{
    // The buyer files may hold an entry whose user ID is empty; a sale without a user ID is nobody's.
    const auto known = [](const QString& userid) { return userid == QLatin1String("first") || userid.isEmpty(); };
    test::keepaddress(QStringLiteral("first"), QStringLiteral("Ann Smith\r\n1 Main St\r\nTown CA 90001"));
    test::keepcardnumber(QStringLiteral("first"), QStringLiteral("5500000000000004"));
    // Answers for the empty user ID as well, so the last case fails if the window looks up a sale
    // that has no buyer.
    hooks().buyers.usernotesmagic.fill([known](const QString& userid, const QString&, bool) {
        return known(userid) ? QStringLiteral("1") : QString();
    });
    const struct {
        const char* name;
        const char* user;
        const char* flags;
        std::int16_t defaultSelfInsured;
        bool verified;
        bool selfInsured;
        bool flagged;
    } cases[] = {
        {"a buyer with everything", "first", "VS<", 0, true, true, true},
        {"verified without an address", "second", "V", 0, false, false, false},
        {"insured", "second", "I", 1, false, false, false},
        {"neither letter with self-insurance the default", "second", "", 1, false, true, false},
        {"neither letter", "second", "", 0, false, false, false},
        {"small letters are no flags", "second", "vs", 1, false, true, false},
        {"a sale without a user ID", "", "V", 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(&Settings::defaultselfinsured, c.defaultSelfInsured);
        // Empties the window for the next buyer without making a new one, as happens when several
        // invoices are shown in a row.
        form->initialize2();
        putRecord(items(), {{"Item #", "1"}, {"Qty", "1"}, {"UserID", c.user}, {"Flags", c.flags}});
        open();
        EXPECT_EQ(control<QCheckBox>(*form, "Check1").isChecked(), c.verified);
        EXPECT_EQ(control<QCheckBox>(*form, "Check2").isChecked(), c.selfInsured);
        EXPECT_EQ(control<QCheckBox>(*form, "Check3").isChecked(), c.flagged);
        const bool everything = QLatin1String(c.user) == QLatin1String("first");
        EXPECT_EQ(control<QPlainTextEdit>(*form, "Text2").toPlainText().isEmpty(), !everything);
        EXPECT_EQ(control<QLabel>(*form, "Label12").text(), everything ? QStringLiteral("****0004") : QString());
        EXPECT_EQ(control<QLabel>(*form, "Image1").isHidden(), !everything);
    }
}

TEST_F(InvoiceWindow, ChoiceListsKeptByHandInOlderTextAreListedAsWritten)
{
    // The single bytes E4 and E8 do not form valid UTF-8 here, so the files have to be read in the
    // older 8-bit encoding. The shipper's literal is split after \xE4 because C++ would otherwise
    // take the following "c" as another hex digit.
    const struct {
        const char* name;
        const char* file;
        const char* combo;
        QByteArray bytes;
        QStringList entries;
    } cases[] = {
        {"the shippers", "Shippers.cfg", "Combo2", "UPS\r\nHermes P\xE4" "ckchen\r\n", {"UPS", "Hermes P\u00E4ckchen"}},
        {"the payment methods", "PayMethods.cfg", "Combo1", "PayPal\r\nCh\xE8que\r\n", {"PayPal", "Ch\u00E8que"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(g().apppath + QStringLiteral("/Config/") + QLatin1String(c.file));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        // The lists are read again by initialize(), so the files must be written and closed before
        // this call.
        form->initialize();
        const auto& box = control<QComboBox>(*form, c.combo);
        QStringList listed;
        for (int i = 0; i < box.count(); ++i)
            listed.append(box.itemText(i));
        EXPECT_EQ(listed, c.entries);
    }
}

TEST_F(InvoiceWindow, SixItemsGetASeventhFreeRowAndANumberedInvoiceShowsItsNumber)
{
    for (int i = 0; i < 6; ++i)
        putRecord(items(), {{"Item #", "10"}, {"Qty", "1"}, {"Invoice #", "1001B"}});
    open();
    // Eight rows are the header, six items and one free row. With three items the grid stays at
    // its least height of seven rows, so six is the first count that makes it grow.
    EXPECT_EQ(items().Rows(), 8);
    EXPECT_FALSE(isitemrow(items(), 7));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Invoice # 1001B"));
    EXPECT_EQ(form->invoicenumber, QStringLiteral("1001B"));
    EXPECT_EQ(control<QLabel>(*form, "Label7").text(), QStringLiteral("6 Item(s)"));
}

// ---- the item grid -----------------------------------------------------------------------------

TEST_F(InvoiceWindow, ATypedBidIsRewrittenAsMoneyAndTheRowAndTheTotalsFollow)
{
    invoicekit::putDemoBuyer(items());
    open();
    // The dollar sign, the thousands comma and the missing last digit are all accepted and
    // rewritten as 1012.50.
    typeInto(itemsView(), 2, itemCol("Current Bid"), QStringLiteral("$1,012.5"));
    EXPECT_EQ(cell(items(), 2, "Current Bid"), QStringLiteral("1012.50"));
    EXPECT_EQ(cell(items(), 2, "SubTotal"), QStringLiteral("1012.50"));
    // 24.50 + 1012.50 + 12.50 = 1049.50.
    EXPECT_EQ(total(subtotalrow), QStringLiteral("1049.50"));
    EXPECT_TRUE(form->changed);
    EXPECT_TRUE(toolbar().isEnabled());

    typeInto(itemsView(), 3, itemCol("Qty"), QStringLiteral("3"));
    // The third item's bid is 6.25, so a quantity of 3 makes 18.75 and the invoice 1055.75.
    EXPECT_EQ(cell(items(), 3, "SubTotal"), QStringLiteral("18.75"));
    EXPECT_EQ(total(subtotalrow), QStringLiteral("1055.75"));
}

TEST_F(InvoiceWindow, TabEndsACellEditAsReturnDoesAndTheNextCellsEditCountsToo)
{
    invoicekit::putDemoBuyer(items());
    open();
    // A description, Tab into the bid beside it, a bid: both are edits of the invoice.
    typeInto(itemsView(), 2, itemCol("Description"), QStringLiteral("Pewter pair"), Qt::Key_Tab);
    // The first edit must count by the time the second one begins, although the seller has not
    // left the grid.
    EXPECT_TRUE(form->changed);
    // No second F2 is sent: Tab has committed the description and opened the next cell itself.
    QLineEdit* editor = editorOf(itemsView());
    ASSERT_NE(editor, nullptr) << "Tab opens the next cell";
    EXPECT_EQ(itemsView().currentIndex().column(), itemCol("Current Bid"));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("7"));
    QTest::keyClick(editor, Qt::Key_Return);
    finishEdit();
    EXPECT_EQ(cell(items(), 2, "Description"), QStringLiteral("Pewter pair"));
    EXPECT_EQ(cell(items(), 2, "Current Bid"), QStringLiteral("7.00"));
    EXPECT_EQ(cell(items(), 2, "SubTotal"), QStringLiteral("7.00"));
    // 24.50 + 7.00 + 12.50 = 44.00.
    EXPECT_EQ(total(subtotalrow), QStringLiteral("44.00"));
    EXPECT_TRUE(toolbar().isEnabled());

    // Tab commits in the totals grid as well, and 9.00 over three items makes 3.00 each.
    typeInto(totalsView(), shippingrow, 1, QStringLiteral("9"), Qt::Key_Tab);
    EXPECT_EQ(column(items(), {1, 2, 3}, "Shipping"), (QStringList{"3.00", "3.00", "3.00"}));
    EXPECT_EQ(total(shippingrow), QStringLiteral("9.00"));
    EXPECT_TRUE(toolbar().isEnabled());
}

TEST_F(InvoiceWindow, TextThatIsNoAmountIsRefusedAndTheCellKeepsItsValue)
{
    invoicekit::putDemoBuyer(items());
    open();
    // A refused text must leave no trace: the cell, the subtotal and the changed mark are as
    // before, and the toolbar is enabled again, so the edit has really ended.
    for (const char* key : {"Current Bid", "Qty"}) {
        SCOPED_TRACE(key);
        const QString before = cell(items(), 1, key);
        ScriptedDialogHost host;
        host.expectMessage("Not an Amount", containing(QStringLiteral("\"twenty\" is not an amount")), MsgResult::Ok);
        typeInto(itemsView(), 1, itemCol(key), QStringLiteral("twenty"));
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(cell(items(), 1, key), before);
        EXPECT_EQ(total(subtotalrow), QStringLiteral("55.00"));
        EXPECT_FALSE(form->changed);
        EXPECT_TRUE(toolbar().isEnabled());
    }
}

TEST_F(InvoiceWindow, AQuantityThatIsNotWholeIsRefusedNamingItAndAWholeOneIsBilledAsShown)
{
    invoicekit::putDemoBuyer(items());
    open();
    // The clock bids 24.50; the window's Sub Total is 55.00 with its quantity 1.
    const struct {
        const char* typed;
        const char* qty;        // what the cell shows after
        const char* subtotal;   // what the invoice bills
    } cases[] = {
        {"1.5", "1", "55.00"}, {"2.5", "1", "55.00"}, {"0.5", "1", "55.00"}, {"-1.25", "1", "55.00"},
        {"2", "2", "79.50"},   {"3.00", "3.00", "104.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A refused quantity leaves the old 1 in the cell, and none of the accepted cases shows
        // "1", so the expected cell text also tells whether a message is due.
        const bool refused = QString::fromUtf8(c.qty) == QLatin1String("1");
        // An accepted case sets the mark, so it is cleared before each one.
        form->changed = false;
        ScriptedDialogHost host;
        if (refused)
            host.expectMessage("Not a Whole Quantity",
                               containing(QStringLiteral("\"%1\" is not a whole number of items").arg(QString::fromUtf8(c.typed))),
                               MsgResult::Ok);
        typeInto(itemsView(), 1, itemCol("Qty"), QString::fromUtf8(c.typed));
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(cell(items(), 1, "Qty"), QString::fromUtf8(c.qty));
        // The other two items make 30.50. Quantity 2 gives 49.00 + 30.50 = 79.50, and 3.00 gives
        // 73.50 + 30.50 = 104.00; the cell keeps "3.00" as typed.
        EXPECT_EQ(total(subtotalrow), QString::fromUtf8(c.subtotal));
        EXPECT_EQ(form->changed, !refused);
        EXPECT_TRUE(toolbar().isEnabled());
        // Puts the quantity back for the next case. Setting the cell directly runs none of the
        // editor's follow-up work, so the rows are computed again by hand, and then the totals,
        // which are built from them.
        items().setText(1, col::Qty, QStringLiteral("1"));
        form->calculateinvoicegridtotals();
        form->calculatetotalsgridtotals();
    }
}

TEST_F(InvoiceWindow, AnAmountThatTakesTheInvoiceBeyondWhatItsTotalsHoldIsRefusedAndTheInvoiceIsAsItWas)
{
    invoicekit::putDemoBuyer(items());
    open();
    // Each amount fits 64-bit cents on its own; what the row or the invoice makes of it does not.
    const struct {
        const char* name;
        bool totalsGrid;
        int row;
        const char* key;   // the item cell, or the totals row's own amount
        const char* typed;
    } cases[] = {
        {"a quantity beyond a 32-bit count", false, 1, "Qty", "99999999999"},
        {"a bid that the quantity takes beyond", false, 3, "Current Bid", "50000000000000000"},
        {"a shipping that the other charges take beyond", true, shippingrow, nullptr, "92233720368547758"},
    };
    // 99999999999 is above 2147483647. A bid of 50000000000000000.00 is 5 x 10^18 cents and fits,
    // but times the quantity 2 it passes the limit of about 9.22 x 10^18. The shipping is
    // 9223372036854775800 cents, seven below the limit, so adding the 55.00 of goods goes beyond
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole rows are kept for comparison, since a charge is spread over the items and a late
        // refusal could leave some of them altered in any column.
        std::vector<QStringList> before;
        for (int r = 1; r <= 3; ++r)
            before.push_back(items().rowTexts(r));
        ScriptedDialogHost host;
        host.expectMessage("Amount Too Large", containing(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.typed))),
                           MsgResult::Ok);
        if (c.totalsGrid)
            typeInto(totalsView(), c.row, 1, QString::fromUtf8(c.typed));
        else
            typeInto(itemsView(), c.row, itemCol(c.key), QString::fromUtf8(c.typed));
        EXPECT_EQ(host.pending(), 0);
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(items().rowTexts(r), before[static_cast<size_t>(r - 1)]) << "row " << r;
        // The totals must be back too, not just the item rows: shipping is empty again and the
        // invoice still comes to 55.00.
        EXPECT_EQ(total(shippingrow), QStringLiteral(".00"));
        EXPECT_EQ(total(totalchargesrow), QStringLiteral("55.00"));
        EXPECT_EQ(total(amountduerow), QStringLiteral("55.00"));
        EXPECT_FALSE(form->changed);
        EXPECT_TRUE(toolbar().isEnabled());
    }
}

// The item's page opens in the seller's browser, not in the main window's pane.
TEST_F(InvoiceWindow, AnItemNumberIsNeverTypedOverItOpensThePageAndSubTotalIsComputed)
{
    // Gives the table a header row and the one entry this test needs: the page address, to which
    // the item number is appended.
    Grid& vars = ebayvarsgrid();
    vars.Clear();
    vars.setCols(2);
    vars.setRows(1);
    vars.AddItem({QStringLiteral("pageurl"), QStringLiteral("http://ebay.test/item?n=")});
    invoicekit::putDemoBuyer(items());
    open();
    // The list of opened addresses is shared, so it is emptied before the click that is to be
    // checked.
    test::openedUrls().clear();
    // F2 on the item number opens the page instead of an editor, and the number therefore cannot
    // be changed.
    EXPECT_EQ(startEdit(itemsView(), 1, itemCol("Item #")), nullptr);
    EXPECT_EQ(test::openedUrls(), (std::vector<QUrl>{QUrl(QStringLiteral("http://ebay.test/item?n=4500123401"))}));
    // The subtotal is worked out from bid and quantity; anything typed here would be lost at the
    // next calculation.
    EXPECT_EQ(startEdit(itemsView(), 1, itemCol("SubTotal")), nullptr);
    EXPECT_TRUE(toolbar().isEnabled());
    EXPECT_FALSE(form->changed);
    // The table is global and is cleared so that the address does not outlast the test.
    clearebayvars();
}

TEST_F(InvoiceWindow, ADescriptionTypedLeavesATypedShippingAloneAQuantityBringsTheRulesBack)
{
    // The first item ships for 5.00 and each further one for 2.00, so three items cost 5.00 + 2.00
    // + 2.00 = 9.00.
    setSetting(&Settings::shiprulefirstitem, Cents(500));
    setSetting(&Settings::shipruleadditem, Cents(200));
    setSetting(&Settings::shiprulesenabled, std::int16_t(1));
    invoicekit::putDemoBuyer(items());
    open();
    EXPECT_EQ(column(items(), {1, 2, 3}, "Shipping"), (QStringList{"5.00", "2.00", "2.00"})) << "rule one at opening";
    EXPECT_EQ(total(shippingrow), QStringLiteral("9.00"));

    // A third of 20.00 rounds to 6.67. The last item takes what is left, 20.00 - 13.34 = 6.66, so
    // the parts add up to the typed amount.
    typeInto(totalsView(), shippingrow, 1, QStringLiteral("20"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Shipping"), (QStringList{"6.67", "6.67", "6.66"}));
    // A description does not affect the price, so it must not run the rules again and wipe out the
    // shipping the seller typed.
    typeInto(itemsView(), 2, itemCol("Description"), QStringLiteral("Pair of pewter candlesticks, 8 in"));
    EXPECT_EQ(cell(items(), 2, "Description"), QStringLiteral("Pair of pewter candlesticks, 8 in"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Shipping"), (QStringList{"6.67", "6.67", "6.66"}));
    EXPECT_EQ(total(shippingrow), QStringLiteral("20.00"));

    // A quantity does run the rules, and their 9.00 replaces the typed 20.00.
    typeInto(itemsView(), 3, itemCol("Qty"), QStringLiteral("4"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Shipping"), (QStringList{"5.00", "2.00", "2.00"}));
    EXPECT_EQ(total(shippingrow), QStringLiteral("9.00"));
}

TEST_F(InvoiceWindow, RuleTwoAtOpeningComparesTheSubTotalTheWindowShows)
{
    // A subtotal of at least 50.00 sets the shipping to the rule's charge, here nothing.
    setSetting(&Settings::shipruleminsubtotal, Cents(5000));
    setSetting(&Settings::shiprulecharge, Cents(0));
    setSetting(&Settings::shiprulesenabled, std::int16_t(1));
    // Stored with a SubTotal of 10.00; the window shows 2 x 30.00.
    putRecord(items(), {{"Item #", "1"}, {"Qty", "2"}, {"Current Bid", "30.00"}, {"SubTotal", "10.00"},
                        {"Shipping", "8.00"}});
    open();
    // 60.00 reaches the 50.00 of the rule and clears the stored shipping of 8.00. Had the rule
    // looked at the stored 10.00, the 8.00 would still be there, so the subtotals must be computed
    // before the rules run.
    EXPECT_EQ(total(subtotalrow), QStringLiteral("60.00"));
    EXPECT_EQ(total(shippingrow), QStringLiteral(".00"));
}

TEST_F(InvoiceWindow, AnItemStartedInAnyFreeRowGoesIntoTheFirstFreeRow)
{
    panelkit::showDemoBuyersFolder();
    putRecord(items(),
              {{"Item #", "1"}, {"Qty", "1"}, {"Current Bid", "10.00"}, {"UserID", "tinkerbell_42"}, {"Key", "501"}});
    // An item below a gap, as an older invoice may hold it.
    invoicekit::setCells(items(), 3, {{"Item #", "3"}, {"Qty", "1"}, {"Current Bid", "5.00"}, {"Key", "77"}});
    open();
    // Taken before either attempt, so the two checks below show no new record after the No and one
    // after the Yes.
    const int folderRows = fromgrid().Rows();

    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Add Non eBay Item", "Add Non-eBay Item ?", MsgResult::No);
        // Row 5 is below the first free row. The question comes up all the same, and after a No no
        // editor opens.
        EXPECT_EQ(startEdit(itemsView(), 5, itemCol("Description")), nullptr);
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_FALSE(isitemrow(items(), 2)) << "declined: the row stays free";
    EXPECT_EQ(fromgrid().Rows(), folderRows) << "declined: no record added";
    EXPECT_TRUE(toolbar().isEnabled());
    EXPECT_FALSE(form->changed);

    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Add Non eBay Item", "Add Non-eBay Item ?", MsgResult::Yes);
        // No editor is open directly after F2. It appears in the new item's row once the waiting
        // events have been run, which finishEdit() does.
        EXPECT_EQ(startEdit(itemsView(), 5, itemCol("Description")), nullptr);
        finishEdit();
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(cell(items(), 2, "Item #"), QStringLiteral("N/A")) << "the item is put into the first free row";
    EXPECT_EQ(fromgrid().Rows(), folderRows + 1);
    EXPECT_EQ(cell(fromgrid(), folderRows, "Key"), cell(items(), 2, "Key")) << "the shown folder holds the new item";
    EXPECT_FALSE(isitemrow(items(), 5));
    QLineEdit* editor = editorOf(itemsView());
    ASSERT_NE(editor, nullptr) << "the edit moves to the new item's row";
    // The view counts from the first row below the header, so one is added to get the grid row.
    EXPECT_EQ(itemsView().currentIndex().row() + 1, 2);
    // The new item's description is empty, so there is no old text to select first.
    QTest::keyClicks(editor, QStringLiteral("Hand-made card"));
    QTest::keyClick(editor, Qt::Key_Return);
    finishEdit();
    EXPECT_EQ(cell(items(), 2, "Description"), QStringLiteral("Hand-made card"));
    EXPECT_TRUE(form->changed);
    EXPECT_EQ(control<QLabel>(*form, "Label7").text(), QStringLiteral("3 Item(s)"));
    // 10.00 for the first item, nothing yet for the new one and 5.00 for the one in row 3. Filling
    // row 2 closes the gap, and the row below it must be counted as well.
    EXPECT_EQ(total(subtotalrow), QStringLiteral("15.00")) << "every item, the one below the old gap too";
    // Priced by the seller, the new item counts in the subtotal with the others.
    typeInto(itemsView(), 2, itemCol("Current Bid"), QStringLiteral("3.00"));
    EXPECT_EQ(total(subtotalrow), QStringLiteral("18.00")) << "the new item, the first one and the one below the gap";
}

// ---- the totals grid -------------------------------------------------------------------------------

TEST_F(InvoiceWindow, ShippingPackingAndInsuranceTypedForTheInvoiceAreSpreadOverTheItems)
{
    invoicekit::putDemoBuyer(items());
    open();
    const struct {
        int row;
        const char* key;
    } charges[] = {{shippingrow, "Shipping"}, {packingrow, "Packing Charge"}, {insurancerow, "Insurance"}};
    for (const auto& c : charges) {
        SCOPED_TRACE(c.key);
        typeInto(totalsView(), c.row, 1, QStringLiteral("10"));
        // A third of 10.00 rounds down to 3.33, and the last item takes the remaining 3.34.
        EXPECT_EQ(column(items(), {1, 2, 3}, c.key), (QStringList{"3.33", "3.33", "3.34"}));
        EXPECT_EQ(total(c.row), QStringLiteral("10.00"));
    }
    // 55.00 of goods and three charges of 10.00 make 85.00.
    EXPECT_EQ(total(totalchargesrow), QStringLiteral("85.00"));
    EXPECT_EQ(total(amountduerow), QStringLiteral("85.00"));
    EXPECT_TRUE(form->changed);
}

TEST_F(InvoiceWindow, AmountPaidOffersTheFullAmountAndAnAbandonedEditLeavesNothingPaid)
{
    invoicekit::putDemoBuyer(items());
    open();
    // Starting the edit puts the full amount due into the editor as an offer. The offer must not
    // count as a payment until the seller commits it.
    QLineEdit* editor = startEdit(totalsView(), amountpaidrow, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("55.00"));
    EXPECT_FALSE(toolbar().isEnabled()) << "no command while a cell is edited";
    QTest::keyClick(editor, Qt::Key_Escape);
    finishEdit();
    // Escape takes the offer back: nothing is paid, the whole 55.00 is still due and the invoice
    // is unchanged.
    EXPECT_EQ(total(amountpaidrow), QStringLiteral(".00"));
    EXPECT_EQ(total(amountduerow), QStringLiteral("55.00"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Amount Paid"), (QStringList{".00", ".00", ".00"}));
    EXPECT_TRUE(toolbar().isEnabled());
    EXPECT_FALSE(form->changed);

    editor = startEdit(totalsView(), amountpaidrow, 1);
    ASSERT_NE(editor, nullptr);
    // Return without typing accepts the offer, which pays each item in full.
    QTest::keyClick(editor, Qt::Key_Return);
    finishEdit();
    EXPECT_EQ(column(items(), {1, 2, 3}, "Amount Paid"), (QStringList{"24.50", "18.00", "12.50"}));
    EXPECT_EQ(total(amountduerow), QStringLiteral(".00"));
    EXPECT_TRUE(form->changed);

    // A payment fills the items in order: 24.50 for the first, the remaining 5.50 for the second
    // and nothing for the third. The 25.00 still due is 55.00 less 30.00.
    typeInto(totalsView(), amountpaidrow, 1, QStringLiteral("30"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Amount Paid"), (QStringList{"24.50", "5.50", ".00"}));
    EXPECT_EQ(total(amountduerow), QStringLiteral("25.00"));
}

TEST_F(InvoiceWindow, StartingTheSalesTaxAppliesItAndAnAbandonedEditKeepsItAsAChange)
{
    // At 8.25 percent the tax is rounded item by item: 24.50 gives 2.02, 18.00 gives 1.49 and
    // 12.50 gives 1.03.
    setSetting(&Settings::salestaxrate, Rate::fromMillionths(82500));
    invoicekit::putDemoBuyer(items());
    open();
    QLineEdit* editor = startEdit(totalsView(), salestaxrow, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("4.54"));   // 2.02 + 1.49 + 1.03
    // Unlike the paid amount, the tax is written into the items when the edit starts. Escape
    // closes the editor but does not take the tax back, so the invoice counts as changed.
    QTest::keyClick(editor, Qt::Key_Escape);
    finishEdit();
    EXPECT_EQ(column(items(), {1, 2, 3}, "Sales Tax"), (QStringList{"2.02", "1.49", "1.03"}));
    EXPECT_EQ(total(totalchargesrow), QStringLiteral("59.54"));
    EXPECT_TRUE(toolbar().isEnabled());
    EXPECT_TRUE(form->changed);

    // Zero is the one way to remove the tax in this cell. Another figure, such as the 5 below, is
    // replaced by the sum of the items' computed tax.
    typeInto(totalsView(), salestaxrow, 1, QStringLiteral("0"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Sales Tax"), (QStringList{".00", ".00", ".00"}));
    EXPECT_EQ(total(salestaxrow), QStringLiteral(".00"));
    typeInto(totalsView(), salestaxrow, 1, QStringLiteral("5"));
    EXPECT_EQ(total(salestaxrow), QStringLiteral("4.54")) << "the items' tax, not the typed figure";
}

TEST_F(InvoiceWindow, TheRateDialogShowsEveryDigitOfTheRateAndApplyingItUnchangedRoundsNothing)
{
    // On 1000.00 a lost digit would show: .08125 gives 81.25, while a rate rounded to .0813 would
    // give 81.30.
    setSetting(&Settings::salestaxrate, Rate::fromMillionths(81250));   // 8.125 %
    setSetting(&Settings::promptfortaxrate, std::int16_t(1));
    putRecord(items(), {{"Item #", "1"}, {"Qty", "1"}, {"Current Bid", "1000.00"}});
    open();
    ScriptedDialogHost host;
    // The handler runs inside startEdit(), because the rate is asked for before the tax is worked
    // out and the editor opens.
    host.expectDialog("taxrateform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Tax Rate"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Enter Sales Tax Rate "));
        EXPECT_EQ(control<QLineEdit>(d, "Text1").text(), QStringLiteral(".08125"));
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    QLineEdit* editor = startEdit(totalsView(), salestaxrow, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("81.25"));
    QTest::keyClick(editor, Qt::Key_Return);
    finishEdit();
    EXPECT_EQ(cell(items(), 1, "Sales Tax"), QStringLiteral("81.25"));
    EXPECT_FALSE(g().dialogcancelled);

    // The new rate is typed and then cancelled, so .07 must not reach the items or the settings.
    host.expectDialog("taxrateform", [](QDialog& d) {
        control<QLineEdit>(d, "Text1").setText(QStringLiteral(".07"));
        control<QPushButton>(d, "Command2").click();
        return d.result();
    });
    editor = startEdit(totalsView(), salestaxrow, 1);
    // Cancelling the rate does not cancel the edit: the editor opens with the tax the items
    // already have.
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    finishEdit();
    EXPECT_EQ(cell(items(), 1, "Sales Tax"), QStringLiteral("81.25")) << "cancelled: nothing changes";
    // This mark also ends a run of invoices, so a cancelled rate dialog must not leave it set.
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(InvoiceWindow, ARateThatIsNoNumberIsRefusedInTheDialog)
{
    setSetting(&Settings::salestaxrate, Rate::fromMillionths(50000));
    setSetting(&Settings::promptfortaxrate, std::int16_t(1));
    putRecord(items(), {{"Item #", "1"}, {"Qty", "1"}, {"Current Bid", "100.00"}});
    open();
    ScriptedDialogHost host;
    // The message comes up while the dialog is running, so it is announced from within the
    // dialog's own handler.
    host.expectDialog("taxrateform", [&host](QDialog& d) {
        host.expectMessage("Not a Tax Rate", containing(QStringLiteral("\"8 %\" is not a tax rate")), MsgResult::Ok);
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("8 %"));
        control<QPushButton>(d, "Command1").click();
        // The result stays false as long as the dialog has not been accepted, and the same dialog
        // then takes the corrected rate.
        EXPECT_FALSE(d.result()) << "the dialog stays open";
        control<QLineEdit>(d, "Text1").setText(QStringLiteral(".08"));
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    QLineEdit* editor = startEdit(totalsView(), salestaxrow, 1);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    finishEdit();
    EXPECT_EQ(cell(items(), 1, "Sales Tax"), QStringLiteral("8.00"));
}

TEST_F(InvoiceWindow, WithoutASecondTaxTheOtherChargeIsAnAmountOfItsOwnAndZeroClearsOnlyIt)
{
    setSetting(&Settings::promptfortaxrate, std::int16_t(1));   // no dialog for a tax that is off
    invoicekit::putDemoBuyer(items());
    // A sales tax is put in beforehand so that the test can see it survive when the other charge
    // is cleared.
    for (int row : {1, 2, 3})
        items().setText(row, col::SalesTax, QStringLiteral("1.00"));
    open();
    // With no second tax rate set, the row takes a plain amount and spreads it, 1.00 for each
    // item.
    typeInto(totalsView(), othertaxrow, 1, QStringLiteral("3"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Other Charge"), (QStringList{"1.00", "1.00", "1.00"}));
    EXPECT_EQ(total(othertaxrow), QStringLiteral("3.00"));
    // 55.00 of goods, 3.00 of sales tax and 3.00 of other charge.
    EXPECT_EQ(total(totalchargesrow), QStringLiteral("61.00"));

    // Zero must clear the column that belongs to this row and leave the sales tax alone, although
    // both rows can hold a tax.
    typeInto(totalsView(), othertaxrow, 1, QStringLiteral("0"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Other Charge"), (QStringList{".00", ".00", ".00"}));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Sales Tax"), (QStringList{"1.00", "1.00", "1.00"}));
    EXPECT_EQ(total(salestaxrow), QStringLiteral("3.00"));
}

TEST_F(InvoiceWindow, WithASecondTaxStartingItsEditAppliesItAtItsRate)
{
    // Shipping is taxed as well: 1 percent of 100.00 + 50.00 is 1.50. Without the shipping it
    // would be 1.00.
    setSetting(&Settings::othertaxrate, Rate::fromMillionths(10000));   // 1 %
    setSetting(&Settings::taxshipping, std::int16_t(1));
    putRecord(items(), {{"Item #", "1"}, {"Qty", "1"}, {"Current Bid", "100.00"}, {"Shipping", "50.00"}});
    open();
    QLineEdit* editor = startEdit(totalsView(), othertaxrow, 1);
    ASSERT_NE(editor, nullptr);
    // The amount is there before anything is typed, as with the sales tax, and Return keeps it.
    EXPECT_EQ(editor->text(), QStringLiteral("1.50"));
    QTest::keyClick(editor, Qt::Key_Return);
    finishEdit();
    EXPECT_EQ(cell(items(), 1, "Other Charge"), QStringLiteral("1.50"));
    EXPECT_EQ(total(totalchargesrow), QStringLiteral("151.50"));
}

TEST_F(InvoiceWindow, OnlyTwoLabelsAndTheEnteredAmountsCanBeEditedAndRenamedLabelsAreKept)
{
    invoicekit::putDemoBuyer(items());
    open();
    // These labels are fixed. The toolbar is checked after each attempt because it is disabled
    // while a cell is edited and must not stay so when no editor opens.
    for (int row : {subtotalrow, salestaxrow, packingrow, totalchargesrow, amountduerow}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(startEdit(totalsView(), row, 0), nullptr);
        EXPECT_TRUE(toolbar().isEnabled());
    }
    for (int row : {subtotalrow, totalchargesrow, amountduerow})
        EXPECT_EQ(startEdit(totalsView(), row, 1), nullptr);
    EXPECT_FALSE(form->changed);

    // An amount is entered before the labels are renamed, so that a label taken for an amount
    // would show up in the items.
    typeInto(totalsView(), shippingrow, 1, QStringLiteral("9"));
    typeInto(totalsView(), othertaxrow, 0, QStringLiteral("County Tax"));
    typeInto(totalsView(), shippingrow, 0, QStringLiteral("Postage"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Shipping"), (QStringList{"3.00", "3.00", "3.00"}))
        << "a new label leaves the amounts alone";
    // The new labels are written to a file as they are typed, without waiting for the invoice to
    // be closed.
    EXPECT_TRUE(QFile::exists(invoicetotalspath()));

    // Starting the next invoice clears the amounts and keeps the seller's labels.
    form->initialize2();
    EXPECT_EQ(totals().TextMatrix(othertaxrow, 0), QStringLiteral("County Tax"));
    EXPECT_EQ(totals().TextMatrix(shippingrow, 0), QStringLiteral("Postage"));
    EXPECT_EQ(total(shippingrow), QString());
}

TEST_F(InvoiceWindow, TabInTheTotalsGoesToTheAmounts)
{
    invoicekit::putDemoBuyer(items());
    open();
    // Tab from a label lands on the amount beside it, in the same column where the entered amounts
    // are.
    totalsView().setFocus();
    totalsView().setCurrentIndex(totals().index(packingrow, 0));
    QTest::keyClick(&totalsView(), Qt::Key_Tab);
    EXPECT_EQ(totalsView().currentIndex().column(), 1);
}

TEST_F(InvoiceWindow, ARightClickOnTheShippingRowHandsTheBuyersZipToTheCalculator)
{
    int shown = 0;
    ScriptedDialogHost host;
    // The calculator is closed as soon as it appears; the counter shows which of the two clicks
    // opened it.
    host.expectDialog(QStringLiteral("shippingform"), [&shown](QDialog& form) {
        ++shown;
        form.reject();
        return form.result();
    });
    // The address ends with a nine-digit code, of which the calculator gets the first five digits.
    test::keepaddress(QStringLiteral("tinkerbell_42"), QStringLiteral("Tina Bell\r\n12 Elm St\r\nSpringfield IL 62704-1234"));
    invoicekit::putDemoBuyer(items());
    open();
    GridView& view = totalsView();
    // A right click on another row comes first and must open nothing.
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, view.visualRect(totals().index(packingrow, 1)).center());
    EXPECT_EQ(shown, 0);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, view.visualRect(totals().index(shippingrow, 1)).center());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(invoiceg().shippingcalczip, QStringLiteral("62704"));
}

TEST_F(InvoiceWindow, ACombinedPaymentNoteIsAppliedOnceAtOpening)
{
    // Each of the three records carries the same note, yet its amounts hold for the whole invoice:
    // 31.50 paid is 10.50 for each item, and the shipping is 6.00, not 18.00.
    const char* note = "Buyer Combined Payment: 31.50\r\nShipping: 6.00\r\nInsurance: 1.50\r\n";
    for (const char* key : {"501", "502", "503"})
        putRecord(items(), {{"Item #", key}, {"Qty", "1"}, {"Current Bid", "8.00"}, {"Key", key}, {"Item Notes", note},
                            {"Status History", "Paid via PayPal Mar-01-2024\r\n"}});
    open();
    EXPECT_EQ(column(items(), {1, 2, 3}, "Amount Paid"), (QStringList{"10.50", "10.50", "10.50"}));
    EXPECT_EQ(total(shippingrow), QStringLiteral("6.00"));
    EXPECT_EQ(total(insurancerow), QStringLiteral("1.50"));
    // 24.00 of goods, 6.00 of shipping and 1.50 of insurance are 31.50, exactly what was paid.
    EXPECT_EQ(total(amountduerow), QStringLiteral(".00"));
    EXPECT_TRUE(form->changed) << "the rows are written back even when the seller changes nothing";

    // The same records opened again, as they were written back.
    std::vector<QStringList> stored;
    // The rows are copied as texts before the window is emptied, since initialize2() removes them
    // from the grid.
    for (int row : {1, 2, 3})
        stored.push_back(items().rowTexts(row));
    form->initialize2();
    for (const QStringList& texts : stored) {
        // Each copy goes into the first free row, which moves down as the loop fills the grid.
        const int row = firstfreeitemrow(items());
        for (int c = 0; c < texts.size(); ++c)
            items().setTextMatrix(row, c, texts[c]);
        items().setText(row, col::AmountPaid, QStringLiteral("2.00"));   // the seller changed it since
    }
    open();
    EXPECT_EQ(column(items(), {1, 2, 3}, "Amount Paid"), (QStringList{"2.00", "2.00", "2.00"}));
    // Applying the note adds a line to the status history. That line keeps the note from being
    // applied a second time, so the seller's 2.00 stays and opening the invoice is no change.
    EXPECT_EQ(cell(items(), 1, "Status History"), QStringLiteral("Paid via PayPal Mar-01-2024\r\nBuyer Combined Payment\r\n"));
    EXPECT_FALSE(form->changed);
}

TEST_F(InvoiceWindow, AskingForThePaymentOffersTheAmountDueOnlyWhenNothingIsPaid)
{
    invoicekit::putDemoBuyer(items());
    open();
    ScriptedDialogHost host;
    // The dialog offers the full 55.00, and accepting it spreads the payment over the items just
    // as an edit in the totals grid does.
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Payment Received"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Enter Amount Paid"));
        EXPECT_EQ(control<QLineEdit>(d, "Text1").text(), QStringLiteral("55.00"));
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    form->checkpaidamount();
    EXPECT_EQ(column(items(), {1, 2, 3}, "Amount Paid"), (QStringList{"24.50", "18.00", "12.50"}));
    EXPECT_EQ(host.pending(), 0);
    // No further dialog is announced, so this call has to return without asking, now that the
    // items are paid.
    form->checkpaidamount();   // paid: nothing is asked
}

// ---- closing ----------------------------------------------------------------------------------------

TEST_F(InvoiceWindow, TheCloseBoxWritesAChangedInvoiceBackAndKeepsTheWindowsSize)
{
    // The invoice needs a shown folder with the same records, because that is where closing writes
    // the changed rows.
    panelkit::showDemoBuyersFolder();
    // Counts the write-backs from here on, so the second window below can be shown to add none.
    const panelkit::WriteBacks writeBacks;
    fillinvoicehooks();
    invoicekit::putDemoBuyer(items());
    open();
    typeInto(totalsView(), shippingrow, 1, QStringLiteral("6"));
    // Resized before closing, because the size is saved on the way out. It is stored in twips and
    // compared in that unit below.
    form->resize(700, 520);
    form->close();   // the close box
    EXPECT_EQ(writeBacks.count(), 1);
    EXPECT_EQ(column(fromgrid(), {1, 2, 3}, "Shipping"), (QStringList{"2.00", "2.00", "2.00"})) << "stored";
    EXPECT_FALSE(invoiceformloaded());
    EXPECT_TRUE(g().dialogcancelled) << "no further buyer is shown";
    const std::optional<InvoiceWindowSize> size = loadinvoicescreensize();
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, pixelsToTwips(700));

    // Closing has unloaded the old window, so the pointer must be fetched again before anything
    // else uses it.
    form = &getinvoiceform();
    form->initialize();
    invoicekit::putDemoBuyer(items());
    open();
    EXPECT_EQ(form->size(), QSize(700, 520)) << "a fresh window takes the kept size";
    // Unloading through the hook is the path other parts of the program take. An unchanged invoice
    // goes away without a write, and the folder keeps the 2.00 per item from before.
    hooks().invoice.unloadinvoiceform();
    EXPECT_EQ(writeBacks.count(), 1) << "nothing changed, nothing written";
    EXPECT_EQ(column(fromgrid(), {1, 2, 3}, "Shipping"), (QStringList{"2.00", "2.00", "2.00"}));
    EXPECT_FALSE(invoiceformloaded());
}

TEST_F(InvoiceWindow, TheCloseBoxDuringACellEditWritesBackWhatTheEditShows)
{
    setSetting(&Settings::salestaxrate, Rate::fromMillionths(82500));
    // What the shown folder holds of the invoice once the window has gone.
    const auto written = [] {
        // Six texts: the sales tax of the three items, then what was paid for each.
        return column(fromgrid(), {1, 2, 3}, "Sales Tax") + column(fromgrid(), {1, 2, 3}, "Amount Paid");
    };
    const struct {
        const char* name;
        int row;
        const char* typed;   // nullptr: the seller types nothing
        QStringList expected;
    } cases[] = {
        {"the tax its start applied", salestaxrow, nullptr, {"2.02", "1.49", "1.03", ".00", ".00", ".00"}},
        {"a payment typed", amountpaidrow, "30", {".00", ".00", ".00", "24.50", "5.50", ".00"}},
    };
    // Each case builds the folder and the window anew, since closing has written to the one and
    // unloaded the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panelkit::showDemoBuyersFolder();
        form = &getinvoiceform();
        form->initialize();
        invoicekit::putDemoBuyer(items());
        open();
        QLineEdit* editor = startEdit(totalsView(), c.row, 1);
        ASSERT_NE(editor, nullptr);
        if (c.typed) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        }
        // The open editor has to be committed before the rows are written, or the typed 30 would
        // be lost. The tax case has nothing typed: its amounts were put into the items when the
        // edit started.
        EXPECT_TRUE(form->close());   // the close box, the editor still open
        EXPECT_EQ(written(), c.expected);
        EXPECT_FALSE(invoiceformloaded());
    }
}

TEST_F(InvoiceWindow, AMinimisedWindowKeepsTheSizeSavedBefore)
{
    // A size is stored first, so the test can tell a kept size from one written at closing.
    saveinvoicescreensize({Twips(9000), Twips(7000)});
    invoicekit::putDemoBuyer(items());
    open();
    form->showMinimized();
    ASSERT_TRUE(form->isMinimized());
    ASSERT_TRUE(unloadinvoiceform());
    // A minimised window says nothing about the size the seller wants, so unloading it leaves the
    // stored size as it is.
    EXPECT_EQ(loadinvoicescreensize(), (InvoiceWindowSize{Twips(9000), Twips(7000)}));
}

TEST_F(InvoiceWindow, TheSellersCloseEndsTheRunAndIsRefusedWhileFeedbackOrATransferRuns)
{
    // A page the window's own transfer asks for and that never comes.
    QTcpServer silent;
    // The server takes connections but nothing here answers them, so the transfer keeps running
    // until it is cancelled.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    Transfer& inet1 = *getnetform().Inet1;
    // Stands for a feedback run in progress. It is set back below before the transfer is tried, so
    // each reason for refusing is tested by itself.
    webg().feedbackidle = false;
    invoicekit::putDemoBuyer(items());
    open();
    const auto sellerCloses = [this] { return form->close(); };
    EXPECT_FALSE(sellerCloses()) << "a feedback run";
    // The wish to stop is noted even when the window has to stay, so no further invoice follows
    // once the work is done.
    EXPECT_TRUE(g().dialogcancelled) << "the run of invoices ends even so";
    EXPECT_TRUE(invoiceformloaded());
    EXPECT_TRUE(form->isVisible());
    webg().feedbackidle = true;
    inet1.execute(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())), QStringLiteral("GET"));
    // Without this check the refusal below would prove nothing, as the transfer might already have
    // failed.
    ASSERT_TRUE(inet1.StillExecuting());
    EXPECT_FALSE(sellerCloses());
    EXPECT_TRUE(invoiceformloaded());
    // Once the transfer has been cancelled neither reason is left, and the same close call unloads
    // the window.
    inet1.Cancel();
    ASSERT_FALSE(inet1.StillExecuting());
    EXPECT_TRUE(sellerCloses());
    EXPECT_FALSE(invoiceformloaded());
}

TEST_F(InvoiceWindow, EscapeOutsideACellLeavesTheWindowOpen)
{
    invoicekit::putDemoBuyer(items());
    open();
    // The focus must be outside the grids, where Escape would belong to a cell editor. Qt dialogs
    // close on Escape by default, and here an invoice being worked on must stay open.
    control<QLineEdit>(*form, "Text1").setFocus();
    QTest::keyClick(&control<QLineEdit>(*form, "Text1"), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(InvoiceWindow, ResizingAColumnKeepsTheWidthAndTheAmountsStayUnderTheSubTotal)
{
    invoicekit::putDemoBuyer(items());
    open();
    const int description = itemCol("Description");
    // The width is changed through the header, as a mouse drag would do it, so the window's own
    // handling of a resize runs.
    itemsView().horizontalHeader()->resizeSection(description, twipsToPixels(Twips(2400)));
    // The label column of the totals follows the item grid's width and the amount column follows
    // SubTotal, which keeps the amounts lined up under it.
    EXPECT_EQ(totals().ColWidth(0), invoicegridwidth(items()));
    EXPECT_EQ(totals().ColWidth(1), items().ColWidth(itemCol("SubTotal")));
    QFile file(invoicecolwidthspath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The second line of the file holds the description's width in twips. A missing line reads as
    // 0 and fails the comparison.
    EXPECT_EQ(file.readAll().split('\n').value(1).trimmed().toInt(), items().ColWidth(description).count());

    // 5000 twips are too wide for the grid, and the description goes back to its default of 3150
    // instead of being cut to some limit.
    itemsView().horizontalHeader()->resizeSection(description, twipsToPixels(Twips(5000)));
    EXPECT_EQ(items().ColWidth(description), Twips(3150)) << "too wide: the defaults again";
    // After the reset the label column is again as wide as the first four item columns together.
    int firstFour = 0;
    for (int c = 0; c < 4; ++c)
        firstFour += items().ColWidth(c).count();
    EXPECT_EQ(totals().ColWidth(0), Twips(firstFour));
    // Twelve digits of an item number fit however the font runs.
    const int itemNumber = itemCol("Item #");
    EXPECT_GE(twipsToPixels(items().ColWidth(itemNumber)),
              itemsView().fontMetrics().horizontalAdvance(QStringLiteral("450012340112")));
}

// The item grid is as high as its header and six rows; the header's height is measured anew when
// a caption, the grid's font or a style sheet changes it, never kept from before. A sheet changed for
// another, the window's or the application's, keeps the style object it made.
TEST_F(InvoiceWindow, TheItemGridIsSizedAnewWhenItsHeadersCaptionsFontOrStyleSheetChange)
{
    invoicekit::putDemoBuyer(items());
    open();
    GridView& view = itemsView();
    // Asks the header for its height at each call and adds six rows and the frame at top and
    // bottom, so the expected value follows the change just made.
    const auto wanted = [&view] {
        return view.horizontalHeader()->sizeHint().height() + 6 * view.verticalHeader()->defaultSectionSize()
               + 2 * view.frameWidth();
    };
    // The height with plain caption, font and sheets, against which each case is compared.
    const int first = view.minimumHeight();
    ASSERT_EQ(first, wanted());
    const int description = itemCol("Description");
    const QString caption = items().TextMatrix(0, description);
    QFont larger = view.font();
    larger.setPointSize(2 * larger.pointSize());
    const QFont font = view.font();
    // The application's style sheet reaches beyond this window, so it is kept here and put back by
    // the last case.
    const QString appSheet = qApp->styleSheet();
    const auto padded = [](int pixels) {
        return QStringLiteral("QHeaderView::section { padding: %1px; }").arg(pixels);
    };
    // The taller mark compares with the height at the start, not with the case before.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool taller;
    };
    // The order matters: each change builds on the one before, and each group ends by undoing its
    // own. The step from 4 to 12 pixels of padding replaces one sheet with another, which a check
    // for a new style object would miss.
    const std::vector<Case> cases = {
        {"a caption of two lines", [&] { items().setTextMatrix(0, description, QStringLiteral("Item\nDescription")); }, true},
        {"the caption of one line again", [&] { items().setTextMatrix(0, description, caption); }, false},
        {"a larger font", [&] { view.setFont(larger); }, true},
        {"the font of before", [&] { view.setFont(font); }, false},
        {"the window's sheet", [&] { form->setStyleSheet(padded(4)); }, true},
        {"the window's sheet changed", [&] { form->setStyleSheet(padded(12)); }, true},
        {"the window's sheet gone", [&] { form->setStyleSheet(QString()); }, false},
        {"the application's sheet", [&] { qApp->setStyleSheet(padded(4)); }, true},
        {"the application's sheet changed", [&] { qApp->setStyleSheet(padded(12)); }, true},
        {"the application's sheet of before", [&] { qApp->setStyleSheet(appSheet); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // The window is told to work out its sizes again before the height is compared.
        form->settotalsgridwidth();
        EXPECT_EQ(view.minimumHeight(), wanted());
        EXPECT_EQ(view.minimumHeight() > first, c.taller);
    }
}

// ---- the shipping rules dialog ------------------------------------------------------------------------

TEST_F(InvoiceWindow, TheRulesDialogShowsZeroAsEmptyFormatsWhatIsTypedAndApplyStoresTheRules)
{
    setSetting(&Settings::shiprulefirstitem, Cents(500));
    ScriptedDialogHost host;
    host.expectDialog("shiprulesform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Shipping Charge Rules"));
        EXPECT_EQ(control<QLineEdit>(d, "Text1").text(), QStringLiteral("5.00"));
        // A rule amount of zero is shown as an empty box, not as .00.
        EXPECT_EQ(control<QLineEdit>(d, "Text2").text(), QString());
        EXPECT_FALSE(control<QCheckBox>(d, "Check1").isChecked());
        // The dialog is shown and made active by hand, because Tab and the checks on the focus
        // need an active window.
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        auto& additional = control<QLineEdit>(d, "Text2");
        additional.setFocus();
        QTest::keyClicks(&additional, QStringLiteral("1.5"));
        QTest::keyClick(&additional, Qt::Key_Tab);   // leaving the box
        EXPECT_EQ(additional.text(), QStringLiteral("1.50"));
        EXPECT_TRUE(control<QLineEdit>(d, "Text3").hasFocus()) << "the next box in the tab order";
        // These two boxes are not rewritten before Apply is pressed, so Apply must read "$100" as
        // it was typed and store 10000 cents.
        QTest::keyClicks(&control<QLineEdit>(d, "Text3"), QStringLiteral("$100"));
        QTest::keyClicks(&control<QLineEdit>(d, "Text4"), QStringLiteral("0"));
        control<QCheckBox>(d, "Check1").setChecked(true);
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    // The dialog's handler runs inside this call, so the settings below are those left after
    // Apply.
    showshiprulesform();
    EXPECT_EQ(settings().shiprulefirstitem, Cents(500));
    EXPECT_EQ(settings().shipruleadditem, Cents(150));
    EXPECT_EQ(settings().shipruleminsubtotal, Cents(10000));
    EXPECT_EQ(settings().shiprulecharge, Cents(0));
    EXPECT_EQ(settings().shiprulesenabled, 1);
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Config/config.cfg")));
}

TEST_F(InvoiceWindow, TheRulesDialogsHelpOpensTheVendorsPageOnShippingRules)
{
    ScriptedDialogHost host;
    host.expectDialog("shiprulesform", [](QDialog& d) {
        // Help must not end the dialog, so Cancel is needed afterwards to leave it.
        control<QPushButton>(d, "Command3").click();
        EXPECT_FALSE(d.result()) << "the dialog stays open";
        control<QPushButton>(d, "Command2").click();
        return d.result();
    });
    showshiprulesform();
    // Stops the test here if no page was opened, because front() may not be used on an empty list.
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls().front().toString(), vendorsite() + QStringLiteral("/Help/shippingrules.htm"));
}

TEST_F(InvoiceWindow, TabGoesThroughTheControlsInTheOrderTheyAreRead)
{
    invoicekit::putDemoBuyer(items());
    open();
    const QStringList named = {"Text2", "Check1",      "Combo3", "Combo1", "Combo2", "Text1",
                               "Text4", "invoicegrid", "totalsgrid", "Text3", "Check2", "Check3"};
    QStringList order;
    QWidget* w = &control<QPlainTextEdit>(*form, "Text2");
    // The focus chain is a ring that also holds widgets not listed here; those are skipped, and a
    // name counts when first met. The limit of 200 steps ends the walk if a listed control is
    // missing from the ring.
    for (int i = 0; i < 200 && order.size() < named.size(); ++i, w = w->nextInFocusChain()) {
        if (named.contains(w->objectName()) && !order.contains(w->objectName()))
            order.append(w->objectName());
    }
    EXPECT_EQ(order, named);
}

TEST_F(InvoiceWindow, TheRulesDialogRefusesTextThatIsNoAmountAndCancelStoresNothing)
{
    ScriptedDialogHost host;
    host.expectDialog("shiprulesform", [&host](QDialog& d) {
        // The message is announced inside the handler because it appears while the rules dialog is
        // still running.
        host.expectMessage("Not an Amount", containing(QStringLiteral("\"five\" is not an amount")), MsgResult::Ok);
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("five"));
        // The box is ticked along with the bad amount, so the checks below would notice rules that
        // were stored in part before the text was refused.
        control<QCheckBox>(d, "Check1").setChecked(true);
        control<QPushButton>(d, "Command1").click();
        EXPECT_FALSE(d.result()) << "still open";
        control<QPushButton>(d, "Command2").click();
        return d.result();
    });
    showshiprulesform();
    EXPECT_EQ(settings().shiprulefirstitem, Cents(0));
    EXPECT_EQ(settings().shiprulesenabled, 0);
    EXPECT_EQ(host.pending(), 0);
}

} // namespace
} // namespace bm::invoiceform_test
