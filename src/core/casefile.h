#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace bm {

// The files the program looks up by a computed name (folder files, listing files, buyer files)
// were always found whatever the letter case of the name on disk. `base` is taken as it is;
// each part of `relative` ('/' or '\' between parts) is matched against the folder's entries,
// the exact name first, then the first entry that differs only in letter case. A part that has no
// match keeps its own spelling, so the answer is also the path under which a new file is created.
QString casefile(const QString& base, const QString& relative);

// A command that looks up the same few names again and again (a batch post: each item's listing,
// the item specifics' folder, the poster's tables, a dozen look-ups an item, most of them listing a
// folder) matches each part once: while a CaseFileBatch lives, casefile on the thread that made it
// answers a part of a folder it matched before as it did then. A file made or removed meanwhile
// under another letter case than the name asked is not seen until the batch ends; the program's own
// files are made under the names casefile answered, which it keeps answering. A folder's listing
// that a reader keeps with the batch (the item-specifics files, asked for three times an item) is
// likewise the folder as it was when first listed.
class CaseFileBatch
{
public:
    CaseFileBatch();
    ~CaseFileBatch();
    CaseFileBatch(const CaseFileBatch&) = delete;
    CaseFileBatch& operator=(const CaseFileBatch&) = delete;

    // The part's match in `folder` as matched before in this batch, or null.
    const QString* matchOf(const QString& folder, const QString& part) const;
    void keep(const QString& folder, const QString& part, const QString& entry);
    // A folder's listing kept under `query` (the folder and what was listed of it), or null.
    const QStringList* listingOf(const QString& query) const;
    void keepListing(const QString& query, const QStringList& names);
    // The batch of this thread, or null.
    static CaseFileBatch* current();

private:
    CaseFileBatch* m_outer;
    QHash<QString, QString> m_entries;   // folder, '/', part -> its entry
    QHash<QString, QStringList> m_listings;
};

} // namespace bm
