#pragma once

#include <QString>

namespace bm {

// The main window's commands on the shown folder's records: each asks its question before the
// store's work runs and shows once what the work hands back.

// "Delete Selected Records ?" (No by default), then the deletion and the folder's save.
void deleteselectedrecords();
// "Update Selected Items to \"<status>\" ?", then the move of the selected records into the status
// folder `folderkey` (a drop on the folder's node).
void updateselectedstatus(const QString& folderkey);

} // namespace bm
