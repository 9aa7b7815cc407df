/*
 * Leaves feedback on eBay for a list of items and keeps a journal, so that a later run can pick up
 * after one that stopped. leavefeedbackfor takes the items in order, asks the journal about each
 * and calls leavefeedback for those not yet confirmed. leavefeedback fetches the form page, takes
 * the transaction id from it and sends the submission. An entry is logged as Sent before the
 * submission and as Confirmed once the feedback is known to be left; the resumption rests on that
 * order.
 */
#include "buyers/feedbackleft.h"

#include "buyers/feedbackrecords.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/escapes.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <algorithm>

namespace bm {

namespace feedbackleft_detail {

// Rounds are counted from 0, so a sign-in page in rounds 0 and 1 leads to a new sign-in and one in
// round 2 ends the attempt: three form pages at the most.
constexpr int kMostRefetches = 2;
constexpr int kMostCommentSlots = 25;

// eBay's sign-in page in answer to a request: the session ended.
bool signinpage(const QString& normalized, const QString& signinmark)
{
    // Every text contains the empty string, so without the first test a missing mark would make
    // each page look like the sign-in page.
    return !signinmark.isEmpty() && normalized.contains(signinmark);
}

// A journal line separates its fields by tabs and ends in a line break: no eBay user ID or item
// number holds either.
bool loggable(const QString& text)
{
    return !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

struct Logged {
    QString userid;
    QString itemnumber;
    LoggedFeedback feedback;
};

// The separator keeps pairs apart that would otherwise run together, such as "ab" with "1" and "a"
// with "b1".
QString feedbackKey(const QString& userid, const QString& itemnumber)
{
    return userid + QChar(0x1f) + itemnumber;
}

// User ID, item number, the feedback's state and "sending" or "left", tab-separated, a line each.
struct Codec {
    using Entry = Logged;
    static constexpr EffectFile kFile = EffectFile::RewrittenLog;
    static QString key(const Logged& e) { return feedbackKey(e.userid, e.itemnumber); }
    static EffectState state(const Logged& e) { return e.feedback.effect; }
    static QByteArray line(const Logged& e)
    {
        // Refused before anything is built: an extra tab would make five fields, and parse would
        // then pass over the line, losing the entry.
        if (!loggable(e.userid) || !loggable(e.itemnumber))
            throw TableFileError(TableFileError::Kind::Unwritable, leftfeedbackpath(),
                                 QStringLiteral("a user ID or item number with a line break or tab"));
        const QString step = e.feedback.effect == EffectState::Confirmed ? QStringLiteral("left") : QStringLiteral("sending");
        return (QStringList{e.userid, e.itemnumber, e.feedback.state, step}.join(QLatin1Char('\t')) + QStringLiteral("\r\n"))
            .toUtf8();
    }
    static std::vector<Logged> parse(const QByteArray& bytes)
    {
        std::vector<Logged> entries;
        for (const QString& line : decodeUtf8OrWindows1252(bytes).split(QStringLiteral("\r\n"))) {
            const QStringList parts = line.split(QLatin1Char('\t'));
            // Lines without exactly four fields are skipped, among them the empty piece after the
            // last line break. A step other than "left" is read as Sent, the cautious reading,
            // since the submission may have gone out.
            if (parts.size() == 4)
                entries.push_back({parts.at(0), parts.at(1),
                                   {parts.at(2), parts.at(3) == QLatin1String("left") ? EffectState::Confirmed : EffectState::Sent}});
        }
        return entries;
    }
};

EffectJournal<Codec> journal()
{
    return EffectJournal<Codec>(leftfeedbackpath());
}

} // namespace feedbackleft_detail

namespace fld = feedbackleft_detail;

QString leavefeedbackformaddress(QString tmpl, const QString& otheruserid, const QString& itemnumber)
{
    tmpl.replace(QStringLiteral("[OTHERUSERID]"), urlencode(otheruserid));
    tmpl.replace(QStringLiteral("[ITEMNUMBER]"), itemnumber);
    return tmpl;
}

QString leavefeedbacksubmitaddress(QString tmpl, const QString& userid, const QString& otheruserid,
                                   const QString& itemnumber, const QString& pass, const QString& transid,
                                   const QString& which, const QString& comment)
{
    tmpl.replace(QStringLiteral("[USERID]"), urlencode(userid));
    tmpl.replace(QStringLiteral("[OTHERUSERID]"), urlencode(otheruserid));
    tmpl.replace(QStringLiteral("[ITEMNUMBER]"), itemnumber);
    tmpl.replace(QStringLiteral("[PASS]"), pass);
    tmpl.replace(QStringLiteral("[TRANSID]"), transid);
    tmpl.replace(QStringLiteral("[WHICH]"), which);
    // The comment goes in last, so that no later replacement runs over the seller's free text and
    // changes a placeholder written in it.
    tmpl.replace(QStringLiteral("[COMMENT]"), urlencode(comment));
    return tmpl;
}

bool feedbackrefused(const QString& otheruserid, const QString& itemnumber)
{
    // The two marks count anywhere in the item number and in this letter case only: "BV12" is
    // refused, "bv12" is not.
    return itemnumber.contains(QLatin1String("N/A")) || itemnumber.contains(QLatin1String("BV"))
           || itemnumber.trimmed().isEmpty() || otheruserid.trimmed().isEmpty();
}

LeaveOutcome leavefeedback(const QString& otheruserid, const QString& itemnumber, const QString& which,
                           const QString& comment, bool maybeleft, const std::function<void()>& submitting)
{
    if (feedbackrefused(otheruserid, itemnumber))
        return LeaveOutcome::Refused;
    StatusLineModel& status = windowstate().status;
    try {
        const QString signinmark = getebayvar(QStringLiteral("signin_good"), 1);
        // A sign-in page in answer to either request (the session ended) is met with a sign-in and
        // the conversation again from its form page, at most twice.
        const auto signedinagain = [](int fetch) -> std::optional<LeaveOutcome> {
            if (fetch >= fld::kMostRefetches)
                return LeaveOutcome::PageFailed;
            if (!ebaysignin())
                return LeaveOutcome::SignInFailed;
            return std::nullopt;
        };
        // The loop has no end condition of its own: it goes round only after a successful sign-in,
        // and every other path returns or throws.
        for (int fetch = 0;; ++fetch) {
            status.setText(QStringLiteral("Leaving ") + propercase(which) + QStringLiteral(" Feedback for ") + otheruserid
                           + QStringLiteral("..."));
            const QString received = inetGetText(
                *getnetform().Inet1,
                sitefix(leavefeedbackformaddress(getebayvar(QStringLiteral("leavefeedback_3_url"), 1), otheruserid, itemnumber)));
            TroubleshootingDump(QStringLiteral("newfeedback1.htm"), received);
            if (!pageiswhole(received))
                return LeaveOutcome::PageFailed;
            const QString page = normalizehtml(received);
            // Tested before the item is looked for, because a sign-in page without the item number
            // would otherwise be reported as NotAccepted.
            if (fld::signinpage(page, signinmark)) {
                if (const std::optional<LeaveOutcome> stop = signedinagain(fetch))
                    return *stop;
                continue;
            }
            if (webg().ebaypass.isEmpty())
                getebaypass();
            // The search for the transaction id starts behind the item number, so an id that
            // stands earlier on the page is not taken for this item's. A page that does not name
            // the item proves nothing, so it is NotAccepted even when an earlier submission may
            // have arrived.
            const qsizetype at = page.indexOf(itemnumber);
            if (at < 0)
                return LeaveOutcome::NotAccepted;
            const QString transid = parsepagevalue(page.mid(at + itemnumber.size()), QStringLiteral("leavefeedback_3_transid"));
            if (transid.isEmpty())
                return maybeleft ? LeaveOutcome::LeftBefore : LeaveOutcome::NotAccepted;
            const QString address = leavefeedbacksubmitaddress(getebayvar(QStringLiteral("leavefeedback_3_url"), 3),
                                                               settings().ebayuserid, otheruserid, itemnumber,
                                                               webg().ebaypass, transid, which, comment);
            // The callback runs before the request, so if it throws, because the journal cannot be
            // written for example, nothing is submitted.
            if (submitting)
                submitting();
            // From here on the feedback may be on eBay, whatever becomes of the reply.
            maybeleft = true;
            const QString reply = inetGetText(*getnetform().Inet1, sitefix(address));
            TroubleshootingDump(QStringLiteral("newfeedback2.htm"), reply);
            windowstate().progress.setValue(0);
            const QString normal = normalizehtml(reply);
            status.setText(QString());
            const QString first = getebayvar(QStringLiteral("leavefeedback_3_url"), 4);
            const QString second = getebayvar(QStringLiteral("leavefeedback_3_url"), 2);
            // Either text is enough, and an empty one is passed over because it would match any
            // reply. The test comes before the one for a whole page, so a reply cut short still
            // counts when it holds the confirmation.
            if ((!first.isEmpty() && normal.contains(first)) || (!second.isEmpty() && normal.contains(second)))
                return LeaveOutcome::Accepted;
            if (!pageiswhole(reply))
                return LeaveOutcome::PageFailed;
            if (!fld::signinpage(normal, signinmark))
                return LeaveOutcome::NotAccepted;
            // After this sign-in the next round fetches the form page again with maybeleft set. If
            // the id is gone from behind the item number by then, the answer is LeftBefore and the
            // comment is not sent twice.
            if (const std::optional<LeaveOutcome> stop = signedinagain(fetch))
                return *stop;
        }
    } catch (const TransferError&) {
        // The transfer may have broken off before or after the submission, and the result does not
        // say which. The entry that `submitting` logged does: without one, no submission was
        // begun.
        return LeaveOutcome::PageFailed;
    }
}

QString feedbackcommentfor(const FeedbackChoice& choice, const std::function<double()>& draw)
{
    // Returns before `draw` is called, so feedback of another type uses up no random number.
    if (choice.type != QLatin1String("positive") || !choice.randomize)
        return choice.comment;
    QStringList filled;
    // The limit is applied before blank comments are dropped, so blanks take up places: with 5
    // blanks among the first 25, the draw is among 20.
    for (const QString& c : choice.comments.mid(0, fld::kMostCommentSlots))
        if (!c.trimmed().isEmpty())
            filled.append(c);
    if (filled.isEmpty())
        return choice.comment;
    const auto slot = static_cast<qsizetype>(draw() * static_cast<double>(filled.size()));
    // With three comments a draw of 0.5 gives 1.5, cut to index 1, and 0.99 gives index 2. The
    // clamp keeps the index in the list should `draw` return exactly 1, which would give 3.
    return filled.at(std::clamp<qsizetype>(slot, 0, filled.size() - 1));
}

QString leftfeedbackpath()
{
    return g().apppath + QStringLiteral("/Feedback/_leftfeedback.dat");
}

std::optional<LoggedFeedback> loggedfeedback(const QString& userid, const QString& itemnumber)
{
    const std::optional<fld::Logged> found = fld::journal().find(fld::feedbackKey(userid, itemnumber));
    return found ? std::optional<LoggedFeedback>(found->feedback) : std::nullopt;
}

void logfeedback(const QString& userid, const QString& itemnumber, const LoggedFeedback& entry)
{
    fld::journal().record({userid, itemnumber, entry});
}

LeaveTally leavefeedbackfor(const QList<LeaveItem>& items, const FeedbackChoice& choice,
                            const std::function<void(int index, const QString& state)>& marked,
                            const std::function<double()>& draw)
{
    LeaveTally tally;
    const QString state = feedbackstate(choice.type);
    for (int i = 0; i < items.size(); ++i) {
        const LeaveItem& item = items.at(i);
        const QString comment = feedbackcommentfor(choice, draw);
        // An item without a number, or with an "FGS" state already, is passed over without asking
        // the journal or eBay.
        if (item.itemnumber.isEmpty() || !item.fgs.isEmpty())
            continue;
        // Feedback that a stopped run left is marked, not sent again.
        const std::optional<LoggedFeedback> earlier = loggedfeedback(item.userid, item.itemnumber);
        // Only a confirmed entry settles the item without a request. One that is merely Sent goes
        // on to leavefeedback, which looks at the form page to find out whether eBay took it.
        if (earlier && earlier->effect == EffectState::Confirmed) {
            marked(i, earlier->state);
            ++tally.left;
            continue;
        }
        // The intent is written only once eBay named the sale's transaction: a form page without it
        // then means that eBay took the feedback, never that there was no sale to leave it for.
        const LeaveOutcome outcome = leavefeedback(item.userid, item.itemnumber, choice.type, comment, earlier.has_value(),
                                                   [&] { logfeedback(item.userid, item.itemnumber, {state, EffectState::Sent}); });
        if (outcome == LeaveOutcome::Accepted || outcome == LeaveOutcome::LeftBefore) {
            // Left before by a stopped run: the state that run sent. Left by this very call (eBay took
            // the submission but answered with its sign-in page): the state sent now.
            const QString leftstate = outcome == LeaveOutcome::LeftBefore && earlier ? earlier->state : state;
            // Logged before `marked` is told: if the run stops between the two, the next one finds
            // the confirmed entry and marks the item from it.
            logfeedback(item.userid, item.itemnumber, {leftstate, EffectState::Confirmed});
            marked(i, leftstate);
            ++tally.left;
        } else if (outcome == LeaveOutcome::PageFailed) {
            // A page that cannot be read ends the whole run, and so does a failed sign-in below.
            // The items already counted stay in the tally, and an entry logged as Sent for this
            // item stays in the journal for the next run.
            tally.failure = QStringLiteral("eBay's feedback page for item ") + item.itemnumber
                            + QStringLiteral(" could not be read (newfeedback1.htm, newfeedback2.htm)");
            return tally;
        } else if (outcome == LeaveOutcome::SignInFailed) {
            tally.failure = QStringLiteral("The eBay sign-in failed");
            return tally;
        }
    }
    // Items that ended as NotAccepted or Refused also lead here: they are neither marked nor
    // counted and set no failure, so `left` can be smaller than the number of items tried.
    return tally;
}

} // namespace bm
