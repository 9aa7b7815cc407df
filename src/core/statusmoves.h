#pragma once

#include <QString>

namespace bm {

// The "Status History" rule: a history is lines of status, one blank, "mmm-dd-yyyy" and CR LF, the
// newest first. A status already in the history gets its line rewritten in place, found by the
// line's status part (the text before its final blank and date) being exactly that status, so that
// "Paid" touches neither "Check Paid" nor "Paid via PayPal". A status of blanks leaves the history
// unchanged. The third argument is updated to the result too.
QString updatestatushistory(const QString& status, const QString& date, QString& history);

// Moves the selected rows of the shown folder (fromgrid) into the status folder `folderkey`
// ("ST-" and a status), after a confirmation, with their status, status date and history updated.
// Always moves, whatever the keep-in-same-folder option says: the seller chose the folder. A target
// status whose folder file is the shown folder's own (samefolderfile) changes the records' status
// cells only, and that file is written once.
void updateselectedstatus(const QString& folderkey);

} // namespace bm
