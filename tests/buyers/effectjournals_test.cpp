/*
 * Holds the journals of letters, second chance offers and feedback to byte files stored with the
 * tests. Each test goes both ways: it logs entries and compares the resulting file with the stored
 * one, then puts the stored bytes in place and reads them back through the look-up functions. The
 * fixture makes fresh folders before each test, so what is logged starts a new journal. A change
 * to the logged values or to the written format breaks the byte comparison.
 */
#include "buyerskit.h"

#include "buyers/secondchance.h"
#include "buyers/sentletters.h"
#include "buyers/feedbackleft.h"

#include <QFile>

#include <gtest/gtest.h>

namespace bm {
namespace {

// The buyers' journals of what was sent, as an earlier version wrote them (tests/buyers/data):
// the same sendings write the same bytes now, and what the file holds is read as before.
class EarlierJournals : public ::testing::Test
{
protected:
    void SetUp() override { buyerskit::freshBuyerFolders(); }
    static QByteArray earlier(const char* name)
    {
        const QByteArray bytes = storekit::fileBytes(QStringLiteral(BM_TEST_DATA "/") + QLatin1String(name));
        // An empty stored file fails here, because it would equal a journal that also came back
        // empty and the comparison would prove nothing.
        EXPECT_FALSE(bytes.isEmpty()) << name;
        return bytes;
    }
};

TEST_F(EarlierJournals, LettersAreWrittenAlikeReadAsBeforeAndForgottenByRecord)
{
    // The three letters differ in effect state, and among them are a letter of two keys, a tab
    // inside a text and an ampersand, all of which must survive the trip through the file.
    const std::vector<SentLetter> letters{
        {QStringLiteral("Payment Reminder"), {"1001", "1002"}, QStringLiteral("ann@example.com"), QStringLiteral("Your item\tnow"),
         QStringLiteral("mail"), EffectState::Sent, QDateTime(QDate(2026, 3, 4), QTime(10, 5, 6)), false},
        {QStringLiteral("Thank You"), {"1003"}, QStringLiteral("bob"), QStringLiteral("Thanks & more"), QStringLiteral("eBay"),
         EffectState::Confirmed, QDateTime(QDate(2026, 3, 5), QTime(11, 0, 0)), true},
        {QStringLiteral("Shipped"), {"1004"}, QStringLiteral("cy"), QStringLiteral("On its way"), QStringLiteral("mail"),
         EffectState::Planned, QDateTime(QDate(2026, 3, 6), QTime(12, 0, 0)), false}};
    for (const SentLetter& letter : letters)
        recordsentletter(letter);
    EXPECT_EQ(storekit::fileBytes(sentletterspath()), earlier("sentletters-today.dat"));

    // The stored bytes replace what was just written, so the reads below test the reader by itself
    // even if the comparison above failed.
    storekit::writeBytes(sentletterspath(), earlier("sentletters-today.dat"));
    for (const SentLetter& letter : letters)
        EXPECT_EQ(findsentletter(letter.title, letter.keys), letter) << letter.title.toStdString();
    EXPECT_FALSE(findsentletter(QStringLiteral("Payment Reminder"), {"1001"})) << "a letter is of exactly its records";
    // One key is enough to drop the whole letter: 1002 takes the letter of 1001 and 1002 with it,
    // while the one of 1003 stays.
    forgetsentletters({QStringLiteral("1002")});
    EXPECT_FALSE(findsentletter(QStringLiteral("Payment Reminder"), {"1001", "1002"}));
    EXPECT_TRUE(findsentletter(QStringLiteral("Thank You"), {"1003"}));
    forgetsentletter(QStringLiteral("Thank You"), {"1003"});
    EXPECT_FALSE(findsentletter(QStringLiteral("Thank You"), {"1003"}));
    // The letter that neither call named must come back equal in every compared field, so
    // forgetting others leaves it intact.
    EXPECT_EQ(findsentletter(QStringLiteral("Shipped"), {"1004"}), letters[2]);
}

TEST_F(EarlierJournals, OffersAreWrittenAlikeAndReadAsBefore)
{
    // The fourth field is empty in one offer and filled in the other, and the second title
    // contains a comma, so neither an empty field nor a comma may shift the fields when read.
    const std::vector<LoggedOffer> offers{
        {QStringLiteral("110200300400"), QStringLiteral("ann_b"), EffectState::Sent, QString(), QStringLiteral("7"),
         QStringLiteral("Brass lamp")},
        {QStringLiteral("110200300401"), QStringLiteral("Bob.C"), EffectState::Confirmed, QStringLiteral("110200300999"),
         QStringLiteral("3"), QStringLiteral("Tin toy, boxed")}};
    for (const LoggedOffer& offer : offers)
        logoffer(offer);
    EXPECT_EQ(storekit::fileBytes(secondchancejournalpath()), earlier("secondchance-today.dat"));

    storekit::writeBytes(secondchancejournalpath(), earlier("secondchance-today.dat"));
    // Comparing whole vectors also requires the offers to come back in the order they were logged.
    EXPECT_EQ(loggedoffers(), offers);
    EXPECT_FALSE(loggedoffer(QStringLiteral("110200300400"), QStringLiteral("Bob.C"))) << "an offer is of its item and bidder";
    forgetoffer(QStringLiteral("110200300400"), QStringLiteral("ann_b"));
    EXPECT_EQ(loggedoffers(), std::vector<LoggedOffer>{offers[1]});
}

TEST_F(EarlierJournals, FeedbackIsWrittenAlikeAndItsLastLineOfEachBuyerAndItemHolds)
{
    // ann_b's item is logged twice, first Sent and then Confirmed, with Bob.C's line in between.
    // The look-up must therefore go by buyer and item and take the later line, even though the two
    // are not adjacent.
    logfeedback(QStringLiteral("ann_b"), QStringLiteral("110200300400"), {QStringLiteral("3"), EffectState::Sent});
    logfeedback(QStringLiteral("Bob.C"), QStringLiteral("110200300401"), {QStringLiteral("1"), EffectState::Sent});
    logfeedback(QStringLiteral("ann_b"), QStringLiteral("110200300400"), {QStringLiteral("3"), EffectState::Confirmed});
    EXPECT_EQ(storekit::fileBytes(leftfeedbackpath()), earlier("leftfeedback-today.dat"));

    storekit::writeBytes(leftfeedbackpath(), earlier("leftfeedback-today.dat"));
    const std::optional<LoggedFeedback> left = loggedfeedback(QStringLiteral("ann_b"), QStringLiteral("110200300400"));
    // Stops the test here if nothing was found, since reading through an empty optional is
    // undefined.
    ASSERT_TRUE(left);
    EXPECT_EQ(left->state, QStringLiteral("3"));
    EXPECT_EQ(left->effect, EffectState::Confirmed);
    const std::optional<LoggedFeedback> begun = loggedfeedback(QStringLiteral("Bob.C"), QStringLiteral("110200300401"));
    ASSERT_TRUE(begun);
    EXPECT_EQ(begun->state, QStringLiteral("1"));
    EXPECT_EQ(begun->effect, EffectState::Sent);
    EXPECT_FALSE(loggedfeedback(QStringLiteral("bob.c"), QStringLiteral("110200300401"))) << "a user ID is matched as written";
}

} // namespace
} // namespace bm
