#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace bm::test {

// A real FTP server (scripts/ftpserver.py over pyftpdlib) on a free loopback port, serving a
// temporary folder of its own to one user; it ends with the object. The system's python3 is the
// one with pyftpdlib installed by scripts/setup. `failure` is one of the script's switches with its
// value ("--full-after", "65536"), for a host that fails as real ones do; none for a sound host.
class LocalFtpServer
{
public:
    explicit LocalFtpServer(const QStringList& failure = {});
    ~LocalFtpServer();
    LocalFtpServer(const LocalFtpServer&) = delete;
    LocalFtpServer& operator=(const LocalFtpServer&) = delete;

    // Empty when the server started; else what went wrong (the test fails with it).
    const QString& startError() const { return m_error; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString user() const { return QStringLiteral("seller"); }
    QString password() const { return QStringLiteral("pix-host-pw"); }
    // The served folder, as the server's "/".
    QString root() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

} // namespace bm::test
