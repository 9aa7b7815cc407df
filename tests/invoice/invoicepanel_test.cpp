/*
 * Drives the invoice window's panel as a seller would, by picking, typing, clicking and answering
 * dialogs, and checks what reaches the item rows. The first fixture follows a status update: the
 * questions it asks, the number taken from the counter, the copy of the panel into the rows and
 * the HTML page. The second covers the buyer's boxes and labels, their dialogs and what remains
 * when the next buyer is loaded. Tests put records into the item grid before open() and call
 * initialize2() between buyers. The clock, hooks, settings and clipboard are shared state, so
 * tests set what they rely on.
 */
#include "panelkit.h"

#include "buyers/buyerkit.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "dialogs/ui/calendarform.h"
#include "invoice/congratulated.h"
#include "invoice/htmlinvoice.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicenumbers.h"
#include "invoice/invoicetotals.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/tablefile.h"
#include "web/ebayvars.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace bm::invoicepanel_test {
namespace {

using invoicekit::cell;
using invoicekit::column;
using invoicekit::putRecord;
using panelkit::press;
using test::containing;
using test::control;
using test::ScriptedDialogHost;

// The status update: the panel into the item rows, a number for the invoice, its HTML page.
class StatusUpdate : public panelkit::PanelWindow
{
protected:
    // The base window comes first, since the paths and the form are used from here on. The clock
    // stands at March 9, 2024, so a date given by an update reads Mar-09-2024 and can be told from
    // the demo buyer's Mar-02-2024. The template has three fields, which makes a whole page
    // comparable as one line.
    void SetUp() override
    {
        PanelWindow::SetUp();
        clock().setNow(QDateTime(QDate(2024, 3, 9), QTime(10, 0)));
        panelkit::showDemoBuyersFolder();
        // The invoice counter gave 1000 last: the next number is 1001, given without a question.
        writeFileAtomically(invoicecounterpath(), invoicecounterbytes(1000));
        writeFileAtomically(g().apppath + QStringLiteral("/Config/invoicetemplate.htm"),
                            "<INVOICENUMBER>|<STATUS>|<STATUSDATE>");
    }
    // The HTML invoice page of a number as the last update wrote it; empty when there is none.
    static QByteArray page(const char* number)
    {
        QFile file(htmlinvoicepath(QString::fromUtf8(number)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Item notes of the rows that no panel holds: a copy of the panel into the rows replaces them.
    void markRows()
    {
        for (int row : itemrows(items()))
            items().setText(row, col::ItemNotes, QStringLiteral("not from the panel"));
    }
    // True once no item row carries the mark any more. It says something only after markRows(),
    // because unmarked rows would look copied as well.
    bool panelCopiedSinceMarked()
    {
        return !column(items(), itemrows(items()), "Item Notes").contains(QStringLiteral("not from the panel"));
    }
    // The raw bytes are compared with invoicecounterbytes(), so a test sees both that a number was
    // taken and that exactly one was.
    static QByteArray counterFile()
    {
        QFile file(invoicecounterpath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QComboBox& status() { return ctl<QComboBox>("Combo3"); }
    QString statusDate() { return ctl<QLabel>("Label10").text(); }
    // The status typed into the box over what it held.
    void typeStatus(const QString& text)
    {
        QLineEdit* edit = status().lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
};

// The first pick takes 1001 from the counter, which stood at 1000, and raises ES from 2 to 3 in
// the three rows. The second pick keeps the number and rewrites the same page with the new status.
TEST_F(StatusUpdate, ChoosingAStatusNumbersTheInvoiceMarksItsItemsSoldAndCopiesThePanel)
{
    invoicekit::putDemoBuyer(items());
    for (int row : {1, 2, 3})
        items().setText(row, col::ES, QStringLiteral("2"));   // the reserve was not met
    open();
    pick(status(), QStringLiteral("Item Shipped"));   // the demo buyer ships by Priority Mail: nothing to ask

    EXPECT_EQ(form->windowTitle(), QStringLiteral("Invoice # 1001"));
    EXPECT_EQ(form->invoicenumber, QStringLiteral("1001"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "ES"), (QStringList{"3", "3", "3"}));
    EXPECT_EQ(statusDate(), QStringLiteral("Mar-09-2024"));
    EXPECT_EQ(page("1001"), QByteArray("1001|Item Shipped|Mar-09-2024\r\n"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Item Shipped")));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status Date"), QStringList(3, QStringLiteral("Mar-09-2024")));
    EXPECT_EQ(invoiceg().emailtype, QStringLiteral("Item Shipped")) << "the letter of the status";
    EXPECT_TRUE(form->changed);
    EXPECT_TRUE(ctl<QToolBar>("Toolbar1").isEnabled());

    // The number stays with the invoice; "Completed" leaves the end states as they are.
    for (int row : {1, 2, 3})
        items().setText(row, col::ES, QStringLiteral("2"));
    pick(status(), QStringLiteral("Completed"));
    // The file equals the counter bytes for 1001, so the second update took no number of its own.
    EXPECT_EQ(counterFile(), invoicecounterbytes(1001)) << "one number given";
    EXPECT_EQ(column(items(), {1, 2, 3}, "Invoice #"), (QStringList{"1001", "1001", "1001"}));
    EXPECT_EQ(column(items(), {1, 2, 3}, "ES"), (QStringList{"2", "2", "2"}));
    EXPECT_EQ(page("1001"), QByteArray("1001|Completed|Mar-09-2024\r\n"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Completed")));
}

// The invoice opens with Congratulations Sent and is moved to Item Shipped. Picking the opening
// status again changes the letter type alone, so the rows still read Item Shipped and the mark in
// their notes survives.
TEST_F(StatusUpdate, ChoosingTheStatusTheInvoiceOpenedWithOnlyPicksItsLetter)
{
    invoicekit::putDemoBuyer(items());
    open();
    invoiceg().emailtype = QStringLiteral("Item Shipped");
    pick(status(), QStringLiteral("Item Shipped"));
    ASSERT_EQ(column(items(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Item Shipped")));
    // The marks go in after the first update, whose copy of the panel would have wiped them out.
    markRows();
    pick(status(), QStringLiteral("Congratulations Sent"));   // what it opened with
    EXPECT_EQ(invoiceg().emailtype, QStringLiteral("Congratulatory"));
    EXPECT_FALSE(panelCopiedSinceMarked()) << "no second update";
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Item Shipped")));
}

// The first round cancels the amount and the second answers it. The proposed 55.00 is the whole
// amount due, and once accepted it is spread over the rows as 24.50, 18.00 and 12.50, which add up
// to 55.00 again.
TEST_F(StatusUpdate, CancellingTheAmountPaidChangesNeitherStatusNorStatusDate)
{
    invoicekit::putDemoBuyer(items());
    open();
    markRows();
    ScriptedDialogHost host;
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Payment Received"));
        EXPECT_EQ(control<QLineEdit>(d, "Text1").text(), QStringLiteral("55.00"));
        // In these dialogs Command2 cancels and Command1 accepts.
        press(d, "Command2");
        return d.result();
    });
    pick(status(), QStringLiteral("Payment Received"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(status().currentText(), QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(statusDate(), QStringLiteral("Mar-02-2024"));
    // Cancelling does not stop the update: the panel is still copied to the rows, but with the
    // status and date they already had.
    EXPECT_TRUE(panelCopiedSinceMarked()) << "the update went on with the status the invoice had";
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Congratulations Sent")))
        << "the rows keep their status and date";
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status Date"), QStringList(3, QStringLiteral("Mar-02-2024")));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Amount Paid"), (QStringList{".00", ".00", ".00"}));

    // Answered, the payment is spread and the payment method asked.
    host.expectDialog("inputform", [](QDialog& d) {
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("55.00"));
        press(d, "Command1");
        return d.result();
    });
    // The second question is announced before the pick, because both dialogs come up inside that
    // one call.
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Paid Via"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Select Payment Method"));
        EXPECT_EQ(control<QComboBox>(d, "Combo1").currentText(), QStringLiteral("PayPal"));
        press(d, "Command1");
        return d.result();
    });
    pick(status(), QStringLiteral("Payment Received"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(status().currentText(), QStringLiteral("Payment Received"));
    EXPECT_EQ(ctl<QComboBox>("Combo1").currentText(), QStringLiteral("PayPal"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Amount Paid"), (QStringList{"24.50", "18.00", "12.50"}));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Payment Received")));
}

// The invoice opens with one status, gets a second by an update and is then refused a third. It
// has to fall back to the second, which the rows hold, and not to the one it opened with.
TEST_F(StatusUpdate, ACancelledQuestionLeavesTheStatusAnEarlierUpdateGaveTheRows)
{
    const struct {
        const char* question;
        const char* status;
    } cases[] = {{"the amount paid", "Payment Received"}, {"the shipper", "Item Shipped"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        form->initialize2();
        invoicekit::putDemoBuyer(items());
        // With a shipper in the first row nothing would be asked for Item Shipped, so the cell is
        // emptied for the second case.
        items().setText(1, col::ShipVia, QString());
        open();
        pick(status(), QStringLiteral("Address Requested"));   // stored in the rows on Mar 9
        // Two days pass between the updates, so a date wrongly renewed by the cancelled one would
        // read Mar-11-2024.
        clock().setNow(QDateTime(QDate(2024, 3, 11), QTime(10, 0)));
        ScriptedDialogHost host;
        host.expectDialog("inputform", [](QDialog& d) {
            press(d, "Command2");
            return d.result();
        });
        pick(status(), QString::fromUtf8(c.status));
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(status().currentText(), QStringLiteral("Address Requested")) << "what the rows hold";
        EXPECT_EQ(statusDate(), QStringLiteral("Mar-09-2024"));
        EXPECT_EQ(column(items(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Address Requested")));
        // The next case expects its first update on March 9 again.
        clock().setNow(QDateTime(QDate(2024, 3, 9), QTime(10, 0)));
    }
}

// A close that arrives in the middle of an update must be ignored, as the rows would otherwise go
// with the window before the update had stored into them. A later close writes them back once.
TEST_F(StatusUpdate, TheCloseBoxClickedAsAnUpdateStartsLeavesTheWindowToIt)
{
    const panelkit::WriteBacks writeBacks;
    fillinvoicehooks();
    invoicekit::putDemoBuyer(items());
    open();
    typeStatus(QStringLiteral("Item Shipped"));
    // The guarded pointer becomes null if the form is deleted, which lets the test notice that
    // without touching a dead object.
    const QPointer<invoiceform> window = form;
    // The close box's click arrives while the update lets the events run.
    QCoreApplication::postEvent(form, new QCloseEvent);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    settle();
    ASSERT_FALSE(window.isNull()) << "closed under the update, the window drops what the update stores";
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Item Shipped")));
    EXPECT_TRUE(form->changed);
    // No write-back has happened yet, so the folder grid still shows the old status while the item
    // rows have the new one.
    EXPECT_EQ(writeBacks.count(), 0);
    EXPECT_EQ(column(fromgrid(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Congratulations Sent")));
    ASSERT_EQ(page("1001"), QByteArray("1001|Item Shipped|Mar-09-2024\r\n"));
    // The page is deleted so that a second update would betray itself by writing it again.
    ASSERT_TRUE(QFile::remove(htmlinvoicepath(QStringLiteral("1001"))));

    // Clicked again, the close box writes the updated invoice back; the status box losing the focus
    // as the window goes runs no second update on the rows written back.
    EXPECT_TRUE(form->close());
    settle();
    EXPECT_EQ(writeBacks.count(), 1);
    EXPECT_EQ(column(fromgrid(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Item Shipped")));
    EXPECT_EQ(page("1001"), QByteArray()) << "one update only";
    // The form may be gone after closing, so the question is put to invoiceformloaded() and not to
    // the form.
    EXPECT_FALSE(invoiceformloaded());
}

// A bid of 0 leaves no amount to enter and "Cash" already fills the payment method, so the status
// is accepted although no payment was recorded.
TEST_F(StatusUpdate, AnInvoiceWithNothingDueCanBeMarkedPaid)
{
    putRecord(items(), {{"Item #", "4500123401"}, {"Qty", "1"}, {"Current Bid", "0"}, {"UserID", "tinkerbell_42"},
                        {"Status", "Congratulations Sent"}, {"Paid Via", "Cash"}});
    open();
    pick(status(), QStringLiteral("Payment Received"));   // nothing due, nothing asked
    EXPECT_EQ(status().currentText(), QStringLiteral("Payment Received"));
    EXPECT_EQ(cell(items(), 1, "Status"), QStringLiteral("Payment Received"));
}

// The two blanks on either side must be gone before the status is compared. Otherwise the shipper
// question, the number from the counter and the change of ES from 2 to 3 would all fail to come.
TEST_F(StatusUpdate, AStatusTypedWithBlanksIsUsedWithoutThem)
{
    invoicekit::putDemoBuyer(items());
    items().setText(1, col::ShipVia, QString());
    for (int row : {1, 2, 3})
        items().setText(row, col::ES, QStringLiteral("2"));
    open();
    // The setting is changed after the window opened and still shows up in the question, so the
    // proposal is taken when the question is asked.
    setSetting(&Settings::defaultshipper, QStringLiteral("UPS Ground"));
    typeStatus(QStringLiteral("  Item Shipped  "));
    ScriptedDialogHost host;
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Shipped Via"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Select Shipper"));
        EXPECT_EQ(control<QComboBox>(d, "Combo1").currentText(), QStringLiteral("UPS Ground"));
        press(d, "Command1");
        return d.result();
    });
    click("Update Info");
    EXPECT_EQ(host.pending(), 0) << "the shipper question comes for the status without its blanks";
    EXPECT_EQ(status().currentText(), QStringLiteral("Item Shipped"));
    EXPECT_EQ(form->invoicenumber, QStringLiteral("1001")) << "a list status";
    EXPECT_EQ(column(items(), {1, 2, 3}, "ES"), (QStringList{"3", "3", "3"}));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Item Shipped")));
    EXPECT_EQ(ctl<QComboBox>("Combo2").currentText(), QStringLiteral("UPS Ground"));
}

// Item Shipped needs a shipper, and without one the box returns to Congratulations Sent with its
// date of March 2. The update itself runs on, so the panel is still copied to the rows.
TEST_F(StatusUpdate, CancellingTheShipperPutsTheStatusBackAsTheRowsHoldIt)
{
    invoicekit::putDemoBuyer(items());
    items().setText(1, col::ShipVia, QString());
    open();
    markRows();
    ScriptedDialogHost host;
    host.expectDialog("inputform", [](QDialog& d) {
        press(d, "Command2");
        return d.result();
    });
    pick(status(), QStringLiteral("Item Shipped"));
    EXPECT_EQ(status().currentText(), QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(statusDate(), QStringLiteral("Mar-02-2024"));
    EXPECT_TRUE(panelCopiedSinceMarked());
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status"), QStringList(3, QStringLiteral("Congratulations Sent")));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status Date"), QStringList(3, QStringLiteral("Mar-02-2024")));
}

// Two comparisons differ here. The question about the payment ignores letter case, while the
// look-up in the status list does not find the small letters, so the invoice keeps 1400, the
// counter stays at 1000 and ES stays at 2.
TEST_F(StatusUpdate, PaidViaPayPalInSmallLettersAsksForThePaymentButIsNoStatusOfTheList)
{
    invoicekit::putDemoBuyer(items());
    for (int row : {1, 2, 3}) {
        items().setText(row, col::ES, QStringLiteral("2"));
        items().setText(row, col::Status, QStringLiteral("paid via paypal"));   // as an older copy stored it
        items().setText(row, col::InvoiceNumber, QStringLiteral("1400"));
    }
    open();
    markRows();
    ScriptedDialogHost host;
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Payment Received"));
        // Accepting the proposed amount pays the invoice in full. The cancelled payment method
        // that follows can then no longer take the status back.
        press(d, "Command1");
        return d.result();
    });
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Paid Via"));
        press(d, "Command2");
        return d.result();
    });
    click("Update Info");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(form->invoicenumber, QStringLiteral("1400")) << "not a status of the list: no new number";
    EXPECT_EQ(counterFile(), invoicecounterbytes(1000));
    EXPECT_EQ(column(items(), {1, 2, 3}, "ES"), (QStringList{"2", "2", "2"}));
    // The page keeps the date of March 2, as the status was not changed by this update.
    EXPECT_EQ(page("1400"), QByteArray("1400|paid via paypal|Mar-02-2024\r\n"))
        << "the HTML invoice is written all the same";
    EXPECT_EQ(status().currentText(), QStringLiteral("paid via paypal")) << "paid in full: the status stands";
    EXPECT_TRUE(panelCopiedSinceMarked());
}

// An empty status gives neither a number nor a page, but the update does not end at the message:
// the address typed into the panel is still stored and the rest of the panel is still copied to
// the rows.
TEST_F(StatusUpdate, AnEmptyStatusSaysSoAndTheRestOfTheUpdateStillRuns)
{
    QStringList stored;
    hooks().buyers.addressmagic.fill([&](const QString& user, const QString& address, bool store) {
        stored.append(user + QLatin1Char('|') + address + (store ? "|store" : ""));
        return QStringLiteral("1");
    });
    invoicekit::putDemoBuyer(items());
    for (int row : {1, 2, 3})
        items().setText(row, col::Status, QString());   // a sale without a status yet
    open();
    markRows();
    ctl<QPlainTextEdit>("Text2").setPlainText(QStringLiteral("Tina Bell\n12 Elm St"));
    ScriptedDialogHost host;
    host.expectMessage("No Invoice Assigned", "Update Status to Assign Invoice #", MsgResult::Ok);
    altKey(Qt::Key_U);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(QDir(g().apppath + QStringLiteral("/Invoices")).isEmpty()) << "no HTML invoice";
    EXPECT_EQ(form->invoicenumber, QString());
    EXPECT_EQ(stored, (QStringList{"tinkerbell_42|Tina Bell\r\n12 Elm St|store"}));
    EXPECT_TRUE(panelCopiedSinceMarked());
    EXPECT_TRUE(form->changed);
}

// The record has no user ID. The update therefore takes no number and asks nothing about the
// payment, but it still writes the page under the number 1400 that the record brought along.
TEST_F(StatusUpdate, WithoutABuyerThereIsNoNumberAndNoQuestionButTheHtmlInvoice)
{
    putRecord(items(), {{"Item #", "N/A"}, {"Qty", "1"}, {"Current Bid", "5.00"}, {"Invoice #", "1400"}});
    open();
    markRows();
    pick(status(), QStringLiteral("Payment Received"));
    EXPECT_EQ(form->invoicenumber, QStringLiteral("1400")) << "no new number";
    EXPECT_EQ(counterFile(), invoicecounterbytes(1000));
    EXPECT_EQ(page("1400"), QByteArray("1400|Payment Received|Mar-09-2024\r\n"));
    EXPECT_TRUE(panelCopiedSinceMarked());
}

// One row with ES 0 is enough to disable the status, its date and the four actions for all rows.
// Updating, moving on and closing stay possible, so the seller is not stuck on such an invoice.
TEST_F(StatusUpdate, ARunningItemHoldsTheStatusTheDateAndFourButtonsBackForTheWholeInvoice)
{
    invoicekit::putDemoBuyer(items());
    items().setText(2, col::ES, QStringLiteral("0"));
    open();
    EXPECT_FALSE(status().isEnabled());
    EXPECT_FALSE(ctl<QLabel>("Label10").isEnabled());
    for (const char* key : {"Send Email", "Print Invoice", "Print Label", "Feedback"})
        EXPECT_FALSE(action(QString::fromUtf8(key))->isEnabled()) << key;
    for (const char* key : {"Update Info", "Next", "Close"})
        EXPECT_TRUE(action(QString::fromUtf8(key))->isEnabled()) << key;

    // The next buyer has no running item: the status can be chosen again.
    form->initialize2();
    invoicekit::putDemoBuyer(items());
    open();
    EXPECT_TRUE(status().isEnabled());
    EXPECT_TRUE(ctl<QLabel>("Label10").isEnabled());
}

// ---- the buyer panel -----------------------------------------------------------------------------

class BuyerPanel : public panelkit::PanelWindow
{
protected:
    QPlainTextEdit& address() { return ctl<QPlainTextEdit>("Text2"); }
    // The click goes to the middle of the widget, and settle() then lets the events run that the
    // click has queued, so that the checks see the finished state.
    static void clickOn(QWidget& w, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(&w, button, {}, w.rect().center());
        settle();
    }
    // Works like clickOn(), but sends a double click, which the captions and the address box
    // answer to.
    static void doubleClickOn(QWidget& w)
    {
        QTest::mouseDClick(&w, Qt::LeftButton, {}, w.rect().center());
        settle();
    }
};

// Both cases leave an undo history behind. In the second one the box is empty again before the
// next buyer, so a reset that merely compares texts would see nothing to do and leave the deleted
// notes within reach of undo.
TEST_F(BuyerPanel, TheNextBuyerFindsTheNotesEmptyAndTheLabelsItsOwnWithNothingOfTheLastBuyerToUndo)
{
    const struct {
        const char* what;
        bool deleted;
    } cases[] = {{"notes left in the box", false}, {"notes typed and deleted again", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->initialize2();
        invoicekit::putDemoBuyer(items());
        open();
        QPlainTextEdit& notes = ctl<QPlainTextEdit>("Text3");
        notes.setFocus();
        QTest::keyClicks(&notes, QStringLiteral("Fragile"));
        if (c.deleted) {
            notes.selectAll();
            QTest::keyClick(&notes, Qt::Key_Delete);
            ASSERT_TRUE(notes.toPlainText().isEmpty());
        }
        // Without an undo step at this point, the check after initialize2() would prove nothing.
        ASSERT_TRUE(notes.document()->isUndoAvailable());

        form->initialize2();
        EXPECT_TRUE(notes.toPlainText().isEmpty());
        EXPECT_FALSE(notes.document()->isUndoAvailable()) << "an undo would bring back the last buyer's notes";
        // The labels are held for the next buyer, who sets them (a notice in between empties them).
        EXPECT_EQ(ctl<QLabel>("Label12").text(), QString());

        putRecord(items(), {{"Item #", "4500123499"}, {"Qty", "1"}, {"UserID", "pewter_fan"},
                            {"Status", "Congratulations Sent"}, {"Status Date", "Mar-05-2024"}, {"Key", "601"}});
        open();
        QLabel& user = ctl<QLabel>("Label5");
        EXPECT_EQ(user.text(), QStringLiteral("pewter_fan"));
        EXPECT_EQ(ctl<QLabel>("Label10").text(), QStringLiteral("Mar-05-2024"));
        EXPECT_TRUE(notes.toPlainText().isEmpty());
        // Selecting six characters from position 0 gives "pewter", so the label can still be
        // selected from after being emptied and set again.
        user.setSelection(0, 6);
        EXPECT_EQ(user.selectedText(), QStringLiteral("pewter")) << "the user ID can still be selected";
    }
}

// The payment method, shipper and tracking boxes are left as they are when the next buyer's text is
// what they show, but not when the seller's edits are in them: nothing of the last buyer to undo.
// The demo buyer has neither a payment method nor a tracking number.
TEST_F(BuyerPanel, TheNextBuyersBoxesHoldNothingOfTheLastBuyerToUndoEvenWhenTheTextIsTheSame)
{
    const struct {
        const char* box;
        const char* typed;   // then deleted again
    } cases[] = {{"Combo1", "PayPal"}, {"Text1", "9102000000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        form->initialize2();
        invoicekit::putDemoBuyer(items());
        open();
        // The undo history of a combo box lives in its line edit, so that is the part to check.
        // Text1 is a line edit already.
        QLineEdit* box = QLatin1String(c.box).startsWith(QLatin1String("Combo")) ? ctl<QComboBox>(c.box).lineEdit()
                                                                                : &ctl<QLineEdit>(c.box);
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        ASSERT_EQ(box->text(), QString());
        ASSERT_TRUE(box->isUndoAvailable());

        form->initialize2();
        invoicekit::putDemoBuyer(items());
        open();
        EXPECT_EQ(box->text(), QString());
        EXPECT_FALSE(box->isUndoAvailable()) << "an undo would bring back the last buyer's text";
        EXPECT_FALSE(box->isModified());
        EXPECT_FALSE(box->hasSelectedText());
    }
}

// A notice between two buyers (other items in Congratulations Sent) shows a window that speaks of
// no buyer yet: the boxes the next buyer fills are empty while it shows, and filled after it.
TEST_F(BuyerPanel, ANoticeBetweenTwoBuyersShowsTheBuyerBoxesEmpty)
{
    panelkit::fillRecordFolder(checkcongratsgrid(), {{{"UserID", "tinkerbell_42"}, {"Key", "601"}}});
    putRecord(items(), {{"Item #", "4500123499"}, {"Qty", "1"}, {"UserID", "pewter_fan"}, {"Paid Via", "PayPal"},
                        {"Ship Via", "Priority Mail"}, {"Tracking #", "9102000000000"}, {"Status", "Payment Received"},
                        {"Status Date", "01/02/2005"}, {"Key", "600"}});
    open();
    // The six values are read afresh on each call, so the same function serves before the notice
    // and while it is open.
    const auto panelShown = [this] {
        return std::vector<QString>{ctl<QComboBox>("Combo1").currentText(), ctl<QComboBox>("Combo2").currentText(),
                                    ctl<QLineEdit>("Text1").text(),         ctl<QComboBox>("Combo3").currentText(),
                                    ctl<QLabel>("Label5").text(),           ctl<QLabel>("Label10").text()};
    };
    ASSERT_EQ(panelShown(), (std::vector<QString>{"PayPal", "Priority Mail", "9102000000000", "Payment Received",
                                                  "pewter_fan", "01/02/2005"}));

    form->initialize2();
    invoicekit::putDemoBuyer(items());
    std::vector<QString> shownWithTheNotice;
    ScriptedDialogHost host;
    // The panel is read while the message stands, because open() fills the same boxes afterwards
    // and would hide what the seller saw.
    host.expectMessage("Other Items Invoiced", "\"tinkerbell_42\" has other Items in Congratulations Sent", MsgResult::Ok)
        .whenShown([&] { shownWithTheNotice = panelShown(); });
    form->seeifincongrats();
    EXPECT_EQ(host.pending(), 0);
    // Six default strings are expected, and Qt treats a null string and an empty one as equal.
    EXPECT_EQ(shownWithTheNotice, std::vector<QString>(6)) << "nothing of pewter_fan";
    open();
    EXPECT_EQ(ctl<QComboBox>("Combo2").currentText(), QStringLiteral("Priority Mail"));
    EXPECT_EQ(ctl<QLineEdit>("Text1").text(), QString());
    // This grid is not part of the form, so it is emptied here and raises no notice in later
    // tests.
    emptycongratsgrid();
}

// The typed second blank is dropped at once. The paste adds to the ten characters already there:
// 19 in the first line, two for CR LF and 84 of the hundred x make 105, while the box counts its
// line break as one and so holds 104.
TEST_F(BuyerPanel, TheAddressBoxKeepsSingleBlanksAnd105CharactersAndMarksNothingChanged)
{
    invoicekit::putDemoBuyer(items());
    open();
    address().setFocus();
    QTest::keyClicks(&address(), QStringLiteral("Tina  Bell"));
    EXPECT_EQ(address().toPlainText(), QStringLiteral("Tina Bell"));
    QTest::keyClicks(&address(), QStringLiteral("e"));
    EXPECT_EQ(address().toPlainText(), QStringLiteral("Tina Belle")) << "typing goes on where the cursor was";
    // Typing an address is no change by itself: the flag stays down until something else raises
    // it.
    EXPECT_FALSE(form->changed);

    ScriptedDialogHost host;
    host.expectMessage("Address Exceeds 105 Characters", "Address Too Long. Trimmed to 105 Characters", MsgResult::Ok);
    setClipboardText(QStringLiteral("Tina Bell\n") + QString(100, QLatin1Char('x')));
    QTest::keyClick(&address(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(host.pending(), 0) << "told once";
    EXPECT_EQ(address().toPlainText().size(), 104) << "105 characters with CR LF between the lines";
    EXPECT_TRUE(address().toPlainText().startsWith(QStringLiteral("Tina Belle")));
}

// Three calls follow each other: an unchanged address is not sent, one with blank ends is trimmed
// and stored, and "Tina Bell", nine characters long, is stored as an empty entry. The flag passed
// on for the buyer is then 1 and afterwards empty.
TEST_F(BuyerPanel, AnEditedAddressIsStoredWithoutItsBlankEndsAndANineCharacterOneBlanksTheEntry)
{
    QStringList asked;
    QStringList flagged;
    test::keepaddress(QStringLiteral("tinkerbell_42"), QStringLiteral("Tina Bell\r\n12 Elm St"));
    hooks().buyers.addressmagic.fill([&](const QString& user, const QString& text, bool store) {
        asked.append(user + QLatin1Char('|') + text + (store ? "|store" : "|look"));
        return text.isEmpty() ? QString() : QStringLiteral("1");
    });
    hooks().buyers.applyaddress.fill([&](const QString& user, const QString& flag) { flagged.append(user + "=" + flag); });
    invoicekit::putDemoBuyer(items());
    open();
    form->updateaddress();
    EXPECT_TRUE(asked.isEmpty()) << "an unchanged address is not stored again";

    address().setPlainText(QStringLiteral("\nTina Bell\n14 Elm St  "));
    form->updateaddress();
    EXPECT_EQ(address().toPlainText(), QStringLiteral("Tina Bell\n14 Elm St"));
    address().setPlainText(QStringLiteral("Tina Bell"));
    form->updateaddress();
    EXPECT_EQ(asked, (QStringList{"tinkerbell_42|Tina Bell\r\n14 Elm St|store", "tinkerbell_42||store"}));
    EXPECT_EQ(flagged, (QStringList{"tinkerbell_42=1", "tinkerbell_42="}));
}

// The tick is taken back because the address box is empty, yet the form counts as changed. With
// two address lines in the box the same tick stays.
TEST_F(BuyerPanel, TickingVerifiedWithoutAnAddressLeavesItUntickedButChanged)
{
    invoicekit::putDemoBuyer(items());
    open();
    QCheckBox& verified = ctl<QCheckBox>("Check1");
    tick(verified);
    EXPECT_FALSE(verified.isChecked());
    EXPECT_TRUE(form->changed);

    address().setPlainText(QStringLiteral("Tina Bell\n12 Elm St"));
    tick(verified);
    EXPECT_TRUE(verified.isChecked());
}

// Picking Check asks for a number and writes it to rows 1 to 3, while row 4 stays empty. Picking
// Credit Card opens the card window as long as the label shows no card, and a click on the label
// opens it at any rate.
TEST_F(BuyerPanel, CheckAsPaymentAsksTheCheckNumberAndCreditCardOpensTheCardOnlyWithoutOne)
{
    test::makebuyerfolders();
    invoicekit::putDemoBuyer(items());
    open();
    ScriptedDialogHost host;
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Check Number Please"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Enter Check #"));
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("1187"));
        press(d, "Command1");
        return d.result();
    });
    pick(ctl<QComboBox>("Combo1"), QStringLiteral("Check"));
    EXPECT_EQ(column(items(), {1, 2, 3, 4}, "Check #"), (QStringList{"1187", "1187", "1187", ""}));
    EXPECT_TRUE(form->changed);
    host.expectDialog("inputform", [](QDialog& d) {
        press(d, "Command2");
        return d.result();
    });
    // Another method is picked in between, since choosing Check while it is already shown would be
    // no change.
    pick(ctl<QComboBox>("Combo1"), QStringLiteral("PayPal"));
    pick(ctl<QComboBox>("Combo1"), QStringLiteral("Check"));
    EXPECT_EQ(cell(items(), 1, "Check #"), QStringLiteral("1187")) << "cancelled: unchanged";
    EXPECT_EQ(host.pending(), 0);

    // Without a card the card window opens; the card typed is stored and shown.
    host.expectDialog("ccform", [](QDialog& d) {
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("4111111111111111"));
        press(d, "Command1");
        return d.result();
    });
    pick(ctl<QComboBox>("Combo1"), QStringLiteral("Credit Card"));
    EXPECT_EQ(host.pending(), 0);
    // The label shows the last four digits of the card and stars for the rest: 4111111111111111
    // becomes ****1111.
    EXPECT_EQ(ctl<QLabel>("Label12").text(), QStringLiteral("****1111"));
    pick(ctl<QComboBox>("Combo1"), QStringLiteral("PayPal"));
    pick(ctl<QComboBox>("Combo1"), QStringLiteral("Credit Card")); // a card is shown: no window (the strict host)
    host.expectDialog("ccform", [](QDialog& d) {
        press(d, "Command2");
        return d.result();
    });
    clickOn(ctl<QLabel>("Label12"));
    EXPECT_EQ(host.pending(), 0) << "the card number opens it";
}

// Three rounds on the buyer's note: emptied, written again, and edited but cancelled. The first
// two change the stored note, the UNR cells and the picture; the last leaves the note as it was
// and calls applyusernotes no further.
TEST_F(BuyerPanel, TheUserIdOpensTheNoteAndANoteEmptiedBlanksItWithoutTouchingATypedAddress)
{
    const QString buyer = QStringLiteral("tinkerbell_42");
    const auto note = [&buyer] { return buyernotestext(buyer).value_or(QStringLiteral("<unreadable>")); };
    test::keepusernotes(buyer, QStringLiteral("Prefers Tuesday delivery"));
    QStringList applied;
    hooks().buyers.usernotesmagic.fill([&](const QString& user, const QString& text, bool store) {
        if (store)
            test::keepusernotes(user, text);
        return note().isEmpty() ? QString() : QStringLiteral("1");
    });
    hooks().buyers.applyusernotes.fill([&](const QString& user, const QString& flag) { applied.append(user + "=" + flag); });
    test::keepaddress(QStringLiteral("tinkerbell_42"), QStringLiteral("Tina Bell\r\n12 Elm St"));
    invoicekit::putDemoBuyer(items());
    open();
    EXPECT_FALSE(ctl<QLabel>("Image1").isHidden());
    // This address is in the box alone. Refreshing the whole panel after the note is saved would
    // replace it with the stored Elm St one.
    address().setPlainText(QStringLiteral("Tina Bell\n99 New Rd"));   // typed, not stored yet

    ScriptedDialogHost host;
    host.expectDialog("multientryform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Notes for:tinkerbell_42"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Edit Notes"));
        auto& text = control<QPlainTextEdit>(d, "Text1");
        EXPECT_EQ(text.toPlainText(), QStringLiteral("Prefers Tuesday delivery"));
        text.clear();
        press(d, "Command1");
        return d.result();
    });
    clickOn(ctl<QLabel>("Label5"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(note(), QString());
    // UNR is blank in all the rows once the note is empty, and turns to 1 when there is a note
    // again.
    EXPECT_EQ(column(items(), {1, 2, 3, 4}, "UNR"), (QStringList{"", "", "", ""}));
    EXPECT_EQ(applied, (QStringList{"tinkerbell_42="}));
    EXPECT_TRUE(ctl<QLabel>("Image1").isHidden());
    EXPECT_EQ(address().toPlainText(), QStringLiteral("Tina Bell\n99 New Rd")) << "the typed address stays";
    EXPECT_FALSE(g().dialogcancelled);

    host.expectDialog("multientryform", [](QDialog& d) {
        control<QPlainTextEdit>(d, "Text1").setPlainText(QStringLiteral("Pays by check"));
        press(d, "Command1");
        return d.result();
    });
    clickOn(ctl<QLabel>("Label5"));
    EXPECT_EQ(note(), QStringLiteral("Pays by check"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "UNR"), (QStringList{"1", "1", "1"}));
    EXPECT_FALSE(ctl<QLabel>("Image1").isHidden());

    host.expectDialog("multientryform", [](QDialog& d) {
        control<QPlainTextEdit>(d, "Text1").setPlainText(QStringLiteral("Something else"));
        press(d, "Command2");
        return d.result();
    });
    // The picture opens the same editor as the user ID, and Command2 drops the text typed there.
    clickOn(ctl<QLabel>("Image1"));
    EXPECT_EQ(note(), QStringLiteral("Pays by check")) << "closed: nothing stored";
    // Two calls so far, one for the emptied note and one for the new one. The cancelled edit adds
    // none.
    EXPECT_EQ(applied.size(), 2);
}

// A left click on the date opens the calendar, and a right click opens the history. Each result
// goes to all items of the invoice and not just to the first.
TEST_F(BuyerPanel, TheStatusDateOpensTheCalendarAndTheHistoryBothForEveryItem)
{
    invoicekit::putDemoBuyer(items());
    for (int row : {1, 2, 3})
        items().setText(row, col::StatusHistory, QStringLiteral("Congratulations Sent Mar-02-2024\r\n"));
    open();
    ScriptedDialogHost host;
    host.expectDialog("calendarform", [](QDialog& d) {
        auto& calendar = dynamic_cast<calendarform&>(d);
        EXPECT_EQ(calendar.currentDate(), QDate(2024, 3, 2));
        // The 5th of March 2024 (the 1st is a Friday) is in row 2, column "Tue".
        calendar.days().setRow(2);
        calendar.days().setCol(2);
        // Setting the row and column moves the cell cursor alone, so the click handler is called
        // to take the day over before the dialog is accepted.
        calendar.calendargrid_Click();
        press(d, "Command1");
        return d.result();
    });
    clickOn(ctl<QLabel>("Label10"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(ctl<QLabel>("Label10").text(), QStringLiteral("Mar-05-2024"));
    EXPECT_EQ(column(items(), {1, 2, 3}, "Status Date"), (QStringList{"Mar-05-2024", "Mar-05-2024", "Mar-05-2024"}));
    // The date inside the history line moves along with the status date, from Mar-02-2024 to
    // Mar-05-2024, so the two do not disagree.
    EXPECT_EQ(cell(items(), 2, "Status History"), QStringLiteral("Congratulations Sent Mar-05-2024\r\n"));
    EXPECT_TRUE(form->changed);
    EXPECT_FALSE(g().dialogcancelled);

    host.expectDialog("multientryform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Status History"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("View/Edit Status History"));
        auto& text = control<QPlainTextEdit>(d, "Text1");
        EXPECT_FALSE(text.isReadOnly());
        // The editor uses a bare line feed between lines, while the rows store CR LF, as the
        // comparison below shows.
        text.setPlainText(QStringLiteral("Congratulations Sent Mar-05-2024\nPhoned Mar-06-2024"));
        press(d, "Command1");
        return d.result();
    });
    clickOn(ctl<QLabel>("Label10"), Qt::RightButton);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(column(items(), {1, 3, 6}, "Status History"),
              (QStringList(3, QStringLiteral("Congratulations Sent Mar-05-2024\r\nPhoned Mar-06-2024"))));

    // Without a date or a history, nothing opens.
    form->initialize2();
    putRecord(items(), {{"Item #", "1"}, {"Qty", "1"}, {"UserID", "x"}});
    open();
    clickOn(ctl<QLabel>("Label10"));
    clickOn(ctl<QLabel>("Label10"), Qt::RightButton);
    EXPECT_TRUE(form->changed) << "a click on the date counts as an edit";
}

// The carrier follows the Ship Via box and not the look of the number: the same number goes to the
// postal service while Priority Mail is shown, and to the browser once the box says "ups ground",
// in whatever letter case.
TEST_F(BuyerPanel, TheTrackingCaptionTracksWithTheCarrierOfTheShipVia)
{
    // The postal service's tracking page is read (here from a port where nothing answers); UPS's
    // opens in the seller's browser.
    setPostalSiteForTests(QStringLiteral("http://127.0.0.1:1"));
    Grid& vars = ebayvarsgrid();
    vars.Clear();
    vars.setCols(2);
    vars.setRows(1);
    // The table pairs a name with a value. The bracketed word in the address is replaced by the
    // tracking number, which gives the one link expected below.
    vars.AddItem({QStringLiteral("UPS_url"), QStringLiteral("http://ups.test/?n=[TRACKINGNUMBER]")});
    invoicekit::putDemoBuyer(items());
    open();
    test::openedUrls().clear();
    auto& tracking = ctl<QLineEdit>("Text1");
    tracking.setText(QStringLiteral("1234"));
    {
        // Each block has a host of its own, so a box that was not announced for that step cannot
        // be taken for one of the next.
        ScriptedDialogHost host; // four characters are no tracking number: nothing is asked for
        doubleClickOn(ctl<QLabel>("Label8"));
    }
    tracking.setText(QStringLiteral("1Z999AA10123456784"));
    {
        ScriptedDialogHost host;
        host.expectMessage("USPS Tracking", containing(QStringLiteral("The tracking page of 1Z999AA10123456784 could not be read")),
                           MsgResult::Ok);
        doubleClickOn(ctl<QLabel>("Label8"));
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_TRUE(test::openedUrls().empty());
    ctl<QComboBox>("Combo2").setEditText(QStringLiteral("ups ground"));
    doubleClickOn(ctl<QLabel>("Label8"));
    EXPECT_EQ(test::openedUrls(), (std::vector<QUrl>{QUrl(QStringLiteral("http://ups.test/?n=1Z999AA10123456784"))}));
    // Looking up a parcel is no edit, even though the test has altered the boxes by code.
    EXPECT_FALSE(form->changed);
    // The site and the table outlive the form, so both are put back for the tests that follow.
    setPostalSiteForTests(QString());
    clearebayvars();
}

// Walks through the ways such a request can end: the setting is missing, the seller declines, an
// address arrives, none arrives, PayPal gives its own reason, and the invoice has no item number
// to ask about.
TEST_F(BuyerPanel, TheAddressCaptionAsksPayPalForTheAddressOfTheFirstAuction)
{
    QStringList asked;
    QString answer = QStringLiteral("Tina Bell\r\n40 Oak Ave\r\nSpringfield IL 62704");
    std::optional<Failure> paypalSays;
    hooks().paypal.getitempaypaladdress.fill(
        [&](const QString& user, const QString& item, const QString& store, std::optional<Failure>& told) {
            asked.append(user + QLatin1Char('|') + item + QLatin1Char('|') + store);
            told = paypalSays;
            return answer;
        });
    invoicekit::putDemoBuyer(items());
    open();
    ScriptedDialogHost host;
    host.expectMessage("PayPal Preferences Not Set", "Set your PayPal Preferences First", MsgResult::Ok);
    doubleClickOn(ctl<QLabel>("Label2"));
    EXPECT_TRUE(asked.isEmpty());

    setSetting(&Settings::paypalgetaddress, std::int16_t(1));
    host.expectMessage("Confirm Retrieve Address", "Retrieve Address from PayPal ?", MsgResult::No);
    doubleClickOn(ctl<QLabel>("Label2"));
    EXPECT_TRUE(asked.isEmpty());
    host.expectMessage("Confirm Retrieve Address", "Retrieve Address from PayPal ?", MsgResult::Yes);
    host.expectMessage("Address Updated", "Address Retrieved from PayPal", MsgResult::Ok);
    doubleClickOn(ctl<QLabel>("Label2"));
    // One request for three items: it carries the user, the number of the first item and an empty
    // store name.
    EXPECT_EQ(asked, (QStringList{"tinkerbell_42|4500123401|"}));
    // The reply's CR LF breaks appear as single line feeds in the box.
    EXPECT_EQ(address().toPlainText(), QStringLiteral("Tina Bell\n40 Oak Ave\nSpringfield IL 62704"));
    EXPECT_TRUE(ctl<QLabel>("Label2").isEnabled());

    // From here on the reply is empty, first without a reason and then with one.
    answer.clear();
    host.expectMessage("Confirm Retrieve Address", "Retrieve Address from PayPal ?", MsgResult::Yes);
    host.expectMessage("Could Not Retrieve PayPal Address", "PayPal Address Unavailable", MsgResult::Ok);
    doubleClickOn(ctl<QLabel>("Label2"));
    EXPECT_EQ(host.pending(), 0);
    // PayPal down for maintenance: its reason is the one box, never "Unavailable" after it.
    paypalSays =
        Failure::inMessageBox(QStringLiteral("PayPal is Down for Maintenance"), QStringLiteral("PayPal Login Failed"));
    host.expectMessage("Confirm Retrieve Address", "Retrieve Address from PayPal ?", MsgResult::Yes);
    host.expectMessage("PayPal Login Failed", "PayPal is Down for Maintenance", MsgResult::Ok);
    doubleClickOn(ctl<QLabel>("Label2"));
    EXPECT_EQ(host.pending(), 0);
    paypalSays.reset();
    // The count is kept because the list already holds the earlier requests. The last step must
    // add none to it.
    const qsizetype askedBefore = asked.size();

    // An invoice of a sale made outside eBay: asked, then nothing.
    form->initialize2();
    putRecord(items(), {{"Item #", "N/A"}, {"Qty", "1"}, {"UserID", "tinkerbell_42"}});
    open();
    host.expectMessage("Confirm Retrieve Address", "Retrieve Address from PayPal ?", MsgResult::Yes);
    doubleClickOn(ctl<QLabel>("Label2"));
    EXPECT_EQ(asked.size(), askedBefore) << "nothing asked of PayPal";
}

// The clipboard gets other text first, so that an address left there from before could not pass
// for the copy. The double click goes to the viewport, as that is the widget inside a plain text
// edit that receives the mouse.
TEST_F(BuyerPanel, ADoubleClickOnTheAddressCopiesIt)
{
    test::keepaddress(QStringLiteral("tinkerbell_42"), QStringLiteral("Tina Bell\r\n12 Elm St"));
    invoicekit::putDemoBuyer(items());
    open();
    setClipboardText(QStringLiteral("something else"));
    doubleClickOn(*address().viewport());
    EXPECT_EQ(clipboardText(), QStringLiteral("Tina Bell\n12 Elm St"));
    EXPECT_FALSE(form->changed);
}

// Moving the focus into one of the three boxes raises the changed flag before a key is pressed.
// The address and the status box do not do so, and they are tried first, while the flag is still
// down.
TEST_F(BuyerPanel, EnteringTheTrackingNotesOrEmailBoxIsAnEditTheOtherBoxesAreNot)
{
    invoicekit::putDemoBuyer(items());
    open();
    for (const char* name : {"Text2", "Combo3"}) {
        form->findChild<QWidget*>(QString::fromUtf8(name))->setFocus(Qt::TabFocusReason);
        EXPECT_FALSE(form->changed) << name;
    }
    for (const char* name : {"Text1", "Text3", "Text4"}) {
        SCOPED_TRACE(name);
        // The flag stays up once raised, so it is lowered before each box. Otherwise the first box
        // would make the other two pass.
        form->changed = false;
        form->findChild<QWidget*>(QString::fromUtf8(name))->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(form->changed);
    }
}

// The first and last visible characters are found by asking which cursor position lies near each
// end of the box. Both addresses must show from position 0, while the end is checked for the
// typical one alone, as the longer one may be cut off and is then read from the tool tip.
TEST_F(BuyerPanel, TheEmailBoxHoldsATypicalAddressWholeAndShowsAnyAddressFromItsStart)
{
    const QString typical = QStringLiteral("margaret.henderson@example.com");
    const QString longer = QStringLiteral("orders.and.returns.department@northern-hardware-supplies.example.co.uk");
    for (const QString& email : {typical, longer}) {
        SCOPED_TRACE(email.toStdString());
        form->initialize2();
        invoicekit::putDemoBuyer(items());
        for (int row : {1, 2, 3})
            items().setText(row, col::Email, email);
        open();
        QLineEdit& box = ctl<QLineEdit>("Text4");
        // A line edit settles how far its text is scrolled while it paints, so it is painted
        // before positions are asked for.
        box.repaint();
        // The characters at the box's two ends, as it shows the address now.
        const QRect inside = box.contentsRect();
        // The points lie two pixels inside the box, so that they fall on the text area and not on
        // its edge.
        const int first = box.cursorPositionAt(QPoint(inside.left() + 2, inside.center().y()));
        const int last = box.cursorPositionAt(QPoint(inside.right() - 2, inside.center().y()));
        EXPECT_EQ(first, 0) << "the start of the address shows";
        if (email == typical) {
            EXPECT_EQ(last, email.size()) << "a typical address shows whole";
        }
        EXPECT_EQ(box.toolTip(), email) << "the whole address on the pointer";
    }
    // An address the seller types is the tip as well.
    QLineEdit& box = ctl<QLineEdit>("Text4");
    box.setFocus(Qt::MouseFocusReason);
    box.selectAll();
    // The tip has to follow typed text as well, and not just what open() put into the box.
    QTest::keyClicks(&box, QStringLiteral("tina@example.org"));
    EXPECT_EQ(box.toolTip(), QStringLiteral("tina@example.org"));
}

} // namespace
} // namespace bm::invoicepanel_test
