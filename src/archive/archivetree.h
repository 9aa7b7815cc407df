#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>

namespace bm {

// The archive's nodes of the folder tree, under its group node "Archives": a year node per year
// folder of \Archive ("ARC-" and the year, the year as its caption) and under it a node per month
// file ("ARC-", the year, "|" and the file name, the month as its caption), all with the picture
// "archive", each key once. A year's months are sorted by their captions (Apr, Aug, Dec, ...).

// The month file of a year folder and a file name: apppath\Archive\<year>\<file>.
QString archivemonthpath(const QString& year, const QString& file);

// A month node's caption: the first three characters of the file name's last fifteen ("Jan" of
// "Jan_Archive.dat", "not" of "notes.dat").
QString archivemonthcaption(const QString& file);

// Adds the nodes of every year folder of \Archive and of every "*.dat" file in it that the tree
// does not hold yet; a node that cannot be added, or a folder that cannot be listed, is passed over
// without a word. Run at start-up and whenever the tree is built again.
void buildarchivetree();

// The year node, and a month node under it (its year's months sorted again when it was added). A
// node the tree holds already is left as it is; any failure is dropped without a word.
void addarchiveyearnode(const QString& year);
void addarchivemonthnode(const QString& year, const QString& month, const QString& file);
// Both nodes of a month file \Archive\<year>\<file>.
void addarchivenodes(const QString& path);

// The folder tree's click on a month node: `year` is the caption of the node's parent. A node whose
// key does not hold "Archive.dat", or whose file is no longer there, opens nothing and says nothing.
// Otherwise the month file is loaded into the archive grid with the archive's column layout and
// shown in the record grid's place (the inventory hidden); the status line counts its records. A
// month that cannot be loaded is answered in "Error Loading Archive Data"; the view stays as it was,
// its grid holding no month whole. The tree's command (ui/archivecommands.h) shows it.
std::optional<Failure> loadArchiveMonth(const QString& year, const QString& nodeKey);

} // namespace bm
