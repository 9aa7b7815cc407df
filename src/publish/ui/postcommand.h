#pragma once

#include <QString>

namespace bm {

// The poster's Post command (its "PostAuction" button and the "Scheduled Post" dialog's Preview):
// asks for a local preview or a posting, signs in and posts the listing in the poster, eBay's review
// shown in the confirm window before it goes live; the page a step gave up on is shown at the end.
void postcurrentitem();
// The currency of a listing on the Canadian site, chosen from the one-line window's list ("Select
// Currency to Post With", "Post Currency", U.S. dollars proposed): "1" U.S. dollars, "2" Canadian
// dollars (U.S. dollars too when the seller cancels). The posting runs' PostCurrencyAsk.
QString selectpostcurrency();

} // namespace bm
