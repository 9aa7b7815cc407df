#include "web/sellerrows.h"

#include "core/buyerflags.h"
#include "core/curitem.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/itemrowindex.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/money.h"
#include "platform/textvalues.h"
#include "web/checkout.h"
#include "web/ebayvars.h"
#include "web/itempage.h"
#include "web/keptsales.h"
#include "web/pagecells.h"
#include "web/pagetext.h"
#include "web/storewinners.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QScopeGuard>
#include <QSet>

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace bm {
namespace sellerrows_detail {

constexpr int kRowCells = 10;
const QString kOne = QStringLiteral("1");

// The number at the start of a cell, whole cents apart; 0 for none.
Cents amountOf(const QString& text)
{
    return Cents::ofCell(text);
}

std::int64_t countOf(const QString& text)
{
    const std::optional<DecimalNumber> n = leadingDecimal(text, NumberRule::Cell);
    const std::optional<std::int64_t> whole = n ? n->rounded() : std::nullopt;
    return whole.value_or(0);
}

// The cell number of a key of the row's table, kept while the table stays as it is: every row asks
// for the same ten. A number the table does not give is not kept (the look-up throws again).
int cellNumber(const char* cellKey)
{
    struct Kept {
        const char* key;
        int number;
    };
    static std::vector<Kept> kept;
    static std::uint64_t keptFor = 0;
    const Grid& table = ebayvarsgrid();
    // An ending program or a missing table goes the way of the look-up, which stops the reading.
    if (webg().programending || table.Rows() == 0)
        return pagecellnumber(QLatin1String(cellKey), kRowCells);
    if (keptFor != table.contentVersion()) {
        kept.clear();
        keptFor = table.contentVersion();
    }
    for (const Kept& k : kept)
        if (k.key == cellKey)
            return k.number;
    const int number = pagecellnumber(QLatin1String(cellKey), kRowCells);
    // Read again after the look-up, which may have downloaded a new table.
    if (keptFor == table.contentVersion())
        kept.push_back({cellKey, number});
    return number;
}

QString cellValue(const QStringList& cells, const char* cellKey, const char* valueKey, bool date = false,
                  bool money = false)
{
    return parsepagevalue(pagecell(cells, cellNumber(cellKey)), QLatin1String(valueKey), date, money);
}

// The cells of a row of the seller's list, which the list's trim marker may shorten first.
QStringList rowCells(QString& row)
{
    const QString trim = getebayvar(QStringLiteral("sellerlist_trim"), 1);
    if (!trim.isEmpty()) {
        const qsizetype at = findMarker(row, trim);
        if (at >= 0)
            row.truncate(at);
    }
    return cutpagecells(row, QStringLiteral("<TD"), QStringLiteral("/TD>"), kRowCells);
}

bool isSoldRow(const Grid& grid, int row)
{
    if (grid.cellView(row, grid.colIndexOf(col::UserID)).isEmpty())
        return false;
    // The end state as the program writes it, read on its byte; any other text by the cell rule.
    const QByteArrayView es = grid.cellView(row, grid.colIndexOf(col::ES));
    if (es.size() == 1 && es[0] >= '0' && es[0] <= '9')
        return es[0] == '3';
    return cellExactWhole(QString::fromUtf8(es)) == 3;
}

// The items of which another status folder holds a sale (a record with a buyer), read once per
// command, at the first ended item the shown folder has no row of. A folder that cannot be read
// answers for none of its items.
struct SalesElsewhere {
    bool read = false;
    QSet<QString> items; // case-folded item numbers
};

SalesElsewhere& salesElsewhere()
{
    static SalesElsewhere sales;
    return sales;
}

bool soldelsewhere(const QString& itemnumber)
{
    SalesElsewhere& sales = salesElsewhere();
    if (!sales.read) {
        sales.read = true;
        sales.items = itemssoldinotherfolders();
    }
    return sales.items.contains(itemnumber.trimmed().toCaseFolded());
}

} // namespace sellerrows_detail

namespace srd = sellerrows_detail;

bool refreshsiteallowed()
{
    // The offset is the site's that was checked: another site chosen since has none yet.
    return settings().ebayserver.isEmpty()
           || (webg().siteoffsetchecked && webg().siteoffsetserver == settings().ebayserver);
}

void beginsellerlistmerge()
{
    srd::salesElsewhere() = {};
    // The index is kept with the folder from one refresh to the next (its look-ups build it when
    // the folder was loaded or sorted since).
    itemrowindex().rowsOf(fromgrid(), QString());
}

void itemrowschanged()
{
    itemrowindex().invalidate();
}

int findlistingrow(const Grid& grid, const std::vector<int>& itemRows)
{
    const CurItem& item = curitem();
    for (int r : itemRows) {
        if (!srd::isSoldRow(grid, r))
            return r;
        if (item.dutch != srd::kOne && grid.text(r, col::AuctionEnd) == item.enddate)
            return r;
    }
    return -1;
}

SellerRow::SellerRow(QString row)
    : text(std::move(row))
{
    try {
        cells = srd::rowCells(text);
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
        cells.reset();
    }
}

QString SellerRow::itemnumber() const
{
    if (m_itemnumber)
        return *m_itemnumber;
    try {
        if (!cells)
            return QString();
        QString number = srd::cellValue(*cells, "sell_table_itemnumber", "sell_itemnumber");
        // An empty reading is not kept: it may be the answer of a look-up that fetched a fresh
        // table, which the row's parsing then reads the number with.
        if (!number.isEmpty())
            m_itemnumber = number;
        return number;
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
        return QString();
    }
}

void parsesellerrow(QString& row, int pageHourOffset)
{
    // Cleared before the cutting, which a missing table may stop: no item of an earlier row is left.
    resetCurItem();
    const SellerRow cut(row);
    row = cut.text;
    parsesellerrow(cut, pageHourOffset);
}

void parsesellerrow(const SellerRow& sellerRow, int pageHourOffset)
{
    resetCurItem();
    CurItem& item = curitem();
    if (!sellerRow.cells)
        return;
    const QString& row = sellerRow.text;
    try {
        const QStringList& cells = *sellerRow.cells;
        item.itemnumber = sellerRow.m_itemnumber ? *sellerRow.m_itemnumber
                                                 : srd::cellValue(cells, "sell_table_itemnumber", "sell_itemnumber");
        {
            // The page was written in the time of the site that served it; the pages read from now on
            // keep the offset in force.
            int& offset = webg().dateparsehouroffset;
            const int live = std::exchange(offset, pageHourOffset);
            const auto restore = qScopeGuard([&offset, live] { offset = live; });
            item.enddate = srd::cellValue(cells, "sell_table_enddate", "sell_enddate", true);
        }
        item.bid = srd::cellValue(cells, "sell_table_bid", "sell_bid", false, true);
        item.description = srd::cellValue(cells, "sell_table_description", "sell_description");
        QStringList trims;
        getebayvarlist(trims, QStringLiteral("sell_desc_trim"));
        for (int i = 0; i < 4 && i < trims.size(); ++i) {
            const QString marker = trims.at(i).toUpper();
            if (marker.isEmpty())
                break;
            // Searched in the title itself: an upper-cased copy can be longer ("ß" is "SS"), and a
            // place found in it would cut the title elsewhere.
            const qsizetype at = item.description.indexOf(marker, 0, Qt::CaseInsensitive);
            if (at >= 0)
                item.description = item.description.left(at).trimmed();
        }
        item.userid = srd::cellValue(cells, "sell_table_userid", "sell_userid");
        // The cut-off name of a private bidder: a bid stands, one of 0.00 on a listing that starts at
        // 0.00 too, so the row keeps its bidder whatever the amount.
        if (item.userid == QLatin1String("ivate"))
            item.userid = QStringLiteral("(Private)");
        item.rating = srd::cellValue(cells, "sell_table_rating", "sell_rating");
        item.email = srd::cellValue(cells, "sell_table_email", "sell_email");
        srd::cellNumber("sell_table_dutchbids");
        item.dutchbids = pagecount(parsepagevalue(row, QStringLiteral("sell_dutchbids")));
        item.store = srd::cellValue(cells, "sell_table_isstore", "sell_isstore").isEmpty() ? QString() : srd::kOne;
        item.ended = pagecell(cells, srd::cellNumber("sell_table_ended"))
                         .contains(QLatin1String("(*)"));
        if (!item.dutchbids.isEmpty()) {
            item.dutch = srd::kOne;
            item.quantity = QStringLiteral("2+");
        } else {
            item.dutch.clear();
            item.quantity = srd::kOne;
        }
        if (item.userid.isEmpty() && item.dutch.isEmpty())
            item.bid = QStringLiteral(".00");
        if (item.bid.isEmpty())
            item.bid = QStringLiteral(".00");
        if (item.bid == QLatin1String(".00"))
            item.startingbid = srd::cellValue(cells, "sell_table_startingbid", "sell_startingbid", false, true);
        if (item.itemnumber.isEmpty() || item.enddate.isEmpty())
            return;
        mergesellerrow();
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
        // The row is dropped; the rows merged before stay and the refresh goes on.
        return;
    }
}

void mergesellerrow()
{
    CurItem& item = curitem();
    if (item.description.isEmpty())
        return;
    ++webg().auctionsprocessed;
    if (item.description.contains(QLatin1String("Item details currently unavailable"))) {
        webStatus(QStringLiteral("eBay Error!"));
        return;
    }
    // Shown at the yield that follows the row (the page's merge yields once a row).
    if (!windowstate().status.text().contains(QLatin1String("Total Active")))
        webStatus(QString::number(webg().auctionsprocessed) + QStringLiteral(" Auctions Processed"));
    if (!noteendeditem())
        return;
    if (item.store == srd::kOne) {
        if (settings().storeqtyone == 0 || item.ended) {
            refreshstorewinners(item.itemnumber);
        } else if (markstoreitem()) {
            bool isnew = false;
            addstorewinner(isnew);
        }
        return;
    }
    Grid& from = fromgrid();
    const std::vector<int> itemRows = itemrowindex().rowsOf(from, item.itemnumber);
    int row = findlistingrow(from, itemRows);
    // An ended multi-quantity lot whose winners have their rows: nothing of the listing is left
    // to merge, and writing it over the first winner would blank that sale.
    if (row < 0 && item.dutch == srd::kOne && item.ended && !itemRows.empty())
        return;
    const bool found = row > 0;
    // An ended item whose sale another folder holds while this folder keeps only the item's row from
    // while it ran (the sale came from another copy's network data, where that copy's refresh wrote it
    // into its own such row): the row is that record in its older state and the sale is recorded
    // already. The row goes; the sale is not recorded a second time.
    if (found && item.ended && !srd::isSoldRow(from, row) && srd::soldelsewhere(item.itemnumber)) {
        from.RemoveItem(row);
        itemrowschanged();
        return;
    }
    // An ended item this folder has no row of, whose sale another folder holds: the seller moved the
    // sale there (invoiced it) while the item was off the Ended list to be read again. Recorded once
    // is enough; the Ended list now holds the item.
    if (!found && item.ended && srd::soldelsewhere(item.itemnumber))
        return;
    if (!found) {
        // The key first: a key that cannot be had must not leave an empty record behind.
        const QString key = recordKeyForRow(QStringLiteral("Error Refreshing Seller List"));
        from.setRows(from.Rows() + 1);
        row = from.Rows() - 1;
        from.setText(row, col::Key, key);
    }
    // What the reserve status may overwrite, kept: when the item page it needs cannot be read, the
    // row is left as it was (a new row is not made) and the item waits for the next refresh.
    static constexpr QStringView kFirstWritten[] = {col::UserID,     col::Email, col::Rating,
                                                    col::AuctionEnd, col::Qty,   col::Description};
    QStringList before;
    if (found) {
        for (QStringView key : kFirstWritten)
            before.append(from.text(row, key));
        setrecordcells(from, row,
                       {{col::UserID, item.userid},
                        {col::Email, item.email},
                        {col::Rating, item.rating},
                        {col::AuctionEnd, item.enddate},
                        {col::Qty, item.quantity},
                        {col::Description, item.description}});
    } else {
        from.setText(row, col::ItemNumber, item.itemnumber.trimmed());
        // Rating and quantity from the list, as a found row takes them: read after the reserve
        // status, a new row would keep the item page's ("?" for a hidden bidder) until the next
        // refresh wrote the list's over it.
        setrecordcells(from, row,
                       {{col::Description, item.description},
                        {col::AuctionEnd, item.enddate},
                        {col::StartingBid, item.startingbid},
                        {col::UserID, item.userid},
                        {col::Email, item.email},
                        {col::Rating, item.rating},
                        {col::Qty, item.quantity}});
    }
    QString rowItem = from.text(row, col::ItemNumber);
    QString reserve;
    try {
        reserve = getreservestatus(rowItem, row);
    } catch (const ItemPageUnread&) {
        if (found) {
            for (int i = 0; i < before.size(); ++i)
                from.setText(row, kFirstWritten[i], before.at(i));
        } else {
            from.setRows(from.Rows() - 1);
        }
        return;
    }
    // What the row held before it is written: a new bid, and more bids on a lot, light the bid.
    bool changed = srd::amountOf(item.bid) != srd::amountOf(from.text(row, col::CurrentBid));
    const bool moreBids = found && srd::countOf(from.text(row, col::DutchBids)) < srd::countOf(item.dutchbids);
    checknewbid(row, changed);
    if (moreBids) {
        bool more = true;
        checknewbid(row, more);
    }
    // The end state, from the reserve status and the lot mark this row is given here.
    const bool hasBid = curitemhasbid();
    QString endState; // empty: "ES" stays as it is
    bool checkout = false;
    bool lotWinners = false;
    if (item.dutch.isEmpty()) {
        if (!item.ended) {
            endState = QStringLiteral("0");
        } else if (hasBid && reserve.isEmpty()) {
            endState = QStringLiteral("3");
            checkout = true;
        } else if (hasBid && reserve == srd::kOne) {
            endState = QStringLiteral("2");
        } else {
            endState = QStringLiteral("1");
        }
    } else if (!item.ended) {
        endState = QStringLiteral("0");
    } else if (srd::countOf(item.dutchbids) <= 0 || srd::countOf(from.text(row, col::ES)) > 0) {
        endState = QStringLiteral("1");
    } else {
        lotWinners = true;
    }
    // The row's cells written together: its line is made once, not once a cell.
    RecordCells cells{{col::RS, reserve}, {col::CurrentBid, item.bid}};
    if (!item.startingbid.isEmpty())
        cells.emplace_back(col::StartingBid, item.startingbid);
    cells.emplace_back(col::Store, item.store);
    cells.emplace_back(col::DI, item.dutch);
    cells.emplace_back(col::DutchBids, item.dutchbids);
    if (!endState.isEmpty())
        cells.emplace_back(col::ES, endState);
    setrecordcells(from, row, cells);
    // An unread checkout page leaves the charges as they are; the item is read again.
    if (checkout && autocheckoutdetails(row))
        applydefaultcharges(row);
    if (lotWinners) {
        // The winners become rows of their own; the listing row is then gone (or, without a
        // winner, the lot ends unsold) and nothing more of this item is merged.
        if (readbidhistory(item.itemnumber) && dutchwinnersadded() == 0) {
            const int listing = findlistingrow(from, itemrowindex().rowsOf(from, rowItem));
            if (listing > 0)
                from.setText(listing, col::ES, QStringLiteral("1"));
        }
        return;
    }
    if (!item.userid.isEmpty())
        refreshbuyerflags(item.userid, lookUpBuyerFlags(item.userid));
    recalcmergedrow(row);
}

} // namespace bm
