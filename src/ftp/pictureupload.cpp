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

// The FTP client's last failure.
Failure ftpError()
{
    return Failure::inMessageBox(posterftp().GetLastErrorMessage(), QStringLiteral("FTP ERROR"), MsgIcon::Exclamation);
}

// A picture refused before it is sent: its text alone, under no title.
Failure refused(const QString& text)
{
    return Failure::inMessageBox(text, QString(), MsgIcon::None);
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

std::optional<Failure> ftpconnect()
{
    pud::enablePoster(false);
    pud::showStatus(QStringLiteral("Connecting to FTP Server..."));
    const FtpSettings& s = ftpsettings();
    cFTP& ftp = posterftp();
    if (!ftp.OpenConnection(s.ftphost, s.ftpusername, s.ftppassword)) {
        const Failure failure = pud::ftpError();
        pud::enablePoster(true);
        return failure;
    }
    ftp.SetTransferBinary();
    postermodel().setStatusText(QStringLiteral("Connected!"));
    const QString dir = ftpremotefolder();
    if (!dir.isEmpty() && !ftp.SetFTPDirectory(dir)) {
        const Failure failure = pud::ftpError();
        ftpdisconnect();
        return failure;
    }
    return std::nullopt;
}

void ftpdisconnect()
{
    posterftp().CloseConnection();
    pud::enablePoster(true);
    postermodel().setStatusText(QString());
}

std::optional<Failure> uploadpix(const QString& remotefile, const QString& Filename)
{
    if (!QFileInfo(Filename).isFile())
        return pud::refused(QLatin1Char('"') + Filename + QStringLiteral("\" Not Found. Upload Aborted!"));
    // A name that would climb out of the remote folder, or whose line break would end the server's
    // command, is not sent.
    if (!remotefile.isEmpty() && !isuploadname(remotefile.trimmed()))
        return pud::refused(QLatin1Char('"') + remotefile + QStringLiteral("\" is no file name. Upload Aborted!"));
    cFTP& ftp = posterftp();
    ftp.SetTransferBinary();
    std::optional<Failure> failure;
    if (!remotefile.isEmpty()) {
        pud::showStatus(QStringLiteral("Uploading ") + remotefile);
        doevents();
        if (!ftp.FTPUploadFile(Filename, remotefile)) {
            failure = pud::ftpError();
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

std::vector<Failure> PictureUpload::all() const
{
    std::vector<Failure> out = told;
    if (inventory)
        out.push_back(*inventory);
    return out;
}

PictureUpload uploadpostpixes()
{
    FtpSettings& s = ftpsettings();
    const bool ownClient = s.ftpownclient != 0;
    PictureUpload upload;
    if (!haspixestoupload())
        return upload;
    BusyScope busy;
    const auto failed = [&upload](const Failure& why) {
        if (upload.failure.isEmpty())
            upload.failure = why.shownText();
        upload.told.push_back(why);
    };
    if (!ownClient) {
        if (const std::optional<Failure> refused = ftpconnect()) {
            failed(*refused);
            ftpdisconnect();
            return upload;
        }
    }
    Grid& grid = postgrid();
    bool changed = false;
    for (int row : postrow::Pictures) {
        const QString uploadName = grid.TextMatrix(row, kValueCol).trimmed();
        const QString localPath = grid.TextMatrix(row, kCodeCol);
        if (uploadName.isEmpty() || localPath.isEmpty())
            continue;
        bool folderrefused = false;
        const std::optional<Failure> why =
            ownClient ? copyintouploadfolder(uploadName, localPath, &folderrefused) : uploadpix(uploadName, localPath);
        // A picture that did not arrive stays waiting, to be sent with the next upload.
        if (!why) {
            grid.setTextMatrix(row, kCodeCol, QString());
            changed = true;
        } else {
            failed(*why);
        }
        // A transfer that failed closed the connection, and an upload folder that refused a copy
        // refuses the next one: the pictures after it wait for the next upload instead of each
        // failing again with a box of its own.
        if (ownClient ? folderrefused : !posterftp().IsConnected())
            break;
    }
    ftpdisconnect();
    // The listing's rows changed: the inventory item that holds it takes them too (nothing to take
    // when no picture arrived, and a disk that refused the pictures would refuse it again).
    if (changed)
        upload.inventory = hooks().inventory.addtoinventory();
    return upload;
}

std::optional<Failure> uploadpictures(const QList<QPair<QString, QString>>& pictures)
{
    if (pictures.isEmpty())
        return std::nullopt;
    BusyScope busy;
    std::optional<Failure> failure = ftpconnect();
    if (failure) {
        ftpdisconnect();
        return failure;
    }
    for (const auto& [localPath, uploadName] : pictures) {
        // The first failed picture is the run's failure; the others wait for the seller's next try.
        failure = uploadpix(uploadName, localPath);
        if (failure)
            break;
    }
    ftpdisconnect();
    return failure;
}

} // namespace bm
