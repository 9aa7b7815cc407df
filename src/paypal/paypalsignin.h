#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>

namespace bm {

// How a sign-in to PayPal ended.
struct PayPalSignIn {
    enum class Outcome {
        SignedIn,
        Failed,      // no e-mail or password, a wrong one, a transfer that failed
        Refused,     // the sign-in address would send the password off the credential list
        Maintenance, // PayPal's maintenance notice came back
    };
    Outcome outcome = Outcome::Failed;
    QString refusedhost; // Refused: where the password would have gone
    bool signedin() const { return outcome == Outcome::SignedIn; }
};

// What the seller is told of a sign-in that did not succeed: the box's title and text.
struct PayPalSignInMessage {
    QString title;
    QString text;
};
PayPalSignInMessage signinmessage(const PayPalSignIn& signin);

// Signs in to PayPal with the seller's PayPal e-mail address and password (the address of
// "paypal_signin" column 1, both values URL-encoded), telling the seller nothing: the caller tells
// the outcome once. An empty e-mail or password sends nothing. The password goes only to an https
// host of the credential list (or this computer): another address is refused.
PayPalSignIn signintopaypal();
// signintopaypal for the look-ups that go on without PayPal: a refused address and PayPal's
// maintenance notice are put into `told` (signinmessage's box) for the caller to show; any other
// failure answers false without a word.
bool paypalsignin(std::optional<Failure>& told);

// The shipping address PayPal holds for a PayPal transaction, lines separated by CR LF without the
// country line; "" when the seller's option to fetch addresses from PayPal is off, when PayPal gives
// none, or when the page cannot be had (PayPal's sign-in page after a sign-in too). The page is asked
// only from PayPal's https site (or this computer). A sign-in stopped on the way is put into `told`.
QString getpaypaladdress(const QString& transid, std::optional<Failure>& told);

// The buyer's PayPal address for one eBay item: the buyer's PayPal transaction id is read from the
// item's checkout page (an empty `storeflag`) or from the item's purchase table (the buyer's row by
// its exact user ID), then its address from PayPal. Empties curitem() first and leaves the item
// number, user ID, eBay and PayPal transaction ids it found there. "" when nothing is found; an eBay
// or PayPal sign-in stopped on the way is put into `told`.
QString getitempaypaladdress(const QString& userid, const QString& itemnumber, const QString& storeflag,
                             std::optional<Failure>& told);

} // namespace bm
