#pragma once

#include "platform/grid.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace bm {

// The mailing list while it is built: its addresses in the order met, and the set of those seen
// (letter case ignored), so each record costs one look-up however long the list is.
class MailingList
{
public:
    // Adds the address as stored unless it is blank or listed already in any letter case.
    bool add(const QString& address);
    // Keeps a line of the list file as it stands, even beside another in a different letter case:
    // the update only adds, and the seller's own lines are not its to merge.
    void keep(const QString& address);
    // Every record's "Email" (rows from 1) that the list lacks.
    void addrecords(const Grid& records);
    const QStringList& addresses() const { return m_addresses; }

private:
    QStringList m_addresses;
    QSet<QString> m_seen;
};

QString mailinglistpath(); // apppath + /Mailing_List.txt

// The list file's lines (comma-separated text of one column; a line the seller wrote with commas
// of its own stays one address). A missing file is an empty list; one that cannot be read throws
// TableFileError.
MailingList readmailinglist(const QString& path);
// The addresses in the grid's ascending order, one per line, replacing the file. Throws
// TableFileError.
void savemailinglist(const QString& path, const QStringList& addresses);

// The update of the main menu: the shown folder saved, every status folder of the tree walked, the
// list saved and opened. A folder or a list file that cannot be read ends the update with the list
// file as it was.
void createmailinglist();

} // namespace bm
