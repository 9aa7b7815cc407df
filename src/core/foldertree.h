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

// Loads every status folder of the tree once into togrid, which writes its record count into its
// node, then cuts togrid back to its key row. Stops at the first folder that cannot be loaded.
void refreshfoldernodes();

} // namespace bm
