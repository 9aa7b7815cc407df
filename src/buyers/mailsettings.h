#pragma once

#include "core/failure.h"
#include "platform/mail.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace bm {

// The mail server that letters go to when the mail client's window is not shown: \Config\mail.cfg,
// one value a line in a fixed order (server, port, "None", "STARTTLS" or "TLS", user). The password
// is never in the file: it is in the secret store under "smtp-password". The sender's address is
// the seller's own (settings().selleremail).
struct MailSettings {
    QString server;
    int port = 587;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString user;
    bool operator==(const MailSettings&) const = default;
};

QString mailconfigpath();
// The file as it is; the defaults where it is missing, and for each line that is not a value of its
// kind (a port outside 1 to 65535, an unknown security word).
MailSettings readmailsettings();
QByteArray mailconfigbytes(const MailSettings& settings);
MailSettings parsemailconfig(const QByteArray& bytes);
// Writes the file atomically, and the password when one is given (an empty one removes the stored
// one). Answers the box for the seller ("Error Saving Mail Settings") when the file or the secret
// store did not take it; nothing when both did.
std::optional<Failure> savemailsettings(const MailSettings& settings, const std::optional<QString>& password);

// The stored password: empty for none, nothing when the secret store did not answer.
std::optional<QString> smtppassword();

// "None", "STARTTLS", "TLS", as the file and the set-up window write them.
QString securityname(SmtpSecurity security);

} // namespace bm
