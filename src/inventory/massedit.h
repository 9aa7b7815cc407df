#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bm {

// Mass edits of the items selected in the inventory grid: each selected item's listing file is
// loaded, changed and saved, and its inventory record changed with it. Every selected record loses
// its "PostNumber" (a pre-posted item is posted anew with its changed listing), also when its listing
// file is missing; the listings and the records are written in one store change (each listing is
// staged as it is made, and all are switched with the inventory file), so that after a kill at any
// moment and the next start every item has its old listing, record and pre-post mark, or its new
// ones. The seller is told which listings could not be changed. Their marks follow their cells when
// next painted.

// The fields of the "Mass Edit Inventory" dialog as the mass edit reads them; an empty field
// changes nothing.
struct MassEditFields {
    QString duration;      // "GTC" or a number of days
    QString quantity;
    QString startingbid;   // money, "#######.00"
    QString reserve;
    QString binprice;
    QString taxrate;       // as "Apply Changes" left it: ".000" removes the sales tax
    QString shipfirst;
    QString shipadditional;
    QString hosturl;
    QString misckey;       // "<MISC1>" to "<MISC5>": the row `misc` goes to
    QString misc;          // "0" empties the row
    QString gallery;       // "", "YES" or "NO"
    QString category;
    QString category2;     // "0" empties the row
    QString paypal;        // "OFF" removes PayPal
    QString instructions;
    QString immediatepay;  // "", "YES" or "NO"
};

// The fields applied to one loaded listing of type `code`, and to its inventory record `row`
// ("Start Price", "BIN Price", and "Type" between "Regular" and "Dutch" for code "0").
void applymassedit(Grid& listing, const QString& code, const MassEditFields& fields);
void applymassedittorecord(Grid& inventory, int row, const QString& code, const MassEditFields& fields);

// "Apply Changes"' form of a tax rate: the number the text starts with, three decimals, no digit
// before the point below 1 (7 "7.000", 8.25 "8.250", 0 or no number ".000").
QString masstaxrate(const QString& typed);

// The rewrite of every selected item: `change` is given each loaded listing and its record's row.
// Answers the listings changed; `failed` names the items whose listing is missing or could not be
// read or written (such a file is left as it was). False, after telling the seller, when the records
// could not be saved.
struct MassRewrite {
    int changed = 0;
    int selected = 0;
    QStringList failed;
    bool saved = false;
};
MassRewrite rewriteselecteditems(const QString& operation,
                                 const std::function<void(Grid& listing, int row, const QString& code)>& change);
// The same rewrite where the change may save the listing elsewhere (`path`, the file it was loaded
// from until changed), leave it unsaved and uncounted (`save` false), or refuse it with a reason
// (`refused`, named with the failures); a change that leaves or refuses an item changes nothing.
// `saved` runs once the listing is saved: the record's own changes that must follow it.
struct ListingRewrite {
    QString path;
    bool save = true;
    QString refused;
    std::function<void()> saved;
};
MassRewrite rewriteselectedlistings(
    const QString& operation,
    const std::function<void(Grid& listing, int row, const QString& code, ListingRewrite& step)>& change);
// The mass edit's fields applied to every selected item, and a store category (the second one
// when `second`) chosen for them: the rewrites the dialog's "Apply Changes" and its store-category
// buttons run once the seller said yes.
MassRewrite massedittoselected(const MassEditFields& fields);
MassRewrite storecategorytoselected(bool second, const QString& choice);
// The listings a rewrite could not change, one a line after their heading ("Error Editing Inventory");
// nothing when there are none.
std::optional<Failure> rewriteFailures(const MassRewrite& done);

} // namespace bm
