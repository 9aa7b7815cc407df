#pragma once

#include "platform/twips.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace bm {

// \Config\Invoice_Screen.cfg: the invoice window's width and then its height in twips, one number a
// line.
struct InvoiceWindowSize {
    Twips width;
    Twips height;
    bool operator==(const InvoiceWindowSize&) const = default;
};

QString invoicescreenpath(); // apppath + /Config/Invoice_Screen.cfg

// The size the file holds: two numbers (blanks around each allowed, an exponent too, as settings
// files are written), rounded to whole twips, each from 1 to 1,000,000; empty for anything else.
std::optional<InvoiceWindowSize> parseinvoicescreencfg(const QByteArray& bytes);
QByteArray invoicescreencfgbytes(const InvoiceWindowSize& size);

// The saved size; empty when there is none. A file that holds no size is kept aside as damaged, so
// the window opens at its own size.
std::optional<InvoiceWindowSize> loadinvoicescreensize();
// Writes the size; a failed write keeps the old file (nothing is reported).
void saveinvoicescreensize(const InvoiceWindowSize& size);

} // namespace bm
