/*
 * Holds the rows that wait between a publish run and a later refresh, in one grid shared by all
 * the functions here and mirrored to a file. A publish command adds a row through addrelistdata,
 * which saves at once, or through appendrelistdata, whose caller has to save. applyrelistdata
 * later matches the waiting rows with the shown records by item number, copies their values over,
 * drops the matched rows and saves what is left.
 */
#include "publish/relistdata.h"

#include "core/globals.h"
#include "core/recordgrids.h"

#include <QFile>
#include <QFileInfo>

namespace bm {

namespace relistdata_detail {

// The list gives the column order of the file. loadrelistdata completes a narrower file from it by
// index, so a new key belongs at the end.
const QStringList& keys()
{
    static const QStringList k{QStringLiteral("Item #"),   QStringLiteral("Vendor ID"), QStringLiteral("Old Item #"),
                               QStringLiteral("Stock ID"), QStringLiteral("Reserve"),   QStringLiteral("Title")};
    return k;
}

// Going down to one row drops any data rows. The column keys are read from row 0, so they are set
// after its cells are filled.
void keyrow(Grid& grid)
{
    grid.setRows(1);
    grid.setCols(static_cast<int>(keys().size()));
    for (int c = 0; c < grid.Cols(); ++c)
        grid.setTextMatrix(0, c, keys()[c]);
    grid.setColKeysFromRow0();
}

void removefile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    // A read-only file may refuse deletion, so the owner's write permission is added first.
    // Neither result is checked; saverelistdata looks for the file again afterwards.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile::remove(path);
}

} // namespace relistdata_detail

namespace rdd = relistdata_detail;

Grid& relistgrid()
{
    static Grid grid;
    return grid;
}

QString relistdatafile()
{
    return g().apppath + QStringLiteral("/Data/relistdata.dat");
}

void initrelistgrid()
{
    rdd::keyrow(relistgrid());
    loadrelistdata();
}

void loadrelistdata()
{
    const QString path = relistdatafile();
    if (!QFileInfo::exists(path))
        return;
    Grid& grid = relistgrid();
    try {
        grid.LoadGrid(path);
        // A file that loads but is another table takes the same path as one that fails to load.
        if (grid.Rows() < 1 || grid.Cols() < 1 || grid.TextMatrix(0, 0) != QLatin1String("Item #"))
            throw std::runtime_error("not a relist table");
        // An earlier version's file lacks the last columns: "Reserve", then "Title".
        for (int col = grid.Cols(); col < static_cast<int>(rdd::keys().size()); ++col) {
            // A file with four columns gets "Reserve" at index 4, then "Title" at index 5; one
            // with six skips the loop.
            grid.setCols(col + 1);
            grid.setTextMatrix(0, col, rdd::keys()[col]);
        }
        grid.setColKeysFromRow0();
    } catch (const std::exception&) {
        // A damaged or foreign file: no relist row can be trusted from it.
        rdd::removefile(path);
        rdd::keyrow(grid);
    }
}

bool saverelistdata()
{
    const QString path = relistdatafile();
    const Grid& grid = relistgrid();
    try {
        if (grid.Rows() < 2) {
            rdd::removefile(path);
            // removefile reports nothing, so the answer comes from whether the file is still
            // there.
            return !QFileInfo::exists(path);
        }
        if (QFileInfo::exists(path))
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        grid.SaveGrid(path);
        return true;
    } catch (const std::exception&) {
        // Quiet: the rows stay in memory, and the next change saves them again.
        return false;
    }
}

void appendrelistdata(const QString& newitem, const QString& olditem, const QString& vendorid, const QString& stockid,
                      const QString& reserve, const QString& title)
{
    if (newitem.isEmpty())
        return;
    Grid& grid = relistgrid();
    // "Title" is the last key, so its absence means the key row is not complete yet.
    if (grid.ColIndex(u"Title") < 0)
        rdd::keyrow(grid);
    const int item = grid.colIndexOf(u"Item #");
    // The first row for a number wins and later values for it are dropped. The comparison is
    // exact, while applyrelistdata trims and ignores case.
    for (int row = 1; row < grid.Rows(); ++row)
        if (grid.TextMatrix(row, item) == newitem)
            return;
    const int row = grid.Rows();
    grid.setRows(row + 1);
    grid.setTextMatrix(row, item, newitem);
    grid.setTextMatrix(row, grid.colIndexOf(u"Old Item #"), olditem);
    grid.setTextMatrix(row, grid.colIndexOf(u"Vendor ID"), vendorid);
    grid.setTextMatrix(row, grid.colIndexOf(u"Stock ID"), stockid);
    grid.setTextMatrix(row, grid.colIndexOf(u"Reserve"), reserve);
    grid.setTextMatrix(row, grid.colIndexOf(u"Title"), title);
}

void addrelistdata(const QString& newitem, const QString& olditem, const QString& vendorid, const QString& stockid,
                   const QString& reserve, const QString& title)
{
    if (newitem.isEmpty())
        return;
    appendrelistdata(newitem, olditem, vendorid, stockid, reserve, title);
    saverelistdata();
}

void applyrelistdata()
{
    Grid& table = relistgrid();
    if (table.Rows() < 2 || g().currentfolderkey != QLatin1String("ST-Current & Recent"))
        return;
    Grid& records = fromgrid();
    const int item = records.ColIndex(u"Item #");
    if (item < 0)
        return;
    const auto cell = [&table](int row, QStringView key) {
        const int col = table.ColIndex(key);
        return col < 0 ? QString() : table.TextMatrix(row, col);
    };
    // The loop header has no increment because RemoveItem moves the next row into r. If row 1 of
    // three is matched, the former row 2 is examined next as row 1.
    for (int r = 1; r < table.Rows();) {
        const QString newitem = cell(r, u"Item #").trimmed();
        int found = -1;
        for (int row = 1; row < records.Rows() && !newitem.isEmpty(); ++row)
            if (records.TextMatrix(row, item).trimmed().compare(newitem, Qt::CaseInsensitive) == 0) {
                found = row;
                break;
            }
        if (found < 0) {
            ++r;
            continue;
        }
        const auto set = [&records, found](QStringView key, const QString& text) {
            if (const int col = records.ColIndex(key); col >= 0)
                records.setTextMatrix(found, col, text);
        };
        set(u"Vendor ID", cell(r, u"Vendor ID"));
        set(u"Stock ID", cell(r, u"Stock ID"));
        set(u"Reserve Amount", cell(r, u"Reserve"));
        // A re-post has no old number, so its record keeps the status it has.
        if (const QString old = cell(r, u"Old Item #"); !old.isEmpty())
            set(u"Status", QStringLiteral("Relist of #") + old);
        table.RemoveItem(r);
    }
    saverelistdata();
}

} // namespace bm
