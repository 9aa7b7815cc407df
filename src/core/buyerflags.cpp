#include "core/buyerflags.h"

#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "platform/grid.h"

namespace bm {

BuyerRecordFlags lookUpBuyerFlags(const QString& userid)
{
    BuyersHooks& buyers = hooks().buyers;
    // An empty text with no clearing is the magic operations' look-up; an empty card record, the card's.
    return {buyers.addressmagic(userid, QString(), false), buyers.usernotesmagic(userid, QString(), false),
            buyers.creditcardmagic(userid, QString(), false)};
}

void setBuyerFlags(Grid& grid, int row, const BuyerRecordFlags& flags)
{
    grid.setText(row, col::AR, flags.address);
    grid.setText(row, col::UNR, flags.notes);
    grid.setText(row, col::CCR, flags.card);
}

} // namespace bm
