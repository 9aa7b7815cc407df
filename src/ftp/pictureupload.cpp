#include "ftp/pictureupload.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "ftp/cftp.h"
#include "ftp/ftpsettings.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"

#include <QFileInfo>
#include <QPixmap>

namespace bm {
namespace pictureupload_detail {

bool posterVisible()
{
    return postermodel().shown();
}

// A step's text: in the poster's status panel while the seller sees the poster, else in the main
// window's status line (a batch run).
void showStatus(const QString& text)
{
    if (posterVisible())
        postermodel().setStatusText(text);
    else
        windowstate().status.setText(text);
}

void enablePoster(bool on)
{
    postermodel().enableEditing(on);
}

// The FTP client's last failure, in a box when `tell`; its text either way.
QString ftpError(bool tell)
{
    const QString text = posterftp().GetLastErrorMessage();
    if (tell)
        dialogs().message(text, QStringLiteral("FTP ERROR"), MsgButtons::OkOnly, MsgIcon::Exclamation);
    return text;
}

// A picture refused before it is sent, in a box when `tell`; its text either way.
QString refused(const QString& text, bool tell)
{
    if (tell)
        msgbox(text);
    return text;
}

} // namespace pictureupload_detail

namespace pud = pictureupload_detail;

cFTP& posterftp()
{
    static cFTP* ftp = [] {
        auto* client = new cFTP();
        QObject::connect(client, &cFTP::FileTransferProgress, client, [](qint64 current, qint64 total) {
            // Loading the poster here would make its window in the middle of a batch's run.
            mFTP_FileTransferProgress(current, total);
        });
        return client;
    }();
    return *ftp;
}

QString ftpconnect(bool tell)
{
    pud::enablePoster(false);
    pud::showStatus(QStringLiteral("Connecting to FTP Server..."));
    const FtpSettings& s = ftpsettings();
    cFTP& ftp = posterftp();
    if (!ftp.OpenConnection(s.ftphost, s.ftpusername, s.ftppassword)) {
        const QString failure = pud::ftpError(tell);
        pud::enablePoster(true);
        return failure;
    }
    ftp.SetTransferBinary();
    postermodel().setStatusText(QStringLiteral("Connected!"));
    const QString dir = ftpremotefolder();
    if (!dir.isEmpty() && !ftp.SetFTPDirectory(dir)) {
        const QString failure = pud::ftpError(tell);
        ftpdisconnect();
        return failure;
    }
    return QString();
}

void ftpdisconnect()
{
    posterftp().CloseConnection();
    pud::enablePoster(true);
    postermodel().setStatusText(QString());
}

QString uploadpix(const QString& remotefile, const QString& Filename, bool tell)
{
    if (!QFileInfo(Filename).isFile())
        return pud::refused(QLatin1Char('"') + Filename + QStringLiteral("\" Not Found. Upload Aborted!"), tell);
    // A name that would climb out of the remote folder, or whose line break would end the server's
    // command, is not sent.
    if (!remotefile.isEmpty() && !isuploadname(remotefile.trimmed()))
        return pud::refused(QLatin1Char('"') + remotefile + QStringLiteral("\" is no file name. Upload Aborted!"),
                            tell);
    cFTP& ftp = posterftp();
    ftp.SetTransferBinary();
    QString failure;
    if (!remotefile.isEmpty()) {
        pud::showStatus(QStringLiteral("Uploading ") + remotefile);
        doevents();
        if (!ftp.FTPUploadFile(Filename, remotefile)) {
            failure = pud::ftpError(tell);
            ftpdisconnect();
        } else {
            postermodel().setStatusText(QStringLiteral("Upload Complete"));
            windowstate().status.setText(QString());
        }
    }
    postermodel().progress().setValue(0);
    windowstate().progress.setValue(0);
    return failure;
}

bool haspixestoupload()
{
    const Grid& grid = postgrid();
    for (int row : postrow::Pictures) {
        if (!grid.TextMatrix(row, kCodeCol).isEmpty())
            return true;
    }
    return false;
}

QString uploadpostpixes()
{
    FtpSettings& s = ftpsettings();
    const bool ownClient = s.ftpownclient != 0;
    if (!haspixestoupload())
        return QString();
    // A batch runs with the poster hidden: a box for each failure would halt it.
    const bool tell = pud::posterVisible();
    BusyScope busy;
    QString failure;
    if (!ownClient) {
        failure = ftpconnect(tell);
        if (!failure.isEmpty()) {
            ftpdisconnect();
            return failure;
        }
    }
    Grid& grid = postgrid();
    bool handled = false;
    for (int row : postrow::Pictures) {
        const QString uploadName = grid.TextMatrix(row, kValueCol).trimmed();
        const QString localPath = grid.TextMatrix(row, kCodeCol);
        if (uploadName.isEmpty() || localPath.isEmpty())
            continue;
        const QString why =
            ownClient ? copyintouploadfolder(uploadName, localPath, tell) : uploadpix(uploadName, localPath, tell);
        // A picture that did not arrive stays waiting, to be sent with the next upload.
        if (why.isEmpty())
            grid.setTextMatrix(row, kCodeCol, QString());
        else if (failure.isEmpty())
            failure = why;
        handled = true;
        // A transfer that failed closed the connection: the pictures after it wait for the next
        // upload instead of each failing again with a box of its own.
        if (!ownClient && !posterftp().IsConnected())
            break;
    }
    ftpdisconnect();
    if (handled)
        hooks().inventory.addtoinventory();
    return failure;
}

void uploadpictures(const QList<QPair<QString, QString>>& pictures)
{
    if (pictures.isEmpty())
        return;
    BusyScope busy;
    if (!ftpconnect(true).isEmpty()) {
        ftpdisconnect();
        return;
    }
    for (const auto& [localPath, uploadName] : pictures) {
        // A failed picture has told its message; the others wait for the seller's next try.
        if (!uploadpix(uploadName, localPath, true).isEmpty())
            break;
    }
    ftpdisconnect();
}

} // namespace bm
