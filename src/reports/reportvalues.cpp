/*
 * Turns the text of report cells into numbers and amounts, and turns numbers and amounts back into
 * the text the reports show, next to the fixed lists of result columns that decide how a column is
 * treated. Parsing goes through reportnumber, so the amounts, plain texts and quantity sums all
 * read a cell by the same rule. Money is kept as whole cents and quantities as whole millionths,
 * so sums are exact and take no floating-point error. The text is then built from the sign and the
 * unsigned magnitude separately.
 */
#include "reports/reportvalues.h"

#include <QLatin1String>

#include <algorithm>
#include <array>
#include <string>

namespace bm {

namespace reportvalues_detail {

// Inserts commas from the right so that places still to be visited do not shift: "1234567" becomes
// "1234,567" at place 4, then "1,234,567" at place 1. Three digits or fewer start at place 0 or
// below and stay as they are.
QString groupedDigits(std::uint64_t value)
{
    QString digits = QString::number(value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

// Subtracting in unsigned arithmetic gives the size even of the lowest 64-bit value, whose
// negation does not fit the signed type.
std::uint64_t magnitude(std::int64_t value)
{
    return value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// The sign comes from the amount itself because the parts are unsigned: -50 cents gives whole 0
// and fraction 50, so "-.50", or "-0.50" with the zero asked for.
QString moneyText(Cents amount, bool zeroBeforePoint)
{
    const std::int64_t cents = amount.count();
    const std::uint64_t abs = magnitude(cents);
    const std::uint64_t whole = abs / 100;
    const std::uint64_t fraction = abs % 100;
    QString text = cents < 0 ? QStringLiteral("-") : QString();
    if (whole > 0 || zeroBeforePoint)
        text += groupedDigits(whole);
    text += QLatin1Char('.');
    // Keeps two decimals: 5 cents is ".05", not ".5".
    if (fraction < 10)
        text += QLatin1Char('0');
    text += QString::number(fraction);
    return text;
}

} // namespace reportvalues_detail

namespace rvd = reportvalues_detail;

const QStringList& reportcolumns()
{
    static const QStringList columns{
        QStringLiteral("Item #"),      QStringLiteral("Description"),   QStringLiteral("Qty"),
        QStringLiteral("Current Bid"), QStringLiteral("SubTotal"),      QStringLiteral("Shipping"),
        QStringLiteral("Insurance"),   QStringLiteral("Packing"),       QStringLiteral("Sales Tax"),
        QStringLiteral("Other Charge"), QStringLiteral("Total Charges"), QStringLiteral("Amount Paid"),
        QStringLiteral("Amount Due"),  QStringLiteral("eBay Fees"),     QStringLiteral("Misc Fees"),
        QStringLiteral("Profit"),      QStringLiteral("Invoice #"),     QStringLiteral("Status"),
        QStringLiteral("Status Date"), QStringLiteral("UserID"),        QStringLiteral("Email"),
        QStringLiteral("Bids"),        QStringLiteral("Ship Via"),      QStringLiteral("Paid Via"),
        QStringLiteral("Tracking #"),  QStringLiteral("Check #"),       QStringLiteral("Commission"),
        QStringLiteral("Item Cost"),   QStringLiteral("Vendor ID"),     QStringLiteral("Stock ID"),
        QStringLiteral("Auction End"), QStringLiteral("Item Notes"),    QStringLiteral("Starting Bid"),
    };
    return columns;
}

QString reportrecordcolumn(const QString& field)
{
    return field == QLatin1String("Packing") ? QStringLiteral("Packing Charge") : field;
}

QStringList reportfieldlist()
{
    // A copy, so the removals leave the shared column list whole.
    QStringList fields = reportcolumns();
    fields.removeAll(QStringLiteral("Item Notes"));
    fields.removeAll(QStringLiteral("Auction End"));
    fields.removeAll(QStringLiteral("Status Date"));
    return fields;
}

// The comparison is exact and case-sensitive, and takes the result heading: "Packing" is money
// here, while the record column name "Packing Charge" is not in the list.
bool isreportmoneyfield(QStringView field)
{
    static const std::array<QLatin1String, 16> money{
        QLatin1String("Profit"),       QLatin1String("Amount Paid"),   QLatin1String("Item Cost"),
        QLatin1String("Amount Due"),   QLatin1String("SubTotal"),      QLatin1String("Total Charges"),
        QLatin1String("Packing"),      QLatin1String("Current Bid"),   QLatin1String("Shipping"),
        QLatin1String("Sales Tax"),    QLatin1String("Other Charge"),  QLatin1String("Commission"),
        QLatin1String("eBay Fees"),    QLatin1String("Misc Fees"),     QLatin1String("Insurance"),
        QLatin1String("Starting Bid"),
    };
    return std::any_of(money.begin(), money.end(), [&](QLatin1String m) { return field == m; });
}

DecimalNumber reportnumber(QStringView text)
{
    return leadingDecimal(text, NumberRule::Cell).value_or(DecimalNumber{});
}

bool startswithnumber(QStringView text)
{
    return leadingDecimal(text, NumberRule::Cell).has_value();
}

QString plainnumbertext(QStringView text)
{
    return reportnumber(text).plainText();
}

// A blank or wordy cell counts as zero, not as empty; the caller gets an empty result just for a
// number too large for cents.
std::optional<Cents> reportamount(QStringView text)
{
    return Cents::fromDecimal(reportnumber(text));
}

QString reportmoneytext(Cents amount)
{
    return rvd::moneyText(amount, false);
}

QString reportmoneytextwithzero(Cents amount)
{
    return rvd::moneyText(amount, true);
}

QString reportcounttext(std::int64_t count)
{
    return (count < 0 ? QStringLiteral("-") : QString()) + rvd::groupedDigits(rvd::magnitude(count));
}

void QuantitySum::add(QStringView text)
{
    // Millionths are whole numbers, so "2.5" adds 2500000. Digits past the sixth decimal are
    // rounded, with halves going to the even neighbour.
    const std::optional<std::int64_t> micros6 = reportnumber(text).scaled(6, Halves::ToEven);
    if (!micros6 || __builtin_add_overflow(micros, *micros6, &micros))
        overflowed = true;
}

QString QuantitySum::text() const
{
    const std::uint64_t abs = rvd::magnitude(micros);
    QString out = micros < 0 ? QStringLiteral("-") : QString();
    out += QString::number(abs / 1000000);
    std::uint64_t fraction = abs % 1000000;
    if (fraction != 0) {
        // The leading zeros give each digit its place: 50000 millionths becomes "050000", then
        // "05" once the trailing zeros go, so the text is "0.05". The loop ends because the
        // fraction is not zero here.
        QString digits = QString::number(fraction).rightJustified(6, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        out += QLatin1Char('.') + digits;
    }
    return out;
}

} // namespace bm
