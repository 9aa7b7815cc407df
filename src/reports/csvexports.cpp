/*
 * Turns selected grid records into two comma-separated files, one with fixed columns and one with
 * columns the seller lists in a layout file. Both take their rows through selectedrecords, build
 * the whole text in memory and only then replace the file, so a failure on the way leaves the
 * earlier export in place. The fixed export copies cells and reports in the status line. The
 * custom one also looks up each buyer's address, splits it into lines, and derives names, city,
 * state and country from their number and commas; it hands its outcome back to the caller instead
 * of showing it.
 */
#include "reports/csvexports.h"

#include "archive/archiveview.h"
#include "buyers/buyerfiles.h"
#include "core/busyscope.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/addresslines.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "reports/fieldlayout.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace bm {

namespace csvexports_detail {

// The rows of a selection that hold records (the key row is never one).
std::vector<int> selectedrecords(const Grid& grid)
{
    std::vector<int> rows;
    for (int row : grid.selectedRowsTopDown()) {
        // Row 0 holds the keys. The top-down order is kept, so the file lists records as the grid
        // shows them.
        if (row >= 1)
            rows.push_back(row);
    }
    return rows;
}

// The text before and after the first `separator`, each trimmed of its blanks; nothing without one.
std::optional<std::pair<QString, QString>> cutat(const QString& text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    // Only a missing separator gives nothing; one at the very end gives an empty second part.
    // "Springfield, IL 62701" cut at the comma gives "Springfield" and "IL 62701".
    if (at < 0)
        return std::nullopt;
    return std::make_pair(trimBlanks(text.left(at)), trimBlanks(text.mid(at + 1)));
}

// What the address names derive from the split lines: the line count N, the city line C, the last
// line K (none for three lines) and the rest R of the city line after its comma.
struct AddressShape {
    int count = 3;
    QString cityline;
    QString lastline;
    std::optional<std::pair<QString, QString>> city;   // before and after the city line's comma
};

AddressShape shapeof(const AddressLines& address)
{
    const auto line = [&address](int n) -> const QString& { return address.line[static_cast<size_t>(n - 1)]; };
    AddressShape shape;
    shape.count = line(4).isEmpty() ? 3 : line(5).isEmpty() ? 4 : line(6).isEmpty() ? 5 : 6;
    shape.cityline = line(6);
    for (int n : {3, 4, 5}) {
        // The first match wins; without the break a comma in a later line would take its place.
        if (line(n).contains(QLatin1Char(','))) {
            shape.cityline = line(n);
            break;
        }
    }
    if (shape.count > 3)
        shape.lastline = line(shape.count);
    // Stays empty when the city line has no comma, and then City, State and ZIPCODE all come out
    // empty.
    shape.city = cutat(shape.cityline, QLatin1Char(','));
    return shape;
}

QString buyersphone(const QString& notes)
{
    static const QString marker = QStringLiteral("PHONE:");
    const qsizetype at = notes.toUpper().indexOf(marker);
    if (at < 0)
        return QString();
    QString rest = notes.mid(at + marker.size());
    // The number ends with its line: notes of "Phone: 555-0100", a line break and "Gift" give
    // "555-0100". Without a line break the rest of the notes is taken.
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (end >= 0)
        rest.truncate(end);
    return trimBlanks(rest);
}

void writefile(const QString& path, const QString& text)
{
    writeFileAtomically(path, text.toUtf8());
}

} // namespace csvexports_detail

namespace ced = csvexports_detail;

QString datacsvpath()
{
    return g().apppath + QStringLiteral("/data.csv");
}

QString customcsvpath()
{
    return g().apppath + QStringLiteral("/Config/CustomCSV.cfg");
}

QString customcsvfilepath()
{
    return g().apppath + QStringLiteral("/custom.csv");
}

const QStringList& datacsvcolumns()
{
    static const QStringList columns{
        "Invoice #",    "Item #",       "Description",  "Auction End",  "Qty",          "SubTotal",   "Shipping",
        "Packing Charge", "Insurance",  "Sales Tax",    "Other Charge", "Total Charges", "Amount Paid", "Amount Due",
        "Paid Via",     "Ship Via",     "eBay Fees",    "Misc Fees",    "Commission",   "Item Cost",  "Profit",
        "UserID",       "Email",        "Status",       "Status Date"};
    return columns;
}

QString datacsvtext(const Grid& grid, const std::vector<int>& rows)
{
    // The columns are looked up once for all rows. A key the grid lacks keeps its negative index
    // in the list, so the later values stay under their own headers.
    std::vector<int> cols;
    for (const QString& key : datacsvcolumns())
        cols.push_back(grid.ColIndex(key));
    QString text = quotedCommaLine(datacsvcolumns());
    QStringList values;
    for (int row : rows) {
        values.clear();
        for (int col : cols)
            values << (col >= 0 ? grid.TextMatrix(row, col) : QString());
        text += quotedCommaLine(values);
    }
    return text;
}

void writedatacsv()
{
    Grid* shown = shownarchivegrid();
    const Grid& grid = shown ? *shown : fromgrid();
    const std::vector<int> rows = ced::selectedrecords(grid);
    StatusLineModel& status = windowstate().status;
    // With nothing selected the file is emptied, so records of an earlier export cannot be taken
    // for this one. The status line changes only if that fails.
    if (rows.empty()) {
        try {
            ced::writefile(datacsvpath(), QString());
        } catch (const TableFileError&) {
            status.setText(QStringLiteral("Error Writing CSV File!"));
        }
        return;
    }
    BusyScope scope;
    status.setText(QStringLiteral("Writing CSV File..."));
    try {
        ced::writefile(datacsvpath(), datacsvtext(grid, rows));
        scope.setExitStatusText(QStringLiteral("Done"));
    } catch (const TableFileError&) {
        scope.setExitStatusText(QStringLiteral("Error Writing CSV File!"));
    }
}

std::optional<QStringList> readcustomlayout()
{
    const std::optional<QStringList> lines = readfieldlayout(customcsvpath());
    if (!lines)
        return std::nullopt;
    QStringList layout;
    for (const QString& line : *lines) {
        const QString name = trimBlanks(line);
        if (name.isEmpty())
            continue;
        layout << name;
        // Counted after the blank lines are dropped, so they use up none of the places.
        if (layout.size() == kMostCustomColumns)
            break;
    }
    return layout;
}

QString getcsvfieldvalue(const QString& name, const AddressLines& address, const QString& notes)
{
    const ced::AddressShape shape = ced::shapeof(address);
    const QString& name1 = address.line[0];
    // True when the address has exactly `count` lines and line n holds no comma, that is, does not
    // look like a city line.
    const auto lineis = [&address, &shape](int n, int count) {
        const QString& line = address.line[static_cast<size_t>(n - 1)];
        return shape.count == count && !line.contains(QLatin1Char(','));
    };
    const std::optional<std::pair<QString, QString>> statezip =
        shape.city ? ced::cutat(shape.city->second, QLatin1Char(' ')) : std::nullopt;
    if (name == QLatin1String("Country"))
        return shape.lastline.contains(QLatin1Char(',')) ? QString() : shape.lastline.toUpper();
    if (name == QLatin1String("Buyer's Phone"))
        return ced::buyersphone(notes);
    if (name == QLatin1String("Full Name"))
        return name1;
    if (name == QLatin1String("First Name")) {
        const auto parts = ced::cutat(name1, QLatin1Char(' '));
        return parts ? parts->first : QString();
    }
    if (name == QLatin1String("Last Name")) {
        const auto parts = ced::cutat(name1, QLatin1Char(' '));
        // A name of a single word counts as the last name, and First Name is then empty.
        return parts ? parts->second : name1;
    }
    if (name == QLatin1String("Street Address 1"))
        return address.line[1];
    if (name == QLatin1String("Street Address 2"))
        return lineis(3, 4) ? address.line[2] : lineis(4, 5) ? address.line[3] : QString();
    if (name == QLatin1String("Today's Date"))
        return clock().today().toString(QStringLiteral("MM/dd/yyyy"));
    if (name == QLatin1String("City"))
        return shape.city ? shape.city->first : QString();
    if (name == QLatin1String("State"))
        return statezip ? statezip->first : QString();
    if (name == QLatin1String("ZIPCODE"))
        return statezip ? statezip->second : QString();
    if (name == QLatin1String("Your Email"))
        return settings().selleremail;
    if (name == QLatin1String("Your Phone"))
        return settings().sellerphone;
    return QString();
}

QStringList customcsvvalues(const QStringList& layout, const Grid& grid, int row, const AddressLines& address)
{
    const int notesCol = grid.ColIndex(u"Item Notes");
    const QString notes = notesCol >= 0 ? grid.TextMatrix(row, notesCol) : QString();
    QStringList values;
    for (const QString& name : layout) {
        // A grid column comes first: a layout name reaches getcsvfieldvalue only when the grid has
        // no column of that key.
        const int col = grid.ColIndex(name);
        if (col < 0) {
            values << getcsvfieldvalue(name, address, notes);
            continue;
        }
        const QString cell = grid.TextMatrix(row, col);
        std::optional<QDateTime> when;
        if (name == QLatin1String("Auction End") || name == QLatin1String("Status Date"))
            when = parseDateTimeText(cell);
        // Text that does not parse as a date is written as it stands, so nothing in the cell is
        // lost.
        values << (when ? when->date().toString(QStringLiteral("MM/dd/yyyy")) : cell);
    }
    return values;
}

CustomCsvRun writecustomcsv(const CustomCsvConfirm& confirm)
{
    CustomCsvRun run;
    // Sets the message and answers the run in one step; the ending stays Ran, since NoLayout is
    // set in one place only.
    const auto told = [&run](Failure failure) {
        run.told = std::move(failure);
        return run;
    };
    // A hidden record grid or an empty selection ends the run with nothing told and nothing asked.
    if (!windowstate().workarea.shows(WorkAreaGrid::Folder))
        return run;
    const Grid& grid = fromgrid();
    const std::vector<int> rows = ced::selectedrecords(grid);
    if (rows.empty())
        return run;
    // Tested before the question, so the seller is not asked to confirm an export that has no
    // layout.
    if (!QFile::exists(customcsvpath())) {
        run.ending = CustomCsvRun::Ending::NoLayout;
        return run;
    }
    if (!confirm())
        return run;
    std::optional<QStringList> layout;
    try {
        layout = readcustomlayout();
    } catch (const FieldLayoutError& e) {
        return told(Failure::inMessageBox(e.message(), QStringLiteral("Custom Layout Not Read")));
    }
    if (!layout) {
        // Gone since the question: there is nothing to write by.
        return told(Failure::inMessageBox(QStringLiteral("Custom CSV Layout Not Defined"),
                                          QStringLiteral("Custom Layout Not Found")));
    }
    QString text;
    {
        BusyScope scope;
        windowstate().status.setText(QStringLiteral("Writing custom.csv..."));
        // A layout of no names writes no line at all, not even an empty one per record.
        if (!layout->isEmpty()) {
            if (settings().csvheader == 1)
                text += quotedCommaLine(*layout);
            const int userCol = grid.ColIndex(u"UserID");
            // One look-up per buyer and export: several records with the same user ID share the
            // address kept here.
            QHash<QString, AddressLines> addresses;
            for (int row : rows) {
                const QString userid = trimBlanks(userCol >= 0 ? grid.TextMatrix(row, userCol) : QString());
                if (!userid.isEmpty() && !addresses.contains(userid)) {
                    const BuyerLookup<AddressRecord> found = searchaddress(userid);
                    // A buyer file that could not be read was told; an address left empty would
                    // look like a buyer without one.
                    if (found.found == BuyerFound::Unknown)
                        return run;
                    // Kept for every other result of the look-up too, so a buyer without an
                    // address is not searched again for the next record.
                    addresses.insert(userid, splitaddress(fieldvalue(found.record.address)));
                }
                // A record without a user ID was never looked up; value() then gives a default
                // AddressLines for it.
                text += quotedCommaLine(customcsvvalues(*layout, grid, row, addresses.value(userid)));
            }
        }
        try {
            ced::writefile(customcsvfilepath(), text);
        } catch (const TableFileError& e) {
            return told(Failure::inMessageBox(e.message(), QStringLiteral("Error Writing custom.csv")));
        }
    }
    // Reached only after the write went through; each failure above has already returned.
    return told(Failure::inMessageBox(QStringLiteral("Done!"), QStringLiteral("CSV File Written"), MsgIcon::Information));
}

} // namespace bm
