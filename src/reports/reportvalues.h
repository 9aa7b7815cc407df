#pragma once

#include "platform/money.h"
#include "platform/textvalues.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace bm {

// The report tool's result grid: 33 columns, each keyed by its heading. Every column but "Packing"
// shows the record column of the same name; "Packing" shows "Packing Charge".
const QStringList& reportcolumns();
// The record column a result column (or a criterion field) reads.
QString reportrecordcolumn(const QString& field);
// The criterion fields: the result columns less "Item Notes", "Auction End" and "Status Date".
QStringList reportfieldlist();
// The 16 result columns that hold money.
bool isreportmoneyfield(QStringView field);

// The number a cell starts with (blanks, a sign, "$", thousands commas, a decimal point), zero when
// it starts with none.
DecimalNumber reportnumber(QStringView text);
// Whether the text starts with a number at all.
bool startswithnumber(QStringView text);
// The number as plain text: no thousands separators or trailing zeros ("12.5", "0", "-3").
QString plainnumbertext(QStringView text);

// The amount a cell starts with, in cents (rounded half away from zero); empty beyond 64 bits.
std::optional<Cents> reportamount(QStringView text);
// Money as the reports show it: thousands separators, two decimals, no digit before the point under
// one (".00", "1,250.00", "-.50").
QString reportmoneytext(Cents amount);
// The same with a "0" before the point ("0.00", "1,250.00").
QString reportmoneytextwithzero(Cents amount);
// A whole number with thousands separators ("0", "12,345").
QString reportcounttext(std::int64_t count);

// A quantity kept exactly in millionths while it is summed.
struct QuantitySum {
    std::int64_t micros = 0;
    bool overflowed = false;
    void add(QStringView text);
    QString text() const; // plain decimal: "3", "2.5"
};

} // namespace bm
