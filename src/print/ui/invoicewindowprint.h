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
// "Locate Dazzle.exe": the label program's file the seller points at, in the program's own folder
// where this system has one, else the home folder; "" when cancelled.
QString locateDazzle();

// "Priority LabelII" (uspslabel.h): asks the day of shipping ("Select Day you are Shipping"), then
// what the label needs first (prioritylabelquestions.h), then the toolbar is held back while the
// label is fetched; what came of it is told once, and its number goes into the Tracking # box with
// "Priority Mail" as the shipping.
void priorityIIprint(invoiceform& window);

} // namespace bm
