/*
 * Turns an item-facts table into HTML and back, and into comma-separated text and back, with
 * HtmlTable as the form in between. The HTML reader looks for the exact tags the HTML writer puts
 * out, in upper case and with the colour followed by a blank, so the two must change together.
 * Colours pass through one name-to-value map in both directions. The comma-separated form carries
 * the cells alone, so a table read from it has the colour "Default".
 */
#include "editors/htmltable.h"

#include "core/globals.h"
#include "platform/escapes.h"

#include <stdexcept>
#include <utility>

namespace bm {

namespace htmltable_detail {

struct NamedColour {
    const char* name;
    const char* value;
};

// The pale colours have HTML values of their own; the plain colour names go into the page as they
// are. "Light Yellow" has always been written without its "#", and tables built with it read back.
constexpr NamedColour kColours[] = {
    {"Peach", "#FEF0DB"},      {"Light Yellow", "EEEED1"},    {"Misty Rose", "#FFE4E1"}, {"Honeydew", "#E0EEE0"},
    {"Mint Green", "#BDFCC9"}, {"Light Sky Blue", "#A4D3EE"}, {"Quartz", "#D9D9F3"},     {"Lavender Blush", "#FFF0F5"},
    {"Thistle", "#EED2EE"},    {"Light Pink", "#EEA2AD"},     {"Azure", "#E0EEEE"},
};

// "&amp;" must be replaced last. The text "&amp;lt;" then becomes "&lt;", as it was typed;
// replaced first, it would go on to become "<".
QString unescaped(QString cell)
{
    cell.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    cell.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    cell.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    cell.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return cell;
}

} // namespace htmltable_detail
namespace htd = htmltable_detail;

// "Default" and the names from "Black" on have no entry in kColours, so colorhex and colorname
// hand them back unchanged.
QStringList tablecolournames()
{
    return {QStringLiteral("Default"),
            QStringLiteral("Peach"),
            QStringLiteral("Light Yellow"),
            QStringLiteral("Misty Rose"),
            QStringLiteral("Honeydew"),
            QStringLiteral("Mint Green"),
            QStringLiteral("Light Sky Blue"),
            QStringLiteral("Quartz"),
            QStringLiteral("Lavender Blush"),
            QStringLiteral("Thistle"),
            QStringLiteral("Light Pink"),
            QStringLiteral("Azure"),
            QStringLiteral("Black"),
            QStringLiteral("Gray"),
            QStringLiteral("Silver"),
            QStringLiteral("White"),
            QStringLiteral("Yellow"),
            QStringLiteral("Lime"),
            QStringLiteral("Aqua"),
            QStringLiteral("Fuchsia"),
            QStringLiteral("Red"),
            QStringLiteral("Green"),
            QStringLiteral("Blue"),
            QStringLiteral("Purple"),
            QStringLiteral("Maroon"),
            QStringLiteral("Olive"),
            QStringLiteral("Navy"),
            QStringLiteral("Teal")};
}

QString colorhex(const QString& name)
{
    for (const htd::NamedColour& colour : htd::kColours)
        if (name == QLatin1String(colour.name))
            return QString::fromLatin1(colour.value);
    return name;
}

QString colorname(const QString& value)
{
    for (const htd::NamedColour& colour : htd::kColours)
        if (value == QLatin1String(colour.value))
            return QString::fromLatin1(colour.name);
    return value;
}

int getcolcount(const QString& tabletext)
{
    const qsizetype start = tabletext.indexOf(QStringLiteral("<TR>"));
    if (start < 0)
        throw std::runtime_error("The table has no first row");
    const qsizetype from = start + 4;
    const qsizetype end = tabletext.indexOf(QStringLiteral("</TR>"), from);
    if (end < 0)
        throw std::runtime_error("The table's first row has no end");
    // The search is for "<TD" without its ">", because the cells are written with attributes, as
    // in "<TD nowrap align=left>".
    return static_cast<int>(tabletext.mid(from, end - from).count(QStringLiteral("<TD")));
}

QString tablebgcolour(const QString& tabletext)
{
    const QString key = QStringLiteral("bgcolor=");
    // Only the table's own tag names its colour: a cell may hold the word too.
    const qsizetype firstRow = tabletext.indexOf(QStringLiteral("<TR>"));
    const qsizetype at = tabletext.indexOf(key);
    if (at < 0 || (firstRow >= 0 && at > firstRow))
        return QStringLiteral("Default");
    const qsizetype from = at + key.size();
    // The value is unquoted and ends at the next blank: "bgcolor=#FEF0DB border=1" gives
    // "#FEF0DB", which colorname turns into "Peach".
    const qsizetype blank = tabletext.indexOf(QLatin1Char(' '), from);
    if (blank < 0)
        return QStringLiteral("Default");
    return colorname(tabletext.mid(from, blank - from).trimmed());
}

HtmlTable readtabledata(const QString& tabletext)
{
    HtmlTable table;
    table.colour = tablebgcolour(tabletext);
    int columns = 0;
    try {
        columns = getcolcount(tabletext);
    } catch (const std::runtime_error&) {
        // Without a complete first row there is no column count, so the grid stays empty and only
        // the colour found above is kept.
        return table;
    }
    int row = 0;
    int col = 0;
    qsizetype pos = 0;
    // Rows are told apart by counting cells with the first row's count, as the editor writes them.
    while (row < kTableRows) {
        const qsizetype tag = tabletext.indexOf(QStringLiteral("<TD"), pos);
        if (tag < 0)
            break;
        const qsizetype open = tabletext.indexOf(QLatin1Char('>'), tag);
        if (open < 0)
            break;
        const qsizetype close = tabletext.indexOf(QStringLiteral("</TD>"), open + 1);
        if (close < 0)
            break;
        table.rows[static_cast<size_t>(row)][static_cast<size_t>(col)] =
            htd::unescaped(tabletext.mid(open + 1, close - open - 1));
        // Continues after the five characters of "</TD>", so the next search cannot meet the same
        // cell again.
        pos = close + 5;
        if (col == 0) {
            col = 1;
        } else if (col == 1 && columns == 3) {
            // Any first-row count other than 3 is read as two columns. With 3, the fifth cell
            // lands in row 1, column 1; with 2, it lands in row 2, column 0.
            col = 2;
        } else {
            col = 0;
            ++row;
        }
    }
    return table;
}

QString htmltabletext(const HtmlTable& table)
{
    if (table.rows.empty() || table.rows.front()[0].isEmpty())
        return QString();
    const QString colour = colorhex(table.colour);
    // "Default" is no HTML colour: it leaves the attribute out, and tablebgcolour answers
    // "Default" again when it finds none.
    const QString attribute = colour == QLatin1String("Default") ? QString() : QStringLiteral("bgcolor=") + colour;
    bool threeColumns = false;
    // The width is settled before any row is written, so that all rows get the same number of
    // cells. If only the fifth row has a third cell, the first row still gets an empty one, and
    // readtabledata, which counts the first row, sees three columns.
    for (const auto& cells : table.rows)
        threeColumns = threeColumns || !cells[2].isEmpty();
    const QString cellStart = QStringLiteral("<TD nowrap align=left>");
    const QString cellEnd = QStringLiteral("</TD>");
    QString html =
        QStringLiteral("<TABLE ") + attribute + QStringLiteral(" border=1 cellpadding=4 cellspacing=1 width=20%>");
    for (const auto& cells : table.rows) {
        // A skipped row leaves no gap in the HTML, so the rows below it move up when the table is
        // read back.
        if (cells[0].isEmpty())
            continue;
        html += QStringLiteral("<TR>") + cellStart + htmlText(cells[0]) + cellEnd + cellStart
                + htmlText(cells[1]) + cellEnd;
        if (threeColumns)
            html += cellStart + htmlText(cells[2]) + cellEnd;
        html += QStringLiteral("</TR>");
    }
    return html + QStringLiteral("</TABLE>");
}

QString tablecsvtext(const HtmlTable& table)
{
    QString text;
    // Empty rows are written too, which keeps each row at its place in the grid when the text is
    // read again.
    for (const auto& cells : table.rows)
        text += commaCell(cells[0]) + QLatin1Char(',') + commaCell(cells[1]) + QLatin1Char(',')
                + commaCell(cells[2]) + QStringLiteral("\r\n");
    return text;
}

HtmlTable tablefromcsv(const QString& text)
{
    HtmlTable table;
    int row = 0;
    int col = 0;
    QString cell;
    bool quoted = false;
    // Stores the finished cell and empties the buffer for the next one. A fourth or later cell of
    // a line is dropped, but its text must still be cleared or it would run into the following
    // cell.
    const auto put = [&] {
        if (row < kTableRows && col < kTableCols)
            table.rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = cell;
        cell.clear();
    };
    for (qsizetype i = 0; i < text.size() && row < kTableRows; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one: "5"" pipe" in the text, with its
                // outer quotes, gives the cell 5" pipe. The second quote is stepped over so that
                // it does not end the cell.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            put();
            ++col;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A carriage return and line feed together end one row, not two.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            put();
            ++row;
            col = 0;
        } else {
            cell += c;
        }
    }
    // The last line may lack a line break. The column test also covers a line ending in a comma,
    // whose last cell is empty.
    if (!cell.isEmpty() || col > 0)
        put();
    return table;
}

QString tabledefaultsfile(int n)
{
    return g().apppath + QStringLiteral("/Post/Config/tabledefaults") + QString::number(n) + QStringLiteral(".csv");
}

} // namespace bm
