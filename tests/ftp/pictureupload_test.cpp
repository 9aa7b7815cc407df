#include "editors/ui/htmlimport.h"
#include "ftp/cftp.h"
#include "ftp/ftpsettings.h"
#include "ftp/pictureupload.h"
#include "ftp/ui/ftpsetupform.h"

#include "listing/posterwindow.h"
#include "support/ftphost.h"
#include "support/memorysecretstore.h"
#include "support/testenv.h"

#include "core/busyscope.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "listing/postermodel.h"

#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace bm::pictureupload_test {

using listing_test::chooseType;
using listing_test::PosterWindowTest;
using listing_test::readBytes;
using test::ScriptedDialogHost;
using test::TextMatch;

// The poster with a real FTP server as the host and a listing begun.
class PictureUploadTest : public PosterWindowTest
{
protected:
    void SetUp() override
    {
        PosterWindowTest::SetUp();
        ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
        test::useFtpHost(server);
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option1"));
        press("CreateAuction");
    }
    // A picture file of its own bytes under the application's Pixes folder.
    QString picture(const QString& name, Qt::GlobalColor colour)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = g().apppath + QStringLiteral("/Post/Pixes/") + name;
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }
    // The seller's choice of a picture for a picture row: a click on the row, the file chosen, the
    // preview accepted.
    void choose(int row, const QString& path)
    {
        ScriptedDialogHost host;
        host.expectOpenFile(path);
        host.expectDialog(QStringLiteral("showpixform"), [](QDialog& preview) {
            QTest::mouseClick(&test::control<QPushButton>(preview, "Command1"), Qt::LeftButton);
            return preview.result();
        });
        clickCell(row);
        ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0 && grid().isEnabled(); }, 5000));
    }

    test::LocalFtpServer server;
};

TEST_F(PictureUploadTest, ChosenPicturesGoToThePictureHostFromTheToolbarByteForByte)
{
    const QString first = picture(QStringLiteral("Holiday.jpeg"), Qt::red);
    const QString gallery = picture(QStringLiteral("shelf.jpg"), Qt::blue);
    choose(13, first);
    choose(14, gallery);
    EXPECT_EQ(cell(13), QStringLiteral("bmk_1.jpg"));
    EXPECT_EQ(cell(13, 2), first);
    EXPECT_EQ(cell(14), QStringLiteral("bmk_2.jpg"));
    EXPECT_EQ(settings().lastpixpath, gallery);

    std::vector<std::pair<qint64, qint64>> events;
    QObject::connect(&posterftp(), &cFTP::FileTransferProgress, window,
                     [&events](qint64 done, qint64 total) { events.emplace_back(done, total); });
    chooseFromMenu("PostAuction", "Upload Pixes");

    EXPECT_EQ(readBytes(server.root() + QStringLiteral("/pics/bmk_1.jpg")), readBytes(first));
    EXPECT_EQ(readBytes(server.root() + QStringLiteral("/pics/bmk_2.jpg")), readBytes(gallery));
    EXPECT_TRUE(cell(13, 2).isEmpty());
    EXPECT_TRUE(cell(14, 2).isEmpty());
    EXPECT_EQ(cell(13), QStringLiteral("bmk_1.jpg"));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().first, events.back().second);
    EXPECT_TRUE(grid().isEnabled());
    EXPECT_TRUE(button("PostAuction").isEnabled());
    EXPECT_FALSE(isBusy());

    // Nothing waits any more: the seller is told so.
    ScriptedDialogHost host;
    host.expectMessage("Upload Aborted", "There are no Pixes to Upload", MsgResult::Ok);
    chooseFromMenu("PostAuction", "Upload Pixes");
}

TEST_F(PictureUploadTest, APictureThatDidNotArriveKeepsItsPendingPathForTheNextTry)
{
    const QString path = picture(QStringLiteral("a.jpg"), Qt::green);
    postgrid().setTextMatrix(13, 1, QStringLiteral("bmk_7.jpg"));
    postgrid().setTextMatrix(13, 2, path);
    postgrid().setTextMatrix(14, 1, QStringLiteral("bmk_8.jpg"));
    postgrid().setTextMatrix(14, 2, g().apppath + QStringLiteral("/Post/Pixes/gone.jpg"));
    // A row without an upload name is neither sent nor cleared.
    postgrid().setTextMatrix(15, 2, path);

    {
        // The remote folder is gone: the connection fails before anything is sent.
        ftpsettings().ftpremotedir = QStringLiteral("missing");
        ScriptedDialogHost host;
        host.expectMessage("FTP ERROR", test::containing(QStringLiteral("550")), MsgResult::Ok);
        chooseFromMenu("PostAuction", "Upload Pixes");
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(cell(13, 2), path);
        EXPECT_TRUE(grid().isEnabled());
    }
    {
        ftpsettings().ftpremotedir = QStringLiteral("\\");
        ScriptedDialogHost host;
        host.expectMessage(QString(), test::containing(QStringLiteral("gone.jpg\" Not Found. Upload Aborted!")),
                           MsgResult::Ok);
        chooseFromMenu("PostAuction", "Upload Pixes");
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(readBytes(server.root() + QStringLiteral("/bmk_7.jpg")), readBytes(path));
    EXPECT_TRUE(cell(13, 2).isEmpty());
    EXPECT_EQ(cell(14, 2), g().apppath + QStringLiteral("/Post/Pixes/gone.jpg"));
    EXPECT_EQ(cell(15, 2), path);
}

// An upload name that would leave the remote folder or end the server's command with its line
// break reaches no server: the seller is told, its pending path stays, and the good row still goes.
TEST_F(PictureUploadTest, AnUploadNameThatLeavesTheRemoteFolderOrBreaksTheLineIsNotSent)
{
    const QString path = picture(QStringLiteral("c.jpg"), Qt::darkBlue);
    postgrid().setTextMatrix(13, 1, QStringLiteral("../escape.jpg"));
    postgrid().setTextMatrix(13, 2, path);
    postgrid().setTextMatrix(14, 1, QStringLiteral("two\r\nDELE bmk_1.jpg"));
    postgrid().setTextMatrix(14, 2, path);
    postgrid().setTextMatrix(15, 1, QStringLiteral("..\\up.jpg"));
    postgrid().setTextMatrix(15, 2, path);
    postgrid().setTextMatrix(16, 1, QStringLiteral("bmk_4.jpg"));
    postgrid().setTextMatrix(16, 2, path);
    ScriptedDialogHost host;
    host.expectMessage(QString(), test::containing(QStringLiteral("escape.jpg\" is no file name")), MsgResult::Ok);
    host.expectMessage(QString(), test::containing(QStringLiteral("is no file name")), MsgResult::Ok);
    host.expectMessage(QString(), test::containing(QStringLiteral("up.jpg\" is no file name")), MsgResult::Ok);
    chooseFromMenu("PostAuction", "Upload Pixes");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(readBytes(server.root() + QStringLiteral("/pics/bmk_4.jpg")), readBytes(path));
    EXPECT_EQ(test::everythingUnder(server.root()), QStringList({QStringLiteral("pics"), QStringLiteral("pics/bmk_4.jpg")}));
    for (int row : {13, 14, 15})
        EXPECT_EQ(cell(row, 2), path) << row;
    EXPECT_TRUE(cell(16, 2).isEmpty());
}

// The picture host fails as real ones do: the first failure is told in one box and the pictures
// after it are not tried (each would raise a box of its own); every picture keeps its pending path,
// and the host holds no part of the picture that was on its way. With the poster hidden (a batch)
// no box shows at all: the upload answers what went wrong.
TEST_F(PictureUploadTest, AFailingHostIsToldOnceAndLeavesNoPartOfAPictureBehind)
{
    const struct {
        const char* name;
        QStringList failure;
        bool wrongPassword;
        const char* told;
    } cases[] = {
        {"a wrong password", {}, true, "530"},
        {"a full disk", {QStringLiteral("--full-after"), QStringLiteral("65536")}, false, ""},
        {"a dropped connection", {QStringLiteral("--drop-after"), QStringLiteral("65536")}, false, ""},
    };
    const QString big = g().apppath + QStringLiteral("/Post/Pixes/big.jpg");
    listing_test::writeBytes(big, QByteArray(2 * 1024 * 1024, 'p'));
    const QString small = picture(QStringLiteral("small.jpg"), Qt::red);
    for (const auto& c : cases) {
        for (const bool shown : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (shown ? ", poster shown" : ", poster hidden"));
            test::LocalFtpServer host(c.failure);
            ASSERT_TRUE(host.startError().isEmpty()) << host.startError().toStdString();
            QDir(host.root()).mkpath(QStringLiteral("pics"));
            ftpsettings().ftphost = host.host();
            ftpsettings().ftppassword = c.wrongPassword ? QStringLiteral("wrong") : host.password();
            postgrid().setTextMatrix(13, 1, QStringLiteral("bmk_1.jpg"));
            postgrid().setTextMatrix(13, 2, big);
            postgrid().setTextMatrix(14, 1, QStringLiteral("bmk_2.jpg"));
            postgrid().setTextMatrix(14, 2, small);
            window->setVisible(shown);
            QString failure;
            {
                // The upload opens no box: the poster's command shows what it hands back, a batch
                // names the item at its end.
                ScriptedDialogHost dialogs;
                const PictureUpload upload = uploadpostpixes();
                failure = upload.failure;
                ASSERT_EQ(upload.told.size(), 1U);
                EXPECT_EQ(upload.told[0].title, QStringLiteral("FTP ERROR"));
                EXPECT_TRUE(upload.told[0].text.contains(QLatin1String(c.told))) << upload.told[0].text.toStdString();
            }
            EXPECT_TRUE(failure.contains(QLatin1String(c.told))) << failure.toStdString();
            EXPECT_FALSE(failure.isEmpty());
            EXPECT_EQ(cell(13, 2), big);
            EXPECT_EQ(cell(14, 2), small);
            EXPECT_EQ(test::everythingUnder(host.root()), QStringList{QStringLiteral("pics")});
            EXPECT_FALSE(isBusy());
        }
    }
    window->show();
    EXPECT_TRUE(grid().isEnabled());
}

TEST_F(PictureUploadTest, TheSellersOwnClientGetsCopiesInTheUploadFolder)
{
    ftpsettings().ftpownclient = 1;
    const QString path = picture(QStringLiteral("b.jpg"), Qt::yellow);
    postgrid().setTextMatrix(16, 1, QStringLiteral("bmk_3.jpg"));
    postgrid().setTextMatrix(16, 2, path);
    postgrid().setTextMatrix(13, 1, QStringLiteral("../escape.jpg"));
    postgrid().setTextMatrix(13, 2, path);
    ScriptedDialogHost host;
    host.expectMessage("Error Moving Pixes to Upload Folder", test::containing(QStringLiteral("escape")), MsgResult::Ok);
    chooseFromMenu("PostAuction", "Upload Pixes");
    EXPECT_EQ(readBytes(g().apppath + QStringLiteral("/Post/Upload/bmk_3.jpg")), readBytes(path));
    EXPECT_FALSE(QFile::exists(g().apppath + QStringLiteral("/Post/escape.jpg")));
    EXPECT_TRUE(cell(16, 2).isEmpty());
    EXPECT_EQ(cell(13, 2), path);
    EXPECT_TRUE(QDir(server.root() + QStringLiteral("/pics")).isEmpty());
}

TEST_F(PictureUploadTest, AFirstChoiceWithoutSetupOffersItAndCancellingUsesTheUploadFolderForThisRun)
{
    ftpsettings() = FtpSettings();
    const QString path = picture(QStringLiteral("Beach.jpg"), Qt::cyan);
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("ftpsetupform"), [](QDialog& dialog) {
        QTest::mouseClick(&test::control<QPushButton>(dialog, "Command2"), Qt::LeftButton);
        return dialog.result();
    });
    host.expectOpenFile(path);
    host.expectDialog(QStringLiteral("showpixform"), [](QDialog& preview) {
        QTest::mouseClick(&test::control<QPushButton>(preview, "Command1"), Qt::LeftButton);
        return preview.result();
    });
    clickCell(14);
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0 && grid().isEnabled(); }, 5000));
    EXPECT_EQ(cell(14), QStringLiteral("bmk_1.jpg"));
    EXPECT_EQ(ftpsettings().ftpownclient, 1);
    EXPECT_FALSE(QFile::exists(ftpconfigpath())) << "own-client mode is for this run only";
}

// An imported HTML description's pictures go to the picture host under the poster's generated
// names, byte for byte, with the page pointing at them; a name that climbs out of the page's folder
// is sent under its last part, and nothing arrives outside the remote folder.
TEST_F(PictureUploadTest, AnImportedDescriptionsPicturesReachThePictureHostByteForByte)
{
    QTemporaryDir dir;
    const QString site = dir.path() + QStringLiteral("/site");
    QDir().mkpath(site + QStringLiteral("/images"));
    QDir().mkpath(dir.path() + QStringLiteral("/shared"));
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    ASSERT_TRUE(image.save(site + QStringLiteral("/images/lamp.jpg"), "JPG"));
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(dir.path() + QStringLiteral("/shared/base.gif"), "BMP"));
    listing_test::writeBytes(site + QStringLiteral("/page.html"),
                             "<html><body><img src=\"images/lamp.jpg\"><img src=\"..\\shared\\base.gif\">"
                             "<img src=\"gone.jpg\"></body></html>");
    const QString imageHost = QStringLiteral("http://pics.example.net/");
    postgrid().setTextMatrix(postrow::ImageHostUrl, kValueCol, imageHost);

    ScriptedDialogHost host;
    host.expectMessage("Pictures Not Found", test::containing(QStringLiteral("gone.jpg")), MsgResult::Ok);
    host.expectMessage("Confirm Upload Pixes", "Upload Pixes ?", MsgResult::Yes);
    const QString text = harvesthtmlpixes(site + QStringLiteral("/page.html"));
    EXPECT_EQ(host.pending(), 0);

    EXPECT_TRUE(text.contains(imageHost + QStringLiteral("bmk_1.jpg"))) << text.toStdString();
    EXPECT_TRUE(text.contains(imageHost + QStringLiteral("bmk_2.gif"))) << text.toStdString();
    EXPECT_EQ(readBytes(server.root() + QStringLiteral("/pics/bmk_1.jpg")),
              readBytes(site + QStringLiteral("/images/lamp.jpg")));
    EXPECT_EQ(readBytes(server.root() + QStringLiteral("/pics/bmk_2.gif")),
              readBytes(dir.path() + QStringLiteral("/shared/base.gif")));
    EXPECT_EQ(QDir(server.root() + QStringLiteral("/pics")).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(server.root()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(grid().isEnabled());
    EXPECT_FALSE(isBusy());

    // With the seller's own FTP program the same page's pictures are copied into the upload folder,
    // by the one copy the poster's pictures use, under their own names.
    ftpsettings().ftpownclient = 1;
    ftpsettings().ftpautorename = 0;
    host.expectMessage("Pictures Not Found", TextMatch(), MsgResult::Ok);
    host.expectMessage("Files Moved", "2 Files Moved to Upload Folder", MsgResult::Ok);
    harvesthtmlpixes(site + QStringLiteral("/page.html"));
    EXPECT_EQ(readBytes(g().apppath + QStringLiteral("/Post/Upload/lamp.jpg")),
              readBytes(site + QStringLiteral("/images/lamp.jpg")));
    EXPECT_EQ(readBytes(g().apppath + QStringLiteral("/Post/Upload/base.gif")),
              readBytes(dir.path() + QStringLiteral("/shared/base.gif")));
    EXPECT_EQ(QDir(server.root() + QStringLiteral("/pics")).entryList(QDir::Files).size(), 2);
}

// The picture host's password lives in the secret store only: after the settings are saved, a
// picture sent and a refused connection, no file the program wrote holds it.
TEST_F(PictureUploadTest, ThePasswordIsInNoFileAfterSavingSendingAndARefusal)
{
    std::vector<Failure> told;
    ASSERT_TRUE(saveftpconfig(told));
    EXPECT_TRUE(told.empty());
    const QString path = picture(QStringLiteral("d.jpg"), Qt::gray);
    postgrid().setTextMatrix(13, 1, QStringLiteral("bmk_5.jpg"));
    postgrid().setTextMatrix(13, 2, path);
    chooseFromMenu("PostAuction", "Upload Pixes");
    EXPECT_EQ(readBytes(server.root() + QStringLiteral("/pics/bmk_5.jpg")), readBytes(path));
    {
        ftpsettings().ftpusername = QStringLiteral("nobody");
        postgrid().setTextMatrix(14, 1, QStringLiteral("bmk_6.jpg"));
        postgrid().setTextMatrix(14, 2, path);
        ScriptedDialogHost host;
        host.expectMessage("FTP ERROR", TextMatch(), MsgResult::Ok);
        chooseFromMenu("PostAuction", "Upload Pixes");
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(test::memorySecrets().read(QStringLiteral("ftp-password")), server.password());
    const QByteArray secret = server.password().toUtf8();
    for (const QString& folder : {g().apppath, test::dataHome()}) {
        for (const QString& name : test::everythingUnder(folder)) {
            const QString file = folder + QLatin1Char('/') + name;
            if (QFileInfo(file).isFile()) {
                EXPECT_FALSE(readBytes(file).contains(secret)) << file.toStdString();
            }
        }
    }
}

} // namespace bm::pictureupload_test
