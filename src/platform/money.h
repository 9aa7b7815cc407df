#pragma once

#include "platform/textvalues.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>
#include <vector>

namespace bm {

class Rate;

// An amount of money in whole cents (64 bits), from the moment it is read from text to the moment
// it is written back. Never single or double precision: where a rule rounds, it rounds the exact
// decimal text. Arithmetic is checked: a result beyond 64 bits is empty, never a wrapped amount.
class Cents
{
public:
    constexpr Cents() = default;
    constexpr explicit Cents(std::int64_t cents)
        : m_cents(cents)
    {
    }

    constexpr std::int64_t count() const { return m_cents; }
    constexpr auto operator<=>(const Cents&) const = default;

    // ---- reading ----
    // A number read from text, rounded half away from zero to whole cents; empty beyond 64 bits.
    static std::optional<Cents> fromDecimal(const DecimalNumber& number);
    // The amount of a cell: its leading number by the cell rule, 0 when it has none. An amount beyond
    // 64-bit cents counts as the largest (or smallest) amount there is, so that comparisons still
    // order it.
    static Cents ofCell(QStringView text);
    // The same for a sum: 0 when the cell holds no number, empty when its amount is beyond 64-bit
    // cents (a total computed from it would be wrong).
    static std::optional<Cents> addendOfCell(QStringView text);
    // The same from the cell's UTF-8 bytes, with no text made of them.
    static std::optional<Cents> addendOfCell(QByteArrayView utf8);
    // A text that is wholly an amount by the cell rule (blanks around it allowed, "$1,234.50");
    // empty otherwise and beyond 64-bit cents.
    static std::optional<Cents> ofMoneyText(QStringView text);

    // ---- arithmetic ----
    std::optional<Cents> plus(Cents other) const;
    std::optional<Cents> minus(Cents other) const;
    std::optional<Cents> times(std::int64_t factor) const;
    // This amount at `rate` (a commission, a tax), rounded half away from zero to whole cents.
    std::optional<Cents> at(Rate rate) const;

    // ---- writing ----
    // Record money, "#######.00": no thousands separator, no leading zero (".00", ".50", "-3.00").
    QString text() const;
    // The same as Latin-1 bytes written at `out`, which has room for kTextRoom; answers how many.
    // For a pass that writes the amounts of many cells, with no text made for each.
    static constexpr qsizetype kTextRoom = 24;
    qsizetype writeText(char* out) const;
    // config.cfg's money lines, "0.50": a zero before the point.
    QString settingsText() const;

private:
    std::int64_t m_cents = 0;
};

// A rate (commission, tax) in millionths of the value as the seller writes it: 0.0825 is 82,500.
class Rate
{
public:
    constexpr Rate() = default;
    static constexpr Rate fromMillionths(std::int64_t millionths) { return Rate(millionths); }

    constexpr std::int64_t millionths() const { return m_millionths; }
    constexpr auto operator<=>(const Rate&) const = default;

    // A number read from text, rounded half away from zero to millionths; empty beyond 64 bits.
    static std::optional<Rate> fromDecimal(const DecimalNumber& number);
    // The shortest decimal form ("0.05", "16.25", "0"), as config.cfg writes it.
    QString text() const;

private:
    constexpr explicit Rate(std::int64_t millionths)
        : m_millionths(millionths)
    {
    }

    std::int64_t m_millionths = 0;
};

// Record money ("#######.00") of a number as written, rounded half away from zero with every
// integer digit kept, however many: for writing a cell back without losing what was typed.
QString moneyText(const DecimalNumber& number);
// The same of a cell's leading number by the cell rule; ".00" when it has none.
QString cellMoneyText(QStringView cell);
// An amount the seller typed (a money row of the poster, the mass edit's prices and charges, a money
// cell of the inventory, a direct sale's price) as it is read: every "$" dropped first, wherever it
// stands, so "$5", "$ 5", "$$5" and "5$" are all 5; what is left goes to the reader of its place.
QString typedAmountText(QStringView typed);

// Money shared over records (a charge over an invoice's items, a payment's shipping, tax and fee
// over the records it pays, an item's fees over its sales, a line's amount over its pieces), by one
// rule: each share is the total divided by the count, rounded half away from zero to whole cents,
// and the last takes the total less the other shares, so the parts always add up to the total.
// Where the shares rounded up are many and the cents few, the last may fall below zero.
struct SpreadShares {
    Cents each; // every part but the last
    Cents last;
};
// Empty for a count below 1, or a last share beyond 64-bit cents.
std::optional<SpreadShares> spreadshares(Cents total, std::int64_t count);
// The n parts of `total` in order; empty for n below 1.
std::vector<Cents> spreadamount(Cents total, int n);

} // namespace bm
