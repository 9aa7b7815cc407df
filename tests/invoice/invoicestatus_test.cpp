/*
 * Drives the invoice window with simulated mouse and key events and judges the outcome mainly by
 * what is on disk: the record's fields in its folder file and the invoice counter. The fixture
 * lays down one unpaid record and a counter of 1200. Each test queues the dialogs it expects on a
 * ScriptedDialogHost, then hands invoice() a callback that works the status box before Next is
 * clicked. The queueing has to come first, because the dialogs appear while invoice() is running.
 * expectPaid and expectUnpaid read the files back, so they belong after invoice() has returned.
 */
#include "recordskit.h"

#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicenumbers.h"
#include "invoice/invoicetotals.h"
#include "platform/clock.h"
#include "support/scripteddialoghost.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace bm::invoicestatus_test {
namespace {

using recordskit::folderOnDisk;
using test::ScriptedDialogHost;

// The status box of the invoice window as the seller works it: the window opened from the shown
// folder by Invoice, the status picked or typed with the mouse and the keys, the invoice left with
// Next; what counts is what the folders hold afterwards.
class StatusBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordskit::freshRecords();
        settings().showinvoicemodal = 0;
        settings().keepsamefolder = false;
        // The fixed day is what expectPaid reads back as Mar-09-2024. It differs from the record's
        // own Mar-02-2024, so a status date that was rewritten can be told from one left alone.
        clock().setNow(QDateTime(QDate(2024, 3, 9), QTime(10, 0)));
        freshFolder();
    }
    // Ann's one sale, not yet invoiced, in the shown folder and on disk; the last number given 1200.
    static void freshFolder()
    {
        // Tests that loop call this again for each pass. A paid record left by the pass before
        // would satisfy expectPaid without any work done, and would break expectUnpaid, which
        // wants no Payment Received folder at all.
        QFile::remove(folderfilepath(QStringLiteral("ST-Payment Received")));
        QFile::remove(folderfilepath(QStringLiteral("ST-Item Shipped")));
        recordskit::showFolder(QStringLiteral("Congratulations Sent"),
                               {{{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Current Bid", "20.00"},
                                 {"SubTotal", "20.00"}, {"Total Charges", "20.00"}, {"Amount Paid", ".00"},
                                 {"Amount Due", "20.00"}, {"ES", "3"}, {"Status", "Congratulations Sent"}, {"Status Date", "Mar-02-2024"}}});
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        writeCounter(1200);
    }
    void TearDown() override { unloadinvoiceform(); }

    static void writeCounter(std::int32_t last)
    {
        // Truncating drops the old counter, so the file holds exactly the bytes for `last`. The
        // QFile closes, and so flushes, when it goes out of scope.
        QFile file(invoicecounterpath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(invoicecounterbytes(last));
    }

    // Opens Ann's invoice; `act` works the window once, then the seller leaves it with Next. What the
    // window shows as Next is clicked is noted.
    void invoice(const std::function<void(invoiceform&)>& act)
    {
        fromgrid().setSelectedRows({1});
        // The callback can be called more than once in a run, and this flag keeps `act` to the
        // first call. It is declared before the timer, so it is still alive when the timer is
        // destroyed.
        bool acted = false;
        QTimer seller;
        recordskit::answerInvoiceWindows(seller, [&](invoiceform& form) {
            if (!acted) {
                acted = true;
                act(form);
            }
            // Read after `act` and again on any later call, so the value kept is the one from the
            // last time Next was about to be clicked.
            shownStatus = box(form).currentText();
            return "Next";
        });
        showinvoices();
        EXPECT_TRUE(acted) << "the invoice window did not open";
    }

    static QByteArray counter()
    {
        QFile file(invoicecounterpath());
        // The marker keeps a missing or unreadable counter from looking like an empty file in a
        // comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    static QComboBox& box(invoiceform& form) { return test::control<QComboBox>(form, "Combo3"); }
    static void settle()
    {
        doevents();
        // Qt holds back objects given to deleteLater() until control returns to a suitable event
        // loop level, so their deletion is sent explicitly here. Otherwise a closed widget could
        // linger into the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The seller opens the status list by its arrow and closes it again with Escape.
    static void openAndCloseList(invoiceform& form)
    {
        QComboBox& combo = box(form);
        // Six pixels in from the right edge lands on the arrow: in a box 120 wide, x is 114. A
        // click in the middle would go to the text line and open no list.
        QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(combo.width() - 6, combo.height() / 2));
        settle();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << "the list did not open";
        QTest::keyClick(popup, Qt::Key_Escape);
        settle();
        // A popup still open would take the mouse and keys meant for the window in the steps that
        // follow.
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    // The seller clicks into a box of the window.
    static void clickInto(invoiceform& form, const char* name)
    {
        QWidget& target = test::control<QWidget>(form, name);
        QTest::mouseClick(&target, Qt::LeftButton, {}, target.rect().center());
        settle();
    }
    // Keys go where the desktop sends them: to the widget that holds the focus (for an editable box,
    // the box itself, which hands them on to its line), never straight into the line.
    static QWidget* focused(invoiceform& form)
    {
        // Qt returns null when no widget of the application has the focus; the keys then go to the
        // window itself.
        QWidget* widget = QApplication::focusWidget();
        return widget ? widget : &form;
    }
    // The seller clicks into the status box, selects what it holds and types over it.
    static void typeStatus(invoiceform& form, const QString& text)
    {
        QLineEdit* edit = box(form).lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        settle();
        // Select all and Backspace empty the line first, so an empty `text` leaves the box blank,
        // which is one of the refused entries tested below.
        QTest::keyClick(focused(form), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focused(form), Qt::Key_Backspace);
        QTest::keyClicks(focused(form), text);
        settle();
    }
    static void pressEnter(invoiceform& form)
    {
        QTest::keyClick(focused(form), Qt::Key_Return);
        settle();
    }
    // The seller opens the status list with the mouse, walks to an entry with the arrow keys and
    // takes it with Enter.
    static void pick(invoiceform& form, const QString& text)
    {
        QComboBox& combo = box(form);
        const int index = combo.findText(text);
        // findText gives -1 for a missing entry. A failed ASSERT returns from this helper only:
        // the caller's callback goes on, and the invoice is still left with Next.
        ASSERT_GE(index, 0) << text.toStdString();
        QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(combo.width() - 6, combo.height() / 2));
        settle();
        QAbstractItemView* list = combo.view();
        ASSERT_TRUE(list->isVisible()) << "the list did not open";
        // Moves one row per key towards the wanted entry: from row 2 to row 5 takes three Downs.
        // The check after each key ends the walk if the row did not change, which would otherwise
        // loop for ever.
        while (list->currentIndex().row() != index) {
            const int row = list->currentIndex().row();
            QTest::keyClick(list, row < index ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_NE(list->currentIndex().row(), row) << "the list does not move";
        }
        QTest::keyClick(list, Qt::Key_Return);
        settle();
        ASSERT_FALSE(list->isVisible());
    }

    // Ann's record as the run left it in the folder of `status`.
    static QString stored(const QString& status, const char* key)
    {
        const std::unique_ptr<Grid> folder = folderOnDisk(status);
        // Row 0 holds the headings, so a folder with a record has at least two rows. The text
        // returned otherwise names the folder, and a failed comparison then says where the record
        // was missing.
        if (!folder || folder->Rows() < 2)
            return QStringLiteral("<not in %1>").arg(status);
        return folder->text(1, QString::fromUtf8(key));
    }
    static void expectPaid(const QString& number)
    {
        const QString paid = QStringLiteral("Payment Received");
        EXPECT_EQ(stored(paid, "Status"), paid);
        EXPECT_EQ(stored(paid, "Invoice #"), number);
        EXPECT_EQ(stored(paid, "Status Date"), QStringLiteral("Mar-09-2024"));
        // Nobody types this amount or the method below: they are what the two questions offered,
        // accepted as they stood by expectPaymentQuestions. The amount equals the record's Amount
        // Due of 20.00.
        EXPECT_EQ(stored(paid, "Amount Paid"), QStringLiteral("20.00"));
        EXPECT_EQ(stored(paid, "Paid Via"), QStringLiteral("PayPal"));
    }
    static void expectUnpaid()
    {
        const QString shown = QStringLiteral("Congratulations Sent");
        EXPECT_EQ(stored(shown, "Status"), shown);
        EXPECT_EQ(stored(shown, "Invoice #"), QString());
        EXPECT_EQ(stored(shown, "Status Date"), QStringLiteral("Mar-02-2024"));
        EXPECT_EQ(stored(shown, "Amount Paid"), QStringLiteral(".00"));
        EXPECT_EQ(folderOnDisk(QStringLiteral("Payment Received")), nullptr);
    }
    // The amount and the payment method answered as offered.
    static void expectPaymentQuestions(ScriptedDialogHost& host)
    {
        for (const char* title : {"Payment Received", "Paid Via"}) {
            // `title` is captured by value because the dialog comes up long after this loop has
            // ended. The order queued is the order asked: the amount, then the method.
            host.expectDialog("inputform", [title](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), QString::fromUtf8(title));
                panelkit::press(d, "Command1");
                return d.result();
            });
        }
    }

    QString shownStatus;
};

TEST_F(StatusBox, AStatusTypedAndEnteredAfterTheListWasUsedTakesEffectAsAPickedOne)
{
    ScriptedDialogHost host;
    // Picked from the list first, then the amount cancelled: the status goes back.
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Payment Received"));
        panelkit::press(d, "Command2");
        return d.result();
    });
    // Three dialogs are expected in all: the amount that is cancelled, then the amount and the
    // method for the typed status. The cancelled attempt uses up no number, so the invoice still
    // gets 1201.
    expectPaymentQuestions(host);
    invoice([](invoiceform& form) {
        pick(form, QStringLiteral("Payment Received"));
        ASSERT_EQ(box(form).currentText(), QStringLiteral("Congratulations Sent"));
        openAndCloseList(form);
        typeStatus(form, QStringLiteral("Payment Received"));
        pressEnter(form);
    });
    EXPECT_EQ(host.pending(), 0) << "the typed status asked for the payment";
    expectPaid(QStringLiteral("1201"));
}

TEST_F(StatusBox, ATypedStatusTakesEffectHoweverTheSellerEndsTheEntry)
{
    // The entries also vary in text: blanks around the status are ignored, and "Paym" relies on
    // the box completing it. The last way does nothing after typing, so the click on Next must
    // itself put the status into effect.
    const struct {
        const char* how;
        const char* typed;
        std::function<void(invoiceform&)> end;
    } ways[] = {
        {"Enter", "  Payment Received ", [](invoiceform& form) { pressEnter(form); }},
        {"the box completing the start typed, then Enter", "Paym", [](invoiceform& form) { pressEnter(form); }},
        {"a click into the tracking box", "Payment Received", [](invoiceform& form) { clickInto(form, "Text1"); }},
        {"Tab", "Payment Received", [](invoiceform& form) {
             QTest::keyClick(focused(form), Qt::Key_Tab);
             settle();
         }},
        {"Next at once", "Payment Received", [](invoiceform&) {}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Resets the counter to 1200 as well, which is why every pass expects 1201.
        freshFolder();
        ScriptedDialogHost host;
        expectPaymentQuestions(host);
        invoice([&way](invoiceform& form) {
            typeStatus(form, QString::fromUtf8(way.typed));
            way.end(form);
        });
        EXPECT_EQ(host.pending(), 0);
        expectPaid(QStringLiteral("1201"));
    }
}

TEST_F(StatusBox, TypedTextThatIsNoStatusOfTheListIsRefusedAndTheBoxShowsTheInvoicesStatus)
{
    // A misspelling, a status differing only in case, and an empty box. The match is
    // case-sensitive here, although each of them was entered the same way as an accepted status.
    for (const char* typed : {"Paymnt Received", "payment received", ""}) {
        SCOPED_TRACE(typed);
        freshFolder();
        ScriptedDialogHost host;
        host.expectMessage("Not a Status", test::containing(QStringLiteral("is not a status of the list")), MsgResult::Ok);
        QString afterEnter;
        invoice([&](invoiceform& form) {
            typeStatus(form, QString::fromUtf8(typed));
            pressEnter(form);
            afterEnter = box(form).currentText();
        });
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(afterEnter, QStringLiteral("Congratulations Sent"));
        // afterEnter was taken right after Enter, while this one was taken just before Next, so
        // the restored status must also have lasted until then.
        EXPECT_EQ(shownStatus, QStringLiteral("Congratulations Sent")) << "as Next left the invoice";
        expectUnpaid();
        EXPECT_EQ(counter(), invoicecounterbytes(1200)) << "no number given";
    }
}

TEST_F(StatusBox, AnAmountPaidThatIsNoAmountLeavesTheInvoiceAsItWasNumberIncluded)
{
    ScriptedDialogHost host;
    // Only the amount is queued: once "twenty" is refused, the payment method is not asked for.
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Payment Received"));
        test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("twenty"));
        panelkit::press(d, "Command1");
        return d.result();
    });
    host.expectMessage("Not an Amount", test::containing(QStringLiteral("\"twenty\"")), MsgResult::Ok);
    QString afterPick;
    QString title;
    invoice([&](invoiceform& form) {
        pick(form, QStringLiteral("Payment Received"));
        afterPick = box(form).currentText();
        title = form.windowTitle();
    });
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(afterPick, QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(title, QStringLiteral("Invoice # <none>"));
    expectUnpaid();
    EXPECT_EQ(counter(), invoicecounterbytes(1200)) << "no number used up";
}

TEST_F(StatusBox, CancellingTheFirstInvoiceNumberLetsTheSellerOutWithNothingChanged)
{
    // With no counter file the program has to ask for a starting number. That question is queued
    // after the two payment questions, so both answers have already been given when it is
    // cancelled.
    QFile::remove(invoicecounterpath());
    ScriptedDialogHost host;
    expectPaymentQuestions(host);
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(test::control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Enter Starting Invoice #"));
        panelkit::press(d, "Command2");
        return d.result();
    });
    QString afterPick;
    QString paidVia;
    QString amountPaid;
    invoice([&](invoiceform& form) {
        pick(form, QStringLiteral("Payment Received"));
        afterPick = box(form).currentText();
        paidVia = test::control<QComboBox>(form, "Combo1").currentText();
        // Read while the window is still open, to show that the 20.00 accepted a moment earlier
        // was taken back on screen and not just left out of the saved record.
        amountPaid = form.totals().TextMatrix(amountpaidrow, 1);
    });
    EXPECT_EQ(host.pending(), 0) << "asked once, and let out";
    EXPECT_EQ(afterPick, QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(paidVia, QString()) << "the answers of the status's questions went with it";
    EXPECT_EQ(amountPaid, QStringLiteral(".00"));
    expectUnpaid();
    EXPECT_FALSE(QFile::exists(invoicecounterpath())) << "no number given";
}

} // namespace
} // namespace bm::invoicestatus_test
