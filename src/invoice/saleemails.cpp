#include "invoice/saleemails.h"

#include "core/buyerflags.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "invoice/invoicenumbers.h"
#include "invoice/nonebaysale.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/money.h"
#include "platform/textvalues.h"

#include <QLocale>
#include <QTimeZone>

#include <exception>
#include <utility>
#include <vector>

namespace bm {
namespace saleemails_detail {

const QString kCrLf = QStringLiteral("\r\n");
const QString kAmazonSite = QStringLiteral("Amazon.com");
const QString kOverstockSite = QStringLiteral("Overstock.com");
const QString kBidvilleSite = QStringLiteral("Bidville.com");

using Cells = std::vector<std::pair<QStringView, QString>>;

QString spacestrimmed(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

// A value that a later listing may leave unread keeps what the earlier one gave.
void readinto(QString& value, const QString& source, const QString& label, bool strict = false,
              QString (*convert)(const QString&) = nullptr)
{
    const std::optional<NoticeValue> read = noticevalue(source, label, strict);
    if (!read)
        return;
    value = convert && read->wholeline ? convert(read->text) : read->text;
}

// The buyer's address record under the e-mail address: stored when the notice gives one, only
// looked up when it gives none, so a notice without an address never erases the one on file.
QString addressflag(const QString& email, const QString& address)
{
    const bool store = !address.trimmed().isEmpty();
    return hooks().buyers.addressmagic(email, store ? address : QString(), store);
}

// One new row of the shown folder from a notice: its cells in order, the totals computed, the row
// selected with the notice's other rows and moved to the top of the folder.
void makerow(const Cells& cells)
{
    Grid& from = fromgrid();
    from.setRows(from.Rows() + 1);
    int row = from.Rows() - 1;
    for (const auto& [key, value] : cells)
        from.setText(row, key, value);
    recalcrow(row);
    from.setIsSelected(row, true);
    from.moveRow(row, from.FixedRows());
}

// The notice's rows, written down before the folder shows them (addsavedrows): false when the
// folder could not be saved (`told` says why; no row was added).
bool saverows(const std::vector<Cells>& rows, std::optional<Failure>& told)
{
    return addsavedrows(
        [&rows] {
            for (const Cells& cells : rows)
                makerow(cells);
        },
        told);
}

// A sale's total shared out over its items as every spread of money is (`spreadshares`): one part
// when it divides evenly, else all items but one at the share and the last at the rest (3 for
// 10.00: 2 at 3.33, 1 at 3.34). Each part's sub-total is then its quantity times its unit price, so
// no later recalculation of a row can lose or add the cent the division left.
struct SalePart {
    std::int64_t quantity;
    Cents unit;
};
std::vector<SalePart> saleparts(Cents total, std::int64_t quantity)
{
    const std::optional<SpreadShares> shares = spreadshares(total, quantity);
    if (!shares || shares->each == shares->last)
        return {{quantity, shares ? shares->each : total}};
    return {{quantity - 1, shares->each}, {1, shares->last}};
}

// The end of a marketplace reader: the new rows (selected, at the top) get their invoice.
void openinvoice()
{
    Grid& from = fromgrid();
    if (from.Rows() > from.FixedRows())
        from.setRow(from.FixedRows());
    if (from.SelectedRows() > 0)
        hooks().invoice.showinvoices();
}

// The start every marketplace reader shares: the notice is taken off the clipboard, so it is not
// read twice, and the folder's selection is cleared for the new rows.
void startreader()
{
    setClipboardText(QString());
    fromgrid().clearSelection();
}

QString today()
{
    return formatstatusdate(clock().today());
}

QString newkey()
{
    return QString::number(getnextkey());
}

// A quantity that is no whole number of items is refused by name: its row would bill another.
bool wholequantity(const QString& qty)
{
    return quantityaccepted(qty, QStringLiteral("The notice was read no further."));
}

std::optional<Cents> amountof(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Cell);
    return number ? Cents::fromDecimal(*number) : std::optional<Cents>(Cents(0));
}

} // namespace saleemails_detail

namespace sed = saleemails_detail;

// ---- the shared rules ----

std::optional<NoticeValue> noticevalue(const QString& source, const QString& label, bool strict)
{
    const qsizetype at = source.indexOf(label);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + label.size();
    const qsizetype end = source.indexOf(sed::kCrLf, start);
    if (end < 0) {
        if (strict)
            throw SaleEmailError("no line end after \"" + label.toStdString() + "\"");
        return NoticeValue{source.mid(start), false};
    }
    return NoticeValue{sed::spacestrimmed(source.mid(start, end - start)), true};
}

QString noticeemail(const QString& value)
{
    const qsizetype mailto = value.indexOf(QLatin1String(" <mailto:"));
    return mailto < 0 ? value : value.left(mailto);
}

QString noticedate(const QString& value)
{
    QString text = value.simplified();
    // A zone the notice names at the end ("PST", "PDT", "GMT") is dropped: the time is kept as written.
    const qsizetype lastSpace = text.lastIndexOf(QLatin1Char(' '));
    if (lastSpace > 0) {
        const QString last = text.mid(lastSpace + 1);
        bool letters = !last.isEmpty();
        for (QChar c : last)
            letters = letters && c.isLetter() && c.isUpper();
        if (letters && last != QLatin1String("AM") && last != QLatin1String("PM"))
            text.truncate(lastSpace);
    }
    static const char* const formats[] = {
        "MMM-dd-yyyy HH:mm:ss",      "MMM-dd-yy HH:mm:ss",       "M/d/yyyy H:mm:ss",        "M/d/yyyy h:mm:ss AP",
        "M/d/yyyy h:mm AP",          "M/d/yyyy H:mm",            "MMMM d, yyyy h:mm:ss AP", "MMMM d, yyyy H:mm:ss",
        "MMM d, yyyy h:mm:ss AP",    "MMM d, yyyy H:mm:ss",      "MMMM d, yyyy h:mm AP",    "MMM d, yyyy h:mm AP",
        "dddd, MMMM d, yyyy h:mm:ss AP", "ddd MMM d H:mm:ss yyyy", "yyyy-MM-dd HH:mm:ss",   "MMM-dd-yyyy",
        "MMMM d, yyyy",              "M/d/yyyy",
    };
    const QLocale english = QLocale::c();
    for (const char* format : formats) {
        QDateTime when = english.toDateTime(text, QString::fromLatin1(format));
        // The reading takes a year with a minus before it ("Dec-10--2005" as the year -2005), which no
        // format writes: that text is no date.
        if (!when.isValid() || when.date().year() < 1)
            continue;
        // A two-digit year ("Dec-10-05") is of this century, not of 1905.
        if (QByteArray(format).contains("-yy ") && when.date().year() < 2000)
            when = when.addYears(100);
        return formatauctionend(when);
    }
    return value;
}

QString noticemoney(const QString& value)
{
    QString text = value.trimmed();
    for (const char* currency : {"USD", "US"}) {
        if (text.startsWith(QLatin1String(currency)))
            text = text.mid(qstrlen(currency)).trimmed();
    }
    const std::optional<DecimalNumber> number = wholeDecimal(text, NumberRule::Cell);
    return number ? moneyText(*number) : value;
}

QString fixcountryline(const QString& name, QString& address, bool keepcountry)
{
    QString result = address;
    // The second comma from the end joins state and ZIP code.
    int commas = 0;
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        if (result.at(i) == QLatin1Char(',') && ++commas == 2) {
            result.remove(i, 1);
            break;
        }
    }
    // The third from the end now parts the street from the city.
    commas = 0;
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        if (result.at(i) == QLatin1Char(',') && ++commas == 3) {
            result = sed::spacestrimmed(result.left(i)) + sed::kCrLf + sed::spacestrimmed(result.mid(i + 1));
            break;
        }
    }
    if (!keepcountry)
        result.remove(QStringLiteral(", United States"));
    address = result;
    return name + sed::kCrLf + result;
}

SaleEmailKind saleemailkind(const QString& text)
{
    if (text.contains(QLatin1String("Amazon Marketplace sale")))
        return SaleEmailKind::Amazon;
    const QString upper = text.toUpper();
    if (upper.contains(sed::kBidvilleSite.toUpper() + QStringLiteral(" MEMBER")))
        return SaleEmailKind::Bidville;
    if (upper.contains(sed::kOverstockSite.toUpper() + QStringLiteral(" AUCTIONS"))
        || upper.contains(QLatin1String("OVERSTOCK AUCTIONS")))
        return SaleEmailKind::Overstock;
    return SaleEmailKind::None;
}

bool readsaleemail(const QString& text, const SaleEmailAsker& ask, std::optional<Failure>& told)
{
    switch (saleemailkind(text)) {
    case SaleEmailKind::Amazon: told = amazonsaleinvoice(text, ask); return true;
    case SaleEmailKind::Bidville: told = bidvilleinvoice(text, ask); return true;
    case SaleEmailKind::Overstock: told = overstockinvoice(text, ask); return true;
    case SaleEmailKind::None: break;
    }
    return false;
}

// ---- Bidville ----

std::optional<Failure> bidvilleinvoice(const QString& text, const SaleEmailAsker& ask)
{
    sed::startreader();
    if (!ask.confirm(QStringLiteral("Create Bidville Invoice?"), QStringLiteral("Bidville Invoice Detected")))
        return std::nullopt;
    try {
        QString zip, email, ended, title, item, qty, price;
        sed::readinto(zip, text, QStringLiteral("Bidder's Zip Code:"));
        sed::readinto(email, text, QStringLiteral("Email:"));
        sed::readinto(ended, text, QStringLiteral("Date Ended:"), false, noticedate);
        sed::readinto(title, text, QStringLiteral("Item Title:"), true);
        if (const std::optional<NoticeValue> number = noticevalue(text, QStringLiteral("Item Number:"), true))
            item = number->text;
        sed::readinto(qty, text, QStringLiteral("Quantity desired:"));
        // The price runs to a note in parentheses, when there is one, and never past its line: a
        // price with no note is the amount on its line, not the rest of the notice.
        const QString priceLabel = QStringLiteral("Price:");
        if (const qsizetype at = text.indexOf(priceLabel); at >= 0) {
            const qsizetype start = at + priceLabel.size();
            qsizetype stop = text.indexOf(QLatin1Char('('), start);
            const qsizetype lineEnd = text.indexOf(sed::kCrLf, start);
            if (stop < 0 || (lineEnd >= 0 && lineEnd < stop))
                stop = lineEnd;
            price = noticemoney(sed::spacestrimmed(stop < 0 ? text.mid(start) : text.mid(start, stop - start)));
        }
        std::optional<Failure> told;
        if (!email.isEmpty() && !item.isEmpty() && !qty.isEmpty() && !title.isEmpty() && !price.isEmpty()) {
            if (!sed::wholequantity(qty))
                return std::nullopt;
            const IssuedInvoiceNumber number = getnextinvoicenumber(ask.startingNumber);
            if (number.number.isEmpty())
                return number.told;   // no number (why, or the seller cancelled it): no invoice
            const std::optional<Cents> unit = sed::amountof(price);
            const std::optional<int> count = cellWholeNumber(qty);
            const std::optional<Cents> subtotal = unit && count ? unit->times(*count) : std::nullopt;
            const BuyerRecordFlags flags = lookUpBuyerFlags(email);
            if (!sed::saverows({{
                {col::ItemNumber, QStringLiteral("BV-") + item},
                {col::Qty, qty},
                {col::UserID, email},
                {col::Description, title},
                {col::Rating, QStringLiteral("N/A")},
                {col::Email, email},
                {col::CurrentBid, price},
                {col::SubTotal, subtotal ? subtotal->text() : QString()},
                {col::AuctionEnd, ended},
                {col::Key, sed::newkey()},
                {col::InvoiceNumber, number.number},
                {col::ItemNotes, QStringLiteral("Zip Code: ") + zip},
                {col::ES, QStringLiteral("3")},
                {col::StatusDate, sed::today()},
                {col::AR, flags.address},
                {col::UNR, flags.notes},
                {col::CCR, flags.card},
            }}, told))
                return told;
        }
    } catch (const std::exception&) {
        return Failure::inMessageBox(QStringLiteral("Error Parsing Bidville Email!"), sed::kBidvilleSite + QStringLiteral(" Invoice"));
    }
    sed::openinvoice();
    return std::nullopt;
}

// ---- Overstock ----

std::optional<Failure> overstockinvoice(const QString& text, const SaleEmailAsker& ask)
{
    sed::startreader();
    if (!ask.confirm(QStringLiteral("Create ") + sed::kOverstockSite + QStringLiteral(" Invoice?"),
                     sed::kOverstockSite + QStringLiteral(" Invoice Detected")))
        return std::nullopt;
    try {
        QString email, ended, name, address, itemname, item, bid, shipping, bids;
        sed::readinto(email, text, QStringLiteral("Buyer email:"), false, noticeemail);
        email = sed::spacestrimmed(email);
        sed::readinto(ended, text, QStringLiteral("End Date:"), false, noticedate);
        sed::readinto(name, text, QStringLiteral("Buyer Name:"));
        sed::readinto(address, text, QStringLiteral("Buyer Shipping Address:"));
        const bool hasaddress = !address.trimmed().isEmpty();
        const QString stored = fixcountryline(name, address, settings().pppnofilter == 1);
        sed::readinto(itemname, text, QStringLiteral("Item Name:"), true);
        if (const std::optional<NoticeValue> read = noticevalue(text, QStringLiteral("Item #:"), true))
            item = QStringLiteral("OS-") + read->text;
        sed::readinto(bid, text, QStringLiteral("Winning Bid Amount:"), false, noticemoney);
        sed::readinto(shipping, text, QStringLiteral("Shipping price:"), false, noticemoney);
        sed::readinto(bids, text, QStringLiteral("Total Bids:"));
        if (!itemname.isEmpty() && !bid.isEmpty()) {
            // The number comes once the notice was read: one that makes no row uses none.
            const IssuedInvoiceNumber number = getnextinvoicenumber(ask.startingNumber);
            if (number.number.isEmpty())
                return number.told;   // no number (why, or the seller cancelled it): no invoice
            std::optional<Failure> told;
            BuyerRecordFlags flags = lookUpBuyerFlags(email);
            flags.address = sed::addressflag(email, hasaddress ? stored : QString());
            if (!sed::saverows({{
                {col::ItemNumber, item},
                {col::Qty, QStringLiteral("1")},
                {col::Shipping, shipping},
                {col::Bids, bids},
                {col::UserID, email},
                {col::Description, itemname},
                {col::Rating, QStringLiteral("N/A")},
                {col::Email, email},
                {col::ShipVia, QString()},
                {col::CurrentBid, bid},
                {col::SubTotal, bid},
                {col::AmountPaid, QString()},
                {col::AuctionEnd, ended},
                {col::Key, sed::newkey()},
                {col::InvoiceNumber, number.number},
                {col::ItemNotes, sed::kOverstockSite + QStringLiteral(" Sale")},
                {col::AR, flags.address},
                {col::UNR, flags.notes},
                {col::CCR, flags.card},
                {col::ES, QStringLiteral("3")},
                {col::StatusDate, sed::today()},
            }}, told))
                return told;
        }
    } catch (const std::exception& e) {
        return Failure::inMessageBox(QStringLiteral("Error #5 | ") + QString::fromUtf8(e.what()) + sed::kCrLf
                                         + QStringLiteral("Error Parsing ") + sed::kOverstockSite + QStringLiteral(" Email!"),
                                     QStringLiteral("Overstock Invoice"));
    }
    sed::openinvoice();
    return std::nullopt;
}

// ---- Amazon Marketplace ----

namespace saleemails_detail {

// The shipping-label address of the sale block: between the dashed lines after "Shipping Label".
QString amazonaddress(const QString& sale)
{
    QString address;
    const QString labelMark = QStringLiteral("Shipping Label") + kCrLf;
    const QString dashesMark = QStringLiteral("- - -") + kCrLf;
    const qsizetype label = sale.indexOf(labelMark);
    if (label >= 0) {
        address = sale.mid(label + labelMark.size());
        const qsizetype first = address.indexOf(dashesMark);
        if (first >= 0) {
            address = address.mid(first + dashesMark.size());
            const qsizetype second = address.indexOf(QLatin1String("- - -"));
            if (second >= 0)
                address = spacestrimmed(address.left(second));
        }
    }
    while (address.startsWith(kCrLf))
        address.remove(0, 2);
    while (address.endsWith(kCrLf))
        address.chop(2);
    return address;
}

// Drops the details up to the end of the first occurrence of a value read from them, so that the
// next listing's labels are found next.
void movepast(QString& details, const QString& value)
{
    if (value.isEmpty())
        return;
    const qsizetype at = details.indexOf(value);
    if (at >= 0)
        details.remove(0, at + value.size());
}

} // namespace saleemails_detail

std::optional<Failure> amazonsaleinvoice(const QString& text, const SaleEmailAsker& ask)
{
    sed::startreader();
    const QString startMark = QStringLiteral("Your Amazon Marketplace sale is official");
    const QString endMark = QStringLiteral("Note: ") + sed::kAmazonSite + QStringLiteral(" is crediting");
    const qsizetype start = text.indexOf(startMark);
    if (start < 0)
        return std::nullopt;
    QString sale = text.mid(start);
    const qsizetype end = sale.indexOf(endMark);
    if (end < 0)
        return std::nullopt;
    sale.truncate(end);
    if (!ask.confirm(QStringLiteral("Create Amazon Invoice?"), QStringLiteral("Amazon Invoice Detected")))
        return std::nullopt;
    try {
        // Every listing is read before anything is written: a listing refused stops the notice
        // whole, with no row of the ones before it and no number used up.
        std::vector<sed::Cells> rows;
        QString email, sold, speed;
        sed::readinto(email, text, QStringLiteral("Buyer e-mail:"), false, noticeemail);
        sed::readinto(sold, text, QStringLiteral("Time of sale:"), false, noticedate);
        sed::readinto(speed, text, QStringLiteral("Shipping speed:"), false, propercase);
        const QString address = sed::amazonaddress(sale);
        const QString detailsMark = QStringLiteral("Here are the details of your completed");
        const qsizetype detailsAt = sale.indexOf(detailsMark);
        const qsizetype buyerAt = detailsAt < 0 ? -1 : sale.indexOf(QLatin1String("Buyer e-mail:"), detailsAt + detailsMark.size());
        if (buyerAt >= 0) {
            QString details = sale.mid(detailsAt + detailsMark.size(), buyerAt - detailsAt - detailsMark.size());
            QString order, title, sku, qty, price;
            sed::readinto(order, details, QStringLiteral("Order #:"), true);
            for (int n = 1; n <= 50; ++n) {
                const QString listing = QStringLiteral("Listing %1:").arg(n);
                if (!details.contains(listing))
                    break;
                sed::readinto(title, details, listing, true);
                sed::movepast(details, title);
                if (const qsizetype bracket = title.indexOf(QLatin1String(" [")); bracket >= 0)
                    title.truncate(bracket);
                if (const std::optional<NoticeValue> read = noticevalue(details, QStringLiteral("SKU: "), true)) {
                    // The SKU is taken as written, blanks included.
                    const qsizetype at = details.indexOf(QLatin1String("SKU: ")) + 5;
                    sku = details.mid(at, details.indexOf(sed::kCrLf, at) - at);
                    sed::movepast(details, sku);
                    sku = QStringLiteral("AZ-") + sku;
                }
                sed::readinto(qty, details, QStringLiteral("Quantity:"));
                sed::readinto(price, details, QStringLiteral("Buyer's Price:"), false, noticemoney);
                if (qty.isEmpty() || title.isEmpty() || price.isEmpty())
                    continue;
                if (!sed::wholequantity(qty))
                    return std::nullopt;
                const std::optional<DecimalNumber> count = leadingDecimal(qty, NumberRule::Cell);
                const std::optional<std::int64_t> whole = count ? count->exactWhole() : std::nullopt;
                if (!whole || *whole <= 0)
                    throw SaleEmailError("the quantity is no number of items");
                const std::optional<Cents> total = sed::amountof(price);
                if (!total)
                    throw SaleEmailError("the price is beyond what an amount holds");
                // The buyer paid the total: the items are shared out so that their rows add up
                // to it to the cent however often they are recalculated.
                for (const sed::SalePart& part : sed::saleparts(*total, *whole)) {
                    const QString paid = part.unit.times(part.quantity).value_or(*total).text();
                    rows.push_back({
                        {col::ItemNumber, sku},
                        {col::Qty, part.quantity == *whole ? qty : QString::number(part.quantity)},
                        {col::UserID, email},
                        {col::Description, title},
                        {col::Rating, QStringLiteral("N/A")},
                        {col::Email, email},
                        {col::ShipVia, speed},
                        {col::PaidVia, sed::kAmazonSite},
                        {col::CurrentBid, part.unit.text()},
                        {col::SubTotal, paid},
                        {col::AmountPaid, paid},
                        {col::AuctionEnd, sold},
                        {col::ItemNotes, QStringLiteral("Order #") + order + sed::kCrLf
                                             + QStringLiteral("Print:Invoice does not reflect Shipping Charge")},
                        {col::ES, QStringLiteral("3")},
                        {col::StatusDate, sed::today()},
                    });
                }
            }
        }
        if (rows.empty())
            return std::nullopt;
        const IssuedInvoiceNumber number = getnextinvoicenumber(ask.startingNumber);
        if (number.number.isEmpty())
            return number.told;   // no number (why, or the seller cancelled it): no invoice
        BuyerRecordFlags flags = lookUpBuyerFlags(email);
        flags.address = sed::addressflag(email, address);
        for (sed::Cells& row : rows)
            row.insert(row.end(), {{col::Key, sed::newkey()},
                                   {col::InvoiceNumber, number.number},
                                   {col::AR, flags.address},
                                   {col::UNR, flags.notes},
                                   {col::CCR, flags.card}});
        std::optional<Failure> told;
        if (!sed::saverows(rows, told))
            return told;
    } catch (const std::exception&) {
        return Failure::inMessageBox(QStringLiteral("Error Parsing Amazon Email!"), QStringLiteral("Amazon Invoice"));
    }
    sed::openinvoice();
    return std::nullopt;
}

// ---- eBay's end-of-item notice ----

namespace saleemails_detail {

// The first of the labels that gives a value.
QString firstof(const QString& text, std::initializer_list<const char*> labels, QString (*convert)(const QString&) = nullptr)
{
    QString value;
    for (const char* label : labels) {
        if (!value.isEmpty())
            break;
        readinto(value, text, QString::fromUtf8(label), false, convert);
    }
    return value;
}

// The text after a label up to a following mark; nothing without the label. Without the mark the
// value is the label's line, or the next line when the label ends its own: never the rest of the
// notice, whose later numbers (a ZIP code) are no charge.
QString between(const QString& text, const QString& label, const QString& mark, bool markOnItsLine = false)
{
    const qsizetype at = text.indexOf(label);
    if (at < 0)
        return QString();
    const qsizetype start = at + label.size();
    qsizetype end = text.indexOf(mark, start);
    qsizetype lineEnd = text.indexOf(kCrLf, start);
    if (lineEnd >= 0 && text.mid(start, lineEnd - start).trimmed().isEmpty())
        lineEnd = text.indexOf(kCrLf, lineEnd + kCrLf.size());
    if (end < 0 || (markOnItsLine && lineEnd >= 0 && lineEnd < end))
        end = lineEnd;
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString ebaynow()
{
    return formatauctionend(clock().now().toTimeZone(QTimeZone("America/Los_Angeles")));
}

} // namespace saleemails_detail

std::optional<Failure> ebayemailinvoice(const SaleEmailAsker& ask)
{
    const QString text = withcrlflineends(clipboardText());
    // A step that cannot be read is passed over: the notice gives what it gives.
    const auto step = [](auto&& read) {
        try {
            read();
        } catch (const std::exception&) {
        }
    };
    QString name, item, price, qty, shipping, insurance, bids, buyer, email, ended, zip;
    step([&] { name = sed::firstof(text, {"Item name:"}); });
    step([&] { item = sed::firstof(text, {"Item number:", "Item #:"}); });
    step([&] { price = sed::firstof(text, {"Item price:", "Buy It Now price:", "Starting price:"}, noticemoney); });
    step([&] { qty = sed::firstof(text, {"Quantity:"}); });
    step([&] {
        QString value = sed::between(text, QStringLiteral("Shipping & handling:"), QStringLiteral("Shipping insurance"));
        // A service named before the amount ("Standard: $4.00") leaves the amount.
        if (const qsizetype colon = value.lastIndexOf(QLatin1Char(':')); colon >= 0)
            value = value.mid(colon + 1);
        shipping = noticemoney(value.simplified());
    });
    step([&] {
        insurance = noticemoney(
            sed::between(text, QStringLiteral("Shipping insurance per item:"), QStringLiteral("("), true).trimmed());
    });
    step([&] { bids = sed::firstof(text, {"Number of bids:"}); });
    step([&] {
        buyer = sed::firstof(text, {"Buyer:", "Buyer User ID:"});
        if (const qsizetype colon = buyer.indexOf(QLatin1Char(':')); colon >= 0) {
            email = buyer.mid(colon + 1).trimmed();
            buyer.truncate(colon);
        }
        if (email.isEmpty())
            email = sed::firstof(text, {"Buyer E-mail:"});
    });
    step([&] {
        ended = sed::firstof(text, {"End date:"}, noticedate);
        if (ended.isEmpty())
            ended = sed::ebaynow();
    });
    step([&] { zip = sed::firstof(text, {"Ship-to zip code:", "Ship-to Zip Code*:"}); });
    if (bids == QLatin1String("0"))
        price = QStringLiteral("0.00");
    if (item.isEmpty() || name.isEmpty() || price.isEmpty() || qty.isEmpty())
        return Failure::inMessageBox(QStringLiteral("No eBay Invoice Detected"), QStringLiteral("eBay Invoice Failed"),
                                     MsgIcon::Information);
    if (!sed::wholequantity(qty))
        return std::nullopt;
    if (!ask.confirm(QStringLiteral("Create eBay Invoice for Item #") + item, QStringLiteral("Confirm Create eBay Invoice")))
        return std::nullopt;
    sed::Cells cells = {
        {col::ItemNumber, item},   {col::Description, name}, {col::UserID, buyer},
        {col::Email, email},       {col::Qty, qty},          {col::CurrentBid, price},
        {col::Bids, bids},         {col::Shipping, shipping}, {col::Insurance, insurance},
        {col::AuctionEnd, ended},  {col::ES, buyer.isEmpty() ? QStringLiteral("1") : QStringLiteral("3")},
    };
    if (!zip.isEmpty())
        cells.push_back({col::ItemNotes, QStringLiteral("ZipCode=") + zip});
    try {
        cells.push_back({col::Key, sed::newkey()});
        std::optional<Failure> told;
        if (!sed::saverows({cells}, told))
            return told;
    } catch (const std::exception& e) {
        // The folder takes no row (it was not read whole) or no key could be given: the notice stays
        // on the clipboard to be tried again (as it does when the folder cannot be saved).
        return Failure::inFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("eBay Invoice Failed"));
    }
    setClipboardText(QString());
    return std::nullopt;
}

} // namespace bm
