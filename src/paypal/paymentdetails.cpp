/*
 * Lays out the payment detail table, keeps it in a file between runs, and names the saved page of
 * each payment. The key list in detailcol drives the layout, the check of a loaded file and the
 * copying of its rows, so columns are matched by key throughout. A grid must go through
 * setupdetailsgrid before loaddetailsfile fills it, since loading writes cells by key and leaves
 * the header row alone.
 */
#include "paypal/paymentdetails.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QCryptographicHash>
#include <QRegularExpression>

namespace bm {

namespace paymentdetails_detail {

void writeHeaderRow(Grid& details)
{
    // The order of kAll sets the positions: "Invoice#" is column 0 and "Cart" column 20. Header
    // text and key are the same string, which lets a saved file's keys be rebuilt from its row 0.
    for (int c = 0; c < static_cast<int>(detailcol::kAll.size()); ++c) {
        const QString key = detailcol::kAll[static_cast<size_t>(c)].toString();
        details.setTextMatrix(0, c, key);
        details.setColKey(c, key);
        details.setColDataType(c, ColDataType::Text);
    }
}

// Whether a loaded grid is a detail table: the 21 keys in its header row, in any order.
bool holdsDetailKeys(Grid& loaded)
{
    // With exactly 21 columns and 21 distinct keys all found below, no column can be a duplicate
    // or a stranger.
    if (loaded.Rows() < 1 || loaded.Cols() != static_cast<int>(detailcol::kAll.size()))
        return false;
    loaded.setColKeysFromRow0();
    for (QStringView key : detailcol::kAll) {
        if (loaded.ColIndex(key) < 0)
            return false;
    }
    return true;
}

} // namespace paymentdetails_detail

namespace pdd = paymentdetails_detail;

void setupdetailsgrid(Grid& details)
{
    Grid::UpdateGuard guard(details);
    details.Clear();
    details.setCols(static_cast<int>(detailcol::kAll.size()));
    details.setRows(1);
    details.setFixedRows(1);
    details.setFixedCols(0);
    // The keys are set here, so this must come before the colIndexOf lookups that follow.
    pdd::writeHeaderRow(details);
    details.setColWidth(details.colIndexOf(detailcol::ItemNumber), Twips(1100));
    details.setColWidth(details.colIndexOf(detailcol::Date), Twips(1200));
    details.setColWidth(details.colIndexOf(detailcol::Address), Twips(2000));
    details.setColWidth(details.colIndexOf(detailcol::REF), Twips(0));
    details.setColWidth(details.colIndexOf(detailcol::Notes), Twips(0));
    for (QStringView key : {detailcol::Amount, detailcol::Shipping, detailcol::Insurance, detailcol::Tax,
                            detailcol::PayPalFee, detailcol::Price, detailcol::Discount})
        details.setColAlignment(details.colIndexOf(key), ColAlign::Right);
    details.setColAlignment(details.colIndexOf(detailcol::Date), ColAlign::Center);
}

int appenddetailrow(Grid& details)
{
    // With only the header present, Rows() goes from 1 to 2 and the answer is 1.
    details.setRows(details.Rows() + 1);
    return details.Rows() - 1;
}

QString detailsfilepath()
{
    return g().apppath + QStringLiteral("/Data/_ppp_details.dat");
}

void savedetailsfile(const Grid& details)
{
    details.SaveGrid(detailsfilepath());
}

DetailsFileRead loaddetailsfile(Grid& details, QString* keptAs)
{
    const QString path = detailsfilepath();
    if (!QFile::exists(path))
        return DetailsFileRead::Missing;
    // Read into a grid of its own, so a file that fails halfway leaves the caller's table
    // untouched.
    Grid loaded;
    bool whole = false;
    try {
        loaded.LoadGrid(path);
        whole = pdd::holdsDetailKeys(loaded);
    } catch (const TableFileError&) {
        whole = false;
    }
    if (!whole) {
        const QString aside = keepDamagedFileAside(path);
        if (keptAs)
            *keptAs = aside;
        return DetailsFileRead::KeptAside;
    }
    // The file's rows in the table's own column order, whatever order the file keeps them in.
    Grid::UpdateGuard guard(details);
    details.setRows(loaded.Rows());
    // Row 0 is skipped as the header; a file with a header alone leaves no payment rows.
    for (int r = 1; r < loaded.Rows(); ++r) {
        for (QStringView key : detailcol::kAll)
            details.setText(r, key, loaded.text(r, key));
    }
    return DetailsFileRead::Loaded;
}

void setuplistgrid(Grid& list)
{
    list.Clear();
    list.setFixedRows(0);
    list.setFixedCols(0);
    list.setCols(1);
    // The download loop takes row 0 as a reference until Rows() is 0, so a header row here would
    // be requested as a payment.
    list.setRows(0);
}

QString referencefilename(const QString& ref)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]+$"));
    if (plain.match(ref).hasMatch())
        return ref;
    // The safe-file-name rule maps many references to one name ("A?B" and "A_B"; ".."); the digest
    // of the reference as written keeps each its own pages, and its "_" keeps it apart from every
    // plain reference.
    const QByteArray digest = QCryptographicHash::hash(ref.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return safefilename(ref) + QLatin1Char('_') + QString::fromLatin1(digest);
}

} // namespace bm
