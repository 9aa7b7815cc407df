#pragma once

#include "buyers/buyerfiles.h"

#include <QString>

#include <stdexcept>

namespace bm {

// A buyer's card number, expiry and misc text, kept in the desktop's secret store under
// "buyer-card:" and the user ID as the card record holds it (cut to the UserID field, letter case
// counting), so the record and its secret are found by one key however long the ID is. The card
// file keeps the card's record with the number masked, so that the file, its look-up and the "CCR"
// flag work as they always did; only the card window reads the secret.

// The secret store refused to keep or to give a card's data.
class CardSecretError : public std::runtime_error
{
public:
    explicit CardSecretError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

struct CardSecret {
    QString number;
    QString expires;
    QString misc;
    bool operator==(const CardSecret&) const = default;
};

QString cardsecretname(const QString& userid);
// The secret's text and back; a text that is no card secret gives nothing.
QString cardsecrettext(const CardSecret& secret);
std::optional<CardSecret> cardsecretof(const QString& text);

// Throws CardSecretError when the store refused.
void storecardsecret(const QString& userid, const CardSecret& secret);
// A secret that is gone with the buyer's card, under every name it was ever filed (a refusal is not
// told: the record no longer leads to it).
void removecardsecret(const QString& userid);

// The buyer's card as the seller sees it: the file's record with its number, expiry and misc text
// from the secret store. `secret` says what the store answered for a masked record: a store that did
// not answer leaves the card unknown, never taken for a card without a number. A secret that an
// earlier version filed under the whole user ID or under its cut is found there.
struct CardLookup {
    BuyerFound found = BuyerFound::None;
    CreditCardRecord card;
    enum class Secret { NotNeeded, Found, Missing, NoAnswer } secret = Secret::NotNeeded;
};
// Throws RecordFileError when the card file cannot be read.
CardLookup readcreditcard(const QString& userid);

// Once at start-up: every card record that an earlier version wrote in the clear has its number,
// expiry and misc text moved into the secret store and is written again masked. Nothing is masked
// unless the store keeps it beyond the session (without a store the records stay as they are, to be
// protected at a later start). A card file that cannot be read or written is left alone, its
// failure answered for the start to show.
std::vector<Failure> protectcardfiles();

} // namespace bm
