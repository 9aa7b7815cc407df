#include "listing/postfile.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "listing/categoryfields.h"
#include "listing/postertable.h"

#include <QFile>

namespace bm {

namespace postfile_detail {

const QString& oldLabel(int row)
{
    static const QString none;
    static const QString labels[] = {
        QStringLiteral("Buyer Pays Fixed Shipping"),
        QStringLiteral("Buyer Pays Shipping"),
        QStringLiteral("Seller Pays Shipping"),
        QStringLiteral("See Description for Shipping"),
    };
    return row >= 51 && row <= 54 ? labels[row - 51] : none;
}

void dropOldLabel(Grid& table, int row)
{
    if (table.TextMatrix(row, kLabelCol) != oldLabel(row))
        return;
    table.setTextMatrix(row, kLabelCol, QString());
    table.setCellChecked(row, kValueCol, CellCheck::None);
}

void fillTable(Grid& table, TableData&& data)
{
    table.replaceAll(data.rows, data.cols, std::move(data.packedRows));
    for (const TableCheck& check : data.checks)
        table.setCellChecked(check.row, check.col, check.state);
}

} // namespace postfile_detail

namespace pfd = postfile_detail;

QString cleanlistingtitle(const QString& title)
{
    QString text = title;
    text.remove(QStringLiteral("\r\n"));
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text;
}

QString postfilename(const QString& title, const QString& code)
{
    // The code comes from the listing's own row 23, which a listing file brings along: it passes
    // the same rule as the title, so no file can name a path outside \Post\Data.
    return safefilename(title) + QStringLiteral("__") + safefilename(code) + QStringLiteral(".dat");
}

QString postfilepath(const QString& title, const QString& code)
{
    return casefile(g().apppath, QStringLiteral("Post/Data/") + postfilename(title, code));
}

QString postfilepath(const Grid& grid)
{
    return postfilepath(grid.TextMatrix(postrow::Title, kValueCol), grid.TextMatrix(postrow::AuctionType, kCodeCol));
}

TableData readlistingtable(const QString& path)
{
    // One open and one read: the size, the header's counts and the rows come from the same bytes
    // (a batch post loads a listing an item).
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const auto tooLarge = [&path](qint64 bytes) {
        return TableFileError(TableFileError::Kind::Damaged, path,
                              QStringLiteral("it is larger than any listing (%1 bytes)").arg(bytes));
    };
    const qint64 size = file.size();
    if (size > kMaxListingFileBytes)
        throw tooLarge(size);
    // A byte beyond its size tells a file that grew since its size was asked: read on, but never
    // past one byte more than the largest listing (a pipe or a device may never end).
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size && file.error() == QFileDevice::NoError)
        bytes += file.read(kMaxListingFileBytes + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    if (bytes.size() > kMaxListingFileBytes)
        throw tooLarge(bytes.size());
    const auto [rows, cols] = tableSizeOf(bytes, path);
    if (rows > kMaxListingRows || cols > kMaxListingCols)
        throw TableFileError(TableFileError::Kind::Damaged, path,
                             QStringLiteral("it holds %1 rows of %2 cells, more than any listing").arg(rows).arg(cols));
    return parseTable(bytes, path);
}

void extendlistingtable(Grid& table)
{
    if (table.Cols() < kPosterCols)
        table.setCols(kPosterCols);
    // A file of fewer rows than the migration reads is brought to the whole record first.
    if (table.Rows() <= postrow::ImmediatePayment)
        table.setRows(kPosterRows);
}

bool correctimmediatepayment(Grid& table)
{
    if (table.TextMatrix(postrow::ImmediatePayment, kLabelCol) != QLatin1String("Other"))
        return false;
    table.setTextMatrix(postrow::ImmediatePayment, kLabelCol, QStringLiteral("Immediate Payment Req"));
    table.setCellChecked(postrow::ImmediatePayment, kValueCol, CellCheck::Unchecked);
    return true;
}

void migratelisting(Grid& table)
{
    extendlistingtable(table);
    pfd::dropOldLabel(table, 51);
    if (table.TextMatrix(postrow::ReturnPolicy, kLabelCol) == pfd::oldLabel(postrow::ReturnPolicy))
        table.setTextMatrix(postrow::ReturnPolicy, kLabelCol, QStringLiteral("Return Policy"));
    pfd::dropOldLabel(table, 53);
    pfd::dropOldLabel(table, 54);
    table.setCellChecked(postrow::ReturnPolicy, kValueCol, CellCheck::None);
    table.setRows(kPosterRows);
    table.setCols(kPosterCols);
    writeposterlabels(table);
}

void readPostFile(Grid& table, const QString& path)
{
    pfd::fillTable(table, readlistingtable(path));
    extendlistingtable(table);
    // Written back at once, before the other corrections, which reach the file with the next save.
    if (correctimmediatepayment(table))
        savepostfile(table, path);
    migratelisting(table);
}

void loadpostfile(Grid& grid, const QString& path)
{
    Grid table;
    readPostFile(table, path);
    fillPostGrid(grid, table);
}

void fillPostGrid(Grid& grid, const Grid& table)
{
    if (grid.Cols() != kPosterCols)
        grid.setCols(kPosterCols);
    if (grid.Rows() != kPosterRows)
        grid.setRows(kPosterRows);
    // Each row's line taken over whole (its bytes shared, not copied) when the table has the
    // poster's shape, as it has once read; a check box set only where it differs.
    const bool sameShape = table.Rows() == kPosterRows && table.Cols() == kPosterCols;
    for (int row = 0; row < kPosterRows; ++row) {
        if (sameShape)
            grid.setPackedRow(row, table.packedRow(row));
        for (int col = 0; col < kPosterCols; ++col) {
            if (!sameShape)
                grid.setTextMatrix(row, col, table.TextMatrix(row, col));
            if (const CellCheck check = table.CellChecked(row, col); grid.CellChecked(row, col) != check)
                grid.setCellChecked(row, col, check);
        }
    }
    for (const int row : {51, 54, 53, 50})
        hideposterrow(grid, row);
    grid.setRowHeight(postrow::ReturnPolicy, Twips(400));
    grid.setRowHeight(postrow::AdvancedShipping, Twips(400));
    g().postvendorid = grid.TextMatrix(postrow::Vendor, kValueCol);
    g().poststockid = grid.TextMatrix(postrow::Catalogue, kValueCol);
    finditemspecsfile(grid);
}

void readpostrecord(Grid& table, const QString& path)
{
    pfd::fillTable(table, readlistingtable(path));
    extendlistingtable(table);
    correctimmediatepayment(table);
    migratelisting(table);
}

void loadpostfile(const QString& path)
{
    loadpostfile(postgrid(), path);
}

void savepostfile(const Grid& grid, const QString& path)
{
    saveTableFile(path, grid);
}

} // namespace bm
