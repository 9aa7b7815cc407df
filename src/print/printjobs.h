#pragma once

#include "platform/grid.h"

#include <QString>

namespace bm {

// The print queue: Avery labels and Priority Mail labels for buyers (by user ID) and invoices (by
// number) collected to print later in one run per kind. One job a row of `jobsgrid`, its text in the
// column of its kind ("Avery", "Priority", "Invoice"), rows in the order added; the whole grid is
// \Data\printjobs.dat, written after every change, so the queue survives a restart or a crash
// whole: an interrupted write leaves the file as it was, and a job is in the file once or not at all.

Grid& jobsgrid();
QString printjobspath();

// At start-up: the three keyed columns and the jobs of printjobs.dat (none without the file). A file
// that is no queue is kept aside and told ("Error Loading Print Jobs"), the queue starting empty.
void loadprintjobs();
// Adds a job of `kind` for `text` as passed (no trimming), asking first unless `quiet`; a quiet
// duplicate of its kind adds nothing. The file is written either way. Throws TableFileError when it
// cannot be written, with the job taken out again: the queue in memory is the queue on disk.
void addprintjob(const QString& kind, const QString& text, bool quiet);
// Writes the queue. Throws TableFileError.
void saveprintjobs();

// The main window's Print menu: a quiet Avery job for the buyer of each selected record that has an
// address in the address book, and an invoice job for each selected record's invoice number.
void queueselectedavery();
void queueselectedinvoices();

} // namespace bm
