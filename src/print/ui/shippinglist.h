#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace bm {

// The shipping list: one HTML page listing, invoice after invoice, where each package goes and what
// goes into it, for the invoices of the records selected in the shown folder. Each invoice is
// rebuilt in the invoice window out of sight; nothing is written back to the records. Every text of
// the records goes into the page escaped for HTML.

// What one block of the list shows of an invoice.
struct ShippingListItem {
    QString qty;
    QString itemnumber;
    QString description;
    QString field; // the inventory field the invoice set-up chose, or ""
};
struct ShippingListInvoice {
    QString number;
    QString userid;
    QString email;
    QString status;
    QString statusdate;
    QString paidvia;
    QString shipvia;
    QString invoicenotes; // CR LF between lines
    QString buyernote;    // "" without one
    QString address;      // CR LF between lines
    QString total;
    QString shipping;
    QString insurance;
    QString salestax;
    std::vector<ShippingListItem> items;
};

// The whole page for these invoices, each line ending in CR LF; `date` is today as "mmm-dd-yyyy".
QString shippinglisthtml(const std::vector<ShippingListInvoice>& invoices, const QString& date);

// Fills the invoice window with the shown folder's records of that number (whole cell, letter case
// ignored); false when the folder holds none, or when a record could not be copied: `told` is then
// set, the seller told why (the folder lacks a record column, so none of its invoices can be listed).
bool shippinglistinvoice(const QString& number, bool& told);

// The main window's "&Create Shipping List".
void createshippinglist();

} // namespace bm
