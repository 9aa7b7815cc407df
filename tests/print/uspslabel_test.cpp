/*
 * Checks the making of a postal label from address text to printed label. The plain tests call one
 * step at a time: the address parser, the request query, the page cleaner and the image printer.
 * The fixture tests run the whole conversation, from the day and the other questions through the
 * request to the page or image and the tracking number. They compare what the seller is told with
 * the labels the simulated server counts, because a request can make a label even when its answer
 * is lost.
 */
#include "printkit.h"
#include "uspskit.h"

#include "../invoice/panelkit.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "invoice/ui/invoiceform.h"
#include "platform/tablefile.h"
#include "print/uspslabel.h"
#include "print/ui/prioritylabelquestions.h"
#include "sim/server.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/siteaddresses.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace bm::uspslabel_test {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

TEST(PostalAddressParse, TheCityLineGivesCityStateAndZipAndTheBuyersLongerStreetLineLeads)
{
    // buyer is handed to the parser as its flag, and expected is compared only where result is
    // Parsed, so the failing rows leave it empty.
    struct Case {
        const char* address;
        bool buyer;
        PostalParse result;
        PostalAddress expected;
    };
    // In each expected address the second value is the leading street line and the third the other
    // one. For the buyer, "400 Long Street" (15 characters) passes "Apt 5" (5), while the seller's
    // "Suite 200" keeps its place as typed. The other rows cover a mark after the ZIP, a no-break
    // space after the comma, a last line without a comma, and one with a comma but no ZIP.
    const std::vector<Case> cases{
        {"Seller Name\r\n12 Oak St\r\nSpringfield, IL 10101", false, PostalParse::Parsed,
         {"Seller Name", "12 Oak St", "", "Springfield", "IL", "10101"}},
        {"Buyer Name\r\nApt 5\r\n400 Long Street\r\nDayton, OH 10101 #", true, PostalParse::Parsed,
         {"Buyer Name", "400 Long Street", "Apt 5", "Dayton", "OH", "10101"}},
        {"Seller Name\r\nSuite 200\r\n1 Main St\r\nAnytown, CA 90210", false, PostalParse::Parsed,
         {"Seller Name", "Suite 200", "1 Main St", "Anytown", "CA", "90210"}},
        {"B\r\n1 Rd\r\nALABASTER,\u00A0AL 10101", true, PostalParse::Parsed, {"B", "1 Rd", "", "ALABASTER", "AL", "10101"}},
        {"B\r\n1 Rd\r\nNo comma here", true, PostalParse::NoCityLine, {}},
        {"B\r\n1 Rd\r\nReno, NV", true, PostalParse::NoStateAndZip, {}},
    };
    for (const Case& c : cases) {
        PostalAddress out;
        // fromUtf8 matters for the row with the no-break space, which is more than one byte in the
        // literal.
        const PostalParse result = parsepostaladdress(QString::fromUtf8(c.address), c.buyer, out);
        EXPECT_EQ(result, c.result) << c.address;
        if (result != PostalParse::Parsed)
            continue;
        EXPECT_EQ((QStringList{out.name, out.address2, out.address1, out.city, out.state, out.zip}),
                  (QStringList{c.expected.name, c.expected.address2, c.expected.address1, c.expected.city,
                               c.expected.state, c.expected.zip}))
            << c.address;
    }
}

TEST(PostalLabelRequest, EveryValueIsUrlEncodedSoNoValueAddsOrEndsAKey)
{
    // The values hold the characters that mean something in a query: an ampersand, a hash, a
    // question mark, a percent sign and an equals sign. The buyer's street even spells out a whole
    // second toZip5 field.
    const PostalAddress seller{"Jo & \"Co\"", "1 Main St #2", "", "Any?town", "CA", "90210"};
    const PostalAddress buyer{"Tink 'Bell' 100%", "12 Elm St&toZip5=00000", "", "Reno", "N V", "89501"};
    const QString query = uspslabelquery(seller, buyer, QStringLiteral("1"), QStringLiteral("Firm & Sons"));
    ASSERT_TRUE(query.startsWith(QStringLiteral("/cgi-bin/api/shipping_label.cgi?labelDate=1&sampleLabel=0&fromName=")));
    // The first question mark ends the path. The one in the seller's city comes later, so it
    // cannot move this split.
    const QUrlQuery fields(query.mid(query.indexOf(QLatin1Char('?')) + 1));
    // Asks for the whole list of values under the key: a second toZip5=00000 coming from the
    // street would show here, while queryItemValue gives back just one value.
    EXPECT_EQ(fields.allQueryItemValues(QStringLiteral("toZip5")), QStringList{"89501"});
    EXPECT_EQ(fields.queryItemValue(QStringLiteral("fromName"), QUrl::FullyDecoded), QStringLiteral("Jo & \"Co\""));
    EXPECT_EQ(fields.queryItemValue(QStringLiteral("fromFirm"), QUrl::FullyDecoded), QStringLiteral("Firm & Sons"));
    EXPECT_EQ(fields.queryItemValue(QStringLiteral("fromAddress2"), QUrl::FullyDecoded), QStringLiteral("1 Main St #2"));
    EXPECT_EQ(fields.queryItemValue(QStringLiteral("fromCity"), QUrl::FullyDecoded), QStringLiteral("Any?town"));
    EXPECT_EQ(fields.queryItemValue(QStringLiteral("toName"), QUrl::FullyDecoded), QStringLiteral("Tink 'Bell' 100%"));
    EXPECT_EQ(fields.queryItemValue(QStringLiteral("toState"), QUrl::FullyDecoded), QStringLiteral("N V"));
    EXPECT_TRUE(query.endsWith(QStringLiteral("&option=3&weightInOunces=32&imageType=JPG&serviceType=Priority&submit.x=14&submit.y=7")));
}

TEST(PostalLabelPage, TheSavedPageKeepsTheLabelAndLosesItsActiveContent)
{
    const QString page = withoutactivepagecontent(QStringLiteral(
        "<HTML><BODY onload=\"steal()\"><SCRIPT>alert(1)</SCRIPT><TABLE height=600><TR><TD>Label</TD></TR></TABLE>"
        "<IFRAME src=\"x\"></IFRAME><A href=\"javascript:go()\">x</A><IMG src=\"http://p/l.gif\" onerror='x()'>"
        "<OBJECT data=\"y\"></OBJECT><FORM action=\"/pay\"><INPUT></FORM></BODY></HTML>"));
    // Elements go together with what they enclose, so the INPUT leaves with its FORM. Attributes
    // go alone: BODY loses onload, and IMG loses onerror but keeps its src. The link stays, with
    // its scheme turned into #blocked:, so what is left of the address is only a fragment within
    // the page.
    EXPECT_EQ(page, QStringLiteral("<HTML><BODY><TABLE height=600><TR><TD>Label</TD></TR></TABLE>"
                                   "<A href=\"#blocked:go()\">x</A><IMG src=\"http://p/l.gif\"></BODY></HTML>"));
}

// A script address hidden from a plain look (character references, a blank inside the scheme, an
// attribute other than href or src) is as active as a plain one.
TEST(PostalLabelPage, AScriptAddressHiddenInTheLabelPageIsRemovedToo)
{
    // &#x61; stands for a, and &#106;&#97; for ja, so the first two read javascript: once decoded.
    // The third has a tab inside the scheme, which browsers drop from an address, and the fourth
    // uses a background attribute instead of href or src.
    const char* const pages[] = {
        "<A href=\"jav&#x61;script:go()\">x</A>",
        "<A href=\"&#106;&#97;vascript:go()\">x</A>",
        "<A href=\"java\tscript:go()\">x</A>",
        "<TABLE background=\"javascript:go()\"><TR><TD>x</TD></TR></TABLE>",
    };
    for (const char* hostile : pages) {
        SCOPED_TRACE(hostile);
        // Each piece follows a plain label table, so the test also shows that removing it leaves
        // the label in place.
        const QString page = withoutactivepagecontent(QStringLiteral("<HTML><BODY><TABLE height=600><TR><TD>Label</TD></TR></TABLE>")
                                                      + QString::fromLatin1(hostile) + QStringLiteral("</BODY></HTML>"));
        EXPECT_TRUE(page.contains(QStringLiteral("<TD>Label</TD>")));
        // As a browser reads an address: references decoded, blanks and control characters dropped.
        QString read;
        for (const QChar c : htmlreferencesdecoded(page)) {
            // 0x20 is the blank, so this drops it together with the tab, the line ends and the
            // other control characters below it. Decoding has to come first, because a reference
            // can itself stand for one of these.
            if (c.unicode() > 0x20)
                read += c.toLower();
        }
        EXPECT_FALSE(read.contains(QStringLiteral("javascript:"))) << page.toStdString();
    }
}

using UspsLabel = uspskit::UspsLabelWindow;

// The whole way through the window on the ordinary path, then a second press that is cancelled.
TEST_F(UspsLabel, TheLabelPageIsPrintedAndItsNumberBecomesTheTrackingNumber)
{
    {
        ScriptedDialogHost host;
        QString preset;
        pickDay(host, QStringLiteral("Ship Tomorrow"), &preset);
        choose("Print Label", QStringLiteral("Priority LabelII"));
        // The dialog's handler filled preset while choose ran, before it picked another day, so
        // this is the day offered when none was chosen before.
        EXPECT_EQ(preset, QStringLiteral("Ship Today"));
    }
    const QString number = ctl<QLineEdit>("Text1").text();
    // Four fixed digits and eighteen more make a number of 22 digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^9405[0-9]{18}$")).match(number).hasMatch()) << number.toStdString();
    EXPECT_EQ(form->panel().shipvia, QStringLiteral("Priority Mail"));
    EXPECT_TRUE(form->changed);
    const QString page = templabel();
    // The fixture's address gives "Apt 5" first and "12 Elm Street" second; the parser puts the
    // longer one in front for a buyer.
    EXPECT_TRUE(page.contains(QStringLiteral("12 Elm Street"))) << "the longer street line sent as the street";
    // Without the UPS sheet setting, the saved page is handed to the desktop to open. The UPS
    // tests below look at the printer backend instead.
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_TRUE(test::openedUrls().front().toLocalFile().endsWith(QStringLiteral("TempLabel.htm")));
    // The day chosen is offered next time; Cancel then changes nothing.
    form->settrackingnumber(QStringLiteral("kept"));
    ScriptedDialogHost host;
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(test::control<QComboBox>(d, "Combo1").currentText(), QStringLiteral("Ship Tomorrow"));
        test::control<QPushButton>(d, "Command2").click();
        return d.result();
    });
    // A plain click repeats the kind of label chosen from the list before. The number was set to
    // "kept" first, so a label made in spite of Cancel would show as a changed text.
    click("Print Label");
    EXPECT_EQ(ctl<QLineEdit>("Text1").text(), QStringLiteral("kept"));
}

TEST_F(UspsLabel, OnAUpsSheetOnlyTheLabelImageIsPrinted)
{
    settings().printups = true;
    ScriptedDialogHost host;
    // The day is queued first because it is asked before the question about the sheet.
    pickDay(host, QStringLiteral("Day 3"));
    host.expectMessage("Print Priority Mail Label to UPS Label Sheet", TextMatch(), MsgResult::Ok);
    choose("Print Label", QStringLiteral("Priority LabelII"));
    ASSERT_EQ(backend.printed().size(), 1u);
    const PrintDocument& document = backend.printed().front();
    ASSERT_EQ(document.pages.size(), 1u);
    ASSERT_EQ(document.pages[0].size(), 1u);
    EXPECT_EQ(document.pages[0][0].kind, PrintOp::Kind::Picture);
    // The right edge is an offset of 1 plus a width of 12960 twips, which is 9 inches at 1440
    // twips to the inch.
    EXPECT_EQ(document.pages[0][0].x2.count(), 1 + 12960);
    // On this path no page is saved: the image goes straight to the printer backend, and the
    // number still reaches the invoice.
    EXPECT_TRUE(templabel().isEmpty());
    EXPECT_FALSE(ctl<QLineEdit>("Text1").text().isEmpty());
}

// The label is paid for once the postal service made it: a printer that cannot be chosen is told,
// and the label's image still goes to the printer in use, as it always did.
TEST_F(UspsLabel, OnAUpsSheetALabelMadeIsPrintedEvenWhenItsPrinterCannotBeChosen)
{
    settings().printups = true;
    // Has to live until choose returns. While it does, choosing the saved printer fails, but the
    // backend still takes documents.
    const printkit::PrinterListFails failing(backend);
    ScriptedDialogHost host;
    pickDay(host, QStringLiteral("Day 3"));
    host.expectMessage("Print Priority Mail Label to UPS Label Sheet", TextMatch(), MsgResult::Ok);
    host.expectMessage("Error Setting Printer", test::containing("The print spooler does not answer"), MsgResult::Ok);
    choose("Print Label", QStringLiteral("Priority LabelII"));
    // Nothing left pending shows that the day, the sheet question and the printer error all came
    // up.
    EXPECT_EQ(host.pending(), 0);
    EXPECT_FALSE(ctl<QLineEdit>("Text1").text().isEmpty()) << "the label made keeps its number";
    ASSERT_EQ(backend.printed().size(), 1u) << "the label paid for is printed";
    const PrintDocument& document = backend.printed().front();
    ASSERT_EQ(document.pages.size(), 1u);
    ASSERT_EQ(document.pages[0].size(), 1u);
    EXPECT_EQ(document.pages[0][0].kind, PrintOp::Kind::Picture);
}

// The UPS sheet is asked for only when a label is about to be paid for: an address that cannot be
// read, or a label made before that the seller keeps, asks nothing about the sheet.
TEST_F(UspsLabel, OnAUpsSheetTheSheetIsAskedForOnlyWhenALabelIsAboutToBeMade)
{
    // Three tries on one invoice: an address that cannot be read, a first label, and a repeat that
    // the seller declines. The sheet question is queued for the second alone.
    settings().printups = true;
    const QString buyer = form->addresstext();
    // Without the comma no line is taken for the city line, so the try ends at the parser and the
    // server sees no request.
    form->showaddress(QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno NV 89501"));
    {
        ScriptedDialogHost host;
        pickDay(host, QStringLiteral("Ship Today"));
        host.expectMessage("Cannot Find City,State", "Cannot Parse Buyer's Address", MsgResult::Ok);
        choose("Print Label", QStringLiteral("Priority LabelII"));
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_TRUE(server->state().postalLabels.empty());
    form->showaddress(buyer);
    {
        ScriptedDialogHost host;
        pickDay(host, QStringLiteral("Ship Today"));
        host.expectMessage("Print Priority Mail Label to UPS Label Sheet",
                           "Be sure UPS Label Sheet is in Default Printer and Click OK", MsgResult::Ok);
        // The address can be read and this invoice has no label yet, so the sheet question comes
        // and a label is made.
        choose("Print Label", QStringLiteral("Priority LabelII"));
        EXPECT_EQ(host.pending(), 0);
    }
    ASSERT_EQ(server->state().postalLabels.size(), 1u);
    ScriptedDialogHost host;
    pickDay(host, QStringLiteral("Ship Today"));
    // The label from the second try is found again. No keeps it, and the try ends before the sheet
    // question, the request and the printer.
    host.expectMessage("Priority Label Already Made", TextMatch(), MsgResult::No);
    choose("Print Label", QStringLiteral("Priority LabelII"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(server->state().postalLabels.size(), 1u);
    EXPECT_EQ(backend.printed().size(), 1u) << "the label kept is not printed again";
}

// What the label needs is asked before anything goes to the postal service: a label is paid for
// once it is made, so a seller who is not ready must not have one made and lose its number.
TEST_F(UspsLabel, ALabelNotReadyForIsNeverAskedOfThePostalService)
{
    // Each row turns on one reason for stopping, so the dialog queued for it is the only one
    // expected after the day.
    const struct {
        const char* name;
        bool ups;
        bool noSellerAddress;
    } cases[] = {{"the UPS sheet not put in (Cancel)", true, false}, {"no return address, its editor closed", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on each pass, so the second row does not inherit the UPS sheet from the first.
        settings().printups = c.ups;
        // The address is not put back within the loop, so a row that needs a return address has to
        // stand before this one.
        if (c.noSellerAddress)
            g().selleraddress.clear();
        ScriptedDialogHost host;
        pickDay(host, QStringLiteral("Ship Today"));
        if (c.noSellerAddress) {
            // With no return address stored, the program opens its editor instead of failing;
            // closing that with Command2 ends the try.
            host.expectDialog("multientryform", [](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Seller's Address"));
                test::control<QPushButton>(d, "Command2").click();
                return d.result();
            });
        }
        if (c.ups)
            host.expectMessage("Print Priority Mail Label to UPS Label Sheet",
                               "Be sure UPS Label Sheet is in Default Printer and Click OK", MsgResult::Cancel);
        choose("Print Label", QStringLiteral("Priority LabelII"));
        EXPECT_EQ(host.pending(), 0);
        // The server lives for the whole test, so an empty list after the second row speaks for
        // both rows.
        EXPECT_TRUE(server->state().postalLabels.empty()) << "no label made";
        EXPECT_TRUE(backend.printed().empty());
        EXPECT_TRUE(ctl<QLineEdit>("Text1").text().isEmpty());
    }
}

TEST_F(UspsLabel, APageNotReadOrWithoutANumberMakesNoLabelAndIsTold)
{
    // Set without a count, so it stays in force until it is set back to Normal below.
    server->setFailure(sim::Site::Postal, QStringLiteral("/cgi-bin/api/shipping_label.cgi"), sim::PageMode::Missing);
    {
        ScriptedDialogHost host;
        pickDay(host, QStringLiteral("Ship Today"));
        host.expectMessage("Priority Label Failed", TextMatch::containing(QStringLiteral("label page could not be read")),
                           MsgResult::Ok);
        choose("Print Label", QStringLiteral("Priority LabelII"));
    }
    server->setFailure(sim::Site::Postal, QStringLiteral("/cgi-bin/api/shipping_label.cgi"), sim::PageMode::Normal);
    // A buyer's ZIP the form needs is missing: its page says so and holds no number.
    form->showaddress(QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno, NV x"));
    QFile::remove(g().apppath + QStringLiteral("/Config/_PWLDay.cfg"));
    {
        ScriptedDialogHost host;
        pickDay(host, QStringLiteral("Ship Today"));
        // A page that was read but holds no number gets a text of its own, unlike the unreadable
        // page above. The x passes the parser as a ZIP, so this failure comes from the postal
        // service's answer and not from the address check.
        host.expectMessage("Priority Label Failed", "Couldn't Retrieve Label.", MsgResult::Ok);
        click("Print Label");
    }
    EXPECT_TRUE(ctl<QLineEdit>("Text1").text().isEmpty());
    EXPECT_TRUE(backend.printed().empty());
    // Now the comma is missing, so the parser stops the try with its own message title.
    form->showaddress(QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno NV 89501"));
    ScriptedDialogHost host;
    pickDay(host, QStringLiteral("Ship Today"));
    host.expectMessage("Cannot Find City,State", "Cannot Parse Buyer's Address", MsgResult::Ok);
    click("Print Label");
}

TEST_F(UspsLabel, EachLayoutOfTheLabelPageGivesItsNumberAndTheSameInvoiceIsNotGivenASecondLabelUnasked)
{
    const QString buyer = QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno, NV 89501");
    // Each call returns a fresh copy of the server's list, so the counts below are of the moment
    // they are taken.
    const auto made = [this] { return server->state().postalLabels; };
    // The form's two layouts (number last and grouped, number first and in one run), one label each.
    const QString first = makeLabel(buyer, QStringLiteral("1"), QStringLiteral("501"));
    // Same buyer and same day but another job: the second label is made without a question, since
    // jobs 501 and 502 count as different invoices.
    const QString second = makeLabel(buyer, QStringLiteral("1"), QStringLiteral("502"));
    ASSERT_EQ(made().size(), 2u);
    EXPECT_EQ(first, made().at(0).number);
    EXPECT_EQ(second, made().at(1).number);
    EXPECT_NE(made().at(0).number, made().at(1).number);
    {
        ScriptedDialogHost host;
        host.expectMessage("Priority Label Already Made", TextMatch::containing(made().at(0).number), MsgResult::No);
        // The day is now "2" instead of "1" and the question still comes, so another ship day does
        // not make it a new label. No hands back the number of the label already made, not an
        // empty text.
        EXPECT_EQ(makeLabel(buyer, QStringLiteral("2"), QStringLiteral("501")), made().at(0).number);
    }
    EXPECT_EQ(made().size(), 2u) << "No asks nothing of the postal service";
    ScriptedDialogHost host;
    host.expectMessage("Priority Label Already Made", TextMatch(), MsgResult::Yes);
    // Yes makes a further label, and the number returned is the new one, not the one on record.
    const QString third = makeLabel(buyer, QStringLiteral("1"), QStringLiteral("501"));
    ASSERT_EQ(made().size(), 3u);
    EXPECT_EQ(third, made().at(2).number);
}

// A label page that fails alone: said at once, and the next label for that invoice asked of the
// postal service without a question only where no label can have been made.
TEST_F(UspsLabel, ALabelPageThatFailsIsToldAndALabelThatMayHaveBeenMadeIsNotAskedForAgainUnasked)
{
    const QString route = QStringLiteral("/cgi-bin/api/shipping_label.cgi");
    struct Case {
        const char* what;
        // Arms the failure for a single request, as the 1 in each row says, so the retry below
        // meets a working site without a reset.
        std::function<void(sim::Server&)> fail;
        const char* told;   // the title of what the seller is told
        bool labelMade;     // a label made by the failed request
    };
    const std::vector<Case> cases{
        {"a page without its number", [](sim::Server& s) { s.updateState([](sim::SimState& w) { w.postalLabelsWithoutNumber = 1; }); },
         "Priority Label Failed", true},
        {"a page cut off half way", [&](sim::Server& s) { s.setFailure(sim::Site::Postal, route, sim::PageMode::Cut, {}, 1); },
         "Priority Label Failed", true},
        {"the site down", [&](sim::Server& s) { s.setFailure(sim::Site::Postal, route, sim::PageMode::Down, {}, 1); },
         "Priority Label Failed", false},
    };
    const QString buyer = QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno, NV 89501");
    // Raised before use, so the cases run as jobs 701, 702 and 703. With a shared number, the note
    // left by one case would bring up a question in the next.
    int invoice = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString job = QString::number(++invoice);
        const size_t before = server->state().postalLabels.size();
        c.fail(*server);
        {
            ScriptedDialogHost host;
            host.expectMessage(c.told, TextMatch(), MsgResult::Ok);
            EXPECT_EQ(makeLabel(buyer, QStringLiteral("1"), job), QString());
        }
        // The server's own count tells whether the failed request made a label: up by one for the
        // page without a number and the page cut off, unchanged when the site was down.
        ASSERT_EQ(server->state().postalLabels.size(), before + (c.labelMade ? 1 : 0));
        // No dialog is queued for this retry: with the site down no request was answered, so there
        // is no doubt to ask about.
        if (!c.labelMade) {
            // Nothing made: the next try simply makes the label.
            const QString number = makeLabel(buyer, QStringLiteral("1"), job);
            EXPECT_EQ(number, server->state().postalLabels.back().number);
            continue;
        }
        {
            ScriptedDialogHost host;
            host.expectMessage("Priority Label May Have Been Made", TextMatch::containing(QStringLiteral("Reno, NV 89501")),
                               MsgResult::No);
            // No gives an empty text here, because the number of the doubtful label was never
            // read. Compare the label already made, where No gives back its known number.
            EXPECT_EQ(makeLabel(buyer, QStringLiteral("1"), job), QString());
        }
        EXPECT_EQ(server->state().postalLabels.size(), before + 1) << "not asked again without the seller's yes";
        ScriptedDialogHost host;
        host.expectMessage("Priority Label May Have Been Made", TextMatch(), MsgResult::Yes);
        const QString number = makeLabel(buyer, QStringLiteral("1"), job);
        EXPECT_EQ(number, server->state().postalLabels.back().number);
        // One label from the failed request and one from the confirmed retry.
        EXPECT_EQ(server->state().postalLabels.size(), before + 2);
    }
}

// The note of the labels already asked for is what keeps one from being made twice: a note that
// cannot be read asks nothing of the postal service and keeps every line it holds.
TEST_F(UspsLabel, ALabelNoteThatCannotBeReadAsksForNoLabelAndKeepsItsLines)
{
    const QString buyer = QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno, NV 89501");
    // This label puts the line into the note that the rest of the test relies on.
    const QString made = makeLabel(buyer, QStringLiteral("1"), QStringLiteral("801"));
    ASSERT_EQ(server->state().postalLabels.size(), 1u);
    const QString journal = g().apppath + QStringLiteral("/Data/_PriorityLabels.txt");
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // Closed here because the same QFile is opened again at the end to compare the contents.
    file.close();
    // Makes sure the note really holds the number; otherwise the comparison at the end could pass
    // on a file that never recorded the label.
    ASSERT_TRUE(before.contains(made.toUtf8()));
    {
        // The note can be read again once this block ends, which the second open below needs.
        test::UnreadableFile unreadable(journal);
        ScriptedDialogHost host;
        host.expectMessage("Priority Label Failed", TextMatch::containing(QStringLiteral("_PriorityLabels.txt")), MsgResult::Ok);
        // Job 801 already has a label, yet the question about it does not come up: with the note
        // unread the program cannot know, so it reports a failure and returns an empty text.
        EXPECT_EQ(makeLabel(buyer, QStringLiteral("1"), QStringLiteral("801")), QString());
    }
    EXPECT_EQ(server->state().postalLabels.size(), 1u) << "no second label for the same invoice";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(UspsLabel, TheSavedLabelPageShowsABuyerNameWithAccentsAsTyped)
{
    const QString name = QStringLiteral("Zo\u00eb \u00c5ngstr\u00f6m");
    form->showaddress(name + QStringLiteral("\r\n12 Elm Street\r\nReno, NV 89501"));
    settings().previewprioritylabel = true;
    {
        ScriptedDialogHost host;
        pickDay(host, QStringLiteral("Ship Today"));
        choose("Print Label", QStringLiteral("Priority LabelII"));
    }
    QFile file(g().apppath + QStringLiteral("/Troubleshooting/TempLabel.htm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read as raw bytes and not through templabel, because the byte-order mark has to be checked
    // before the text is decoded.
    const QByteArray bytes = file.readAll();
    // The page's own charset, if any, goes with its other head elements: the byte-order mark says it.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<HTML>"));
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(name));
}

// Needs neither the window nor the server, so it is a plain test with a printer backend of its
// own.
TEST(PostalLabelImage, AnImageAddressThatIsNoWebAddressIsNeverFetched)
{
    const QString gif = g().apppath + QStringLiteral("/Troubleshooting/Label.GIF");
    RecordingPrinterBackend backend{printkit::emMetrics, {QStringLiteral("Office Laser")}, QStringLiteral("Office Laser")};
    // Two other schemes, a script address and a bare path with no scheme at all.
    for (const char* address : {"file:///etc/hostname", "ftp://127.0.0.1/label.gif", "javascript:alert(1)", "/etc/hostname"}) {
        SCOPED_TRACE(address);
        // A value returned is a failure to tell the seller; an empty optional would mean that
        // there was nothing to report.
        const std::optional<Failure> told = printlabelimage(QString::fromLatin1(address));
        ASSERT_TRUE(told);
        EXPECT_EQ(told->title, QStringLiteral("Error Printing Label"));
        EXPECT_TRUE(told->text.contains(QStringLiteral("is no web address"))) << told->text.toStdString();
        // No image file and no printed document: the address is turned down before anything is
        // stored or sent to the printer.
        EXPECT_FALSE(QFileInfo::exists(gif));
        EXPECT_TRUE(backend.printed().empty());
    }
}

} // namespace
} // namespace bm::uspslabel_test
