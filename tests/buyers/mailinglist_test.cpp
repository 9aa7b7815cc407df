/*
 * Checks how the seller's mailing list file is built from the email addresses in the status
 * folders. createmailinglist() saves the shown folder, adds the addresses the list lacks, writes
 * the result in order, opens it and sets the status text; when a read fails it returns the failure
 * and the old list stays. The fixture's folder() writes folder files through the shared togrid(),
 * while records not yet saved are added to fromgrid(). The last tests call savemailinglist() and
 * readmailinglist() directly to pin down quoting and line order.
 */
#include "buyerskit.h"

#include "buyers/mailinglist.h"
#include "core/folderstore.h"
#include "core/foldertreemodel.h"
#include "core/recordmodel.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordcolumnkeys.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace bm {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

// Two status folders in the tree (the shown one and "Paid"), an archive year beside them.
class MailingListUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storekit::freshRecordStore();
        FolderTreeModel& tree = windowstate().tree;
        tree.addNode({}, QStringLiteral("Auction Data"), QStringLiteral("Auction Data"));
        tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Current & Recent"), QStringLiteral("Current"));
        tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Paid"), QStringLiteral("Paid"));
        tree.addNode({}, QStringLiteral("Archives"), QStringLiteral("Archives"));
        tree.addNode(QStringLiteral("Archives"), QStringLiteral("ARC-2024"), QStringLiteral("2024"));
        g().currentfolderkey = QStringLiteral("ST-Current & Recent");
        // The opened links are kept in a shared list, so those of an earlier test would spoil the
        // counts.
        test::openedUrls().clear();
    }
    // Writes one folder file with a record for each address, in the order given. togrid() is only
    // a workspace here: it is cut to its key row before and after, so no record leaks into the
    // next folder. A failed ASSERT leaves this helper alone; the calling test runs on.
    static void folder(const char* key, std::initializer_list<const char*> emails)
    {
        writeDefaultKeyRow(togrid());
        togrid().setRows(1);
        for (const char* email : emails)
            storekit::addRecord(togrid(), {{"Email", email}, {"UserID", "someone"}});
        ASSERT_TRUE(savetogrid(QString::fromUtf8(key)));
        togrid().setRows(1);
    }
    // The file's lines as comma-separated text reads them: one address a line.
    static QStringList listLines()
    {
        const QByteArray bytes = storekit::fileBytes(mailinglistpath());
        // An empty file is a valid list with no addresses; otherwise the last line too must end in
        // CR LF.
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
        QStringList lines;
        for (const QStringList& cells : parseCommaText(bytes)) {
            // This also tests the quoting: an address with a bare comma would be parsed into two
            // cells and fail here.
            EXPECT_EQ(cells.size(), 1);
            lines << cells.value(0);
        }
        return lines;
    }
};

TEST_F(MailingListUpdate, EveryFolderAddsTheAddressesTheListLacksAndTheListKeepsItsOwnLines)
{
    storekit::writeBytes(mailinglistpath(), "zed@example.com\r\nwritten.by@hand.org\r\n");
    folder("ST-Current & Recent", {});
    folder("ST-Paid", {"lead@example.com", "bob@example.com", "ZED@example.COM"});
    // The shown folder holds records not saved yet; the update saves it first.
    storekit::addRecord(fromgrid(), {{"Email", "ann@example.com"}, {"UserID", "ann"}});
    storekit::addRecord(fromgrid(), {{"Email", " lead@example.com"}, {"UserID", "lead"}});
    storekit::addRecord(fromgrid(), {{"Email", "ANN@EXAMPLE.COM"}, {"UserID", "ann"}});
    storekit::addRecord(fromgrid(), {{"Email", "   "}, {"UserID", "blank"}});

    createmailinglist();

    QStringList got = listLines();
    // Each address once in any letter case; one stored with a leading blank is another address.
    QStringList expected{"zed@example.com", "written.by@hand.org", "ann@example.com", " lead@example.com",
                         "lead@example.com", "bob@example.com"};
    // Two lines from the list, two from the shown folder and two from Paid make six. With the
    // count equal and each expected address found, there is no room for extras.
    EXPECT_EQ(got.size(), expected.size()) << got.join(QStringLiteral("|")).toStdString();
    for (const QString& address : expected)
        EXPECT_TRUE(got.contains(address)) << address.toStdString();
    // In ascending order.
    QStringList sorted = got;
    // Sorting a copy and comparing tests the order without spelling it out; the stable sort leaves
    // equal addresses as they came.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(got, sorted);
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls().front().toLocalFile(), mailinglistpath());
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Mailing List Updated!"));
    // Only the key row may be left in togrid() once the update is done.
    EXPECT_EQ(togrid().Rows(), 1);
}

TEST_F(MailingListUpdate, AnEmptyStoreWritesAnEmptyListAndOpensIt)
{
    createmailinglist();
    // With nothing to list, the file is still created, so there is one to open.
    EXPECT_TRUE(QFile::exists(mailinglistpath()));
    EXPECT_TRUE(listLines().isEmpty());
    EXPECT_EQ(test::openedUrls().size(), 1u);
}

TEST_F(MailingListUpdate, AListFileThatCannotBeReadIsToldAndKeptAsItIs)
{
    storekit::writeBytes(mailinglistpath(), "only.here@example.com\r\n");
    folder("ST-Paid", {"bob@example.com"});
    {
        // The file is unreadable only until this block ends, so its bytes can be compared below.
        test::UnreadableFile unreadable(mailinglistpath());
        ScriptedDialogHost host; // the update answers its failure; the menu command shows it
        const std::vector<Failure> told = createmailinglist();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].title, QStringLiteral("Error Creating Mailing List"));
        // The first 13 characters are the fixed part with the error number; the text after them is
        // not compared.
        EXPECT_EQ(told[0].shownText().left(13), QStringLiteral("Error # 75 | "));
    }
    EXPECT_EQ(storekit::fileBytes(mailinglistpath()), QByteArray("only.here@example.com\r\n"));
    EXPECT_TRUE(test::openedUrls().empty());
}

TEST_F(MailingListUpdate, EveryLineOfTheListFileStaysEvenBesideOneInAnotherLetterCase)
{
    storekit::writeBytes(mailinglistpath(), "Ann@Example.com\r\nann@example.com\r\nann@example.com\r\n");
    folder("ST-Paid", {"ANN@EXAMPLE.COM", "new@example.com"});
    createmailinglist();
    QStringList got = listLines();
    // This sort goes by character code, so "Ann" comes before "ann". It makes the comparison
    // independent of the order in the file.
    got.sort();
    EXPECT_EQ(got, (QStringList{"Ann@Example.com", "ann@example.com", "ann@example.com", "new@example.com"}));
}

TEST_F(MailingListUpdate, LetterCaseIsIgnoredBeyondAsciiAndInAddressesTheFolderHoldsEscaped)
{
    // Four pairs, each alike but for case: an accented E, the Kelvin sign beside a plain k, and
    // two with a backslash or a tab. The first spelling of each pair is the one expected to stay.
    folder("ST-Paid", {"\xC3\x89MILE@example.fr", "\xC3\xA9mile@EXAMPLE.fr", "\xE2\x84\xAA@example.com",
                       "k@example.com", "back\\slash@example.com", "BACK\\SLASH@example.com",
                       "tab\there@example.com", "TAB\tHERE@example.com"});
    createmailinglist();
    QStringList got = listLines();
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("back\\slash@example.com"), QStringLiteral("tab\there@example.com"),
                                QStringLiteral("\u00C9MILE@example.fr"), QStringLiteral("\u212A@example.com")}))
        << got.join(QStringLiteral("|")).toStdString();
}

TEST_F(MailingListUpdate, AFolderThatCannotBeReadEndsTheUpdateWithTheListAsItWas)
{
    storekit::writeBytes(mailinglistpath(), "only.here@example.com\r\n");
    folder("ST-Current & Recent", {"ann@example.com"});
    folder("ST-Paid", {"bob@example.com"});
    {
        // Only Paid fails. The address from the readable folder must not reach the file either, as
        // a list missing a whole folder would look complete.
        test::UnreadableFile unreadable(folderfilepath(QStringLiteral("ST-Paid")));
        ScriptedDialogHost host; // the store's failure is handed on, for the menu command to show once
        const std::vector<Failure> told = createmailinglist();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].title, QStringLiteral("Error Loading Data :("));
        EXPECT_EQ(told[0].offer, Failure::Offer::Nothing);
    }
    EXPECT_EQ(storekit::fileBytes(mailinglistpath()), QByteArray("only.here@example.com\r\n"));
    // The folder is named as the tree shows it, Paid, and not by its key, ST-Paid.
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Mailing List not updated: Paid could not be read"));
    EXPECT_TRUE(test::openedUrls().empty());
}

// The shown folder, held as its file holds it, is not read from its file again; its records are
// met in the file's order all the same (the first spelling of an address is the one kept).
TEST_F(MailingListUpdate, TheShownFolderHeldAsItsFileIsReadWhereItIsHeld)
{
    folder("ST-Current & Recent", {"Ann@Example.com", "zed@example.com", "ann@example.com"});
    folder("ST-Paid", {"ANN@EXAMPLE.COM", "bob@example.com"});
    // Fills fromgrid() from the file, so it has to come before the file is made unreadable.
    ASSERT_TRUE(loadfolder(QStringLiteral("ST-Current & Recent")));
    {
        test::UnreadableFile unreadable(folderfilepath(QStringLiteral("ST-Current & Recent")));
        createmailinglist();
    }
    EXPECT_EQ(listLines(), (QStringList{"Ann@Example.com", "bob@example.com", "zed@example.com"}));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Mailing List Updated!"));
}

TEST_F(MailingListUpdate, AShownFolderSortedOtherwiseThanItsFileIsMetInTheFilesOrder)
{
    settings().defaultfoldersort = 2;   // invoice numbers descending
    writeDefaultKeyRow(togrid());
    togrid().setRows(1);
    // The file holds invoice 1 before invoice 2, while the descending sort shows 2 first. The two
    // orders therefore disagree on which spelling is met first, and the result tells which one was
    // followed.
    storekit::addRecord(togrid(), {{"Email", "Ann@Example.com"}, {"Invoice #", "1"}});
    storekit::addRecord(togrid(), {{"Email", "ann@example.com"}, {"Invoice #", "2"}});
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Paid")));
    togrid().setRows(1);
    g().currentfolderkey = QStringLiteral("ST-Paid");
    ASSERT_TRUE(loadfolder(QStringLiteral("ST-Paid")));
    // Guards the premise: if the grid stood in the file's order, the last check would prove
    // nothing.
    ASSERT_EQ(fromgrid().TextMatrix(1, fromgrid().colIndexOf(col::Email)), QStringLiteral("ann@example.com"));

    createmailinglist();

    EXPECT_EQ(listLines(), QStringList{"Ann@Example.com"});
}

TEST(MailingListFile, AnAddressWithACommaOrAQuoteComesBackAsOneLine)
{
    storekit::freshRecordStore();
    // These are already in ascending order, a quote coming before p, so the sort on saving does
    // not disturb the comparison.
    const QStringList addresses{QStringLiteral("\"Smith, Jo\" <jo@example.com>"), QStringLiteral("plain@example.com")};
    savemailinglist(mailinglistpath(), addresses);
    EXPECT_EQ(readmailinglist(mailinglistpath()).addresses(), addresses);
}

// The file's order is the grid's ascending order: addresses that are wholly a number first, by
// value; then the rest by their letters with case folded (beyond ASCII too: the Kelvin sign is a
// "k"), compared unit by unit; addresses equal but for case keep the order they were met in.
TEST(MailingListFile, TheLinesAreWrittenInTheGridsAscendingOrder)
{
    storekit::freshRecordStore();
    const QStringList met{
        QStringLiteral("zoe@example.com"),      QStringLiteral("Bob@Example.com"),
        QStringLiteral("10"),                   QStringLiteral("bob@example.com"),
        QStringLiteral("9"),                    QStringLiteral("\"Smith, Jo\" <jo@example.com>"),
        QStringLiteral("2b@example.com"),       QStringLiteral("10a@example.com"),
        QStringLiteral("\u00C9mile@example.fr"), QStringLiteral("emile@example.fr"),
        QStringLiteral("\u00E9mile@example.fr"), QStringLiteral("Zo\u00EB@example.com"),
        QStringLiteral("_under@example.com"),   QStringLiteral("[x]@example.com"),
        QStringLiteral(" lead@example.com"),    QStringLiteral("a,b@example.com"),
        QStringLiteral("BOB@EXAMPLE.COM"),      QStringLiteral("1.5"),
        QStringLiteral("\u212A@example.com"),   QStringLiteral("k@example.com"),
    };
    savemailinglist(mailinglistpath(), met);
    EXPECT_EQ(storekit::fileBytes(mailinglistpath()).toStdString(), std::string(
        "1.5\r\n"
        "9\r\n"
        "10\r\n"
        "\" lead@example.com\"\r\n"
        "\"\"\"Smith, Jo\"\" <jo@example.com>\"\r\n"
        "10a@example.com\r\n"
        "2b@example.com\r\n"
        "[x]@example.com\r\n"
        "_under@example.com\r\n"
        "\"a,b@example.com\"\r\n"
        "Bob@Example.com\r\n"
        "bob@example.com\r\n"
        "BOB@EXAMPLE.COM\r\n"
        "emile@example.fr\r\n"
        "\xE2\x84\xAA@example.com\r\n"
        "k@example.com\r\n"
        "zoe@example.com\r\n"
        "Zo\xC3\xAB@example.com\r\n"
        "\xC3\x89mile@example.fr\r\n"
        "\xC3\xA9mile@example.fr\r\n"));
}

// A list of addresses only (none blank, none wholly a number) comes out in the order the grid's
// ascending sort gives the same lines, whatever order they were met in: letter case folded beyond
// ASCII too, UTF-16 units compared (a character beyond them before a full-width letter), keys alike
// in their first sixteen or more bytes, one the start of another, white space and digits in front,
// escaped characters.
TEST(MailingListFile, AListOfAddressesOnlyIsWrittenInTheGridsAscendingOrderWhateverTheOrderMet)
{
    storekit::freshRecordStore();
    QStringList met{
        QStringLiteral("Bob@Example.com"),
        QStringLiteral("bob@example.com"),
        QStringLiteral("BOB@EXAMPLE.COM"),
        QStringLiteral("\U0001F600@example.com"),
        QStringLiteral("\uFF21@example.com"),
        QStringLiteral("\uFF41@example.com"),
        QStringLiteral("\u00C9mile@example.fr"),
        QStringLiteral("\u00E9MILE@example.fr"),
        QStringLiteral("emile@example.fr"),
        QStringLiteral("\u212A@example.com"),
        QStringLiteral("k@example.com"),
        QStringLiteral("Stra\u00DFe@example.de"),
        QStringLiteral("strasse@example.de"),
        QStringLiteral("longname.sharedstart@example.com"),
        QStringLiteral("longname.sharedstart@example.co"),
        QStringLiteral("LONGNAME.SHAREDSTART@EXAMPLE.COM"),
        QStringLiteral("longname.sharedSTART@a.com"),
        QStringLiteral("longname.shared"),
        QStringLiteral("longname.sharedz"),
        QStringLiteral("longname.shared\u00E9@example.com"),
        QStringLiteral("sixteen-bytes-ab"),
        QStringLiteral("sixteen-bytes-aB@x"),
        QStringLiteral("sixteen-bytes-abz@x"),
        QStringLiteral("sixteen-bytes-abA@x"),
        QStringLiteral("123abc@example.com"),
        QStringLiteral("1e5x@example.com"),
        QStringLiteral("+1@example.com"),
        QStringLiteral("-"),
        QStringLiteral("."),
        QStringLiteral("e"),
        QStringLiteral(" lead@example.com"),
        QStringLiteral("\tTab@example.com"),
        QStringLiteral("tab\there@example.com"),
        QStringLiteral("back\\slash@example.com"),
        QStringLiteral("[x]@example.com"),
        QStringLiteral("_under@example.com"),
        QStringLiteral("\"Smith, Jo\" <jo@example.com>"),
        QStringLiteral("zoe@example.com"),
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in the order met" : "met the other way round");
        // Reversing changes which of the spellings alike but for case is met first, so the
        // expected order is worked out anew in each pass.
        if (pass == 1)
            std::reverse(met.begin(), met.end());
        Grid grid;
        // The grid's own sort is the yardstick: one column, with an address in each row and none
        // kept as a heading.
        grid.setCols(1);
        grid.setRows(static_cast<int>(met.size()));
        for (int row = 0; row < grid.Rows(); ++row)
            grid.setTextMatrix(row, 0, met[row]);
        grid.Sort(0, SortOrder::GenericAscending);
        QStringList expected;
        for (int row = 0; row < grid.Rows(); ++row)
            expected << grid.TextMatrix(row, 0);

        savemailinglist(mailinglistpath(), met);
        QStringList written;
        // Joining the cells gives back the whole line, so this check looks at order alone; quoting
        // is covered by the tests above.
        for (const QStringList& cells : parseCommaText(storekit::fileBytes(mailinglistpath())))
            written << cells.join(QLatin1Char(','));
        EXPECT_EQ(written, expected) << written.join(QStringLiteral("|")).toStdString();
    }
}

} // namespace
} // namespace bm
