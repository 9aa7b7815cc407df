#pragma once

#include <set>

#include <QString>

namespace bm {

class invoiceform;

// The runs that work off the print queue (printjobs.h), one kind each, started from the queue
// window. A printed job leaves the queue; a job that could not be printed (no address for the buyer,
// an invoice no folder holds, a label refused, a document that did not go out) stays queued.

struct PrintJobCounts {
    int avery = 0;
    int priority = 0;
    int invoice = 0;
    int total() const { return avery + priority + invoice; }
};
// The queued jobs per kind; while the printers were never set up, the printer set-up opens first
// (unless `setupfirst` is false: a window that counts again each time it comes to the front would
// otherwise open the set-up again each time the set-up closes).
PrintJobCounts countprintjobs(bool setupfirst = true);

// All Avery jobs on one label sheet run, from the position the seller chooses.
void printaveryqueue();
// The Priority Mail jobs one by one, each after its question (Yes prints, No skips, Cancel stops).
void printpriorityqueue();
// The queued invoices, through the invoice window out of sight, each copy on its own page.
void printinvoicequeue();

// Fills the invoice window with the invoice's records from the first status folder of the tree that
// holds that number (whole cell, letter case ignored); false when none does. With `unreadable`, a
// folder that cannot be read is told once and its key kept there, and later searches of the same
// run pass over it instead of telling it again.
bool findinvoice(invoiceform& window, const QString& number, std::set<QString>* unreadable = nullptr);

// \Data\_Invoice_Recall.txt: the invoice numbers of the queue, one a line, for the recall window.
QString invoicerecallpath();
void saveinvoicerecall();

} // namespace bm
