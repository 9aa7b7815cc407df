#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace bm {

// The mailing list while it is built: its addresses (UTF-8) in the order met, and the set of those
// seen (letter case ignored), so each record costs one look-up however long the list is. A record's
// address is read from the grid's bytes and folded there (plain ASCII byte by byte, other text as
// Unicode folds it): a walk over many thousand records makes no string of each.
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
    QStringList addresses() const;
    qsizetype count() const { return static_cast<qsizetype>(m_lines.size()); }
    // Address `index` (0 .. count() - 1) as UTF-8.
    QByteArrayView bytesAt(qsizetype index) const
    {
        const Span& line = m_lines[static_cast<size_t>(index)];
        return QByteArrayView(m_bytes.data() + line.at, line.size);
    }

private:
    struct Span {
        qsizetype at = 0;
        qsizetype size = 0;
    };
    // A key of the set: its hash and where its bytes are in m_keyBytes (no key is empty: an empty
    // size marks a free slot).
    struct Slot {
        quint32 hash = 0;
        quint32 at = 0;
        quint32 size = 0;
    };
    // An address about to be looked up: as the list would hold it, its folded key and the key's
    // hash.
    struct Candidate {
        QByteArrayView address;
        QByteArray read;              // the address where a string reads it otherwise than its bytes
        std::string key;
        quint32 hash = 0;
    };
    // False for a blank address.
    static bool prepare(QByteArrayView utf8, Candidate& candidate);
    // Takes the address unless it was seen already and `evenIfSeen` is false.
    bool take(const Candidate& candidate, bool evenIfSeen);
    // Puts the key into the set; false when the set has it.
    bool insertKey(const Candidate& candidate);
    // Asks the processor for the slot where the key's look-up starts.
    void prefetchSlot(const Candidate& candidate) const;
    // Room in the set for `more` keys beyond those it holds, without growing on the way.
    void reserveKeys(qsizetype more);

    std::string m_bytes;              // the addresses, one after another
    std::vector<Span> m_lines;
    std::string m_keyBytes;           // the folded keys seen, one after another
    std::vector<Slot> m_slots;        // open addressing, at most half of them taken
    size_t m_keyCount = 0;
};

QString mailinglistpath(); // apppath + /Mailing_List.txt

// The list file's lines (comma-separated text of one column; a line the seller wrote with commas
// of its own stays one address). A missing file is an empty list; one that cannot be read throws
// TableFileError.
MailingList readmailinglist(const QString& path);
// The addresses in the grid's ascending order, one per line, replacing the file. Throws
// TableFileError.
void savemailinglist(const QString& path, const MailingList& list);
// Every text given (blank ones too) written as the list's lines.
void savemailinglist(const QString& path, const QStringList& addresses);

// The update of the main menu: the shown folder saved, every status folder of the tree walked (the
// shown one read where it is held when it holds its file row for row), the list saved and opened. A
// folder or a list file that cannot be read ends the update with the list file as it was. Answers
// what the seller must be told (the store's failures, handed on as the store said them), for the
// menu command to show.
std::vector<Failure> createmailinglist();

} // namespace bm
