#include "invoice/nonebayitem.h"

#include "core/folderstore.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordkeys.h"
#include "invoice/nonebaysale.h"
#include "platform/clock.h"

#include <exception>

namespace bm {

namespace nonebayitem_detail {
constexpr int kFirstItem = 1;
} // namespace nonebayitem_detail

bool nonEbayItemFits(const Grid& items, int row)
{
    constexpr int first = nonebayitem_detail::kFirstItem;
    return row >= first && row < items.Rows() && items.Rows() > first && !items.text(first, col::UserID).isEmpty();
}

bool addnonebayitem(Grid& items, int row, Grid& folder, std::optional<Failure>& told)
{
    constexpr int first = nonebayitem_detail::kFirstItem;
    if (!nonEbayItemFits(items, row))
        return false;
    const QStringList before = items.rowTexts(row);
    try {
        const RecordRowCopy copier(items, folder);
        if (!copier.problem().isEmpty())
            throw std::runtime_error(copier.problem().toStdString());
        // The key is taken before any cell changes: a key that cannot be given leaves the row free.
        const QString key = QString::number(getnextkey());
        items.setText(row, col::ItemNumber, QStringLiteral("N/A"));
        if (items.text(row, col::Qty).isEmpty())
            items.setText(row, col::Qty, QStringLiteral("1"));
        for (QStringView cell : {col::UserID, col::Email})
            items.setText(row, cell, items.text(first, cell));
        items.setText(row, col::CurrentBid, QStringLiteral(".00"));
        items.setText(row, col::SubTotal, QStringLiteral(".00"));
        items.setText(row, col::AuctionEnd, items.text(first, col::AuctionEnd));
        items.setText(row, col::Key, key);
        for (QStringView cell : {col::InvoiceNumber, col::ItemNotes, col::AR, col::CCR, col::UNR})
            items.setText(row, cell, items.text(first, cell));
        items.setText(row, col::ES, QStringLiteral("3"));
        items.setText(row, col::StatusDate, formatstatusdate(clock().today()));
        // The folder's record is written down before the invoice shows it as an item.
        if (addsavedrows(
                [&] {
                    folder.setRows(folder.Rows() + 1);
                    copier.copy(folder.Rows() - 1, row);
                },
                told))
            return true;
        for (int c = 0; c < items.Cols(); ++c)
            items.setTextMatrix(row, c, before.value(c));
        return false;
    } catch (const std::exception& e) {
        // The folder refuses new rows (it was not loaded whole) or no key could be given: the row
        // must not stand in the invoice as an item the folder does not hold.
        for (int c = 0; c < items.Cols(); ++c)
            items.setTextMatrix(row, c, before.value(c));
        told = Failure::inFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Adding Non eBay Item"));
        return false;
    }
}

} // namespace bm
