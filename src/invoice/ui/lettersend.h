#pragma once

#include "buyers/letterfill.h"
#include "buyers/mailroutes.h"

#include <QString>

#include <optional>

namespace bm {

class invoiceform;

// Sending a form letter from the invoice window: the letter's status becomes the invoice's (with
// today as its date), the window's entries go into every item row and are marked for writing back,
// the invoice gets a number when it has none, and the letter, filled in for the buyer, leaves by
// eBay's member mail (to the buyer's user ID) or by the seller's own mail (to the buyer's address).
// A send that sends nothing leaves the invoice as it found it, a number it drew excepted.

// Sends the letter titled invoiceg().emailtype to the buyer of the open invoice window.
void sendemailprocessing();

// The letter's body, subject and recipient as the invoice window gives them. The body's fill-in
// tidies the window's address box, may ask for the seller's PayPal address (and saves the settings
// when one is given) and trims `emailtype`. Nothing, with the reason in `failure`, when the letter
// cannot be filled in (its body file cannot be read).
std::optional<QString> getemailbody(invoiceform& form, QString& emailtype, QString& failure);
QString getemailsubject(invoiceform& form, const QString& emailtype);
QString getemailrecipient(const invoiceform& form);

// Member mail with its preview (ebayemailform) when the mail client's window is to be shown: the
// subject and body come back as the seller left them in the preview; not sent when the seller
// cancelled it or eBay did not take the mail (what eBay's mail told comes back for the command).
MailSendResult sendebayemail(const QString& recipient, QString& subject, QString& body, const MailSendSteps& steps);

// Drops the journal's letters of records whose rows were written back.
void letterswrittenback(const Grid& items);

} // namespace bm
