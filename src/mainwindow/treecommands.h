#pragma once

#include <QString>

namespace bm {

class Grid;

// What the folder tree's clicks, right-button presses and the delete command do, by the kind of the
// node (its key's prefix). The operations they start belong to their own subsystems; those not part
// of the program yet are reached through their hooks.

// A click on a node (the node becomes the selected one): the selected node's status folder,
// bookmarked page, form letter or archive month is shown, or its posting command runs. Does nothing
// while the window is busy.
void treeview_NodeClick(const QString& key);
// A press of a mouse button over the tree (1 left, 2 right) on the node `key` ("" for none): the
// right button hands the records selected in the record grid to that node's status folder. The
// node pressed, not the selected one: the selected node is the folder shown. Nothing while busy.
void treeview_MouseDown(int button, const QString& key);
// Records dragged from the record grid were dropped on the node: the same move. Nothing while busy.
void treeview_DragDrop(const QString& key);
// Takes the drop target's mark off the tree, then moves the selected records of the shown folder to
// the status folder of that key, after the move's own confirmation; nothing while the inventory or
// archive grid is shown or for any other node.
void dropontostatusfolder(const QString& folderkey);
// Runs one of the sixteen posting commands ("AP-Post"); another key does nothing.
void runpostingcommand(const QString& key);

// The delete command: the selected bookmark, the selected records of the shown folder, the
// selected inventory items (a posting command node) or the selected records of an archive month.
void deleteselected();
// Deletes the rows selected in the archive month grid from the month file of the selected node,
// after the seller confirms, and saves the grid to that file.
void deletearchiverecords();
void deletearchiverecords(Grid& archivegrid);

// The vendor's pages the posting commands open in the seller's browser.
QString vendorhelppage();
QString vendoritemspecificspage();

} // namespace bm
