#include "inventorybatchkit.h"

#include "ftp/ftpsettings.h"
#include "listing/ui/postform.h"
#include "publish/inventoryposting.h"
#include "publish/ui/inventorypostcommands.h"
#include "publish/ui/postcommand.h"
#include "support/controls.h"
#include "support/ftphost.h"
#include "support/scripteddialoghost.h"

#include <QAction>
#include <QDialog>
#include <QTest>
#include <QToolBar>
#include <QUrl>

namespace bm::picturehost_test {

using publish_test::Cell;
using test::containing;
using test::ScriptedDialogHost;

// The picture host's address as the listings give it, a blank in its folder as some hosts have.
const QString kImageHost = QStringLiteral("http://pix.example.com/my pix/");

// Listings whose waiting pictures go to a real local FTP server on their way to the simulated eBay.
class PicturesOnTheirWay : public publish_test::InventoryBatch
{
protected:
    void SetUp() override
    {
        InventoryBatch::SetUp();
        resetftpsettings();
        QDir().mkpath(g().apppath + QStringLiteral("/Post/Pixes"));
    }
    void TearDown() override
    {
        delete postformloaded();
        resetftpsettings();
        InventoryBatch::TearDown();
    }
    static void useHost(const test::LocalFtpServer& host, const QString& password = QString())
    {
        ASSERT_TRUE(host.startError().isEmpty()) << host.startError().toStdString();
        test::useFtpHost(host, password);
    }
    static QStringList onHost(const test::LocalFtpServer& host)
    {
        return test::everythingUnder(host.root() + QStringLiteral("/pics"));
    }
    // A picture file of `size` bytes in the Pixes folder.
    static QString picture(const QString& name, qsizetype size)
    {
        const QString path = g().apppath + QStringLiteral("/Post/Pixes/") + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'p'));
        return path;
    }
    // The plain auction posted, with these cells written over it.
    static std::vector<Cell> listing(const std::vector<Cell>& extra)
    {
        std::vector<Cell> cells{
            {0, QStringLiteral("Brass Ship Lantern"), QString()},
            {1, QStringLiteral("A lantern & its hook."), QString()},
            {2, QStringLiteral("7 Days"), QStringLiteral("7")},
            {4, QStringLiteral("1"), QString()},
            {6, QStringLiteral("9.99"), QString()},
            {10, QStringLiteral("Collectibles"), QStringLiteral("11700")},
            {23, QStringLiteral("Regular Auction"), QStringLiteral("1")},
            {35, QStringLiteral("6.50"), QString()},
            {45, QStringLiteral("Portland, ME"), QString()},
            {47, QStringLiteral("United States"), QStringLiteral("1")},
            {56, QString(), QString(), true},
            {57, QStringLiteral("seller@example.com"), QString()},
            {postrow::ImageHostUrl, kImageHost, QString()},
        };
        cells.insert(cells.end(), extra.begin(), extra.end());
        return cells;
    }
    sim::SimSellSession lastSession() const
    {
        const sim::World w = sim->state();
        return w.sellSessions.empty() ? sim::SimSellSession{} : w.sellSessions.back();
    }
};

// The seller posts from the poster while the picture host refuses the login: the upload's box says
// why, and the seller is asked whether to post without the picture. No posts nothing and keeps the
// picture waiting; Yes lists the item with no reference to the picture the host lacks (the picture
// that is an address of its own stays), and the listing keeps its picture for the next upload.
TEST_F(PicturesOnTheirWay, AtThePosterTheSellerChoosesWhetherToPostWithoutAPictureThatDidNotArrive)
{
    test::LocalFtpServer host;
    useHost(host, QStringLiteral("wrong"));
    QFile nopreview(g().apppath + QStringLiteral("/Config/nopreviewoption.cfg"));
    ASSERT_TRUE(nopreview.open(QIODevice::WriteOnly));
    nopreview.close();
    postform& window = loadpostform();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString lamp = picture(QStringLiteral("lamp.jpg"), 3000);
    publish_test::makeListing(
        postgrid(), listing({{postrow::Image1, QStringLiteral("bmk_1.jpg"), lamp},
                             {postrow::Image1 + 1, QStringLiteral("http://elsewhere.example/kept.jpg"), QString()},
                             {postrow::PicUrl, QStringLiteral("Use Image1 Pix"), QString()},
                             {postrow::Gallery, QStringLiteral("bmk_1.jpg"), QString()}}));
    const size_t sessions = sim->state().sellSessions.size();

    {
        ScriptedDialogHost dialogs;
        dialogs.expectMessage("FTP ERROR", containing(QStringLiteral("530")), MsgResult::Ok);
        dialogs.expectMessage("Pictures Not Sent", containing(QStringLiteral("bmk_1.jpg")), MsgResult::No);
        postcurrentitem();
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_EQ(sim->state().sellSessions.size(), sessions) << "nothing posted";
    EXPECT_EQ(postgrid().TextMatrix(postrow::Image1, kCodeCol), lamp);
    EXPECT_EQ(fromgrid().Rows(), 1);

    {
        ScriptedDialogHost dialogs;
        dialogs.expectMessage("FTP ERROR", containing(QStringLiteral("530")), MsgResult::Ok);
        dialogs.expectMessage("Pictures Not Sent", containing(QStringLiteral("bmk_1.jpg")), MsgResult::Yes);
        dialogs.expectDialog(QStringLiteral("postconfirmform"), [](QDialog& confirm) {
            confirm.show();
            auto& toolbar = test::control<QToolBar>(confirm, "Toolbar1");
            QTest::mouseClick(toolbar.widgetForAction(toolbar.findChild<QAction*>(QStringLiteral("Post"))),
                              Qt::LeftButton);
            return confirm.result();
        });
        dialogs.expectMessage("Confirm Post", "Post Item to eBay?", MsgResult::Yes);
        dialogs.expectMessage("Auction Posted", "Brass Ship Lantern Posted !", MsgResult::Ok);
        postcurrentitem();
        EXPECT_EQ(dialogs.pending(), 0);
    }
    const sim::SimSellSession s = lastSession();
    ASSERT_FALSE(s.itemnumber.isEmpty());
    EXPECT_EQ(s.field(QStringLiteral("PictureURL")), QStringLiteral("http://"));
    EXPECT_EQ(s.field(QStringLiteral("GalleryURL")), QString());
    EXPECT_FALSE(s.field(QStringLiteral("Description")).contains(QStringLiteral("bmk_1")));
    EXPECT_TRUE(s.field(QStringLiteral("Description")).contains(QStringLiteral("http://elsewhere.example/kept.jpg")));
    EXPECT_EQ(fromgrid().Rows(), 2);
    // The listing as it was: its picture still waits for the next upload.
    EXPECT_EQ(postgrid().TextMatrix(postrow::Image1, kValueCol), QStringLiteral("bmk_1.jpg"));
    EXPECT_EQ(postgrid().TextMatrix(postrow::Image1, kCodeCol), lamp);
    EXPECT_EQ(postgrid().TextMatrix(postrow::PicUrl, kValueCol), QStringLiteral("Use Image1 Pix"));
    EXPECT_EQ(postgrid().TextMatrix(postrow::Gallery, kValueCol), QStringLiteral("bmk_1.jpg"));
    EXPECT_TRUE(onHost(host).isEmpty());
}

// A batch whose picture host fills up on one item's picture: no box halts the run, that item is
// marked failed and not listed, the others are listed with their pictures on the host, and one
// message at the end names the item and why; the host holds no part of its picture. Pre-posting it
// fails it the same way.
TEST_F(PicturesOnTheirWay, InABatchAnItemWhosePictureDidNotArriveFailsAndIsNamedOnceAtTheEnd)
{
    test::LocalFtpServer host({QStringLiteral("--full-after"), QStringLiteral("65536")});
    useHost(host);
    const auto withPicture = [](const char* name, qsizetype size) {
        return std::vector<Cell>{{postrow::Image1, QString::fromLatin1(name), picture(QString::fromLatin1(name), size)},
                                 {postrow::PicUrl, QStringLiteral("Use Image1 Pix"), QString()},
                                 {postrow::ImageHostUrl, kImageHost, QString()}};
    };
    const int alpha = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"), QString(),
                              QStringLiteral("Regular"), withPicture("alpha.jpg", 2000));
    const int bulky = addItem(QStringLiteral("Bulky Lantern"), QStringLiteral("1"), QString(),
                              QStringLiteral("Regular"), withPicture("bulky.jpg", 2 * 1024 * 1024));
    const int gamma = addItem(QStringLiteral("Gamma Lantern"), QStringLiteral("1"), QString(),
                              QStringLiteral("Regular"), withPicture("gamma.jpg", 2000));
    selectAll();
    const size_t before = sim->state().items.size();
    {
        ScriptedDialogHost dialogs;
        dialogs.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
        dialogs.expectMessage(
            "Pictures Not Sent",
            containing(QStringLiteral("so they were not posted:\n\"Bulky Lantern\": FtpOpenFile:PutFile")),
            MsgResult::Ok);
        dialogs.expectMessage("Failed Post Notice", "Failed Posted Items are Highlighted Red", MsgResult::Ok);
        postselecteditems();
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_EQ(listedTitles(before), (QStringList{QStringLiteral("Alpha Lantern"), QStringLiteral("Gamma Lantern")}));
    EXPECT_EQ(postnumber(alpha), QString());
    EXPECT_EQ(postnumber(bulky), QStringLiteral("-1"));
    EXPECT_EQ(postnumber(gamma), QString());
    EXPECT_EQ(statusLine(), QStringLiteral("2 of 3  Selected Items Posted !"));
    EXPECT_EQ(onHost(host), (QStringList{QStringLiteral("alpha.jpg"), QStringLiteral("gamma.jpg")}));

    inventorygrid().setSelectedRows({bulky});
    {
        ScriptedDialogHost dialogs;
        dialogs.expectMessage("Confirm Pre-Post Items", "Pre-Post Selected Items?", MsgResult::Yes);
        dialogs.expectMessage("Pictures Not Sent", containing(QStringLiteral("not pre-posted:\n\"Bulky Lantern\": ")),
                              MsgResult::Ok);
        dialogs.expectMessage("Failed Pre-Post Notice", "Failed Pre-posted Items are Highlighted Red", MsgResult::Ok);
        prepostselecteditems();
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_EQ(postnumber(bulky), QStringLiteral("-1"));
    EXPECT_EQ(onHost(host), (QStringList{QStringLiteral("alpha.jpg"), QStringLiteral("gamma.jpg")}));
}

// Pictures whose names hold marks an address gives a meaning of its own reach the picture host
// under their names, and the addresses eBay is sent name those files: the picture and gallery
// fields (the sell form's own encoding comes on top, once) and the description's picture.
TEST_F(PicturesOnTheirWay, PicturesWithMarksInTheirNamesAreListedByTheFilesTheHostKeeps)
{
    test::LocalFtpServer host;
    useHost(host);
    const QString main = QStringLiteral("Pots #1 100%.jpg");
    const QString side = QStringLiteral("say \"hi\"?.jpg");
    const QString gallery = QStringLiteral("two words & more.jpg");
    publish_test::makeListing(postgrid(), listing({{postrow::Image1, main, picture(QStringLiteral("a.jpg"), 3000)},
                                                   {postrow::Image1 + 1, side, picture(QStringLiteral("b.jpg"), 3000)},
                                                   {postrow::Gallery, gallery, picture(QStringLiteral("c.jpg"), 3000)},
                                                   {postrow::PicUrl, QStringLiteral("Use Image1 Pix"), QString()}}));
    ASSERT_TRUE(postauction()) << postingg().picturesnotsent.toStdString();
    EXPECT_EQ(onHost(host), (QStringList{main, side, gallery}));

    const sim::SimSellSession s = lastSession();
    ASSERT_FALSE(s.itemnumber.isEmpty());
    // The file an address names on the host: its part after the host's address, decoded.
    const auto file = [](const QString& address) {
        return address.startsWith(kImageHost) ? QUrl::fromPercentEncoding(address.mid(kImageHost.size()).toUtf8())
                                              : address;
    };
    EXPECT_EQ(s.field(QStringLiteral("PictureURL")), kImageHost + QStringLiteral("Pots%20%231%20100%25.jpg"));
    EXPECT_EQ(file(s.field(QStringLiteral("PictureURL"))), main);
    EXPECT_EQ(file(s.field(QStringLiteral("GalleryURL"))), gallery);
    const QString sideAddress = kImageHost + QStringLiteral("say%20%22hi%22%3F.jpg");
    EXPECT_TRUE(
        s.field(QStringLiteral("Description")).contains(QStringLiteral("<img src=\"") + sideAddress + QLatin1Char('"')))
        << s.field(QStringLiteral("Description")).toStdString();
    EXPECT_EQ(file(sideAddress), side);
}

} // namespace bm::picturehost_test
