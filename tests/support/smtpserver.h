#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace bm::test {

// A real SMTP server (scripts/smtpserver.py over aiosmtpd) on a free loopback port, keeping each
// message it takes in a temporary folder of its own; it ends with the object. With a user and a
// password it takes mail only after that login. What it received is read back as a mail reader
// reads it (Python's email package): envelope, decoded headers, text and attachments.
class LocalSmtpServer
{
public:
    LocalSmtpServer();
    LocalSmtpServer(const QString& user, const QString& password);
    ~LocalSmtpServer();
    LocalSmtpServer(const LocalSmtpServer&) = delete;
    LocalSmtpServer& operator=(const LocalSmtpServer&) = delete;

    // Empty when the server started; else what went wrong (the test fails with it).
    const QString& startError() const { return m_error; }
    int port() const { return m_port; }
    QString folder() const { return m_folder.path(); }

    // The messages taken so far, oldest first: "mail_from", "rcpt_tos", "from", "to", "subject",
    // "date", "message_id", "body", "attachments" (each "name" and base64 "content").
    std::vector<QJsonObject> messages() const;
    // The bytes of the n-th message (from 1) as they arrived.
    QByteArray raw(int n) const;

private:
    void start(const QStringList& login);

    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

} // namespace bm::test
