#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace bm {

class Grid;
struct AddressLines;

// The two record exports of the main window, each a comma-separated file in the application folder
// with every value in double quotes (inner quotes doubled, nothing else changed), lines ended by
// CR LF, written atomically: a file that cannot be written leaves the old one whole.

QString datacsvpath();   // apppath + /data.csv
QString customcsvfilepath(); // apppath + /custom.csv

// data.csv's 25 columns, found by key in the grid (never by place: the archive orders them its own way).
const QStringList& datacsvcolumns();
// The file's text: the header (the keys) and one line per row, a column the grid lacks empty.
QString datacsvtext(const Grid& grid, const std::vector<int>& rows);

// "Write Selected Items to data.csv": the selected records of the grid in view (the archive month
// while it is shown, else the record grid, shown or not) replace data.csv; no selection gives an
// empty file. Told only in the status line: "Writing CSV File...", then "Done" or "Error Writing CSV
// File!".
void writedatacsv();

// custom.csv's layout from CustomCSV.cfg: each line trimmed of its blanks, blank lines skipped, the
// first kMostCustomColumns kept. Nothing when there is no file; throws FieldLayoutError naming the
// file when it cannot be read.
inline constexpr int kMostCustomColumns = 50;
// \Config\CustomCSV.cfg: the columns of custom.csv, one field name per line.
QString customcsvpath();
std::optional<QStringList> readcustomlayout();

// A layout name that is no column of the record grid: a piece of the buyer's address (already split
// into lines), the buyer's phone from the record's notes, today's date, the seller's own e-mail
// address or phone, or "" ("<BLANK>", and every name it does not know).
QString getcsvfieldvalue(const QString& name, const AddressLines& address, const QString& notes);
// A record's values in the layout's order: a column key gives the cell ("Auction End" and "Status
// Date" as mm/dd/yyyy when they read as a date), any other name getcsvfieldvalue.
QStringList customcsvvalues(const QStringList& layout, const Grid& grid, int row, const AddressLines& address);

// How writecustomcsv ended: NoLayout when there is no CustomCSV.cfg and nothing was asked or written,
// so that the caller offers the layout window; and what the seller must be told: "Done!" only when
// the file was written, else why it was not.
struct CustomCsvRun {
    enum class Ending { Ran, NoLayout };
    Ending ending = Ending::Ran;
    std::optional<Failure> told;
};

// The question before anything is written ("Write custom.csv file to Brindlemark folder ?"), asked
// only when there is something to write and a layout to write it by: true to write.
using CustomCsvConfirm = std::function<bool()>;

// "Write Selected Items to custom.csv" as its command (reports/ui/customcsvform.h) runs it: the
// selected records of the shown record grid in the seller's layout, after a yes from `confirm`.
CustomCsvRun writecustomcsv(const CustomCsvConfirm& confirm);

} // namespace bm
