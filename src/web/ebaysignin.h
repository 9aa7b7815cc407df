#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace bm {

class Transfer;

// The sign-in conversation of the transfer controls. Every web operation signs in again first; the
// cookies eBay sets stay in the transfer layer. Every address comes from the eBay variables table.

// Signs in (the eBay clock check and the daily update check first); true when signed in. At most
// three attempts, each beginning with up to four fetches of the cookie page. A sign-in that stopped
// on something the seller must hear (eBay's maintenance notice, an address refused for the
// password, the update notice, a table that lacks a key) answers it in `told` for the command to
// show; one that stopped quietly (the password window cancelled, the help page opened, a status
// text) leaves it empty. `told` is only ever set when the answer is false.
bool ebaysignin(std::optional<Failure>& told);
// The same, showing its `told` itself (then the page it leads to): for the callers whose commands do
// not take it yet.
bool ebaysignin();
// Fetches the cookie page until it carries the good-cookie marker (at most four times). A page that
// did not answer within the time-out raises its TransferError, which ends the sign-in.
bool initebaycookie();
// The image-code sign-in for a sign-in answer that asks for it (`page` normalised). An address off
// the credential list raises CredentialRefused, untold.
bool tokensignin(const QString& page);
// Sets webg().ebaypass from eBay's pass page; "problem" when it cannot be had.
void getebaypass();
// The sign-in of the account-status (fee) pages, after ebaysignin: false with what the seller must
// be told in `told` (the sign-in's own, or the account page that could not be read, with its reason).
bool signinaccountstatus(std::optional<Failure>& told);
// The sign-in for adult items; false without a request while adultsigninenabled is 0.
bool adultsignin();

// Raised when a request that would carry the password or the pass value was stopped before it was
// sent; `told` names the table key. Raised by checkcredentialaddress the seller has been told
// already; by the sign-in's own requests it has not, and ebaysignin hands `told` on.
class CredentialRefused : public std::runtime_error
{
public:
    explicit CredentialRefused(Failure told);
    const Failure& told() const { return m_told; }

private:
    Failure m_told;
};
// What the seller is told when `address` may not carry credentials (credentialhostallowed,
// web/netform.h), whatever the eBay variables table says; nothing when it may.
std::optional<Failure> credentialRefusal(const QString& address, const QString& key, int col);
// Tells the seller and raises CredentialRefused unless `address` may carry credentials.
void checkcredentialaddress(const QString& address, const QString& key, int col);
// Whether a page carries a marker of the table: an exact, letter-case sensitive find; an empty
// table cell marks nothing (otherwise every page would count as found).
bool pagecarries(const QString& page, const QString& marker);
// A page's text through `control` when the request carries the password or the pass: the
// destination is checked first (checkcredentialaddress).
QString credentialGet(Transfer& control, const QString& address, const QString& key, int col);

// [USERID] and [PASSWORD] of a table address filled with urlencode of ebayuserid and ebaypassword
// (which trims the stored values themselves).
QString fillsignin(QString address);

} // namespace bm
