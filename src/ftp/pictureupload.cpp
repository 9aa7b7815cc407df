#include "ftp/pictureupload.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "ftp/cftp.h"
#include "ftp/ftpsettings.h"
#include "ftp/ftpsetupform.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "listing/postform.h"
#include "listing/postingdialogs.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"

#include <QFileInfo>
#include <QPixmap>

#include <array>

namespace bm {
namespace pictureupload_detail {

constexpr std::array<int, 5> kPictureRows = {postrow::Image1, postrow::Image1 + 1, postrow::Image1 + 2,
                                             postrow::Image4, postrow::Gallery};

bool posterVisible()
{
    const postform* window = postformloaded();
    return window && window->isVisible();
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
    if (postform* window = postformloaded())
        window->enableediting(on);
}

void ftpError()
{
    dialogs().message(posterftp().GetLastErrorMessage(), QStringLiteral("FTP ERROR"), MsgButtons::OkOnly,
                      MsgIcon::Exclamation);
}

} // namespace pictureupload_detail

namespace pud = pictureupload_detail;

cFTP& posterftp()
{
    static cFTP* ftp = [] {
        auto* client = new cFTP();
        QObject::connect(client, &cFTP::FileTransferProgress, client, [](qint64 current, qint64 total) {
            loadpostform().mFTP_FileTransferProgress(current, total);
        });
        return client;
    }();
    return *ftp;
}

bool ftpconnect()
{
    pud::enablePoster(false);
    pud::showStatus(QStringLiteral("Connecting to FTP Server..."));
    const FtpSettings& s = ftpsettings();
    cFTP& ftp = posterftp();
    if (!ftp.OpenConnection(s.ftphost, s.ftpusername, s.ftppassword)) {
        pud::ftpError();
        pud::enablePoster(true);
        return false;
    }
    ftp.SetTransferBinary();
    postermodel().setStatusText(QStringLiteral("Connected!"));
    const QString dir = ftpremotefolder();
    if (!dir.isEmpty() && !ftp.SetFTPDirectory(dir)) {
        pud::ftpError();
        ftpdisconnect();
        return false;
    }
    return true;
}

void ftpdisconnect()
{
    posterftp().CloseConnection();
    pud::enablePoster(true);
    postermodel().setStatusText(QString());
}

bool uploadpix(const QString& remotefile, const QString& Filename)
{
    if (!QFileInfo(Filename).isFile()) {
        msgbox(QLatin1Char('"') + Filename + QStringLiteral("\" Not Found. Upload Aborted!"));
        return false;
    }
    // A name that would climb out of the remote folder, or whose line break would end the server's
    // command, is not sent.
    if (!remotefile.isEmpty() && !isuploadname(remotefile.trimmed())) {
        msgbox(QLatin1Char('"') + remotefile + QStringLiteral("\" is no file name. Upload Aborted!"));
        return false;
    }
    cFTP& ftp = posterftp();
    ftp.SetTransferBinary();
    bool sent = false;
    if (!remotefile.isEmpty()) {
        pud::showStatus(QStringLiteral("Uploading ") + remotefile);
        doevents();
        sent = ftp.FTPUploadFile(Filename, remotefile);
        if (!sent) {
            pud::ftpError();
            ftpdisconnect();
        } else {
            postermodel().setStatusText(QStringLiteral("Upload Complete"));
            windowstate().status.setText(QString());
        }
    }
    postermodel().progress().setValue(0);
    windowstate().progress.setValue(0);
    return sent;
}

QString choosepicture()
{
    FtpSettings& s = ftpsettings();
    if (!s.ftpsetupdone) {
        showftpsetupform();
        // Without a picture host the pictures go to the upload folder, for this run only.
        if (!ftpsettings().ftpsetupdone)
            s.ftpownclient = 1;
    }
    Settings& settingsNow = settings();
    QString folder = settingsNow.lastpixpath;
    if (folder.isEmpty())
        folder = g().apppath + QStringLiteral("/Post/Pixes/");
    QString chosen;
    for (;;) {
        chosen = dialogs().openFileName(QStringLiteral("Open"), folder,
                                        QStringLiteral("Pictures (*.jpg *.jpeg *.gif *.bmp)"));
        doevents();
        if (chosen.isEmpty())
            return QString();
        settingsNow.lastpixpath = chosen;
        if (showpicture(QPixmap(chosen)))
            break;
        folder = chosen;
    }
    g().dialogcancelled = false;
    doevents();
    const QString fileName = QFileInfo(chosen).fileName();
    const QString uploadName = s.ftpautorename == 1 ? makepixname(fileName) : fileName;
    return uploadName + QLatin1Char('|') + chosen;
}

bool haspixestoupload()
{
    const Grid& grid = postgrid();
    for (int row : pud::kPictureRows) {
        if (!grid.TextMatrix(row, kCodeCol).isEmpty())
            return true;
    }
    return false;
}

void uploadpostpixes()
{
    FtpSettings& s = ftpsettings();
    const bool ownClient = s.ftpownclient != 0;
    if (!haspixestoupload())
        return;
    BusyScope busy;
    if (!ownClient && !ftpconnect()) {
        ftpdisconnect();
        return;
    }
    Grid& grid = postgrid();
    bool handled = false;
    for (int row : pud::kPictureRows) {
        const QString uploadName = grid.TextMatrix(row, kValueCol).trimmed();
        const QString localPath = grid.TextMatrix(row, kCodeCol);
        if (uploadName.isEmpty() || localPath.isEmpty())
            continue;
        const bool done = ownClient ? copytouploadfolder(uploadName, localPath) : uploadpix(uploadName, localPath);
        // A picture that did not arrive stays waiting, to be sent with the next upload.
        if (done)
            grid.setTextMatrix(row, kCodeCol, QString());
        handled = true;
    }
    ftpdisconnect();
    if (handled && hooks().inventory.addtoinventory.filled())
        hooks().inventory.addtoinventory();
}

void uploadpictures(const QList<QPair<QString, QString>>& pictures)
{
    if (pictures.isEmpty())
        return;
    BusyScope busy;
    if (!ftpconnect()) {
        ftpdisconnect();
        return;
    }
    for (const auto& [localPath, uploadName] : pictures) {
        // A failed picture has told its message; the others wait for the seller's next try.
        if (!uploadpix(uploadName, localPath))
            break;
    }
    ftpdisconnect();
}

} // namespace bm
