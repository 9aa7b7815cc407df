#pragma once

#include "support/ftpserver.h"

#include "ftp/ftpsettings.h"

#include <QDir>

namespace bm::test {

// The picture host's settings pointed at the server's folder "pics" as FTP Setup leaves them, with
// a wrong password when one is given. Only for programs that link the picture host.
inline void useFtpHost(const LocalFtpServer& server, const QString& password = QString())
{
    QDir(server.root()).mkpath(QStringLiteral("pics"));
    FtpSettings& s = ftpsettings();
    s.ftphost = server.host();
    s.ftpusername = server.user();
    s.ftppassword = password.isEmpty() ? server.password() : password;
    s.ftpremotedir = QStringLiteral("pics");
    s.ftpsetupdone = true;
}

} // namespace bm::test
