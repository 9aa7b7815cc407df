/*
 * Tests mail leaving in two ways: over SMTP to a server the test runs itself, and through the
 * xdg-email program. The SMTP tests send with sendsmtpmail and then read what the server recorded,
 * so a message is judged as it arrived; an empty optional means success, otherwise it holds the
 * failure. The rules for accounts and addresses are also tested alone, without a connection. The
 * mail client tests look at the built command, then put a runner in place of the program, then run
 * a script found through PATH; runner and PATH are process-wide and are set back.
 */
#include "platform/mail.h"

#include "support/smtpserver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <gtest/gtest.h>

namespace bm::mail_test {

QString writeFile(const QString& path, const QByteArray& bytes)
{
    // The destructor closes the file on return, so its bytes are written out before the caller
    // uses the path.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

SmtpAccount accountOf(const test::LocalSmtpServer& server)
{
    // Empty user and password mean no login; tests that log in fill them in afterwards.
    return SmtpAccount{QStringLiteral("127.0.0.1"), server.port(), SmtpSecurity::None, QString(), QString()};
}

QString failureText(const std::optional<MailFailure>& failure)
{
    return failure ? failure->message + QStringLiteral(" / ") + failure->serverReply : QString();
}

// The text as a mail reader gives it back, lines ended by LF.
QString lines(QString text)
{
    // Applied to the sent and the received text alike, so only the kind of line end is ignored.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The characters that mean something in a header, an address or a query, a quote of each kind, a
// blank and a letter beyond ASCII.
const QString kAwkward = QStringLiteral("Tom & \"Jerry's\" <shop> #1? 100% caf\u00e9");

TEST(SmtpMail, AMessageArrivesWithItsHeadersTextAndAttachmentAsWritten)
{
    test::LocalSmtpServer server;
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    QTemporaryDir dir;
    // The length is given because the data holds a zero byte, at which a constructor without it
    // would stop after 21 of the 31 bytes.
    const QByteArray attached("line one\r\n.dot line\r\n\x00\x01\xff binary", 31);
    const QString file = writeFile(dir.filePath(QStringLiteral("o'hara & \"co\" #1 caf\u00e9.dat")), attached);
    MailMessage message;
    message.from = QStringLiteral("seller@example.com");
    message.to = QStringLiteral("buyer+tag@example.net");
    message.subject = kAwkward;
    // A line that starts with a dot is special in SMTP, where a lone dot ends the message; the
    // sender has to double it and the receiver to take the extra one off.
    message.body = QStringLiteral("Dear buyer,\r\n.a line starting with a dot\r\n") + kAwkward + QStringLiteral("\r\nBye");
    message.attachments = {file};
    // The callback counts its calls and returns true each time. One call is expected for a message
    // that goes out, none for the refused ones in the tests below.
    int handed = 0;
    const std::optional<MailFailure> failure = sendsmtpmail(accountOf(server), message, [&handed] { return ++handed > 0; });
    ASSERT_FALSE(failure) << failureText(failure).toStdString();
    EXPECT_EQ(handed, 1);

    const std::vector<QJsonObject> got = server.messages();
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_EQ(got.size(), 1u);
    const QJsonObject& m = got.front();
    // SMTP delivers by the envelope addresses and a reader shows those of the headers, so both
    // pairs are compared.
    EXPECT_EQ(m.value(QStringLiteral("mail_from")).toString(), message.from);
    EXPECT_EQ(m.value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray{message.to});
    EXPECT_EQ(m.value(QStringLiteral("from")).toString(), message.from);
    EXPECT_EQ(m.value(QStringLiteral("to")).toString(), message.to);
    EXPECT_EQ(m.value(QStringLiteral("subject")).toString(), kAwkward);
    // Date and message id differ from run to run, so only their presence is checked.
    EXPECT_FALSE(m.value(QStringLiteral("date")).toString().isEmpty());
    EXPECT_FALSE(m.value(QStringLiteral("message_id")).toString().isEmpty());
    EXPECT_EQ(lines(m.value(QStringLiteral("body")).toString()), lines(message.body));
    const QJsonArray attachments = m.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments.at(0)[QStringLiteral("name")].toString(), QStringLiteral("o'hara & \"co\" #1 caf\u00e9.dat"));
    // The server's record is JSON, which cannot hold raw bytes, so the content comes as base64 and
    // is decoded before comparing.
    EXPECT_EQ(QByteArray::fromBase64(attachments.at(0)[QStringLiteral("content")].toString().toLatin1()), attached);
}

TEST(SmtpMail, ALineBreakInTheSubjectAddsNoHeader)
{
    test::LocalSmtpServer server;
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    MailMessage message{QStringLiteral("seller@example.com"), QStringLiteral("buyer@example.net"),
                        QStringLiteral("Paid\r\nBcc: everyone@example.org\nX-Evil: 1"), QStringLiteral("Thanks"), {}};
    ASSERT_FALSE(sendsmtpmail(accountOf(server), message));
    ASSERT_EQ(server.messages().size(), 1u);
    // A CR LF pair and a single LF each become one blank: "Paid\r\nBcc" arrives as "Paid Bcc", and
    // the words stay part of the subject.
    EXPECT_EQ(server.messages().front().value(QStringLiteral("subject")).toString(),
              QStringLiteral("Paid Bcc: everyone@example.org X-Evil: 1"));
    const QByteArray raw = server.raw(1);
    // Looks for the names at the start of a line, where they would be headers; within the subject
    // they may stand.
    EXPECT_FALSE(raw.contains("\nBcc:"));
    EXPECT_FALSE(raw.contains("\nX-Evil:"));
    // The Bcc address must not have become a second recipient of the envelope either.
    EXPECT_EQ(server.messages().front().value(QStringLiteral("rcpt_tos")).toArray().size(), 1);
}

TEST(SmtpMail, ASubjectLongerThanAHeaderLineArrivesWhole)
{
    test::LocalSmtpServer server;
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    // Blanks where a line could fold, and one word no fold can split.
    const QString folds = QStringList(80, QStringLiteral("Your order & more")).join(QLatin1Char(' '));
    // Both exceed the 998 characters a mail header line may have: the first is 80 * 17 characters
    // plus 79 blanks, 1439 in all, the second 1500 without a blank.
    for (const QString& subject : {folds, QString(1500, QLatin1Char('x'))}) {
        const MailMessage message{QStringLiteral("seller@example.com"), QStringLiteral("buyer@example.net"), subject,
                                  QStringLiteral("Thanks"), {}};
        const std::optional<MailFailure> failure = sendsmtpmail(accountOf(server), message);
        ASSERT_FALSE(failure) << failureText(failure).toStdString();
        // One server takes both messages, so the newest is the last.
        EXPECT_EQ(server.messages().back().value(QStringLiteral("subject")).toString(), subject);
    }
    EXPECT_EQ(server.messages().size(), 2u);
}

TEST(SmtpMail, TheServerTakesMailOnlyAfterTheLoginAndTellsAWrongPassword)
{
    // Given a user and a password, the server demands a login. The password has an @, a blank and
    // a letter beyond ASCII, which have to survive the encoding.
    test::LocalSmtpServer server(QStringLiteral("seller"), QStringLiteral("p@ss w\u00f6rd"));
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    MailMessage message{QStringLiteral("seller@example.com"), QStringLiteral("buyer@example.net"),
                        QStringLiteral("Hello"), QStringLiteral("Text"), {}};
    SmtpAccount account = accountOf(server);
    // The account still has no user, so no login is tried and the server's own 530, login
    // required, is what comes back.
    const std::optional<MailFailure> anonymous = sendsmtpmail(account, message);
    ASSERT_TRUE(anonymous);
    EXPECT_TRUE(anonymous->serverReply.startsWith(QLatin1String("530"))) << failureText(anonymous).toStdString();

    account.user = QStringLiteral("seller");
    account.password = QStringLiteral("wrong");
    int handed = 0;
    const std::optional<MailFailure> wrong = sendsmtpmail(account, message, [&handed] { return ++handed > 0; });
    ASSERT_TRUE(wrong);
    // A wrong password shows twice: as curl's code for a denied login and as the server's 535
    // reply.
    EXPECT_EQ(wrong->code, CURLE_LOGIN_DENIED);
    EXPECT_TRUE(wrong->serverReply.startsWith(QLatin1String("535"))) << failureText(wrong).toStdString();
    EXPECT_EQ(handed, 0);
    // Checked before the good login below, since the server keeps what it receives and that
    // message would count.
    EXPECT_TRUE(server.messages().empty());

    account.password = QStringLiteral("p@ss w\u00f6rd");
    // Only the password differs from the refused try, so the login alone decided.
    EXPECT_FALSE(sendsmtpmail(account, message));
    EXPECT_EQ(server.messages().size(), 1u);
}

TEST(SmtpMail, ARefusedRecipientOrNoServerOrATlsServerThatIsNoneSendsNothing)
{
    test::LocalSmtpServer server(QStringLiteral("seller"), QStringLiteral("secret"));
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    SmtpAccount account = accountOf(server);
    account.user = QStringLiteral("seller");
    account.password = QStringLiteral("secret");
    // The test server turns this recipient away with a 550 reply, while the login itself succeeds.
    MailMessage message{QStringLiteral("seller@example.com"), QStringLiteral("refused-buyer@example.net"),
                        QStringLiteral("Hello"), QStringLiteral("Text"), {}};
    // One counter runs through the three failures below and is checked once at the end: no try may
    // reach the callback.
    int handed = 0;
    const auto count = [&handed] { return ++handed > 0; };

    const std::optional<MailFailure> refused = sendsmtpmail(account, message, count);
    ASSERT_TRUE(refused);
    // The whole reply is compared, so the server's reason must come through uncut.
    EXPECT_EQ(refused->serverReply, QStringLiteral("550 5.1.1 No such user here"));

    // A server that offers no STARTTLS is never given the password in the clear.
    message.to = QStringLiteral("buyer@example.net");
    account.security = SmtpSecurity::StartTls;
    EXPECT_TRUE(sendsmtpmail(account, message, count));

    // Back to no login and no TLS, so that only the missing server can make the last try fail.
    account = accountOf(server);
    {
        // Started only to learn a port; the end of the block destroys it, and then nothing listens
        // there.
        test::LocalSmtpServer gone;
        account.port = gone.port();
    }
    EXPECT_TRUE(sendsmtpmail(account, message, count));
    EXPECT_EQ(handed, 0);
    EXPECT_TRUE(server.messages().empty());
}

TEST(SmtpMail, AnAccountOrAddressThatCannotBeUsedIsRefusedBeforeAnythingIsSent)
{
    // A login without TLS is accepted only for this computer, as with "::1" and "localhost";
    // without a login, plain SMTP to another host will do. The host must be a bare name or
    // address, and the port must lie within 1 to 65535.
    const struct {
        const char* name;
        SmtpAccount account;
        bool usable;
    } accounts[] = {
        {"a host name", {QStringLiteral("smtp.example.com"), 587, SmtpSecurity::StartTls, QStringLiteral("u"), QStringLiteral("p")}, true},
        {"an address", {QStringLiteral("192.0.2.7"), 465, SmtpSecurity::Tls, QStringLiteral("u"), QStringLiteral("p")}, true},
        {"IPv6", {QStringLiteral("::1"), 25, SmtpSecurity::None, QStringLiteral("u"), QStringLiteral("p")}, true},
        {"this computer without TLS", {QStringLiteral("localhost"), 2525, SmtpSecurity::None, QStringLiteral("u"), QStringLiteral("p")}, true},
        {"no login without TLS", {QStringLiteral("smtp.example.com"), 25, SmtpSecurity::None, QString(), QString()}, true},
        {"a password in the clear", {QStringLiteral("smtp.example.com"), 25, SmtpSecurity::None, QStringLiteral("u"), QStringLiteral("p")}, false},
        {"an address in place of the host", {QStringLiteral("smtp://x.com"), 25, SmtpSecurity::Tls, QString(), QString()}, false},
        {"a path after the host", {QStringLiteral("x.com/relay"), 25, SmtpSecurity::Tls, QString(), QString()}, false},
        {"a query after the host", {QStringLiteral("x.com?a=b"), 25, SmtpSecurity::Tls, QString(), QString()}, false},
        {"a blank", {QStringLiteral("x .com"), 25, SmtpSecurity::Tls, QString(), QString()}, false},
        {"no host", {QString(), 25, SmtpSecurity::Tls, QString(), QString()}, false},
        {"port 0", {QStringLiteral("x.com"), 0, SmtpSecurity::Tls, QString(), QString()}, false},
        {"port 65536", {QStringLiteral("x.com"), 65536, SmtpSecurity::Tls, QString(), QString()}, false},
    };
    // The function returns something only for an account with a problem, hence the negation.
    for (const auto& c : accounts)
        EXPECT_EQ(!smtpaccountproblem(c.account), c.usable) << c.name;

    // Accepted are addresses with one @ and text on both sides. A blank, comma, quote, angle
    // bracket, line break or letter beyond ASCII is refused, as these could end the address or add
    // another one in an SMTP command.
    const struct {
        const char* address;
        bool plain;
    } addresses[] = {{"buyer@example.net", true},   {"o'hara+shop@example.net", true}, {"a%b@x.y", true},
                     {"", false},                    {"buyer", false},                 {"@example.net", false},
                     {"buyer@", false},              {"a@b@c", false},                 {"a b@c.d", false},
                     {"a@b.c\r\nRCPT TO:<x@y>", false}, {"<a@b.c>", false},            {"a@b.c,d@e.f", false},
                     {"\"a\"@b.c", false},           {"caf\u00e9@b.c", false}};
    for (const auto& c : addresses)
        EXPECT_EQ(ismailaddress(QString::fromUtf8(c.address)), c.plain) << c.address;

    // Put between the angle brackets of an SMTP command, this would close them and add a second
    // RCPT TO line.
    MailMessage message{QStringLiteral("seller@example.com"), QStringLiteral("a@b.c>\r\nRCPT TO:<x@y.z"),
                        QStringLiteral("S"), QStringLiteral("B"), {}};
    // The account itself is usable and has a port where no server is expected; the message checked
    // below shows that the address was refused, not the connection.
    const std::optional<MailFailure> failure =
        sendsmtpmail({QStringLiteral("127.0.0.1"), 1, SmtpSecurity::None, QString(), QString()}, message);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message.contains(QLatin1String("is not an e-mail address")));
}

TEST(MailClient, TheMessageGoesToXdgEmailAsArgumentsWithTheRecipientEncoded)
{
    // The recipient holds characters with a meaning in a mailto link: unencoded, "?cc=all" would
    // be read as a further field.
    const MailMessage message{QString(), QStringLiteral("o'hara&co?cc=all#x%y@example.net"),
                              QStringLiteral("Paid\r\nnow ") + kAwkward, QStringLiteral("Line 1\r\nLine 2 & \"3\""),
                              {QStringLiteral("/tmp/a file #1.dat")}};
    // Only builds the program name and arguments; nothing is run yet.
    const MailClientCommand command = mailclientcommand(message);
    EXPECT_EQ(command.program, QStringLiteral("xdg-email"));
    // In the link ' & ? = # and % turn into %27 %26 %3F %3D %23 and %25, while the @ stays. The
    // subject's line break becomes a blank, but the body keeps its own. Subject, body and file are
    // separate arguments and need no quoting.
    EXPECT_EQ(command.arguments,
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Paid now ") + kAwkward,
                           QStringLiteral("--body"), message.body, QStringLiteral("--attach"),
                           QStringLiteral("/tmp/a file #1.dat"),
                           QStringLiteral("mailto:o%27hara%26co%3Fcc%3Dall%23x%25y@example.net")}));

    std::vector<MailClientCommand> ran;
    // Stands in for running the program: the first call reports success with an empty optional,
    // the second an error text, which openinmailclient has to pass on unchanged.
    setMailClientRunnerForTests([&ran](const MailClientCommand& c) -> std::optional<QString> {
        ran.push_back(c);
        return ran.size() == 1 ? std::nullopt : std::optional<QString>(QStringLiteral("no mail client"));
    });
    EXPECT_FALSE(openinmailclient(message));
    EXPECT_EQ(openinmailclient(message), QStringLiteral("no mail client"));
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran.front().arguments, command.arguments);
    // Taken out again because it refers to the local ran and the next test needs the real program
    // run.
    setMailClientRunnerForTests({});
}

// The real hand-over: a stand-in xdg-email on the PATH that writes what it was given, one argument a
// line, and ends as a mail client set up (0) or not (3) ends it.
TEST(MailClient, TheRealHandOverRunsXdgEmailAndTellsWhyItFailed)
{
    QTemporaryDir bin;
    const QString out = bin.filePath(QStringLiteral("args.txt"));
    const QString script = bin.filePath(QStringLiteral("xdg-email"));
    // The script writes its arguments first and then fails with code 3 if a file named "fail" lies
    // beside it, so one script serves both outcomes. The two-argument arg() replaces %1 and %2 in
    // one pass and leaves printf's %s alone.
    writeFile(script, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                                     "[ -f '%2' ] && { echo 'no method available for opening mailto' >&2; exit 3; }\n"
                                     "exit 0\n")
                          .arg(out, bin.filePath(QStringLiteral("fail")))
                          .toUtf8());
    // A newly written file is not executable, and without that bit it could not be started.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front, so this script is found before an installed xdg-email.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    const MailMessage message{QString(), QStringLiteral("buyer@example.net"), QStringLiteral("Shipped"),
                              QStringLiteral("Your items"), {}};
    // The arguments are read right after this call, so it has to return only once the script has
    // ended.
    EXPECT_EQ(openinmailclient(message), std::nullopt);
    QFile args(out);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // No attachment means no --attach, and an address without special characters stays as it is.
    EXPECT_EQ(QString::fromUtf8(args.readAll()),
              QStringLiteral("--utf8\n--subject\nShipped\n--body\nYour items\nmailto:buyer@example.net\n"));

    // From here on the same script prints its complaint to stderr and exits with 3.
    writeFile(bin.filePath(QStringLiteral("fail")), "1");
    const std::optional<QString> failed = openinmailclient(message);
    ASSERT_TRUE(failed);
    // The text has to carry both the exit code and what the program wrote to stderr.
    EXPECT_TRUE(failed->contains(QLatin1String("code 3"))) << failed->toStdString();
    EXPECT_TRUE(failed->contains(QLatin1String("no method available"))) << failed->toStdString();

    // Replaces the whole PATH by a folder that does not exist, so an installed xdg-email cannot be
    // found either; the error then has to name the package to install.
    qputenv("PATH", bin.filePath(QStringLiteral("nowhere")).toUtf8());
    const std::optional<QString> missing = openinmailclient(message);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->contains(QLatin1String("xdg-utils"))) << missing->toStdString();
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // broken PATH.
    qputenv("PATH", path);
}

} // namespace bm::mail_test
