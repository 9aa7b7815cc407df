/*
 * Checks how a listing's category path picks one item-specifics file, how the specifics string is
 * joined, split and escaped, and how table files are read and obsolete ones cleared away. The
 * fixture tests write files below the application folder, fill a Grid and call the code on it. The
 * outcome is then read from listingg().itemspecsfile, which the search overwrites, and from the
 * grid's cells. The site in settings().postsite decides which folder is searched, so tests change
 * it and search again.
 */
#include "listingkit.h"

#include "core/casefile.h"
#include "core/settings.h"
#include "listing/categoryfields.h"
#include "listing/listingglobals.h"
#include "listing/postfile.h"

#include <QFileInfo>

namespace bm::categoryfields_test {

using listing_test::fillListing;
using listing_test::ListingTest;
using listing_test::writeBytes;
using listing_test::writeTable;

// A file name stands for a piece of the path: its extension is dropped and its dash is read as a
// backslash. "Pottery & Glass-Glass.dat" becomes "Pottery & Glass\Glass", which beats the shorter
// "Glass\Art Glass" although both occur in the first case's path.
TEST(ItemSpecifics, TheLongestNameThatOccursInTheCategoryPathMatches)
{
    // ".dat" leaves an empty name, which occurs in any text; the cases that expect no match show
    // that it must not be taken as one.
    const QStringList files = {".dat", "Glass-Art Glass.dat", "Pottery & Glass.dat", "Pottery & Glass-Glass.dat",
                               "glass-art glass.dat", "Toys.DAT"};
    const struct {
        const char* name;
        const char* category;
        // An empty match means that no file fits the category.
        const char* match;
    } cases[] = {
        {"its last two levels", "Pottery & Glass\\Glass\\Art Glass\\Contemporary", "Pottery & Glass-Glass.dat"},
        {"the first and the last level do not", "Pottery\\Modern\\Glass", ""},
        {"a piece anywhere in the path", "Collectibles\\Glass\\Art Glass", "Glass-Art Glass.dat"},
        {"letter case counts", "pottery & glass\\glass", ""},
        {"an upper-case extension", "Toys\\Games", "Toys.DAT"},
        {"an empty category", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchitemspecsfile(QString::fromUtf8(c.category), files), QString::fromUtf8(c.match));
    }
    // Of two names of one length, the first in name order.
    EXPECT_EQ(matchitemspecsfile(QStringLiteral("A-B\\C-D"), {"A-B.dat", "C-D.dat"}), QStringLiteral("A-B.dat"));
}

// The UK folder lies inside the US one, so the search must neither descend into it for the US site
// nor fall back from it to the US files.
TEST_F(ListingTest, TheFileIsLookedForInTheFolderOfTheSiteListingsGoTo)
{
    const QString us = appFile(QStringLiteral("Post/Item Specifics/"));
    const QString uk = appFile(QStringLiteral("Post/Item Specifics/UK/"));
    writeBytes(us + QStringLiteral("Cameras & Photo-Digital Cameras.dat"), "x");
    writeBytes(us + QStringLiteral("Cameras & Photo.dat"), "x");
    writeBytes(uk + QStringLiteral("Cameras & Photography-Digital Cameras.dat"), "x");
    writeBytes(us + QStringLiteral("notes.txt"), "x");
    // Only .dat files of the folder itself are listed, in name order: the dash sorts before the
    // dot, so the longer name comes first. The UK subfolder and notes.txt stay out.
    EXPECT_EQ(itemspecsfilenames(us),
              (QStringList{"Cameras & Photo-Digital Cameras.dat", "Cameras & Photo.dat"}));

    Grid grid;
    // Each triple is row, column and text. Row 10 holds the category path in column 1 and its
    // number in column 2; row 19 holds the item specifics in column 2.
    fillListing(grid, {{10, 1, "Cameras & Photo\\Digital Cameras\\Point & Shoot"}, {10, 2, "31388"},
                       {19, 2, "&attr3801_10=38011"}});
    // Both US names occur in the path; the one with 31 characters wins over "Cameras & Photo" with
    // 15.
    finditemspecsfile(grid);
    EXPECT_EQ(listingg().itemspecsfile, QStringLiteral("Cameras & Photo-Digital Cameras.dat"));
    EXPECT_EQ(postableitemspecifics(grid), QStringLiteral("&attr3801_10=38011"));

    // The UK file says "Photography", which this path lacks, so nothing matches. A fallback to the
    // US folder would show up here as a file name.
    settings().postsite = QStringLiteral("UK");
    finditemspecsfile(grid);
    EXPECT_EQ(listingg().itemspecsfile, QString()) << "the US folder is not searched for the UK site";
    // The listing keeps its item specifics; only the posting leaves them out.
    EXPECT_EQ(grid.TextMatrix(19, 2), QStringLiteral("&attr3801_10=38011"));
    // Specifics are posted only when the category has a file on the current site, so the same cell
    // now yields an empty string.
    EXPECT_EQ(postableitemspecifics(grid), QString());
    // With a path in the UK wording, the search succeeds without any change of site.
    grid.setTextMatrix(10, 1, QStringLiteral("Cameras & Photography\\Digital Cameras"));
    finditemspecsfile(grid);
    EXPECT_EQ(listingg().itemspecsfile, QStringLiteral("Cameras & Photography-Digital Cameras.dat"));
}

// A batch lists each site's folder once: the site changed in the middle of it still finds its own
// folder's files, and a file that arrives meanwhile is found once the batch is over.
TEST_F(ListingTest, ABatchKeepsEachSitesItemSpecificsFilesApartUntilItEnds)
{
    // The path "Toys\Dolls" contains the US name "Toys" and the UK name "Dolls", so the file found
    // tells which folder's list was used.
    const QString us = appFile(QStringLiteral("Post/Item Specifics/"));
    writeBytes(us + QStringLiteral("Toys.dat"), "x");
    writeBytes(us + QStringLiteral("UK/Dolls.dat"), "x");
    Grid grid;
    fillListing(grid, {{10, 1, "Toys\\Dolls"}, {19, 2, "&attr1=2"}});
    {
        // The folder lists are kept for as long as this object lives, so the braces mark the exact
        // end of the batch.
        const CaseFileBatch batch;
        // This first lookup makes the batch list the US folder, before the site changes.
        EXPECT_EQ(postableitemspecifics(grid), QStringLiteral("&attr1=2"));
        settings().postsite = QStringLiteral("UK");
        finditemspecsfile(grid);
        EXPECT_EQ(listingg().itemspecsfile, QStringLiteral("Dolls.dat"));
        // "Toys-Dolls" is longer than "Dolls" and would win if the folder were listed again. That
        // the result stays the same proves the kept list is used.
        writeBytes(us + QStringLiteral("UK/Toys-Dolls.dat"), "x");
        finditemspecsfile(grid);
        EXPECT_EQ(listingg().itemspecsfile, QStringLiteral("Dolls.dat")) << "the folder as the batch first listed it";
        settings().postsite = QStringLiteral("US");
        // Going back to the US folder must give its own list, not the UK one that was looked up
        // last.
        EXPECT_EQ(itemspecsfilenames(us), QStringList{"Toys.dat"});
    }
    // No batch is open now, so the folder is read afresh and the longer name wins.
    settings().postsite = QStringLiteral("UK");
    finditemspecsfile(grid);
    EXPECT_EQ(listingg().itemspecsfile, QStringLiteral("Toys-Dolls.dat"));
}

// Finding no file clears the file name but must not clear the specifics in the grid, or saving the
// listing again would lose them.
TEST_F(ListingTest, LoadingAListingWhoseCategoryHasNoFileKeepsItsItemSpecifics)
{
    Grid saved;
    fillListing(saved, {{0, 1, "Watch"}, {10, 1, "Jewelry & Watches\\Wristwatches"}, {19, 2, "&attr3221_10=32211"}});
    const QString path = appFile(QStringLiteral("Post/Data/Watch__0.dat"));
    savepostfile(saved, path);
    // A value left by an earlier listing shows that loading sets the name anew even when nothing
    // is found.
    listingg().itemspecsfile = QStringLiteral("left over.dat");
    Grid grid;
    loadpostfile(grid, path);
    EXPECT_EQ(listingg().itemspecsfile, QString());
    EXPECT_EQ(grid.TextMatrix(19, 2), QStringLiteral("&attr3221_10=32211"));
    // The same saved listing finds its file as soon as one exists, because the search runs at
    // every load and its result does not come from the saved file.
    writeBytes(appFile(QStringLiteral("Post/Item Specifics/Jewelry & Watches-Wristwatches.dat")), "x");
    loadpostfile(grid, path);
    EXPECT_EQ(listingg().itemspecsfile, QStringLiteral("Jewelry & Watches-Wristwatches.dat"));
}

// Removal goes by particular names, not by folder or pattern: "Pottery & Glass.dat" survives among
// the three that go, and a file with an obsolete name survives in the UK folder.
TEST_F(ListingTest, TheObsoleteFilesGoEvenReadOnlyAndTheUkFolderIsLeftAlone)
{
    removeoldspecifics();   // none there: nothing happens
    const QString us = appFile(QStringLiteral("Post/Item Specifics/"));
    for (const char* name : {"Glass-Art Glass.dat", "Glass-Glassware.dat", "Pottery & China.dat", "Pottery & Glass.dat"})
        writeBytes(us + QString::fromUtf8(name), "x");
    writeBytes(us + QStringLiteral("UK/Glass-Art Glass.dat"), "x");
    // On Windows a read-only file cannot be deleted until that attribute is lifted, so the removal
    // has to cope with it.
    QFile::setPermissions(us + QStringLiteral("Glass-Glassware.dat"), QFileDevice::ReadOwner);
    removeoldspecifics();
    EXPECT_EQ(itemspecsfilenames(us), QStringList{"Pottery & Glass.dat"});
    EXPECT_TRUE(QFileInfo::exists(us + QStringLiteral("UK/Glass-Art Glass.dat")));
}

// The clearing at the start reaches nothing out of the application folder: an obsolete name that
// is a link goes as the link, its target's permissions untouched, and a folder linked from
// elsewhere keeps what it holds.
TEST_F(ListingTest, TheObsoleteFilesGoAsLinksAndNothingOutOfTheApplicationFolderIsTouched)
{
    const QString us = appFile(QStringLiteral("Post/Item Specifics/"));
    const QString elsewhere = bm::test::dataHome() + QStringLiteral("/elsewhere/");
    writeBytes(elsewhere + QStringLiteral("target.dat"), "theirs");
    QFile::setPermissions(elsewhere + QStringLiteral("target.dat"), QFileDevice::ReadOwner);
    // Read back after being set, because a platform may report more permission bits than were
    // asked for.
    const QFileDevice::Permissions theirs = QFile::permissions(elsewhere + QStringLiteral("target.dat"));
    // QFile::link creates no folders, so the link's folder has to exist first.
    QDir().mkpath(us);
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("target.dat"), us + QStringLiteral("Glass-Art Glass.dat")));
    removeoldspecifics();
    // Asks about the link itself; QFileInfo::exists would follow it and answer for the target.
    EXPECT_FALSE(QFileInfo(us + QStringLiteral("Glass-Art Glass.dat")).isSymLink());
    // Changing permissions through a link changes its target, so lifting read-only before the
    // deletion must not be done on a link.
    EXPECT_EQ(QFile::permissions(elsewhere + QStringLiteral("target.dat")), theirs);

    writeBytes(elsewhere + QStringLiteral("specifics/Glass-Glassware.dat"), "another copy's");
    // The real folder has to go so that a link can take its name. cleanPath strips the trailing
    // slash, which would keep the path from naming the link itself.
    ASSERT_TRUE(QDir(us).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("specifics"), QDir::cleanPath(us)));
    removeoldspecifics();
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("specifics/Glass-Glassware.dat")));
}

// An entry starts at an ampersand and is cut at its first equals sign, so "&b=c=d" gives the value
// "c=d" and "&a" an empty one. Text without a leading ampersand yields no entries.
TEST(ItemSpecifics, TheStringJoinsAndSplitsItsEntries)
{
    const std::vector<ItemSpecificsEntry> entries = {{"attr3801_10", "38013"},
                                                     {"attr3801_12", "38022"},
                                                     {"attr_t3801_30", encodeitemspecificstext("PowerShot A75")}};
    const QString text = joinitemspecifics(entries);
    EXPECT_EQ(text, QStringLiteral("&attr3801_10=38013&attr3801_12=38022&attr_t3801_30=PowerShot A75"));
    EXPECT_EQ(splititemspecifics(text), entries);
    EXPECT_TRUE(splititemspecifics(QString()).empty());
    EXPECT_TRUE(splititemspecifics(QStringLiteral("attr=1")).empty());
    EXPECT_EQ(splititemspecifics(QStringLiteral("&a&b=c=d")),
              (std::vector<ItemSpecificsEntry>{{"a", ""}, {"b", "c=d"}}));
    // Builds a0 to a10; splitting stops at ten entries and drops the last.
    QString eleven;
    for (int i = 0; i < 11; ++i)
        eleven += QStringLiteral("&a%1=%1").arg(i);
    EXPECT_EQ(splititemspecifics(eleven).size(), 10u);
}

// Percent, ampersand, equals and plus are escaped; spaces and commas stay. Escaping the percent
// sign too is what lets a typed "%26" come back as typed: it is stored as "%2526" and decoded only
// once.
TEST(ItemSpecifics, FreeTextsAreEncodedSoTheyStayOneValue)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"Plain text, with commas & more", "Plain text, with commas %26 more"},
        {"a=b+c 100%", "a%3Db%2Bc 100%25"},
        {"&attr999=1", "%26attr999%3D1"},
        {"%26 typed literally", "%2526 typed literally"},
        {"No specials at all", "No specials at all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString stored = encodeitemspecificstext(QString::fromUtf8(c.typed));
        EXPECT_EQ(stored, QString::fromUtf8(c.stored));
        EXPECT_EQ(decodeitemspecificstext(stored), QString::fromUtf8(c.typed));
        // Stored in a string, it comes back as one entry.
        const auto entries = splititemspecifics(joinitemspecifics({{"attr_t1_30", stored}, {"attr1_10", "5"}}));
        // Without the escapes, the typed "&attr999=1" would split into further entries here.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(decodeitemspecificstext(entries[0].value), QString::fromUtf8(c.typed));
    }
    // Decoding takes lower-case hex too, but only for the characters that encoding escapes: "%41"
    // and a lone percent sign pass through unchanged.
    EXPECT_EQ(decodeitemspecificstext(QStringLiteral("%2b%3d%41%")), QStringLiteral("+=%41%"));
}

// The reader either returns the complete table or throws a TableFileError of kind Damaged; it
// hands back no partial table.
TEST_F(ListingTest, AnItemSpecificsFileIsReadWholeOrRefusedNamingItsProblem)
{
    const QString path = appFile(QStringLiteral("Post/Item Specifics/Books-Fiction.dat"));
    writeTable(path, {{"Attribute", "Field", "", "Value", "Code"},
                      {"Format", "attr2283_10", "", "Hardcover", "22831", "Paperback", "22832"},
                      {"Language", "attr2283_11", "", "English", "22833"}});
    std::unique_ptr<Grid> table = readitemspecstable(path);
    // Column 5 lies past the header's five cells, so rows longer than the header keep their
    // further value and code pairs.
    EXPECT_EQ(table->TextMatrix(1, 5), QStringLiteral("Paperback"));

    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"not a table file", "Format\tattr1\n", "damaged"},
        {"truncated", "BMTABLE\t1\t10\t5\nA\tB\t\t\t\n", "damaged"},
        {"a field name that would start a field of its own", "", "row 2"},
        {"a header claiming rows it does not hold", "BMTABLE\t1\t50000\t5\nEND\n", "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty bytes mark the case whose file is well formed but whose content is bad: the
        // ampersand in the field name would add a field to the specifics string. Row 2 counts the
        // header as row 1.
        if (c.bytes.isEmpty())
            writeTable(path, {{"Attribute", "Field"}, {"Format", "attr1&attr2=9"}});
        else
            writeBytes(path, c.bytes);
        try {
            readitemspecstable(path);
            // Reached only if nothing was thrown, which makes a silent success a failure.
            ADD_FAILURE() << "read";
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
    }
}

} // namespace bm::categoryfields_test
