#pragma once

#include "core/failure.h"
#include "core/owedmoves.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace bm {

// The "Status History" rule: a history is lines of status, one blank, "mmm-dd-yyyy" and CR LF, the
// newest first. A status already in the history gets its line rewritten in place, found by the
// line's status part (the text before its final blank and date) being exactly that status, so that
// "Paid" touches neither "Check Paid" nor "Paid via PayPal". A status of blanks leaves the history
// unchanged. The third argument is updated to the result too.
QString updatestatushistory(const QString& status, const QString& date, QString& history);

// Moves the selected rows of the shown folder (fromgrid) into the status folder `folderkey`
// ("ST-" and a status), once `confirm` (askStatusUpdate, asked with the status after the rows are
// taken) answers true, with their status, status date and history updated. Always moves, whatever
// the keep-in-same-folder option says: the seller chose the folder. A target status whose folder
// file is the shown folder's own (samefolderfile) changes the records' status cells only, and that
// file is written once. Answers the one failure the seller must be told: a load or save of the
// store, a record that could not go (the records before it went), a key no repair could issue.
std::optional<Failure> updateselectedstatus(const QString& folderkey,
                                            const std::function<bool(const QString& status)>& confirm);

// Moves the records of the shown folder (fromgrid, loaded as `shownKey`) whose keys are listed into
// the folder `targetKey`: the target loaded into togrid, a record already there under the same key
// and item number written over (another sale holding that key gets a new one, and both stay), the
// records removed from the shown folder, and both files written together (FolderChange). A key the
// shown folder does not hold is passed over. False, with both folders as they were and what the
// seller must be told in `told`, when the target cannot be loaded, copied into or written; true when
// nothing was to move. The form without `told` shows it at once (for callers still to move).
// `rowOfKey`, when given, names the shown folder's row of a record as its caller knows it (an invoice
// run, the row each invoice wrote back): taken while that row still holds the key, so that a long
// folder is not indexed whole for a few records, and a key written twice moves the record the caller
// changed; any other answer falls back to the folder's first row of the key.
bool moverecordstofolder(const QString& shownKey, const QString& targetKey, const QStringList& keys,
                         std::optional<Failure>& told, const std::function<int(const QString& key)>& rowOfKey = {});
bool moverecordstofolder(const QString& shownKey, const QString& targetKey, const QStringList& keys,
                         const std::function<int(const QString& key)>& rowOfKey = {});

// At the start, before the first folder is shown: each owed record still in the shown folder whose
// status still names the move's folder goes there (a record the run had not saved with its new
// status stays, as its file has it). The list is removed then; a folder that could not take its
// records leaves them in the shown folder with their new status, as at the end of a run. A list that
// cannot be read is kept aside. Answers what the seller must be told, in order: the start shows it.
std::vector<Failure> finishowedmoves();

} // namespace bm
