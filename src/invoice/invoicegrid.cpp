/*
 * Sets up the invoice window's item grid and keeps the widths of four of its columns in a small
 * text file. The table in ItemGridKeys drives the column count, keys, widths and alignments; the
 * headers have to be in place before the rest, which finds columns by key. Default widths go in
 * first and the saved ones over them. invoicegridwidth later sums the leading columns and, when
 * they have grown too wide, restores the defaults and writes them to the file.
 */
#include "invoice/invoicegrid.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFile>

#include <utility>
#include <vector>

namespace bm {
namespace invoicegrid_detail {

constexpr ColAlign C = ColAlign::Center;
constexpr ColAlign R = ColAlign::Right;
constexpr ColAlign L = ColAlign::Left;
constexpr ColAlign G = ColAlign::General;

// The widest a saved column may be: more than three times the window's design width is no width a
// seller dragged.
constexpr int kWidestSavedColumn = 20000;
constexpr int kWidestFirstFour = 6200;

} // namespace invoicegrid_detail

namespace igd = invoicegrid_detail;

const std::vector<ItemGridColumn>& ItemGridKeys()
{
    // The order here is the column order of the grid, since the headers are written by position.
    // invoicegridwidth sums the first four entries by position as well, 400 + 1100 + 3150 + 1000 =
    // 5650 twips by default, so moving one of them changes that total.
    static const std::vector<ItemGridColumn> columns = {
        {col::Qty, Twips(400), igd::C},          {col::ItemNumber, Twips(1100), igd::C},
        {col::Description, Twips(3150), igd::C}, {col::CurrentBid, Twips(1000), igd::R},
        {col::SubTotal, Twips(1000), igd::R},    {col::TotalCharges, Twips(0), igd::R},
        {col::Status, Twips(0), igd::C},         {col::EI, Twips(0), igd::C},
        {col::StatusDate, Twips(0), igd::C},     {col::UserID, Twips(0), igd::C},
        {col::AI, Twips(0), igd::C},             {col::UNI, Twips(0), igd::C},
        {col::Email, Twips(0), igd::C},          {col::Rating, Twips(0), igd::R},
        {col::AuctionEnd, Twips(0), igd::C},     {col::Shipping, Twips(0), igd::R},
        {col::Insurance, Twips(0), igd::R},      {col::PackingCharge, Twips(0), igd::R},
        {col::SalesTax, Twips(0), igd::R},       {col::OtherCharge, Twips(0), igd::R},
        {col::AmountPaid, Twips(0), igd::R},     {col::AmountDue, Twips(0), igd::R},
        {col::ShipVia, Twips(0), igd::C},        {col::TrackingNumber, Twips(0), igd::L},
        {col::ItemNotes, Twips(0), igd::C},      {col::PaidVia, Twips(0), igd::C},
        {col::CCI, Twips(0), igd::C},            {col::CheckNumber, Twips(0), igd::R},
        {col::InvoiceNumber, Twips(0), igd::R},  {col::RS, Twips(0), igd::L},
        {col::DutchBids, Twips(0), igd::C},      {col::BuyNow, Twips(0), igd::R},
        {col::StartingBid, Twips(0), igd::R},    {col::Store, Twips(0), igd::C},
        {col::Commission, Twips(0), igd::R},     {col::ItemCost, Twips(0), igd::R},
        {col::EBayFees, Twips(0), igd::R},       {col::MiscFees, Twips(0), igd::R},
        {col::Profit, Twips(0), igd::R},         {col::Bids, Twips(0), igd::R},
        {col::VendorID, Twips(0), igd::L},       {col::StockID, Twips(0), igd::L},
        {col::StatusHistory, Twips(0), igd::C},  {col::ReserveAmount, Twips(0), igd::R},
        {col::DI, Twips(0), igd::C},             {col::FG, Twips(0), igd::C},
        {col::FR, Twips(0), igd::C},             {col::ES, Twips(0), igd::G},
        {col::AR, Twips(0), igd::G},             {col::CCR, Twips(0), igd::G},
        {col::FGS, Twips(0), igd::G},            {col::FRS, Twips(0), igd::G},
        {col::Flags, Twips(0), igd::G},          {col::UNR, Twips(0), igd::G},
        {col::ManuallyAdded, Twips(0), igd::G},  {col::Key, Twips(0), igd::G},
        {kFromGridKey, Twips(0), igd::G},
    };
    return columns;
}

QString invoicecolwidthspath()
{
    return g().apppath + QStringLiteral("/Config/Invoice_Colwidths.cfg");
}

void initializeinvoicegrid(Grid& grid)
{
    const Grid::UpdateGuard guard(grid);
    // Down to no rows first, so no cell of an earlier set-up is carried into the new seven.
    grid.setRows(0);
    grid.setCols(static_cast<int>(ItemGridKeys().size()));
    grid.setRows(7);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    setinvoicegridcolumnheaders(grid);
    setinvoicegridcolumnwidths(grid);
    setinvoicegridcolumnalignments(grid);
}

void setinvoicegridcolumnheaders(Grid& grid)
{
    // The key row written in one go: it is written again for every invoice the window shows.
    const std::vector<ItemGridColumn>& columns = ItemGridKeys();
    std::vector<std::pair<int, QByteArray>> cells;
    cells.reserve(columns.size());
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        cells.emplace_back(c, columns[static_cast<size_t>(c)].key.toUtf8());
    grid.setRowTexts(0, std::move(cells));
    // Without this the lookups by key would not know the texts just written.
    grid.setColKeysFromRow0();
}

void setinvoicegridcolumnwidths(Grid& grid)
{
    for (const ItemGridColumn& column : ItemGridKeys())
        grid.setColWidth(grid.colIndexOf(column.key), column.width);
    // After the defaults, so that a missing or short file leaves the default in each column it
    // does not cover.
    loadinvoicegridcolwidths(grid);
}

void setinvoicegridcolumnalignments(Grid& grid)
{
    for (const ItemGridColumn& column : ItemGridKeys()) {
        if (column.align != ColAlign::General)
            grid.setColAlignment(grid.colIndexOf(column.key), column.align);
    }
}

SavedColumnWidths parseinvoicecolwidths(const QByteArray& bytes)
{
    SavedColumnWidths out;
    // Four saved widths split into five pieces, the last one empty after the final line end. An
    // empty file gives one empty piece, so no line is left and the result is incomplete.
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();   // the line end of the last line
    for (const QString& line : lines) {
        // Lines after the fourth are not looked at and do not make the file count as damaged.
        if (out.widths.size() == kSavedWidthKeys.size())
            break;
        const std::optional<DecimalNumber> number = wholeDecimal(line, NumberRule::Plain);
        const std::optional<std::int64_t> twips = number ? number->exactWhole() : std::nullopt;
        if (!twips || *twips < 0 || *twips > igd::kWidestSavedColumn)
            return out;
        out.widths.push_back(Twips(static_cast<int>(*twips)));
    }
    out.complete = out.widths.size() == kSavedWidthKeys.size();
    return out;
}

QByteArray invoicecolwidthsbytes(const std::array<Twips, 4>& widths)
{
    QByteArray out;
    for (Twips width : widths)
        out += QByteArray::number(width.count()) + "\r\n";
    return out;
}

void loadinvoicegridcolwidths(Grid& grid)
{
    const QString path = invoicecolwidthspath();
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        return;   // unreadable now, not damaged: left for the next set-up
    const SavedColumnWidths saved = parseinvoicecolwidths(file.readAll());
    // Closed first, because keepDamagedFileAside may have to work on the same path.
    file.close();
    // Position i in the file belongs to kSavedWidthKeys[i]; a file cut short gives fewer widths
    // and the other columns keep their defaults.
    for (size_t i = 0; i < saved.widths.size(); ++i)
        grid.setColWidth(grid.colIndexOf(kSavedWidthKeys[i]), saved.widths[i]);
    if (!saved.complete)
        keepDamagedFileAside(path);
}

void saveinvoicegridcolwidths(const Grid& grid)
{
    std::array<Twips, 4> widths;
    for (size_t i = 0; i < kSavedWidthKeys.size(); ++i)
        widths[i] = grid.ColWidth(grid.colIndexOf(kSavedWidthKeys[i]));
    try {
        writeFileAtomically(invoicecolwidthspath(), invoicecolwidthsbytes(widths));
    } catch (const TableFileError&) {
        // The widths the seller dragged last until the next set-up; the old file stays.
    }
}

Twips invoicegridwidth(Grid& grid)
{
    const auto firstFour = [&grid] {
        int sum = 0;
        for (int c = 0; c < 4 && c < grid.Cols(); ++c)
            sum += grid.ColWidth(c).count();
        return sum;
    };
    int sum = firstFour();
    // With Description dragged to 4000 the sum is 400 + 1100 + 4000 + 1000 = 6500, so the widths
    // are reset and 5650 is answered; exactly 6200 still stands.
    if (sum > igd::kWidestFirstFour) {
        // Columns shown by default get their width back, and AmountDue is hidden again by its
        // default of 0; widths of the other hidden columns are not touched.
        for (const ItemGridColumn& column : ItemGridKeys()) {
            if (column.width > Twips(0) || column.key == col::AmountDue)
                grid.setColWidth(grid.colIndexOf(column.key), column.width);
        }
        // Saved at once, or the next set-up would load the wide columns again.
        saveinvoicegridcolwidths(grid);
        sum = firstFour();
    }
    return Twips(sum);
}

} // namespace bm
