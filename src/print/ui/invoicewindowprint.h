#pragma once

#include "print/invoiceblocks.h"

namespace bm {

class invoiceform;

// The print commands of the invoice window, over what it shows.

// The invoice as the window shows it, for the printed invoice's blocks.
PrintedInvoice printedinvoice(const invoiceform& window);

// "Dazzle Label": the window's package handed to DAZzle (dazzle.h), with the last number DAZzle's log
// holds now kept as the baseline; checkdazzleop (the next toolbar click or the window's closing)
// takes a new number from the log into the Tracking # box.
void sendtodazzle(invoiceform& window);
void checkdazzleop(invoiceform& window);

// "Priority LabelII" (uspslabel.h): asks the day of shipping ("Select Day you are Shipping"), then
// the toolbar is held back while the label is fetched; its number goes into the Tracking # box with
// "Priority Mail" as the shipping.
void priorityIIprint(invoiceform& window);

} // namespace bm
