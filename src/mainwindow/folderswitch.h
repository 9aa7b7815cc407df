#pragma once

#include <QString>

namespace bm {

// Shows a status folder in the record grid, in place of the inventory or archive grid. Another
// folder than the shown one: the shown folder is saved (its count and column layout with it; its
// file only when the grid changed since it was loaded or saved, saveFolderIfChanged), becomes the
// new key, and the new folder is loaded.
// The shown folder again: nothing is saved or loaded; the status line shows its quoted name and
// count. From the browser-only view the window goes to the split view first. Answers false when
// the save or the load failed (each tells the seller itself); a failed save keeps the shown folder.
bool showfolder(const QString& folderKey);
// The shown folder's records take the work area back from the inventory and an archive month.
void showfromgrid();

} // namespace bm
