#pragma once

#include "core/outsideeffects.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace bm {

class Grid;

// Sending second-chance offers: eBay's four offer pages for each chosen underbidder, and the offer
// eBay confirms recorded as a new running sale of "Current & Recent", marked as manually added so
// that the refresh reads it from eBay.

// The days of an offer: the whole number at the start of the duration's text ("7 Days" is 7).
int offerdays(const QString& duration);
// The four addresses of the conversation from the table's templates. The seller's user ID, the
// password, the pass eBay's first page gives, the bidder and the item number are URL-encoded; the
// days are a number. The first address carries the password, the others the pass.
QString firstofferaddress(QString tmpl, const QString& userid, const QString& password, const QString& item,
                          const QString& bidder);
QString offeraddress(QString tmpl, const QString& userid, const QString& pass, const QString& item, int days,
                     const QString& bidder);

// One offer's conversation. Made: eBay confirmed it with the number of the offer's listing. For an
// offer whose last step a stopped run had sent (`maybesent`), a first page that names the offer
// already made says that eBay took it: MadeBefore. Refused: eBay answered without a confirmation.
// Stopped: the seller pressed Stop between steps. PageFailed: a page did not come or was not whole
// (`page` names its dump). `finalizing` is called just before the last step is sent. A sign-in
// page in answer: a sign-in and the conversation again from the first page, at most twice.
enum class OfferOutcome { Made, MadeBefore, Refused, Stopped, PageFailed, SignInFailed, CredentialRefused };
struct OfferResult {
    OfferOutcome outcome = OfferOutcome::Refused;
    QString offeritem;
    QString page;
};
// `checkonly`: the first page alone, to learn whether eBay holds the offer (MadeBefore) or not (Refused).
OfferResult sendoffer(const QString& item, const QString& bidder, int days, bool maybesent,
                      const std::function<void()>& finalizing, const std::function<void(const QString&)>& say,
                      bool checkonly = false);

// \Data\_secondchance.dat, the journal of the sendings: "sending" just before an offer's last step,
// "sent" with the offer's listing once eBay confirmed it, one entry per item and underbidder. An
// entry goes once "Current & Recent" holds the offer's record on disk. So a sending stopped at any
// moment never makes an offer twice and never loses one eBay made.
QString secondchancejournalpath();
struct LoggedOffer {
    QString item;
    QString userid;
    EffectState state = EffectState::Sent;   // Sent: "sending"; Confirmed: "sent"
    QString offeritem;    // the offer's listing, once sent
    QString days;
    QString description;
    bool operator==(const LoggedOffer&) const = default;
};
// Throws TableFileError.
std::vector<LoggedOffer> loggedoffers();
std::optional<LoggedOffer> loggedoffer(const QString& item, const QString& userid);
// Replaces the entry of the entry's item and underbidder. Throws TableFileError.
void logoffer(const LoggedOffer& entry);
// Removes the entry of the item and underbidder. Throws TableFileError.
void forgetoffer(const QString& item, const QString& userid);

// The new record of an offer, appended to `current`: "Item #", "Description", "Store" "1", "ES" "0",
// "Manually Added" "1", "Auction End" `ebayclock` plus the days, a new "Key". Answers its row.
int addoffer(Grid& current, const QString& offeritem, const QString& description, int days, const QString& ebayclock);
// Whether `current` holds the record of the offer's listing.
bool offerrecorded(const Grid& current, const QString& offeritem);

// The rows chosen for offers, read from the candidate grid as the sending starts (the grid may be
// sorted while it runs).
struct OfferRow {
    QString item;
    QString description;
    QString userid;
};
struct OfferTally {
    int sent = 0;              // confirmed now or by a stopped run
    bool stopped = false;
    QString failure;           // why offers were left unsent (pages named); empty when none
};
// Sends the offers of the rows in order into `current`, journalling each; `sentrow` is told of
// every row whose offer eBay made. The offers a stopped run left in the journal are settled first. Throws TableFileError when the journal cannot be written.
OfferTally sendoffers(const std::vector<OfferRow>& rows, int days, Grid& current,
                      const std::function<void(int index)>& sentrow, const std::function<void(const QString&)>& say);
// The offers a stopped sending left in the journal: each eBay confirmed is recorded in `current`;
// for each whose last step went unanswered, eBay's first offer page tells whether eBay took it (then
// it is recorded) or not (then the entry goes). An offer whose record `current` lacks is looked for
// in every other status folder first: one found there (the seller moved it) is not recorded again
// and its entry goes; while a folder cannot be read, the entry is kept unrecorded. Answers how many
// were recorded or found recorded in `current`. Throws TableFileError when the journal cannot be
// written.
int settleoffers(Grid& current, const std::function<void(const QString&)>& say);
// Saves "Current & Recent" (`current`, the shown folder or the work copy) and forgets the journal
// entries whose records it now holds on disk; false when it could not be saved (the seller was told).
bool saveofferrecords(const Grid& current);
// The journal entries whose records `current` holds are forgotten.
void forgetrecordedoffers(const Grid& current);

} // namespace bm
