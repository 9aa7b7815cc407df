#pragma once

#include "inventory/massedit.h"
#include "platform/grid.h"

#include <QString>

#include <vector>

namespace bm {

// The mass edits that the "Mass Edit Inventory" dialog hands over to, each over the saved listings
// of the items selected in the inventory grid (rewriteselecteditems: every selected record is posted
// anew, a listing that is missing or cannot be read is left as it was and named to the seller).

// Whether the inventory is shown with a selection: the mass edits act on nothing else.
bool inventoryselectionshown();
// "Done!", with the count of listings that could not be changed when there are any.
QString donemessage(const MassRewrite& done);
// The end of a mass edit: "Done" on the status line; what the seller is told, the listings that
// could not be changed, then the operation's own message (`text` under `title`).
std::vector<Failure> massRewriteTold(const MassRewrite& done, const QString& text, const QString& title);

// Row 69 "Template File" of one listing: the template's full path, "" for none.
void settemplatefile(Grid& listing, const QString& path);
// Row 52 "Return Policy": the policy text (column 1) and its sell-form fragment (column 2).
void setreturnpolicy(Grid& listing, const QString& text, const QString& policy);
// Row 34's advanced shipping fragment in place of the flat charges (rows 35 and 36, the calculator
// setting of row 35 too).
void setadvancedshipping(Grid& listing, const QString& fragment);

// "Change Template File": `path` (none for "" ) as every selected listing's template, after the
// command asked (ui/masseditcommands.h); nothing told when no rewrite was saved.
std::vector<Failure> changeTemplateOfSelected(const QString& path);

} // namespace bm
