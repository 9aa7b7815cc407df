#include "printkit.h"

#include "../invoice/panelkit.h"

#include "core/settings.h"
#include "platform/savefile.h"
#include "print/customlabel.h"
#include "print/printjobs.h"
#include "support/scripteddialoghost.h"

#include <QFile>
#include <QPlainTextEdit>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

namespace bm::invoiceprint_test {
namespace {

using printkit::findText;
using test::containing;
using test::ScriptedDialogHost;

// The invoice window of the demo buyer's invoice 1001, printed with the seller's mouse and keys.
class InvoicePrint : public panelkit::PanelWindow
{
protected:
    // The queue and the printer start afresh before the window is filled. Rows 1 to 3 all get
    // invoice number 1001, so the demo buyer's three items make one invoice. The address goes in
    // after open(), into the box of the window then shown.
    void SetUp() override
    {
        PanelWindow::SetUp();
        loadprintjobs();
        resetPrinter();
        g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210");
        invoicekit::putDemoBuyer(items());
        for (int row = 1; row <= 3; ++row)
            invoicekit::setCells(items(), row, {{"Invoice #", "1001"}});
        open();
        ctl<QPlainTextEdit>("Text2").setPlainText(QStringLiteral("Tinker Bell\n12 Elm St\nSpringfield, IL 62701"));
    }

    // Throws unless exactly one document went out, so front() is not reached on an empty list. A
    // test that prints several times reads backend.printed() itself.
    const PrintDocument& printed() const
    {
        if (backend.printed().size() != 1)
            throw std::runtime_error("not one document printed");
        return backend.printed().front();
    }

    // A Priority Mail label of the seller's own layout, printed at once from the invoice window's
    // label menu: what it leaves on the printer is what the next invoice finds there.
    void printPriorityLabel(const std::function<void(CustomLabelLayout&)>& shape)
    {
        // Loading comes first, so that it cannot overwrite the fields set below. The test's own
        // changes follow in shape(), and the result is saved before the menu entry prints from it.
        loadcustomlabel();
        customlabellayout().layoutsaved = true;
        customlabellayout().printername = QStringLiteral("Label Writer");
        shape(customlabellayout());
        // An ASSERT in a helper returns from the helper alone, which is why it is void; the
        // calling test runs on after a failure here.
        ASSERT_EQ(savecustomlabel(), std::nullopt);
        settings().dontqueueprioritylabels = 1;
        // Counted against the number before, not against 1, because a caller may already have
        // printed an invoice.
        const size_t before = backend.printed().size();
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Priority Mail Label", "Print Priority Label ?", MsgResult::Yes);
        choose("Print Label", QStringLiteral("Priority Label"));
        ASSERT_EQ(backend.printed().size(), before + 1);
        ASSERT_EQ(backend.printed().back().name, QStringLiteral("Priority Mail Label"));
    }

    // Two printers, with "Office Laser" as the current one. A document on "Label Writer" therefore
    // shows that a setting or a layout chose that printer.
    RecordingPrinterBackend backend{printkit::emMetrics, {QStringLiteral("Office Laser"), QStringLiteral("Label Writer")},
                                    QStringLiteral("Office Laser")};
};

TEST_F(InvoicePrint, ClickingPrintInvoicePrintsTheShownInvoiceOnOnePage)
{
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Invoice", "Print Invoice ?", MsgResult::Yes);
    click("Print Invoice");
    const PrintDocument& document = printed();
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_EQ(document.deviceName, QStringLiteral("Office Laser")) << "no default printer chosen: the current one";
    EXPECT_EQ(document.name, QStringLiteral("Invoice 1001"));
    EXPECT_NE(findText(document, "1001"), nullptr) << "the caption after \"Invoice #\"";
    // Positions are in twips, 1440 to the inch: the buyer's name stands 2 inches down (2880) and
    // the first item 4.25 inches down (6120).
    EXPECT_EQ(findText(document, "Tinker Bell")->y, Twips(2880));
    EXPECT_EQ(findText(document, "Brass ship's clock")->y, Twips(6120));
    // The buyer's id has 13 characters and is followed by 22 spaces, which makes a field of 35.
    EXPECT_NE(findText(document, "tinkerbell_42" + QString(22, QLatin1Char(' '))), nullptr);
    EXPECT_NE(findText(document, "Amount Due : "), nullptr);
}

TEST_F(InvoicePrint, AltIPrintsEachCopyOnItsOwnPageOfOneJobOnTheDefaultPrinter)
{
    settings().invoicecopies = 3;
    settings().defaultprinter = QStringLiteral("Label Writer");
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Invoice", "Print Invoice (3 copies) ?", MsgResult::Yes);
    altKey(Qt::Key_I);
    const PrintDocument& document = printed();
    EXPECT_EQ(document.pages.size(), 3u) << "no blank page after the last copy";
    EXPECT_EQ(document.deviceName, QStringLiteral("Label Writer"));
    EXPECT_EQ(document.orientation, PrintOrientation::Portrait);
    // Copies one page into a document of its own, so that two pages can be compared by content
    // without their place in the job.
    const auto page = [&document](size_t i) {
        PrintDocument one;
        one.pages = {document.pages[i]};
        return RecordingPrinterBackend::listing(one);
    };
    EXPECT_EQ(page(0), page(2)) << "identical copies";
}

// Both values give the question without a copy count and a single page, and the setting itself is
// corrected to 1, not just the count used for this print.
TEST_F(InvoicePrint, ACopyCountBelowOneCountsAsOne)
{
    for (std::int16_t copies : {std::int16_t(0), std::int16_t(-2)}) {
        SCOPED_TRACE(copies);
        settings().invoicecopies = copies;
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Invoice", "Print Invoice ?", MsgResult::Yes);
        click("Print Invoice");
        // back() and not printed(): on the second pass the backend holds two documents, and
        // printed() would throw.
        EXPECT_EQ(backend.printed().back().pages.size(), 1u);
        EXPECT_EQ(settings().invoicecopies, 1);
    }
}

// Answering No leaves no document open either, so the refused print has not started one that a
// later print would continue.
TEST_F(InvoicePrint, NoAnswerButYesPrintsNothing)
{
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Invoice", "Print Invoice ?", MsgResult::No);
    click("Print Invoice");
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_FALSE(printer().documentOpen());
}

// In a type of tall lines (450 twips: six stand between the full invoice's "Ship to:" and its column
// heads, five in the condensed sheet's lower copy; 31 characters to a line) an address of five lines,
// one of them wrapped, prints on the full invoice and is told on the condensed sheet; with two lines
// wrapped it is told on both. Told before anything is drawn: nothing goes out.
TEST_F(InvoicePrint, AnAddressTheShipToBlockCannotHoldIsToldBeforeAnythingIsPrinted)
{
    // Takes over from the fixture's backend just by being constructed, so the documents of this
    // test are found in tall.printed(). Width depends on the character count and the font size
    // alone, which lets the wrapping be worked out by counting.
    RecordingPrinterBackend tall([](const PrintFont& font, const QString& text) {
        return TextExtent{Twips(static_cast<int>(text.size()) * font.size.count() / 2), Twips(450)};
    });
    // The second line has 37 characters and breaks at 31, so the five lines become six: just
    // enough for the full invoice, one too many for the condensed sheet.
    const QString oneWrapped = QStringLiteral("Jo Buyer\nAttn: Receiving, Northwestern Dock 14\nSuite 4\nPortland, OR 97201\nUSA");
    // The second and third lines have 32 characters each, one over the limit. Five lines become
    // seven, more than the six that the full invoice holds.
    const QString twoWrapped = QStringLiteral("Jo Buyer\nAttn: Receiving, Northwestern 14\nRegional Distribution Center LLC\n"
                                              "Portland, OR 97201\nUSA");
    // The start shared by both messages, without a closing stop: the full invoice adds just the
    // stop, the condensed sheet adds the advice to print the full invoice.
    const QString told = QStringLiteral("The address of \"Jo Buyer\" does not fit in the Ship to block of invoice 1001, even "
                                        "with its long lines wrapped. The invoice was not printed. Shorten the address's "
                                        "lines in the invoice's To box");
    const QString full = told + QStringLiteral(".");
    const QString condensed = told + QStringLiteral(", or print the full invoice, which has room for more lines.");
    // The condensed sheet is reached in two ways, by the setting and by the menu entry. The
    // question follows the entry alone: with the setting on, a plain click still asks "Print
    // Invoice ?".
    const struct {
        const char* name;
        QString address;
        int condensedSetting;
        bool condensedEntry;
        QString box; // "" prints
    } cases[] = {
        {"one line wrapped, full invoice", oneWrapped, 0, false, QString()},
        {"one line wrapped, condensed setting", oneWrapped, 1, false, condensed},
        {"one line wrapped, condensed entry", oneWrapped, 0, true, condensed},
        {"two lines wrapped, full invoice", twoWrapped, 0, false, full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctl<QPlainTextEdit>("Text2").setPlainText(c.address);
        settings().condensedinvoice = static_cast<std::int16_t>(c.condensedSetting);
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Invoice", c.condensedEntry ? "Print Condensed Invoice ?" : "Print Invoice ?",
                           MsgResult::Yes);
        if (!c.box.isEmpty()) {
            host.expectMessage("Print Invoice Error", c.box, MsgResult::Ok).whenShown([] {
                EXPECT_FALSE(printer().documentOpen()) << "told before anything is drawn";
            });
        }
        // One backend collects the documents of all the cases, so each case compares with the
        // count before it.
        const size_t before = tall.printed().size();
        if (c.condensedEntry)
            choose("Print Invoice", QStringLiteral("Condensed"));
        else
            click("Print Invoice");
        // A refused invoice must not show up as an abandoned document either, which would mean
        // that drawing had begun.
        EXPECT_TRUE(tall.discarded().empty());
        if (!c.box.isEmpty()) {
            EXPECT_EQ(tall.printed().size(), before);
            continue;
        }
        ASSERT_EQ(tall.printed().size(), before + 1);
        const QStringList texts = printkit::texts(tall.printed().back());
        // "Attn: Receiving, Northwestern" has 29 characters and fits into 31; with " Dock" it
        // would have 34, so the break falls before that word and "Dock 14" stands on a line of its
        // own.
        EXPECT_TRUE(texts.contains(QStringLiteral("Attn: Receiving, Northwestern")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Dock 14")));
        EXPECT_TRUE(texts.contains(QStringLiteral("USA")));
    }
}

TEST_F(InvoicePrint, AnInvoiceWithoutANumberIsNeitherPrintedNorQueued)
{
    // Runs with the queue off and on: the missing number is told before the two ways part, and no
    // confirming question is scripted for either.
    for (int queued : {0, 1}) {
        SCOPED_TRACE(queued);
        settings().queueinvoices = static_cast<std::int16_t>(queued);
        // The grid rows still carry 1001. Clearing the form's own number is enough to stop the
        // print, so that number is the one that counts.
        form->invoicenumber.clear();
        ScriptedDialogHost host;
        host.expectMessage("Invoice Not Created", "First you Must Update Status or Send Email to Create an Invoice.",
                           MsgResult::Ok);
        click("Print Invoice");
        EXPECT_TRUE(backend.printed().empty());
        EXPECT_FALSE(QFile::exists(printjobspath()));
    }
}

TEST_F(InvoicePrint, AShortSellerAddressIsAskedForAndCancellingEndsWithoutAWord)
{
    for (int queued : {0, 1}) {
        SCOPED_TRACE(queued);
        settings().queueinvoices = static_cast<std::int16_t>(queued);
        // The text ends at the null character and loses its leading blanks, so the dialog below
        // must show just "Jo". It is set again on each pass, so both start from the same short
        // address.
        g().selleraddress = QStringLiteral("  Jo") + QChar(0) + QStringLiteral("junk");
        ScriptedDialogHost host;
        host.expectDialog("multientryform", [](QDialog& d) {
            EXPECT_EQ(test::control<QPlainTextEdit>(d, "Text1").toPlainText(), QStringLiteral("Jo"));
            panelkit::press(d, "Command2");
            return d.result();
        });
        click("Print Invoice");
        EXPECT_TRUE(backend.printed().empty());
        // Row 0 is there even with an empty queue, so one row means no jobs and two rows mean one
        // job.
        EXPECT_EQ(jobsgrid().Rows(), 1) << "nothing queued";
        // The flag is global, so it has to be down again after the cancelled dialog; otherwise it
        // would still stand when the next command runs.
        EXPECT_FALSE(g().dialogcancelled);
    }
}

TEST_F(InvoicePrint, AnAddressEnteredWhenAskedLetsThePrintGoOn)
{
    g().selleraddress.clear();
    ScriptedDialogHost host;
    // The address dialog comes before the confirming question, and the print then uses the text
    // just entered, as the name found on the page shows.
    host.expectDialog("multientryform", [](QDialog& d) {
        test::control<QPlainTextEdit>(d, "Text1").setPlainText(QStringLiteral("Jo Seller\n1 Main St"));
        panelkit::press(d, "Command1");
        return d.result();
    });
    host.expectMessage("Confirm Print Invoice", "Print Invoice ?", MsgResult::Yes);
    click("Print Invoice");
    EXPECT_NE(findText(printed(), "Jo Seller"), nullptr);
}

TEST_F(InvoicePrint, QueuedInvoicesAskOnlyTheQueuesQuestionAndTouchNoPrinter)
{
    settings().queueinvoices = 1;
    // A default printer other than the current one is set on purpose: printing at once would
    // switch to it, while queueing must leave "Office Laser" current.
    settings().defaultprinter = QStringLiteral("Label Writer");
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Task", "Add Invoice Print Task for \r\n1001 ?", MsgResult::Yes);
    click("Print Invoice");
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_EQ(printer().DeviceName(), QStringLiteral("Office Laser"));
    ASSERT_EQ(jobsgrid().Rows(), 2);
    EXPECT_EQ(jobsgrid().text(1, QStringLiteral("Invoice")), QStringLiteral("1001"));
    EXPECT_TRUE(QFile::exists(printjobspath()));
}

TEST_F(InvoicePrint, AQueuedInvoiceWhoseFileCannotBeWrittenIsToldAndTheQueueStaysAsOnDisk)
{
    settings().queueinvoices = 1;
    // Queued before the failure is switched on, so a good file with one job is on disk for
    // comparison.
    addprintjob(QStringLiteral("Avery"), QStringLiteral("tinkerbell_42"), true);
    // Fails the write step alone, as a full disk would; 0 lets the other steps go on. The seller
    // is told error 75, not the errno value.
    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Write ? ENOSPC : 0; });
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Task", "Add Invoice Print Task for \r\n1001 ?", MsgResult::Yes);
    host.expectMessage("Error Adding Print Job", test::containing(QStringLiteral("Error #75 | ")), MsgResult::Ok);
    click("Print Invoice");
    // The hook outlives the dialog host and the window, so it is taken out here; otherwise later
    // saves in the same process would fail too.
    setSaveStepFailureForTests({});
    EXPECT_TRUE(backend.printed().empty());
    ASSERT_EQ(jobsgrid().Rows(), 2) << "the queue in memory is the queue on disk";
    // Emptying the grid first makes sure that the row checked next comes from the file and not
    // from memory.
    jobsgrid().Clear();
    loadprintjobs();
    ASSERT_EQ(jobsgrid().Rows(), 2);
    EXPECT_EQ(jobsgrid().text(1, QStringLiteral("Avery")), QStringLiteral("tinkerbell_42"));
    EXPECT_EQ(jobsgrid().text(1, QStringLiteral("Invoice")), QString());
}

TEST_F(InvoicePrint, AFailedPrintAbandonsTheWholeDocumentAndSaysSo)
{
    settings().invoicecopies = 2;
    // Armed before the click, so the first output of the print fails. Two copies are asked for,
    // yet a single document is discarded, since the copies are pages of one job.
    backend.failNextOutput(482, QStringLiteral("Printer error"));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Invoice", "Print Invoice (2 copies) ?", MsgResult::Yes);
    host.expectMessage("Error Adding Print Job", "Error #482 | Printer error", MsgResult::Ok);
    click("Print Invoice");
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_EQ(backend.discarded().size(), 1u);
    EXPECT_FALSE(printer().documentOpen()) << "the next print starts a document of its own";
}

TEST_F(InvoicePrint, TheCondensedSettingPrintsOneSheetWhateverTheCopies)
{
    settings().condensedinvoice = 1;
    settings().invoicecopies = 3;
    ScriptedDialogHost host;
    // The question still names three copies, because it is made from the copy setting, although
    // one page comes out.
    host.expectMessage("Confirm Print Invoice", "Print Invoice (3 copies) ?", MsgResult::Yes);
    click("Print Invoice");
    ASSERT_EQ(printed().pages.size(), 1u);
    // "Ship to:" stands twice because the sheet carries the invoice twice, once in its upper and
    // once in its lower half.
    EXPECT_EQ(printkit::texts(printed()).count(QStringLiteral("Ship to:")), 2);
}

TEST_F(InvoicePrint, TheCondensedEntryPrintsOneSheetAndLeavesTheSettingAsItWas)
{
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Invoice", "Print Condensed Invoice ?", MsgResult::Yes);
    choose("Print Invoice", QStringLiteral("Condensed"));
    ASSERT_EQ(printed().pages.size(), 1u);
    // The expected amount is read from the window's own totals grid, so the sheet is compared with
    // what the seller sees.
    EXPECT_NE(findText(printed(), QStringLiteral("Total Charges: ") + totals().TextMatrix(6, 1)), nullptr);
    EXPECT_EQ(settings().condensedinvoice, 0);
}

TEST_F(InvoicePrint, TheCondensedEntryPrintsUprightAfterALandscapePriorityLabel)
{
    // Leaves the printer in landscape. The condensed print has to set its own orientation, or it
    // would inherit this one.
    printPriorityLabel([](CustomLabelLayout& layout) { layout.landscape = 1; });
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Invoice", "Print Condensed Invoice ?", MsgResult::Yes);
    choose("Print Invoice", QStringLiteral("Condensed"));
    ASSERT_EQ(backend.printed().size(), 2u);
    EXPECT_EQ(backend.printed()[0].orientation, PrintOrientation::Landscape) << "the label as its layout says";
    EXPECT_EQ(backend.printed()[1].orientation, PrintOrientation::Portrait) << "the sheet is a page of its own height";
}

TEST_F(InvoicePrint, AnInvoicePrintedAfterAnItalicPriorityLabelIsNotItalic)
{
    printPriorityLabel([](CustomLabelLayout& layout) { layout.shiptoitalic = 1; });
    const struct {
        const char* name;
        const char* question;
        std::function<void()> command;
    } cases[] = {{"Print Invoice", "Print Invoice ?", [this] { click("Print Invoice"); }},
                 {"Condensed Invoice", "Print Condensed Invoice ?",
                  [this] { choose("Print Invoice", QStringLiteral("Condensed")); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Invoice", c.question, MsgResult::Yes);
        c.command();
        const PrintDocument& invoice = backend.printed().back();
        // Makes sure that the last document is an invoice; if nothing had been printed, back()
        // would still be the label.
        ASSERT_NE(invoice.name, QStringLiteral("Priority Mail Label"));
        // Collects the offending texts instead of stopping at the first, so a failure lists them
        // all.
        QStringList italic;
        for (const auto& page : invoice.pages) {
            for (const PrintOp& op : page) {
                if (op.font.italic)
                    italic << op.text;
            }
        }
        EXPECT_TRUE(italic.isEmpty()) << italic.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(InvoicePrint, ALabelPrintedAfterAnInvoiceWithAColouredFooterIsBlack)
{
    // The stored colour has red in its lowest byte, the reverse of qRgb.
    settings().footercolor = 0x0000FF; // red
    {
        // This block ends the host's life before printPriorityLabel() makes one of its own.
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Invoice", "Print Invoice ?", MsgResult::Yes);
        click("Print Invoice");
    }
    ASSERT_EQ(backend.printed().size(), 1u);
    printPriorityLabel([](CustomLabelLayout&) {});
    QStringList coloured;
    for (const PrintOp& op : backend.printed().back().pages.at(0)) {
        if (op.color != qRgb(0, 0, 0))
            coloured << op.text;
    }
    EXPECT_TRUE(coloured.isEmpty()) << coloured.join(QLatin1Char('|')).toStdString();
}

TEST_F(InvoicePrint, TheLabelMenuQueuesAnAveryJobForTheBuyer)
{
    // No queue setting is touched here: the Avery entry queues its job even with the settings as
    // they start. The job is filed under the buyer's id, not the invoice number.
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Task", "Add Avery Print Task for \r\ntinkerbell_42 ?", MsgResult::Yes);
    choose("Print Label", QStringLiteral("Avery Label"));
    ASSERT_EQ(jobsgrid().Rows(), 2);
    EXPECT_EQ(jobsgrid().text(1, QStringLiteral("Avery")), QStringLiteral("tinkerbell_42"));
}

} // namespace
} // namespace bm::invoiceprint_test
