#include "paypal/cartparse.h"

#include "core/helpers.h"
#include "paypal/paymentdetails.h"
#include "paypal/paymentparse.h"
#include "platform/grid.h"
#include "platform/money.h"
#include "platform/textvalues.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"

#include <optional>
#include <vector>

namespace bm {

namespace cartparse_detail {

// One detail row of a cart line: its pieces and the price of each.
struct LinePart {
    QString qty;
    QString price;
};

// The price of one piece of a line: the line's amount divided by the number at the start of its
// quantity. A whole quantity shares the amount as every spread of money does (`spreadshares`), the
// rest on a last part of one piece; a quantity that is no number above 0 leaves the amount
// undivided, and one that is not whole takes the amount divided and rounded to the cent.
std::vector<LinePart> lineParts(const QString& qty, const QString& price)
{
    const std::optional<DecimalNumber> number = leadingDecimal(qty, NumberRule::Plain);
    const std::optional<Cents> amount = Cents::ofMoneyText(price);
    if (!number || number->negative || number->isZero() || !amount)
        return {{qty, price}};
    const std::int64_t cents = amount->count();
    if (const std::optional<std::int64_t> pieces = number->exactWhole()) {
        const std::optional<SpreadShares> shares = spreadshares(*amount, *pieces);
        if (!shares)
            return {{qty, price}};
        if (shares->each == shares->last)
            return {{qty, shares->each.text()}};
        return {{QString::number(*pieces - 1), shares->each.text()}, {QStringLiteral("1"), shares->last.text()}};
    }
    // A piece count written with decimals: six of them are kept, which a quantity never needs more of.
    const std::optional<std::int64_t> millionths = number->scaled(6, Halves::AwayFromZero);
    if (!millionths || *millionths == 0)
        return {{qty, price}};
    const __int128 scaled = static_cast<__int128>(cents) * 1000000;
    const __int128 each = scaled / *millionths;
    const __int128 rest = scaled % *millionths;
    const __int128 rounded = each + ((rest < 0 ? -rest : rest) * 2 >= *millionths ? (scaled < 0 ? -1 : 1) : 0);
    return {{qty, Cents(static_cast<std::int64_t>(rounded)).text()}};
}

} // namespace cartparse_detail

bool cartpayment(const QString& page)
{
    for (int c = 1; c <= 5; ++c) {
        const QString marker = getebayvar(QStringLiteral("paypal_cart"), c);
        if (!marker.isEmpty() && page.contains(marker))
            return true;
    }
    return false;
}

void parsecartpayment(Grid& details, const QString& page, const QString& ref, const QString& address)
{
    TroubleshootingDump(QStringLiteral("PayPalCartPayment.htm"), page);
    const QString confirmed = confirmedflag(page);
    const QString status = parsepagevalue(page, QStringLiteral("paypal_payment_status"));
    // The cart's own table has an amount column: the amount paid follows the marker's first place.
    const QString amountMarker = getebayvar(QStringLiteral("paypal_amountpaid"), 1);
    const qsizetype at = amountMarker.isEmpty() ? -1 : page.indexOf(amountMarker);
    const QString amount = cleanprice(
        parsepagevalue(at >= 0 ? page.mid(at + amountMarker.size()) : page, QStringLiteral("paypal_amountpaid")));
    const QString fee = cleanprice(parsepagevalue(page, QStringLiteral("paypal_fee")));
    const QString date = paypaldate(parsepagevalue(page, QStringLiteral("paypal_date")));
    const QString shipping = cleanprice(parsepagevalue(page, QStringLiteral("paypal_cart_shipping")));
    const QString tax = cleanprice(parsepagevalue(page, QStringLiteral("paypal_tax")));
    const QString email = parsepagevalue(page, QStringLiteral("paypal_cart_email"));
    if (status.isEmpty())
        return;
    int row = appenddetailrow(details);
    details.setText(row, detailcol::REF, ref);
    details.setText(row, detailcol::UserID, email);
    details.setText(row, detailcol::Tax, tax);
    details.setText(row, detailcol::Insurance, QString());
    details.setText(row, detailcol::Shipping, shipping);
    details.setText(row, detailcol::Date, date);
    details.setText(row, detailcol::Amount, amount);
    details.setText(row, detailcol::Discount, QString());
    details.setText(row, detailcol::Notes, QString());
    details.setText(row, detailcol::Status, status);
    details.setText(row, detailcol::Address, address);
    details.setText(row, detailcol::ShipVia, QString());
    details.setText(row, detailcol::PayPalFee, fee);
    details.setText(row, detailcol::Confirmed, confirmed);
    details.setText(row, detailcol::Cart, QStringLiteral("1"));
    parsecarttable(details, row, ref, page, email);
}

void parsecarttable(Grid& details, int& row, const QString& ref, QString page, const QString& userid)
{
    removescriptblocks(page);
    // Cut as the page holds it: each cell's value is decoded once, when it is cut from its cell, so a
    // title's "&lt;" stays a "<" of the title, never a tag the cells are cut by.
    page = rawpagevalue(page, QStringLiteral("paypal_cart_table"));
    TroubleshootingDump(referencefilename(ref) + QStringLiteral("_cart_table.htm"), page);
    const QString itemMarker = getebayvar(QStringLiteral("paypal_cart_itemnumber"), 1);
    eachtablerow(page, [&](int place, const QStringList& cells) {
        const QString qty = parsepagevalue(rowcell(cells, QStringLiteral("1")), QStringLiteral("paypal_cart_qty"));
        QString description =
            trimBlanks(parsepagevalue(rowcell(cells, QStringLiteral("2")), QStringLiteral("paypal_cart_description")));
        QString itemnumber = QStringLiteral("N/A");
        if (const qsizetype at = itemMarker.isEmpty() ? -1 : description.indexOf(itemMarker); at >= 0) {
            itemnumber = description.mid(at + itemMarker.size());
            description = description.left(at);
        }
        const QString options = parsepagevalue(rowcell(cells, QStringLiteral("3")), QStringLiteral("paypal_cart_options"));
        const QString price = cleanprice(parsepagevalue(rowcell(cells, QStringLiteral("4")), QStringLiteral("paypal_cart_price")));
        if (qty.isEmpty())
            return;
        // The first row of the table fills the payment's own row; any later one makes rows of its own.
        bool intoPaymentRow = place == 1;
        for (const cartparse_detail::LinePart& part : cartparse_detail::lineParts(qty, price)) {
            if (!intoPaymentRow) {
                row = appendlinerow(details, ref, userid);
                details.setText(row, detailcol::Cart, QStringLiteral("1"));
            }
            intoPaymentRow = false;
            details.setText(row, detailcol::ItemNumber, itemnumber);
            details.setText(row, detailcol::Qty, part.qty);
            details.setText(row, detailcol::Price, part.price);
            details.setText(row, detailcol::Description, description);
            details.setText(row, detailcol::Options, options);
        }
    });
}

} // namespace bm
