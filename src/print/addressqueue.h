#pragma once

#include "platform/grid.h"

#include <QString>

namespace bm {

// The address-book queue: buyers whose addresses go to \addressbook.csv at the next export, one a
// row of `addressbookgrid` (keys "UserID", "Invoice #", "Ship Via", "Email", "Description"), the
// whole grid \Data\_csvaddress.dat, written after every change. The address itself is read from the
// address book when the queue is written out.

Grid& addressbookgrid();
// The queue's file is csvaddressqueuepath() (buyers/addressexport.h), which writes the queue out.

// At start-up: the five keyed columns and the buyers of the file (none without a readable file).
void loadcsvaddressqueue();
// Writes the queue; a failed write leaves the old file (no error comes out).
void savecsvaddressqueue();
// Adds the buyer unless the queue holds the user ID already (whole cell, letter case counts), and
// saves; a save the disk refuses throws TableFileError with the buyer left out of the queue.
void queuebuyeraddress(const QString& userid, const QString& invoicenumber, const QString& shipvia,
                       const QString& email, const QString& description);
// The number of queued buyers.
int queuedaddresses();

} // namespace bm
