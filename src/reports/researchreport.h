#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bm {

class Grid;

// The ship-to block of a row's "Item Notes": "Shipping Address:", CR LF and everything after the
// first "SHIP TO:" (any letter case), its line break and surrounding blanks dropped; "" without one.
QString shiptoblock(const QString& notes);
// The ship-to block of the "Item Notes" of row `row` of `grid` (the record grid's or the report
// tool's); "" when the grid has no such column.
QString researchshipto(const Grid& grid, int row);

// Which page is written: the report tool's (its results, with the criterion as title, "Auction End"
// as the date alone, notes filtered when \Config\filternotes.cfg exists, and a CSV file) or the main
// window's selected records (no title, "Auction End" with its time, notes as they are, "Packing"
// reading "Packing Charge", no CSV file).
enum class ResearchKind { ReportTool, SelectedRecords };

struct ResearchInput {
    ResearchKind kind = ResearchKind::ReportTool;
    const Grid* grid = nullptr;     // the rows' grid, columns found by key
    std::vector<int> rows;          // in the order of the grid's selection
    QStringList fields;             // the report's columns in order
    bool truncateEmails = false;
    int fontSize = 2;
    QString title;                  // as the seller's texts make it: escaped where it is written
    bool filterNotes = false;
    // The buyer's stored address (lines joined by CR LF), "" when there is none.
    std::function<QString(const QString& userid)> storedAddress;
};

struct ResearchOutput {
    QByteArray page;                    // the HTML page, UTF-8, every line ended by CR LF
    std::vector<QStringList> csvRows;   // the field names, then one row per data row
};

// The report tool's title: "Items where " + field + the comparison's words + the value in quotes.
QString researchtitle(const QString& field, const QString& value, int comparisonIndex);

ResearchOutput buildresearchreport(const ResearchInput& input);

// Where the report files go: \Reports\Research_Report.htm and .csv.
QString researchpagepath();
QString researchcsvpath();

// Writes the page (and, when `csv` is given, the CSV file as RFC 4180 text) atomically; a file that
// cannot be written is answered in `told`, naming it, for the window to show, and a page that
// cannot be written ends it (its CSV file is not tried). Answers whether the page was written:
// only a page written now is opened.
bool writeresearchfiles(const ResearchOutput& output, bool withCsv, std::vector<Failure>& told);

// Any report's page (UTF-8 with a byte-order mark) and, when rows are given, its CSV file (RFC 4180,
// one row a line), each written atomically over the older one (one that cannot be read too); a file
// that cannot be written is answered in `told`, naming it.
// The CSV file is written only after its page: a disk that refused the page is told once, and the
// page and CSV file left from before stay those of one report. Answers whether the page was written now.
bool writereportfiles(const QString& pagepath, const QByteArray& page, const QString& csvpath,
                      const std::vector<QStringList>* csvRows, std::vector<Failure>& told);

} // namespace bm
