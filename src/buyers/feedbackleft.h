#pragma once

#include "core/outsideeffects.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bm {

// Leaving feedback for buyers: eBay's leave-feedback conversation, the journal of the runs and a
// run over a list of items. The seller's choice and yes come from the commands in ui/.

// What the seller chose for the feedback to leave.
struct FeedbackChoice {
    QString type;
    QString comment;
    bool randomize = false;
    QStringList comments;   // up to the first 25 of the list, for a random choice
};

// The two addresses of eBay's leave-feedback conversation, from the table's templates. Only the
// user IDs and the comment are URL-encoded; item number, pass, transaction id and type word go in
// as they are.
QString leavefeedbackformaddress(QString tmpl, const QString& otheruserid, const QString& itemnumber);
QString leavefeedbacksubmitaddress(QString tmpl, const QString& userid, const QString& otheruserid,
                                   const QString& itemnumber, const QString& pass, const QString& transid,
                                   const QString& which, const QString& comment);
// Item numbers feedback is never left for: empty, or holding "N/A" or "BV"; and an empty buyer.
bool feedbackrefused(const QString& otheruserid, const QString& itemnumber);

// One conversation: the form page, its transaction id, the submission; when eBay answers either with
// its sign-in page, signed in again and from the form page again, at most twice. Accepted only when the reply says so. `submitting` is
// called just before the submission, once the form page gave the sale's transaction id. For feedback
// whose submission a stopped run had begun (`maybeleft`: its form page had that id then), a form page
// without the id for the item says that eBay took it: LeftBefore, and nothing is sent.
enum class LeaveOutcome { Accepted, LeftBefore, NotAccepted, Refused, PageFailed, SignInFailed };
LeaveOutcome leavefeedback(const QString& otheruserid, const QString& itemnumber, const QString& which,
                           const QString& comment, bool maybeleft = false, const std::function<void()>& submitting = {});

// The comment sent for one item: for positive feedback with "Randomize Feedback", one drawn from the
// first 25 comments of the list (blank ones never); otherwise, and when the list has none, the
// dialog's comment. `draw` gives a number in [0, 1).
QString feedbackcommentfor(const FeedbackChoice& choice, const std::function<double()>& draw);

// \Feedback\_leftfeedback.dat, the journal of the feedback runs: just before a submission its intent
// ("sending"), after eBay accepted it "left", each with user ID, item number and state, one entry a
// line (the last entry of a user and item holds). So a run stopped at any moment never leaves the
// same feedback twice, and feedback eBay took is never forgotten.
QString leftfeedbackpath();
struct LoggedFeedback {
    QString state;
    // Sent ("sending"): its submission was begun, and may have reached eBay; Confirmed: "left".
    EffectState effect = EffectState::Sent;
};
// Nothing when no run sent feedback for the buyer's item. Throws TableFileError.
std::optional<LoggedFeedback> loggedfeedback(const QString& userid, const QString& itemnumber);
// Throws TableFileError.
void logfeedback(const QString& userid, const QString& itemnumber, const LoggedFeedback& entry);

// One item of a run, and what the run does with it.
struct LeaveItem {
    QString userid;
    QString itemnumber;
    QString fgs;
};
struct LeaveTally {
    int left = 0;         // accepted now or earlier (by a run that was stopped)
    QString failure;      // why the run stopped early; empty when it went through
};
// Leaves the choice's feedback for each item that has none; `marked` is told of every item that
// has it now (its "FGS" state) before the next is sent.
LeaveTally leavefeedbackfor(const QList<LeaveItem>& items, const FeedbackChoice& choice,
                            const std::function<void(int index, const QString& state)>& marked,
                            const std::function<double()>& draw);

} // namespace bm
