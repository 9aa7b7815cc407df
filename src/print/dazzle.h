#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace bm {

// The hand-off to the outside postage-label program DAZzle: the shown invoice's package as a small
// XML text (also in \Troubleshooting\dazzle.xml), the package or the address on the clipboard, the
// program's window brought to the front and its keys typed. DAZzle records each label in its postage
// log Epostage.log; the next toolbar click of the invoice window (or its closing) reads the last
// delivery-confirmation number from there into the Tracking # box when it is new.

// What the package is made of, as the invoice window shows it.
struct DazzleInvoice {
    QString invoicenumber;
    QString shipvia;
    QString description;  // "See List" for more than one item
    QString totalcharges; // the totals grid's text
    QString insurance;    // the totals grid's text
    bool selfinsured = false;
    QString email;
    QString address; // the address box, CR LF between lines
    QString notes;   // the invoice notes
};

// The package text, one line; "<" and ">" are taken out of every value put into it.
QString dazzlepackage(const DazzleInvoice& invoice);

// The log's last record's number: the last 23 bytes of record N, N the whole records after the
// 50-byte header (the log's length rounded to a record, halves to even), NUL bytes dropped.
QString lastdccoflog(const QByteArray& log);

// The label program's file as the seller locates it (the window's "Locate Dazzle.exe"); "" when
// cancelled.
using DazzleLocator = std::function<QString()>;

// The path of Epostage.log: the remembered one, else the default place, else the one derived from
// the program file `locate` answers ("" when cancelled).
QString getdazzlefspec(const DazzleLocator& locate);
// The last number in the log; nothing when the log's place is not known (its baseline is unknown),
// "" for a log that does not exist yet or holds no record.
std::optional<QString> getlastdcc(const DazzleLocator& locate);

// The package handed to DAZzle: kept in \Troubleshooting\dazzle.xml, the package (Premium) or the
// address on the clipboard, DAZzle's window brought to the front and its keys typed. Where DAZzle
// cannot be reached, what the seller must hear: to paste it himself ("DAZzle Not Reached").
[[nodiscard]] std::optional<Failure> handtodazzle(const DazzleInvoice& invoice);

} // namespace bm
