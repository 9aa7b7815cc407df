#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// The folder tree's procedures. They write the tree model (windowstate().tree); the main window's
// tree shows it.

// Empties the tree and makes its fixed nodes: the groups "Auction Data" (with "Current & Recent"),
// "Archives", "Form Letters", "Bookmarks" and "Auction Posting" (with its sixteen commands). The
// tree is disabled until the status folders are in it (initformletters enables it).
void inittreeview();

// A status folder's node shows the status and its record count: "Completed (1234)". A key the tree
// does not hold changes nothing.
void setnodecaption(const QString& folderKey, int count);
QString nodecaption(const QString& folderKey, int count);

// Keys of the tree's status-folder nodes (those containing "ST-"), in the tree's order.
QStringList statusfoldernodekeys();

// Writes every status folder's record count into its node, read from the first line of its folder
// file alone (a folder without a file has none), then cuts togrid back to its key row. Stops at the
// first folder whose name is refused or whose file cannot be read.
void refreshfoldernodes();

} // namespace bm
