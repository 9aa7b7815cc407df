/*
 * Checks how feedback is kept on disk and matched to folder records, using made-up entries and no
 * simulator. Record and journal tests start with no Feedback folder, so whatever they read there
 * was written by the test itself. The page cutter, comment choice and address builders are tested
 * as plain functions of their arguments. The last part joins the pieces: folders are saved to
 * disk, a list of entries is applied to them, and the folders are loaded again to compare the
 * marks and record files. User IDs are compared with their letter case throughout, while item
 * numbers in a folder match in either case.
 */
#include "buyerskit.h"

#include "buyers/feedbackleft.h"
#include "buyers/feedbackpages.h"
#include "buyers/feedbackrecords.h"
#include "core/folderstore.h"
#include "core/foldertreemodel.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/tablefile.h"
#include "web/ebayvars.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace bm {
namespace {

// Base of the tests that touch the disk or the journal; the pure functions further down use plain
// TEST and need none of this.
class FeedbackRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buyerskit::freshBuyerFolders();
        // Removing the folder after the fresh setup means the first savefeedbackrecord of a test
        // has to create it as well as the file.
        QDir(g().apppath + QStringLiteral("/Feedback")).removeRecursively();
    }
};

// A one-letter ID is filled up with an underscore and an empty one becomes xx. Characters such as
// ? and <, which some file systems refuse in names, also turn into an underscore.
TEST_F(FeedbackRecords, TheFileOfAUserIdIsNamedByItsFirstTwoCharactersWithBlanksAndEmptyIdsFilled)
{
    // "a" and "a?b" both give a_.dat, so a file can hold several users and its name never proves
    // whose record is inside. "Zed" keeps its capital Z.
    const struct {
        const char* userid;
        const char* file;
    } cases[] = {{"bob", "bo.dat"}, {"a", "a_.dat"}, {"", "xx.dat"}, {"Zed", "Ze.dat"}, {"a?b", "a_.dat"}, {"x<", "x_.dat"}};
    for (const auto& c : cases)
        EXPECT_EQ(feedbackrecordpath(QString::fromUtf8(c.userid)), g().apppath + QStringLiteral("/Feedback/") + QString::fromUtf8(c.file))
            << c.userid;
}

// The fields are 40 bytes of user ID, 20 of item number and 80 of comment, with no separator or
// line end, so a reader finds record n at n times 140.
TEST_F(FeedbackRecords, ARecordIsOneHundredFortyBytesOfThreeBlankPaddedFieldsCutAtTheirWidths)
{
    ASSERT_TRUE(savefeedbackrecord(QStringLiteral("bob"), QStringLiteral("1234"), QStringLiteral("Great Buyer")));
    const QByteArray expected = buyerskit::field("bob", 40) + buyerskit::field("1234", 20) + buyerskit::field("Great Buyer", 80);
    EXPECT_EQ(buyerskit::fileAt("Feedback/bo.dat"), expected);

    // Each value is longer than its field: 45 characters go into 40, 25 into 20 and 90 into 80. A
    // value that spilled over would shift the fields after it and every later record.
    const QString longid(45, QLatin1Char('u'));
    const QString longitem(25, QLatin1Char('9'));
    const QString longcomment(90, QLatin1Char('c'));
    ASSERT_TRUE(savefeedbackrecord(longid, longitem, longcomment));
    const QByteArray second = buyerskit::fileAt("Feedback/uu.dat");
    EXPECT_EQ(second, QByteArray(40, 'u') + QByteArray(20, '9') + QByteArray(80, 'c'));
    // Compared as cut, the same long feedback is there already.
    EXPECT_FALSE(savefeedbackrecord(longid, longitem, QStringLiteral("other")));
    // Still one record: the refused save must leave the file as it was, even though its comment
    // differed.
    EXPECT_EQ(buyerskit::fileAt("Feedback/uu.dat").size(), 140);
}

// The key is user ID plus item number; the comment is not part of it, so a second comment for the
// same pair is refused and the first one stays.
TEST_F(FeedbackRecords, RecordsAreAppendedOncePerUserAndItemWithLetterCaseKeptApart)
{
    EXPECT_TRUE(savefeedbackrecord(QStringLiteral("bob"), QStringLiteral("1"), QStringLiteral("First")));
    EXPECT_TRUE(savefeedbackrecord(QStringLiteral("bob"), QStringLiteral("2"), QStringLiteral("Second")));
    EXPECT_FALSE(savefeedbackrecord(QStringLiteral("bob"), QStringLiteral("1"), QStringLiteral("Again")));
    EXPECT_TRUE(savefeedbackrecord(QStringLiteral("boB"), QStringLiteral("1"), QStringLiteral("Other Bob")));
    // "bo" is the beginning of "bob" and shares its file, so the ID field has to be compared
    // whole; a prefix match would take this for bob's record and refuse it.
    EXPECT_TRUE(savefeedbackrecord(QStringLiteral("bo"), QStringLiteral("1"), QStringLiteral("Short Bob")));
    // Five saves, one of them refused: four records of 140 bytes, 560 in all.
    EXPECT_EQ(buyerskit::fileAt("Feedback/bo.dat").size(), 4 * 140);
    EXPECT_EQ(storedfeedback(QStringLiteral("bob"), QStringLiteral("1"))->comment, QStringLiteral("First"));
    EXPECT_EQ(storedfeedback(QStringLiteral("boB"), QStringLiteral("1"))->comment, QStringLiteral("Other Bob"));
    EXPECT_EQ(storedfeedback(QStringLiteral("bob"), QStringLiteral("2"))->userid, QStringLiteral("bob"));
    // Here the file exists and holds bob, but not this item; for "nobody" there is no file at all.
    // Both lookups come back empty instead of failing.
    EXPECT_FALSE(storedfeedback(QStringLiteral("bob"), QStringLiteral("3")));
    EXPECT_FALSE(storedfeedback(QStringLiteral("nobody"), QStringLiteral("1")));
}

// Feedback an earlier version recorded under an ID with accents (its field in UTF-8, cut at 40
// bytes, or in 8-bit text) is the feedback already held: found, shown, never recorded twice.
TEST_F(FeedbackRecords, FeedbackAnEarlierVersionRecordedUnderAnAccentedIdIsFoundAndNotRecordedAgain)
{
    // 5 + 34 + 1 makes 40 characters, but each "ö" takes two bytes in UTF-8, so the whole ID needs
    // 42 bytes. Its first 39 characters fill the 40-byte field exactly.
    const QString longId = QStringLiteral("jörg.") + QString(34, QLatin1Char('k')) + QStringLiteral("ö");
    ASSERT_EQ(longId.size(), 40);
    ASSERT_EQ(longId.left(39).toUtf8().size(), 40);   // the last "ö" did not fit
    // The full ID to look up stands beside the bytes the file holds. "zoë_ångström" is 15 bytes in
    // UTF-8 and 12 in 8-bit text, so a comparison in one encoding alone would miss the other
    // record.
    const struct {
        const char* name;
        QString userid;
        QByteArray idField;
    } earlier[] = {
        {"UTF-8", QStringLiteral("zoë_ångström"), QStringLiteral("zoë_ångström").toUtf8()},
        {"UTF-8 cut at 40 bytes", longId, longId.left(39).toUtf8()},
        {"8-bit", QStringLiteral("zoë_ångström"), QStringLiteral("zoë_ångström").toLatin1()},
    };
    for (const auto& e : earlier) {
        SCOPED_TRACE(e.name);
        // The first and third cases use the same ID and therefore the same file, so the folder is
        // emptied between them.
        QDir(g().apppath + QStringLiteral("/Feedback")).removeRecursively();
        QDir().mkpath(g().apppath + QStringLiteral("/Feedback"));
        const QString path = feedbackrecordpath(e.userid);
        // The record is put together by hand because savefeedbackrecord could not be relied on to
        // write these older forms of the ID field.
        storekit::writeBytes(path, buyerskit::field(e.idField, 40) + buyerskit::field("110245770299", 20)
                                       + buyerskit::field("Fast payment", 80));
        const std::optional<StoredFeedback> stored = storedfeedback(e.userid, QStringLiteral("110245770299"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->comment, QStringLiteral("Fast payment"));
        EXPECT_FALSE(savefeedbackrecord(e.userid, QStringLiteral("110245770299"), QStringLiteral("Fast payment")));
        QFile file(path);
        EXPECT_EQ(file.size(), 140) << "the same feedback recorded a second time";
    }
}

// A row matches when the item number agrees in either letter case and the user ID agrees exactly.
// The first such row takes the mark; Left goes to FGS and Rcvd to FRS.
TEST_F(FeedbackRecords, TheFolderRecordOfTheSameItemAndExactUserIdGetsTheStateOfItsKind)
{
    Grid& folder = togrid();
    storekit::addRecord(folder, {{"Item #", "ab100"}, {"UserID", "Bob"}});        // other letter case of the ID
    storekit::addRecord(folder, {{"Item #", "AB100"}, {"UserID", "bob"}});        // the one
    storekit::addRecord(folder, {{"Item #", "AB100"}, {"UserID", "bob"}});        // a second sale: left alone
    storekit::addRecord(folder, {{"Item #", "200"}, {"UserID", "ann"}, {"FGS", "3"}});
    // The first two entries both land on the second row, one per column. The two for item 200 do
    // the same on the last row, where Left replaces the 3 already in FGS with 1. Item 999 matches
    // no row.
    const QList<FeedbackEntry> entries{
        {QStringLiteral("ab100"), QStringLiteral("bob"), QStringLiteral("Neutral"), {}, {}, {}, QStringLiteral("Left")},
        {QStringLiteral("AB100"), QStringLiteral("bob"), QStringLiteral("Negative"), {}, {}, {}, QStringLiteral("Rcvd")},
        {QStringLiteral("200"), QStringLiteral("ann"), QStringLiteral("Positive"), {}, {}, {}, QStringLiteral("Rcvd")},
        {QStringLiteral("200"), QStringLiteral("ann"), QStringLiteral("Negative"), {}, {}, {}, QStringLiteral("Left")},
        {QStringLiteral("999"), QStringLiteral("ann"), QStringLiteral("Positive"), {}, {}, {}, QStringLiteral("Rcvd")},
    };
    // The count is of marks changed, not of rows: two rows with two columns each give 4. Entries
    // that find their state already set add nothing, which is why the repeat below returns 0.
    EXPECT_EQ(applyfeedbacktofolder(folder, entries), 4);
    EXPECT_EQ(storekit::columnTexts(folder, "FGS"), (QStringList{"", "2", "", "1"}));
    EXPECT_EQ(storekit::columnTexts(folder, "FRS"), (QStringList{"", "1", "", "3"}));
    // The same feedback again changes nothing.
    EXPECT_EQ(applyfeedbacktofolder(folder, entries), 0);
}

// Downloaded entries carry the capitalised word and the leave-feedback choice the lower-case one,
// so both must give the same digit. An empty type gives an empty state, which leaves it distinct
// from a negative.
TEST_F(FeedbackRecords, StatesAreThreeTwoOneForEitherSpellingOfTheType)
{
    EXPECT_EQ(feedbackstate(QStringLiteral("Positive")), QStringLiteral("3"));
    EXPECT_EQ(feedbackstate(QStringLiteral("positive")), QStringLiteral("3"));
    EXPECT_EQ(feedbackstate(QStringLiteral("Neutral")), QStringLiteral("2"));
    EXPECT_EQ(feedbackstate(QStringLiteral("negative")), QStringLiteral("1"));
    EXPECT_EQ(feedbackstate(QString()), QString());
}

// ---- cutting a page into entries ----

const QStringList kItemGroups{QStringLiteral("<!-- e -->"), QStringLiteral("<!-- /e -->"), QStringLiteral("<TR>"),
                              QStringLiteral("</TR>")};

// The first two markers enclose an entry and the last two the text kept from it. The stray x
// between entries belongs to none and is dropped.
TEST(FeedbackEntryCutting, EachEntryIsCutOnceInPageOrder)
{
    const QString page = QStringLiteral("<!-- e --><TR>one</TR><!-- /e --> x <!-- e --><TR>two</TR><!-- /e -->"
                                        "<!-- e --><TR>three</TR><!-- /e -->");
    EXPECT_EQ(cutfeedbackentries(page, kItemGroups), (QStringList{"one", "two", "three"}));
}

// The cutting has to move forward on every turn or stop. A cutter that stayed in place would hang
// this test rather than fail an expectation.
TEST(FeedbackEntryCutting, PagesThatWouldMakeTheCuttingGoRoundEndIt)
{
    // The unfinished second entry is dropped while the one before it is kept. Two entries with
    // identical text both come back, so the cutter must go by position in the page and not by the
    // text it has already seen.
    const struct {
        const char* name;
        QString page;
        QStringList groups;
        QStringList expected;
    } cases[] = {
        {"markers that are all empty", QStringLiteral("<TR>a</TR>"), {"", "", "", ""}, {}},
        {"an empty value cut at the start", QStringLiteral("xx"), {"", "x", "", ""}, {}},
        {"an entry whose end marker never comes", QStringLiteral("<!-- e --><TR>one</TR><!-- /e --><!-- e --><TR>two"),
         kItemGroups, {"one"}},
        {"an entry repeated word for word", QStringLiteral("<!-- e --><TR>same</TR><!-- /e --><!-- e --><TR>same</TR><!-- /e -->"),
         kItemGroups, {"same", "same"}},
        {"no entries", QStringLiteral("<P>You have no feedback yet.</P>"), kItemGroups, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutfeedbackentries(c.page, c.groups), c.expected) << c.name;
}

// ---- the comment of one item ----

TEST(FeedbackComment, APositiveRandomChoiceDrawsFromTheFirstTwentyFiveCommentsElseTheDialogsComment)
{
    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty << QStringLiteral("c%1").arg(i);
    const FeedbackChoice random{QStringLiteral("positive"), QStringLiteral("typed"), true, thirty};
    EXPECT_EQ(feedbackcommentfor(random, [] { return 0.0; }), QStringLiteral("c1"));
    // With 25 choices 0.9999 reaches index 24, c25; drawing from all thirty would give c30.
    // Likewise 0.5 times 25 is 12.5, cut to index 12, which is c13 and not c16.
    EXPECT_EQ(feedbackcommentfor(random, [] { return 0.9999; }), QStringLiteral("c25"));
    EXPECT_EQ(feedbackcommentfor(random, [] { return 0.5; }), QStringLiteral("c13"));
    // Each case breaks one condition for a random draw: the type, the random flag, or a list with
    // a usable comment in it. Blank comments count as absent, so a list of them falls back to the
    // typed text.
    const struct {
        const char* name;
        FeedbackChoice choice;
    } typed[] = {
        {"neutral", {QStringLiteral("neutral"), QStringLiteral("typed"), true, thirty}},
        {"negative", {QStringLiteral("negative"), QStringLiteral("typed"), true, thirty}},
        {"not random", {QStringLiteral("positive"), QStringLiteral("typed"), false, thirty}},
        {"no comment in the list", {QStringLiteral("positive"), QStringLiteral("typed"), true, {}}},
        {"only blank comments", {QStringLiteral("positive"), QStringLiteral("typed"), true, {" ", ""}}},
    };
    // A draw made by mistake would show: 0.3 times 25 is 7.5, index 7, so the thirty comments
    // would give c8 instead of the typed text.
    for (const auto& c : typed)
        EXPECT_EQ(feedbackcommentfor(c.choice, [] { return 0.3; }), QStringLiteral("typed")) << c.name;
}

// ---- the addresses ----

TEST(LeaveFeedbackAddress, OnlyTheUserIdsAndTheCommentAreEncoded)
{
    // These characters would change the address if left raw: & would begin another field and #
    // would cut off the rest. The percent sign is encoded once, so "e%f" becomes "e%25f".
    const QString nasty = QStringLiteral("a&b<c#d?e%f\"g'h i");
    const QString form = leavefeedbackformaddress(QStringLiteral("http://e/lf?u=[OTHERUSERID]&i=[ITEMNUMBER]"), nasty,
                                                  QStringLiteral("123"));
    EXPECT_EQ(form, QStringLiteral("http://e/lf?u=a%26b%3Cc%23d%3Fe%25f%22g%27h%20i&i=123"));
    // The pass, transaction and type values go in exactly as given, so the plus in P+1 stays a
    // plus, while the seller's and buyer's IDs and the comment are encoded.
    const QString submit = leavefeedbacksubmitaddress(
        QStringLiteral("http://e/s?me=[USERID]&u=[OTHERUSERID]&i=[ITEMNUMBER]&p=[PASS]&t=[TRANSID]&w=[WHICH]&c=[COMMENT]"),
        QStringLiteral("me & you"), QStringLiteral("bob"), QStringLiteral("123"), QStringLiteral("P+1"),
        QStringLiteral("T9"), QStringLiteral("positive"), nasty);
    EXPECT_EQ(submit, QStringLiteral("http://e/s?me=me%20%26%20you&u=bob&i=123&p=P+1&t=T9&w=positive"
                                     "&c=a%26b%3Cc%23d%3Fe%25f%22g%27h%20i"));
}

// N/A and BV are looked for inside the item number, not just as the whole of it. Blanks alone
// count as empty, and other letter prefixes such as AZ or OS are let through.
TEST(LeaveFeedbackAddress, ItemNumbersHoldingNaOrBvAndEmptyBuyersAreNeverSent)
{
    EXPECT_TRUE(feedbackrefused(QStringLiteral("bob"), QStringLiteral("12N/A")));
    EXPECT_TRUE(feedbackrefused(QStringLiteral("bob"), QStringLiteral("BV-3")));
    EXPECT_TRUE(feedbackrefused(QStringLiteral("bob"), QStringLiteral("  ")));
    EXPECT_TRUE(feedbackrefused(QStringLiteral(" "), QStringLiteral("123")));
    EXPECT_FALSE(feedbackrefused(QStringLiteral("bob"), QStringLiteral("AZ-17")));
    EXPECT_FALSE(feedbackrefused(QStringLiteral("bob"), QStringLiteral("OS-2")));
}

TEST_F(FeedbackRecords, TheFeedbackJournalKeepsTheLastPhaseOfEachUserAndItem)
{
    EXPECT_FALSE(loggedfeedback(QStringLiteral("bob"), QStringLiteral("1")));
    logfeedback(QStringLiteral("bob"), QStringLiteral("1"), {QStringLiteral("3"), EffectState::Sent});
    // Another user's entry sits between the two phases of bob's item 1, so the lookup has to find
    // the last entry of that pair, not simply the last one logged.
    logfeedback(QStringLiteral("Bob"), QStringLiteral("2"), {QStringLiteral("1"), EffectState::Sent});
    logfeedback(QStringLiteral("bob"), QStringLiteral("1"), {QStringLiteral("3"), EffectState::Confirmed});
    ASSERT_TRUE(loggedfeedback(QStringLiteral("bob"), QStringLiteral("1")));
    EXPECT_TRUE(loggedfeedback(QStringLiteral("bob"), QStringLiteral("1"))->effect == EffectState::Confirmed);
    EXPECT_EQ(loggedfeedback(QStringLiteral("bob"), QStringLiteral("1"))->state, QStringLiteral("3"));
    ASSERT_TRUE(loggedfeedback(QStringLiteral("Bob"), QStringLiteral("2")));
    // An entry that stays at Sent marks a submission whose outcome is not known. A later run uses
    // it to find out whether eBay took the feedback before sending again.
    EXPECT_FALSE(loggedfeedback(QStringLiteral("Bob"), QStringLiteral("2"))->effect == EffectState::Confirmed);
    EXPECT_FALSE(loggedfeedback(QStringLiteral("bob"), QStringLiteral("2")));
    // An ID holding a tab is refused by throwing, so callers of logfeedback must be ready for
    // TableFileError.
    EXPECT_THROW(logfeedback(QStringLiteral("b\tob"), QStringLiteral("1"), {QStringLiteral("3"), EffectState::Confirmed}), TableFileError);
}

// ---- application across folders ----

class FeedbackApplication : public FeedbackRecords
{
protected:
    void SetUp() override
    {
        FeedbackRecords::SetUp();
        FolderTreeModel& tree = windowstate().tree;
        tree.addNode({}, QStringLiteral("Auction Data"), QStringLiteral("Auction Data"));
        tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Current & Recent"), QStringLiteral("Current"));
        tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Paid"), QStringLiteral("Paid"));
        g().currentfolderkey = QStringLiteral("ST-Current & Recent");
    }
    // Writes a folder file from item and user pairs, using togrid as scratch space. The rows are
    // cut back to the header first, so records of a folder built before do not end up in this one.
    static void folder(const QString& key, std::initializer_list<std::pair<const char*, const char*>> records)
    {
        writeDefaultKeyRow(togrid());
        togrid().setRows(1);
        for (const auto& [item, user] : records)
            storekit::addRecord(togrid(), {{"Item #", item}, {"UserID", user}});
        // A failed ASSERT here returns from this helper alone; the calling test carries on and
        // fails later at its own loads.
        ASSERT_TRUE(savetogrid(key));
        // Emptied again so that the marks checked later come from the saved file and not from rows
        // left in the grid.
        togrid().setRows(1);
    }
};

TEST_F(FeedbackApplication, EveryStatusFolderIsMarkedAndEachReceivedFeedbackStoredOnce)
{
    folder(QStringLiteral("ST-Current & Recent"), {{"1", "ann"}});
    folder(QStringLiteral("ST-Paid"), {{"2", "bob"}, {"3", "cy"}});
    // Item 7 is in neither folder, yet its received feedback is still to be stored; cy's entry is
    // of the Left kind, so it marks the row without leaving a record file.
    const QList<FeedbackEntry> entries{
        {QStringLiteral("1"), QStringLiteral("ann"), QStringLiteral("Positive"), {}, QStringLiteral("Fast"), {}, QStringLiteral("Rcvd")},
        {QStringLiteral("2"), QStringLiteral("bob"), QStringLiteral("Negative"), {}, QStringLiteral("Slow"), {}, QStringLiteral("Rcvd")},
        {QStringLiteral("3"), QStringLiteral("cy"), QStringLiteral("Neutral"), {}, QStringLiteral("Ok"), {}, QStringLiteral("Left")},
        {QStringLiteral("7"), QStringLiteral("dee"), QStringLiteral("Positive"), {}, QStringLiteral("Nowhere"), {}, QStringLiteral("Rcvd")},
    };
    const QStringList keys{QStringLiteral("ST-Current & Recent"), QStringLiteral("ST-Paid")};
    EXPECT_EQ(applyfeedback(entries, keys), QString());
    // The same entries go in a second time: if the repeat appended records, the files checked
    // below would hold 280 bytes instead of 140.
    EXPECT_EQ(applyfeedback(entries, keys), QString());
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Paid")));
    EXPECT_EQ(storekit::columnTexts(togrid(), "FRS"), (QStringList{"1", ""}));
    EXPECT_EQ(storekit::columnTexts(togrid(), "FGS"), (QStringList{"", "2"}));
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Current & Recent")));
    EXPECT_EQ(storekit::columnTexts(togrid(), "FRS"), (QStringList{"3"}));
    // Received feedback is kept once, also for a sale in no folder; left feedback is not kept.
    EXPECT_EQ(buyerskit::fileAt("Feedback/an.dat").size(), 140);
    EXPECT_EQ(buyerskit::fileAt("Feedback/bo.dat").size(), 140);
    EXPECT_EQ(buyerskit::fileAt("Feedback/de.dat").size(), 140);
    EXPECT_FALSE(QFile::exists(buyerskit::appFile(QStringLiteral("Feedback/cy.dat"))));
}

} // namespace
} // namespace bm
