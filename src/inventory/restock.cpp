/*
 * Works out an item's new stock and average unit cost after a purchase, entirely in integers. The
 * typed texts are parsed first, then combined with overflow-checked arithmetic, and an unusable
 * text or an overflow gives no result instead of a wrong one.
 */
#include "inventory/restock.h"

#include "core/helpers.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventorystock.h"
#include "platform/money.h"
#include "platform/textvalues.h"


namespace bm {

namespace restock_detail {

// The builtin returns true on overflow, so the answer is turned round: true means `out` holds the
// exact product.
bool checkedMultiply(qint64 a, qint64 b, qint64& out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

bool checkedAdd(qint64 a, qint64 b, qint64& out)
{
    return !__builtin_add_overflow(a, b, &out);
}

} // namespace restock_detail

namespace rsd = restock_detail;

std::optional<qint64> restockquantity(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Plain);
    if (!number)
        return std::nullopt;
    // The purchase must be at least one unit, so "0" and "-2" give nothing.
    const std::optional<std::int64_t> whole = number->exactWhole();
    if (!whole || *whole < 1)
        return std::nullopt;
    return *whole;
}

std::optional<RestockValues> restockvalues(const QString& qtyin, const QString& unitcost, const QString& bought,
                                           const QString& paid)
{
    const std::optional<qint64> n = restockquantity(bought);
    // The stock with its fraction: every quantity below counts in its steps (tenths for "2.5").
    const std::optional<StockNumber> q = stocknumber(qtyin);
    const std::optional<Cents> t = Cents::addendOfCell(paid);
    const std::optional<Cents> u = Cents::addendOfCell(unitcost);
    if (!n || !q || !t || !u)
        return std::nullopt;
    const qint64 scale = q->scale();
    // Stock below zero carries no value into the average, yet still lowers the new stock: -2 with
    // 5 bought leaves 3, costed over the 5 alone.
    const qint64 counted = q->units > 0 ? q->units : 0;
    qint64 boughtunits = 0;
    qint64 stockvalue = 0;
    qint64 paidvalue = 0;
    qint64 total = 0;
    qint64 units = 0;
    qint64 newstock = 0;
    if (!rsd::checkedMultiply(*n, scale, boughtunits) || !rsd::checkedMultiply(counted, u->count(), stockvalue)
        || !rsd::checkedMultiply(t->count(), scale, paidvalue) || !rsd::checkedAdd(stockvalue, paidvalue, total)
        || !rsd::checkedAdd(boughtunits, counted, units) || !rsd::checkedAdd(boughtunits, q->units, newstock)
        || units <= 0)
        return std::nullopt;
    // For stock "2.5" at 2.00 with 2 bought for 6.50, the total is 25 * 200 + 650 * 10 = 11500
    // over 45 tenths, so the cost is 2.56 and the stock "4.5".
    const Cents cost(divideRounded(total, units, Halves::AwayFromZero));
    return RestockValues{stocktext({newstock, q->decimals}), formatmoney(cost)};
}

} // namespace bm
