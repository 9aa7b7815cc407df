#pragma once

#include "paypal/paymentdetails.h"
#include "platform/grid.h"

namespace bm::test {

// The payments a download from PayPal left: one that pays invoice 5001, one still pending for
// invoice 5002, each 12.50.
inline void savePaidAndPendingPayments()
{
    Grid details;
    setupdetailsgrid(details);
    const char* const payments[][3] = {{"REF-PAID", "5001", "Completed"}, {"REF-WAIT", "5002", "Pending"}};
    for (const auto& [ref, invoice, status] : payments) {
        const int row = appenddetailrow(details);
        details.setText(row, detailcol::REF, QLatin1String(ref));
        details.setText(row, detailcol::InvoiceNumber, QLatin1String(invoice));
        details.setText(row, detailcol::Status, QLatin1String(status));
        details.setText(row, detailcol::Amount, QStringLiteral("12.50"));
        details.setText(row, detailcol::Date, QStringLiteral("Dec-12-2026"));
    }
    savedetailsfile(details);
}

} // namespace bm::test
