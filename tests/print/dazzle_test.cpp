#include "printkit.h"

#include "../invoice/panelkit.h"

#include "core/globals.h"
#include "core/settings.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "platform/desktop.h"
#include "platform/labelprogram.h"
#include "platform/tablefile.h"
#include "print/dazzle.h"
#include "print/ui/invoicewindowprint.h"
#include "print/ui/invoicewindowprint.h"
#include "support/childwait.h"
#include "support/scripteddialoghost.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace bm::dazzle_test {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

DazzleInvoice demo()
{
    DazzleInvoice invoice;
    invoice.invoicenumber = QStringLiteral("1001");
    invoice.shipvia = QStringLiteral("Priority Mail");
    invoice.description = QStringLiteral("Brass clock");
    invoice.totalcharges = QStringLiteral("64.80");
    invoice.insurance = QStringLiteral(".00");
    invoice.email = QStringLiteral("tink@example.net");
    invoice.address = QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno, NV 89501");
    return invoice;
}

TEST(DazzlePackage, PiecesFollowTheInvoiceAndValuesLoseTheirMarkup)
{
    EXPECT_EQ(dazzlepackage(demo()),
              QStringLiteral("<DAZZLE><PackageID=1001><MailClass>PRIORITY</MailClass><ReferenceID>1001</ReferenceID>"
                             "<Description>Brass clock</Description><Value>64.80</Value>"
                             "<Services InsuredMail=OFF></Services><RubberStamp1>1001</RubberStamp1>"
                             "<RubberStamp2></RubberStamp2><ToEmail>tink@example.net</ToEmail>"
                             "<RubberStamp3>tink@example.net</RubberStamp3><ToAddress1>Tinker Bell</ToAddress1>"
                             "<ToAddress2>12 Elm St</ToAddress2><ToAddress3>Reno, NV 89501</ToAddress3>"
                             "<ToAddress4></ToAddress4><ToAddress5></ToAddress5><ToAddress6></ToAddress6>"
                             "</Package></DAZZLE>"));
    struct Case {
        const char* name;
        std::function<void(DazzleInvoice&)> change;
        QStringList holds;
    };
    const std::vector<Case> cases{
        {"no invoice number", [](DazzleInvoice& i) { i.invoicenumber.clear(); },
         {"<PackageID=N/A>", "<ReferenceID>N/A</ReferenceID>", "<RubberStamp1>N/A</RubberStamp1>"}},
        {"insured", [](DazzleInvoice& i) { i.insurance = QStringLiteral("1.30"); },
         {"InsuredMail=ON", "<RubberStamp2>INSURED</RubberStamp2>"}},
        {"self-insured",
         [](DazzleInvoice& i) {
             i.insurance = QStringLiteral("1.30");
             i.selfinsured = true;
         },
         {"InsuredMail=OFF", "<RubberStamp2>INSURED</RubberStamp2>"}},
        {"other shipper", [](DazzleInvoice& i) { i.shipvia = QStringLiteral("priority mail"); },
         {"<MailClass></MailClass>"}},
        {"ship-to notes",
         [](DazzleInvoice& i) { i.notes = QStringLiteral("Gift.\r\nShip to:\r\nAunt May\r\n1 Oak St\r\nDayton, OH 45402"); },
         {"<ToAddress1>Aunt May</ToAddress1>", "<ToAddress3>Dayton, OH 45402</ToAddress3>"}},
        {"markup in values",
         [](DazzleInvoice& i) {
             i.description = QStringLiteral("Lamp <b>&</b> \"shade\" #?%");
             i.address = QStringLiteral("Bell </ToAddress1><Evil>\r\n12 Elm St");
             i.invoicenumber = QStringLiteral("10>01");
         },
         {"<Description>Lamp b&/b \"shade\" #?%</Description>", "<ToAddress1>Bell /ToAddress1Evil</ToAddress1>",
          "<PackageID=1001>"}},
    };
    for (const Case& c : cases) {
        DazzleInvoice invoice = demo();
        c.change(invoice);
        const QString package = dazzlepackage(invoice);
        for (const QString& piece : c.holds)
            EXPECT_TRUE(package.contains(piece)) << c.name << ": " << piece.toStdString() << " in " << package.toStdString();
    }
}

QByteArray logOf(int records, int extra, const char* last = "9405511899223197428490")
{
    QByteArray log(50, 'H');
    for (int r = 0; r < records; ++r) {
        QByteArray record(864, 'r');
        const QByteArray number = r + 1 == records ? QByteArray(last) : QByteArray::number(r + 1);
        record.replace(864 - 23, 23, number + QByteArray(23 - number.size(), '\0'));
        log += record;
    }
    return log + QByteArray(extra, 'x');
}

TEST(DazzleLog, TheLastRecordsNumberIsReadWhereTheLengthPutsIt)
{
    EXPECT_EQ(lastdccoflog(logOf(3, 0)), QStringLiteral("9405511899223197428490"));
    EXPECT_EQ(lastdccoflog(logOf(2, 300)), QStringLiteral("9405511899223197428490")) << "rounded down to record 2";
    EXPECT_EQ(lastdccoflog(logOf(2, 500)), QString()) << "record 3 lies beyond the end";
    EXPECT_EQ(lastdccoflog(logOf(0, 0)), QString()) << "a header holds no number";
    EXPECT_EQ(lastdccoflog(QByteArray()), QString());
}

// The log found where the seller points at the label program, remembered for the next time.
class DazzleLocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        invoicekit::freshApplicationFolder();
        folder = test::dataHome() + QStringLiteral("/Envelope Manager");
        QDir().mkpath(folder);
    }
    QString folder;
};

TEST_F(DazzleLocation, TheProgramsFileNameIsReplacedWhateverItsCaseAndTheLogReadOnlyWhenItExists)
{
    {
        ScriptedDialogHost host;
        host.expectOpenFile(folder + QStringLiteral("/DAZZLE.EXE"), "Locate Dazzle.exe");
        EXPECT_EQ(getlastdcc(locateDazzle), QString()) << "a log not written yet: no record, a known baseline";
    }
    QFile log(folder + QStringLiteral("/Epostage.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(logOf(1, 0, "EJ958083578US"));
    log.close();
    EXPECT_EQ(getlastdcc(locateDazzle), QStringLiteral("EJ958083578US")) << "remembered: no second question";
    QFile::remove(g().apppath + QStringLiteral("/Config/DazzleLocation.cfg"));
    ScriptedDialogHost host;
    host.expectOpenFile(QString(), "Locate Dazzle.exe");
    EXPECT_EQ(getlastdcc(locateDazzle), std::nullopt) << "cancelled: the baseline is unknown";
}

// The hand-off from the invoice window to a running stand-in of the label program, and the number it
// logs read back at the next toolbar click.
class DazzleHandoff : public panelkit::PanelWindow
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs an X display and xdotool";
        PanelWindow::SetUp();
        // The shown folder holds the buyer's records: a click writes the changed invoice back to them.
        panelkit::showDemoBuyersFolder();
        invoicekit::putDemoBuyer(items());
        for (int row = 1; row <= 3; ++row)
            invoicekit::setCells(items(), row, {{"Invoice #", "1001"}});
        open();
        ctl<QPlainTextEdit>("Text2").setPlainText(QStringLiteral("Tinker Bell\n12 Elm St\nReno, NV 89501"));
        logPath = test::dataHome() + QStringLiteral("/Epostage.log");
        QFile location(g().apppath + QStringLiteral("/Config/DazzleLocation.cfg"));
        ASSERT_TRUE(location.open(QIODevice::WriteOnly));
        location.write(logPath.toLocal8Bit() + "\r\n");
        // The program's log as it stands before its first label: its header.
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(QByteArray(50, 'H'));
    }
    void TearDown() override
    {
        if (standin.state() != QProcess::NotRunning) {
            test::killAndWait(standin);
        }
    }
    void startStandIn(const QString& title = QStringLiteral("DAZzle"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Under the address sanitizer the system's keyboard-map library, which the stand-in's window
        // loads, reads a name with strndup past its end: the strict check would end the stand-in
        // before it opens its window. That library is not ours to mend.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
        standin.setProcessEnvironment(env);
        standin.start(QStringLiteral(BM_DAZZLE_STANDIN), {logPath, QStringLiteral("9400100000000001"), title});
        ASSERT_TRUE(standin.waitForStarted(test::kHangMs));
        ASSERT_TRUE(test::waitFor([this] { return standin.readAllStandardOutput().contains("ready"); }, 10000));
    }
    QString logPath;
    QProcess standin;
};

TEST_F(DazzleHandoff, ThePackageGoesToTheRunningProgramAndItsNumberIntoTrackingAtTheNextClick)
{
    startStandIn();
    settings().dazzlepremium = true;
    choose("Print Label", QStringLiteral("Dazzle Label"));
    EXPECT_EQ(invoiceg().labeltype, QStringLiteral("Dazzle"));
    ASSERT_TRUE(test::waitFor([this] { return QFileInfo(logPath).size() == 50 + 864; }, 10000)) << "no label logged";
    QFile dump(g().apppath + QStringLiteral("/Troubleshooting/dazzle.xml"));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dump.readAll().startsWith("<DAZZLE><PackageID=1001><MailClass>PRIORITY</MailClass>"));
    EXPECT_TRUE(clipboardText().startsWith(QStringLiteral("<DAZZLE>")));
    EXPECT_EQ(ctl<QLineEdit>("Text1").text(), QString()) << "read back only at the next click";
    form->activateWindow();
    // Print Label repeats the hand-off; the click first reads the number of the label before.
    click("Print Label");
    EXPECT_EQ(ctl<QLineEdit>("Text1").text(), QStringLiteral("9400100000000001"));
    EXPECT_TRUE(form->changed);
}

TEST_F(DazzleHandoff, WithoutTheProgramsWindowNoKeyIsTypedAndTheSellerIsTold)
{
    ScriptedDialogHost host;
    host.expectMessage("DAZzle Not Reached",
                       TextMatch::containing(QStringLiteral("No window titled DAZzle is open. The address is on the clipboard")),
                       MsgResult::Ok);
    choose("Print Label", QStringLiteral("Dazzle Label"));
    EXPECT_EQ(QFileInfo(logPath).size(), 50);
    EXPECT_EQ(clipboardText(), QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno, NV 89501"))
        << "the address, without the premium service";
}

// The window tool matches titles without regard to case: a window of another program whose title
// merely begins with the name in other letters (an editor showing dazzle.xml) is not the label
// program, and no key is typed into it; one whose title begins with the name as written is.
TEST_F(DazzleHandoff, OnlyAWindowTitledWithTheNameAsWrittenGetsTheKeys)
{
    const struct {
        const char* title;
        bool reached;
    } cases[] = {{"DAZzle - Untitled", true}, {"dazzle.xml - Notes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(QByteArray(50, 'H'));
        log.close();
        startStandIn(QString::fromUtf8(c.title));
        if (c.reached) {
            choose("Print Label", QStringLiteral("Dazzle Label"));
            EXPECT_TRUE(test::waitFor([this] { return QFileInfo(logPath).size() == 50 + 864; }, 10000)) << "no label logged";
        } else {
            ScriptedDialogHost host;
            host.expectMessage("DAZzle Not Reached", TextMatch::containing(QStringLiteral("No window titled DAZzle is open.")),
                               MsgResult::Ok);
            choose("Print Label", QStringLiteral("Dazzle Label"));
            EXPECT_EQ(QFileInfo(logPath).size(), 50) << "no keys went into that window";
        }
        test::killAndWait(standin);
    }
}

// The read-back after a hand-off, with the label program's window never reached.
class DazzleReadBack : public panelkit::PanelWindow
{
protected:
    void SetUp() override
    {
        PanelWindow::SetUp();
        invoicekit::putDemoBuyer(items());
        open();
        setwindowtoolfortests(QStringLiteral("/bin/false"));
    }
    void TearDown() override { setwindowtoolfortests(QString()); }
    static QString logPath() { return test::dataHome() + QStringLiteral("/Epostage.log"); }
    // The label program's log as `bytes`, at the place the program remembers.
    static void writeKnownLog(const QByteArray& bytes)
    {
        writeFileAtomically(logPath(), bytes);
        writeFileAtomically(g().apppath + QStringLiteral("/Config/DazzleLocation.cfg"), logPath().toLocal8Bit() + "\r\n");
    }
};

// A hand-off while the log's place is unknown (the seller cancelled the search) has no baseline: a
// number found later could be any earlier label's, so none is taken for this invoice.
TEST_F(DazzleReadBack, AHandOffWithoutTheLogsPlaceTakesNoNumberAtTheNextClick)
{
    {
        ScriptedDialogHost host;
        host.expectOpenFile(QString(), "Locate Dazzle.exe");
        host.expectMessage("DAZzle Not Reached", TextMatch(), MsgResult::Ok);
        sendtodazzle(*form);
    }
    // The log is found afterwards, holding some label's number.
    writeKnownLog(logOf(1, 0, "9400100000000009"));
    form->changed = false;
    checkdazzleop(*form);
    EXPECT_EQ(ctl<QLineEdit>("Text1").text(), QString());
    EXPECT_FALSE(form->changed);
}

// A log caught while the program writes its next record ends inside that record: it holds no number
// yet, which is no reason to empty the Tracking # the invoice has.
TEST_F(DazzleReadBack, ALogCaughtHalfWayThroughARecordLeavesTheTrackingNumberAsItWas)
{
    writeKnownLog(logOf(1, 0, "9400100000000001"));
    form->settrackingnumber(QStringLiteral("EJ958083578US"));
    {
        ScriptedDialogHost host;
        host.expectMessage("DAZzle Not Reached", TextMatch(), MsgResult::Ok);
        sendtodazzle(*form);
    }
    QFile file(logPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QByteArray(500, 'r'));
    file.close();
    form->changed = false;
    checkdazzleop(*form);
    EXPECT_EQ(ctl<QLineEdit>("Text1").text(), QStringLiteral("EJ958083578US"));
    EXPECT_FALSE(form->changed);
}

} // namespace
} // namespace bm::dazzle_test
