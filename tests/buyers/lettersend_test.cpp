/*
 * Drives the invoice window as a seller would and checks what a chosen letter does to the mail
 * servers, the rows, the invoice number and the journal of sent letters. A test opens the window
 * on two prepared records, scripts the boxes it expects in a ScriptedDialogHost, starts the send,
 * then compares a Shown snapshot or reads back what the server received. The host has to be given
 * its answers before the click, because the send runs through its dialogs inside that click. The
 * first fixture sends through a local SMTP server, the second through a simulated eBay member mail
 * page. Settings, the chosen letter type, the window and the journal are shared program state, so
 * tests that loop over cases set them up again for each case.
 */
#include "letterkit.h"
#include "memberletterkit.h"

#include "web/webtestenv.h"

#include "invoice/ui/lettersend.h"
#include "buyers/mailroutes.h"
#include "buyers/sentletters.h"
#include "core/formletters.h"
#include "core/helpers.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/mail.h"
#include "platform/tablefile.h"
#include "support/controls.h"
#include "support/filesizelimit.h"
#include "support/scripteddialoghost.h"
#include "support/standins.h"
#include "support/valueprinters.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace bm::lettersend_test {
namespace {

using letterkit::itemCells;
using test::containing;
using test::ScriptedDialogHost;
using test::TextMatch;

// What a send may change of the invoice, as the window shows it.
struct Shown {
    // Status and date are read from the window's controls, so a value changed in the rows but not
    // yet displayed would show up as a difference between these and the lists below.
    QString status;
    QString date;
    bool changed = false;
    // One entry per item row that has a key, in row order; a status written to one row of two is
    // therefore noticed.
    QStringList statuses;
    QStringList histories;
    // Compares field by field. The invoice number is not a member, so a failed send that has
    // already drawn a number still compares equal to the snapshot taken before it.
    bool operator==(const Shown&) const = default;
};

// Takes the snapshot by value: a test calls it once before the send and again after it, and the
// earlier copy does not follow the window.
Shown shownOf(invoiceform& form)
{
    return {form.statusboxtext(), test::control<QLabel>(form, "Label10").text(), form.changed,
            itemCells(form, "Status"), itemCells(form, "Status History")};
}

void settle()
{
    // Runs the pending events first, since handling them may queue deletions. Objects released
    // with deleteLater are then destroyed by the explicit call, because ordinary event processing
    // outside their loop can leave such deletions waiting.
    doevents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The seller opens the Send Email button's menu by its arrow and clicks the letter's entry.
void chooseLetter(invoiceform& form, const QString& entryKey)
{
    // The ASSERT lines below end this helper alone, not the calling test; a caller notices a
    // missing entry through its own checks on boxes and mails.
    auto& bar = test::control<QToolBar>(form, "Toolbar1");
    QAction* button = nullptr;
    for (QAction* a : bar.actions())
        if (a->objectName() == QLatin1String("Send Email"))
            button = a;
    ASSERT_TRUE(button && button->menu());
    // Entries are found by object name, a key of two parts joined by a bar, such as "Item
    // Shipped|Item Shipped", and not by the text shown, which may carry shortcut marks.
    QAction* entry = nullptr;
    for (QAction* a : button->menu()->actions())
        if (a->objectName() == entryKey)
            entry = a;
    ASSERT_NE(entry, nullptr) << entryKey.toStdString();
    auto* tool = qobject_cast<QToolButton*>(bar.widgetForAction(button));
    bool clicked = false;
    // Must be queued before the click below: opening the menu can hold the click in a nested event
    // loop until the menu closes, so the entry has to be clicked from within that loop.
    QTimer::singleShot(0, [entry, &clicked] {
        // Without an open popup the timer does nothing and the flag stays false, which turns into
        // a readable failure at the end rather than a hang or a crash.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        }
    });
    // Four pixels in from the right edge at half height lands on the arrow part; a click in the
    // middle would press the button itself instead of opening its menu.
    QTest::mouseClick(tool, Qt::LeftButton, {}, QPoint(tool->width() - 4, tool->height() / 2));
    settle();
    EXPECT_TRUE(clicked) << "the menu did not open";
}

// Uses the program's own clock and date format, so the expected text is built the same way as the
// stored status date.
QString today()
{
    return formatstatusdate(clock().today());
}

// The server is a member, so each test has its own and counts its messages from zero. It is
// constructed before SetUp, which needs its port for the mail settings.
class LetterSend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test tries to send to a
        // port nobody listens on.
        ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
        letterkit::readyForLetters(server.port());
    }
    // The runner is global and would outlive the test; an ASSERT that leaves a test early still
    // passes through here.
    void TearDown() override { setMailClientRunnerForTests({}); }
    test::LocalSmtpServer server;
};

TEST_F(LetterSend, ALetterChosenFromTheMenuGivesItsStatusAndANumberAndLeavesWithTheInvoicesValues)
{
    invoiceform& form = letterkit::openInvoice();
    // No number is drawn by opening the window; the send does that, which the title shows further
    // down.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Invoice # <none>"));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Send Email", "Send Item Shipped Email ?", MsgResult::Yes);
    chooseLetter(form, QStringLiteral("Item Shipped|Item Shipped"));
    EXPECT_EQ(host.pending(), 0);

    ASSERT_EQ(server.messages().size(), 1u);
    const QJsonObject m = server.messages().front();
    EXPECT_EQ(m.value(QStringLiteral("to")).toString(), letterkit::kBuyerEmail);
    // The counter file is prepared with 1000, and the first number drawn is the next one, 1001.
    // The same number has to appear in the subject, the body, the title and both rows.
    EXPECT_EQ(m.value(QStringLiteral("subject")).toString(), QStringLiteral("Your eBay Item(s) have been Shipped! - REF#1001"));
    const QString body = m.value(QStringLiteral("body")).toString();
    // The two spaces before "via" belong to the expected text.
    EXPECT_TRUE(body.startsWith(QLatin1String("The following items have been shipped  via Priority Mail:\r\n\r\n"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QLatin1String("Brass ship's clock")));
    EXPECT_TRUE(body.contains(QLatin1String("Pair of pewter candlesticks")));
    EXPECT_TRUE(body.contains(QLatin1String("\r\nReference # 1001\r\n")));
    // The default body's last line keeps its line break in the letter sent.
    EXPECT_TRUE(body.endsWith(QStringLiteral("Sam Seller\r\n\r\n") + today() + QStringLiteral("\r\n"))) << body.toStdString();

    EXPECT_EQ(shownOf(form).status, QStringLiteral("Item Shipped"));
    EXPECT_EQ(shownOf(form).date, today());
    EXPECT_TRUE(form.changed);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Invoice # 1001"));
    EXPECT_EQ(itemCells(form, "Status"), (QStringList{"Item Shipped", "Item Shipped"}));
    EXPECT_EQ(itemCells(form, "Invoice #"), (QStringList{"1001", "1001"}));
    // Asserted before the next line dereferences the result. The letter is looked up by its status
    // together with the keys of both rows it covered.
    ASSERT_TRUE(findsentletter(QStringLiteral("Item Shipped"), {"501", "502"}));
    EXPECT_EQ(findsentletter(QStringLiteral("Item Shipped"), {"501", "502"})->state, EffectState::Confirmed);

    // Next writes the rows back with the letter's status: the journal has nothing more to keep.
    form.Toolbar1_ButtonClick(QStringLiteral("Next"));
    // Next has stored the rows, so the changed mark is gone; the folder read from disk below
    // proves that it was a real write and not just a cleared flag.
    EXPECT_FALSE(form.changed);
    const std::unique_ptr<Grid> shipped = recordskit::folderOnDisk(QStringLiteral("Item Shipped"));
    ASSERT_TRUE(shipped);
    EXPECT_EQ(recordskit::keysOf(shipped.get()), (QStringList{"501", "502"}));
    EXPECT_EQ(shipped->text(1, QStringLiteral("Status")), QStringLiteral("Item Shipped"));
    // The journal entry bridges the time between the mail leaving and the status being stored.
    // Once the rows on disk carry the status, the entry is dropped.
    EXPECT_FALSE(findsentletter(QStringLiteral("Item Shipped"), {"501", "502"}));
}

TEST_F(LetterSend, ATitleWithAnAmpersandShowsWholeInTheMenuAndSendsThatLetter)
{
    const QString title = QStringLiteral("R&D Thanks");
    // The letter's row and its body file are put in place before the window opens. The second
    // argument is empty, which is why the entry's key below starts with the bar: "|R&D Thanks".
    addletterrow(brindgrid(), title, QString(), QStringLiteral("Thanks & more"), QString());
    writeformletter(title, QStringLiteral("Thank you <USERID>"));
    invoiceform& form = letterkit::openInvoice();
    QStringList shown;
    for (QAction* button : test::control<QToolBar>(form, "Toolbar1").actions()) {
        if (button->objectName() == QLatin1String("Send Email") && button->menu()) {
            for (QAction* entry : button->menu()->actions())
                if (entry->objectName() == QLatin1Char('|') + title)
                    shown << entry->text();
        }
    }
    // Exactly one match is needed before front() may be called; two would mean that the letter is
    // listed twice.
    ASSERT_EQ(shown.size(), 1);
    // A menu reads "&" as the mark of its shortcut letter: the title shows whole and marks none.
    EXPECT_TRUE(QKeySequence::mnemonic(shown.front()).isEmpty()) << shown.front().toStdString();
    // The menu text is "R&&D Thanks", where a doubled ampersand stands for a literal one. Halving
    // it must give the title back unchanged.
    EXPECT_EQ(QString(shown.front()).replace(QLatin1String("&&"), QLatin1String("&")), title);

    ScriptedDialogHost host;
    // The box shows the title with its single ampersand: the doubling belongs to the menu text and
    // must not leak into the question or the lookup of the letter.
    host.expectMessage("Confirm Send Email", "Send R&D Thanks Email ?", MsgResult::Yes);
    chooseLetter(form, QLatin1Char('|') + title);
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(server.messages().size(), 1u);
    EXPECT_EQ(server.messages().front().value(QStringLiteral("subject")).toString(), QStringLiteral("Thanks & more"));
    // The <USERID> field in the stored body is replaced by the buyer's ID, while the ampersand in
    // the subject goes out as typed.
    EXPECT_EQ(server.messages().front().value(QStringLiteral("body")).toString(), QStringLiteral("Thank you tinkerbell_42"));
}

TEST_F(LetterSend, TheStatusBoxChoosesTheLetterThatAltSSends)
{
    invoiceform& form = letterkit::openInvoice();
    ScriptedDialogHost host;
    // Picking the status must set the letter type by itself; the test never opens the button's
    // menu.
    test::pickFromList(test::control<QComboBox>(form, "Combo3"), QStringLiteral("Item Shipped"));
    EXPECT_EQ(invoiceg().emailtype, QStringLiteral("Item Shipped"));
    host.expectMessage("Confirm Send Email", "Send Item Shipped Email ?", MsgResult::Yes);
    // Shortcuts are resolved against the active window, so the form has to be active again before
    // Alt+S is sent to whichever widget has the focus.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    settle();
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(server.messages().size(), 1u);
    EXPECT_EQ(server.messages().front().value(QStringLiteral("subject")).toString(),
              QStringLiteral("Your eBay Item(s) have been Shipped! - REF#1001"));
}

TEST_F(LetterSend, ASendThatSendsNothingLeavesTheInvoiceAsItFoundItApartFromItsNumber)
{
    // The recipient is the e-mail box of the panel, which the send puts into the rows first.
    const auto refuseRecipient = [](invoiceform& form) {
        // The box is changed after the snapshot is taken, which is harmless because Shown does not
        // contain the address.
        test::control<QLineEdit>(form, "Text4").setText(QStringLiteral("refused@example.net"));
    };
    // Declared outside the cases because the limit has to last beyond the play function, through
    // the click that sends. The loop lifts it right afterwards, so that the checks and the next
    // case can write files again.
    std::optional<test::FileSizeLimit> full;
    const struct {
        const char* name;
        // Runs after the window is open and before the button is pressed: it sets up the trouble
        // and scripts the boxes, in the order in which they must appear.
        std::function<void(invoiceform&, ScriptedDialogHost&)> play;
    } cases[] = {
        {"the seller answers No", [](invoiceform&, ScriptedDialogHost& host) {
             host.expectMessage("Confirm Send Email", TextMatch(), MsgResult::No);
         }},
        {"the server refuses the buyer", [&](invoiceform& form, ScriptedDialogHost& host) {
             refuseRecipient(form);
             host.expectMessage("Confirm Send Email", TextMatch(), MsgResult::Yes);
             host.expectMessage("Problem Sending MAPI Email", containing(QStringLiteral("550")), MsgResult::Ok);
         }},
        {"an address without @", [](invoiceform& form, ScriptedDialogHost& host) {
             test::control<QLineEdit>(form, "Text4").setText(QStringLiteral("tink at example.net"));
             host.expectMessage("Confirm Send Email", TextMatch(), MsgResult::Yes);
             host.expectMessage("Send Mail Problem", "Email Not Sent as either Subject or Body or Recipient is Missing",
                                MsgResult::Ok);
         }},
        {"a letter without a subject", [](invoiceform&, ScriptedDialogHost& host) {
             // Column 2 of the letters' grid holds the subject. With it empty the seller is still
             // asked first, and the missing subject is told after the Yes.
             brindgrid().setTextMatrix(letterrow(brindgrid(), QStringLiteral("Item Shipped")), 2, QString());
             host.expectMessage("Confirm Send Email", TextMatch(), MsgResult::Yes);
             host.expectMessage("Send Mail Problem", TextMatch(), MsgResult::Ok);
         }},
        {"a body that cannot be read", [](invoiceform&, ScriptedDialogHost& host) {
             QFile::remove(formletterpath(QStringLiteral("Item Shipped")));
             // A folder in the file's place makes opening it fail, whereas a file that is merely
             // absent would be a different case. The next setup removes the whole FormLetters
             // folder and so clears this away.
             QDir().mkpath(formletterpath(QStringLiteral("Item Shipped")));
             // No confirmation is scripted here: the body is processed before the question is put,
             // so an unreadable one stops the send earlier than the other cases.
             host.expectMessage("Error Processing Mail", containing(QStringLiteral("processing Email Body")), MsgResult::Ok);
         }},
        {"the letters' journal cannot be written", [&full](invoiceform&, ScriptedDialogHost& host) {
             // A disk that takes the invoice counter's four bytes and nothing the size of the journal.
             full.emplace(64);
             host.expectMessage("Confirm Send Email", TextMatch(), MsgResult::Yes);
             host.expectMessage("Error Processing Mail", containing(QStringLiteral("_sentletters.dat")), MsgResult::Ok);
         }},
        {"the mail client fails", [](invoiceform&, ScriptedDialogHost& host) {
             settings().showmailclient = 1;
             // The text returned is the client's error, which must reach the seller in the box.
             // The runner is taken out again at the end of the loop body.
             setMailClientRunnerForTests([](const MailClientCommand&) { return std::optional<QString>(QStringLiteral("no client")); });
             host.expectMessage("Confirm Send Email", TextMatch(), MsgResult::Yes);
             host.expectMessage("Problem Sending MAPI Email", containing(QStringLiteral("no client")), MsgResult::Ok);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::resetTestHooks();
        // Builds fresh records, letters and settings, undoing what the previous case did to them,
        // and sets the counter back to 1000.
        letterkit::readyForLetters(server.port());
        invoiceform& form = letterkit::openInvoice();
        // Starts from a known value, so that a send which sets the mark and fails to put it back
        // shows up in the comparison.
        form.changed = false;
        const Shown before = shownOf(form);
        {
            ScriptedDialogHost host;
            c.play(form, host);
            invoiceg().emailtype = QStringLiteral("Item Shipped");
            // The button is pressed directly, with the letter type set by hand, since the menu's
            // own path is covered by the tests that use chooseLetter.
            form.Toolbar1_ButtonClick(QStringLiteral("Send Email"));
            full.reset();
            EXPECT_EQ(host.pending(), 0);
        }
        EXPECT_EQ(shownOf(form), before);
        // A letter that did not leave must not stay in the journal, or the next attempt would ask
        // about a letter that was never sent.
        EXPECT_FALSE(findsentletter(QStringLiteral("Item Shipped"), {"501", "502"}));
        // The number drawn stays the invoice's: the counter gave it away.
        EXPECT_NE(form.windowTitle(), QStringLiteral("Invoice # <none>"));
        // value(0) gives an empty string if there are no rows, so the check fails instead of
        // reading past the end of the list.
        EXPECT_EQ(itemCells(form, "Invoice #").value(0), form.invoicenumber);
        // The window is a single shared instance; it is unloaded and its deferred deletions run
        // before the next case opens it.
        unloadinvoiceform();
        settle();
        setMailClientRunnerForTests({});
    }
    // The one server serves all cases, so checking once at the end covers them together.
    EXPECT_TRUE(server.messages().empty());
}

TEST_F(LetterSend, PaymentReceivedNeedsAnAmountAndAMethodOrThePreviousStatusComesBack)
{
    invoiceform& form = letterkit::openInvoice();
    const Shown before = shownOf(form);
    ScriptedDialogHost host;
    // A missing value stands for a cancelled input box. Here the first question, the amount, is
    // cancelled, and the whole snapshot must be as before.
    recordskit::expectInput(host, std::nullopt);
    chooseLetter(form, QStringLiteral("Payment Received|Payment Received"));
    EXPECT_EQ(shownOf(form), before);

    // 46.50 is what the two records add up to: bids of 24.50 and 18.00 plus 4.00 shipping.
    recordskit::expectInput(host, QStringLiteral("46.50"));
    recordskit::expectInput(host, std::nullopt);
    chooseLetter(form, QStringLiteral("Payment Received|Payment Received"));
    // After an accepted amount and a cancelled method, the status and its date are compared, not
    // the whole snapshot as in the first round.
    EXPECT_EQ(shownOf(form).status, before.status);
    EXPECT_EQ(shownOf(form).date, before.date);
    EXPECT_TRUE(server.messages().empty());

    recordskit::expectInput(host, QStringLiteral("46.50"));
    recordskit::expectInput(host, QStringLiteral("PayPal"));
    host.expectMessage("Confirm Send Email", "Send Payment Received Email ?", MsgResult::Yes);
    chooseLetter(form, QStringLiteral("Payment Received|Payment Received"));
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(server.messages().size(), 1u);
    EXPECT_TRUE(server.messages().front().value(QStringLiteral("body")).toString().startsWith(
        QLatin1String("I have received your payment via PayPal for the following items:")));
    EXPECT_EQ(shownOf(form).status, QStringLiteral("Payment Received"));
    // One answer about the method is written to both item rows, and the letter's first line names
    // it too.
    EXPECT_EQ(itemCells(form, "Paid Via"), (QStringList{"PayPal", "PayPal"}));
}

TEST_F(LetterSend, WithoutALetterOrASetUpNothingHappens)
{
    invoiceform& form = letterkit::openInvoice();
    const Shown before = shownOf(form);
    ScriptedDialogHost host;
    // The type is shared state that outlives a window, so it is cleared explicitly to get the case
    // with no letter chosen.
    invoiceg().emailtype.clear();
    host.expectMessage("No Email Type Selected", "Select the Type of Email to Send from the Send Email Drop-down Menu",
                       MsgResult::Ok);
    form.Toolbar1_ButtonClick(QStringLiteral("Send Email"));
    // The set-up window comes first while it was never applied; cancelled, nothing goes on.
    settings().emailsetupdone = false;
    invoiceg().emailtype = QStringLiteral("Item Shipped");
    host.expectDialog(QStringLiteral("emailsetupform"), [](QDialog& d) {
        d.reject();
        return d.result();
    });
    form.Toolbar1_ButtonClick(QStringLiteral("Send Email"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(shownOf(form), before);
    // Both attempts stop before a number is drawn, unlike the failed sends in the cases above,
    // which keep theirs.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Invoice # <none>"));
    EXPECT_TRUE(server.messages().empty());
}

TEST_F(LetterSend, ALetterTheJournalKnowsIsSentOnlyWhenTheSellerSaysSo)
{
    const QStringList keys = {"501", "502"};
    // Fixed so that the question can be checked for it: it appears there as "Mar-05-2024
    // 10:12:00".
    const QDateTime at(QDate(2024, 3, 5), QTime(10, 12, 0));
    const struct {
        const char* name;
        EffectState state;
        const char* question;   // empty: sent without a question
        MsgResult answer;
        // Mails this case adds, not the running count.
        size_t sent;
    } cases[] = {
        {"sent, not again", EffectState::Confirmed, "Letter Already Sent", MsgResult::No, 0},
        {"sent, again", EffectState::Confirmed, "Letter Already Sent", MsgResult::Yes, 1},
        {"may have left, not again", EffectState::Sent, "Letter May Have Been Sent", MsgResult::No, 0},
        {"never handed over", EffectState::Planned, "", MsgResult::Yes, 1},
    };
    // The server keeps its messages across the cases, so the expected count accumulates: 0, 1, 1,
    // 2.
    size_t total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::resetTestHooks();
        letterkit::readyForLetters(server.port());
        // Recorded after the setup and before the window opens, as if an earlier session had left
        // it. The keys must be those of both rows for the entry to match this invoice.
        recordsentletter({QStringLiteral("Item Shipped"), keys, letterkit::kBuyerEmail, QStringLiteral("Shipped"),
                          QStringLiteral("mail"), c.state, at, false});
        invoiceform& form = letterkit::openInvoice();
        {
            ScriptedDialogHost host;
            host.expectMessage("Confirm Send Email", TextMatch(), MsgResult::Yes);
            // A planned entry shows that the letter never left, so its empty question means that
            // no second box may appear.
            if (*c.question)
                host.expectMessage(c.question, containing(QStringLiteral("Mar-05-2024 10:12:00")), c.answer);
            invoiceg().emailtype = QStringLiteral("Item Shipped");
            form.Toolbar1_ButtonClick(QStringLiteral("Send Email"));
            EXPECT_EQ(host.pending(), 0);
            if (*c.question) {
                // Index 1 is the journal's question, since the general confirmation comes first at
                // index 0. A stray Enter must not send the letter twice.
                EXPECT_EQ(host.log().at(1).defaultButton, kNoByDefault) << "Enter answers No";
            }
        }
        total += c.sent;
        EXPECT_EQ(server.messages().size(), total);
        // Sent now or before: the invoice takes the letter's status, to be written back.
        EXPECT_EQ(shownOf(form).status, QStringLiteral("Item Shipped"));
        EXPECT_TRUE(form.changed);
        // Holds for the No answers as well: a letter that may have left counts as sent once the
        // seller declines to send it again.
        EXPECT_EQ(findsentletter(QStringLiteral("Item Shipped"), keys)->state, EffectState::Confirmed);
        unloadinvoiceform();
        settle();
        // Unloading stores the changed rows, and with the status on disk the journal entry has
        // done its work.
        EXPECT_FALSE(findsentletter(QStringLiteral("Item Shipped"), keys)) << "the unload wrote the rows back";
    }
}

TEST_F(LetterSend, AJournalledLetterWhoseStatusWasStoredSinceIsNoLongerHeldBack)
{
    recordsentletter({QStringLiteral("Item Shipped"), {"501", "502"}, letterkit::kBuyerEmail, QStringLiteral("Shipped"),
                      QStringLiteral("mail"), EffectState::Confirmed, QDateTime(QDate(2024, 3, 5), QTime(10, 12, 0)), false});
    // Row 0 is the heading, so the loop starts at 1. The rows get the letter's status before the
    // window opens and copies them.
    for (int r = 1; r < fromgrid().Rows(); ++r) {
        fromgrid().setText(r, QStringLiteral("Status"), QStringLiteral("Item Shipped"));
        fromgrid().setText(r, QStringLiteral("Status Date"), QStringLiteral("Mar-05-2024"));
    }
    invoiceform& form = letterkit::openInvoice();
    ScriptedDialogHost host;
    // This is the sole question scripted: the stored status settles the journal entry, so a
    // deliberate second send is not asked about as a repeat.
    host.expectMessage("Confirm Send Email", TextMatch(), MsgResult::Yes);
    invoiceg().emailtype = QStringLiteral("Item Shipped");
    form.Toolbar1_ButtonClick(QStringLiteral("Send Email"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(server.messages().size(), 1u);
}

// ---- eBay's member mail from the invoice window ----------------------------------------------------

class MemberLetter : public letterkit::MemberLetterTest
{
};

TEST_F(MemberLetter, AnAcceptedMemberMailGoesToTheUserIDOnOneLineAndIsLogged)
{
    invoiceform& form = letterkit::openInvoice();
    ScriptedDialogHost host;
    // Member mail sent without the preview asks no confirmation; the one box reports success and
    // names the user ID, not the e-mail address.
    host.expectMessage("Mail Sent", QStringLiteral("Email sent to ") + buyer + QStringLiteral(" via eBay Mail System"),
                       MsgResult::Ok);
    chooseLetter(form, QStringLiteral("Item Shipped|Item Shipped"));
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(mails().size(), 1u);
    EXPECT_EQ(mails().front().to, buyer);
    EXPECT_EQ(mails().front().subject, QStringLiteral("Your eBay Item(s) have been Shipped! - REF#1001"));
    EXPECT_FALSE(mails().front().body.contains(QLatin1Char('\n')));
    // Each line break has become one space: the two after "Mail:" in the SMTP letter are the two
    // spaces here.
    EXPECT_TRUE(mails().front().body.startsWith(QLatin1String("The following items have been shipped  via Priority Mail:  ")));
    EXPECT_EQ(shownOf(form).status, QStringLiteral("Item Shipped"));
    EXPECT_TRUE(form.changed);
    const SentLetter letter = *findsentletter(QStringLiteral("Item Shipped"), {"501", "502"});
    EXPECT_EQ(letter.state, EffectState::Confirmed);
    // The journal notes separately that the letter was written to the mail log, whose content is
    // checked next.
    EXPECT_TRUE(letter.logged);
    QFile log(emaillogpath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Your eBay Item(s) have been Shipped! - REF#1001\r\n"));
    EXPECT_TRUE(smtp.messages().empty());
}

TEST_F(MemberLetter, ThePreviewSendsWhatTheSellerLeftInItAndCancelledSendsNothing)
{
    // For member mail this setting brings up the preview window, where the seller's own mail would
    // go to the mail client.
    settings().showmailclient = 1;
    invoiceform& form = letterkit::openInvoice();
    const Shown before = shownOf(form);
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("ebayemailform"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("eMail via eBay "));
        EXPECT_EQ(test::control<QLabel>(d, "Label2").text(), buyer);
        // The preview still has its line breaks; they are flattened after the seller has finished
        // editing, so the text stays readable here.
        EXPECT_TRUE(test::control<QPlainTextEdit>(d, "Text2").toPlainText().contains(QLatin1String("\n")));
        d.reject();
        return d.result();
    });
    chooseLetter(form, QStringLiteral("Item Shipped|Item Shipped"));
    EXPECT_EQ(shownOf(form), before);
    EXPECT_TRUE(mails().empty());

    host.expectDialog(QStringLiteral("ebayemailform"), [](QDialog& d) {
        test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("Your parcel is on its way"));
        test::control<QPlainTextEdit>(d, "Text2").setPlainText(QStringLiteral("Hello,\nit left today."));
        auto& bar = test::control<QToolBar>(d, "Toolbar1");
        for (QAction* a : bar.actions())
            if (a->objectName() == QLatin1String("Send Email"))
                a->trigger();
        // Triggering the button ends the dialog, so its result is already set and is handed back
        // as if the dialog had been run normally.
        return d.result();
    });
    host.expectMessage("Mail Sent", TextMatch(), MsgResult::Ok);
    chooseLetter(form, QStringLiteral("Item Shipped|Item Shipped"));
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(mails().size(), 1u);
    EXPECT_EQ(mails().front().subject, QStringLiteral("Your parcel is on its way"));
    // The edited text went out, not the letter's template, with the line break after "Hello,"
    // turned into a space.
    EXPECT_EQ(mails().front().body, QStringLiteral("Hello, it left today."));
}

TEST_F(MemberLetter, ARefusedOrImpossibleMemberMailLeavesTheInvoiceAsItWas)
{
    invoiceform& form = letterkit::openInvoice();
    form.changed = false;
    const Shown before = shownOf(form);
    ScriptedDialogHost host;
    // No e-mail address on the record: refused although the mail would go to the user ID.
    test::control<QLineEdit>(form, "Text4").clear();
    // Stops before eBay is contacted, so this failure does not depend on the page failure set
    // further down.
    host.expectMessage("Send Mail Problem", TextMatch(), MsgResult::Ok);
    chooseLetter(form, QStringLiteral("Item Shipped|Item Shipped"));
    EXPECT_EQ(shownOf(form), before);
    // eBay does not take it.
    test::control<QLineEdit>(form, "Text4").setText(letterkit::kBuyerEmail);
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/membermail"), sim::PageMode::Missing);
    host.expectMessage("Error Sending Email", TextMatch(), MsgResult::Ok);
    chooseLetter(form, QStringLiteral("Item Shipped|Item Shipped"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(shownOf(form), before);
    // Both posts could be recorded here and neither was taken, so the entry is withdrawn. The next
    // test shows the outcome when the second post cannot be recorded.
    EXPECT_FALSE(findsentletter(QStringLiteral("Item Shipped"), {"501", "502"}));
    EXPECT_FALSE(QFile::exists(emaillogpath()));
}

// The first post went and eBay's answer did not say it took it; the journal cannot record the
// second post: the letter may have reached eBay. The box says so, not that it was not sent, and the
// journal keeps it as one that may have left, so that sending it again asks first.
TEST_F(MemberLetter, ASecondPostThatCannotBeRecordedToldAsALetterThatMayHaveBeenSent)
{
    invoiceform& form = letterkit::openInvoice();
    form.changed = false;
    const Shown before = shownOf(form);
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/membermail"), sim::PageMode::Missing);
    int mayLeave = 0;
    // Called as letters are recorded. The first entry marked as possibly sent goes through, the
    // second throws, which places the failure exactly between the two posts. The counter is
    // captured by reference, so the probe is removed before the test ends.
    setSentLetterProbeForTests([&mayLeave](const SentLetter& letter) {
        if (letter.state == EffectState::Sent && ++mayLeave == 2)
            throw TableFileError(TableFileError::Kind::Unwritable, sentletterspath(), QStringLiteral("the disk is full"));
    });
    {
        ScriptedDialogHost host;
        host.expectMessage("Error Recording Letter", containing("the disk is full. The letter may have been sent."),
                           MsgResult::Ok);
        chooseLetter(form, QStringLiteral("Item Shipped|Item Shipped"));
        EXPECT_EQ(host.pending(), 0);
    }
    setSentLetterProbeForTests({});
    // Exactly two attempts to record: after the second one failed, no further post was tried.
    EXPECT_EQ(mayLeave, 2);
    EXPECT_EQ(shownOf(form), before);
    const std::optional<SentLetter> kept = findsentletter(QStringLiteral("Item Shipped"), {"501", "502"});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->state, EffectState::Sent);
    ScriptedDialogHost host;
    // Choosing the letter again asks about the kept entry before anything is posted. The No ends
    // it there, although the page is still set to fail.
    host.expectMessage("Letter May Have Been Sent", TextMatch(), MsgResult::No);
    chooseLetter(form, QStringLiteral("Item Shipped|Item Shipped"));
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(MemberLetter, TheSellersOwnMailCarriesThePromotionWithoutItsScript)
{
    // Turns off member mail, which this fixture otherwise uses, so the letter goes to the SMTP
    // server and the usual confirmation comes back.
    settings().useebaymail = 0;
    settings().promotead = true;
    invoiceform& form = letterkit::openInvoice();
    ScriptedDialogHost host;
    host.expectMessage("Confirm Send Email", TextMatch(), MsgResult::Yes);
    chooseLetter(form, QStringLiteral("Item Shipped|Item Shipped"));
    ASSERT_EQ(smtp.messages().size(), 1u);
    const QString body = smtp.messages().front().value(QStringLiteral("body")).toString();
    // The promotion is set off from the letter by a line of sixty underscores and a blank line.
    EXPECT_TRUE(body.contains(QString(60, QLatin1Char('_')) + QStringLiteral("\r\n\r\nSent with Brindlemark"))) << body.toStdString();
    // Checked without regard to case, because markup names may be written either way; both the
    // script element and click handlers must be gone from the text.
    EXPECT_FALSE(body.contains(QLatin1String("SCRIPT"), Qt::CaseInsensitive));
    EXPECT_FALSE(body.contains(QLatin1String("onClick"), Qt::CaseInsensitive));
}

} // namespace
} // namespace bm::lettersend_test
