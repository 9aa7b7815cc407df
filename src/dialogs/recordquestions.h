#pragma once

#include <QString>

namespace bm {

// The questions a command on the shown folder's records asks before the store's work runs (the
// work takes each as its asker): true when the seller answered Yes.

// "Update Selected Items to \"<status>\" ?" (the drop of records on a status folder, the status editor).
bool askStatusUpdate(const QString& status);
// "Delete Selected Records ?", No by default: a key pressed by habit must not delete records.
bool askDeleteSelectedRecords();
// "Restore Data to Prior to last Refresh?", No by default (the main menu's Undo Last Refresh).
bool askUndoRefresh();
// "Apply Changes to Selected Items ?" (a cell typed into with several records selected).
bool askApplyMassChanges();

} // namespace bm
