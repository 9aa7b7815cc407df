#pragma once

#include <QString>

namespace bm {

class invoiceform;

// The invoice window's Print Label (its button and Alt+L): a label of the kind last chosen in its
// Print Label menu for the buyer shown, queued (Avery, Priority Mail), made on the postal service's
// label page, or handed to the label program.
void printlabel(invoiceform& window);
// Asks the seller whether to queue a job of `kind` for `text`: "Add … Print Task ?", or, when the
// queue holds some already, "There are already n … Add another ?". True on Yes.
bool confirmPrintJob(const QString& kind, const QString& text);
// Queues a job of `kind` ("Avery", "Priority", "Invoice") for `text` once the seller agrees; a queue
// that could not be written is told, and holds what its file holds.
void queueprintjob(const QString& kind, const QString& text);

} // namespace bm
