/*
 * Sends one letter over either of two routes and hands the outcome back as a value, so that the
 * command which started it shows the boxes. Ordinary mail ends in sendWith whichever overload is
 * called, and showmailclient decides there between the mail client's window and SMTP. Member mail
 * fills a form template, posts it and searches the reply for a marker. Both routes ask
 * steps.mayhaveleft before letting the message go and call steps.left once it went, so a caller's
 * record can run ahead of the message but not behind it.
 */
#include "buyers/mailroutes.h"

#include "buyers/mailsettings.h"
#include "core/busyscope.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/mail.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>


namespace bm {
namespace mailroutes_detail {

// The error number the mail client's own failures carry (its "unspecified failure").
constexpr int kMailClientFailure = 32002;
constexpr int kPrintZone = 14;

// SMTP failures pass through here as well as those of the mail client, so both carry the same
// title and the same closing hint.
Failure mapifailure(int number, const QString& description)
{
    return Failure::inErrorBox(number, description + QStringLiteral("\r\nMake Sure MAPI is enabled in your Default Email Client"),
                               QStringLiteral("Problem Sending MAPI Email"));
}

// Calling an empty std::function throws std::bad_function_call, so a step the caller left unset
// has to be skipped here.
void tell(const std::function<void()>& step)
{
    if (step)
        step();
}

// An unset callback counts as yes: a caller that records nothing is not held back, and only a
// callback that answers false stops the message.
bool mayleave(const MailSendSteps& steps)
{
    return !steps.mayhaveleft || steps.mayhaveleft();
}

// The account of the mail settings, or why the letter cannot go over it.
std::optional<SmtpAccount> smtpaccount(QString& why)
{
    const MailSettings stored = readmailsettings();
    if (stored.server.isEmpty()) {
        why = QStringLiteral("No mail server is set up: enter it in File > Setup > Email Preferences.");
        return std::nullopt;
    }
    SmtpAccount account{stored.server, stored.port, stored.security, stored.user, QString()};
    // A server without a user name needs no password, so the secret store is not asked. Only a
    // store that gives no answer stops the letter; a password that is merely empty goes on into
    // the account.
    if (!account.user.isEmpty()) {
        const std::optional<QString> password = smtppassword();
        if (!password) {
            why = QStringLiteral("The secret store did not give the mail server's password.");
            return std::nullopt;
        }
        account.password = *password;
    }
    return account;
}

} // namespace mailroutes_detail

namespace mrd = mailroutes_detail;

MailSendResult sendmapimail(const QString& address, const QString& subject, const QString& body,
                            const MailSendSteps& steps)
{
    return sendmapimailwith(address, subject, body, {}, steps);
}

namespace mailroutes_detail {

MailSendResult sendWith(const QString& address, const QString& subject, const QString& body,
                        const QStringList& attachments, const MailSendSteps& steps)
{
    MailSendResult result;
    // Works on the one result by reference and returns a copy of it. Since sent is still false
    // wherever this is called, returning its value reports the failure and ends the send in one
    // step.
    const auto failed = [&result](int number, const QString& why) {
        result.told.push_back(mapifailure(number, why));
        return result;
    };
    const MailMessage message{settings().selleremail.trimmed(), address.trimmed(), subject, body, attachments};
    if (settings().showmailclient == 1) {
        // Asked before the client gets the message, because from then on the program cannot take
        // it back. A refusal returns with nothing in told; the caller already knows why its
        // callback said no.
        if (!mrd::mayleave(steps))
            return result;
        if (const std::optional<QString> why = openinmailclient(message))
            return failed(mrd::kMailClientFailure, *why);
    } else {
        BusyScope scope;
        QString why;
        const std::optional<SmtpAccount> account = mrd::smtpaccount(why);
        if (!account)
            return failed(mrd::kMailClientFailure, why);
        // Only this route checks the sender: SMTP needs a usable address of the seller's, while
        // the client route passes the field on as it stands. Checking here ends the send before
        // the status line announces it.
        if (!ismailaddress(message.from))
            return failed(mrd::kMailClientFailure,
                          QStringLiteral("Your own email address \"%1\" is missing or wrong: enter it in File > Setup > "
                                         "Email Preferences.")
                              .arg(message.from));
        windowstate().status.setText(QStringLiteral("Sending Email to ") + message.to + QStringLiteral("..."));
        doevents();
        // A send the caller stopped (it could not record that the message may leave) is no failure
        // of the mail: the caller tells why, once.
        bool stopped = false;
        // Passed to sendsmtpmail, which calls it back during the send. The flag keeps the reason
        // for a refusal, since the failure that comes back does not say by itself whether the
        // caller or the mail system ended the send.
        const std::function<bool()> handedOver = [&steps, &stopped] {
            stopped = !mrd::mayleave(steps);
            return !stopped;
        };
        const std::optional<MailFailure> failure = sendsmtpmail(*account, message, handedOver);
        // Has to stand before the general failure test, or a stop by the caller would also be told
        // as a mail problem.
        if (failure && stopped)
            return result;
        // The server's own words follow in brackets when there are any: message "Refused" with
        // reply "550 unknown user" becomes "Refused (550 unknown user)".
        if (failure)
            return failed(failure->code, failure->serverReply.isEmpty()
                                             ? failure->message
                                             : failure->message + QStringLiteral(" (") + failure->serverReply
                                                   + QLatin1Char(')'));
        scope.setExitStatusText(QStringLiteral("Email Sent to ") + address);
    }
    // Both branches meet here, and only after success; each failure or refusal has returned above.
    mrd::tell(steps.left);
    windowstate().status.setText(QStringLiteral("Email Sent to ") + address);
    result.sent = true;
    return result;
}

} // namespace mailroutes_detail

MailSendResult sendmapimailwith(const QString& address, const QString& subject, const QString& body,
                                const QStringList& attachments, const MailSendSteps& steps)
{
    return mrd::sendWith(address, subject, body, attachments, steps);
}

bool sendmapimailwith(const QString& address, const QString& subject, const QString& body,
                      const QStringList& attachments, std::optional<Failure>& told)
{
    // No steps are passed, so no callback can refuse the send. An unsent letter therefore comes
    // with exactly one failure, and taking the front loses nothing. After a success the caller's
    // `told` is left untouched.
    MailSendResult result = mrd::sendWith(address, subject, body, attachments, {});
    if (!result.told.empty())
        told = std::move(result.told.front());
    return result.sent;
}

QString membermailtext(const QString& body)
{
    // CR LF is replaced as a pair before encoding, so "a\r\nb" gets one blank and not two. The
    // escapes for a lone CR or LF go in after urlencode, which would otherwise encode their
    // percent signs again.
    QString text = body;
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text = urlencode(text);
    // A line break that was not CR LF must not reach the form as it is either.
    text.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    text.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return text;
}

QString membermailform(QString formtemplate, const QString& userid, const QString& otheruserid, const QString& pass,
                       const QString& subject, const QString& preparedbody)
{
    // Each replace scans the whole text, values already filled in included, so the order of these
    // lines matters. The subject gets the same line-break treatment as the body; the body arrives
    // prepared and must not be encoded a second time.
    formtemplate.replace(QLatin1String("[USERID]"), urlencode(userid));
    formtemplate.replace(QLatin1String("[OTHERUSERID]"), urlencode(otheruserid));
    formtemplate.replace(QLatin1String("[PASS]"), urlencode(pass));
    formtemplate.replace(QLatin1String("[SUBJECT]"), membermailtext(subject));
    formtemplate.replace(QLatin1String("[BODY]"), preparedbody);
    return formtemplate;
}

MailSendResult sendebaymail(const QString& otheruserid, const QString& subject, const QString& body,
                            const MailSendSteps& steps)
{
    BusyScope scope;
    MailSendResult result;
    const QString recipient = trimBlanks(otheruserid);
    const QString title = trimBlanks(subject);
    try {
        // A sign-in that does not succeed ends the send with an empty result: not sent, and
        // nothing added to told.
        if (webg().ebaypass.isEmpty() && !ebaysignin())
            return result;
        windowstate().progress.setMaximum(6);
        windowstate().progress.setColors(QColor(150, 255, 150), QColor());
        windowstate().status.setText(QStringLiteral("Sending Mail via eBay System..."));
        doevents();
        const QString prepared = membermailtext(body);
        bool accepted = false;
        bool confirmable = true;
        // A second round happens only when a marker exists and the first reply lacked it. With an
        // empty marker the first round clears confirmable, so the loop ends after one post with
        // accepted still false.
        for (int attempt = 0; attempt < 2 && !accepted && confirmable; ++attempt) {
            // In the "ebayemail" entry, value 1 is the address, value 2 the form template and
            // value 3 the text that marks success.
            const QString address = sitefix(getebayvar(QStringLiteral("ebayemail"), 1));
            const QString form = membermailform(getebayvar(QStringLiteral("ebayemail"), 2), settings().ebayuserid,
                                                recipient, webg().ebaypass, title, prepared);
            TroubleshootingDump(QStringLiteral("ebayemail_sent.txt"), address + form);
            // Asked before each post, so the callback can run twice for one letter. A refusal at
            // attempt 0 leaves mayhaveleft false, as nothing was posted; at attempt 1 it becomes
            // true. steps.answered is not called on this way out.
            if (!mrd::mayleave(steps)) {
                // The post before this one went, and eBay's answer did not say it was refused.
                result.mayhaveleft = attempt > 0;
                return result;
            }
            const QString reply = inetPost(address, form, QString(), QStringLiteral("ebayemail.htm"));
            // Only eBay's own words say a mail went. Without a marker to look for no reply can say
            // so, and a second attempt would only send again a mail eBay may have taken.
            const QString marker = getebayvar(QStringLiteral("ebayemail"), 3);
            confirmable = !marker.isEmpty();
            accepted = confirmable && reply.contains(marker);
        }
        // Comes before either outcome is put into told, so it runs for a refused mail too.
        mrd::tell(steps.answered);
        if (!accepted) {
            windowstate().status.setText(QStringLiteral("Mail Not Sent!"));
            // eBay's answer opens once the seller has read the box.
            result.told.push_back(Failure::inMessageBox(QStringLiteral("Unable to Send Email via eBay System."),
                                                        QStringLiteral("Error Sending Email"), MsgIcon::Critical)
                                      .openingAfter(troubleshootingPath(QStringLiteral("ebayemail.htm"))));
            scope.setExitStatusText(QString());
            return result;
        }
        // Told before the log is touched: a log that cannot be written must not cost the caller
        // the record that the mail went.
        mrd::tell(steps.left);
        const QString sentText = QStringLiteral("Email sent to ") + recipient + QStringLiteral(" via eBay Mail System");
        // The inner try keeps a log failure from leaving the function before sent is set.
        // steps.logged runs only once the append has returned, and told gets one entry either way.
        try {
            appendemaillog(emaillogline(clock().now(), recipient, title));
            mrd::tell(steps.logged);
            result.told.push_back(Failure::inMessageBox(sentText, QStringLiteral("Mail Sent"), MsgIcon::Information));
        } catch (const TableFileError& e) {
            // One box: the log's failure, saying that the mail itself went.
            result.told.push_back(
                Failure::inFailureBox(75, e.message(), QStringLiteral("Error Writing eBay Mail Log")).followedBy(sentText));
        }
        scope.setExitStatusText(QStringLiteral("Mail Sent"));
        windowstate().status.setText(QStringLiteral("Mail Sent"));
        result.sent = true;
        return result;
    } catch (const EbayVarsStop&) {
        return result;
    } catch (const std::exception&) {
        return result;
    }
}

QString emaillogpath()
{
    return g().apppath + QStringLiteral("/Data/emaillog.txt");
}

QString emaillogline(const QDateTime& when, const QString& recipient, const QString& subject)
{
    QString line = formatDateTimeText(when);
    // One mail, one line: a line break or tab in a field is a blank, as in the mail eBay got.
    for (const QString& field : {onelinetext(recipient), onelinetext(subject)}) {
        // The next print column after the end of the field before: columns 1, 15, 29, ...
        const qsizetype zones = (line.size() + mrd::kPrintZone - 1) / mrd::kPrintZone;
        // Rounds the length up to a multiple of 14: a time of 19 characters gives (19 + 13) / 14 =
        // 2 zones, so the line is padded to 28 and the field starts at column 29. A length that is
        // already a multiple gets no padding. The target is never below the current length, so
        // nothing is cut.
        line = line.leftJustified(zones * mrd::kPrintZone, QLatin1Char(' ')) + field;
    }
    return line + QStringLiteral("\r\n");
}

void appendemaillog(const QString& line)
{
    const QString path = emaillogpath();
    // Opening a file for append creates the file but not its folder, so the folder has to be there
    // first.
    makePrivateFolder(QFileInfo(path).absolutePath());
    QFile file(path);
    const QByteArray bytes = line.toUtf8();
    // The order counts: flush moves Qt's buffer to the system, and only then can fdatasync push
    // the bytes to the disk. A short write is a failure too. The chain stops at the first one, and
    // a line partly written by then is not taken back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush()
        || ::fdatasync(file.handle()) != 0)
        throw TableFileError(TableFileError::Kind::Unwritable, path, file.errorString());
}

} // namespace bm
