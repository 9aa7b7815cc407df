#include "listing/listingkit.h"
#include "support/controls.h"
#include "support/ftphost.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include "editors/ui/biginputform.h"
#include "editors/htmlharvest.h"
#include "editors/ui/htmlimport.h"
#include "ftp/ftpsettings.h"
#include "listing/postertable.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace bm::htmlharvest_test {

using test::containing;
using test::ScriptedDialogHost;
using test::TextMatch;

const QString kSite = QStringLiteral(BM_TEST_DATA "/site");
const QString kHost = QStringLiteral("http://pics.example.net/lamp/");

class HtmlHarvest : public listing_test::ListingTest
{
protected:
    void SetUp() override
    {
        ListingTest::SetUp();
        initpostgrid();
        postgrid().setTextMatrix(postrow::ImageHostUrl, 1, kHost);
        // The seller's own FTP program, pictures under their own names: the import copies them into
        // the upload folder.
        ftpsettings().ftpownclient = 1;
        ftpsettings().ftpautorename = 0;
    }
    QByteArray uploaded(const QString& name)
    {
        QFile file(appFile(QStringLiteral("Post/Upload/") + name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    QStringList uploadFolder() { return test::everythingUnder(appFile(QStringLiteral("Post/Upload"))); }
};

TEST(PictureNames, CountByTheEndingOfTheName)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"photo.jpg", true}, {"PHOTO.JPEG", true},     {" back.Gif ", true},  {"scan.bmp", true}, {"bell.wav", true},
        {"logo.png", false}, {"photo.jpg.exe", false}, {"notes.jpgs", false}, {"jpg", false},     {"", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ispixfile(QString::fromUtf8(name)), expected) << name;
}

TEST_F(HtmlHarvest, OwnClientCopiesThePagesPicturesThatExistIntoTheUploadFolderOnly)
{
    const QStringList before = test::everythingUnder(QStringLiteral(BM_TEST_DATA));
    ScriptedDialogHost host;
    host.expectMessage("Pictures Not Found", containing(QStringLiteral("missing.jpg")), MsgResult::Ok);
    host.expectMessage("Files Moved", "5 Files Moved to Upload Folder", MsgResult::Ok);
    const QString text = harvesthtmlpixes(kSite + QStringLiteral("/page.html"));

    // The body alone, every local picture now on the picture host, the rest untouched.
    EXPECT_TRUE(text.startsWith(QStringLiteral("<body background=\"") + kHost + QStringLiteral("back.gif\"")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</body>")));
    for (const char* ref : {"src=\"%1photo.jpg\"", "SRC=\"%1up.jpg\"", "src=\"%1my_photo.jpg\"", "href=\"%1sound.wav\"",
                            "src=\"%1missing.jpg\"", "src=\"%1folder.jpg\"",
                            "src=\"http://pics.example.com/remote.jpg\"", "Src=\"HTTP://PICS.EXAMPLE.COM/REMOTE2.JPG\"",
                            "src=\"logo.png\"", "href=\"mailto:seller@example.com?subject=lamp.jpg\""})
        EXPECT_TRUE(text.contains(QString::fromUtf8(ref).replace(QStringLiteral("%1"), kHost))) << ref;
    EXPECT_EQ(text.count(kHost + QStringLiteral("up.jpg")), 2); // "../" and "..\" alike

    // The folder named like a picture and the missing file are not copied; "..\" names land in the
    // upload folder under their own name, never beside it.
    EXPECT_EQ(uploadFolder(),
              QStringList({QStringLiteral("back.gif"), QStringLiteral("my_photo.jpg"), QStringLiteral("photo.jpg"),
                           QStringLiteral("sound.wav"), QStringLiteral("up.jpg")}));
    EXPECT_EQ(uploaded(QStringLiteral("photo.jpg")), QByteArray("JPEG-photo"));
    EXPECT_EQ(uploaded(QStringLiteral("up.jpg")), QByteArray("JPEG-up"));
    EXPECT_EQ(uploaded(QStringLiteral("back.gif")), QByteArray("GIF89a-back"));
    EXPECT_EQ(test::everythingUnder(QStringLiteral(BM_TEST_DATA)), before);
    EXPECT_FALSE(QFile::exists(appFile(QStringLiteral("Post/up.jpg"))));
}

TEST_F(HtmlHarvest, TheUploadSendsRenamedPicturesThatExistAfterAsking)
{
    test::LocalFtpServer server;
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    test::useFtpHost(server);
    ftpsettings().ftpownclient = 0;
    ftpsettings().ftpautorename = 1;
    const auto onHost = [&server] { return test::everythingUnder(server.root() + QStringLiteral("/pics")); };
    ScriptedDialogHost host;
    host.expectMessage("Pictures Not Found", containing(QStringLiteral("folder.jpg")), MsgResult::Ok);
    host.expectMessage("Confirm Upload Pixes", "Upload Pixes ?", MsgResult::Yes);
    const QString text = harvesthtmlpixes(kSite + QStringLiteral("/page.html"));
    EXPECT_TRUE(text.contains(QStringLiteral("src=\"") + kHost + QStringLiteral("bmk_2.jpg\"")));
    // Every reference got the next generated name, the missing pictures too; only files that are
    // there went, the one met twice under two names twice.
    const QString pics = server.root() + QStringLiteral("/pics/");
    EXPECT_EQ(onHost(), QStringList({QStringLiteral("bmk_1.gif"), QStringLiteral("bmk_2.jpg"), QStringLiteral("bmk_3.jpg"),
                                     QStringLiteral("bmk_4.jpg"), QStringLiteral("bmk_5.jpg"), QStringLiteral("bmk_8.wav")}));
    EXPECT_EQ(listing_test::readBytes(pics + QStringLiteral("bmk_1.gif")), QByteArray("GIF89a-back"));
    EXPECT_EQ(listing_test::readBytes(pics + QStringLiteral("bmk_2.jpg")), QByteArray("JPEG-photo"));
    EXPECT_EQ(listing_test::readBytes(pics + QStringLiteral("bmk_4.jpg")), QByteArray("JPEG-up"));
    EXPECT_TRUE(uploadFolder().isEmpty());

    // No keeps the pictures here and still gives the rewritten text.
    host.expectMessage("Pictures Not Found", TextMatch(), MsgResult::Ok);
    host.expectMessage("Confirm Upload Pixes", "Upload Pixes ?", MsgResult::No);
    EXPECT_TRUE(harvesthtmlpixes(kSite + QStringLiteral("/page.html")).contains(kHost + QStringLiteral("bmk_9.gif")));
    EXPECT_EQ(onHost().size(), 6);
}

TEST_F(HtmlHarvest, FileAddressesAreTakenFromTheirPaths)
{
    QTemporaryDir dir;
    const QString pictures = dir.path() + QStringLiteral("/my pictures");
    QDir().mkpath(pictures);
    listing_test::writeBytes(pictures + QStringLiteral("/vase.JPEG"), "vase");
    const QString address = QStringLiteral("file://") + pictures + QStringLiteral("/vase.JPEG");
    listing_test::writeBytes(dir.path() + QStringLiteral("/page.htm"),
                             QStringLiteral("<body><img src=\"%1\"></body>").arg(address).toUtf8());
    ScriptedDialogHost host;
    host.expectMessage("Files Moved", "1 Files Moved to Upload Folder", MsgResult::Ok);
    const QString text = harvesthtmlpixes(dir.path() + QStringLiteral("/page.htm"));
    EXPECT_EQ(text, QStringLiteral("<body><img src=\"%1vase.JPEG\"></body>").arg(kHost));
    EXPECT_EQ(uploaded(QStringLiteral("vase.JPEG")), QByteArray("vase"));
}

TEST_F(HtmlHarvest, ABodyInCapitalsOrTooManyPicturesIsTold)
{
    ScriptedDialogHost host;
    host.expectMessage("Could Not Read HTML File", "Body Tags Missing from HTML file!", MsgResult::Ok);
    EXPECT_EQ(harvesthtmlpixes(kSite + QStringLiteral("/upper.html")), QString());

    QTemporaryDir dir;
    QString page = QStringLiteral("<body>");
    for (int i = 1; i <= 51; ++i)
        page += QStringLiteral("<img src=\"p%1.jpg\">").arg(i);
    listing_test::writeBytes(dir.path() + QStringLiteral("/many.html"), (page + QStringLiteral("</body>")).toUtf8());
    host.expectMessage("Error Parsing HTML", containing(QStringLiteral("50")), MsgResult::Ok);
    EXPECT_EQ(harvesthtmlpixes(dir.path() + QStringLiteral("/many.html")), QStringLiteral("ERROR PARSING HTML"));

    host.expectMessage("Error Parsing HTML", TextMatch(), MsgResult::Ok);
    EXPECT_EQ(harvesthtmlpixes(dir.path() + QStringLiteral("/gone.html")), QStringLiteral("ERROR PARSING HTML"));
    EXPECT_TRUE(uploadFolder().isEmpty());
}

TEST_F(HtmlHarvest, AReferenceWithoutItsClosingQuoteEndsThePass)
{
    const Harvest harvest =
        harvestreferences(QStringLiteral("<body><img src=\"a.jpg\"><img src=\"b.jpg></body>"), kSite, kHost);
    EXPECT_EQ(harvest.text,
              QStringLiteral("<body><img src=\"") + kHost + QStringLiteral("a.jpg\"><img src=\"b.jpg></body>"));
    ASSERT_EQ(harvest.pictures.size(), 1);
    // Two files of one name, in two folders or in two letter cases, get two names; one file met twice
    // keeps its one.
    const Harvest twins = harvestreferences(
        QStringLiteral("<body><img src=\"a/photo.jpg\"><img src=\"b/photo.jpg\"><img src=\"b\\Photo.jpg\">"
                       "<img src=\"a/photo.jpg\"></body>"),
        kSite, kHost);
    const QList<HarvestedPicture> names = {{kSite + QStringLiteral("/a/photo.jpg"), QStringLiteral("photo.jpg")},
                                           {kSite + QStringLiteral("/b/photo.jpg"), QStringLiteral("photo_2.jpg")},
                                           {kSite + QStringLiteral("/b/Photo.jpg"), QStringLiteral("Photo_3.jpg")},
                                           {kSite + QStringLiteral("/a/photo.jpg"), QStringLiteral("photo.jpg")}};
    EXPECT_EQ(twins.pictures, names);
    // With no picture host, a rewritten reference is not taken as a file again.
    const Harvest bare = harvestreferences(QStringLiteral("<body background=\"x/bg.gif\"><img src=\"bg.gif\"></body>"),
                                           kSite, QString());
    EXPECT_EQ(bare.pictures.size(), 2);
}

// A picture whose name holds a mark an address gives a meaning of its own ("#") is sent under its
// name and referred to by that name percent-encoded, so the page shows that file.
TEST_F(HtmlHarvest, APictureNameHoldingAHashIsReferredToAsTheFileSent)
{
    const Harvest harvest = harvestreferences(
        QStringLiteral("<body><img src=\"no%231 of 2.jpg\"><img src=\"plain.jpg\"></body>"), kSite, kHost);
    EXPECT_EQ(harvest.text, QStringLiteral("<body><img src=\"") + kHost
                                + QStringLiteral("no%231_of_2.jpg\"><img src=\"") + kHost
                                + QStringLiteral("plain.jpg\"></body>"));
    const QList<HarvestedPicture> sent = {{kSite + QStringLiteral("/no#1 of 2.jpg"), QStringLiteral("no#1_of_2.jpg")},
                                          {kSite + QStringLiteral("/plain.jpg"), QStringLiteral("plain.jpg")}};
    EXPECT_EQ(harvest.pictures, sent);
}

// A reference is decoded once, its HTML references first and then its address escapes: a picture
// whose name holds "%" is the file sent and the file referred to, and a "%" that starts no escape
// (a page written by hand) is the name's own.
TEST_F(HtmlHarvest, APictureNameHoldingAPercentSignIsDecodedOnce)
{
    const struct {
        const char* ref;
        const char* file;     // the picture's file in the page's folder
        const char* upload;   // its name on the picture host
        const char* address;  // the reference as rewritten
    } cases[] = {
        {"50%2541.jpg", "50%41.jpg", "50%41.jpg", "50%2541.jpg"},
        {"100%25.jpg", "100%.jpg", "100%.jpg", "100%25.jpg"},
        {"100% cotton.jpg", "100% cotton.jpg", "100%_cotton.jpg", "100%25_cotton.jpg"},
        {"&#37;41.jpg", "A.jpg", "A.jpg", "A.jpg"},
        {"pots&amp;pans%26amp;.jpg", "pots&pans&amp;.jpg", "pots&pans&amp;.jpg", "pots%26pans%26amp%3B.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        const Harvest harvest = harvestreferences(
            QStringLiteral("<body><img src=\"%1\"></body>").arg(QString::fromUtf8(c.ref)), kSite, kHost);
        EXPECT_EQ(harvest.text, QStringLiteral("<body><img src=\"%1%2\"></body>").arg(kHost, QString::fromUtf8(c.address)));
        const QList<HarvestedPicture> sent = {
            {kSite + QLatin1Char('/') + QString::fromUtf8(c.file), QString::fromUtf8(c.upload)}};
        EXPECT_EQ(harvest.pictures, sent);
    }
}

TEST_F(HtmlHarvest, TheDescriptionEditorsImportReplacesItsText)
{
    biginputform form;
    form.settext(QStringLiteral("old text"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ScriptedDialogHost host;
    host.expectOpenFile(kSite + QStringLiteral("/upper.html"), "Import Description from HTML File");
    host.expectMessage("Could Not Read HTML File", "Body Tags Missing from HTML file!", MsgResult::Ok);
    host.expectOpenFile(kSite + QStringLiteral("/page.html"), "Import Description from HTML File");
    host.expectMessage("Pictures Not Found", TextMatch(), MsgResult::Ok);
    host.expectMessage("Files Moved", TextMatch(), MsgResult::Ok);
    auto& import = test::control<QPushButton>(form, "Command3");
    QTest::mouseClick(&import, Qt::LeftButton);
    EXPECT_EQ(form.text(), QStringLiteral("old text"));
    QTest::mouseClick(&import, Qt::LeftButton);
    EXPECT_TRUE(form.text().startsWith(QStringLiteral("<body background=\"") + kHost));
}

} // namespace bm::htmlharvest_test
