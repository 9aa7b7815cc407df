#pragma once

#include "core/failure.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace bm {

// The two routes that take a letter out of the program: the seller's own mail (the mail client's
// window, or straight to the mail server when the window is not to be shown) and eBay's
// member-to-member mail.

// What a send tells as it goes, so that a letter's journal can record each step before the next:
// the moment from which the message may leave (false: it could not be recorded, and the message is
// not let go), the moment it surely left, and for member mail the moment its line stands in the
// eBay mail log. For member mail also the moment eBay's answer is in, before the outcome is told
// (a progress window the caller shows closes there).
struct MailSendSteps {
    std::function<bool()> mayhaveleft;
    std::function<void()> left;
    std::function<void()> logged;
    std::function<void()> answered;
};

// What a send answers: whether the letter left, and what the seller must be told of it, in the order
// met (a failure; for member mail the "Mail Sent" notice, or in its place the log line that could
// not be written, followed by the notice's words). The send opens no box: the command that started
// it shows `told`.
struct MailSendResult {
    bool sent = false;
    std::vector<Failure> told;
    // Not known to have left, but it may have: member mail whose second post was stopped (its
    // "may have left" could not be recorded) after a first post that eBay's answer did not confirm.
    bool mayhaveleft = false;
};

// One plain-text message to one address: through the mail client's window when showmailclient is
// 1 (xdg-email), else over SMTP from the mail settings, from the seller's address. A failure is
// answered as "Problem Sending MAPI Email"; sent when the message left (the client took it, the
// server took it).
MailSendResult sendmapimail(const QString& address, const QString& subject, const QString& body,
                            const MailSendSteps& steps = {});
// The same with files attached (paths).
MailSendResult sendmapimailwith(const QString& address, const QString& subject, const QString& body,
                                const QStringList& attachments, const MailSendSteps& steps = {});
// The same, the failure put into `told` (the network export's form).
bool sendmapimailwith(const QString& address, const QString& subject, const QString& body,
                      const QStringList& attachments, std::optional<Failure>& told);

// One member mail to the eBay user `otheruserid`: signs in first when no pass value is known, posts
// eBay's member-mail form (every value URL-encoded, the body's line breaks made blanks) at most twice
// until the reply holds the success marker, keeps the request and the reply in \Troubleshooting and
// logs an accepted mail in \Data\emaillog.txt. Sent when eBay accepted it; `told` holds "Error
// Sending Email" (leading to eBay's answer, opened after it), or the "Mail Sent" notice ("Error
// Writing eBay Mail Log" in its place, its words after the log's failure, when the log line could
// not be written: one box). With the variables table's success marker empty no reply
// counts as accepted: the form is posted once and the mail told as not sent, eBay's answer shown.
MailSendResult sendebaymail(const QString& otheruserid, const QString& subject, const QString& body,
                            const MailSendSteps& steps = {});

// The eBay mail log.
QString emaillogpath();
// One line of it: the time, then the recipient and the subject each at the next print column (every
// 14 characters) after the end of the field before, then CR LF.
QString emaillogline(const QDateTime& when, const QString& recipient, const QString& subject);
// Appends a line and makes it durable. Throws TableFileError when it cannot.
void appendemaillog(const QString& line);

// The member-mail form's body: the template with [USERID], [OTHERUSERID], [PASS], [SUBJECT] and
// [BODY] filled in that order, each value URL-encoded (the body as membermailtext made it), so that
// no value can end a field, start another or fill a placeholder that comes after it.
QString membermailform(QString formtemplate, const QString& userid, const QString& otheruserid, const QString& pass,
                       const QString& subject, const QString& preparedbody);
// A letter's text as member mail carries it: each line break a blank, URL-encoded.
QString membermailtext(const QString& body);

} // namespace bm
