#include "core/recordtotals.h"

#include "core/busyscope.h"
#include "core/curitem.h"
#include "core/helpers.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/textvalues.h"

#include <QStringList>

#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace bm {
namespace recordtotals_detail {

// A missing column reads as empty and is not written: the totals skip what a grid lacks and go on.
QString cellOf(const Grid& grid, int row, const QString& key)
{
    const int col = grid.ColIndex(key);
    return col < 0 ? QString() : grid.TextMatrix(row, col);
}

void putCell(Grid& grid, int row, const QString& key, const QString& text)
{
    const int col = grid.ColIndex(key);
    if (col >= 0)
        grid.setTextMatrix(row, col, text);
}

std::int64_t centsOf(const Grid& grid, int row, const QString& key)
{
    return cellCents(cellOf(grid, row, key));
}

// An amount the totals can add: 0 for a cell without a number, empty for one beyond 64-bit cents
// (the totals that need it are left as they are rather than computed from a wrong value).
std::optional<std::int64_t> amountOf(const Grid& grid, int row, const QString& key)
{
    const std::optional<LeadingDecimal> number = leadingDecimal(cellOf(grid, row, key));
    return number ? number->cents() : std::optional<std::int64_t>(0);
}

// Sums and products in cents, checked: an amount out of range skips the step that needs it.
bool addCents(std::int64_t a, std::int64_t b, std::int64_t& out)
{
    return !__builtin_add_overflow(a, b, &out);
}

std::optional<std::int64_t> sumCents(std::initializer_list<std::int64_t> parts)
{
    std::int64_t total = 0;
    for (std::int64_t p : parts)
        if (!addCents(total, p, total))
            return std::nullopt;
    return total;
}

const QStringList& massEditMoneyKeys()
{
    // "eBay Fees" is typed as the fee schedule gives it and is deliberately not reformatted.
    static const QStringList keys = {
        QStringLiteral("Qty"), QStringLiteral("Current Bid"), QStringLiteral("SubTotal"),
        QStringLiteral("Starting Bid"), QStringLiteral("Sales Tax"), QStringLiteral("Total Charges"),
        QStringLiteral("Packing Charge"), QStringLiteral("Insurance"), QStringLiteral("Shipping"),
        QStringLiteral("Other Charge"), QStringLiteral("Amount Paid"), QStringLiteral("Amount Due"),
        QStringLiteral("Commission"), QStringLiteral("Item Cost"), QStringLiteral("Misc Fees"),
        QStringLiteral("Profit"), QStringLiteral("Reserve Amount"),
    };
    return keys;
}

// The rate is a fraction as the settings file writes it (0.05); the commission is worked out in
// whole millionths of it so that the amount itself never passes through floating point.
std::int64_t commissionRateMillionths()
{
    const double rate = settings().commissionrate;
    if (!(rate > -1e6 && rate < 1e6))
        return 0;
    return std::llround(rate * 1e6);
}

} // namespace recordtotals_detail

std::optional<int> cellWholeNumber(const QString& text)
{
    // Rounded on the decimal text itself: "2.5000000000000000001" is above the half.
    const std::optional<LeadingDecimal> number = leadingDecimal(text);
    if (!number)
        return 0;
    const std::optional<std::int64_t> value = number->rounded();
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

bool recalcRecordRow(Grid& grid, int row, const QString& zip)
{
    if (row < 1 || row > grid.Rows() - 1)
        return false;

    const auto K = [](const char* key) { return QString::fromLatin1(key); };

    // Empty when the count is beyond 32 bits: like an amount too long to add, it feeds no total.
    std::optional<int> q;
    {
        const QString di = recordtotals_detail::cellOf(grid, row, K("DI"));
        const QString userId = recordtotals_detail::cellOf(grid, row, K("UserID"));
        QString qtyKey = di.isEmpty() ? K("Qty") : K("Dutch Bids");
        if (di == QLatin1String("1") && !userId.isEmpty())
            qtyKey = K("Qty");
        q = cellWholeNumber(recordtotals_detail::cellOf(grid, row, qtyKey));
    }

    using recordtotals_detail::amountOf;
    const std::optional<std::int64_t> bid = amountOf(grid, row, K("Current Bid"));
    const std::optional<std::int64_t> tax = amountOf(grid, row, K("Sales Tax"));
    const std::optional<std::int64_t> other = amountOf(grid, row, K("Other Charge"));
    const std::optional<std::int64_t> shipping = amountOf(grid, row, K("Shipping"));
    const std::optional<std::int64_t> packing = amountOf(grid, row, K("Packing Charge"));
    const std::optional<std::int64_t> insurance = amountOf(grid, row, K("Insurance"));
    const std::optional<std::int64_t> paid = amountOf(grid, row, K("Amount Paid"));
    const std::optional<std::int64_t> ebayFees = amountOf(grid, row, K("eBay Fees"));
    const std::optional<std::int64_t> miscFees = amountOf(grid, row, K("Misc Fees"));
    const std::optional<std::int64_t> cost = amountOf(grid, row, K("Item Cost"));
    const QString endState = recordtotals_detail::cellOf(grid, row, K("ES"));
    const QString userId = recordtotals_detail::cellOf(grid, row, K("UserID"));

    // A total is computed only from amounts that could all be read; one that cannot is left alone.
    const auto all = [](std::initializer_list<std::optional<std::int64_t>> parts) {
        for (const auto& p : parts)
            if (!p)
                return false;
        return true;
    };
    std::optional<std::int64_t> subTotal;
    if (std::int64_t product = 0; bid && q && !__builtin_mul_overflow(*bid, static_cast<std::int64_t>(*q), &product))
        subTotal = product;
    std::optional<std::int64_t> total;
    if (subTotal && all({tax, other, packing, shipping, insurance}))
        total = recordtotals_detail::sumCents({*subTotal, *tax, *other, *packing, *shipping, *insurance});
    std::optional<std::int64_t> due;
    if (std::int64_t d = 0; total && paid && !__builtin_sub_overflow(*total, *paid, &d))
        due = d;
    std::optional<std::int64_t> profit;
    if (all({ebayFees, miscFees, insurance, packing, shipping, tax, other, cost, paid})) {
        const std::optional<std::int64_t> outgoings =
            recordtotals_detail::sumCents({*ebayFees, *miscFees, *insurance, *packing, *shipping, *tax, *other, *cost});
        if (std::int64_t p = 0; outgoings && !__builtin_sub_overflow(*paid, *outgoings, &p))
            profit = p;
    }

    // The input cells come back in money form with every digit they had.
    for (const char* key : {"Current Bid", "Sales Tax", "Other Charge", "Shipping", "Packing Charge", "Insurance",
                            "Amount Paid"})
        recordtotals_detail::putCell(grid, row, K(key), cellMoneyText(recordtotals_detail::cellOf(grid, row, K(key))));
    if (due)
        recordtotals_detail::putCell(grid, row, K("Amount Due"), formatmoney(*due));
    if (subTotal)
        recordtotals_detail::putCell(grid, row, K("SubTotal"), formatmoney(*subTotal));
    if (total)
        recordtotals_detail::putCell(grid, row, K("Total Charges"), formatmoney(*total));

    if (!zip.isEmpty()) {
        const QString notes = recordtotals_detail::cellOf(grid, row, K("Item Notes"));
        if (!notes.contains(QLatin1String("ZipCode")))
            recordtotals_detail::putCell(grid, row, K("Item Notes"), notes + QLatin1String("ZipCode=") + zip);
    }

    if (profit)
        recordtotals_detail::putCell(grid, row, K("Profit"), formatmoney(*profit));

    bool soldMarked = false;
    const std::int64_t bidCents = recordtotals_detail::centsOf(grid, row, K("Current Bid"));
    if (endState == QLatin1String("1") && bidCents > 0 && !userId.isEmpty()) {
        recordtotals_detail::putCell(grid, row, K("ES"), K("3"));
        soldMarked = true;
    }
    // An item that ended without a sale owes no shipping or insurance.
    if (endState == QLatin1String("1") && bidCents == 0
        && (recordtotals_detail::centsOf(grid, row, K("Shipping")) > 0 || recordtotals_detail::centsOf(grid, row, K("Insurance")) > 0)) {
        recordtotals_detail::putCell(grid, row, K("Shipping"), formatmoney(std::int64_t(0)));
        recordtotals_detail::putCell(grid, row, K("Insurance"), formatmoney(std::int64_t(0)));
        recalcRecordRow(grid, row);
    }
    return soldMarked;
}

void recalcrow(int& row)
{
    // A row marked sold is redrawn by the views, which follow the grid's cell changes.
    recalcRecordRow(fromgrid(), row);
}

void recalcmergedrow(int& row)
{
    // The ZIP code belongs to the item just read; taken here, it cannot be noted on the next item,
    // whose pages may not name one.
    const QString zip = std::exchange(curitem().zip, QString());
    recalcRecordRow(fromgrid(), row, zip);
}

std::optional<std::int64_t> commissionCents(std::int64_t bidCents, int qty, std::int64_t rateMillionths)
{
    std::int64_t sale = 0;
    if (__builtin_mul_overflow(bidCents, static_cast<std::int64_t>(qty), &sale))
        return std::nullopt;
    __int128 scaled = static_cast<__int128>(sale) * rateMillionths;
    const bool negative = scaled < 0;
    if (negative)
        scaled = -scaled;
    __int128 cents = (scaled + 500000) / 1000000;   // half away from zero
    if (negative)
        cents = -cents;
    if (cents > std::numeric_limits<std::int64_t>::max() || cents < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return static_cast<std::int64_t>(cents);
}

void calccommission(int& row)
{
    Grid& grid = fromgrid();
    if (row < 1 || row > grid.Rows() - 1)
        return;
    // A bid beyond 64-bit cents, or a quantity outside the 16-bit count it is held as, leaves the cell alone.
    const std::optional<std::int64_t> bid = recordtotals_detail::amountOf(grid, row, QStringLiteral("Current Bid"));
    const std::optional<int> qty = cellWholeNumber(recordtotals_detail::cellOf(grid, row, QStringLiteral("Qty")));
    if (!bid || !qty || *qty < std::numeric_limits<std::int16_t>::min() || *qty > std::numeric_limits<std::int16_t>::max())
        return;
    const std::optional<std::int64_t> cents = commissionCents(*bid, *qty, recordtotals_detail::commissionRateMillionths());
    if (cents)
        recordtotals_detail::putCell(grid, row, QStringLiteral("Commission"), formatmoney(*cents));
}

void massEditRows(Grid& grid, int col, const QString& editedText, const std::vector<int>& rows)
{
    const QString key = grid.ColKey(col);
    const QString text = recordtotals_detail::massEditMoneyKeys().contains(key) ? formatmoney(editedText) : editedText;
    const bool statusColumn = key == QLatin1String("Status");
    Grid::UpdateGuard guard(grid);
    for (int r : rows) {
        if (statusColumn) {
            // A typed status stays in its folder: no history line, no totals, no move.
            const QString status = text.trimmed();
            recordtotals_detail::putCell(grid, r, QStringLiteral("Status"), status);
            recordtotals_detail::putCell(grid, r, QStringLiteral("Status Date"), status.isEmpty() ? QString() : formatstatusdate(clock().today()));
        } else {
            grid.setTextMatrix(r, col, text);
            recalcRecordRow(grid, r);
        }
    }
}

void massedit(int& col)
{
    Grid& grid = fromgrid();
    try {
        if (grid.SelectedRows() >= 2
            && msgbox(QStringLiteral("Apply Changes to Selected Items ?"), MsgButtons::YesNo,
                      QStringLiteral("Confirm Apply Mass Changes"), MsgIcon::Question) == MsgResult::No)
            return;
        if (col < 0 || col >= grid.Cols() || grid.Row() < 0 || grid.Row() >= grid.Rows())
            throw std::out_of_range("Subscript out of range");
        const QString edited = grid.TextMatrix(grid.Row(), col);
        BusyScope busy(BusyScope::Commands::Keep);
        windowstate().pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
        massEditRows(grid, col, edited, grid.selectionOrder());
    } catch (const std::exception& e) {
        msgbox(QStringLiteral("Error #9 | ") + QString::fromUtf8(e.what()), MsgButtons::OkOnly,
               QStringLiteral("Error Applying Mass Edit"), MsgIcon::Exclamation);
    }
}

void applyDefaultCharges(Grid& grid, int row)
{
    if (row < 1 || row > grid.Rows() - 1)
        return;
    const CurItem& item = curitem();
    if (recordtotals_detail::centsOf(grid, row, QStringLiteral("Shipping")) == 0) {
        recordtotals_detail::putCell(grid, row, QStringLiteral("Shipping"),
                cellCents(item.shipping) != 0 ? item.shipping : formatmoney(settings().defaultshipping));
    }
    if (recordtotals_detail::centsOf(grid, row, QStringLiteral("Packing Charge")) == 0)
        recordtotals_detail::putCell(grid, row, QStringLiteral("Packing Charge"), formatmoney(settings().defaultpacking));
    if (recordtotals_detail::centsOf(grid, row, QStringLiteral("Insurance")) == 0) {
        recordtotals_detail::putCell(grid, row, QStringLiteral("Insurance"),
                cellCents(item.insurance) != 0 ? item.insurance : formatmoney(settings().defaultinsurance));
    }
    if (recordtotals_detail::cellOf(grid, row, QStringLiteral("Ship Via")).isEmpty())
        recordtotals_detail::putCell(grid, row, QStringLiteral("Ship Via"), settings().defaultshipper);
    if (cellCents(item.salestax) > 0)
        recordtotals_detail::putCell(grid, row, QStringLiteral("Sales Tax"), item.salestax);
}

void applydefaultcharges(int& row)
{
    applyDefaultCharges(fromgrid(), row);
}

QString bidTotalsText(const Grid& grid)
{
    std::int64_t active = 0;
    std::int64_t winning = 0;
    for (int r = 1; r < grid.Rows(); ++r) {
        // The end state is a code: "0.001" is no running item and "2.999" no sale.
        const std::optional<std::int64_t> state = cellExactWhole(recordtotals_detail::cellOf(grid, r, QStringLiteral("ES")));
        if (state != 0 && state != 3)
            continue;
        // An amount beyond 64-bit cents cannot be added: the record is bad, not the largest amount.
        const std::optional<std::int64_t> sub = recordtotals_detail::amountOf(grid, r, QStringLiteral("SubTotal"));
        std::int64_t& sum = state == 0 ? active : winning;
        if (!sub || !recordtotals_detail::addCents(sum, *sub, sum))
            return QStringLiteral("Error Calculating Totals - Look for Bad Record");
    }
    return QStringLiteral("Total Active Bids: ") + formatmoney(active) + QStringLiteral("     Total Winning Bids: ")
         + formatmoney(winning);
}

void showbidtotals()
{
    windowstate().status.setText(bidTotalsText(fromgrid()));
}

} // namespace bm
