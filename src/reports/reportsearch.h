#pragma once

#include "reports/reportmatch.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bm {

// The data files a report search visits, in the folder tree's order: every status folder's file
// (statuses sharing one file counted once) and every archive month of the years from the year before
// From to the year after To (the year taken from the year node's caption).
QStringList reportsearchfiles(const ReportPeriod& period);

// What the search run asks of the window that runs it, as callbacks the window fills: the run calls
// each one and knows nothing of the window.
struct ReportSearchSink {
    // The criterion as the window shows it now: a change made during the run applies to the records
    // tested after it.
    std::function<ReportCriterion()> criterion;
    // The records searched so far (counted only when their date and quantity can be read).
    std::function<void(long long itemsSearched)> counted;
    // Lets the event loop run; answers true when the seller asked the run to stop.
    std::function<bool()> yieldAndCheckStop;
    // One matching record as a result row: the UTF-8 text of each result column, valid during the
    // call.
    std::function<void(const std::vector<QByteArrayView>& resultRow)> matched;
    // A file that could not be read: the seller is told, naming it, and the run goes on.
    std::function<void(const QString& path, const QString& why)> unreadable;
};

enum class DateBasis { AuctionEnd, StatusDate };

struct ReportSearchOutcome {
    long long itemsSearched = 0;
    bool stopped = false;
};

// How many counted records pass between two yields.
inline constexpr int kReportYieldEvery = 256;

// The search over the files (reportsearchfiles): each file read whole as bytes and only the cells a
// record is tested on read from them; a record whose "Qty" is 7 or more characters or whose date
// cell is no date is passed over uncounted. Nothing is written.
ReportSearchOutcome runreportsearch(const QStringList& files, DateBasis basis, const ReportPeriod& period,
                                    const ReportSearchSink& sink);

} // namespace bm
