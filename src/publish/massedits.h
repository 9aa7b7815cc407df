#pragma once

#include "inventory/massedit.h"
#include "platform/grid.h"

#include <QString>

namespace bm {

// The mass edits that the "Mass Edit Inventory" dialog hands over to, each over the saved listings
// of the items selected in the inventory grid (rewriteselecteditems: every selected record is posted
// anew, a listing that is missing or cannot be read is left as it was and named to the seller).

// Whether the inventory is shown with a selection: the mass edits act on nothing else.
bool inventoryselectionshown();
// The end of a mass edit: "Done" on the status line, the listings that could not be changed, then
// the operation's own message.
// "Done!", with the count of listings that could not be changed when there are any.
QString donemessage(const MassRewrite& done);
void reportmassrewrite(const MassRewrite& done, const QString& text, const QString& title);

// Row 69 "Template File" of one listing: the template's full path, "" for none.
void settemplatefile(Grid& listing, const QString& path);
// Row 52 "Return Policy": the policy text (column 1) and its sell-form fragment (column 2).
void setreturnpolicy(Grid& listing, const QString& text, const QString& policy);
// Row 34's advanced shipping fragment in place of the flat charges (rows 35 and 36, the calculator
// setting of row 35 too).
void setadvancedshipping(Grid& listing, const QString& fragment);

// "Change Template File": the template chosen (or, when the file dialog is cancelled, none) after asking.
void changetemplateselected();

} // namespace bm
