/*
 * Keeps one in-memory table of category colours and works out the marks of an inventory row from
 * its cell texts. Loading fills the table from its file and announces a change of looks; painting
 * then reads colours back through categorycolor. A newly chosen colour goes into the table first,
 * is announced next and is saved last. The row background and the picture key depend on their
 * argument alone and never touch the table.
 */
#include "inventory/inventorycolors.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "inventory/inventorygrid.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace bm {

namespace inventorycolors_detail {

// Hands out the pointer itself, not the grid, so that resetcategorycolors can swap in a new Grid.
// A Grid& taken from invcolorgrid before such a swap dangles afterwards.
std::unique_ptr<Grid>& table()
{
    static std::unique_ptr<Grid> grid = std::make_unique<Grid>();
    return grid;
}

// Leaves a table with no records: row 0 holds the headings, which is why every search starts at
// row 1.
void setUpTable(Grid& grid)
{
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setRows(1);
    grid.setCols(2);
    grid.Clear();
    grid.setTextMatrix(0, 0, QStringLiteral("Category"));
    grid.setTextMatrix(0, 1, QStringLiteral("Color"));
}

// The first matching row wins; -1 means that no row matches, or that there is only the heading
// row.
int categoryRow(const Grid& grid, const QString& category)
{
    for (int r = 1; r < grid.Rows(); ++r) {
        if (grid.TextMatrix(r, 0).compare(category, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

} // namespace inventorycolors_detail

namespace icd = inventorycolors_detail;

QColor inventoryrowcolor(const QString& postnumber)
{
    if (postnumber.isEmpty())
        return {};
    // "-1" marks a failed pre-post; any other text is a sell-form session (one that starts with no
    // number counts 0, so it is green too).
    const std::optional<DecimalNumber> number = leadingDecimal(postnumber, NumberRule::Plain);
    // The minus sign alone is not enough: "-1" and "-12" count as failed, but "-0.5" has the whole
    // part "0" and stays green.
    const bool failed = number && number->negative && (number->whole.size() > 1 || number->whole >= "1");
    return failed ? kPrepostFailedColor : kPrepostedColor;
}

QString inventorypicturekey(const QString& type)
{
    // The types are compared exactly, so "store" in small letters gets no picture.
    if (type == QLatin1String("Store"))
        return QStringLiteral("stores");
    if (type == QLatin1String("Fixed Price"))
        return QStringLiteral("fixed");
    if (type == QLatin1String("Dutch"))
        return QStringLiteral("dutchs");
    return {};
}

Grid& invcolorgrid()
{
    return *icd::table();
}

QString categorycolorfile()
{
    return g().apppath + QStringLiteral("/Post/Config/category_color.cfg");
}

void loadcategorycolors()
{
    loadcolortable(invcolorgrid(), categorycolorfile(), icd::setUpTable);
    Q_EMIT inventoryview().looksChanged();
}

QColor categorycolor(const QString& category)
{
    const Grid& grid = invcolorgrid();
    if (grid.Rows() < 2 || grid.Cols() < 2)
        return {};
    const int row = icd::categoryRow(grid, category);
    return row < 0 ? QColor() : colorOfNumber(grid.TextMatrix(row, 1));
}

bool setcategorycolor(const QString& category, const QColor& color)
{
    if (category.trimmed().isEmpty() || !color.isValid())
        return false;
    // Compares the three channels rather than whole QColor values, so white is refused whatever
    // its alpha.
    if (color.red() == 255 && color.green() == 255 && color.blue() == 255)
        return false;
    Grid& grid = invcolorgrid();
    if (grid.Cols() < 2)
        icd::setUpTable(grid);
    int row = icd::categoryRow(grid, category);
    if (row < 0) {
        // With only the headings there is 1 row; it grows to 2 and the new category takes row 1.
        grid.setRows(grid.Rows() + 1);
        row = grid.Rows() - 1;
    }
    // The text as the cell holds it, blanks included: "Glass " is another category than "Glass".
    grid.setTextMatrix(row, 0, category);
    // Stored as a decimal number: red 255, green 128, blue 0 gives 255 + 256 x 128 = 33023.
    grid.setTextMatrix(row, 1, QString::number(colorNumber(color)));
    // Announced before the save, because SaveGrid can throw and the rows in view must show the new
    // colour even then.
    Q_EMIT inventoryview().looksChanged();
    const QString path = categorycolorfile();
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    grid.SaveGrid(path);
    return true;
}

void keepCategoryColor(const QString& category, const QColor& color)
{
    try {
        setcategorycolor(category, color);
    } catch (const std::exception&) {
        // The colour shows for this run; the table is written again with the next colour chosen.
    }
}

void resetcategorycolors()
{
    icd::table() = std::make_unique<Grid>();
}

} // namespace bm
