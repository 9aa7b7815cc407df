#pragma once

#include <QString>

namespace bm {

// Signs in to PayPal with the seller's PayPal e-mail address and password (the address of
// "paypal_signin" column 1, both values URL-encoded); true when PayPal's reply says so. An empty
// e-mail or password sends nothing. The password goes only to an https host of the credential list
// (or this computer): another address is refused with a message. PayPal's maintenance notice is told
// ("PayPal is Down for Maintenance"); any other failure answers false without a word.
bool paypalsignin();

// The shipping address PayPal holds for a PayPal transaction, lines separated by CR LF without the
// country line; "" when the seller's option to fetch addresses from PayPal is off, when PayPal gives
// none, or when the page cannot be had (PayPal's sign-in page after a sign-in too). The page is asked
// only from PayPal's https site (or this computer).
QString getpaypaladdress(const QString& transid);

// The buyer's PayPal address for one eBay item: the buyer's PayPal transaction id is read from the
// item's checkout page (an empty `storeflag`) or from the item's purchase table (the buyer's row by
// its exact user ID), then its address from PayPal. Empties curitem() first and leaves the item
// number, user ID, eBay and PayPal transaction ids it found there. "" when nothing is found.
QString getitempaypaladdress(const QString& userid, const QString& itemnumber, const QString& storeflag);

} // namespace bm
