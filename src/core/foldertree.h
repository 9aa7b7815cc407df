#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// The folder tree's procedures. They write the tree model (windowstate().tree); the main window's
// tree shows it.

// What a node is, told by its key alone: by the prefix it begins with, never by a text found
// anywhere in it (a letter titled "FIRST-Notice" is a letter, "FL-FIRST-Notice").
enum class NodeKind {
    Group,          // "Auction Data", "Archives", ...: the key is the caption
    StatusFolder,   // "ST-" and the status
    FormLetter,     // "FL-" and the title
    ArchiveYear,    // "ARC-" and the year
    ArchiveMonth,   // "ARC-", the year, "|" and the month file's name
    Bookmark,       // the page address, beginning with "http"
    PostingCommand, // "AP-" and the command word
};
NodeKind nodekind(const QString& key);
// A month node's year ("2024") and file name ("Jan_Archive.dat"); empty for any other key.
QString archiveyearofkey(const QString& key);
QString archivefileofkey(const QString& key);

// The tree's expand and collapse handlers: an opened node shows "open", a closed one "close".
void treeview_Expand(const QString& key);
void treeview_Collapse(const QString& key);
// Opens or closes a node as the program does, running the handler as the tree would.
void setnodeexpanded(const QString& key, bool expanded);

// The title of the error box inittreeview shows when a picture it needs is missing; it then asks
// the program to end and throws StartupStepEnded.
inline constexpr const char* kTreeviewErrorTitle = "Error Initializing Treeview";

// Empties the tree and makes its fixed nodes: the groups "Auction Data" (with "Current & Recent"),
// "Archives", "Form Letters", "Bookmarks" and "Auction Posting" (with its sixteen commands). The
// tree is disabled until the status folders are in it (initformletters enables it).
void inittreeview();

// A status folder's node shows the status and its record count: "Completed (1234)". A key the tree
// does not hold changes nothing.
void setnodecaption(const QString& folderKey, int count);
QString nodecaption(const QString& folderKey, int count);

// Keys of the tree's status-folder nodes (those beginning with "ST-"), in the tree's order.
QStringList statusfoldernodekeys();

// Writes every status folder's record count into its node, read from the first line of its folder
// file alone (a folder without a file has none), then cuts togrid back to its key row. Stops at the
// first folder whose name is refused or whose file cannot be read.
void refreshfoldernodes();

} // namespace bm
