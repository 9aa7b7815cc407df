#include "buyerskit.h"

#include "buyers/mailinglist.h"
#include "core/folderstore.h"
#include "core/foldertreemodel.h"
#include "core/recordmodel.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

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
        test::openedUrls().clear();
    }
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
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
        QStringList lines;
        for (const QStringList& cells : parseCommaText(bytes)) {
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
    EXPECT_EQ(got.size(), expected.size()) << got.join(QStringLiteral("|")).toStdString();
    for (const QString& address : expected)
        EXPECT_TRUE(got.contains(address)) << address.toStdString();
    // In ascending order.
    QStringList sorted = got;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(got, sorted);
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls().front().toLocalFile(), mailinglistpath());
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Mailing List Updated!"));
    EXPECT_EQ(togrid().Rows(), 1);
}

TEST_F(MailingListUpdate, AnEmptyStoreWritesAnEmptyListAndOpensIt)
{
    createmailinglist();
    EXPECT_TRUE(QFile::exists(mailinglistpath()));
    EXPECT_TRUE(listLines().isEmpty());
    EXPECT_EQ(test::openedUrls().size(), 1u);
}

TEST_F(MailingListUpdate, AListFileThatCannotBeReadIsToldAndKeptAsItIs)
{
    storekit::writeBytes(mailinglistpath(), "only.here@example.com\r\n");
    folder("ST-Paid", {"bob@example.com"});
    {
        test::UnreadableFile unreadable(mailinglistpath());
        ScriptedDialogHost host;
        host.expectMessage("Error Creating Mailing List", TextMatch(), MsgResult::Ok);
        createmailinglist();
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
    got.sort();
    EXPECT_EQ(got, (QStringList{"Ann@Example.com", "ann@example.com", "ann@example.com", "new@example.com"}));
}

TEST_F(MailingListUpdate, LetterCaseIsIgnoredBeyondAsciiAndInAddressesTheFolderHoldsEscaped)
{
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

TEST(MailingListFile, AnAddressWithACommaOrAQuoteComesBackAsOneLine)
{
    storekit::freshRecordStore();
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

} // namespace
} // namespace bm
