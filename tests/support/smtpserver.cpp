/*
 * Runs the SMTP script over a temporary folder for the object's lifetime; received mail comes back
 * through files there, read afresh on each messages() or raw() call.
 */
#include "support/smtpserver.h"

#include "support/childwait.h"
#include "support/scriptserver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace bm::test {

LocalSmtpServer::LocalSmtpServer()
{
    start({});
}

LocalSmtpServer::LocalSmtpServer(const QString& user, const QString& password)
{
    start({user, password});
}

void LocalSmtpServer::start(const QStringList& login)
{
    m_port = startScriptServer(m_process, QStringLiteral(BM_SMTP_SERVER_SCRIPT),
                               QStringList{m_folder.path(), QStringLiteral("0")} + login, QStringLiteral("SMTP"), m_error);
}

LocalSmtpServer::~LocalSmtpServer()
{
    // The child ends here, before the destruction of m_folder removes the directory it was given.
    killAndWait(m_process);
}

std::vector<QJsonObject> LocalSmtpServer::messages() const
{
    std::vector<QJsonObject> out;
    const QStringList names = QDir(m_folder.path()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(m_folder.path() + QLatin1Char('/') + name);
        // An unopenable file is skipped, while one that is not valid JSON still adds an empty
        // object.
        if (file.open(QIODevice::ReadOnly))
            out.push_back(QJsonDocument::fromJson(file.readAll()).object());
    }
    return out;
}

QByteArray LocalSmtpServer::raw(int n) const
{
    // Pads to four digits, so raw(7) reads 0007.eml.
    QFile file(m_folder.path() + QStringLiteral("/%1.eml").arg(n, 4, 10, QLatin1Char('0')));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace bm::test
