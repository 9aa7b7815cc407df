/*
 * Puts a connection check and an error text around the requests made on m_ftp. The plain requests
 * hand a lambda to oneCall; the transfers, the folder query and the listing have steps of their
 * own but keep the same order: connected() first, then the request, then RecordFTPError when it
 * fails. OpenConnection must have succeeded before any of them reaches the server. A transfer
 * reports its progress through FileTransferProgress while it runs.
 */
#include "ftp/cftp.h"

#include <QRegularExpression>

namespace bm {

cFTP::cFTP(QObject* parent)
    : QObject(parent)
{
}

// Reads the failure m_ftp holds at this moment, so it has to run right after the failed request,
// before another one is made. With no server reply, code 5 and message "x" under
// "FtpOpenFile:PutFile" become "FtpOpenFile:PutFile error code: 5 Message: x".
void cFTP::RecordFTPError(const char* api)
{
    const FtpFailure& failure = m_ftp.failure();
    // The server's own refusal ("550 No such file or directory.") is what the seller can act on.
    if (!failure.serverReply.isEmpty()) {
        m_lastError = failure.serverReply;
        return;
    }
    m_lastError = QString::fromLatin1(api) + QStringLiteral(" error code: ") + QString::number(failure.code)
                  + QStringLiteral(" Message: ") + failure.message;
}

bool cFTP::connected(const char* api)
{
    if (m_ftp.isOpen())
        return true;
    // No request was made, so m_ftp.failure() is not asked: it could still describe an earlier
    // one.
    m_lastError = QString::fromLatin1(api) + QStringLiteral(" error code: 0 Message: Not connected to the FTP server.");
    return false;
}

void cFTP::CloseConnection()
{
    m_ftp.close();
}

bool cFTP::OpenConnection(const QString& sServer, const QString& sUser, const QString& sPassword)
{
    // The mode is handed over here and nowhere else, so a switch between active and passive counts
    // from the next OpenConnection.
    if (m_ftp.open(sServer, sUser, sPassword, m_mode))
        return true;
    RecordFTPError("InternetConnect");
    return false;
}

bool cFTP::FTPUploadFile(QString sLocal, QString sRemote)
{
    sLocal = sLocal.trimmed();
    sRemote = sRemote.trimmed();
    if (sLocal.isEmpty() || sRemote.isEmpty())
        return false;
    if (!connected("FtpOpenFile:PutFile"))
        return false;
    const bool sent = m_ftp.put(sLocal, sRemote, [this](qint64 done, qint64 total) {
        Q_EMIT FileTransferProgress(done, total);
    });
    if (!sent)
        RecordFTPError("FtpOpenFile:PutFile");
    return sent;
}

bool cFTP::FTPDownloadFile(QString sLocal, QString sRemote)
{
    sLocal = sLocal.trimmed();
    sRemote = sRemote.trimmed();
    if (sLocal.isEmpty() || sRemote.isEmpty())
        return false;
    if (!connected("FtpOpenFile:GetFile"))
        return false;
    const std::optional<qint64> size = m_ftp.size(sRemote);
    // A file the server does not have is no failure worth a text; an empty one has nothing to fetch.
    if (!size) {
        // When the server did reply, m_lastError keeps whatever an earlier failure put there.
        if (m_ftp.failure().serverReply.isEmpty())
            RecordFTPError("FtpFindFirstFile");
        return false;
    }
    if (*size <= 0)
        return false;
    const bool received = m_ftp.get(sRemote, sLocal, [this](qint64 done, qint64 total) {
        Q_EMIT FileTransferProgress(done, total);
    });
    if (!received)
        RecordFTPError("FtpOpenFile:GetFile");
    return received;
}

bool cFTP::oneCall(const char* api, const std::function<bool()>& call)
{
    if (!connected(api))
        return false;
    // The call runs before oneCall returns, which is what lets the callers' lambdas capture their
    // arguments by reference.
    if (call())
        return true;
    RecordFTPError(api);
    return false;
}

bool cFTP::RenameFTPFile(const QString& sExisting, const QString& sNewName)
{
    return oneCall("RenameFTPFile", [&] { return m_ftp.rename(sExisting, sNewName); });
}

bool cFTP::CreateFTPDirectory(const QString& sDirectory)
{
    return oneCall("CreateFTPDirectory", [&] { return m_ftp.makeDirectory(sDirectory); });
}

bool cFTP::RemoveFTPDirectory(const QString& sDirectory)
{
    return oneCall("RemoveFTPDirectory", [&] { return m_ftp.removeDirectory(sDirectory); });
}

bool cFTP::DeleteFTPFile(const QString& sName)
{
    return oneCall("DeleteFTPFile", [&] { return m_ftp.deleteFile(sName); });
}

QString cFTP::GetFTPDirectory()
{
    if (!connected("FtpGetCurrentDirectory"))
        return QString();
    const std::optional<QString> dir = m_ftp.currentDirectory();
    if (!dir)
        RecordFTPError("FtpGetCurrentDirectory");
    return dir.value_or(QString());
}

bool cFTP::SetFTPDirectory(const QString& sDir)
{
    return oneCall("FtpSetCurrentDirectory", [&] { return m_ftp.changeDirectory(sDir); });
}

bool cFTP::GetDirectoryListing(const QString& sFilter)
{
    // Emptied before the connection check, so that a failed call cannot leave the previous
    // folder's entries in Directory().
    m_directory.clear();
    if (!connected("FtpFindFirstFile"))
        return false;
    const std::optional<QList<FtpEntry>> entries = m_ftp.list();
    if (!entries) {
        RecordFTPError("FtpFindFirstFile");
        return false;
    }
    // "*.*" names every entry, as it does on the seller's own machine, folders without a dot too.
    const QString filter = sFilter.trimmed();
    const bool everything = filter.isEmpty() || filter == QLatin1String("*.*") || filter == QLatin1String("*");
    // The converted pattern is anchored to the whole name: "*.jpg" takes "A.JPG" but not
    // "a.jpg.bak".
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(filter),
                                     QRegularExpression::CaseInsensitiveOption);
    for (const FtpEntry& entry : *entries) {
        if (!everything && !pattern.match(entry.name).hasMatch())
            continue;
        m_directory.append({entry.readOnly, entry.directory, entry.size, entry.modified, entry.name});
    }
    // An empty folder answers false as well, with no text recorded.
    return !m_directory.isEmpty();
}

} // namespace bm
