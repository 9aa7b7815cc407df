/*
 * Checks the journal of letters against the two things that use it: the question put before a
 * letter goes again, and the sending that writes each step down. The tests put a letter in the
 * journal under its title and record numbers, then ask for it again with the same pair, so one
 * fixed letter serves them all. Its state decides the outcome: a planned letter goes without a
 * question, a sent one brings a doubtful question, a confirmed one a firm question unless the
 * stored status already accounts for it.
 */
#include "buyerskit.h"

#include "buyers/mailroutes.h"
#include "buyers/sentletters.h"

#include <QFile>

#include <gtest/gtest.h>

namespace bm::sentletters_test {

// What a send does with a letter the journal keeps for the same title and records: ask before it
// goes again, or let it go.
class ResendRules : public ::testing::Test
{
protected:
    // Two tests read state back from disk or journal, and one compares the whole e-mail log with a
    // single line, so nothing may carry over from an earlier test.
    void SetUp() override { buyerskit::freshBuyerFolders(); }

    // The letter's time is fixed at Mar-05-2024 10:12:00; the stored dates in the table below are
    // the same day, a day later or a day earlier than that.
    static SentLetter kept(EffectState state, const QString& route = kOwnMailRoute, bool logged = false)
    {
        return {QStringLiteral("Item Shipped"), {"501", "502"}, QStringLiteral("ann@example.com"), QStringLiteral("Shipped"),
                route, state, QDateTime(QDate(2024, 3, 5), QTime(10, 12, 0)), logged};
    }
};

TEST_F(ResendRules, AskWhenTheLetterLeftOrMayHaveLeftUnlessItsStatusWasStoredSince)
{
    // A stored status silences the question only for a confirmed letter, and only if it matches
    // the letter's status and its date is not before the letter's day. Mar-05 passes although it
    // carries no time, Mar-04 does not, and blanks around the stored status don't matter.
    const struct {
        const char* name;
        EffectState state;
        const char* letterstatus;
        const char* storedstatus;
        const char* storeddate;
        const char* question;   // empty: the letter goes without one
    } cases[] = {
        {"handed to no route", EffectState::Planned, "Item Shipped", "", "", ""},
        {"may have left", EffectState::Sent, "Item Shipped", "", "", "Letter May Have Been Sent"},
        {"may have left, its status stored since", EffectState::Sent, "Item Shipped", "Item Shipped", "Mar-05-2024",
         "Letter May Have Been Sent"},
        {"sent, the invoice not stored with it", EffectState::Confirmed, "Item Shipped", "Paid", "Mar-06-2024",
         "Letter Already Sent"},
        {"sent, its status stored that day", EffectState::Confirmed, "Item Shipped", " Item Shipped ", "Mar-05-2024", ""},
        {"sent, its status stored a day later", EffectState::Confirmed, "Item Shipped", "Item Shipped", "Mar-06-2024", ""},
        {"sent, its status stored the day before", EffectState::Confirmed, "Item Shipped", "Item Shipped", "Mar-04-2024",
         "Letter Already Sent"},
        {"sent, its status without a date", EffectState::Confirmed, "Item Shipped", "Item Shipped", "", "Letter Already Sent"},
        {"sent, a letter that gives no status", EffectState::Confirmed, "", "", "Mar-05-2024", "Letter Already Sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same title and records, so this entry has to take the place of the
        // previous case's for the new state to count.
        recordsentletter(kept(c.state));
        const std::optional<ResendQuestion> asked =
            resendQuestion(QStringLiteral("Item Shipped"), {"501", "502"}, QString::fromUtf8(c.letterstatus),
                           QString::fromUtf8(c.storedstatus), QString::fromUtf8(c.storeddate));
        // An empty text starts with its terminating zero. Such a case ends here, because the
        // checks after it read through the optional.
        if (!*c.question) {
            EXPECT_FALSE(asked);
            continue;
        }
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->title, QString::fromUtf8(c.question));
        EXPECT_EQ(asked->known, kept(c.state));
        for (const QString& part : {QStringLiteral("\"Item Shipped\" letter"), QStringLiteral("ann@example.com"),
                                    QStringLiteral("Mar-05-2024 10:12:00")})
            EXPECT_TRUE(asked->text.contains(part)) << asked->text.toStdString();
    }
    // The journal still holds the confirmed letter for 501 and 502, so asking for 501 alone shows
    // that part of the records is no match.
    EXPECT_FALSE(resendQuestion(QStringLiteral("Item Shipped"), {"501"}, QString(), QString(), QString()))
        << "a letter is of exactly its records";
}

TEST_F(ResendRules, AMemberMailEBayTookBeforeItsLogLineGetsItsLineOnceBeforeTheQuestion)
{
    // Confirmed but with logged left false: the state between eBay's acceptance and the log line.
    recordsentletter(kept(EffectState::Confirmed, kMemberMailRoute));
    const std::optional<ResendQuestion> asked = resendQuestion(QStringLiteral("Item Shipped"), {"501", "502"}, QString(), QString(), QString());
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->known.logged);
    EXPECT_TRUE(findsentletter(QStringLiteral("Item Shipped"), {"501", "502"})->logged);
    const QByteArray line = emaillogline(kept(EffectState::Confirmed).at, QStringLiteral("ann@example.com"),
                                         QStringLiteral("Shipped")).toUtf8();
    EXPECT_EQ(storekit::fileBytes(emaillogpath()), line);
    // The first call also set the flag in the journal, which is what keeps this one from adding a
    // second line.
    resendQuestion(QStringLiteral("Item Shipped"), {"501", "502"}, QString(), QString(), QString());
    EXPECT_EQ(storekit::fileBytes(emaillogpath()), line) << "logged once";
}

TEST_F(ResendRules, ALetterNotSentAgainCountsAsSentFromThenOn)
{
    for (const EffectState state : {EffectState::Sent, EffectState::Confirmed}) {
        recordsentletter(kept(state));
        keepAsSent(*findsentletter(QStringLiteral("Item Shipped"), {"501", "502"}));
        EXPECT_EQ(findsentletter(QStringLiteral("Item Shipped"), {"501", "502"})->state, EffectState::Confirmed);
    }
}

// The journal holds each step of the route before the next: the route finds its letter planned,
// and after a step the state it told.
TEST_F(ResendRules, ASendRecordsEachStepOfItsRouteBeforeTheNext)
{
    // Reads the journal afresh at each call, and needs the letter to be in it.
    const auto stateNow = [] { return findsentletter(QStringLiteral("Item Shipped"), {"501", "502"})->state; };
    std::vector<EffectState> seen;
    // The letter is handed over as Confirmed, yet the route must first find it Planned: the
    // starting state comes from the send, not from the caller.
    const RecordedLetter outcome = sendRecorded(kept(EffectState::Confirmed, kMemberMailRoute), [&](const MailSendSteps& steps) {
        seen.push_back(stateNow());
        EXPECT_TRUE(steps.mayhaveleft());
        seen.push_back(stateNow());
        steps.left();
        seen.push_back(stateNow());
        steps.logged();
        return MailSendResult{true, {}};
    });
    EXPECT_TRUE(outcome.sent);
    EXPECT_TRUE(outcome.unrecorded.isEmpty());
    EXPECT_EQ(seen, (std::vector<EffectState>{EffectState::Planned, EffectState::Sent, EffectState::Confirmed}));
    EXPECT_TRUE(findsentletter(QStringLiteral("Item Shipped"), {"501", "502"})->logged);

    // This route reports no step and returns an unsent result. The same title and records were
    // Confirmed a moment ago, so finding Planned afterwards shows that the new send replaced that
    // entry.
    const RecordedLetter refused = sendRecorded(kept(EffectState::Planned), [](const MailSendSteps&) { return MailSendResult{}; });
    EXPECT_FALSE(refused.sent);
    EXPECT_EQ(stateNow(), EffectState::Planned) << "the caller forgets it once the seller was told";
}

} // namespace bm::sentletters_test
