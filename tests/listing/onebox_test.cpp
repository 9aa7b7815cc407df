#include "listingkit.h"
#include "storecategorykit.h"

#include "support/onebox.h"
#include "support/scripteddialoghost.h"

#include "editors/ui/htmlimport.h"
#include "ftp/ftpsettings.h"
#include "ftp/ui/ftpsetupform.h"
#include "listing/postercommands.h"
#include "listing/listingtypes.h"
#include "listing/postdefaults.h"
#include "listing/postertable.h"
#include "listing/storecategories.h"
#include "listing/ui/postertoolbar.h"
#include "listing/ui/storecatform.h"

#include <QAbstractButton>

#include <vector>

// One failure, one box: the poster's commands that read or write the seller's files, started as the
// seller starts them, under a file that cannot be read or a disk that refuses the save, show the one
// box that says what failed, and nothing after it.
namespace bm::listing_onebox_test {
namespace {

using listing_test::ListingTest;
using listing_test::writeBytes;
using test::containing;
using test::OneBoxRow;
using test::ScriptedDialogHost;

class PosterOneBox : public ListingTest
{
};

QString regularDefaults()
{
    return defaultsfilepath(*listingtypeoftext(QStringLiteral("Regular")));
}

TEST_F(PosterOneBox, EachFileCommandShowsOneBoxForItsFailure)
{
    const QString page = appFile(QStringLiteral("Post/description.html"));
    const auto poster = [] {
        initpostgrid();
        createpostdefaults();
        listingg().auctiontype = QStringLiteral("Regular");
    };
    const std::vector<OneBoxRow> rows = {
        {"save the defaults on a refusing disk", poster,
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Save Defaults", "Save Current Settings as Regular Auction Default Settings ?",
                                MsgResult::Yes);
         },
         [] { return test::failingSaves(SaveStep::Rename); }, &savepostdefaults, "Error Saving Post Defaults",
         containing(QStringLiteral("Error #")), {}},
        // The listing of the type chosen opens from its defaults file, which cannot be read.
        {"open a new listing from unreadable defaults",
         [poster] {
             poster();
             // No listing shown waits to be added to the inventory.
             postermodel().toolbar().setEnabled(QStringLiteral("Inventory"), false);
         },
         [](ScriptedDialogHost& host) {
             host.expectDialog(QStringLiteral("auctiontypeselectorform"), [](QDialog& selector) {
                 selector.findChild<QAbstractButton*>(QStringLiteral("Option1"))->click();
                 selector.findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
                 return selector.result();
             });
         },
         [] { return test::unreadable(regularDefaults()); }, &CreateAuction_Click, "Error Loading Post Defaults",
         containing(QStringLiteral("Error #")), {}},
        // The description's page cannot be read: its box, and no error marker put in place of the
        // description typed.
        {"import a description from an unreadable page",
         [page, poster] {
             poster();
             writeBytes(page, "<html><body>Lamp</body></html>");
         },
         [page](ScriptedDialogHost& host) {
             host.expectOpenFile(page, QStringLiteral("Import Description from HTML File"));
         },
         [page] { return test::unreadable(page); },
         [] { EXPECT_EQ(choosehtmlforpixes(), QString()); }, "Error Parsing HTML", containing(QStringLiteral("Error #9")),
         {}},
        // The FTP settings typed cannot be written: the window closes after the one box.
        {"save the FTP setup on a refusing disk", poster,
         [](ScriptedDialogHost& host) {
             host.expectDialog(QStringLiteral("ftpsetupform"), [](QDialog& dialog) {
                 dialog.findChild<QAbstractButton*>(QStringLiteral("Command3"))->click();
                 return dialog.result();
             });
         },
         [] { return test::failingSaves(SaveStep::Rename); }, &showftpsetupform, "Error Saving FTP Settings",
         containing(QStringLiteral("Error #75")), {}},
        // The page's two pictures for the seller's own FTP program: the upload folder refuses the
        // first, and neither a second refusal nor "Files Moved" follows.
        {"import a description whose pictures the upload folder refuses",
         [this, page, poster] {
             poster();
             ftpsettings().ftpownclient = 1;
             ftpsettings().ftpautorename = 0;
             writeBytes(appFile(QStringLiteral("Post/a.jpg")), "picture a");
             writeBytes(appFile(QStringLiteral("Post/b.jpg")), "picture b");
             writeBytes(page, "<html><body><img src=\"a.jpg\"><img src=\"b.jpg\"></body></html>");
         },
         [page](ScriptedDialogHost& host) {
             host.expectOpenFile(page, QStringLiteral("Import Description from HTML File"));
         },
         [] { return test::failingSaves(SaveStep::Write); }, &choosehtmlforpixes,
         "Error Moving Pixes to Upload Folder", containing(QStringLiteral("Error #75")), {},
         /*staysUntilTheEnd=*/true},
        // Two pictures for the seller's own FTP program: the upload folder refuses the first, and the
        // second is not tried against it; both stay waiting.
        {"copy two pictures into the upload folder on a refusing disk",
         [this, poster] {
             poster();
             registerpostercommands();
             ftpsettings().ftpownclient = 1;
             for (const int row : {postrow::Image1, postrow::Image4}) {
                 const QString name = QStringLiteral("bmk_%1.jpg").arg(row);
                 writeBytes(appFile(QStringLiteral("Post/Pixes/") + name), "picture");
                 postgrid().setTextMatrix(row, kValueCol, name);
                 postgrid().setTextMatrix(row, kCodeCol, appFile(QStringLiteral("Post/Pixes/") + name));
             }
         },
         {},
         [] { return test::failingSaves(SaveStep::Write); },
         [] { postercommands().run(QStringLiteral("Upload Pixes")); }, "Error Moving Pixes to Upload Folder",
         containing(QStringLiteral("Error #75")), {}, /*staysUntilTheEnd=*/true},
    };
    for (const OneBoxRow& row : rows)
        runOneBoxRow(row);
    for (const int row : {postrow::Image1, postrow::Image4})
        EXPECT_FALSE(postgrid().TextMatrix(row, kCodeCol).isEmpty()) << "picture row " << row << " still waits";
}

// A conversion to the type the listing already is: its one box, nothing asked and nothing changed.
// (The conversion reads the hidden-rows list, whose failures are passed over: it writes nothing.)
TEST_F(PosterOneBox, AConversionToTheTypeTheListingIsIsOneRefusal)
{
    const struct {
        const char* key;
        const char* code;
        const char* text;
    } types[] = {{"Convertstore", "7", "This is already a Store Item"},
                 {"Convertreg", "0", "This is already a Regular Auction"},
                 {"Convertfixed", "9", "This is already a Fixed Price Item"}};
    for (const auto& type : types) {
        const auto listing = [&type] {
            initpostgrid();
            createpostdefaults();
            listingg().auctiontype = QStringLiteral("Regular");
            postgrid().setTextMatrix(postrow::AuctionType, kCodeCol, QString::fromLatin1(type.code));
            postgrid().setTextMatrix(postrow::StartingBid, kValueCol, QStringLiteral("5.00"));
            postgrid().setTextMatrix(postrow::BuyItNow, kValueCol, QStringLiteral("9.00"));
        };
        test::runOneBoxRow({type.key, listing, {}, [] { return test::FailureGuard(); },
                      [&type] { postercommands().run(QString::fromLatin1(type.key)); }, "Oooops", type.text, {}});
        EXPECT_EQ(postgrid().TextMatrix(postrow::StartingBid, kValueCol), QStringLiteral("5.00"));
        EXPECT_EQ(postgrid().TextMatrix(postrow::BuyItNow, kValueCol), QStringLiteral("9.00"));
        EXPECT_EQ(listingg().auctiontype, QStringLiteral("Regular"));
    }
}

class StoreCategoriesOneBox : public listing_test::StoreCategoryTest
{
};

// The list eBay sent cannot be written: the retrieval says so, not "Store Categories Retrieved", and
// the list the seller had stays.
TEST_F(StoreCategoriesOneBox, AListTheDiskRefusesIsOneBoxAndTheOldListStays)
{
    const OneBoxRow row{
        "retrieve the store categories onto a refusing disk",
        [this] {
            // The poster the retrieval keeps still is open already: its own files are written.
            loadpostform();
            ASSERT_TRUE(writestorecategories({QStringLiteral("Kept")}));
            categories({{1, QStringLiteral("Pottery")}});
        },
        [](ScriptedDialogHost& host) {
            host.expectMessage("Store Categories Required", "Retrieve your eBay Store Categories ?", MsgResult::Yes);
        },
        [] { return test::failingSaves(SaveStep::Rename); }, &retrievestorecategories, "eBay Store Categories",
        containing(QStringLiteral("storecats.txt could not be written.\nYour store categories were left as they were.")),
        {}};
    runOneBoxRow(row);
    EXPECT_EQ(file(), QByteArray("Kept\r\n"));
}

} // namespace
} // namespace bm::listing_onebox_test
