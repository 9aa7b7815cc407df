/*
 * Edits the shared FTP settings in a modal window and turns a picked picture into the text that
 * names its upload. The constructor copies the settings into the controls. The connection test
 * works from the controls alone and stores nothing, while Apply checks them, writes them back and
 * marks the setup as done. choosepicture opens the window when that mark is missing, and
 * afterwards reads the rename setting that Apply may just have changed.
 */
#include "ftp/ui/ftpsetupform.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
#include "ftp/cftp.h"
#include "ftp/ftpsettings.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "listing/ui/postingdialogs.h"

#include <QFileInfo>
#include <QPixmap>

#include <limits>

namespace bm {

ftpsetupform::ftpsetupform(QWidget* parent)
    : QDialog(parent)
    , mFTP(new cFTP(this))
{
    setupUi(this);
    const FtpSettings& s = ftpsettings();
    Text1->setText(s.ftphost);
    Text2->setText(s.ftpusername);
    Text3->setText(s.ftppassword);
    Combo1->addItem(QStringLiteral("\\"));
    Combo1->setEditText(s.ftpremotedir);
    Check1->setChecked(s.ftpautorename != 0);
    Check2->setChecked(s.ftpownclient != 0);
    Text4->setText(QString::number(s.maxpixnumber));
    connect(Command1, &QPushButton::clicked, this, &ftpsetupform::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &ftpsetupform::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

ftpsetupform::~ftpsetupform() = default;

void ftpsetupform::Command1_Click()
{
    BusyScope busy(BusyScope::Commands::Keep);
    // The buttons stay off until the test ends, so a click handled meanwhile cannot start a second
    // test or close the window.
    for (QPushButton* button : {Command1, Command2, Command3})
        button->setEnabled(false);
    Label5->setText(QStringLiteral("Connecting"));
    Label5->setVisible(true);
    doevents();
    const auto ftpError = [this] {
        dialogs().message(mFTP->GetLastErrorMessage(), QStringLiteral("FTP ERROR"), MsgButtons::OkOnly,
                          MsgIcon::Exclamation);
    };
    if (mFTP->OpenConnection(Text1->text(), Text2->text(), Text3->text())) {
        Label5->setText(QStringLiteral("Connected!"));
        // One entry means only the constructor's backslash is there; once folders have been added,
        // later tests do not fetch them again.
        if (Combo1->count() < 2) {
            const QString typed = Combo1->currentText();
            // The login folder's own folders, for the seller to pick the one the pictures go to.
            mFTP->GetDirectoryListing(QStringLiteral("*.*"));
            for (const cDirItem& item : mFTP->Directory()) {
                if (item.Directory)
                    Combo1->addItem(item.Filename);
            }
            Combo1->setEditText(typed);
        }
        QString dir = Combo1->currentText().trimmed();
        // A lone backslash stands for the login folder, so like an empty text it asks for no
        // directory change.
        if (dir == QLatin1String("\\"))
            dir.clear();
        if (!dir.isEmpty()) {
            if (mFTP->SetFTPDirectory(dir))
                Label5->setText(QStringLiteral("Connected! Successful Directory Change"));
            else
                ftpError();
        }
    } else {
        ftpError();
    }
    for (QPushButton* button : {Command1, Command2, Command3})
        button->setEnabled(true);
    mFTP->CloseConnection();
}

void ftpsetupform::Command3_Click()
{
    // Checked before anything is stored, so a refusal leaves the settings as they were and the
    // window open.
    const std::optional<long long> max = leadingwholenumber(Text4->text());
    // The number is kept in 16 bits; a larger or negative one would wrap into nonsense.
    if (max && (*max < 0 || *max > std::numeric_limits<std::int16_t>::max())) {
        dialogs().message(QStringLiteral("Please Enter a Max Pix Number from 1 to 32767"),
                          QStringLiteral("Max Pix Number"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        Text4->setFocus();
        return;
    }
    FtpSettings& s = ftpsettings();
    // Must run before the stored password is overwritten below, or the two would always be equal.
    if (s.ftppassword != Text3->text())
        s.ftppasswordunknown = false;
    s.ftphost = Text1->text();
    s.ftpusername = Text2->text();
    s.ftppassword = Text3->text();
    s.ftpremotedir = Combo1->currentText();
    s.ftpautorename = Check1->isChecked() ? 1 : 0;
    s.ftpownclient = Check2->isChecked() ? 1 : 0;
    // An empty password counts as missing only when it is not flagged as unknown.
    if (s.ftphost.isEmpty() || s.ftpusername.isEmpty() || (s.ftppassword.isEmpty() && !s.ftppasswordunknown)) {
        s.ftpownclient = 1;
        Check2->setChecked(true);
    }
    // Reads the box rather than the setting, so it also covers the tick forced just above.
    if (Check2->isChecked()) {
        Check1->setChecked(true);
        s.ftpautorename = 1;
    }
    // Text without a leading number, or 0, gives 500, while 250 stays 250; the range check above
    // makes the cast lossless.
    s.maxpixnumber = max.value_or(0) == 0 ? 500 : static_cast<int>(*max);
    s.ftpsetupdone = true;
    std::vector<Failure> told;
    saveftpconfig(told);
    showFailures(told);
    accept();
}

void showftpsetupform()
{
    ftpsetupform dialog;
    dialogs().exec(dialog);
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
    // Repeats until a picture is accepted in the preview; only cancelling the file dialog leaves
    // with an empty result.
    for (;;) {
        chosen = dialogs().openFileName(QStringLiteral("Open"), folder,
                                        QStringLiteral("Pictures (*.jpg *.jpeg *.gif *.bmp)"));
        doevents();
        if (chosen.isEmpty())
            return QString();
        // Stored before the preview, so even a declined picture is where the next call starts.
        settingsNow.lastpixpath = chosen;
        if (showpicture(QPixmap(chosen)))
            break;
        folder = chosen;
    }
    g().dialogcancelled = false;
    doevents();
    const QString fileName = QFileInfo(chosen).fileName();
    const QString uploadName = s.ftpautorename == 1 ? makepixname(fileName) : fileName;
    // With renaming off, C:/pics/cat.jpg gives "cat.jpg|C:/pics/cat.jpg".
    return uploadName + QLatin1Char('|') + chosen;
}

} // namespace bm
