/*
 * Runs a Python script as a child process and blocks until its first output, which must be the
 * port number; either failure yields 0 and an error text.
 */
#include "support/scriptserver.h"

#include "support/childwait.h"

namespace bm::test {

int startScriptServer(QProcess& process, const QString& script, const QStringList& arguments, const QString& what,
                      QString& error)
{
    // Standard error stays out of the port line and can be quoted whole in the error texts.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    if (!process.waitForStarted(kHangMs) || !process.waitForReadyRead(kHangMs)) {
        error = QStringLiteral("the %1 server did not start: ").arg(what) + process.errorString() + QLatin1Char(' ')
                + QString::fromLocal8Bit(process.readAllStandardError());
        return 0;
    }
    bool ok = false;
    const int port = QString::fromLatin1(process.readLine()).trimmed().toInt(&ok);
    if (!ok || port <= 0) {
        error = QStringLiteral("the %1 server named no port: ").arg(what) + QString::fromLocal8Bit(process.readAllStandardError());
        return 0;
    }
    return port;
}

} // namespace bm::test
