#pragma once

#include "buyers/mailroutes.h"
#include "core/outsideeffects.h"
#include "platform/grid.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>


namespace bm {

// The journal of letters on their way: \Data\_sentletters.dat, one row per letter sent from an
// invoice window whose new status is not stored yet. A letter is recorded before it is handed to a
// route, each step of the route is recorded before the next, and the row goes once the invoice's
// rows are written back with the letter's status. So a program that stops anywhere in between knows,
// when the seller sends the same letter for the same records again, whether it already left.
// A letter's state: Planned, handed to no route yet (nothing can have left); Sent, the route had it
// (the mail server the whole message, eBay the form) and it may have left; Confirmed, the route took it.

inline const QString kMemberMailRoute = QStringLiteral("eBay");   // eBay's member mail
inline const QString kOwnMailRoute = QStringLiteral("mail");      // the seller's own mail

struct SentLetter {
    QString title;          // the form letter
    QStringList keys;       // the record keys of the invoice's items, sorted
    QString recipient;
    QString subject;
    QString route;          // kMemberMailRoute or kOwnMailRoute
    EffectState state = EffectState::Planned;
    QDateTime at;           // when it was begun
    bool logged = false;    // member mail: its line stands in the eBay mail log
    bool operator==(const SentLetter&) const = default;
};

QString sentletterspath();
// The record keys of an invoice's item rows (blanks around them dropped, empty ones left out), sorted.
QStringList letterkeys(const Grid& items);
// The letter of that title for exactly those records; nothing when none is on its way.
std::optional<SentLetter> findsentletter(const QString& title, const QStringList& keys);
// Records a letter (in place of one of the same title and records), durably, before it returns.
// Throws TableFileError when it cannot.
void recordsentletter(const SentLetter& letter);
// Forgets the letter of that title and records. Throws TableFileError when it cannot.
void forgetsentletter(const QString& title, const QStringList& keys);
// Tests: called with each letter once recordsentletter has made it durable (the kill tests count the
// steps of a send by it). Empty: nothing.
void setSentLetterProbeForTests(std::function<void(const SentLetter&)> probe);

// Forgets every letter for any of these records (their rows were written back). Throws
// TableFileError when it cannot.
void forgetsentletters(const QStringList& keys);

// Before a letter goes for the same records again: the question to ask when the journal keeps that
// letter as one that left or may have left (a member mail eBay took before its line reached the
// eBay mail log gets its line first). Nothing when the letter simply goes: the journal keeps none,
// or one handed to no route, or one whose status the invoice as the send found it (`storedstatus`,
// `storedstatusdate`) shows stored on or after the day the letter was sent (`letterstatus`, the
// status the letter gives; empty, none): its rows were written back then and the program stopped
// before the journal forgot it, so sending it now is the seller's new wish. Throws TableFileError.
struct ResendQuestion {
    SentLetter known;
    QString title;   // "Letter Already Sent" or "Letter May Have Been Sent"
    QString text;
};
std::optional<ResendQuestion> resendQuestion(const QString& title, const QStringList& keys, const QString& letterstatus,
                                             const QString& storedstatus, const QString& storedstatusdate);
// The seller's no to sending it again: a letter that may have left counts as sent from here on.
// Throws TableFileError.
void keepAsSent(SentLetter known);

// A letter handed to its route with each step recorded in the journal before the next: planned
// before the route has it (that record failing throws TableFileError and nothing is sent), then
// each step the route tells. `told` is what the route answered for the seller; `unrecorded` says why
// a later step could not be recorded (a letter whose "may have left" could not be recorded was not
// let go; one that left went on regardless). A letter that did not leave stays in the journal as
// the route left it, for the caller to forget once it has told the seller; one that may have left
// (`mayhaveleft`, the route's word) stays as one that may have, so that sending it again asks first.
struct RecordedLetter {
    bool sent = false;
    std::vector<Failure> told;
    QString unrecorded;
    bool mayhaveleft = false;
};
RecordedLetter sendRecorded(SentLetter letter, const std::function<MailSendResult(const MailSendSteps& steps)>& route);

} // namespace bm
