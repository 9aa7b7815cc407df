/*
 * Builds a report of chosen grid rows as an HTML table and as matching CSV rows, then writes them
 * to disk. Builder looks up the grid columns once, renders the data rows and adds to the totals as
 * it goes, so the total row can come only after the last data row. Each cell is made in two forms
 * at once, markup for the page and text for the CSV, which keeps both outputs in step. Writing is
 * a separate step that takes the finished output and reports failures through a list instead of
 * throwing them on.
 */
#include "reports/researchreport.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "invoice/htmlinvoice.h"
#include "platform/dialogs.h"
#include "platform/escapes.h"
#include "platform/grid.h"
#include "platform/money.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "reports/reportvalues.h"

#include <optional>

namespace bm {

namespace researchreport_detail {

// Serves both as the line end of the page and as the line break looked for in notes, so changing
// it alters how notes are filtered too.
const QString kCrLf = QStringLiteral("\r\n");

QString mailtoLink(const QString& address, bool forPage)
{
    // The CSV form takes the address as it stands, while the page form must escape it both in the
    // link and in the visible text.
    if (!forPage)
        return QStringLiteral("<a href=\"mailto:") + address + QStringLiteral("\">") + address
               + QStringLiteral("</a>");
    // The address is a part of a link: percent-encoded for the address, then escaped for the attribute.
    const QString href = percentEncoded(address, "@+");
    return QStringLiteral("<a href=\"mailto:") + htmlAttribute(href) + QStringLiteral("\">") + htmlAttribute(address)
           + QStringLiteral("</a>");
}

// The dots come on top of the 15 characters, so a 16-character text becomes 18 long, while one of
// exactly 15 is left alone.
QString cut15(const QString& text)
{
    return text.size() > 15 ? text.left(15) + QStringLiteral("...") : text;
}

// One cell: what the page shows (already markup), what the CSV file holds, and its alignment.
struct Cell {
    // Goes into the page without further escaping, so whoever fills it must escape the grid's text
    // first.
    QString page;
    QString csv;
    bool right = false;
};

// Running totals, one slot per report field in each vector, at the same index as the field; a slot
// stays at its start value when its column is not summed.
struct Totals {
    std::vector<QuantitySum> quantities;
    // Tells a column whose sum is zero, shown as "0", from one to which nothing was added, shown
    // blank.
    std::vector<bool> added;
    std::vector<Cents> money;
};

// Makes one report. The input is held by reference and must outlive the builder, and build is
// meant to run once per builder because the totals are not reset between runs.
class Builder
{
public:
    explicit Builder(const ResearchInput& input)
        : m_in(input)
    {
        const int n = static_cast<int>(input.fields.size());
        m_totals.quantities.resize(static_cast<size_t>(n));
        m_totals.added.assign(static_cast<size_t>(n), false);
        m_totals.money.assign(static_cast<size_t>(n), Cents(0));
        for (const QString& f : input.fields) {
            QString key = f;
            // The record grid keys this column by its longer name, while the report's heading and
            // the money test keep "Packing".
            if (input.kind == ResearchKind::SelectedRecords && f == QLatin1String("Packing"))
                key = QStringLiteral("Packing Charge");
            // A column that is not found, or a missing grid, is kept as a negative index, which
            // later reads as empty text. The push keeps m_columns aligned with the fields.
            m_columns.push_back(input.grid ? input.grid->ColIndex(key) : -1);
        }
        // Looked up apart from the report's fields, because the buyer's address and the quantity
        // total depend on the user even when "UserID" is not a column of the report.
        m_userCol = input.grid ? input.grid->ColIndex(u"UserID") : -1;
    }

    ResearchOutput build()
    {
        ResearchOutput out;
        const QString font = QStringLiteral("<font size=") + QString::number(m_in.fontSize)
                             + QStringLiteral(" face=Tahoma>");
        const QString title = htmlAttribute(m_in.title);
        QString page;
        page += QStringLiteral("<HTML>") + kCrLf;
        page += QStringLiteral("<BODY topmargin=0 leftmargin=0 rightmargin=0>") + kCrLf;
        page += QStringLiteral("<TITLE>") + title + QStringLiteral("</TITLE>") + kCrLf;
        page += QStringLiteral("<TABLE width=100% border=1 cellspacing=0 cellpadding=2>") + kCrLf;
        page += QStringLiteral("<TR>");
        for (const QString& f : m_in.fields)
            page += QStringLiteral("<TD bgcolor=#BBF4A6>") + font + QStringLiteral(" <B>") + htmlAttribute(f)
                    + QStringLiteral("</TD>");
        page += QStringLiteral("</TR>") + kCrLf;
        // The headings become the first CSV row; the total row below goes to the page alone.
        out.csvRows.push_back(m_in.fields);
        for (const int row : m_in.rows) {
            QStringList csv;
            page += QStringLiteral("<TR>");
            for (int i = 0; i < m_in.fields.size(); ++i) {
                // Besides making the cell, this call adds its value to the totals, so it must run
                // exactly once per row and field.
                const Cell cell = dataCell(row, i);
                page += QStringLiteral("<TD") + align(cell.right) + font + cell.page + QStringLiteral("&nbsp</TD>");
                csv.append(cell.csv);
            }
            page += QStringLiteral("</TR>") + kCrLf;
            out.csvRows.push_back(csv);
        }
        page += QStringLiteral("<TR>");
        // Carries the alignment of the total cell to the left; the first column has none and
        // counts as left-aligned.
        bool previousRight = false;
        for (int i = 0; i < m_in.fields.size(); ++i) {
            Cell cell = totalCell(i);
            // The address has no total, so its cell follows its left neighbour: right-aligned
            // after "Qty", left-aligned after "UserID".
            if (m_in.fields[i] == QLatin1String("Buyer's Address"))
                cell.right = previousRight;
            page += QStringLiteral("<TD bgcolor=#BBF4A6 ") + align(cell.right) + font + QStringLiteral("<B>") + cell.page
                    + QStringLiteral("&nbsp</TD>");
            previousRight = cell.right;
        }
        page += QStringLiteral("</TR>") + kCrLf;
        page += QStringLiteral("</TABLE>") + kCrLf;
        page += QStringLiteral("<CENTER><font size=3 face=Tahoma>") + title + QStringLiteral("</CENTER>") + kCrLf;
        page += QStringLiteral("</BODY>") + kCrLf;
        page += QStringLiteral("</HTML>") + kCrLf;
        out.page = page.toUtf8();
        return out;
    }

private:
    static QString align(bool right) { return right ? QStringLiteral(" align=right>") : QStringLiteral(" align=left>"); }

    // A column index of zero or more exists only when there is a grid, so this check also guards
    // the grid pointer.
    QString text(int row, int column) const
    {
        return column >= 0 ? m_in.grid->TextMatrix(row, column) : QString();
    }

    // Chooses the form of a cell by its field name, the first match winning. The special fields
    // come first, then money, and whatever is left is shown as it stands. totalCell must treat the
    // same fields as summed.
    Cell dataCell(int row, int i)
    {
        const QString& field = m_in.fields[i];
        const size_t at = static_cast<size_t>(i);
        const QString userid = text(row, m_userCol);
        if (field == QLatin1String("Buyer's Address")) {
            // Without a user there is no buyer to look up. Past this point the user is not empty,
            // which means the grid exists and can be dereferenced below.
            if (userid.isEmpty())
                return {QStringLiteral("&nbsp"), QString(), false};
            // An address written in the item's notes wins over the stored one, which is asked for
            // only when the notes give none and a callback was supplied.
            QString address = researchshipto(*m_in.grid, row);
            if (address.isEmpty() && m_in.storedAddress)
                address = m_in.storedAddress(userid);
            return {htmlescaped(address), address, false};
        }
        const QString s = text(row, m_columns[at]);
        if (field == QLatin1String("Qty")) {
            // Rows without a user show their quantity but stay out of the total. With quantities 2
            // and 3 where just the first row has a user, the total reads "2".
            if (!userid.isEmpty()) {
                m_totals.quantities[at].add(s);
                m_totals.added[at] = true;
            }
            return {htmlAttribute(s), s, true};
        }
        if (field == QLatin1String("Auction End")) {
            QString shown = s;
            // The report tool keeps what stands before the first blank, so "3/14 10:22" shows as
            // "3/14". Selected records are parsed and written anew, cut to 17 characters; a text
            // that is no date is shown unchanged.
            if (m_in.kind == ResearchKind::ReportTool) {
                const qsizetype blank = s.indexOf(QLatin1Char(' '));
                if (blank >= 0)
                    shown = s.left(blank);
            } else if (const std::optional<QDateTime> when = parseDateTimeText(s)) {
                shown = formatDateTimeText(*when).left(17);
            }
            return {htmlAttribute(shown), shown, false};
        }
        if (field == QLatin1String("UserID")) {
            const QString shown = cut15(s);
            return {htmlAttribute(shown), shown, false};
        }
        if (field == QLatin1String("Email")) {
            // Shortened addresses are plain text, since a cut address would make a broken link.
            // Otherwise both forms are links, in the CSV as well.
            if (m_in.truncateEmails) {
                const QString shown = cut15(s);
                return {htmlAttribute(shown), shown, false};
            }
            return {mailtoLink(s, true), mailtoLink(s, false), false};
        }
        if (field == QLatin1String("Bids")) {
            // The "?" holds no number, so it adds zero, yet it marks the column as added to: a
            // report of rows without bids totals "0". Unlike quantities, bids count whether or not
            // the row has a user.
            const QString shown = s.isEmpty() ? QStringLiteral("?") : s;
            m_totals.quantities[at].add(shown);
            m_totals.added[at] = true;
            return {htmlAttribute(shown), shown, true};
        }
        if (isreportmoneyfield(field)) {
            // A cell without a number becomes ".00", and so does one whose amount is too large for
            // cents. The cell is shown from the parsed amount, so "$1250" appears as "1,250.00".
            const Cents amount = reportamount(s).value_or(Cents(0));
            // The total changes only when the addition yields a value; otherwise it keeps the sum
            // reached so far.
            if (const std::optional<Cents> sum = m_totals.money[at].plus(amount))
                m_totals.money[at] = *sum;
            // Made of digits, commas, a point and perhaps a minus, so it needs no escaping for the
            // page.
            const QString shown = reportmoneytext(amount);
            return {shown, shown, true};
        }
        if (field == QLatin1String("Item Notes") && m_in.kind == ResearchKind::ReportTool && m_in.filterNotes) {
            QString shown = s;
            // Puts multi-line notes on one line, in the page and the CSV alike: two lines A and B
            // become "A|B". Double quotes are dropped as well.
            shown.replace(kCrLf, QStringLiteral("|"));
            shown.remove(QLatin1Char('"'));
            return {htmlAttribute(shown), shown, false};
        }
        return {htmlAttribute(s), s, false};
    }

    // Reads what the data rows added up, so it gives final figures only after all of them are
    // rendered. A money column shows ".00" when there were no rows, while quantities and bids then
    // stay blank.
    Cell totalCell(int i) const
    {
        const QString& field = m_in.fields[i];
        const size_t at = static_cast<size_t>(i);
        if (field == QLatin1String("Buyer's Address"))
            return {QStringLiteral("&nbsp"), QString(), false};
        if (field == QLatin1String("Qty") || field == QLatin1String("Bids")) {
            const QString t = m_totals.added[at] ? m_totals.quantities[at].text() : QString();
            return {t, t, true};
        }
        if (isreportmoneyfield(field)) {
            const QString t = reportmoneytext(m_totals.money[at]);
            return {t, t, true};
        }
        return {QString(), QString(), false};
    }

    const ResearchInput& m_in;
    std::vector<int> m_columns;
    int m_userCol = -1;
    Totals m_totals;
};

// What the seller is told of a report file that could not be written.
Failure unwrittenReport(const TableFileError& e)
{
    return Failure::inMessageBox(e.message(), QStringLiteral("Error Writing Report"), MsgIcon::Critical);
}

} // namespace researchreport_detail

namespace rrd = researchreport_detail;

// For notes reading "Paid ship to:", CR LF and " ABC ", the result is the heading, CR LF and
// "ABC". A marker with nothing after it still gives the heading, so the result is not empty and
// dataCell does not go on to the stored address.
QString shiptoblock(const QString& notes)
{
    const QString marker = QStringLiteral("SHIP TO:");
    // Found in the notes themselves: their capitals may be longer than they are ("ß" is "SS"), so a
    // place in the capitals is no place in the notes.
    const qsizetype at = notes.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    QString rest = notes.mid(at + marker.size());
    // A line break right after the marker is two characters, CR and LF, and both are skipped.
    if (rest.startsWith(QLatin1Char('\r')))
        rest = rest.mid(2);
    return QStringLiteral("Shipping Address:") + rrd::kCrLf + trimBlanks(rest);
}

QString researchshipto(const Grid& grid, int row)
{
    const int notes = grid.ColIndex(u"Item Notes");
    return notes >= 0 ? shiptoblock(grid.TextMatrix(row, notes)) : QString();
}

QString researchtitle(const QString& field, const QString& value, int comparisonIndex)
{
    // The place in this list is the comparison's index, so the order must match the callers'
    // numbering. Index 0 has no words.
    static const QStringList words{QString(), QStringLiteral(" equals "), QStringLiteral(" is greater than or equal to "),
                                   QStringLiteral(" is less than or equal to "), QStringLiteral(" contains ")};
    // An index outside the list is treated like 0: the title then has the field directly followed
    // by the quoted value. Index 2 with "Qty" and "5" gives: Items where Qty is greater than or
    // equal to "5".
    const QString word = comparisonIndex >= 0 && comparisonIndex < words.size() ? words[comparisonIndex] : QString();
    return QStringLiteral("Items where ") + field + word + QLatin1Char('"') + value + QLatin1Char('"');
}

ResearchOutput buildresearchreport(const ResearchInput& input)
{
    return rrd::Builder(input).build();
}

// The name is fixed, so each report replaces the one before it.
QString researchpagepath()
{
    return g().apppath + QStringLiteral("/Reports/Research_Report.htm");
}

QString researchcsvpath()
{
    return g().apppath + QStringLiteral("/Reports/Research_Report.csv");
}

bool writereportfiles(const QString& pagepath, const QByteArray& page, const QString& csvpath,
                      const std::vector<QStringList>* csvRows, std::vector<Failure>& told)
{
    try {
        // The byte-order mark tells the browser the page is UTF-8 without a line of its own. The
        // page and its CSV file are written whole: an older one that cannot be read is replaced, or
        // no report of this kind could ever be written again.
        replaceFileAtomically(pagepath, QByteArray("\xEF\xBB\xBF") + page);
    } catch (const TableFileError& e) {
        // The CSV file goes beside the page, on the disk that just refused it: not tried, so the
        // seller hears of one refusal, and the older page and CSV file stay a pair of one report.
        told.push_back(rrd::unwrittenReport(e));
        return false;
    }
    // Null means that no CSV is wanted, which counts as success because the page is already
    // written. An empty list is different: it still writes a CSV file.
    if (!csvRows)
        return true;
    Grid csv;
    int cols = 0;
    // Rows may differ in length, so the widest one sets the column count before any row is added.
    // The count is at least one even when there are no rows.
    for (const QStringList& row : *csvRows)
        cols = std::max(cols, static_cast<int>(row.size()));
    csv.setCols(std::max(cols, 1));
    {
        // Covers the filling alone; its block ends before the grid is serialized.
        Grid::UpdateGuard guard(csv);
        for (const QStringList& row : *csvRows)
            csv.AddItem(row);
    }
    try {
        replaceFileAtomically(csvpath, serializeCommaText(csv));
    } catch (const TableFileError& e) {
        // The failure is passed on, but the answer stays true, because it speaks of the page and
        // that one is new and can be opened.
        told.push_back(rrd::unwrittenReport(e));
    }
    return true;
}

bool writeresearchfiles(const ResearchOutput& output, bool withCsv, std::vector<Failure>& told)
{
    // The output holds CSV rows for either kind of report, so the flag alone decides whether they
    // are written. The pointer is used only during the call.
    return writereportfiles(researchpagepath(), output.page, researchcsvpath(), withCsv ? &output.csvRows : nullptr,
                            told);
}

} // namespace bm
