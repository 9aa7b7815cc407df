#pragma once

#include "core/failure.h"
#include "platform/textvalues.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace bm {

class Grid;

// Monthly archiving: the "Completed" records whose "Status Date" lies on or before a cut-off date
// leave the record store for the month file of their own year and month.

// The title of every failure of archiving.
inline constexpr const char* kArchivingErrorTitle = "Error Archiving Data. You may want to Restore Backup";

// The age dialog's number: the one its text starts with (blanks before it skipped), 0 when it
// starts with none.
DecimalNumber archiveagenumber(const QString& text);
// Whether the dialog takes the text: its number is 30 or more.
bool archiveageaccepted(const QString& text);
// The age in days: the number rounded to a whole one (a half to the even neighbour); empty when
// it does not fit 16 bits.
std::optional<int> archiveage(const QString& text);

// The date of a record's "Status Date" as archiving reads it: exactly "mmm-dd-yyyy" with an English
// month (blanks around it allowed, letter case of the month ignored) and a real calendar day. Any
// other text (a time after it, a one-digit day, a day that does not exist, another language's
// month) is no date, and the record stays in "Completed".
std::optional<QDate> archivestatusdate(QStringView text);
// The month file of a date: \Archive\<yyyy>\<Mmm>_Archive.dat, the month as the date format writes
// it whatever the letter case its text had.
QString archivemonthfilepath(const QDate& date);

// What one archiving did: the month files it wrote, in the order their records were taken.
struct ArchiveRun {
    int archived = 0;
    QStringList monthFiles;
};

// Archives the records of `records` (the "Completed" folder, loaded whole from `completedPath`):
// appends every record dated on or before `cutoff` to its month file, newest "Status Date" first
// (a record already there by its key replaces its row), removes them from `records` in one pass and
// sorts what stays newest first. Every month file and the folder file are written as one store change: all
// of them or none, also after a kill at any moment. Every month file is read first; one that cannot
// be read (or a damaged column layout) stops the run before anything is written. Throws
// TableFileError, ArchiveLayoutError, StoreTransactionError, StoreBusyError or std::runtime_error;
// the records and every file are then as they were.
ArchiveRun archiverecords(Grid& records, const QString& completedPath, const QDate& cutoff);

// The run once the seller confirmed the cut-off date, in the busy state: saves the shown folder,
// archives "Completed" (archiverecords), adds the new months' nodes to the tree and shows
// "Current & Recent". Answers whether it finished and what the seller must be told, in order: a
// damaged folder kept aside on the way, and why it stopped (a folder that could not be saved or
// read, or archiving's own failure in kArchivingErrorTitle, nothing written then).
struct ArchiveOutcome {
    bool finished = false;
    std::vector<Failure> told;
};
ArchiveOutcome archivecompleted(const QDate& cutoff);

} // namespace bm
