#include "panelkit.h"

#include "buyers/buyerkit.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "invoice/congratulated.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicenumbers.h"
#include "invoice/invoicetotals.h"
#include "platform/labelprogram.h"
#include "platform/printer.h"
#include "platform/tablefile.h"
#include "print/addressqueue.h"
#include "print/printjobs.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace bm::invoicetoolbar_test {
namespace {

using invoicekit::cell;
using invoicekit::column;
using invoicekit::putRecord;
using test::containing;
using test::ScriptedDialogHost;
using test::TextMatch;

class Toolbar : public panelkit::PanelWindow
{
protected:
    void SetUp() override
    {
        PanelWindow::SetUp();
        loadprintjobs();
        // The label program's log (its header, no label yet) is where the program remembers it, and
        // its window is never found: a hand-off ends in "DAZzle Not Reached".
        const QString log = test::dataHome() + QStringLiteral("/Epostage.log");
        writeFileAtomically(log, QByteArray(50, ' '));
        writeFileAtomically(g().apppath + QStringLiteral("/Config/DazzleLocation.cfg"), log.toLocal8Bit() + "\r\n");
        setwindowtoolfortests(QStringLiteral("/bin/false"));
        // The invoice counter gave 1000 last: an update numbers the invoice without a question.
        writeFileAtomically(invoicecounterpath(), invoicecounterbytes(1000));
        panelkit::showDemoBuyersFolder();
    }
    void TearDown() override
    {
        setwindowtoolfortests(QString());
        PanelWindow::TearDown();
    }
    // The box each print command shows first for the demo buyer, whose invoice has no number yet and
    // whose label kind is not chosen: the print work's own answer, noted in `ran` as `note`.
    static void expectPrintInvoice(ScriptedDialogHost& host, QStringList& ran)
    {
        host.expectMessage("Invoice Not Created", "First you Must Update Status or Send Email to Create an Invoice.",
                           MsgResult::Ok)
            .whenShown([&ran] { ran.append("print invoice"); });
    }
    static void expectPrintLabel(ScriptedDialogHost& host, QStringList& ran)
    {
        host.expectMessage("Label Type Not Set", "Select Label Type from Print Label Drop-down Menu", MsgResult::Ok)
            .whenShown([&ran] { ran.append("print label"); });
    }
    static void expectDazzle(ScriptedDialogHost& host, QStringList& ran)
    {
        host.expectMessage("DAZzle Not Reached", TextMatch(), MsgResult::Ok).whenShown([&ran] { ran.append("dazzle"); });
    }
    static void expectPriorityDay(ScriptedDialogHost& host, QStringList& ran)
    {
        host.expectDialog(QStringLiteral("inputform"), [&ran](QDialog& d) {
            ran.append(d.windowTitle());
            d.reject();
            return d.result();
        });
    }
    static QStringList queued(const char* kind)
    {
        QStringList texts;
        for (int r = 1; r < jobsgrid().Rows(); ++r)
            texts.append(jobsgrid().text(r, QString::fromUtf8(kind)));
        texts.removeAll(QString());
        return texts;
    }
    // The demo buyer in a window of its own, at the start of a run of buyers.
    void freshBuyer()
    {
        invoiceg().invoicedone = false;
        g().dialogcancelled = false;
        windowstate().status.setText(QString());
        panelkit::showDemoBuyersFolder();
        form = &getinvoiceform();
        form->initialize();
        invoicekit::putDemoBuyer(items());
        open();
    }
    // The write-back the shown folder refuses: its one message, `failures` counting each.
    static void expectFailedWriteBack(ScriptedDialogHost& host, int* failures = nullptr)
    {
        host.expectMessage("Error Transfering Data to Main Grid", containing("has no column"), MsgResult::Ok)
            .whenShown([failures] {
                if (failures)
                    ++*failures;
            });
    }
    // Next and Close, each by its button and by its key.
    struct Leaving {
        const char* name;
        std::function<void()> run;
    };
    std::vector<Leaving> leavingWays()
    {
        return {{"Next by its button", [this] { click("Next"); }},
                {"Next by Alt+N", [this] { altKey(Qt::Key_N); }},
                {"Close by its button", [this] { click("Close"); }},
                {"Close by Alt+X", [this] { altKey(Qt::Key_X); }}};
    }
    // The buyer's address as the address book holds it.
    static void buyerHasAnAddress()
    {
        test::keepaddress(QStringLiteral("tinkerbell_42"), QStringLiteral("Tina Bell\r\n12 Elm St\r\nSpringfield, IL 62704"));
    }
};

TEST_F(Toolbar, EveryButtonAndMenuEntryHasItsCommandAndReachesItsSubsystem)
{
    invoicekit::putDemoBuyer(items());
    open();
    const CommandTable& table = form->commands();
    const QStringList own = {"Update Info", "Next", "Close", "Addressbook Label"};
    // What each print command shows of the print work it reached, answered so that nothing is
    // printed or queued.
    QStringList ran;
    const std::map<QString, std::function<void(ScriptedDialogHost&)>> printWork = {
        {"Print Invoice", [&ran](ScriptedDialogHost& host) { expectPrintInvoice(host, ran); }},
        {"Condensed",
         [&ran](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Print Invoice", "Print Condensed Invoice ?", MsgResult::No)
                 .whenShown([&ran] { ran.append("print condensed"); });
         }},
        {"Print Label", [&ran](ScriptedDialogHost& host) { expectPrintLabel(host, ran); }},
        {"Avery Label",
         [&ran](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Print Task", "Add Avery Print Task for \r\ntinkerbell_42 ?", MsgResult::No)
                 .whenShown([&ran] { ran.append("addprintjob"); });
         }},
        {"Priority Label",
         [&ran](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Print Task", "Add Priority Print Task for \r\ntinkerbell_42 ?", MsgResult::No)
                 .whenShown([&ran] { ran.append("addprintjob"); });
         }},
        {"Priority LabelII", [&ran](ScriptedDialogHost& host) { expectPriorityDay(host, ran); }},
        {"Dazzle Label", [&ran](ScriptedDialogHost& host) { expectDazzle(host, ran); }},
    };
    std::map<QString, std::string> reachOfKey;
    for (const QString& key : table.keys()) {
        SCOPED_TRACE(key.toStdString());
        QAction* control = action(key);
        ASSERT_NE(control, nullptr) << "a command without a control";
        if (own.contains(key))
            continue;
        if (table.command(key).procedure == QLatin1String("sendemailprocessing")) {
            reachOfKey[key] = "sendemailprocessing";
            continue;
        }
        // Leaving feedback opens its first window.
        if (table.command(key).procedure == QLatin1String("leavefeedbackfrominvoice")) {
            reachOfKey[key] = "feedbackselectorform";
            continue;
        }
        ASSERT_TRUE(printWork.count(key)) << "a command that reaches nothing known";
        reachOfKey[key] = "print";
    }
    EXPECT_EQ(table.keys().size(), 7 + 6 + 5) << "seven buttons, six fixed menu entries, five letters";

    // Each subsystem's command reaches it from its button or its menu entry.
    std::vector<std::string> reached;
    form->sendemail = [&reached] { reached.push_back("sendemailprocessing"); };
    buyerHasAnAddress();
    form->initialize2();
    invoicekit::putDemoBuyer(items());
    open();
    for (const auto& [key, reach] : reachOfKey) {
        SCOPED_TRACE(key.toStdString());
        QAction* control = action(key);
        EXPECT_TRUE(control->isEnabled());
        EXPECT_EQ(control->statusTip(), QString());
        reached.clear();
        ran.clear();
        invoiceg().labeltype.clear();
        ScriptedDialogHost host;
        if (reach == "print")
            printWork.at(key)(host);
        if (reach == "feedbackselectorform")
            host.expectDialog(QStringLiteral("feedbackselectorform"), [&reached](QDialog& d) {
                reached.push_back("feedbackselectorform");
                d.reject();
                return d.result();
            });
        const bool entry = !ctl<QToolBar>("Toolbar1").actions().contains(control);
        if (entry)
            choose(key == QLatin1String("Condensed")                                 ? "Print Invoice"
                   : key.contains(QLatin1Char('|'))                                  ? "Send Email"
                                                                                     : "Print Label",
                   key);
        else
            click(key.toUtf8().constData());
        if (reach == "print")
            EXPECT_EQ(ran.size(), 1) << "did not reach the print work";
        else
            EXPECT_NE(std::find(reached.begin(), reached.end(), reach), reached.end()) << "did not reach " << reach;
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(jobsgrid().Rows(), 1) << "nothing queued";
    // The address book's entry queues the buyer shown, once asked.
    addressbookgrid().Clear();
    ScriptedDialogHost host;
    host.expectMessage("Confirm Add to Addressbook", "Add Buyer's Address to Addressbook Queue ?", MsgResult::Yes);
    choose("Print Label", QStringLiteral("Addressbook Label"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(addressbookgrid().TextMatrix(1, 0), QStringLiteral("tinkerbell_42"));
}

TEST_F(Toolbar, TheAltKeysRunTheirButtonsCommandsAndNothingWhileAltIsUp)
{
    QStringList ran;
    form->sendemail = [&] { ran.append("send " + invoiceg().emailtype); };
    buyerHasAnAddress();
    invoicekit::putDemoBuyer(items());
    open();
    // Notes that the panel does not show: the update's copy of the panel into the rows replaces them.
    items().setText(1, col::ItemNotes, QStringLiteral("not from the panel"));
    const auto applied = [this] { return cell(items(), 1, "Item Notes") != QLatin1String("not from the panel"); };
    invoiceg().emailtype = QStringLiteral("Congratulatory");
    {
        ScriptedDialogHost host;
        expectPrintInvoice(host, ran);
        expectPrintLabel(host, ran);
        altKey(Qt::Key_I);
        altKey(Qt::Key_L);
        altKey(Qt::Key_S);
        EXPECT_FALSE(applied()) << "only the update copies the panel into the rows";
        altKey(Qt::Key_U);   // the update with the status the invoice has
    }
    EXPECT_EQ(ran, (QStringList{"print invoice", "print label", "send Congratulatory"}));
    EXPECT_TRUE(applied());
    ASSERT_EQ(form->invoicenumber, QStringLiteral("1001"));

    // Wherever the seller types in the window, the key reaches the command once: numbered now, the
    // invoice is printed once the seller agrees.
    g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210");
    for (const char* name : {"Text3", "Text1", "Text4", "Combo3", "Combo1", "invoicegrid", "totalsgrid", "Check2", "Text2"}) {
        SCOPED_TRACE(name);
        ran.clear();
        form->findChild<QWidget*>(QString::fromUtf8(name))->setFocus(Qt::TabFocusReason);
        settle();
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Invoice", "Print Invoice ?", MsgResult::No).whenShown([&ran] {
            ran.append("print invoice");
        });
        altKey(Qt::Key_I);
        EXPECT_EQ(ran, QStringList{"print invoice"});
    }

    // Alt pressed and let go, then the letter alone: no command (and no box).
    ScriptedDialogHost none;
    ran.clear();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyPress(focus, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(focus, Qt::Key_Alt);
    QTest::keyClick(focus, Qt::Key_I);
    settle();
    EXPECT_TRUE(ran.isEmpty());

    // A button its items hold back takes its key with it.
    form->initialize2();
    invoicekit::putDemoBuyer(items());
    items().setText(3, col::ES, QStringLiteral("0"));
    open();
    auto& tracking = ctl<QLineEdit>("Text1");
    tracking.setFocus();
    const QString number = tracking.text();
    altKey(Qt::Key_I);
    altKey(Qt::Key_S);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(tracking.text(), number) << "a key held back is no letter typed either";
}

// Next and Close by their buttons and by their keys alike.
struct Way {
    const char* name;
    bool key;
};
const Way kWays[] = {{"the button", false}, {"the Alt key", true}};

TEST_F(Toolbar, NextStoresATypedAddressAndWritesAChangedInvoiceBackOnce)
{
    // The address is stored before the invoice: each note says how many write-backs ran by then.
    const panelkit::WriteBacks writeBacks;
    QStringList done;
    hooks().buyers.addressmagic.fill([&](const QString& user, const QString& text, bool) {
        done.append("address " + user + "|" + text + " after " + QString::number(writeBacks.count()));
        return QStringLiteral("1");
    });
    const auto flagged = [](const Grid& grid) {
        return column(grid, {1, 2, 3}, "Flags").filter(QStringLiteral("<")).size() == 3;
    };
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        done.clear();
        invoiceg().invoicedone = false;
        panelkit::showDemoBuyersFolder();
        form->initialize2();
        invoicekit::putDemoBuyer(items());
        open();
        const QString before = QString::number(writeBacks.count());
        ctl<QPlainTextEdit>("Text2").setPlainText(QStringLiteral("Tina Bell\n12 Elm St"));
        const auto next = [&] { way.key ? altKey(Qt::Key_N) : click("Next"); };
        next();
        EXPECT_EQ(done, (QStringList{"address tinkerbell_42|Tina Bell\r\n12 Elm St after " + before}));
        EXPECT_EQ(QString::number(writeBacks.count()), before) << "unchanged: nothing written back";
        EXPECT_TRUE(invoiceg().invoicedone);
        EXPECT_TRUE(form->isVisible()) << "modeless: the opener shows the next buyer in it";
        EXPECT_TRUE(ctl<QLabel>("Image1").isHidden());

        done.clear();
        tick(ctl<QCheckBox>("Check3"));
        EXPECT_FALSE(flagged(items()));
        next();
        EXPECT_EQ(done, (QStringList{"address tinkerbell_42|Tina Bell\r\n12 Elm St after " + before}));
        EXPECT_EQ(writeBacks.count(), before.toInt() + 1);
        EXPECT_TRUE(flagged(fromgrid())) << "the panel went into the rows before they were written back";
        EXPECT_FALSE(form->changed);
    }

    // Shown modally, Next hides the window, which ends its showing.
    setSetting(&Settings::showinvoicemodal, std::int16_t(1));
    altKey(Qt::Key_N);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(invoiceformloaded());
}

TEST_F(Toolbar, CloseWritesAChangedInvoiceBackOnceAndEndsTheRun)
{
    const panelkit::WriteBacks writeBacks;
    QStringList addresses;
    hooks().buyers.addressmagic.fill([&](const QString&, const QString& text, bool) {
        addresses.append(text);
        return QStringLiteral("1");
    });
    fillinvoicehooks();
    // The demo buyer's "V" goes too: the window opens without an address, so unverified.
    const auto selfInsured = [](const Grid& grid) { return column(grid, {1, 2, 3}, "Flags"); };
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        addresses.clear();
        g().dialogcancelled = false;
        panelkit::showDemoBuyersFolder();
        form = &getinvoiceform();
        form->initialize();
        invoicekit::putDemoBuyer(items());
        open();
        const int before = writeBacks.count();
        ctl<QPlainTextEdit>("Text2").setPlainText(QStringLiteral("Tina Bell\n12 Elm St"));
        tick(ctl<QCheckBox>("Check2"));
        way.key ? altKey(Qt::Key_X) : click("Close");
        EXPECT_EQ(selfInsured(fromgrid()), QStringList(3, QStringLiteral("S"))) << "the panel went into the rows";
        EXPECT_EQ(writeBacks.count(), before + 1) << "the window's going writes nothing again";
        EXPECT_EQ(addresses, (QStringList{"Tina Bell\r\n12 Elm St"})) << "stored as the window goes";
        EXPECT_TRUE(invoiceg().invoicedone);
        EXPECT_TRUE(g().dialogcancelled) << "no further buyer is shown";
        EXPECT_FALSE(invoiceformloaded());
    }

    // A write-back that failed leaves the invoice changed and the window open; Close once it works
    // writes it and ends the run.
    g().dialogcancelled = false;
    panelkit::showDemoBuyersFolder();
    form = &getinvoiceform();
    form->initialize();
    invoicekit::putDemoBuyer(items());
    open();
    tick(ctl<QCheckBox>("Check2"));
    panelkit::breakShownFolder();
    {
        ScriptedDialogHost host;
        expectFailedWriteBack(host);
        click("Close");
        EXPECT_EQ(host.pending(), 0) << "one write-back tried";
    }
    ASSERT_TRUE(invoiceformloaded());
    panelkit::showDemoBuyersFolder();
    windowstate().status.setText(QString());
    const int before = writeBacks.count();
    click("Close");
    EXPECT_EQ(writeBacks.count(), before + 1);
    EXPECT_EQ(selfInsured(fromgrid()), QStringList(3, QStringLiteral("S")));
    EXPECT_TRUE(g().dialogcancelled);
    EXPECT_FALSE(invoiceformloaded());
}

// A changed invoice that the write-back did not store keeps its buyer on the screen: the opener
// would fill the window with the next buyer over the seller's edits.
TEST_F(Toolbar, NextAndCloseLeaveNoBuyerWhoseChangedInvoiceWasNotWrittenBack)
{
    fillinvoicehooks();
    const struct {
        const char* name;
        const char* button;
        Qt::Key key;
    } commands[] = {{"Next", "Next", Qt::Key_N}, {"Close", "Close", Qt::Key_X}};
    int failures = 0;
    const auto leaveEachWay = [&](const char* writeBack) {
        for (const auto& command : commands) {
            for (const Way& way : kWays) {
                SCOPED_TRACE(std::string(writeBack) + ", " + command.name + " by " + way.name);
                freshBuyer();
                panelkit::breakShownFolder();
                tick(ctl<QCheckBox>("Check3"));
                ScriptedDialogHost host;
                expectFailedWriteBack(host, &failures);
                way.key ? altKey(command.key) : click(command.button);
                EXPECT_EQ(host.pending(), 0);
                ASSERT_TRUE(invoiceformloaded());
                EXPECT_TRUE(form->isVisible());
                EXPECT_TRUE(form->changed);
                EXPECT_FALSE(invoiceg().invoicedone);
                EXPECT_FALSE(g().dialogcancelled) << "the run of buyers goes on once the invoice is stored";
            }
        }
    };
    // The write-back reports its own failure and leaves the invoice changed.
    leaveEachWay("a write-back that fails");
    EXPECT_EQ(failures, 4) << "once per command: the window did not go and try again";
}

// While a cell is being edited the toolbar waits: a command then would see the rows without what
// the cell shows, and Next would fill the window with the next buyer over the open edit. Only Next
// and Close by their keys go on, ending the edit first so that what was typed leaves with the invoice.
TEST_F(Toolbar, WhileACellIsEditedTheCommandsWaitAndTheTypedAmountIsKept)
{
    // What the shown folder holds of the invoice.
    const auto written = [] { return column(fromgrid(), {1, 2, 3}, "Shipping"); };
    const QStringList unwritten(3, QString());
    fillinvoicehooks();
    // Print Invoice would say first that the invoice has no number: no box, nothing printed.
    ScriptedDialogHost host;
    const auto printed = [&host] { return static_cast<int>(host.log().size()); };
    const auto openEditor = [this]() -> QLineEdit* {
        auto& view = ctl<QAbstractItemView>("totalsgrid");
        for (QLineEdit* box : view.viewport()->findChildren<QLineEdit*>()) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    };
    std::vector<Leaving> commands = leavingWays();
    commands.push_back({"Print Invoice by Alt+I", [this] { altKey(Qt::Key_I); }});
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        freshBuyer();
        auto& view = ctl<QAbstractItemView>("totalsgrid");
        view.setFocus();
        view.setCurrentIndex(view.model()->index(shippingrow - totals().FixedRows(), 1));
        QTest::keyClick(&view, Qt::Key_F2);
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("6"));

        command.run();
        if (QByteArray(command.name).endsWith("Alt+N") || QByteArray(command.name).endsWith("Alt+X")) {
            EXPECT_EQ(written(), (QStringList{"2.00", "2.00", "2.00"})) << "the typed amount left with the invoice";
            EXPECT_EQ(printed(), 0);
            continue;
        }
        ASSERT_TRUE(invoiceformloaded());
        EXPECT_FALSE(invoiceg().invoicedone);
        EXPECT_FALSE(g().dialogcancelled);
        EXPECT_EQ(printed(), 0);
        EXPECT_EQ(written(), unwritten);
        ASSERT_EQ(openEditor(), editor) << "the edit is still open";
        EXPECT_EQ(editor->text(), QStringLiteral("6"));

        // Ended with Return, the amount is in the rows and the next command stores it.
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        click("Next");
        EXPECT_EQ(written(), (QStringList{"2.00", "2.00", "2.00"}));
        EXPECT_TRUE(invoiceg().invoicedone);
    }
}

// The close box ends the invoice as Close does: the panel goes into the rows before they are
// written back, and an invoice that was not written back keeps the window and the run of buyers.
TEST_F(Toolbar, TheCloseBoxWritesThePanelBackAsCloseDoes)
{
    fillinvoicehooks();
    freshBuyer();
    auto& tracking = ctl<QLineEdit>("Text1");
    tracking.setFocus();
    QTest::keyClicks(&tracking, QStringLiteral("1Z999AA10123456784"));
    const QStringList typed(3, QStringLiteral("1Z999AA10123456784"));

    panelkit::breakShownFolder();
    QStringList rowsAtWriteBack;
    {
        ScriptedDialogHost host;
        expectFailedWriteBack(host);
        host.whenShown([&] { rowsAtWriteBack = column(items(), {1, 2, 3}, "Tracking #"); });
        EXPECT_FALSE(form->close()) << "the write-back failed";
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(rowsAtWriteBack, typed) << "the panel was in the rows when they were written back";
    ASSERT_TRUE(invoiceformloaded());
    EXPECT_TRUE(form->changed);
    EXPECT_FALSE(g().dialogcancelled) << "the run of buyers goes on once the invoice is stored";

    panelkit::showDemoBuyersFolder();
    EXPECT_TRUE(form->close());
    EXPECT_EQ(column(fromgrid(), {1, 2, 3}, "Tracking #"), typed);
    EXPECT_FALSE(invoiceformloaded());
    EXPECT_TRUE(g().dialogcancelled);
}

TEST_F(Toolbar, ACombinedInvoiceIsWrittenBackByNextEvenUnedited)
{
    const panelkit::WriteBacks writeBacks;
    invoicekit::putDemoBuyer(items());
    open();
    click("Next");
    EXPECT_EQ(writeBacks.count(), 0);
    invoiceg().combininginvoices = true;
    click("Next");
    EXPECT_EQ(writeBacks.count(), 1);
}

TEST_F(Toolbar, TheLabelKindChosenLastIsWhatPrintLabelPrints)
{
    QStringList printed;
    invoicekit::putDemoBuyer(items());
    open();
    {
        ScriptedDialogHost none;
        choose("Print Label", QStringLiteral("Avery Label"));
    }
    EXPECT_TRUE(queued("Avery").isEmpty()) << "no address: no label";

    ctl<QPlainTextEdit>("Text2").setPlainText(QStringLiteral("Tina Bell\n12 Elm St"));
    const auto note = [&printed](const char* what) { return [&printed, what] { printed.append(QString::fromUtf8(what)); }; };
    ScriptedDialogHost host;
    for (int handoff = 0; handoff < 3; ++handoff)
        expectDazzle(host, printed);
    host.expectMessage("Confirm Print Task", "Add Avery Print Task for \r\ntinkerbell_42 ?", MsgResult::Yes)
        .whenShown(note("job Avery"));
    host.expectMessage("Confirm Print Priority Mail Label", "Print Priority Label ?", MsgResult::No)
        .whenShown(note("priority now"));
    host.expectMessage("Confirm Print Job", containing("There are already 1 Avery Print Tasks"), MsgResult::Yes)
        .whenShown(note("label Avery"));
    host.expectMessage("Confirm Print Task", "Add Priority Print Task for \r\ntinkerbell_42 ?", MsgResult::Yes)
        .whenShown(note("job Priority"));
    expectPriorityDay(host, printed);
    choose("Print Label", QStringLiteral("Dazzle Label"));
    click("Print Label");
    altKey(Qt::Key_L);
    choose("Print Label", QStringLiteral("Avery Label"));
    setSetting(&Settings::dontqueueprioritylabels, std::int16_t(1));
    choose("Print Label", QStringLiteral("Priority Label"));
    click("Print Label");
    setSetting(&Settings::dontqueueprioritylabels, std::int16_t(0));
    choose("Print Label", QStringLiteral("Priority Label"));
    choose("Print Label", QStringLiteral("Priority LabelII"));
    EXPECT_EQ(printed, (QStringList{"dazzle", "dazzle", "dazzle", "job Avery", "priority now", "label Avery",
                                    "job Priority", "Priority Mail Label"}));
    EXPECT_EQ(queued("Avery"), (QStringList{"tinkerbell_42", "tinkerbell_42"}));
    EXPECT_EQ(queued("Priority"), QStringList{"tinkerbell_42"});
    EXPECT_EQ(invoiceg().labeltype, QStringLiteral("PriorityII"));
}

// A buyer the disk refuses to queue is told once and not shown as queued: the next start would not
// have them.
TEST_F(Toolbar, AnAddressbookLabelTheDiskRefusesIsOneBoxAndLeavesTheBuyerUnqueued)
{
    buyerHasAnAddress();
    form->initialize2();
    invoicekit::putDemoBuyer(items());
    open();
    loadcsvaddressqueue();
    const int before = queuedaddresses();
    const auto queuedHere = [] {
        for (int r = 1; r < addressbookgrid().Rows(); ++r)
            if (addressbookgrid().TextMatrix(r, 0) == QLatin1String("tinkerbell_42"))
                return true;
        return false;
    };
    ASSERT_FALSE(queuedHere());
    {
        const auto full = test::failingSaves(SaveStep::Write);
        ScriptedDialogHost host;
        host.expectMessage("Confirm Add to Addressbook", "Add Buyer's Address to Addressbook Queue ?", MsgResult::Yes);
        host.expectMessage("Confirm Add to Addressbook", containing("Error #75"), MsgResult::Ok);
        choose("Print Label", QStringLiteral("Addressbook Label"));
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_FALSE(queuedHere()) << "shown as queued";
    EXPECT_EQ(queuedaddresses(), before);
    addressbookgrid().Clear();
    loadcsvaddressqueue();
    EXPECT_FALSE(queuedHere());
    EXPECT_EQ(queuedaddresses(), before);
}

TEST_F(Toolbar, ALetterWhoseTitleSaysLabelIsSentAsALetter)
{
    QStringList sent;
    form->sendemail = [&] { sent.append(invoiceg().emailtype); };
    brindgrid().AddItem({QStringLiteral("Shipping Label Printed"), QStringLiteral("Item Shipped"), QString(), QString()});
    brindgrid().AddItem({QStringLiteral("   "), QStringLiteral("Label Only"), QString(), QString()});
    form->initialize();
    invoicekit::putDemoBuyer(items());
    open();
    QStringList entries;
    for (QAction* entry : action(QStringLiteral("Send Email"))->menu()->actions())
        entries.append(entry->objectName());
    EXPECT_EQ(entries, (QStringList{"Address Requested|Address Request", "Congratulations Sent|Congratulatory",
                                    "Payment Received|Payment Received", "Not Paid!|Not Paid", "Item Shipped|Item Shipped",
                                    "Item Shipped|Shipping Label Printed"}));
    choose("Send Email", QStringLiteral("Item Shipped|Shipping Label Printed"));
    choose("Send Email", QStringLiteral("Not Paid!|Not Paid"));
    click("Send Email");
    EXPECT_EQ(sent, (QStringList{"Shipping Label Printed", "Not Paid", "Not Paid"}));
    EXPECT_EQ(invoiceg().labeltype, QString());
}

TEST_F(Toolbar, CondensedPrintsOneCondensedInvoiceAndPutsTheSettingBack)
{
    RecordingPrinterBackend backend{qtTextExtent, {QStringLiteral("Office Laser")}, QStringLiteral("Office Laser")};
    invoicekit::putDemoBuyer(items());
    open();
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Invoice", "Print Condensed Invoice ?", MsgResult::No);
    choose("Print Invoice", QStringLiteral("Condensed"));
    host.expectMessage("Confirm Print Invoice", "Print Condensed Invoice ?", MsgResult::Yes);
    EXPECT_TRUE(backend.printed().empty());
    choose("Print Invoice", QStringLiteral("Condensed"));
    ASSERT_EQ(backend.printed().size(), 1);
    EXPECT_EQ(backend.printed().front().pages.size(), 1) << "one condensed sheet";
    EXPECT_EQ(settings().condensedinvoice, 0);
}

TEST_F(Toolbar, AFailingCommandLeavesTheOthersUsable)
{
    QStringList printed;
    buyerHasAnAddress();
    invoicekit::putDemoBuyer(items());
    open();
    ScriptedDialogHost host;
    host.expectMessage("Invoice Not Created", TextMatch(), MsgResult::Ok).whenShown([] {
        throw std::runtime_error("the printer went away");
    });
    expectPrintLabel(host, printed);
    click("Print Invoice");
    click("Print Label");
    EXPECT_EQ(printed, QStringList{"print label"});
    EXPECT_TRUE(ctl<QToolBar>("Toolbar1").isEnabled());
}

// ---- the buyer's other items and the feedback button ----------------------------------------------

TEST_F(Toolbar, TheSellerIsToldOfTheBuyersOtherSalesWhenTheInvoiceOpens)
{
    g().currentfolderkey = QStringLiteral("ST-Current & Recent");
    panelkit::fillRecordFolder(fromgrid(), {{{"UserID", "tinkerbell_42"}, {"Key", "501"}, {"ES", "3"}},
                                         {{"UserID", "Tinkerbell_42"}, {"Key", "777"}, {"ES", "0"}},
                                         {{"UserID", "someone_else"}, {"Key", "778"}, {"ES", "3"}}});
    // "Congratulations Sent" as the opener of invoices loaded it holds another sale of the buyer.
    panelkit::fillRecordFolder(checkcongratsgrid(), {{{"UserID", "Tinkerbell_42"}, {"Key", "601"}}});
    invoicekit::putDemoBuyer(items());
    ScriptedDialogHost host;
    host.expectMessage("Winning Bidder Notice", "\"tinkerbell_42\" is Winning Bidder on Other Running Auctions",
                       MsgResult::Ok);
    host.expectMessage("Other Items Invoiced", "\"tinkerbell_42\" has other Items in Congratulations Sent", MsgResult::Ok);
    form->seeifwinningotheritems();
    form->seeifincongrats();
    EXPECT_EQ(host.pending(), 0);

    // A numbered invoice: neither.
    items().setText(1, col::InvoiceNumber, QStringLiteral("1001"));
    form->seeifwinningotheritems();
    form->seeifincongrats();
    EXPECT_EQ(host.log().size(), 2u);
    emptycongratsgrid();
}

TEST_F(Toolbar, ASaleWithoutABuyerHasNoOtherItemsInCongratulationsSent)
{
    // "Congratulations Sent" as the opener loaded it: a sale of the buyer, and one of nobody (a sale
    // added by hand before its buyer was known).
    panelkit::fillRecordFolder(checkcongratsgrid(), {{{"UserID", "tinkerbell_42"}, {"Key", "601"}}, {{"Key", "602"}}});
    for (const char* userid : {"", "   "}) {
        SCOPED_TRACE(std::string("user ID \"") + userid + "\"");
        form->initialize2();
        putRecord(items(), {{"Item #", "N/A"}, {"Qty", "1"}, {"Current Bid", "5.00"}, {"UserID", userid}});
        ScriptedDialogHost host;
        form->seeifincongrats();
        EXPECT_TRUE(host.log().empty()) << "an empty user ID names no buyer: the sale of nobody is not his";
    }
    emptycongratsgrid();
}

TEST_F(Toolbar, TheFeedbackButtonIsLiveWhileAnItemAwaitsFeedback)
{
    invoicekit::putDemoBuyer(items());
    open();
    QAction* feedback = action(QStringLiteral("Feedback"));
    EXPECT_TRUE(feedback->isEnabled());
    // The feedback of every item is left meanwhile (the run itself has its tests with the buyers');
    // after the button's run, cancelled at its first window here, the button follows the items.
    for (int row : itemrows(items()))
        items().setText(row, col::FGS, QStringLiteral("1"));
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("feedbackselectorform"), [](QDialog& d) {
            d.reject();
            return d.result();
        });
        click("Feedback");
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_FALSE(feedback->isEnabled()) << "every item has its feedback now";
    EXPECT_TRUE(form->changed);

    // Running items only: nothing to leave feedback for.
    form->initialize2();
    putRecord(items(), {{"Item #", "4500123401"}, {"UserID", "tinkerbell_42"}, {"ES", "0"}});
    open();
    EXPECT_FALSE(action(QStringLiteral("Feedback"))->isEnabled());
}

} // namespace
} // namespace bm::invoicetoolbar_test
