#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

class Grid;

// The status folder editor's and the order dialog's rules, apart from their windows.

// The folder key of a status's folder: "ST-" and the status as it is written.
QString statusfolderkey(const QString& status);

// The statuses of the table as the editor lists them: each status cell that is not empty, once, in
// table order (a status of blanks is listed).
QStringList editorstatuslist(const Grid& table);
// The six statuses every table keeps; they cannot be deleted (compared exactly).
bool isbuiltinstatus(const QString& status);

// Why a name typed for a new status folder is refused: the message and its title, or nothing when
// it may be added. The fixed folders and names a row carries already (letter case ignored) "exist";
// "STOREWIN", "ENDED" and every other name whose folder file would be one of the program's own
// files are system files; a name whose folder file would be an existing status's file ("Not_Paid"
// beside "Not Paid", "paid" beside "Paid") exists already too; a name too long for the disk to name
// the folder's files, and any name once the tree shows no more status folders, is refused.
struct Refusal {
    QString text;
    QString title;
};
std::optional<Refusal> newstatusrefusal(const QString& name, const Grid& table);

// The first row carrying exactly that status, else the first carrying it in another letter case;
// -1 for none. Twins such as "Paid" and "paid" each find their own row.
int statusrowanycase(const Grid& table, const QString& status);

// The folder order as the order dialog lists it: "Current & Recent", each status of the table once
// in the order of its first row (not empty, neither fixed folder; a status of blanks is listed),
// "Completed".
QStringList statusorderlist(const Grid& table);
// Moves the first row of each listed status (entries 1 .. n-2) to the top of the table in list
// order; the other rows follow in their former order. A status is found exactly first, then in
// another letter case, so that twins such as "Paid" and "paid" each keep their own row.
void applystatusorder(Grid& table, const QStringList& list);

} // namespace bm
