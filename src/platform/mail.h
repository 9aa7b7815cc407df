#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bm {

// The two ways a message leaves the program for a mail server: handed to the desktop's mail client,
// which shows it in its own window for the seller to send (xdg-email), or sent at once over SMTP
// from the mail settings.

// One message to one recipient: plain text, optionally with files attached.
struct MailMessage {
    QString from;      // the sender's address (SMTP only; the mail client sends as its account)
    QString to;        // one address
    QString subject;
    QString body;      // lines end in CR LF, LF or CR
    QStringList attachments;   // paths of files
};

// A text on one line, as a header or a log line takes it: each line break (CR LF, CR or LF) and any
// other control character a blank.
QString onelinetext(QString text);

// Whether a text is one plain address, local part "@" domain, as it may stand in a header and an
// SMTP command: no blank, no line break or other control character, none of the characters that
// separate or quote addresses (<>,;:"()[]\), exactly one "@" with something on both sides.
bool ismailaddress(const QString& address);

// ---- the mail client's window ----------------------------------------------------------------------

// The program and arguments that hand a message to the desktop's mail client: xdg-email with the
// subject, the body and each attachment as arguments of their own (no shell reads them) and the
// recipient as a mailto: address, percent-encoded, so that "?", "&", "#" or "%" in it cannot add
// fields to the message.
struct MailClientCommand {
    QString program;
    QStringList arguments;
};
MailClientCommand mailclientcommand(const MailMessage& message);

// Hands the message to the mail client and waits until it took it: nothing when it did, else why
// not (no xdg-email installed, no mail client set up, the client ending with a failure). A client
// that shows its window and keeps running counts as having taken it.
std::optional<QString> openinmailclient(const MailMessage& message);
// Tests: what runs the command in place of the real process (nothing: it ran; a text: why not).
// Empty restores the real one.
using MailClientRunner = std::function<std::optional<QString>(const MailClientCommand&)>;
void setMailClientRunnerForTests(MailClientRunner runner);

// ---- SMTP ---------------------------------------------------------------------------------------

enum class SmtpSecurity { None, StartTls, Tls };

struct SmtpAccount {
    QString server;    // a host name or address
    int port = 25;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString user;      // empty: the server takes mail without a login
    QString password;
};

// What went wrong in a failed send: libcurl's code and text, and the server's own refusal line
// ("550 5.1.1 No such user here") when it was the server that refused.
struct MailFailure {
    int code = 0;
    QString message;
    QString serverReply;
};

// Why an account cannot be used as it is, or nothing: a server that is no host name or address, a
// port outside 1 to 65535, a password that would travel unencrypted to another computer.
std::optional<QString> smtpaccountproblem(const SmtpAccount& account);

// The message as it goes to the server (RFC 5322 with MIME): headers made safe (a line break in a
// subject becomes a blank, anything beyond ASCII is encoded), the text in UTF-8 and base64, each
// attachment a base64 part named by its file name. Throws std::runtime_error naming an attachment
// that cannot be read.
QByteArray composemailmessage(const MailMessage& message, const QDateTime& date, const QString& messageId);

// Sends the message; nothing when the server took it. Waits for the server while the event loop
// runs (doevents), so windows repaint. `handedOver` is asked just before the server is given the end
// of the message, from when on it may take it; false stops the send there, so that the server takes
// nothing (a caller that cannot record that the message may have left does not let it leave).
std::optional<MailFailure> sendsmtpmail(const SmtpAccount& account, const MailMessage& message,
                                        const std::function<bool()>& handedOver = {});

} // namespace bm
