/*
 * Holds the single shared ListingGlobals, made on first use and reset in place, so references to
 * it stay valid.
 */
#include "listing/listingglobals.h"

namespace bm {

ListingGlobals& listingg()
{
    static ListingGlobals globals;
    return globals;
}

void resetListingGlobals()
{
    listingg() = ListingGlobals{};
}

} // namespace bm
