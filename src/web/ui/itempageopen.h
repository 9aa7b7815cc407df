#pragma once

#include <QString>

namespace bm {

// Opens the item page of a record's item number (itempageaddress, web/itempage.h) in the desktop's
// browser; a number with no page opens nothing, and a desktop that cannot open it is told once.
void openItemPageOutside(const QString& itemnumber);

} // namespace bm
