#pragma once

#include <QString>

namespace bm {

// The invoice window's shared state that other subsystems read or write.
struct InvoiceGlobals {
    // The window shows the invoice that combining several invoices made: the shipping rules apply
    // although it has a number.
    bool combininginvoices = false;
    // The window is finished with the current buyer (the opener of invoices waits on it).
    bool invoicedone = false;
    // The ZIP code the invoice window hands the shipping calculator.
    QString shippingcalczip;
};

InvoiceGlobals& invoiceg();
void resetInvoiceGlobals();

} // namespace bm
