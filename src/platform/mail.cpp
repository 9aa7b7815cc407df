/*
 * Builds a mail and passes it on, either as arguments to a client process or as a MIME message
 * uploaded through libcurl. For SMTP, sendsmtpmail checks the account and both addresses, composes
 * the whole message in memory and only then connects; curl pulls the bytes through onRead, whose
 * Reading record also carries the caller's handedOver callback. An empty optional means success
 * throughout, and an exception from composing is turned into a MailFailure.
 */
#include "platform/mail.h"

#include "platform/curlrun.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace bm {
namespace mail_detail {

// How long the mail client's hand-over may take before a client that keeps running (its window
// open for the seller) counts as having taken the message.
constexpr int kClientWaitMs = 15000;
// The longest header value sent as it is: a line of a message holds at most 998 characters, the
// header's name included; a longer value goes as encoded words, on folded lines.
constexpr qsizetype kLongestPlainHeader = 900;

MailClientRunner& runner()
{
    static MailClientRunner installed;
    return installed;
}

bool isplainascii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// A header value beyond printable ASCII as encoded words (RFC 2047), each at most 75 characters,
// cut only between whole characters, joined by a folded line.
QByteArray encodedwords(const QString& text)
{
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, n).toUtf8();
        i += n - 1;
        // 45 bytes become 60 base64 characters; with the 10 before and the 2 after, a word is 72
        // long and stays under the limit of 75.
        if (chunk.size() + bytes.size() > 45) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    return words.join("\r\n ");
}

QByteArray headervalue(const QString& text)
{
    // Line breaks go first, so that the value cannot begin a header line of its own; the length is
    // then measured on the flattened text.
    const QString line = onelinetext(text);
    return isplainascii(line) && line.size() <= kLongestPlainHeader ? line.toLatin1() : encodedwords(line);
}

// The text in lines of 76 base64 characters, each ended by CR LF.
QByteArray base64lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    // Room for the line ends as well: 100 bytes encode to 136 characters, sent as lines of 76 and
    // 60, and 136 + 2 + 2 is exactly the 140 written.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        out += encoded.mid(at, 76) + "\r\n";
    return out;
}

// Every line break of the text as CR LF.
QString crlflines(QString text)
{
    // The pairs are reduced first, else the CR and the LF of one break would each become a break.
    // All breaks are a single LF before the last step widens them.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// A parameter value of a MIME header in RFC 2231 form, so that any file name (quotes, blanks,
// letters beyond ASCII) stands in it as one value.
QByteArray extendedparameter(const QString& value)
{
    return "UTF-8''" + QUrl::toPercentEncoding(value);
}

// RFC 5322's date: English day and month names whatever the machine's language, and the offset
// from UTC.
QByteArray rfcdate(const QDateTime& date)
{
    const int offset = date.offsetFromUtc() / 60;
    // The sign is kept apart from the digits, since division would lose it for offsets under an
    // hour. An offset of -210 minutes gives 3 and 30, written -0330.
    const int minutes = offset < 0 ? -offset : offset;
    return QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1()
           + (offset < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0')
           + QByteArray::number(minutes % 60).rightJustified(2, '0');
}

struct Reading {
    QByteArray data;
    qsizetype at = 0;
    const std::function<bool()>* handedOver = nullptr;
    bool told = false;
};

// curl calls this repeatedly; each call copies at most size * count bytes and moves at forward, so
// the record must outlive the transfer.
size_t onRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* r = static_cast<Reading*>(user);
    const qsizetype left = r->data.size() - r->at;
    if (left <= 0) {
        // libcurl ends the message once this answers 0: from here on the server may take it.
        if (!r->told && r->handedOver && *r->handedOver) {
            // Marked before the question is put, so the caller is asked once even if curl reads
            // again after the end.
            r->told = true;
            if (!(*r->handedOver)())
                return CURL_READFUNC_ABORT;
        }
        return 0;
    }
    const qsizetype n = std::min<qsizetype>(left, static_cast<qsizetype>(size * count));
    std::memcpy(buffer, r->data.constData() + r->at, static_cast<size_t>(n));
    r->at += n;
    return static_cast<size_t>(n);
}

std::optional<QString> runclient(const MailClientCommand& command)
{
    const QString program = QStandardPaths::findExecutable(command.program);
    if (program.isEmpty())
        return QStringLiteral("%1 was not found: install xdg-utils, which hands letters to your mail program.")
            .arg(command.program);
    // The process may outlive this call (a client that opens its window and runs on), so it owns
    // itself and goes when it ends.
    auto* process = new QProcess;
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    EventWait wait(EventWait::Input::Excluded);
    QObject::connect(process, &QProcess::finished, process, [&wait] { wait.finish(); });
    QObject::connect(process, &QProcess::errorOccurred, process, [&wait](QProcess::ProcessError error) {
        // A process that fails to start never emits finished, so this error has to end the wait
        // itself. Other errors are left to finished or the time limit.
        if (error == QProcess::FailedToStart)
            wait.finish();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &limit, [&wait] { wait.finish(); });
    process->start(program, command.arguments);
    limit.start(kClientWaitMs);
    wait.wait();
    QObject::disconnect(process, nullptr, &limit, nullptr);
    if (process->error() == QProcess::FailedToStart) {
        const QString why = process->errorString();
        // The deletion tied to finished will not happen for a process that never started; its
        // error text is copied out before.
        process->deleteLater();
        return QStringLiteral("%1 could not be started: %2").arg(command.program, why);
    }
    if (process->state() != QProcess::NotRunning)
        return std::nullopt;
    if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0)
        return std::nullopt;
    // A crash arrives here too. What the client wrote to its error output is added after a colon,
    // and the colon is left out when it wrote nothing.
    const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    return QStringLiteral("%1 ended with code %2%3").arg(command.program).arg(process->exitCode())
        .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said);
}

} // namespace mail_detail

namespace md = mail_detail;

QString onelinetext(QString text)
{
    // Done before the loop, so that a CR LF pair gives one blank and not two. Letters beyond ASCII
    // pass unchanged.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return text;
}

bool ismailaddress(const QString& address)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[^\s<>,;:"()\[\]\\@]+@[^\s<>,;:"()\[\]\\@]+$)"));
    // The ASCII test also refuses a line break at the very end, which the pattern's $ alone would
    // let through.
    return md::isplainascii(address) && plain.match(address).hasMatch();
}

MailClientCommand mailclientcommand(const MailMessage& message)
{
    MailClientCommand command{QStringLiteral("xdg-email"), {QStringLiteral("--utf8")}};
    command.arguments << QStringLiteral("--subject") << onelinetext(message.subject);
    command.arguments << QStringLiteral("--body") << message.body;
    for (const QString& file : message.attachments)
        command.arguments << QStringLiteral("--attach") << file;
    command.arguments << QStringLiteral("mailto:") + percentEncoded(message.to, "@");
    return command;
}

std::optional<QString> openinmailclient(const MailMessage& message)
{
    const MailClientCommand command = mailclientcommand(message);
    if (md::runner())
        return md::runner()(command);
    return md::runclient(command);
}

void setMailClientRunnerForTests(MailClientRunner runner)
{
    md::runner() = std::move(runner);
}

std::optional<QString> smtpaccountproblem(const SmtpAccount& account)
{
    static const QRegularExpression hostname(QStringLiteral(R"(^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$)"));
    QHostAddress address;
    // Tried as an address first, because the colons of an IPv6 address do not fit the name
    // pattern. That pattern admits no "/", "@" or ":", which would change the meaning of the URL
    // sendsmtpmail builds from the name.
    const bool isaddress = address.setAddress(account.server);
    if (!isaddress && !hostname.match(account.server).hasMatch())
        return QStringLiteral("\"%1\" is not the name or address of a mail server.").arg(account.server);
    if (account.port < 1 || account.port > 65535)
        return QStringLiteral("%1 is not a port number (1 to 65535).").arg(account.port);
    // A password goes over the network only encrypted; to this computer it never leaves it.
    const bool local = (isaddress && address.isLoopback())
                       || account.server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    // Without a user there is no login, so an unencrypted account is accepted for any server.
    // Names are not resolved here: apart from localhost, only a loopback address counts as local.
    if (!account.user.isEmpty() && account.security == SmtpSecurity::None && !local)
        return QStringLiteral("The password would travel unencrypted to %1: choose STARTTLS or TLS.").arg(account.server);
    return std::nullopt;
}

QByteArray composemailmessage(const MailMessage& message, const QDateTime& date, const QString& messageId)
{
    QByteArray head;
    head += "Date: " + md::rfcdate(date) + "\r\n";
    // Addresses are not encoded, and toLatin1 cannot represent every character, so both should
    // have passed ismailaddress before, as they have in sendsmtpmail.
    head += "From: " + onelinetext(message.from).toLatin1() + "\r\n";
    head += "To: " + onelinetext(message.to).toLatin1() + "\r\n";
    head += "Subject: " + md::headervalue(message.subject) + "\r\n";
    head += "Message-ID: <" + messageId.toLatin1() + ">\r\n";
    head += "MIME-Version: 1.0\r\n";
    // Carries its own part headers and blank line, so the same bytes either complete a simple
    // message after head or form the first part of a multipart one.
    const QByteArray text = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                            + md::base64lines(md::crlflines(message.body).toUtf8());
    if (message.attachments.isEmpty())
        return head + text;
    // Base64 uses neither "-" nor "_", so no encoded body or attachment can contain this
    // delimiter.
    const QByteArray boundary = "=_bm_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    QByteArray out = head + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + text;
    for (const QString& path : message.attachments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("The attachment %1 cannot be read: %2").arg(path, file.errorString())
                                         .toStdString());
        const QByteArray name = md::extendedparameter(QFileInfo(path).fileName());
        out += "--" + boundary + "\r\n";
        out += "Content-Type: application/octet-stream; name*=" + name + "\r\n";
        out += "Content-Disposition: attachment; filename*=" + name + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += md::base64lines(file.readAll());
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

std::optional<MailFailure> sendsmtpmail(const SmtpAccount& account, const MailMessage& message,
                                        const std::function<bool()>& handedOver)
{
    const auto failed = [](int code, const QString& text, const QString& reply = QString()) {
        return std::optional<MailFailure>(MailFailure{code, text, reply});
    };
    // Problems found before curl runs borrow its error codes, so the caller reads
    // MailFailure::code the same way wherever the send stopped.
    if (const std::optional<QString> problem = smtpaccountproblem(account))
        return failed(CURLE_URL_MALFORMAT, *problem);
    for (const QString* address : {&message.from, &message.to}) {
        if (!ismailaddress(*address))
            return failed(CURLE_SEND_ERROR, QStringLiteral("\"%1\" is not an e-mail address.").arg(*address));
    }
    md::Reading reading;
    try {
        const QString host = message.from.mid(message.from.indexOf(QLatin1Char('@')) + 1);
        // Time and a random number, both in base 36, keep two messages of the same millisecond
        // apart; the sender's domain completes the id.
        const QString id = QString::number(QDateTime::currentMSecsSinceEpoch(), 36) + QLatin1Char('.')
                           + QString::number(QRandomGenerator::global()->generate64(), 36) + QLatin1Char('@') + host;
        reading.data = composemailmessage(message, QDateTime::currentDateTime(), id);
    } catch (const std::exception& e) {
        return failed(CURLE_READ_ERROR, QString::fromUtf8(e.what()));
    }
    reading.handedOver = &handedOver;

    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    const std::unique_ptr<CURLM, CURLMcode (*)(CURLM*)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!easy || !multi)
        return failed(CURLE_FAILED_INIT, QStringLiteral("The mail library could not be started."));
    CURL* c = easy.get();
    QHostAddress address;
    // An IPv6 address needs brackets in a URL, else its colons would run into the one before the
    // port.
    const QString host = address.setAddress(account.server) && address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + account.server + QLatin1Char(']')
                             : account.server;
    const QByteArray url = (account.security == SmtpSecurity::Tls ? QByteArrayLiteral("smtps://")
                                                                  : QByteArrayLiteral("smtp://"))
                           + host.toLatin1() + ':' + QByteArray::number(account.port);
    const QByteArray from = '<' + message.from.toLatin1() + '>';
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> to(
        curl_slist_append(nullptr, ('<' + message.to.toLatin1() + '>').constData()), curl_slist_free_all);
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    QStringList replies;
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // With smtps the connection is encrypted from its start. StartTls begins as plain smtp, and
    // CURLUSESSL_ALL makes the transfer fail, rather than go on unencrypted, when the server does
    // not offer the upgrade.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     static_cast<long>(account.security == SmtpSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, to.get());
    if (!account.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, md::onRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &reading);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // These limit connecting and the wait for a server's answer. No limit is set here for the
    // whole transfer, so a large attachment on a slow line is not cut off for its length alone.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    keepserverreplies(c, &replies);
    const CURLcode result = runcurltransfer(multi.get(), c);
    if (result == CURLE_OK)
        return std::nullopt;
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    // The buffer starts empty and curl fills it only when it has details, so the general text for
    // the code stands in when it stayed empty.
    return failed(result, detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail,
                  lastrefusal(replies));
}

} // namespace bm
