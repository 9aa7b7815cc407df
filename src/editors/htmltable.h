#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace bm {

// The item-facts table of a <MISC1> to <MISC5> field as the table editor holds it: up to 50 rows of
// up to three cells, and the background colour's name as the colour box shows it.
inline constexpr int kTableRows = 50;
inline constexpr int kTableCols = 3;

struct HtmlTable {
    std::vector<std::array<QString, kTableCols>> rows = std::vector<std::array<QString, kTableCols>>(kTableRows);
    QString colour = QStringLiteral("Default");
};

// The colour box's entries in their order, and the map between a colour's name and its HTML value
// (exact, case included; any other text answers itself).
QStringList tablecolournames();
QString colorhex(const QString& name);
QString colorname(const QString& value);

// The number of cells ("<TD") in the table's first row; throws std::runtime_error when the text has
// no first row.
int getcolcount(const QString& tabletext);

// The colour box's text for a table: the name of its bgcolor value, "Default" when it has none.
QString tablebgcolour(const QString& tabletext);

// Reads a table the editor built back into its cells, three to a row when its first row has three
// cells, else two. Stops at the first cell it cannot read or at the grid's last row, keeping the
// cells read so far. Cell texts are unescaped.
HtmlTable readtabledata(const QString& tabletext);

// The HTML of a table: rows whose first cell is empty are left out; three columns when any row has a
// third cell. Cell texts are escaped, so a cell reads back as it was typed. "" when the first cell
// of the first row is empty.
QString htmltabletext(const HtmlTable& table);

// The table's cells as comma-separated lines (one per grid row) and back; a cell holding a comma,
// a quote or a line break is quoted, a quote inside doubled.
QString tablecsvtext(const HtmlTable& table);
HtmlTable tablefromcsv(const QString& text);

// \Post\Config\tabledefaults<n>.csv, the default rows of the field <MISC<n>>.
QString tabledefaultsfile(int n);

} // namespace bm
