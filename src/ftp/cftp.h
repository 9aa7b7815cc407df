#pragma once

#include "platform/ftp.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace bm {

// One entry of the last directory listing.
struct cDirItem {
    bool ReadOnly = false;
    bool Directory = false;
    qint64 FileSize = 0;
    QDateTime LastWriteTime;
    QString Filename;
};
using cDirList = QList<cDirItem>;

// The program's FTP client: one connection at a time to the picture host, the last failure's text
// for the seller, and the progress of a transfer as an event. The poster's picture upload and the
// FTP Setup window's connection test each own one. Every call answers whether it worked; a failure
// leaves its text in GetLastErrorMessage (which the next failure replaces, and a success keeps).
class cFTP : public QObject
{
    Q_OBJECT

public:
    explicit cFTP(QObject* parent = nullptr);

    const cDirList& Directory() const { return m_directory; }
    QString GetLastErrorMessage() const { return m_lastError; }
    void CloseConnection();
    bool OpenConnection(const QString& sServer, const QString& sUser, const QString& sPassword);
    bool IsConnected() const { return m_ftp.isOpen(); }
    // Blanks around either name are dropped; either one empty answers false and records nothing.
    bool FTPUploadFile(QString sLocal, QString sRemote);
    bool FTPDownloadFile(QString sLocal, QString sRemote);
    bool RenameFTPFile(const QString& sExisting, const QString& sNewName);
    bool CreateFTPDirectory(const QString& sDirectory);
    bool RemoveFTPDirectory(const QString& sDirectory);
    bool DeleteFTPFile(const QString& sName);
    QString GetFTPDirectory();
    bool SetFTPDirectory(const QString& sDir);
    // The listing of the current folder into Directory(), filtered by a wildcard pattern ("*.*" is
    // everything); false when nothing matched or the listing failed (then Directory() is empty).
    bool GetDirectoryListing(const QString& sFilter);
    // Every transfer is binary: pictures must arrive byte for byte. Kept for the callers' sake.
    void SetTransferBinary() {}
    void SetModeActive() { m_mode = FtpConnection::Mode::Active; }
    void SetModePassive() { m_mode = FtpConnection::Mode::Passive; }

Q_SIGNALS:
    void FileTransferProgress(qint64 lCurrentBytes, qint64 lTotalBytes);

private:
    bool connected(const char* api);
    // One request on the connection: false with its failure recorded under `api`.
    bool oneCall(const char* api, const std::function<bool()>& call);
    void RecordFTPError(const char* api);

    FtpConnection m_ftp;
    // Active mode from the start, as the picture hosts the program was made for expect it.
    FtpConnection::Mode m_mode = FtpConnection::Mode::Active;
    cDirList m_directory;
    QString m_lastError;
};

} // namespace bm
