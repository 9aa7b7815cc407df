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
    // The title of the form letter chosen last in the invoice window (by its status or its Send
    // Email menu); the Send Email button sends it again. The opener of invoices empties it per run.
    QString emailtype;
    // The label kind chosen last in the Print Label menu ("Avery", "Priority", "PriorityII",
    // "Dazzle"; "" until one is chosen): what the Print Label button prints.
    QString labeltype;
};

InvoiceGlobals& invoiceg();
void resetInvoiceGlobals();

} // namespace bm
