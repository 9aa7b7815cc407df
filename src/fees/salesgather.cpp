/*
 * Collects one month's sale records from the record files into the sales grid. gathersales asks
 * salessources which files the basis and period call for, loads them one after another, and lets
 * readsource pick the rows of the month and append them, in packed form, to one shared line list.
 * The grid is replaced once, after the last file, and its old row 0 becomes the first line, so
 * initializesalesgrid has to run on the grid beforehand. The smaller functions keep the default
 * basis in a settings file and export the filled grid as text.
 */
#include "fees/salesgather.h"

#include "archive/archivegrid.h"
#include "archive/archivetree.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "fees/reportperiod.h"
#include "fees/salesgrid.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace bm {

namespace salesgather_detail {

// Folder key of the first file the cash basis reads; the other is the month's archive file.
const QString kCompletedKey = QStringLiteral("ST-Completed");

// Where each column the gathering reads stands in one source file (-1: the file lacks it).
struct SourceColumns {
    // Entry i belongs to salesgridkeys()[i]. The braces start the entries at 0, which is a real
    // column, so the -1 for a missing key comes only from columnsof filling each entry.
    std::array<int, kSalesGridCols> sales{};
    int date = -1;
    int endStatus = -1;
};

// Finds columns by the names in the file's key row, so source files may order their columns
// differently or lack some. Names are unescaped before they are compared, and of two equal names
// the first wins.
SourceColumns columnsof(const RowBytes& keyRow, int cols, QStringView dateKey)
{
    std::vector<tableline::CellSpan> cells;
    tableline::cellsOf(keyRow, cols, cells);
    QStringList keys;
    for (const tableline::CellSpan& cell : cells)
        keys.append(QString::fromUtf8(tableline::unescaped(cell)));
    SourceColumns at;
    for (size_t i = 0; i < salesgridkeys().size(); ++i)
        at.sales[i] = static_cast<int>(keys.indexOf(salesgridkeys()[i].toString()));
    at.date = static_cast<int>(keys.indexOf(dateKey.toString()));
    at.endStatus = static_cast<int>(keys.indexOf(col::ES.toString()));
    return at;
}

// The decoded text of one cell. A column of -1, or a row with fewer cells than the key row, gives
// empty text instead of reading past the end.
QString celltext(const std::vector<tableline::CellSpan>& cells, int col)
{
    // The sign is tested before the cast below, because -1 turned into size_t would become a huge
    // index.
    if (col < 0 || col >= static_cast<int>(cells.size()))
        return {};
    const tableline::CellSpan& cell = cells[static_cast<size_t>(col)];
    if (!cell.escaped)
        return QString::fromUtf8(cell.begin, cell.size);
    return QString::fromUtf8(tableline::unescaped(cell));
}

// The sales-grid line of one record: its cells as the file writes them, the money of a record that
// did not sell replaced.
RowBytes salesline(const std::vector<tableline::CellSpan>& cells, const SourceColumns& at, QByteArray& buffer)
{
    // A sale is an end status of "3" as written, as the status summary counts one.
    const bool sold = celltext(cells, at.endStatus) == QLatin1String("3");
    // The caller passes the same buffer for each record of a file, so the previous record's bytes
    // have to go first.
    buffer.clear();
    for (size_t i = 0; i < salesgridkeys().size(); ++i) {
        // The tab is written before the cell is decided, so a cell left empty still takes its
        // place. Each line therefore has 22 tabs for 23 columns, and later cells never shift left.
        if (i > 0)
            buffer.append('\t');
        const QStringView key = salesgridkeys()[i];
        if (!sold && issalesmoneycolumn(key)) {
            buffer.append(".00");
            continue;
        }
        // Nothing follows the tab already written, which leaves the cost cell empty rather than
        // ".00".
        if (!sold && issalescostcolumn(key))
            continue;
        const int col = at.sales[i];
        if (col >= 0 && col < static_cast<int>(cells.size()))
            buffer.append(cells[static_cast<size_t>(col)].written());
    }
    // The next record clears and refills the buffer, so the line needs bytes of its own.
    return RowBytes::copyOf(buffer);
}

// Reads exactly `count` digits, which the caller must know to be in bounds. "05" gives 0, then 0 *
// 10 + 5 = 5. A sign, blank or other non-digit gives -1, which no run of digits can produce.
int digitsat(const char* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// The date of a date cell as the program writes it, "mmm-dd-yyyy" with or without " hh:mm:ss",
// read from its bytes: the cells of every record are read, and a text made for each would cost
// more than the rest of the gathering. Empty for anything else, which the text reader then reads.
std::optional<QDate> writtendate(QByteArrayView cell)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    // "Mar-05-2005" has 11 bytes and " 14:30:00" adds 9, making 20. With the length settled here,
    // the fixed offsets used below stay inside the cell.
    const qsizetype size = cell.size();
    if (size != 11 && size != 20)
        return std::nullopt;
    const char* p = cell.data();
    if (p[3] != '-' || p[6] != '-')
        return std::nullopt;
    int month = 0;
    for (int m = 0; m < 12 && month == 0; ++m) {
        bool same = true;
        // Setting bit 0x20 turns an ASCII capital into its small letter, so "Mar", "MAR" and "mar"
        // all match entry 2 and give month 3.
        for (int i = 0; i < 3; ++i)
            same = same && (p[i] | 0x20) == kMonths[m][i];
        if (same)
            month = m + 1;
    }
    const int day = digitsat(p + 4, 2);
    const int year = digitsat(p + 7, 4);
    if (month == 0 || day < 0 || year < 0)
        return std::nullopt;
    // The time is checked but not kept. A cell whose time is malformed is refused as a whole and
    // goes to the text reader.
    if (size == 20) {
        const int hour = digitsat(p + 12, 2);
        const int minute = digitsat(p + 15, 2);
        const int second = digitsat(p + 18, 2);
        if (p[11] != ' ' || p[14] != ':' || p[17] != ':' || hour < 0 || hour > 23 || minute < 0 || minute > 59
            || second < 0 || second > 59)
            return std::nullopt;
    }
    // The digits alone may still name a day that does not exist, such as Feb-30, or day 00.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Both ends belong to the month.
struct Month {
    QDate first;
    QDate last;
};

// Reads one file's records of the month into `lines`; cash: in ascending date order.
void readsource(const TableData& data, SalesBasis basis, const Month& month, std::vector<RowBytes>& lines,
                int& skipped)
{
    // Row 0 is the key row, so a file with fewer than two rows has no records.
    if (data.rows < 2 || data.packedRows.empty())
        return;
    // The basis changes only which column is compared with the month; the cells copied into the
    // grid are the same for both.
    const QStringView dateKey = basis == SalesBasis::Cash ? col::StatusDate : col::AuctionEnd;
    const SourceColumns at = columnsof(data.packedRows[0], data.cols, dateKey);
    std::vector<tableline::CellSpan> cells;
    QByteArray buffer;
    struct Match {
        qint64 day;
        RowBytes line;
    };
    std::vector<Match> matches;
    for (int r = 1; r < data.rows && r < static_cast<int>(data.packedRows.size()); ++r) {
        tableline::cellsOf(data.packedRows[static_cast<size_t>(r)], data.cols, cells);
        std::optional<QDate> date;
        // The byte reader takes the cell as written, so an escaped cell is left to the text path
        // below, as is a date in some other form.
        if (at.date >= 0 && at.date < static_cast<int>(cells.size()) && !cells[static_cast<size_t>(at.date)].escaped)
            date = writtendate(cells[static_cast<size_t>(at.date)].written());
        if (!date)
            date = parseDateText(celltext(cells, at.date));
        // Counted before the month test, so `skipped` covers undated records of the whole file,
        // not just those of the period.
        if (!date || !date->isValid()) {
            ++skipped;
            continue;
        }
        // A readable date outside the month is passed over without being counted. The line is
        // built only after this test, so other months' records cost no copying.
        if (*date < month.first || *date > month.last)
            continue;
        matches.push_back({date->toJulianDay(), salesline(cells, at, buffer)});
    }
    // The sort covers this file's matches alone; files are not merged by date. Being stable, it
    // keeps records of one day in file order: days 7, 3, 7 become 3, 7, 7 with the two sevenths in
    // their former order.
    if (basis == SalesBasis::Cash)
        std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.day < b.day; });
    for (Match& m : matches)
        lines.push_back(std::move(m.line));
}

// A name that stays inside its folder: no separator, not "." or "..".
bool plainname(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace salesgather_detail

namespace sgr = salesgather_detail;

// Any unknown text, including an empty one, falls to cash, so the line getdefaultaccounting
// returns can be passed in unchecked.
SalesBasis basisofchoice(const QString& choice)
{
    return choice == kAccrualBasis ? SalesBasis::Accrual : SalesBasis::Cash;
}

QString choiceofbasis(SalesBasis basis)
{
    return basis == SalesBasis::Accrual ? kAccrualBasis : kCashBasis;
}

QString defaultaccountingpath()
{
    return g().apppath + QStringLiteral("/Config/defaultaccounting.cfg");
}

// The line is returned as it stands, without comparing it with the two known choices. An empty
// file therefore gives empty text, not kCashBasis.
QString getdefaultaccounting()
{
    const QString path = defaultaccountingpath();
    if (!QFileInfo(path).isFile())
        return kCashBasis;
    try {
        const QString text = QString::fromUtf8(readWholeFile(path));
        // setdefaultaccounting ends its line with "\r\n"; a "\r" left on would keep the text from
        // equalling kAccrualBasis.
        const QString first = text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
        return first;
    } catch (const TableFileError&) {
        return kCashBasis;
    }
}

void setdefaultaccounting(const QString& choice)
{
    writeFileAtomically(defaultaccountingpath(), choice.toUtf8() + "\r\n");
}

bool saveshownfolder()
{
    // The tests run left to right and stop at the first that holds, so the save is reached only
    // for a shown folder whose grid was loaded whole.
    return g().currentfolderkey.isEmpty() || !gridloadedwhole(fromgrid()) || saveFolderIfChanged(g().currentfolderkey);
}

// For "March_2005" this looks for "Mar_Archive.dat" under 2005. An invalid period and a file that
// does not exist both give empty text.
QString getarchivefspec(const QString& period)
{
    const QDate first = firstdayofperiod(period);
    if (!first.isValid())
        return {};
    const QString path = archivemonthpath(QString::number(first.year()),
                                          englishMonthAbbrev(first.month()) + QStringLiteral("_Archive.dat"));
    return QFileInfo(path).isFile() ? path : QString();
}

std::vector<SalesSource> salessources(SalesBasis basis, const QString& period)
{
    std::vector<SalesSource> sources;
    const auto add = [&sources](const QString& path, bool archive) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return;
        const SalesSource source{path, archive};
        // Sources are equal when both path and archive flag match. Without this test, a file
        // shared by two folder keys would put its sales in the grid twice.
        if (std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    };
    const QDate first = firstdayofperiod(period);
    if (!first.isValid())
        return sources;
    if (basis == SalesBasis::Cash) {
        add(folderfilepath(sgr::kCompletedKey), false);
        add(getarchivefspec(period), true);
        return sources;
    }
    for (const QString& key : windowstate().tree.keysInOrder()) {
        switch (nodekind(key)) {
        case NodeKind::StatusFolder:
            add(folderfilepath(key), false);
            break;
        case NodeKind::ArchiveMonth: {
            const QString year = archiveyearofkey(key);
            const QString file = archivefileofkey(key);
            bool isYear = year.size() == 4;
            const int y = year.toInt(&isYear);
            // For March 2005 this admits the archive months of 2005 and 2006, those before March
            // included; readsource's date test then picks the records. plainname has to pass
            // before the name is joined into a path.
            if (!isYear || y < first.year() || y > first.year() + 1 || !sgr::plainname(file)
                || !file.contains(QLatin1String("Archive.dat")))
                break;
            add(archivemonthpath(year, file), true);
            break;
        }
        default:
            break;
        }
    }
    return sources;
}

SalesGathering gathersales(Grid& salesgrid, SalesBasis basis, const QString& period,
                           const std::function<void(const QString& path, const QString& why)>& unreadable)
{
    SalesGathering result;
    std::vector<RowBytes> lines;
    // The key row goes in first because replaceAll swaps out all rows, headings included.
    lines.push_back(salesgrid.packedRow(0));
    // An invalid period reads no file and leaves the grid with its key row alone.
    const QDate first = firstdayofperiod(period);
    if (first.isValid()) {
        // One month on and one day back gives the last day for any month length: 1 February 2005
        // goes to 1 March, then to 28 February.
        const sgr::Month month{first, first.addMonths(1).addDays(-1)};
        for (const SalesSource& source : salessources(basis, period)) {
            // The try stands inside the loop so that one unreadable file does not end the
            // gathering. Any other exception leaves before replaceAll, with the grid as it was.
            try {
                const TableData data = loadfolderforreport(source.path);
                sgr::readsource(data, basis, month, lines, result.skipped);
            } catch (const TableFileError& e) {
                unreadable(source.path, e.message());
            }
        }
    }
    // Counted without the key row, and before the lines are moved into the grid.
    result.found = static_cast<int>(lines.size()) - 1;
    salesgrid.replaceAll(static_cast<int>(lines.size()), kSalesGridCols, std::move(lines));
    return result;
}

QString rawsalespath(const QString& period)
{
    return g().apppath + QStringLiteral("/Reports/") + safefilename(period) + QStringLiteral("_Sales.txt");
}

void saverawsales(const Grid& salesgrid, const QString& period)
{
    writeFileAtomically(rawsalespath(period), serializeCommaText(salesgrid));
}

} // namespace bm
