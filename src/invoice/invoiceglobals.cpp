/*
 * Holds the single shared InvoiceGlobals; a reset overwrites it in place, so references stay
 * valid.
 */
#include "invoice/invoiceglobals.h"

namespace bm {

InvoiceGlobals& invoiceg()
{
    static InvoiceGlobals globals;
    return globals;
}

void resetInvoiceGlobals()
{
    invoiceg() = InvoiceGlobals{};
}

} // namespace bm
