#pragma once

#include "core/failure.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

// Whether a store or multi-quantity item's sale rows may be dropped and read again from its pages
// (Refresh Selected Items, Manually Add Items). They may not once the seller has worked on them:
// a row of the item in the shown folder carries an "Invoice #", a status or a payment, or another
// status folder holds a sale of it (a record with a buyer, moved there). Rebuilding would lose that
// work or record the sale a second time. Neither the store-winner list nor the shown folder can
// tell a moved sale: a multi-quantity lot's winners are never on the list, an ended item's entries
// leave it, and a sale the seller deleted is not anywhere else. So the other folders themselves
// are looked at: read once, at the first item asked about, into a set of the item numbers they
// hold sales of, which every later item of the same command asks.
class KeptSales
{
public:
    // True when the item's sales must stay as they are. A folder file that cannot be read may hold
    // any sale: every item is then kept.
    bool mustkeep(const QString& item);
    // The item is left as it was; the seller is told at the end (each item once, in order).
    void skip(const QString& item);
    const QStringList& skipped() const { return m_skipped; }
    // What the seller is told of the items left as they were ("Not Refreshed", "Not Added");
    // nothing when none was.
    std::optional<Failure> notice(const QString& notDone, const QString& title) const;

private:
    void readotherfolders();

    bool m_read = false;
    bool m_unreadable = false;
    QSet<QString> m_soldElsewhere; // case-folded item numbers
    QStringList m_skipped;
};

// The case-folded numbers of the items of which a status folder other than the shown one holds a
// sale (a record with a buyer). A folder file that cannot be read sets `unreadable` and answers for
// none of its items.
QSet<QString> itemssoldinotherfolders(bool* unreadable = nullptr);

} // namespace bm
