#pragma once

#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/recordmodel.h"
#include "core/shippers.h"
#include "core/statustable.h"
#include "invoice/invoicegrid.h"
#include "invoice/invoicerows.h"
#include "platform/grid.h"
#include "support/testenv.h"

#include <QDir>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace bm::invoicekit {

// A record's cells by key. A vector, not an initializer_list: a row kept past the statement that
// wrote it (pushed into a vector of rows, held in a table of cases) must still hold its cells.
using Cells = std::vector<std::pair<const char*, const char*>>;

// A fresh application folder with \Config and \Data, the default shippers and payment methods, and
// the default status table.
inline void freshApplicationFolder()
{
    g().apppath = test::dataHome() + QStringLiteral("/app");
    for (const char* sub : {"Config", "Data"})
        QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
    // The start-up writes the default choice lists.
    createdefaultshippers();
    createdefaultpaymethods();
    Grid& table = brindgrid();
    table.setRows(0);
    table.setCols(4);
    for (const QStringList& row : defaultStatusTableRows())
        table.AddItem(row);
}

// Puts one record into the first free row of an item grid, as the opener of invoices copies a
// record of the shown folder: every record cell by key, the item number without blanks around it,
// and the folder it came from. A record without a "Key" gets one, so that it is an item.
inline int putRecord(Grid& items, Cells cells)
{
    const int row = firstfreeitemrow(items);
    for (const QString& key : SaleRecordKeys())
        items.setText(row, key, QString());
    items.setText(row, col::Key, QString::number(1000 + row));
    for (const auto& [key, text] : cells)
        items.setText(row, QString::fromUtf8(key), QString::fromUtf8(text));
    items.setText(row, col::ItemNumber, items.text(row, col::ItemNumber).trimmed());
    items.setText(row, kFromGridKey, g().currentfolderkey);
    return row;
}

// Sets a cell of an item row without touching the others (a row put in place by hand, such as an
// item below a gap).
inline void setCells(Grid& items, int row, Cells cells)
{
    for (const auto& [key, text] : cells)
        items.setText(row, QString::fromUtf8(key), QString::fromUtf8(text));
}

inline QString cell(const Grid& grid, int row, const char* key)
{
    return grid.text(row, QString::fromUtf8(key));
}

// The cells of one column over the given rows.
inline QStringList column(const Grid& grid, const std::vector<int>& rows, const char* key)
{
    QStringList out;
    for (int r : rows)
        out.append(cell(grid, r, key));
    return out;
}

// A demo buyer's records as the demo seller's folders hold them: three sold items of one buyer,
// none invoiced yet.
inline void putDemoBuyer(Grid& items)
{
    putRecord(items, {{"Item #", " 4500123401 "}, {"Description", "Brass ship's clock"}, {"Qty", "1"},
                      {"Current Bid", "24.50"}, {"UserID", "tinkerbell_42"}, {"Email", "tink@example.net"},
                      {"Status", "Congratulations Sent"}, {"Status Date", "Mar-02-2024"}, {"ES", "3"},
                      {"Flags", "V"}, {"Ship Via", "Priority Mail"}, {"Key", "501"}});
    putRecord(items, {{"Item #", "4500123402"}, {"Description", "Pair of pewter candlesticks"}, {"Qty", "1"},
                      {"Current Bid", "18.00"}, {"UserID", "tinkerbell_42"}, {"Email", "tink@example.net"},
                      {"Status", "Congratulations Sent"}, {"Status Date", "Mar-02-2024"}, {"ES", "3"},
                      {"Flags", "V"}, {"Key", "502"}});
    putRecord(items, {{"Item #", "4500123403"}, {"Description", "Set of four linen napkins"}, {"Qty", "2"},
                      {"Current Bid", "6.25"}, {"UserID", "tinkerbell_42"}, {"Email", "tink@example.net"},
                      {"Status", "Congratulations Sent"}, {"Status Date", "Mar-02-2024"}, {"ES", "3"},
                      {"Flags", "V"}, {"Key", "503"}});
}

} // namespace bm::invoicekit
