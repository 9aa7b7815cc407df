/*
 * Checks the two ways a letter leaves the program and the log lines written for mail.
 * sendmapimail() carries the seller's own mail to a mail server or, with settings().showmailclient
 * on, to the desktop's mail client; sendebaymail() posts to eBay's member mail form, played here
 * by a simulator. Both return a MailSendResult whose failures shown() displays, so message boxes
 * must be scripted on a ScriptedDialogHost beforehand. Other tests drive the email setup window,
 * which stores the route, the server and the password that later sends use.
 */
#include "letterkit.h"

#include "web/webtestenv.h"

#include "buyers/ui/emailsetupform.h"
#include "buyers/mailroutes.h"
#include "buyers/mailsettings.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "platform/mail.h"
#include "platform/secrets.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "support/smtpserver.h"
#include "support/valueprinters.h"
#include "web/ebaysignin.h"
#include "web/webglobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace bm::mailroutes_test {
namespace {

using test::containing;
using test::ScriptedDialogHost;
using test::TextMatch;

// What the command that started a send does with its answer: shows what it told, once.
bool shown(const MailSendResult& result)
{
    // Shown before the answer is passed on, so the expected boxes have been met by the time a test
    // looks at `sent`.
    showFailures(result.told);
    return result.sent;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty; where a test needs the log to be absent it asks
    // QFile::exists() instead.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- the seller's own mail ---------------------------------------------------------------------------

class OwnMail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server is a member and so starts before SetUp. Its port is handed on so that letters
        // arrive there and at no real mail server.
        ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
        letterkit::readyForLetters(server.port());
    }
    test::LocalSmtpServer server;
};

TEST_F(OwnMail, WithoutTheClientsWindowALetterGoesToTheMailServerFromTheSeller)
{
    const QString body = QStringLiteral("Line one & \"two\"\r\nLine <three> #4? 100%");
    ASSERT_TRUE(shown(sendmapimail(QStringLiteral(" buyer@example.net "), QStringLiteral("Shipped: REF#1001"), body)));
    // The letter uses the trimmed address, but the status text repeats it as given, hence the two
    // blanks before it and the one after.
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Email Sent to  buyer@example.net "));
    ASSERT_EQ(server.messages().size(), 1u);
    const QJsonObject m = server.messages().front();
    EXPECT_EQ(m.value(QStringLiteral("mail_from")).toString(), QStringLiteral("seller@example.com"));
    EXPECT_EQ(m.value(QStringLiteral("to")).toString(), QStringLiteral("buyer@example.net"));
    EXPECT_EQ(m.value(QStringLiteral("subject")).toString(), QStringLiteral("Shipped: REF#1001"));
    // The seller's own mail keeps the letter's lines.
    EXPECT_EQ(m.value(QStringLiteral("body")).toString(), body);
}

TEST_F(OwnMail, TheServersLoginComesFromTheSecretStoreAndEveryFailureIsToldAndSendsNothing)
{
    // A second server, as the fixture's own is made without a login.
    test::LocalSmtpServer guarded(QStringLiteral("seller"), QStringLiteral("s3cret & more"));
    ASSERT_TRUE(guarded.startError().isEmpty());
    MailSettings s{QStringLiteral("127.0.0.1"), guarded.port(), SmtpSecurity::None, QStringLiteral("seller")};
    ASSERT_EQ(savemailsettings(s, QStringLiteral("s3cret & more")), std::nullopt);
    EXPECT_FALSE(fileBytes(mailconfigpath()).contains("s3cret")) << "the password is never in the file";
    EXPECT_EQ(readmailsettings(), s);
    EXPECT_TRUE(shown(sendmapimail(QStringLiteral("buyer@example.net"), QStringLiteral("Hi"), QStringLiteral("Text"))));
    EXPECT_EQ(guarded.messages().size(), 1u);

    // The rows run in order and build on each other: the second puts the right password back so
    // that only the recipient is wrong, and the fourth restores the server blanked by the third
    // before it clears the sender's address.
    const struct {
        const char* name;
        std::function<void()> setUp;
        const char* told;
    } failures[] = {
        {"a wrong password", [&] { savemailsettings(s, QStringLiteral("wrong")); }, "535"},
        {"a refused recipient", [&] { savemailsettings(s, QStringLiteral("s3cret & more")); }, "550 5.1.1"},
        {"no server set up", [] { savemailsettings(MailSettings{}, std::nullopt); }, "No mail server is set up"},
        {"no sender", [&] {
             savemailsettings(s, std::nullopt);
             settings().selleremail.clear();
         }, "Your own email address"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        f.setUp();
        ScriptedDialogHost host;
        // `told` need only be part of the message. 535 and 550 5.1.1 are SMTP reply codes passed
        // on from the server; the other two texts are the program's own.
        host.expectMessage("Problem Sending MAPI Email", containing(QString::fromUtf8(f.told)), MsgResult::Ok);
        const QString to = QString::fromUtf8(f.name) == QLatin1String("a refused recipient")
                               ? QStringLiteral("refused@example.net")
                               : QStringLiteral("buyer@example.net");
        EXPECT_FALSE(shown(sendmapimail(to, QStringLiteral("Hi"), QStringLiteral("Text"))));
        // The closing hint is the same for each cause, even where no server was set up to be
        // asked.
        EXPECT_TRUE(host.log().front().text.endsWith(QLatin1String("\r\nMake Sure MAPI is enabled in your Default Email Client")));
    }
    // Still the one letter from the successful send at the top.
    EXPECT_EQ(guarded.messages().size(), 1u);
}

TEST_F(OwnMail, WithTheClientsWindowTheLetterIsHandedToTheMailClient)
{
    settings().showmailclient = 1;
    std::vector<MailClientCommand> handed;
    std::optional<QString> answer;
    // Stands in for starting the mail client: it notes the command and returns `answer`, where an
    // empty optional means success and a text is the failure. Both locals are captured by
    // reference, so setting `answer` further down changes the outcome of the second send.
    setMailClientRunnerForTests([&](const MailClientCommand& c) {
        handed.push_back(c);
        return answer;
    });
    EXPECT_TRUE(shown(sendmapimail(QStringLiteral("buyer@example.net"), QStringLiteral("Paid"), QStringLiteral("Thanks\r\nSam"))));
    ASSERT_EQ(handed.size(), 1u);
    // The first argument is passed over. Subject and body follow as arguments of their own, line
    // break included, and the address comes last as a mailto link.
    EXPECT_EQ(handed.front().arguments.mid(1, 4),
              (QStringList{"--subject", "Paid", "--body", "Thanks\r\nSam"}));
    EXPECT_EQ(handed.front().arguments.last(), QStringLiteral("mailto:buyer@example.net"));
    answer = QStringLiteral("xdg-email ended with code 3: no method available for opening mailto");
    ScriptedDialogHost host;
    host.expectMessage("Problem Sending MAPI Email", containing(QStringLiteral("code 3")), MsgResult::Ok);
    EXPECT_FALSE(shown(sendmapimail(QStringLiteral("buyer@example.net"), QStringLiteral("Paid"), QStringLiteral("Thanks"))));
    // The mail server is not a fallback: it gets nothing even after the client has failed.
    EXPECT_TRUE(server.messages().empty());
    // The runner would outlive the test, and it refers to the locals above, so it is taken out
    // here.
    setMailClientRunnerForTests({});
}

TEST_F(OwnMail, TheSetUpWindowKeepsTheRouteAndTheServerAndTestsWhatIsApplied)
{
    settings().emailsetupdone = false;
    settings().showmailclient = 1;
    ScriptedDialogHost host;
    // Runs while showemailsetupform() has the window open: it first checks that the boxes show the
    // current settings, then fills in new ones and applies them with Command2.
    host.expectDialog(QStringLiteral("emailsetupform"), [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Email Setup"));
        EXPECT_TRUE(test::control<QCheckBox>(d, "Check1").isChecked());
        EXPECT_EQ(test::control<QLineEdit>(d, "Text1").text(), QStringLiteral("127.0.0.1"));
        test::control<QCheckBox>(d, "Check1").setChecked(false);
        test::control<QCheckBox>(d, "Check2").setChecked(true);
        test::control<QLineEdit>(d, "Text1").setText(QStringLiteral(" mail.example.org "));
        test::control<QLineEdit>(d, "Text2").setText(QStringLiteral("465"));
        auto& security = test::control<QComboBox>(d, "Combo1");
        security.setCurrentIndex(security.findText(QStringLiteral("TLS")));
        test::control<QLineEdit>(d, "Text3").setText(QStringLiteral("sam"));
        test::control<QLineEdit>(d, "Text4").setText(QStringLiteral("pw"));
        test::control<QLineEdit>(d, "Text5").setText(QStringLiteral("sam@example.org"));
        test::control<QPushButton>(d, "Command2").click();
        return d.result();
    });
    host.expectMessage("Notice", containing(QStringLiteral("limited to 10 emails per day")), MsgResult::Ok);
    showemailsetupform();
    // Nothing pending means that both the window and the notice of the daily limit did appear.
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(settings().emailsetupdone);
    EXPECT_EQ(settings().showmailclient, 0);
    EXPECT_EQ(settings().useebaymail, 1);
    EXPECT_EQ(settings().selleremail, QStringLiteral("sam@example.org"));
    // The blanks around the server name are gone, and the text in Text2 has become the port number
    // 465.
    EXPECT_EQ(readmailsettings(),
              (MailSettings{QStringLiteral("mail.example.org"), 465, SmtpSecurity::Tls, QStringLiteral("sam")}));
    // The password is no part of MailSettings; it is kept under its own name in the secret store.
    EXPECT_EQ(secrets().read(QStringLiteral("smtp-password")), QStringLiteral("pw"));

    // Cancel keeps everything; the test buttons use the route applied, and an answer without "@"
    // sends nothing.
    settings().showmailclient = 0;
    // Back to the fixture's server, so that the test letter below has somewhere to arrive.
    savemailsettings(MailSettings{QStringLiteral("127.0.0.1"), server.port(), SmtpSecurity::None, QString()}, QString());
    host.expectDialog(QStringLiteral("emailsetupform"), [&](QDialog& d) {
        // Ticked but not applied: the test letter must still go to the mail server, and Command3
        // must leave showmailclient at 0.
        test::control<QCheckBox>(d, "Check1").setChecked(true);
        QString preset;
        // Each box is scripted just before the click that raises it. `preset` receives the text
        // the input box starts with, which is the seller's address applied in the first round.
        recordskit::expectInput(host, QStringLiteral("no address"), &preset);
        host.expectMessage("Invalid Email Address", "You must Supply a Valid Email Address", MsgResult::Ok);
        test::control<QPushButton>(d, "Command1").click();
        EXPECT_EQ(preset, QStringLiteral("sam@example.org"));
        recordskit::expectInput(host, QStringLiteral("me@example.org"));
        test::control<QPushButton>(d, "Command1").click();
        test::control<QPushButton>(d, "Command3").click();
        return d.result();
    });
    showemailsetupform();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(settings().showmailclient, 0);
    // Two clicks on Command1 give one letter, as the answer without "@" stopped the first.
    ASSERT_EQ(server.messages().size(), 1u);
    EXPECT_EQ(server.messages().front().value(QStringLiteral("subject")).toString(), QStringLiteral("Test MAPI"));
    EXPECT_EQ(server.messages().front().value(QStringLiteral("body")).toString(),
              QStringLiteral("This is a Test Email\r\nTo Test your MAPI Setup"));
}

TEST(EmailLog, EachFieldStartsAtTheNextPrintColumn)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(10, 12, 0));
    // Print columns are 14 wide. Date and time take 20 characters, so the name starts at 28 and
    // the subject at 42 if the name fits. tinkerbell_42 has 13 characters and gets one blank, "a"
    // gets 13, and exactly14chars ends right at 42, so nothing separates it from the subject.
    EXPECT_EQ(emaillogline(when, QStringLiteral("tinkerbell_42"), QStringLiteral("Paid")),
              QStringLiteral("Mar-05-2024 10:12:00        tinkerbell_42 Paid\r\n"));
    EXPECT_EQ(emaillogline(when, QStringLiteral("exactly14chars"), QStringLiteral("S")),
              QStringLiteral("Mar-05-2024 10:12:00        exactly14charsS\r\n"));
    EXPECT_EQ(emaillogline(when, QStringLiteral("a"), QStringLiteral("S")),
              QStringLiteral("Mar-05-2024 10:12:00        a             S\r\n"));
}

TEST(EmailLog, ALineBreakOrTabInAFieldKeepsTheMailOnOneLine)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(10, 12, 0));
    // CR LF becomes one blank, not two, just as a lone LF, CR or tab does. "tinker bell" fills 11
    // of its 14 places, which leaves three blanks before the subject.
    EXPECT_EQ(emaillogline(when, QStringLiteral("tinker\tbell"), QStringLiteral("Dear Smith\r\nJohn,\nyour\rorder")),
              QStringLiteral("Mar-05-2024 10:12:00        tinker bell   Dear Smith John, your order\r\n"));
}

// ---- eBay's member mail --------------------------------------------------------------------------

class MemberMail : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, as the lines below already use the simulator and the
        // program's folder.
        WebTest::SetUp();
        for (const char* sub : {"Data", "Troubleshooting"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        useDemoSeller();
        buyer = sim->state().buyers.front().userid;
    }
    // Returns a copy of what the simulator holds at the time of the call, so it has to be called
    // again after each send.
    std::vector<sim::SimMemberMail> mails() const { return sim->state().memberMails; }
    QString troubleshooting(const char* name) const
    {
        return QString::fromUtf8(fileBytes(g().apppath + QStringLiteral("/Troubleshooting/") + QLatin1String(name)));
    }
    QString buyer;
};

TEST_F(MemberMail, AnAcceptedMailIsLoggedAndEveryValueReachesEBayAsWritten)
{
    ScriptedDialogHost host;
    host.expectMessage("Mail Sent", QStringLiteral("Email sent to ") + buyer + QStringLiteral(" via eBay Mail System"),
                       MsgResult::Ok);
    // Characters with a meaning in URLs or HTML, and bracketed words that look like placeholders,
    // must all arrive as plain text. Only the outer blanks are lost.
    const QString subject = QStringLiteral(" Tom & \"Jerry's\" <shop> #1? 100% [PASS] ");
    const QString body = QStringLiteral("Dear buyer,\r\nyour items & [BODY] = [SUBJECT]\r\nBye ");
    ASSERT_TRUE(shown(sendebaymail(QStringLiteral("  ") + buyer + QStringLiteral(" "), subject, body)));
    ASSERT_EQ(mails().size(), 1u);
    EXPECT_EQ(mails().front().to, buyer);
    EXPECT_EQ(mails().front().subject, subject.trimmed());
    // Member mail takes one line: each line break a blank.
    EXPECT_EQ(mails().front().body, QStringLiteral("Dear buyer, your items & [BODY] = [SUBJECT] Bye"));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Mail Sent"));

    const QString log = QString::fromUtf8(fileBytes(emaillogpath()));
    EXPECT_TRUE(log.endsWith(subject.trimmed() + QStringLiteral("\r\n"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), 1);
    // The buyer's name is the second field of the line: 20 characters of date and time, padded to
    // 28.
    EXPECT_EQ(log.mid(28, buyer.size()), buyer);
    // The request in one line, the address followed by the form; the reply as eBay gave it.
    const QString sent = troubleshooting("ebayemail_sent.txt");
    EXPECT_TRUE(sent.startsWith(sim->siteUrl(sim::Site::Ebay) + QStringLiteral("/ws/membermailuserid="))) << sent.toStdString();
    // Blanks are encoded as %20 and not as a plus sign, and the [PASS] typed in the subject is
    // still there as the seller's own text.
    EXPECT_TRUE(sent.contains(QStringLiteral("&subject=Tom%20%26%20%22Jerry%27s%22%20%3Cshop%3E%20%231%3F%20100%25%20%5BPASS%5D&")));
    EXPECT_TRUE(troubleshooting("ebayemail.htm").contains(QLatin1String("Your message has been sent")));
}

TEST_F(MemberMail, APassValueGoesEncodedAndNeverIntoTheTroubleshootingFiles)
{
    ASSERT_TRUE(ebaysignin());
    webg().ebaypass = sim->state().ebayPass();
    // Registered before the send, because the troubleshooting files are written in the course of
    // it.
    registerCredential(webg().ebaypass);
    ScriptedDialogHost host;
    host.expectMessage("Mail Sent", TextMatch(), MsgResult::Ok);
    ASSERT_TRUE(shown(sendebaymail(buyer, QStringLiteral("Hello"), QStringLiteral("Text"))));
    // The simulator's log may hold other requests, such as those of signing in, so only posts to
    // the mail form are picked out.
    const std::vector<sim::LoggedRequest> posts = [&] {
        std::vector<sim::LoggedRequest> found;
        for (const sim::LoggedRequest& r : sim->requests())
            if (r.method == QLatin1String("POST") && r.path == QLatin1String("/ws/membermail"))
                found.push_back(r);
        return found;
    }();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(posts.front().body.contains("&pass=" + QUrl::toPercentEncoding(webg().ebaypass)));
    EXPECT_FALSE(troubleshooting("ebayemail_sent.txt").contains(webg().ebaypass));
    EXPECT_EQ(mails().size(), 1u);
}

TEST_F(MemberMail, AMailEBayDoesNotTakeIsToldAndShowsTheReplyAndIsNeverLogged)
{
    // What eBay kept: nothing, except behind a reply garbled on its way back, which the program
    // cannot tell from a refusal.
    const struct {
        const char* name;
        std::function<void()> setUp;
        // The number of mails the simulator took. The garbled case has 2 because both attempts got
        // through and only their replies were spoiled.
        size_t kept;
    } cases[] = {
        {"an unknown member", [] {}, 0},
        {"an empty reply", [this] { sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/membermail"), sim::PageMode::Missing); }, 0},
        {"a session that ran out", [this] {
             webg().ebaypass = QStringLiteral("known");
             sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/membermail"), sim::PageMode::SignedOut);
         }, 0},
        {"a garbled reply", [this] { sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/membermail"), sim::PageMode::Garbage); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Failures, requests and the pass value are cleared before setUp() arranges just what its
        // row needs; otherwise one case would carry over into the next.
        sim->clearFailures();
        sim->clearRequests();
        webg().ebaypass.clear();
        c.setUp();
        test::openedUrls().clear();
        ScriptedDialogHost host;
        // Starts as true so that the check below also fails if the callback never runs.
        bool answerOpenedFirst = true;
        host.expectMessage("Error Sending Email", "Unable to Send Email via eBay System.", MsgResult::Ok)
            .whenShown([&answerOpenedFirst] { answerOpenedFirst = !test::openedUrls().empty(); });
        const QString to = QString::fromUtf8(c.name) == QLatin1String("an unknown member") ? QStringLiteral("nobody_here")
                                                                                          : buyer;
        EXPECT_FALSE(shown(sendebaymail(to, QStringLiteral("Hello"), QStringLiteral("Text"))));
        EXPECT_FALSE(answerOpenedFirst) << "eBay's answer opened before the box";
        int posts = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            posts += r.method == QLatin1String("POST") && r.path == QLatin1String("/ws/membermail");
        EXPECT_EQ(posts, 2) << "two attempts";
        EXPECT_EQ(mails().size(), c.kept);
        ASSERT_EQ(test::openedUrls().size(), 1u);
        EXPECT_TRUE(test::openedUrls().front().toLocalFile().endsWith(QLatin1String("/Troubleshooting/ebayemail.htm")));
        EXPECT_EQ(windowstate().status.text(), QString());
    }
    // Not even an empty log may exist after the four cases, since only mail that eBay confirmed is
    // written to it.
    EXPECT_FALSE(QFile::exists(emaillogpath()));
}

TEST_F(MemberMail, WithNoSuccessMarkerNoReplyCountsAsSentAndNoneIsSentTwice)
{
    // With the table's success marker empty nothing in eBay's answer can say the mail went: an
    // empty reply, a refusal and eBay's own confirmation are all told as not sent, with the page
    // shown, and a second attempt would only send a mail eBay may have taken once more.
    installServedTable();
    // Blanks only the success marker; the rest of the table stays as it was installed.
    setTableCell(QStringLiteral("ebayemail"), 3, QString());
    const struct {
        const char* name;
        sim::PageMode mode;
        // Null means the known buyer, whose address is not yet at hand as a constant in this
        // table.
        const char* to;
        size_t kept;
    } cases[] = {
        {"an empty reply", sim::PageMode::Missing, nullptr, 0},
        {"a refusal", sim::PageMode::Normal, "nobody_here", 0},
        {"a confirmation", sim::PageMode::Normal, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->clearFailures();
        sim->clearRequests();
        // Mails taken by the simulator are not cleared between cases, so each case counts from
        // here.
        const size_t before = mails().size();
        if (c.mode != sim::PageMode::Normal)
            sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/membermail"), c.mode);
        test::openedUrls().clear();
        ScriptedDialogHost host;
        host.expectMessage("Error Sending Email", "Unable to Send Email via eBay System.", MsgResult::Ok);
        EXPECT_FALSE(shown(sendebaymail(c.to ? QString::fromLatin1(c.to) : buyer, QStringLiteral("Hello"), QStringLiteral("Text"))));
        int posts = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            posts += r.method == QLatin1String("POST") && r.path == QLatin1String("/ws/membermail");
        // One post, where the refused mails in the test above made two. With a confirmation from
        // eBay, a second post would have delivered the letter twice.
        EXPECT_EQ(posts, 1);
        EXPECT_EQ(mails().size() - before, c.kept);
        EXPECT_EQ(windowstate().status.text(), QString());
        ASSERT_EQ(test::openedUrls().size(), 1u);
        EXPECT_TRUE(test::openedUrls().front().toLocalFile().endsWith(QLatin1String("/Troubleshooting/ebayemail.htm")));
    }
    EXPECT_FALSE(QFile::exists(emaillogpath()));
}

TEST_F(MemberMail, EBaysDailyLimitRefusesTheEleventh)
{
    for (int i = 0; i < 10; ++i) {
        // A new host for each send, so each round must bring its own "Mail Sent" box.
        ScriptedDialogHost host;
        host.expectMessage("Mail Sent", TextMatch(), MsgResult::Ok);
        EXPECT_TRUE(shown(sendebaymail(buyer, QStringLiteral("Note %1").arg(i), QStringLiteral("Text"))));
    }
    EXPECT_EQ(mails().size(), 10u);
    ScriptedDialogHost host;
    host.expectMessage("Error Sending Email", TextMatch(), MsgResult::Ok);
    EXPECT_FALSE(shown(sendebaymail(buyer, QStringLiteral("Eleventh"), QStringLiteral("Text"))));
    // The reason for the refusal is looked up in the saved reply; the text of the message box is
    // left open here.
    EXPECT_TRUE(troubleshooting("ebayemail.htm").contains(QLatin1String("limit of 10 messages")));
    // The refused mail adds no line, so the log stays at ten.
    EXPECT_EQ(QString::fromUtf8(fileBytes(emaillogpath())).count(QStringLiteral("\r\n")), 10);
}

TEST_F(MemberMail, TheSetUpWindowsTestMailGoesToTheSellersOwnUserID)
{
    settings().emailsetupdone = false;
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("emailsetupform"), [&](QDialog& d) {
        // Scripted inside the handler, as the test mail is sent while the setup window is still
        // open.
        host.expectMessage("Mail Sent", QStringLiteral("Email sent to ") + settings().ebayuserid
                                            + QStringLiteral(" via eBay Mail System"),
                           MsgResult::Ok);
        test::control<QPushButton>(d, "Command4").click();
        test::control<QPushButton>(d, "Command3").click();
        return d.result();
    });
    showemailsetupform();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_FALSE(settings().emailsetupdone) << "Cancel applies nothing";
    ASSERT_EQ(mails().size(), 1u);
    EXPECT_EQ(mails().front().to, settings().ebayuserid);
    EXPECT_EQ(mails().front().subject, QStringLiteral("Testing eBay Mail System"));
    // A test mail is logged like other accepted mail, even though the window was then cancelled.
    EXPECT_TRUE(QFile::exists(emaillogpath()));
}

} // namespace
} // namespace bm::mailroutes_test
