#pragma once

#include "core/failure.h"
#include "invoice/invoicenumbers.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace bm {

class Grid;

// The processing run of the payment processor: every downloaded payment is offered to the records
// of the searched status folders ("Current & Recent", then "Congratulations Sent", "Address
// Requested", "Not Paid!" and the seller's folder named in \Config\customppp.cfg), applied wholly or
// not at all, and what it could not place is listed.
//
// It runs in three steps. First the searched folders are read for the records any payment names.
// Then each payment is decided against all of them at once (paymentplan.h) and, when applied,
// written to \Data\ppp_applying.journal before the next payment is looked at. Last the journal is
// carried into the folders, one folder at a time, each together with "Paid via PayPal" (and the
// inventory, for shopping-cart sales) in one store change, and then the applied references are
// added to \Data\_ppp_applied.dat and the journal removed. A run stopped anywhere is finished from
// the journal at the next start (finishpaymentjournal): a payment recorded there reaches its
// records once, one not recorded was applied to none and is applied by the next run, and a payment
// remembered as applied is never applied again.

// The run opens no box: what the seller must be told comes back in `told`, in the order met, for
// the command to show once. A notice met on the way (addresses that could not be stored) goes on
// with the run; a run that stopped has its reason last: the failure of the step below it (a folder
// that could not be read or written) with what that means for the run after its text, or, when
// nothing below said anything, the run's own "Processing Incomplete".
struct ProcessOutcome {
    enum class Ending { Nothing, Done, Stopped };
    Ending ending = Ending::Nothing;
    int applied = 0; // payments applied by this run
    std::vector<Failure> told;
    // One of `told` is the disk refusing a save: a save made after the run (the window's settings as
    // it closes) meets the same disk, and what it meets is not told a second time.
    bool saveRefused = false;
};

// `details` the payment detail table (sorted by reference here; the rows of recorded shopping-cart
// payments leave it), `combines` gains the reference of each combined payment applied, `unprocessed`
// (the unprocessed window's list, emptied first) each payment not placed. `status` hears the run's
// progress; `ask` is asked the first invoice number of all when a payment needs one and none was
// ever issued. Nothing happens when the table holds no payment.
ProcessOutcome processpayments(Grid& details, Grid& combines, Grid& unprocessed,
                               const std::function<void(const QString&)>& status, const StartingNumberAsker& ask);

// How carrying the journal into the folders ended: `said` what was met on the way (addresses that
// could not be stored), and when the journal stays for the next try, why in `failure` (empty only
// when the store refused the step without a word: another change of the records under way).
struct JournalFinish {
    bool finished = false;
    std::vector<Failure> said;
    std::optional<Failure> failure;
    bool saveRefused = false; // what it told (said or failure) includes a save the disk refused
};

// Carries what \Data\ppp_applying.journal holds into the folders. Finished when nothing is left of
// it; not when a folder could not be read or written (the journal stays for the next try). Each
// folder written is noted beside the journal (\Data\ppp_applying.journal.finished, with the
// journal's digest): the next try writes only the others, so that records the seller moved on or
// changed meanwhile are not added or written again.
JournalFinish finishpaymentjournal();

// The custom folder named on the first line of \Config\customppp.cfg (spaces around it removed), or
// "" when there is none.
QString getcustomfolder();
// True when the status table holds the status (whole text, letter case ignored).
bool folderexists(const QString& name);

// Tests: hears "recorded <REF>" after each payment is in the journal and "written <folder key>"
// after each folder change is on the disk.
void setPaymentRunProbe(std::function<void(const QString& step)> probe);

} // namespace bm
