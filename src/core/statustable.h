#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>

#include <optional>
#include <vector>

namespace bm {

// The status table: the form letters and statuses of the seller, four text columns addressed by
// number (0 title, 1 status, 2 e-mail subject, 3 icon key), no key row, kept in \Config\brind.cfg.
// The distinct statuses are the seller's status folders; "Current & Recent" comes before them and
// "Completed" after, unless a row carries "Completed" itself.
Grid& brindgrid();
void resetStatusTable();

QString statustablepath();        // apppath + /Config/brind.cfg

// The six rows of the table written on the first run, in order.
const std::vector<QStringList>& defaultStatusTableRows();

// A tree node as the status table asks for it.
struct FolderTreeNode {
    QString parentKey;
    QString key;
    QString text;
    QString iconKey;    // empty: no picture
    bool operator==(const FolderTreeNode&) const = default;
};

// The status-folder nodes of a table, in tree order, "Completed" last unless a row carries it
// (letter case ignored). More than 100 distinct status values stop the list at the 101st, without
// "Completed".
std::vector<FolderTreeNode> statusFolderNodes(const Grid& table);
// How many more distinct status values (empty ones counted, as above) the tree can show: 0 when one
// more would show neither itself nor "Completed".
int statusFolderRoom(const Grid& table);
// The form-letter nodes: one per row with a title; a title met before gives no second node.
std::vector<FolderTreeNode> formLetterNodes(const Grid& table);

// Loads the table (writing the default table on the first run) and adds the status-folder and
// form-letter nodes. A file that is not a table is kept aside under a new name and the seller is
// told before the default table replaces it. A table whose statuses share folder files loads as it
// is; the seller is told once which statuses share a file ("Statuses Share a Folder File").
// The form with `told` puts what the seller must be told there (the start shows it).
void initformletters();
void initformletters(std::optional<Failure>& told);
void initstatusfolders();
// Saves the table and rebuilds the folder tree. Throws TableFileError when the table cannot be
// saved; the tree is then untouched.
void reloadfoldersetup();
// The status-table row the status folder editor opens on: the status of the selected tree node
// (the first status for "Current & Recent" or a node that is no status folder, "Address Requested"
// when no node is selected; -1 when that status is not in the table); nothing when the table holds
// no status to open.
std::optional<int> statusrowtoedit();

// The first row whose status cell is exactly `status`, or -1.
int statusTableRow(const Grid& table, const QString& status);
// After the row `removedRow` lost `status` (or was removed): deletes the folder file of `status`
// only when no other row's status and neither fixed folder ("Current & Recent", "Completed") maps
// to that file, so a status shared by several letters, or a status sharing its file with another
// ("Paid" and "paid"), keeps its records. Answers true when a file was deleted.
bool deleteStatusFolderFileIfUnused(const Grid& table, const QString& status, int removedRow);

// The folders of the tree ("Current & Recent" and the status folders of the table) that share one
// folder file, each group in tree order; groups of one are left out.
std::vector<QStringList> statusesSharingAFile(const Grid& table);

} // namespace bm
