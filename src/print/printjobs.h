#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>

#include <optional>
#include <vector>

namespace bm {

// The print queue: Avery labels and Priority Mail labels for buyers (by user ID) and invoices (by
// number) collected to print later in one run per kind. One job a row of `jobsgrid`, its text in the
// column of its kind ("Avery", "Priority", "Invoice"), rows in the order added; the whole grid is
// \Data\printjobs.dat, written after every change, so the queue survives a restart or a crash
// whole: an interrupted write leaves the file as it was, and a job is in the file once or not at all.

Grid& jobsgrid();
QString printjobspath();

// At start-up: the three keyed columns and the jobs of printjobs.dat (none without the file). A file
// that is no queue is kept aside, the queue starting empty, and answered as what the seller must hear
// ("Error Loading Print Jobs").
std::optional<Failure> loadprintjobs();
// How many jobs of `kind` for `text` the queue holds (the command's question before another).
int countPrintJobs(const QString& kind, const QString& text);
// Adds a job of `kind` for `text` as passed (no trimming); with `once` a duplicate of its kind adds
// nothing (the commands ask the seller before they add one without it). The file is written either
// way. Throws TableFileError when it cannot be written, with the job taken out again: the queue in
// memory is the queue on disk.
void addprintjob(const QString& kind, const QString& text, bool once);
// Writes the queue. Throws TableFileError.
void saveprintjobs();

// The main window's Print menu, after its question (ui/queueselected.h): an Avery job, once, for the
// buyer of each record `rows` of the shown folder has an address for in the address book, and an
// invoice job, once, for each one's invoice number. What the seller must hear when the queue could
// not be written is answered ("Error Print Avery Selected", "Error Print Invoice Selected").
[[nodiscard]] std::optional<Failure> queueAveryJobs(const std::vector<int>& rows);
[[nodiscard]] std::optional<Failure> queueInvoiceJobs(const std::vector<int>& rows);

} // namespace bm
