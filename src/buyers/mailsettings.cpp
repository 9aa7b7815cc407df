/*
 * Turns the mail server's settings into a four-line text file and back, and keeps the password
 * apart from it in the secret store. mailconfigbytes and parsemailconfig must agree on the order
 * of the lines and on the words of securityname. Reading is lenient and falls back to defaults,
 * while saving reports what failed, writing the file first and the password second.
 */
#include "buyers/mailsettings.h"

#include "core/globals.h"
#include "platform/secrets.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QRegularExpression>

namespace bm {
namespace mailsettings_detail {

const QString kPasswordSecret = QStringLiteral("smtp-password");

} // namespace mailsettings_detail

namespace msd = mailsettings_detail;

QString mailconfigpath()
{
    return g().apppath + QStringLiteral("/Config/mail.cfg");
}

// parsemailconfig compares against these same words, so changing one makes files already written
// fall back to the default security. The empty string is reached only by a value outside the
// three.
QString securityname(SmtpSecurity security)
{
    switch (security) {
    case SmtpSecurity::None:
        return QStringLiteral("None");
    case SmtpSecurity::StartTls:
        return QStringLiteral("STARTTLS");
    case SmtpSecurity::Tls:
        return QStringLiteral("TLS");
    }
    return QString();
}

QByteArray mailconfigbytes(const MailSettings& settings)
{
    // One line each: a line break typed into a box cannot move a value onto the next line.
    const auto line = [](QString text) { return text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')); };
    return (QStringList{line(settings.server), QString::number(settings.port), securityname(settings.security),
                        line(settings.user)}
                .join(QLatin1String("\r\n"))
            + QStringLiteral("\r\n"))
        .toUtf8();
}

MailSettings parsemailconfig(const QByteArray& bytes)
{
    // CR LF comes first among the choices: if a lone CR were tried before it, each CR LF would
    // count as two breaks, and the empty line between would shift the later values.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
    const QStringList lines = decodeUtf8OrWindows1252(bytes).split(lineEnd);
    MailSettings s;
    // value() gives an empty string past the end of the list, so a file with too few lines needs
    // no check of its own.
    s.server = lines.value(0).trimmed();
    if (const std::optional<DecimalNumber> port = wholeDecimal(lines.value(1), NumberRule::Plain)) {
        const std::optional<std::int64_t> whole = port->exactWhole();
        // The default stays unless the number fits: "25" is taken, while "0" and "70000" leave
        // 587.
        if (whole && *whole >= 1 && *whole <= 65535)
            s.port = static_cast<int>(*whole);
    }
    for (const SmtpSecurity security : {SmtpSecurity::None, SmtpSecurity::StartTls, SmtpSecurity::Tls}) {
        if (lines.value(2).trimmed().compare(securityname(security), Qt::CaseInsensitive) == 0)
            s.security = security;
    }
    s.user = lines.value(3).trimmed();
    return s;
}

MailSettings readmailsettings()
{
    QFile file(mailconfigpath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return MailSettings();
    return parsemailconfig(file.readAll());
}

std::optional<Failure> savemailsettings(const MailSettings& settings, const std::optional<QString>& password)
{
    try {
        writeFileAtomically(mailconfigpath(), mailconfigbytes(settings));
    } catch (const TableFileError& e) {
        return Failure::inFailureBox(75, e.message(), QStringLiteral("Error Saving Mail Settings"));
    }
    // No password given means the stored one stays as it is, unlike an empty one, which asks for
    // its removal. A file that could not be written has returned already, leaving the secret store
    // untouched.
    if (!password)
        return std::nullopt;
    SecretStore& store = secrets();
    bool stored = true;
    if (password->isEmpty()) {
        // With no value stored there is nothing to remove, and the save counts as done.
        if (store.lookup(msd::kPasswordSecret).found == SecretStore::Found::Value)
            stored = store.remove(msd::kPasswordSecret);
    } else {
        stored = store.write(msd::kPasswordSecret, *password);
    }
    // The file has been written by now and keeps the new settings even when this failure is
    // answered.
    if (!stored)
        return Failure::inFailureBox(75, QStringLiteral("The secret store did not take the mail server's password."),
                                     QStringLiteral("Error Saving Mail Settings"));
    return std::nullopt;
}

std::optional<QString> smtppassword()
{
    const SecretStore::Lookup found = secrets().lookup(msd::kPasswordSecret);
    // Kept apart from an empty password so that smtpaccount can refuse to send when the store is
    // silent.
    if (found.found == SecretStore::Found::NoAnswer)
        return std::nullopt;
    return found.value;
}

} // namespace bm
