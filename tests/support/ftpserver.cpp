#include "support/ftpserver.h"

namespace bm::test {

LocalFtpServer::LocalFtpServer(const QStringList& failure)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(BM_FTP_SERVER_SCRIPT), m_root.path(),
                                                                    user(), password(), QStringLiteral("0")}
                                                            + failure);
    // The server prints its port once it listens; it says nothing else first.
    if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(20000)) {
        m_error = QStringLiteral("the FTP server did not start: ") + m_process.errorString() + QLatin1Char(' ')
                  + QString::fromLocal8Bit(m_process.readAllStandardError());
        return;
    }
    bool ok = false;
    m_port = QString::fromLatin1(m_process.readLine()).trimmed().toInt(&ok);
    if (!ok || m_port <= 0)
        m_error = QStringLiteral("the FTP server named no port: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
}

LocalFtpServer::~LocalFtpServer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace bm::test
