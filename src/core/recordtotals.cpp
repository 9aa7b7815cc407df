#include "core/recordtotals.h"

#include "core/busyscope.h"
#include "core/curitem.h"
#include "core/helpers.h"
#include "core/keptrowcount.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/textvalues.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace bm {
namespace recordtotals_detail {

// Cells are read and written through the grid's default access: a record grid holds every column,
// and a key it lacks is a fault that throws rather than a total computed from an empty cell.
Cents centsOf(const Grid& grid, int row, QStringView key)
{
    return Cents::ofCell(grid.text(row, key));
}

// An amount the totals can add: 0 for a cell without a number, empty for one beyond 64-bit cents
// (the totals that need it are left as they are rather than computed from a wrong value).
std::optional<Cents> addendOf(const Grid& grid, int row, QStringView key)
{
    // Read from the cell's bytes: a refresh counts ten of them for each row it merges.
    return Cents::addendOfCell(grid.cellView(row, grid.colIndexOf(key)));
}

// A sum in cents, checked: a part out of range or a sum beyond 64 bits gives no sum.
std::optional<Cents> sumOf(std::initializer_list<std::optional<Cents>> parts)
{
    std::optional<Cents> total = Cents(0);
    for (const std::optional<Cents>& part : parts)
        total = total && part ? total->plus(*part) : std::nullopt;
    return total;
}

// cellWholeNumber of the number a cell starts with (none: 0). Rounded on the decimal text itself:
// "2.5000000000000000001" is above the half.
std::optional<int> wholeNumberOf(const std::optional<DecimalNumber>& number)
{
    if (!number)
        return 0;
    const std::optional<std::int64_t> value = number->rounded();
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

bool isMassEditMoneyColumn(QStringView key)
{
    // "eBay Fees" is typed as the fee schedule gives it and is deliberately not reformatted.
    static constexpr QStringView keys[] = {
        col::Qty,           col::CurrentBid, col::SubTotal, col::StartingBid, col::SalesTax,      col::TotalCharges,
        col::PackingCharge, col::Insurance,  col::Shipping, col::OtherCharge, col::AmountPaid,    col::AmountDue,
        col::Commission,    col::ItemCost,   col::MiscFees, col::Profit,      col::ReserveAmount,
    };
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

} // namespace recordtotals_detail

namespace rtd = recordtotals_detail;

bool isMassEditMoneyColumn(QStringView key)
{
    return rtd::isMassEditMoneyColumn(key);
}

std::optional<int> cellWholeNumber(const QString& text)
{
    return rtd::wholeNumberOf(leadingDecimal(text, NumberRule::Cell));
}

QString quantityrefusal(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Cell);
    if (!number || number->fraction.find_first_not_of('0') == std::string::npos)
        return QString();
    return QStringLiteral("\"%1\" is not a whole number of items.").arg(text.trimmed());
}

bool quantityaccepted(const QString& text, const QString& outcome, std::optional<Failure>& told)
{
    const QString refusal = quantityrefusal(text);
    if (refusal.isEmpty())
        return true;
    told = Failure::inMessageBox(refusal + QLatin1Char(' ') + outcome, kQuantityRefusalTitle, MsgIcon::Exclamation);
    return false;
}

bool quantityaccepted(const QString& text, const QString& outcome)
{
    std::optional<Failure> told;
    const bool accepted = quantityaccepted(text, outcome, told);
    // The form for the invoice window and the sale notices until they show the refusal themselves.
    if (told)
        msgbox(told->shownText(), MsgButtons::OkOnly, told->title, told->icon);
    return accepted;
}

namespace recordtotals_detail {

// The money cells a record's totals add. The first seven come back in money form after a
// recalculation; the last three are only added.
constexpr QStringView kAddedCells[] = {col::CurrentBid,  col::SalesTax,   col::OtherCharge, col::Shipping, col::PackingCharge,
                                       col::Insurance,   col::AmountPaid, col::EBayFees,    col::MiscFees, col::ItemCost};
constexpr std::size_t kMoneyFormCells = 7;
enum AddedCell { Bid, Tax, Other, Shipping, Packing, Insurance, Paid, EbayFees, MiscFees, Cost, AddedCount };

// A record row's cells as its totals read them, each cell read once from its bytes: the number of
// a money cell gives both its part in the totals and the money form written back.
struct RowReading {
    std::optional<int> qty;                        // empty beyond a 32-bit count
    int cols[AddedCount] = {};
    std::optional<DecimalNumber> numbers[AddedCount]; // empty for a cell without a number
    std::optional<Cents> addends[AddedCount];      // 0 for no number, empty beyond 64-bit cents
};

RowReading readRow(const Grid& grid, int row)
{
    RowReading read;
    {
        // The count a lot bills is its bids, unless the row is one winner's (a buyer on it).
        const QByteArrayView di = grid.cellView(row, grid.colIndexOf(col::DI));
        QStringView qtyKey = di.isEmpty() ? col::Qty : col::DutchBids;
        if (di == QByteArrayView("1") && !grid.cellView(row, grid.colIndexOf(col::UserID)).isEmpty())
            qtyKey = col::Qty;
        read.qty = wholeNumberOf(leadingDecimal(grid.cellView(row, grid.colIndexOf(qtyKey)), NumberRule::Cell));
    }
    for (std::size_t i = 0; i < AddedCount; ++i) {
        read.cols[i] = grid.colIndexOf(kAddedCells[i]);
        read.numbers[i] = leadingDecimal(grid.cellView(row, read.cols[i]), NumberRule::Cell);
        read.addends[i] = read.numbers[i] ? Cents::fromDecimal(*read.numbers[i]) : std::optional<Cents>(Cents(0));
    }
    return read;
}

RecordRowTotals totalsOf(const RowReading& read)
{
    const auto& a = read.addends;
    // A total is computed only from amounts that could all be read; one that cannot is left alone.
    RecordRowTotals t;
    t.subTotal = a[Bid] && read.qty ? a[Bid]->times(*read.qty) : std::nullopt;
    t.total = sumOf({t.subTotal, a[Tax], a[Other], a[Packing], a[Shipping], a[Insurance]});
    t.due = t.total && a[Paid] ? t.total->minus(*a[Paid]) : std::nullopt;
    const std::optional<Cents> outgoings =
        sumOf({a[EbayFees], a[MiscFees], a[Insurance], a[Packing], a[Shipping], a[Tax], a[Other], a[Cost]});
    t.profit = a[Paid] && outgoings ? a[Paid]->minus(*outgoings) : std::nullopt;
    return t;
}

} // namespace recordtotals_detail

RecordRowTotals recordrowtotals(const Grid& grid, int row)
{
    return rtd::totalsOf(rtd::readRow(grid, row));
}

bool recalcRecordRow(Grid& grid, int row, const QString& zip, UnsoldCharges unsold)
{
    if (row < 1 || row > grid.Rows() - 1)
        return false;

    const bool hasBuyer = !grid.cellView(row, grid.colIndexOf(col::UserID)).isEmpty();
    const bool endedUnsold = grid.cellView(row, grid.colIndexOf(col::ES)) == QByteArrayView("1");
    const rtd::RowReading read = rtd::readRow(grid, row);
    const auto [subTotal, total, due, profit] = rtd::totalsOf(read);

    // A cell that holds its text already is not written again: a refresh recalculates every row it
    // merges, most of them unchanged. The cells are compared and read on their bytes, with no text
    // made of them, and those that change are written together: the row's line is made once.
    std::vector<std::pair<int, QByteArray>> changed;
    const auto put = [&grid, row, &changed](int col, const QString& text) {
        QByteArray bytes = text.toUtf8();
        if (grid.cellView(row, col) != QByteArrayView(bytes))
            changed.emplace_back(col, std::move(bytes));
    };
    // The input cells come back in money form with every digit they had.
    for (std::size_t i = 0; i < rtd::kMoneyFormCells; ++i)
        put(read.cols[i], read.numbers[i] ? moneyText(*read.numbers[i]) : QStringLiteral(".00"));
    if (due)
        put(grid.colIndexOf(col::AmountDue), formatmoney(*due));
    if (subTotal)
        put(grid.colIndexOf(col::SubTotal), formatmoney(*subTotal));
    if (total)
        put(grid.colIndexOf(col::TotalCharges), formatmoney(*total));
    if (profit)
        put(grid.colIndexOf(col::Profit), formatmoney(*profit));
    grid.setRowTexts(row, std::move(changed));

    if (!zip.isEmpty()) {
        const QString notes = grid.text(row, col::ItemNotes);
        if (!notes.contains(QLatin1String("ZipCode")))
            grid.setText(row, col::ItemNotes, notes + QLatin1String("ZipCode=") + zip);
    }

    // Only a row that ended unsold may change further; the bid is read as written back.
    if (!endedUnsold)
        return false;
    bool soldMarked = false;
    const Cents bidCents = rtd::centsOf(grid, row, col::CurrentBid);
    if (bidCents > Cents(0) && hasBuyer) {
        grid.setText(row, col::ES, QStringLiteral("3"));
        soldMarked = true;
    }
    // An item that ended without a sale owes no shipping or insurance.
    if (unsold == UnsoldCharges::Cleared && bidCents == Cents(0)
        && (rtd::centsOf(grid, row, col::Shipping) > Cents(0) || rtd::centsOf(grid, row, col::Insurance) > Cents(0))) {
        grid.setText(row, col::Shipping, formatmoney(Cents(0)));
        grid.setText(row, col::Insurance, formatmoney(Cents(0)));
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

std::optional<Cents> commissionCents(Cents bid, int qty, Rate rate)
{
    const std::optional<Cents> sale = bid.times(qty);
    return sale ? sale->at(rate) : std::nullopt;
}

void calccommission(int& row)
{
    Grid& grid = fromgrid();
    if (row < 1 || row > grid.Rows() - 1)
        return;
    // A bid beyond 64-bit cents, or a quantity outside the 16-bit count it is held as, leaves the cell alone.
    const std::optional<Cents> bid = rtd::addendOf(grid, row, col::CurrentBid);
    const std::optional<int> qty = cellWholeNumber(grid.text(row, col::Qty));
    if (!bid || !qty || *qty < std::numeric_limits<std::int16_t>::min() || *qty > std::numeric_limits<std::int16_t>::max())
        return;
    if (const std::optional<Cents> cents = commissionCents(*bid, *qty, settings().commissionrate))
        grid.setText(row, col::Commission, formatmoney(*cents));
}

void massEditRows(Grid& grid, int column, const QString& editedText, const std::vector<int>& rows)
{
    const QString key = grid.ColKey(column);
    const QString text = rtd::isMassEditMoneyColumn(key) ? formatmoney(editedText) : editedText;
    const bool statusColumn = key == col::Status;
    Grid::UpdateGuard guard(grid);
    for (int r : rows) {
        if (statusColumn) {
            // A typed status stays in its folder: no history line, no totals, no move.
            const QString status = text.trimmed();
            grid.setText(r, col::Status, status);
            grid.setText(r, col::StatusDate, status.isEmpty() ? QString() : formatstatusdate(clock().today()));
        } else {
            grid.setTextMatrix(r, column, text);
            recalcRecordRow(grid, r);
        }
    }
}

std::optional<Failure> massedit(int& col, const std::function<bool()>& confirm)
{
    Grid& grid = fromgrid();
    try {
        if (grid.SelectedRows() >= 2 && !confirm())
            return std::nullopt;
        if (col < 0 || col >= grid.Cols() || grid.Row() < 0 || grid.Row() >= grid.Rows())
            throw std::out_of_range("Subscript out of range");
        const QString edited = grid.TextMatrix(grid.Row(), col);
        BusyScope busy(BusyScope::Commands::Keep);
        windowstate().pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
        massEditRows(grid, col, edited, grid.selectionOrder());
    } catch (const std::exception& e) {
        return Failure::inMessageBox(QStringLiteral("Error #9 | ") + QString::fromUtf8(e.what()),
                                     QStringLiteral("Error Applying Mass Edit"), MsgIcon::Exclamation);
    }
    return std::nullopt;
}

void fillDefaultCharges(Grid& grid, int row)
{
    if (row < 1 || row > grid.Rows() - 1)
        return;
    const CurItem& item = curitem();
    if (rtd::centsOf(grid, row, col::Shipping) == Cents(0))
        grid.setText(row, col::Shipping,
                     Cents::ofCell(item.shipping) != Cents(0) ? item.shipping
                                                              : formatmoney(settings().defaultshipping));
    if (rtd::centsOf(grid, row, col::PackingCharge) == Cents(0))
        grid.setText(row, col::PackingCharge, formatmoney(settings().defaultpacking));
    if (rtd::centsOf(grid, row, col::Insurance) == Cents(0))
        grid.setText(row, col::Insurance,
                     Cents::ofCell(item.insurance) != Cents(0) ? item.insurance
                                                               : formatmoney(settings().defaultinsurance));
    if (grid.text(row, col::ShipVia).isEmpty())
        grid.setText(row, col::ShipVia, settings().defaultshipper);
    if (Cents::ofCell(item.salestax) > Cents(0))
        grid.setText(row, col::SalesTax, item.salestax);
}

void applydefaultcharges(int& row)
{
    fillDefaultCharges(fromgrid(), row);
}

namespace recordtotals_detail {

// The end state of a row as the bid totals read it: a single digit (what the program writes) is
// read from its byte, any other text by the cell rule.
std::optional<std::int64_t> endStateOf(QByteArrayView cell)
{
    if (cell.size() == 1 && cell[0] >= '0' && cell[0] <= '9')
        return cell[0] - '0';
    return cellExactWhole(QString::fromUtf8(cell));
}

QString bidTotalsLine(Cents active, Cents winning)
{
    return QStringLiteral("Total Active Bids: ") + formatmoney(active) + QStringLiteral("     Total Winning Bids: ")
         + formatmoney(winning);
}

const QString kBadTotals = QStringLiteral("Error Calculating Totals - Look for Bad Record");

// A row's part in the bid totals, from its "ES" and "SubTotal" cells: none when its end state counts
// it in neither (0: running, 3: won), else its "SubTotal" (empty when it cannot be read: a bad
// record).
struct BidAmount {
    bool winning = false;
    std::optional<Cents> amount;
};
std::optional<BidAmount> bidAmountOf(QByteArrayView es, QByteArrayView subTotal)
{
    const std::optional<std::int64_t> state = endStateOf(es);
    if (state != 0 && state != 3)
        return std::nullopt;
    return BidAmount{state == 3, Cents::addendOfCell(subTotal)};
}
// The same of a grid's row; a grid without "ES" counts no row, one without "SubTotal" reads it empty.
std::optional<BidAmount> bidAmountOf(const Grid& grid, int row, int esCol, int subCol)
{
    if (esCol < 0)
        return std::nullopt;
    return bidAmountOf(grid.cellView(row, esCol), subCol < 0 ? QByteArrayView() : grid.cellView(row, subCol));
}

// The totals of the rows the bid totals count, kept with the shown folder: read whole once per load
// (or column change; on a thread of its own for a large folder loaded, see KeptRowCount), then kept
// by every text its "ES" and "SubTotal" cells take and lose, so a refresh that changed a few thousand
// rows adds those instead of every row of the folder. A sum kept this way equals the sum taken row
// by row as long as no partial sum can leave 64 bits: every amount below 2^32 cents and fewer than
// 2^31 rows make sure of it. A folder with a larger amount is summed row by row, and one with an
// amount that cannot be read at all is bad either way.
class KeptBidTotals final : public KeptRowCount
{
public:
    // The bid totals line of `grid` from the kept sums; empty when they must be summed row by row.
    std::optional<QString> keptLine(Grid& grid)
    {
        if (!follow(grid))
            return std::nullopt;
        if (sums().bad > 0)
            return kBadTotals;
        if (sums().large > 0)
            return std::nullopt;
        return bidTotalsLine(Cents(sums().active), Cents(sums().winning));
    }

private:
    struct Sums final : Counts {
        std::int64_t active = 0;
        std::int64_t winning = 0;
        int bad = 0;   // counted rows whose amount cannot be read
        int large = 0; // counted rows whose amount is 2^32 cents or more either way

        void countCells(const std::vector<QByteArrayView>& cells, int sign) override
        {
            const std::optional<BidAmount> counted = bidAmountOf(cells[0], cells[1]);
            if (!counted)
                return;
            const std::optional<Cents>& sub = counted->amount;
            if (!sub) {
                bad += sign;
                return;
            }
            constexpr std::int64_t kLargest = std::int64_t(1) << 32;
            if (sub->count() >= kLargest || sub->count() <= -kLargest) {
                large += sign;
                return;
            }
            (counted->winning ? winning : active) += sign * sub->count();
        }
        void add(const Counts& other) override
        {
            const auto& o = static_cast<const Sums&>(other);
            active += o.active;
            winning += o.winning;
            bad += o.bad;
            large += o.large;
        }
    };

    const Sums& sums() const { return static_cast<const Sums&>(counts()); }

    std::vector<int> columnsIn(const Grid& grid) const override
    {
        const int esCol = grid.ColIndex(col::ES);
        const int subCol = grid.ColIndex(col::SubTotal);
        return esCol < 0 || subCol < 0 ? std::vector<int>() : std::vector<int>{esCol, subCol};
    }

    std::unique_ptr<Counts> newCounts() const override { return std::make_unique<Sums>(); }
};

// Made with the program rather than at its first use: the first load of a large folder counts it
// ahead only for the kept counts that exist then (KeptRowCount::countAhead).
KeptBidTotals keptTotals;

KeptBidTotals& keptBidTotals()
{
    return keptTotals;
}

} // namespace recordtotals_detail

QString bidTotalsText(const Grid& grid)
{
    Cents active(0);
    Cents winning(0);
    const int esCol = grid.ColIndex(col::ES);
    const int subCol = grid.ColIndex(col::SubTotal);
    for (int r = 1; r < grid.Rows(); ++r) {
        // The end state is a code: "0.001" is no running item and "2.999" no sale.
        const std::optional<rtd::BidAmount> counted = rtd::bidAmountOf(grid, r, esCol, subCol);
        if (!counted)
            continue;
        // An amount beyond 64-bit cents cannot be added: the record is bad, not the largest amount.
        Cents& sum = counted->winning ? winning : active;
        const std::optional<Cents> added = counted->amount ? sum.plus(*counted->amount) : std::nullopt;
        if (!added)
            return rtd::kBadTotals;
        sum = *added;
    }
    return rtd::bidTotalsLine(active, winning);
}

QString keptBidTotalsText(Grid& grid)
{
    const std::optional<QString> line = rtd::keptBidTotals().keptLine(grid);
    return line ? *line : bidTotalsText(grid);
}

void showbidtotals()
{
    windowstate().status.setText(keptBidTotalsText(fromgrid()));
}

} // namespace bm
