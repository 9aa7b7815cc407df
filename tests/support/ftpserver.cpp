/*
 * Runs the FTP server script as a child process for the object's lifetime; a failed start shows
 * only through startError(), so check that first.
 */
#include "support/ftpserver.h"

#include "support/childwait.h"
#include "support/scriptserver.h"

namespace bm::test {

LocalFtpServer::LocalFtpServer(const QStringList& failure)
{
    m_port = startScriptServer(m_process, QStringLiteral(BM_FTP_SERVER_SCRIPT),
                               QStringList{m_root.path(), user(), password(), QStringLiteral("0")} + failure,
                               QStringLiteral("FTP"), m_error);
}

LocalFtpServer::~LocalFtpServer()
{
    killAndWait(m_process);
}

} // namespace bm::test
