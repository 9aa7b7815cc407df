/*
 * Decides how a record row looks from the text of its cells, and keeps the table of status colours
 * that one of the rules reads. Cell codes are turned into picture keys by small functions without
 * state, and the registered rules place those pictures and colours in a RowLook without writing to
 * the grid. The colour table is one shared grid: it is loaded from its file, searched by status
 * whenever a row is worked out, and saved again on each accepted change.
 */
#include "mainwindow/recorddecoration.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "mainwindow/griddecoration.h"
#include "dialogs/ui/imagelist.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace bm {

namespace recorddecoration_detail {

const QStringList& colorKeys()
{
    static const QStringList keys{QStringLiteral("Status"), QStringLiteral("Color"), QStringLiteral("Font"),
                                  QStringLiteral("Bold"), QStringLiteral("Italic")};
    return keys;
}

QString colorFilePath()
{
    return g().apppath + QStringLiteral("/Config/Status_Color.cfg");
}

// Gives the table its empty form: row 0 holds the column keys as an ordinary row, since no rows
// are fixed, and statuses start at row 1.
void setUpColorGrid(Grid& grid)
{
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setRows(1);
    grid.setCols(5);
    for (int c = 0; c < 5; ++c)
        grid.setTextMatrix(0, c, colorKeys().at(c));
}

// A number cell's value above 0.
bool positive(const QString& text)
{
    // Text without a leading number counts as not positive, and so does zero. A fraction is
    // enough: 0.4 passes.
    const std::optional<DecimalNumber> d = leadingDecimal(text);
    return d && !d->negative && !d->isZero();
}

bool wholeIs(const QString& text, std::int64_t value)
{
    const std::optional<std::int64_t> v = cellExactWhole(text);
    return v && *v == value;
}

// A cell by key; empty when the grid has no such column (a missing column only ends its own step).
QString cellOf(const Grid& grid, int row, QStringView key)
{
    const int col = grid.ColIndex(key);
    return col < 0 ? QString() : grid.TextMatrix(row, col);
}

int statusRow(const Grid& table, const QString& status)
{
    // Starts below the key row, so a status called "Status" can't match the column key. With
    // duplicate rows the first one wins.
    for (int r = 1; r < table.Rows(); ++r) {
        if (table.TextMatrix(r, 0).compare(status, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

void placePicture(const Grid& grid, QStringView key, const QPixmap& picture, PicturePlace place, RowLook& look)
{
    // Both checks come before look.cell, so a missing column or an unknown picture leaves the
    // row's look untouched.
    const int col = grid.ColIndex(key);
    if (col < 0 || picture.isNull())
        return;
    CellLook& cell = look.cell(col);
    cell.picture = picture;
    cell.place = place;
}

} // namespace recorddecoration_detail

namespace rdd = recorddecoration_detail;

Grid& colorgrid()
{
    // Created on first use and never deleted, so references to it stay valid until the process
    // ends.
    static Grid* grid = new Grid;
    return *grid;
}

void loadstatuscolors()
{
    loadcolortable(colorgrid(), rdd::colorFilePath(), rdd::setUpColorGrid);
}

void savestatuscolors()
{
    const QString path = rdd::colorFilePath();
    // An existing file may be read-only, so the owner's write permission is added to those it has
    // before saving. A file that doesn't exist yet needs no such step.
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    colorgrid().SaveGrid(path);
}

QColor statuscolor(const QString& status)
{
    const Grid& table = colorgrid();
    // A table with only its key row, or without a "Color" column, has no colour to give, and
    // reading column 1 below would have nothing to read.
    if (table.Rows() < 2 || table.Cols() < 2)
        return {};
    const int row = rdd::statusRow(table, status);
    if (row < 0)
        return {};
    return colorOfNumber(table.TextMatrix(row, 1));
}

bool setstatuscolor(const QString& status, const QColor& color)
{
    if (status.trimmed().isEmpty() || !color.isValid())
        return false;
    if (color.red() == 255 && color.green() == 255 && color.blue() == 255)
        return false;
    Grid& table = colorgrid();
    int row = rdd::statusRow(table, status);
    // An unknown status gets a new last row: with only the key row present, Rows() goes from 1 to
    // 2 and the status lands in row 1.
    if (row < 0) {
        table.setRows(table.Rows() + 1);
        row = table.Rows() - 1;
    }
    table.setTextMatrix(row, 0, status);
    table.setTextMatrix(row, 1, QString::number(colorNumber(color)));
    // The table in memory already holds the new colour here. If the save throws, that colour stays
    // in use for this run and the caller gets the exception instead of an answer.
    savestatuscolors();
    return true;
}

QString endstatepicture(const QString& es, const QString& rs)
{
    if (rdd::wholeIs(es, 3))
        return QStringLiteral("endswith");
    if (es == QLatin1String("2"))
        return QStringLiteral("rnm");
    if (rdd::wholeIs(es, 1))
        return QStringLiteral("endswo");
    // Compared as text, so an empty ES cell isn't taken for 0. RS then decides: empty gives
    // "running", "1" gives "runrnm", and anything else, such as "2", gives no picture.
    if (es == QLatin1String("0")) {
        if (rs.isEmpty())
            return QStringLiteral("running");
        if (rs == QLatin1String("1"))
            return QStringLiteral("runrnm");
    }
    return {};
}

QString feedbackpicture(const QString& state)
{
    if (state == QLatin1String("3"))
        return QStringLiteral("fp");
    if (state == QLatin1String("2"))
        return QStringLiteral("fn");
    if (state == QLatin1String("1"))
        return QStringLiteral("fneg");
    return {};
}

// The order of the tests settles overlaps: store 1 wins over Dutch, and Dutch wins over store 2.
// Store "2" with dutch "1" therefore gives "dutchs".
QString itemkindpicture(const QString& store, const QString& dutch)
{
    if (rdd::wholeIs(store, 1))
        return QStringLiteral("stores");
    if (dutch == QLatin1String("1"))
        return QStringLiteral("dutchs");
    if (rdd::wholeIs(store, 2))
        return QStringLiteral("2ndchance");
    return {};
}

void addRecordDecoration(GridDecoration& decoration, const ImageList& pictures)
{
    // The rule keeps this pointer and uses it each time it runs, so the image list has to outlive
    // the decoration.
    const ImageList* list = &pictures;
    decoration.addRule(QStringLiteral("indicators"), [list](const Grid& grid, int row, RowLook& look) {
        const auto cell = [&grid, row](QStringView key) { return rdd::cellOf(grid, row, key); };
        const auto put = [&](QStringView key, const QString& picture, PicturePlace place) {
            if (!picture.isEmpty())
                rdd::placePicture(grid, key, list->picture(picture), place, look);
        };
        if (rdd::positive(cell(col::UNR)))
            put(col::UNI, QStringLiteral("notess"), PicturePlace::Centre);
        put(col::ItemNumber, itemkindpicture(cell(col::Store), cell(col::DI)), PicturePlace::Right);
        if (rdd::positive(cell(col::AR)))
            put(col::AI, QStringLiteral("address"), PicturePlace::Centre);
        put(col::EI, endstatepicture(cell(col::ES), cell(col::RS)), PicturePlace::Centre);
        const std::optional<DecimalNumber> card = leadingDecimal(cell(col::CCR));
        // Stricter than positive(): the rounded value must be above 0, so 0.4 shows no card
        // picture. A number that can't be rounded to a whole value counts as 0.
        if (card && !card->negative && card->rounded().value_or(0) > 0)
            put(col::CCI, QStringLiteral("ccsmall"), PicturePlace::Centre);
        put(col::Rating, feedbackpicture(cell(col::FGS)), PicturePlace::Right);
        put(col::UserID, feedbackpicture(cell(col::FRS)), PicturePlace::Right);
    });
    decoration.addRule(QStringLiteral("statuscolor"), [](const Grid& grid, int row, RowLook& look) {
        const int col = grid.ColIndex(col::Status);
        if (col < 0)
            return;
        // Looked up afresh on each run, so a colour set through setstatuscolor applies the next
        // time the row is worked out.
        const QColor color = statuscolor(grid.TextMatrix(row, col));
        if (color.isValid())
            look.cell(col).fore = color;
    });
    decoration.addRule(QStringLiteral("flag"), [](const Grid& grid, int row, RowLook& look) {
        // Sets the look's own background and not a cell's, which is why the whole row changes
        // colour.
        if (rdd::cellOf(grid, row, col::Flags).contains(QLatin1Char('<')))
            look.back = kFlagColor;
    });
}

void setheadericons(Grid& grid, const ImageList& pictures, const QColor& keyRowBack)
{
    static constexpr std::pair<QStringView, const char*> kColumns[] = {
        {col::EI, "endswith"}, {col::AI, "address"}, {col::CCI, "ccsmall"}, {col::UNI, "notess"}};
    // Row 0 is written below, so a grid without rows is left alone.
    if (grid.Rows() < 1)
        return;
    for (const auto& [key, picture] : kColumns) {
        const int col = grid.ColIndex(key);
        if (col < 0)
            continue;
        grid.setCellPicture(0, col, pictures.picture(QString::fromLatin1(picture)));
        // Written into the cell once, unlike the rules above, so a different key row colour needs
        // another call to keep the key text hidden.
        grid.setCellForeColor(0, col, keyRowBack);
        grid.setCellFontBold(0, col, false);
    }
}

} // namespace bm
